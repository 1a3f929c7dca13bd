// What the trace log masks: variables named as secrets, and known secret values wherever they
// appear in a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/log_secrets.h"
#include "core/trace_log.h"

namespace velmora {
namespace {

TEST(LogSecrets, SecretNames) {
    LogSecrets secrets;
    secrets.setSecretNames(TextList{"DBSECRET", "Api_Token"});
    const std::pair<const char*, bool> cases[] = {
        {"DBPASSWORD", true},  {"db_password_2", true}, {"ADMINPASSWD", true}, {"SQLPWD", true},
        {"pwd", true},         {"dbsecret", true},      {"API_TOKEN", true},   {"PASSWORDS_SHOWN", true},
        {"PASS", false},       {"TARGETDIR", false},    {"DBSECRET2", false},  {"", false},
        {"PW_D", false},
    };
    for (const auto& [name, secret] : cases) EXPECT_EQ(secrets.isSecretName(name), secret) << name;
}

TEST(LogSecrets, MaskingValues) {
    LogSecrets secrets;
    for (const char* value : {"s3cret", "s3cret-longer", "", "TRUE", "false", "x"}) secrets.addValue(value);
    struct Case {
        const char* line;
        const char* want;
    };
    const Case cases[] = {
        {"no secret here", "no secret here"},
        {"pw=s3cret;", "pw=********;"},
        {"s3crets3cret", "****************"},
        {"s3cret-longer and s3cret", "******** and ********"},   // the longer value masked whole
        {"TRUE,FALSE,false", "TRUE,FALSE,false"},                   // truth values never taken
        {"xyz", "********yz"},                                      // even a one-character password
    };
    for (const Case& c : cases) EXPECT_EQ(secrets.mask(c.line), c.want) << c.line;
}

// The log masks every line it writes, the script may move it to another file and the secrets
// stay with it.
TEST(LogSecrets, TheTraceLogWritesNoSecret) {
    const std::string first = (std::filesystem::temp_directory_path() / "velmora_secrets_a.log").string();
    const std::string second = (std::filesystem::temp_directory_path() / "velmora_secrets_b.log").string();
    TraceLog log(first, false);
    log.secrets().addValue("hunter2");
    log.WriteTraceMarker("password hunter2");
    log.setPath(second);
    log.WriteTraceMarker("again hunter2");
    const auto read = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    EXPECT_EQ(read(first), "password ********\r\n");
    EXPECT_EQ(read(second), "again ********\r\n");
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

} // namespace
} // namespace velmora
