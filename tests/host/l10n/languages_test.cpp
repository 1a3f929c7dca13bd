// Language names and identifiers, the language file, and the translation look-ups.
#include <gtest/gtest.h>

#include "l10n/languages.h"
#include "l10n/translations.h"
#include "state/message_table.h"

namespace velmora::l10n {
namespace {

TEST(Languages, NamesAndIdentifiers) {
    EXPECT_EQ(LanguageId("portugese (brazil)"), 1046);
    EXPECT_EQ(LanguageId("Portuguese (Brazil)"), kEnglish);   // only the engine's spelling counts
    EXPECT_EQ(LanguageName(2070), "Portugese (Portugal)");
    EXPECT_EQ(LanguageName(3082), "Spanish");
    // Outside the table: Windows' English name of the language, mapped back through the table.
    const auto english = [](std::uint16_t id) { return id == 0x0807 ? std::string("German") : std::string("English"); };
    EXPECT_EQ(LanguageName(0x0807, english), "German");   // German (Switzerland)
    EXPECT_EQ(LanguageName(2057, english), "");           // English (United Kingdom): no name
    EXPECT_EQ(LanguageName(2057), "");
}

std::string block(const std::string& prefix) {
    std::string out;
    for (std::size_t slot = 1; slot <= kMessageSlots; ++slot) out += prefix + std::to_string(slot) + "\r\n";
    return out;
}

class LanguageFile : public ::testing::Test {
protected:
    void TearDown() override { ResetMessageTable(); }
};

TEST_F(LanguageFile, ReadsUntilTheUsersLanguage) {
    const std::string file = block("en ") + "German\r\n" + block("de ") + "French\r\n" + block("fr ");
    LoadLanguageFile(file, "german");
    EXPECT_EQ(MessageText(40), "de 40");
    LoadLanguageFile(file, "Italian");   // no match: the last block stays
    EXPECT_EQ(MessageText(40), "fr 40");
    LoadLanguageFile(block("en "), "German");   // no named entries: the first block
    EXPECT_EQ(MessageText(40), "en 40");
    EXPECT_EQ(MessageText(95), "");             // 91..111 are read and thrown away
}

TEST_F(LanguageFile, AShortFileFillsTheSlotsItHas) {
    LoadLanguageFile("one\ntwo\n", "English");
    EXPECT_EQ(MessageText(1), "one");
    EXPECT_EQ(MessageText(2), "two");
    EXPECT_EQ(MessageText(Message::ConfirmCancel), "Are you sure you want to cancel?");
}

TEST(Translations, DialogAndStatementTexts) {
    TranslationTables t;
    t.map = {"welcome.dfm", "welcome.dfm", "", ""};
    t.keys = {"Label1", "Title", "{GUID-1}", "TORNBECK$Greeting$TORNBECK"};
    t.original = {"Welcome", "Setup", "Install to", "Hello"};
    t.language = {"Willkommen", "Installation", "Installieren nach", "Hallo"};
    EXPECT_EQ(t.DialogText("WELCOME.DFM", "label1"), "Willkommen");
    EXPECT_FALSE(t.DialogText("finish.dfm", "Label1"));

    using M = LocalizationMode;
    EXPECT_EQ(t.StatementText("Install to", "{guid-1}", 1, M::All), "Installieren nach");
    EXPECT_EQ(t.StatementText("x", "{GUID-1}", 2, M::All), "Hallo");    // slot 2: the line after the key
    EXPECT_FALSE(t.StatementText("x", "{GUID-1}", 3, M::All));          // past the tables
    EXPECT_FALSE(t.StatementText("Install to", "{GUID-1}", 1, M::VariablesOnly));
    EXPECT_EQ(t.StatementText("Hello", "TORNBECK$Greeting$TORNBECK", 1, M::VariablesOnly), "Hallo");
    EXPECT_FALSE(t.StatementText("Changed at run time", "{GUID-1}", 1, M::NewOnly));
    EXPECT_EQ(t.StatementText("Install to", "{GUID-1}", 1, M::NewOnly), "Installieren nach");
    EXPECT_EQ(ParseLocalizationMode("newonly"), M::NewOnly);
    EXPECT_EQ(TableLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace velmora::l10n
