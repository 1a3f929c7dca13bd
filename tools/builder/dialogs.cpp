/*
 * Turns dialog definitions into the binary resource the engine loads, and back into text for
 * reading. isTextForm sniffs the leading keyword; compileDialog uses that, or the file's name, to
 * choose between parsing text and writing a component resource, or reading a binary file only to
 * prove it is readable and passing its bytes through unchanged. stageResources walks a resources
 * folder, copies every other file as it is and routes each .dfm and .dfm.txt through
 * compileDialog; dumpForm goes the other way for any of the three layouts. Form errors are
 * rethrown as runtime_error prefixed with the display name.
 */
#include "builder/dialogs.h"

#include <filesystem>
#include <set>
#include <span>
#include <stdexcept>

#include "builder/file_io.h"
#include "core/text.h"
#include "forms/form_stream.h"
#include "forms/form_text.h"

namespace velmora::builder {
namespace fs = std::filesystem;
namespace {

// Stripped from X.dfm.txt to name the staged file: "Main.dfm.txt" less these 4 characters is
// "Main.dfm".
constexpr std::string_view kTextSuffix = ".txt";

std::span<const std::uint8_t> asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string asString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

bool endsWithIgnoreCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && text::equalsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace

bool isTextForm(std::string_view bytes) {
    // Skipping a UTF-8 byte order mark lets a text form saved by an editor with one still be
    // recognised.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    // Empty or all-blank input is not text, so compileDialog hands it to the binary reader, which
    // decides whether it is readable.
    if (start == std::string_view::npos) return false;
    bytes.remove_prefix(start);
    for (std::string_view keyword : {"object", "inherited", "inline"}) {
        if (!text::startsWithIgnoreCase(bytes, keyword)) continue;
        // The keyword must end at a blank or at the end of the input: "objectX" is not text form,
        // while input that is exactly "inline" is, because next then defaults to a space.
        const char next = bytes.size() > keyword.size() ? bytes[keyword.size()] : ' ';
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n') return true;
    }
    return false;
}

std::string compileDialog(std::string_view bytes, std::string_view displayName, bool textByName) {
    try {
        // textByName forces the text parser even when the content does not sniff as text, so a
        // broken .dfm.txt gets the text parser's message.
        if (textByName || isTextForm(bytes)) return asString(forms::WriteComponentResource(forms::ParseFormText(bytes)));
        // The parsed result is discarded: reading only throws FormError for an unreadable binary,
        // and the original bytes are what gets staged.
        forms::ReadComponentResource(asBytes(bytes));
        return std::string(bytes);
    } catch (const forms::FormError& e) {
        throw std::runtime_error(std::string(displayName) + ": " + e.what());
    }
}

void stageResources(const std::string& folder, const std::string& staging, const std::string& displayRoot) {
    fs::create_directories(staging);
    std::set<fs::path> written;   // this folder's own files: a name met twice here is an error
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path relative = fs::relative(entry.path(), folder);
        // Directories are recreated even when empty, so staging mirrors the folder's layout.
        if (entry.is_directory()) {
            fs::create_directories(fs::path(staging) / relative);
            continue;
        }
        const std::string name = relative.filename().string();
        const bool textByName = endsWithIgnoreCase(name, ".dfm.txt");
        if (!textByName && !endsWithIgnoreCase(name, ".dfm")) {
            // overwrite_existing lets this folder's file replace one of the same name staged from
            // an earlier folder.
            fs::copy_file(entry.path(), fs::path(staging) / relative, fs::copy_options::overwrite_existing);
            continue;
        }
        // For relative "pages/Main.dfm.txt" the target is staging/pages/Main.dfm, the same target
        // that "pages/Main.dfm" would give.
        const fs::path target = fs::path(staging) / relative.parent_path() /
                                (textByName ? name.substr(0, name.size() - kTextSuffix.size()) : name);
        const std::string display = (fs::path(displayRoot) / relative).generic_string();
        // written starts empty on each call, so a target left by an earlier folder is not a clash
        // and writeFile simply replaces it.
        if (!written.insert(target).second)
            throw std::runtime_error(display + ": the dialog " + target.filename().string() + " is defined twice (as .dfm and .dfm.txt)");
        writeFile(target.string(), compileDialog(readFile(entry.path().string()), display, textByName));
    }
}

std::string dumpForm(std::string_view bytes, std::string_view displayName) {
    try {
        if (isTextForm(bytes)) return forms::WriteFormText(forms::ParseFormText(bytes));
        // The "TPF0" signature marks a bare stream; anything else is read as a component resource.
        if (bytes.substr(0, 4) == "TPF0") return forms::WriteFormText(forms::ReadFormStream(asBytes(bytes)));
        return forms::WriteFormText(forms::ReadComponentResource(asBytes(bytes)));
    } catch (const forms::FormError& e) {
        throw std::runtime_error(std::string(displayName) + ": " + e.what());
    }
}

} // namespace velmora::builder
