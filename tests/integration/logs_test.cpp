// What a run leaves for support staff and shows the user: the /l= log holds no password in
// clear, and a signed kel.lib speaks the language file's default language to a user whose
// language the file does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "builder/file_io.h"
#include "gui_driver.h"
#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

} // namespace

// A silent installation through the generated package with /l=: the log's variables block, its
// properties block and the installer's own lines (appended as ANSI) hold no secret, however it
// reached the log: by the variable's name, by the project's list, through an installer property
// or as the password of a program started under another account.
TEST(Logs, NoPasswordReachesTheLog) {
    WineSetup setup("logs_secrets");
    setup.build(std::string("[product]\ntitle: Log Secrets\nproduct-code: {5E4D3C2B-1A09-4F8E-9D7C-6B5A4F3E2D1C}\n"
                            "revision-code: {0F1E2D3C-4B5A-4697-8877-665544332211}\n[secret-variables]\nConnKey\n[script]\n") +
                statementText("Set Variable", {"DBPASSWORD", "Db-Pa55-word"}) +
                statementText("Set Variable", {"sql_pwd", "Sql-Pwd-Value"}) +
                statementText("Set Variable", {"ADMINPASSWD", "Adm1n-Passwd"}) +
                statementText("Set Variable", {"CONNKEY", "Listed-Secret-42"}) +
                statementText("Set Variable", {"ACCOUNTKEY", "RunAs-Secret-9"}) +
                statementText("Set Variable", {"SHOWPASSWORD", "TRUE"}) +
                statementText("Write Registry", {"1", "REG_SZ", "Software\\Velmora\\LogSecrets", "Connection", "pw=$CONNKEY$"}) +
                statementText("Run Program As", {"C:\\missing\\none.exe", "", "", "0", "someone", "$ACCOUNTKEY$", ".", "RUNAS",
                                                 "TRUE", ""}) +
                statementText("Apply Changes", {"", "RESULT", "FALSE", "TRUE"}) +
                statementText("Write to Text File", {"$EXEDIR$result.txt", "RESULT=$RESULT$", "FALSE"}));
    ASSERT_EQ(setup.run({"/s", "/l=" + setup.windowsPath("install.log")},
                        {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}}),
              0);
    ASSERT_EQ(readAnswers(setup.path("result.txt")).at("RESULT"), "COMPLETE");
    const std::string bytes = velmora::builder::readFile(setup.path("install.log"));
    for (const char* secret : {"Db-Pa55-word", "Sql-Pwd-Value", "Adm1n-Passwd", "Listed-Secret-42", "RunAs-Secret-9"}) {
        EXPECT_EQ(bytes.find(utf16(secret)), std::string::npos) << secret << " in the engine's lines";
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in the installer's lines";
    }
    // The block is still there to read: masked values, truth values and the rest as they are.
    for (const char* shown : {"DBPASSWORD,********", "CONNKEY,********", "ACCOUNTKEY,********", "SHOWPASSWORD,TRUE",
                              ",pw=********", "TITLE,\"Log Secrets\""})
        EXPECT_NE(bytes.find(utf16(shown)), std::string::npos) << shown;
}

// kel.lib signed after the builder appended its language file: the certificate table follows
// the file. The user's language (English) is not among the file's (German, French), so the
// engine takes the last whole block, the default language's, and a setup without its resource
// archive says so in German, not in the signature's bytes.
TEST(Logs, SignedLibraryKeepsTheDefaultLanguage) {
    GuiDriver::ensureDisplay();
    WineSetup setup("logs_signed_library");
    fs::create_directories(setup.path("tr"));
    for (const char* language : {"German.txt", "French.txt"})
        fs::copy_file(std::string(VELMORA_SOURCE_DIR) + "/languages/" + language, setup.path("tr/") + language);
    writeText(setup.path("package.msi"), "package");
    setup.build("[product]\ntitle: Signed\nproduct-code: {7A6B5C4D-3E2F-4011-9223-344556677889}\ndefault-language: German\n"
                "[build]\npackage: package.msi\ntranslations: tr\n[script]\n");
    const std::string key = setup.path("sign.key"), cert = setup.path("sign.crt");
    ASSERT_EQ(velmora::builder::runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                            "/CN=Velmora Test Signing", "-keyout", key, "-out", cert}),
              0);
    ASSERT_EQ(velmora::builder::runProgram({"osslsigncode", "sign", "-certs", cert, "-key", key, "-in", setup.path("kel.lib"),
                                            "-out", setup.path("kel.signed")}),
              0);
    fs::rename(setup.path("kel.signed"), setup.path("kel.lib"));
    fs::remove(setup.path("setup.res"));

    auto exit = std::async(std::launch::async, [&setup] { return setup.run({}, {}, 120); });
    const GuiDriver box("Velmora Wizard");
    EXPECT_TRUE(box.wait("Setup-Ressource nicht gefunden"));
    box.click("OK");
    EXPECT_EQ(exit.get(), 14);
}
