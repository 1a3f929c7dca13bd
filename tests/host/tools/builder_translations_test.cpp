// The builder's languages: readable language files in, translation tables and language files
// out, read back with the engine's own loaders.
#include <gtest/gtest.h>

#include <map>

#include "builder/translations.h"
#include "cache_fakes.h"
#include "l10n/languages.h"
#include "l10n/translations.h"
#include "state/message_table.h"

namespace velmora::builder {
namespace {

TEST(LanguageSource, Sections) {
    const LanguageSource s = parseLanguageSource(
        "\xEF\xBB\xBF# German\n"
        "[messages]\n"
        "ConfirmCancel: M\xC3\xB6" "chten Sie abbrechen?\n"
        "ProxyGroup:  Proxy (optional) \r\n"
        "[page welcome]\n"
        "(form): $TITLE$ Installation\n"
        "Title: Willkommen\n"
        "[statement {GUID-1}]\n"
        "2: Zweiter\n"
        "[variable MOTTO]\n"
        "1: Vorw\xC3\xA4rts\n",
        "German", "German.txt");
    EXPECT_EQ(s.messages.at(40), "M\xF6" "chten Sie abbrechen?");   // Windows-1252 for the engine
    EXPECT_EQ(s.messages.at(27), " Proxy (optional) ");             // blanks beyond the separator stay
    ASSERT_EQ(s.pages.size(), 2u);
    EXPECT_EQ(s.pages[0].dialogFile, "welcome.dfm");
    EXPECT_EQ(s.pages[0].control, "welcome.dfm");   // the form's caption
    EXPECT_EQ(s.pages[1].control, "Title");
    ASSERT_EQ(s.statements.size(), 2u);
    EXPECT_EQ(s.statements[0].key, "{GUID-1}");
    EXPECT_EQ(s.statements[0].slot, 2);
    EXPECT_EQ(s.statements[1].key, "TORNBECK$MOTTO$TORNBECK");
    EXPECT_EQ(s.statements[1].text, "Vorw\xE4rts");

    for (const char* bad : {"Title: outside\n", "[messages]\nNoSuchText: x\n", "[statement {G}]\nvalue: x\n",
                            "[pages x]\n", "[messages\n", "[messages]\nno separator\n"})
        EXPECT_THROW(parseLanguageSource(bad, "German", "German.txt"), std::runtime_error) << bad;
}

TEST(LanguageFiles, TablesLineUpAndTheEngineReadsThem) {
    LanguageSource english{"English", {}, {}, {{"{GUID-1}", 1, "Hello"}, {"{GUID-1}", 2, "World"}}};
    LanguageSource german{"German", {{40, "Abbrechen?"}}, {{"welcome.dfm", "Title", "Willkommen"}},
                          {{"{GUID-1}", 1, "Hallo"}}};   // slot 2 missing: keeps the original
    const std::vector<PageText> design = {{"welcome.dfm", "welcome.dfm", "$TITLE$ Setup"}, {"welcome.dfm", "Title", "Welcome"},
                                          {"finish.dfm", "Title", "Done"}};
    const LanguageFiles files = buildLanguageFiles({english, german}, design, "english", "Sample");

    testing::MemoryCacheSystem fs;
    std::map<std::string, std::string> byName;
    for (const auto& [name, content] : files.supportFiles) {
        fs.addFile(R"(C:\S\)" + name, content);
        byName[name] = content;
    }
    EXPECT_EQ(byName.count("shared.translations.German"), 1u);
    const auto de = l10n::LoadTranslationTables(fs, R"(C:\S\)", "Sample", "German");
    ASSERT_TRUE(de);
    EXPECT_EQ(de->DialogText("WELCOME.DFM", "Title"), "Willkommen");
    EXPECT_EQ(de->DialogText("welcome.dfm", "welcome.dfm"), "$TITLE$ Setup");   // untranslated: the design text
    EXPECT_EQ(de->DialogText("finish.dfm", "Title"), "Done");
    using M = l10n::LocalizationMode;
    EXPECT_EQ(de->StatementText("Hello", "{GUID-1}", 1, M::NewOnly), "Hallo");
    EXPECT_EQ(de->StatementText("World", "{GUID-1}", 2, M::All), "World");
    const auto en = l10n::LoadTranslationTables(fs, R"(C:\S\)", "Sample", "English");
    ASSERT_TRUE(en);
    EXPECT_EQ(en->DialogText("welcome.dfm", "Title"), "Welcome");

    // The language file: German for a German user; the default language for anyone else.
    l10n::LoadLanguageFile(files.languageFile, "German");
    EXPECT_EQ(MessageText(Message::ConfirmCancel), "Abbrechen?");
    l10n::LoadLanguageFile(files.languageFile, "Italian");
    EXPECT_EQ(MessageText(Message::ConfirmCancel), "Are you sure you want to cancel?");
    ResetMessageTable();

    // A slot that neither the language nor the default language gives cannot be built.
    LanguageSource french{"French", {}, {}, {{"{GUID-2}", 1, "Salut"}}};
    EXPECT_THROW(buildLanguageFiles({english, french, german}, design, "English", "Sample"), std::runtime_error);
}

} // namespace
} // namespace velmora::builder
