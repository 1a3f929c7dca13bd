// Language names and identifiers, the language file, and the translation look-ups.
#include <gtest/gtest.h>

#include "cache_fakes.h"
#include "l10n/language_choice.h"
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
    // Every name of the table leads back to its identifier.
    for (const std::uint16_t id : {1025, 1027, 1028, 2052, 1029, 1030, 1031, 1032, 1033, 3082, 1036, 1038,
                                   1040, 1041, 1042, 1063, 1062, 1043, 1044, 1045, 1046, 2070, 1048, 1049,
                                   1050, 1051, 1053, 1054, 1055, 1060, 1066, 1069, 1061, 1035, 1037})
        EXPECT_EQ(LanguageId(LanguageName(id)), id) << id;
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

TEST_F(LanguageFile, AShortFileChangesNothing) {
    const std::string first = MessageText(1);
    LoadLanguageFile("one\ntwo\n", "English");
    EXPECT_EQ(MessageText(1), first);
    EXPECT_EQ(MessageText(Message::ConfirmCancel), "Are you sure you want to cancel?");
}

// Bytes after the last whole block (the padding and certificate table of a signed library, a
// few dozen line breaks in binary) are never read as texts: a user whose language is not in the
// file gets the last whole block, the default language's.
TEST_F(LanguageFile, BytesAfterTheLastBlockAreNotTexts) {
    std::string signature("\0\0\0\0\x30\x82\x05\xA1\x06\x09", 10);
    for (int i = 0; i < 40; ++i) signature += std::string("\x2A\x86\x48\r\n\x86\xF7\x0D\x01", 9);
    const std::string file = block("en ") + "German\r\n" + block("de ") + "English\r\n" + block("en ");
    LoadLanguageFile(file + signature, "Russian");
    for (std::size_t slot : {std::size_t(1), std::size_t(40), kMessageSlots}) EXPECT_EQ(MessageText(slot), "en " + std::to_string(slot));
    LoadLanguageFile(file + signature, "German");
    EXPECT_EQ(MessageText(40), "de 40");
}

TEST_F(LanguageFile, EmptyAndCutShortFiles) {
    LoadLanguageFile("", "German");   // no language file: the defaults stay
    EXPECT_EQ(MessageText(Message::ConfirmCancel), "Are you sure you want to cancel?");
    // The wanted block is cut off after three lines: none of it is taken, the first block stays.
    LoadLanguageFile(block("en ") + "German\r\nde 1\r\nde 2\r\nde 3", "German");
    EXPECT_EQ(MessageText(3), "en 3");
    EXPECT_EQ(MessageText(4), "en 4");
    // A name line with nothing after it changes nothing.
    LoadLanguageFile(block("en ") + "German\r\n", "German");
    EXPECT_EQ(MessageText(1), "en 1");
}

TEST(Messages, SlotNamesLeadBackToTheirSlots) {
    for (std::size_t slot = 1; slot <= kMessageSlots; ++slot) {
        const std::string name = MessageName(slot);
        if (slot >= 91 && slot <= 111) {
            EXPECT_EQ(name, "") << slot;
            continue;
        }
        EXPECT_EQ(MessageSlotByName(name), slot) << name;
    }
    EXPECT_EQ(MessageName(static_cast<std::size_t>(Message::ConfirmCancel)), "ConfirmCancel");
    EXPECT_FALSE(MessageSlotByName("NoSuchMessage"));
    EXPECT_EQ(DownloadStatusText(1), "Locating resource");
    EXPECT_EQ(DownloadStatusText(33), "Accept ranges");
    EXPECT_EQ(DownloadStatusText(34), "");
}

TEST(LanguageChoice, OfferedLanguagesAndTheStartingEntry) {
    const std::vector<std::string> files = {"translations.Map", "setup.dfm", "translations.German", "Test.mtx",
                                            "TRANSLATIONS.ORIGINAL", "translations.French", "shared.translations.German",
                                            "translations.shared", "translations."};
    const OfferedLanguages offered = FindOfferedLanguages(files, "french");
    EXPECT_EQ(offered.names, (std::vector<std::string>{"German", "French"}));
    EXPECT_TRUE(offered.defaultOffered);
    EXPECT_FALSE(FindOfferedLanguages(files, "English").defaultOffered);

    const std::vector<std::string> names = {"German", "French", "English"};
    EXPECT_EQ(StartingLanguage(names, "french", "English"), 1u);   // the user's default language first
    EXPECT_EQ(StartingLanguage(names, "", "english"), 2u);         // then the project's
    EXPECT_EQ(StartingLanguage(names, "Italian", "Spanish"), 0u);  // then the first
}

TEST(Translations, TablesLoadFromTheSupportFolderOrNotAtAll) {
    testing::MemoryCacheSystem files;
    const std::string support = R"(C:\Temp\kel1\)";
    files.addFile(support + "translations.Map", "welcome.dfm\r\n\r\n");
    files.addFile(support + "Test.mtx", "Title\r\n{GUID}\r\n");
    files.addFile(support + "translations.Original", "Welcome\r\nHello\r\n");
    files.addFile(support + "translations.German", "Willkommen\r\nHallo\r\n");
    const auto tables = LoadTranslationTables(files, support, "Test", "German");
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->DialogText("welcome.dfm", "title"), "Willkommen");
    EXPECT_EQ(tables->StatementText("Hello", "{guid}", 1, LocalizationMode::All), "Hallo");
    EXPECT_FALSE(LoadTranslationTables(files, support, "Test", "French"));   // no table of the language
    EXPECT_FALSE(LoadTranslationTables(files, support, "Other", "German"));  // no key table of the title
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
