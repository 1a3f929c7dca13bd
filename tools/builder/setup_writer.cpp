#include "builder/setup_writer.h"

#include <algorithm>
#include <filesystem>

#include "builder/dialogs.h"
#include "builder/file_io.h"
#include "builder/media_writer.h"
#include "builder/package_builder.h"
#include "builder/project_paths.h"
#include "builder/translations.h"

namespace velmora::builder {
namespace fs = std::filesystem;
namespace {

// The smallest valid 7z archive: a signature header announcing an empty next header.
std::string emptySevenZip() {
    std::string a("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    std::string rest(24, '\0');
    // Start-header CRC over 20 zero bytes (offset, size, CRC of the empty next header).
    const unsigned char crc[4] = {0x8D, 0x9B, 0xD5, 0x0F};
    a.append(reinterpret_cast<const char*>(crc), 4);
    a.append(20, '\0');
    return a;
}

// A work folder that is gone when the build step using it ends, however it ends.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) { fs::remove_all(path_); }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The execution library of every plug-in statement that needs no media goes into the resource
// archive under its file name: the engine looks for it in the support folder, where the archive
// is unpacked. The statement's second parameter names it relative to the plug-ins folder.
void stagePluginLibraries(const Project& project, const std::string& staging) {
    const SetupPayload& payload = project.payload;
    const std::string folder = projectPath(project.inputs, project.inputs.plugins);
    fs::create_directories(staging);
    for (std::size_t n = 0; n < payload.statementCount(); ++n) {
        const bool plugin = payload.pluginCommands.indexOf(payload.statementNames[n]) != TextList::npos;
        const bool inMedia = n < payload.statementMedia.size() && !payload.statementMedia[n].empty();
        if (!plugin || inMedia || n >= payload.statementIds.size()) continue;
        std::string relative = statementParameter(payload.parameterLists(), payload.statementIds[n], 2);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path library = fs::path(folder) / relative;
        if (relative.empty() || !fs::is_regular_file(library))
            throw std::runtime_error("plug-in library not found for " + payload.statementNames[n] + ": " + library.string());
        fs::copy_file(library, fs::path(staging) / library.filename(), fs::copy_options::overwrite_existing);
    }
}

} // namespace

std::vector<std::string> writeSetup(const Project& project, const BuildOptions& options) {
    const BuildInputs& in = project.inputs;
    fs::create_directories(options.outDir);
    const std::string base = (fs::path(options.outDir) / in.exeName).string();
    std::vector<std::string> written;

    const std::string stub = options.lightMode ? std::string() : readFile(options.stub);
    if (!options.lightMode && peStubSize(stub) != stub.size())
        throw std::runtime_error(options.stub + " has data after its last section (a symbol table?): use a stripped engine stub");
    // The wizard's space texts need each component's size: counted from the files unless the
    // project gives the sizes itself.
    // Build kind 2 carries its files as media: the offline folder and the web blocks' archives.
    SetupPayload payload = writeMedia(project, options.outDir);
    if (payload.componentSizes.empty()) payload.componentSizes = componentSizes(project);
    writeFile(base + ".exe", stub + writePayload(payload));
    written.push_back(base + ".exe");

    const std::string res = base + ".res";
    fs::remove(res);
    // The language file appended to kel.lib: the project's own, or the one its translations make.
    std::string languageFile = in.languageFile.empty() ? std::string() : readFile(projectPath(in, in.languageFile));
    if (in.resources.empty() && in.pages.empty() && in.plugins.empty() && in.translations.empty()) {
        writeFile(res, emptySevenZip());
    } else {
        // The archive is packed from a copy in which every dialog is in its binary form: the
        // page set first, then the project's own resources over it.
        const ScratchFolder staging(base + ".resources");
        for (const std::string* source : {&in.pages, &in.resources}) {
            if (source->empty()) continue;
            const std::string folder = projectPath(in, *source);
            if (!fs::is_directory(folder)) throw std::runtime_error("resources folder not found: " + folder);
            stageResources(folder, staging.path(), *source);
        }
        if (!in.plugins.empty()) stagePluginLibraries(project, staging.path());
        if (!in.translations.empty()) {
            std::vector<std::string> folders;
            for (const std::string& folder : in.translations) folders.push_back(projectPath(in, folder));
            fs::create_directories(staging.path());
            const LanguageFiles files = buildLanguageFiles(readLanguageSources(folders), pageDesignTexts(staging.path()),
                                                           payload.defaultLanguage, payload.title);
            for (const auto& [name, content] : files.supportFiles) writeFile((fs::path(staging.path()) / name).string(), content);
            if (in.languageFile.empty()) languageFile = files.languageFile;
        }
        const std::string absolute = fs::absolute(res).string();
        const std::string cwd = fs::current_path().string();
        fs::current_path(staging.path());
        const int rc = runProgram({"7zz", "a", "-t7z", "-mx=5", "-bd", "-bso0", "-bsp0", absolute, "."});
        fs::current_path(cwd);
        if (rc != 0) throw std::runtime_error("7zz failed to pack the resources of " + base);
    }
    written.push_back(res);

    if (!in.package.empty()) {
        const std::string package = projectPath(in, in.package);
        const std::string ext = fs::path(package).extension().string() == ".msp" ? ".msp" : ".msi";
        fs::copy_file(package, base + ext, fs::copy_options::overwrite_existing);
        written.push_back(base + ext);
    } else {
        // No package of its own: the project's statements make one.
        buildPackage(project, base + ".msi", base + ".package");
        written.push_back(base + ".msi");
    }
    // The setup sources carry an empty marker named after the product code in their data folder:
    // a maintenance run looks for it to know it has the product's original sources.
    if (!project.payload.productCode.empty()) {
        const fs::path marker = fs::path(options.outDir) / "data" / project.payload.productCode;
        fs::create_directories(marker.parent_path());
        writeFile(marker.string(), "");
        written.push_back(marker.string());
    }
    if (!options.kelLibrary.empty() && !options.lightMode) {
        // The language file travels appended to the archive library's image.
        const std::string kel = (fs::path(options.outDir) / "kel.lib").string();
        std::string library = readFile(options.kelLibrary);
        if (peStubSize(library) != library.size())
            throw std::runtime_error(options.kelLibrary + " already carries data after its image");
        library += languageFile;
        writeFile(kel, library);
        written.push_back(kel);
    } else if (!languageFile.empty()) {
        throw std::runtime_error("a language file needs kel.lib to travel with (--kel)");
    }
    return written;
}

SetupPayload readSetupPayload(const std::string& exePath) {
    const std::string image = readFile(exePath);
    const std::string_view payload = peAppendedData(image);
    if (payload.empty()) throw std::runtime_error(exePath + " carries no payload");
    return parsePayload(payload);
}

} // namespace velmora::builder
