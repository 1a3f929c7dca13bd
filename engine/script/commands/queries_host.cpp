// The native build has no Windows system to ask: no processes or services, an empty
// environment, no files, folders, INI files or registry values.
#include "script/commands/queries_platform.h"

namespace velmora::commands::queries {
namespace {

// Answers every query as a system with nothing in it: lists come back empty, optional answers
// nullopt, existence checks false and INI values empty.
class NoSystemQueries final : public QueryPlatform {
public:
    std::vector<std::string> processFiles() const override { return {}; }
    std::optional<std::uint32_t> serviceState(const std::string&, const std::string&) const override { return std::nullopt; }
    // Returns the text unchanged, so a %NAME% reference stays as written.
    std::string expandEnvironment(const std::string& text) const override { return text; }
    std::vector<std::string> environmentBlock() const override { return {}; }
    std::optional<std::string> createTemporaryFile(const std::string&) const override { return std::nullopt; }
    bool fileExists(const std::string&) const override { return false; }
    bool folderExists(const std::string&) const override { return false; }
    std::optional<DiskSpace> diskSpace(const std::string&) const override { return std::nullopt; }
    std::optional<std::vector<FolderEntry>> listFolder(const std::string&) const override { return std::nullopt; }
    std::string iniValue(const std::string&, const std::string&, const std::string&) const override { return {}; }
    // The default RegistryValue has status NoKey, so Check Registry reads "NO$KEY" and Read
    // Registry the empty text.
    RegistryValue readRegistry(RegistryRoot, const std::string&, const std::string&, std::uint32_t) const override {
        return {};
    }
    // A callable that does nothing, so a worker can still call it when it finishes.
    std::function<void()> mainThreadWaker() const override { return [] {}; }
};

} // namespace

// The function-local static is built once, on the first call, and every caller shares it until the
// program ends.
const QueryPlatform& systemQueries() {
    static const NoSystemQueries none;
    return none;
}

} // namespace velmora::commands::queries
