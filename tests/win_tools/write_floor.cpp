// velmora-write-floor: writes the files a manifest names, with their sizes, into a folder, each
// with one exclusive create, one write from memory, its time set and one close. Run under wine64
// by the web media benchmark, it is the floor of placing that many files through Wine: what any
// extractor pays per file before it decodes a byte.
//
//   velmora-write-floor MANIFEST FOLDER
// MANIFEST holds one "name<TAB>size" line per file; FOLDER is made when missing.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

struct Entry {
    std::wstring name;
    unsigned long long size;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora-write-floor MANIFEST FOLDER\n");
        return 2;
    }
    std::ifstream manifest(argv[1]);
    std::vector<Entry> entries;
    unsigned long long largest = 0;
    for (std::string line; std::getline(manifest, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        entries.push_back({wide(line.substr(0, tab)), std::stoull(line.substr(tab + 1))});
        if (entries.back().size > largest) largest = entries.back().size;
    }
    // The content comes from memory: only the file system's cost is measured.
    std::vector<char> content(static_cast<std::size_t>(largest), 'x');
    const std::wstring folder = wide(argv[2]) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    for (const Entry& e : entries) {
        const HANDLE h = CreateFileW((folder + e.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) return 1;
        DWORD written = 0;
        const bool ok = e.size == 0 ||
                        (WriteFile(h, content.data(), static_cast<DWORD>(e.size), &written, nullptr) && written == e.size);
        SetFileTime(h, nullptr, nullptr, &time);
        CloseHandle(h);
        if (!ok) return 1;
    }
    return 0;
}
