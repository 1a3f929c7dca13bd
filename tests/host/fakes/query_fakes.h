// A system for the query commands that answers from tables a test fills.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "script/commands/queries_platform.h"

namespace velmora::testing {

// Each override answers from the public tables below, which a test fills before the commands run.
// listFolder and readRegistry also record their calls, in the mutable members at the end, because
// the overrides are const.
class FakeQueries : public commands::queries::QueryPlatform {
public:
    using RegistryKey = std::tuple<commands::queries::RegistryRoot, std::string, std::string>;

    std::vector<std::string> processFiles() const override { return processes; }
    std::optional<std::uint32_t> serviceState(const std::string& service, const std::string& machine) const override {
        // Services are keyed by name and machine joined with '@', so a test must store them in
        // that form. For example, service "svc" on machine "PC" is looked up as "svc@PC".
        const auto it = services.find(service + "@" + machine);
        return it == services.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }
    std::string expandEnvironment(const std::string& text) const override {
        std::string out = text;
        // Names are replaced in map order, so a value that contains a reference to a name sorting
        // later is expanded again by that later pass.
        for (const auto& [name, value] : environment) {
            const std::string reference = "%" + name + "%";
            // The next search starts just after the inserted value, so a value holding its own
            // reference is not expanded forever. For example, X = "%X%" turns "a%X%b" into "a%X%b"
            // once: the search then resumes at offset 4 and finds nothing.
            for (std::size_t at = out.find(reference); at != std::string::npos; at = out.find(reference, at + value.size()))
                out.replace(at, reference.size(), value);
        }
        return out;
    }
    std::vector<std::string> environmentBlock() const override {
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        return entries;
    }
    // Nothing is created on disk, and no separator is inserted, so the folder must already end in
    // one for the result to lie inside it.
    std::optional<std::string> createTemporaryFile(const std::string& folder) const override { return folder + "kel1A.tmp"; }
    bool fileExists(const std::string& path) const override { return files.count(path) > 0; }
    bool folderExists(const std::string& path) const override { return folders.count(path) > 0; }
    std::optional<commands::queries::DiskSpace> diskSpace(const std::string& path) const override {
        // rfind from position 0 is a prefix test: only paths beginning with "C:" get the fixed
        // free and total sizes, and every other path gets no answer.
        if (path.rfind("C:", 0) != 0) return std::nullopt;
        return commands::queries::DiskSpace{5000000000ull, 8000000000ull};
    }
    std::optional<std::vector<commands::queries::FolderEntry>> listFolder(const std::string& mask) const override {
        // Counted before the lookup, so masks with no listing are counted as well.
        ++listings;
        const auto it = listing.find(mask);
        if (it == listing.end()) return std::nullopt;
        return it->second;
    }
    std::string iniValue(const std::string& file, const std::string& section, const std::string& key) const override {
        const auto it = ini.find(file + "|" + section + "|" + key);
        return it == ini.end() ? std::string() : it->second;
    }
    commands::queries::RegistryValue readRegistry(commands::queries::RegistryRoot root, const std::string& key,
                                                  const std::string& name, std::uint32_t viewFlag) const override {
        // Every read is recorded, hit or miss, so a test can check which view flags the commands
        // asked for.
        viewsAsked.push_back(viewFlag);
        const auto it = registry.find({root, key, name});
        if (it != registry.end()) return it->second;
        // When the exact name is missing but some entry exists under the same root and key, the
        // key is treated as present without that value. Otherwise the default RegistryValue is
        // returned.
        for (const auto& [k, v] : registry)
            if (std::get<0>(k) == root && std::get<1>(k) == key) return {commands::queries::RegistryReadStatus::NoValue, commands::queries::RegistryValueKind::Other, {}, 0};
        return {};
    }
    std::function<void()> mainThreadWaker() const override { return [] {}; }

    std::vector<std::string> processes;
    std::map<std::string, std::uint32_t> services;   // "name@machine"
    std::map<std::string, std::string> environment;
    // Only the presence of a path counts: count() ignores the stored bool, so an entry set to
    // false still exists.
    std::map<std::string, bool> files, folders;
    std::map<std::string, std::vector<commands::queries::FolderEntry>> listing;   // by mask
    std::map<std::string, std::string> ini;   // "file|section|key"
    std::map<RegistryKey, commands::queries::RegistryValue> registry;
    // mutable so the const readRegistry and listFolder can record into these.
    mutable std::vector<std::uint32_t> viewsAsked;
    mutable int listings = 0;
};

} // namespace velmora::testing
