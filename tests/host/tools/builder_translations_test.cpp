// The builder's languages: readable language files in, translation tables and language files
// out, read back with the engine's own loaders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "builder/translations.h"
#include "cache_fakes.h"
#include "forms/form_stream.h"
#include "forms/form_text.h"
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

// A memo's lines and a list's items are one row each (the tables hold one line per row): the
// lines joined by "$NEWLINE$", read back by the engine as one text with line breaks.
TEST(LanguageFiles, MultiLineTextsAreOneRowEach) {
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("velmora_pages_" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    const auto binary = forms::WriteComponentResource(forms::ParseFormText(R"(object Ready: TPoolTemplate
  Caption = 'Ready'
  object Summary: TMemo
    Lines.Strings = (
      'First line'
      'Second line')
  end
  object Choices: TListBox
    Items.Strings = (
      'One'
      'Two')
  end
end
)"));
    std::ofstream((folder / "ready.dfm").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(binary.data()), static_cast<std::streamsize>(binary.size()));
    const std::vector<PageText> design = pageDesignTexts(folder.string());
    std::filesystem::remove_all(folder);
    ASSERT_EQ(design.size(), 3u);
    EXPECT_EQ(design[1].control, "Summary");
    EXPECT_EQ(design[1].text, "First line$NEWLINE$Second line");
    EXPECT_EQ(design[2].text, "One$NEWLINE$Two");

    const LanguageSource german = parseLanguageSource("[page ready]\nChoices: Eins$NEWLINE$Zwei\n", "German", "German.txt");
    const LanguageFiles files = buildLanguageFiles({LanguageSource{"English", {}, {}, {}}, german}, design, "English", "Sample");
    testing::MemoryCacheSystem fs;
    for (const auto& [name, content] : files.supportFiles) fs.addFile(R"(C:\S\)" + name, content);
    const auto de = l10n::LoadTranslationTables(fs, R"(C:\S\)", "Sample", "German");
    ASSERT_TRUE(de);
    EXPECT_EQ(de->DialogText("ready.dfm", "Choices"), "Eins\r\nZwei");
    EXPECT_EQ(de->DialogText("ready.dfm", "Summary"), "First line\r\nSecond line");   // not translated: the design
}

} // namespace
} // namespace velmora::builder
