// The setup language of a run: the choice in the prologue (translations found, the default
// language, the language dialog, the language saved for maintenance runs), the reload before
// every statement, and statement texts translated through the tables.
#include <gtest/gtest.h>

#include "cache_fakes.h"
#include "state/message_table.h"

namespace velmora::testing {
namespace {

// The support folder where every translation file below is placed.
const std::string kSupport = R"(C:\Temp\kel1\)";
// Statement ids that link the script's Set Variable statements to lines of the .mtx file.
const std::string kGreetingId = "{11111111-0000-0000-0000-000000000001}";
const std::string kFarewellId = "{11111111-0000-0000-0000-000000000002}";

// Greeting says "Hello" (slot 1); Farewell "Bye"; the localization variable TORNBECK$MOTTO$.
const std::string kScript = "Set Variable\n  id: " + kGreetingId + "\n  | GREETING\n  | Hello\n"
                            "Set Variable\n  id: " + kFarewellId + "\n  | FAREWELL\n  | Bye\n"
                            "Localization Variable\n  | MOTTO\n  | Onward\n";

// A cache run with translation tables set up. Each translations file's lines line up with
// Test.mtx: the title, the two statement ids, then the localization variable. The Original table
// holds "See you" for Farewell while the script says "Bye", a difference the NEWONLY mode relies
// on.
struct LanguageRun : CacheRun {
    explicit LanguageRun(bool choose, const std::string& defaultLanguage, std::vector<std::string> arguments = {})
        : CacheRun(kScript, std::move(arguments)) {
        run.setup.supportDir = kSupport;
        run.setup.payload.chooseLanguage = choose;
        run.setup.payload.defaultLanguage = defaultLanguage;
        files.addFile(kSupport + "translations.Map", "welcome.dfm\r\n\r\n\r\n\r\n");
        files.addFile(kSupport + "Test.mtx", "Title\r\n" + kGreetingId + "\r\n" + kFarewellId + "\r\nTORNBECK$MOTTO$TORNBECK\r\n");
        files.addFile(kSupport + "translations.Original", "Welcome\r\nHello\r\nSee you\r\nOnward\r\n");
        files.addFile(kSupport + "translations.German", "Willkommen\r\nHallo\r\nTschuess\r\nVorwaerts\r\n");
        files.addFile(kSupport + "translations.French", "Bienvenue\r\nBonjour\r\nAu revoir\r\nEn avant\r\n");
        // An empty shared language file. Its name must not be taken for a language.
        files.addFile(kSupport + "shared.translations.German", "");
    }
    // Compiler variables are stored as a flat list: the name is added, then the value.
    void compilerVariable(const std::string& name, const std::string& value) {
        run.setup.payload.compilerVariables.add(name);
        run.setup.payload.compilerVariables.add(value);
    }
};

TEST(SetupLanguage, TheDialogOffersTheTablesAndItsChoiceTranslates) {
    LanguageRun run(true, "German");
    // Index 0 picks the first offered language. The offered names come back as French, then
    // German.
    run.run.dialogs.languageAnswer = std::optional<std::size_t>(0);   // the first entry: French
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    // The shared tables and the shared language file are no languages of their own.
    ASSERT_EQ(run.run.dialogs.offeredLanguages.size(), 2u);
    EXPECT_TRUE(text::equalsIgnoreCase(run.run.dialogs.offeredLanguages[0], "French"));
    EXPECT_EQ(run.run.dialogs.languageStart, 1u);   // the default language (no user language here)
    EXPECT_TRUE(text::equalsIgnoreCase(run.var("LANGUAGE"), "French"));
    EXPECT_EQ(run.var("GREETING"), "Bonjour");
    EXPECT_EQ(run.var("FAREWELL"), "Au revoir");
    EXPECT_EQ(run.var("MOTTO"), "En avant");
}

TEST(SetupLanguage, CancelInTheDialogEndsTheSetupBeforeAnyStatement) {
    LanguageRun run(true, "German");
    // An empty answer stands for cancel. The run then ends as NotStarted, before the script sets
    // any variable.
    run.run.dialogs.languageAnswer = std::optional<std::size_t>();
    EXPECT_EQ(run.go(), ScriptOutcome::NotStarted);
    EXPECT_FALSE(run.run.vars.HasVariable("GREETING"));
}

TEST(SetupLanguage, WithoutTheDialogTheDefaultLanguageHoldsOrNone) {
    const struct {
        bool choose;
        const char* defaultLanguage;
        std::vector<std::string> arguments;
        const char* greeting;
    } cases[] = {
        {false, "German", {}, "Hallo"},     // no choice offered: the default language's table
        {true, "German", {"/s"}, "Hallo"},  // silent: the starting entry, no dialog
        {false, "Italian", {}, "Hello"},    // no table of the default language: not localized
    };
    for (const auto& c : cases) {
        LanguageRun run(c.choose, c.defaultLanguage, c.arguments);
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
        // No case shows the dialog: either no choice is offered or the run is silent.
        EXPECT_EQ(run.run.dialogs.languageDialogs, 0) << c.defaultLanguage;
        EXPECT_EQ(run.var("GREETING"), c.greeting) << c.defaultLanguage;
    }
}

TEST(SetupLanguage, AMaintenanceRunKeepsTheSavedLanguageWithoutTheDialog) {
    LanguageRun run(true, "German");
    // Setting the installed product and package code makes the run a maintenance run.
    run.products.installedProduct = kTestProduct;
    run.products.installedPackageCode = kTestRevision;
    // The saved language is read from setup.lan in the package-code folder under C:\ProgramData.
    // It overrides both the default language and the dialog.
    run.files.addFile(std::string(R"(C:\ProgramData\)") + kTestRevision + "\\setup.lan", "French\r\n");
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    ASSERT_EQ(run.var("MAINTENANCE"), "TRUE");
    EXPECT_EQ(run.run.dialogs.languageDialogs, 0);
    EXPECT_EQ(run.var("LANGUAGE"), "French");
    EXPECT_EQ(run.var("GREETING"), "Bonjour");
}

TEST(SetupLanguage, ALanguageWithoutTablesLeavesTheSetupUnlocalized) {
    LanguageRun run(false, "German");
    // The payload is replaced with a parsed project whose script first sets LANGUAGE to Italian.
    // Because the language is reloaded before every statement, the later statements find no
    // Italian tables and stay untranslated.
    run.run.setup.payload = builder::parseProject("[product]\ntitle: Test\nproduct-code: " + std::string(kTestProduct) +
                                                  "\n[script]\nSet Variable\n  | LANGUAGE\n  | Italian\n" + kScript)
                                .payload;
    // The revision code and default language are set again because the parsed payload replaced
    // them.
    run.run.setup.payload.revisionCode = kTestRevision;
    run.run.setup.payload.defaultLanguage = "German";
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    EXPECT_EQ(run.var("LANGUAGE"), "");
    EXPECT_EQ(run.var("GREETING"), "Hello");
}

TEST(SetupLanguage, LocalizationModes) {
    {   // NEWONLY: a text that is no longer its original stays ("Bye" was "See you").
        LanguageRun run(false, "German");
        // Mode names match without regard to case. NEWONLY translates a text only while it still
        // equals the Original line: "Hello" does, "Bye" does not.
        run.compilerVariable("LOCMODE", "newonly");
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
        EXPECT_EQ(run.var("GREETING"), "Hallo");
        EXPECT_EQ(run.var("FAREWELL"), "Bye");
    }
    {   // VARSONLY: only localization variables.
        LanguageRun run(false, "German");
        run.compilerVariable("LOCMODE", "VarsOnly");
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
        EXPECT_EQ(run.var("GREETING"), "Hello");
        // VARSONLY leaves the Set Variable texts alone but still translates the localization
        // variable.
        EXPECT_EQ(run.var("MOTTO"), "Vorwaerts");
    }
}

TEST(SetupLanguage, TranslatedTextsExpandCompilerVariables) {
    LanguageRun run(false, "German");
    // This later addFile for the same path supplies the German table used in this test.
    run.files.addFile(kSupport + "translations.German", "Willkommen\r\nHallo #EDITION#\r\nTschuess\r\nVorwaerts\r\n");
    run.compilerVariable("EDITION", "Pro");
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    EXPECT_EQ(run.var("GREETING"), "Hallo Pro");
}

TEST(SetupLanguage, TheSharedLanguageFileReplacesTheEngineTexts) {
    LanguageRun run(false, "German");
    std::string block;
    for (std::size_t slot = 1; slot <= kMessageSlots; ++slot) block += "de " + std::to_string(slot) + "\r\n";
    run.files.addFile(kSupport + "shared.translations.German", block);
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    EXPECT_EQ(MessageText(Message::ConfirmCancel), "de 40");
    // The message table is global, so it is reset to keep the German engine texts out of later
    // tests.
    ResetMessageTable();
}

} // namespace
} // namespace velmora::testing
