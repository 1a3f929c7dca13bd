// The entries of an archive's header, kept by column so that millions of them stay small: all
// names in one buffer, the place of a data stream only for entries that have one, times and
// attributes only when the archive stores them, the rest as flags. An entry is assembled on
// request as an ArchiveEntry value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::kel {

// One entry of the header as the reader sees it.
struct ArchiveEntry {
    std::u16string_view name;            // as stored (in the table's name buffer): components separated by '/' or '\'
    std::uint64_t size = 0;
    std::uint64_t offsetInFolder = 0;    // with hasStream: where its bytes start in the folder
    std::optional<std::uint64_t> modified;  // FILETIME
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> attributes;
    std::uint32_t folder = 0;            // with hasStream: its folder
    bool isDirectory = false;
    bool hasStream = false;              // false for directories and empty files
    bool isAnti = false;
};

class EntryTable {
public:
    // A data stream's place: its folder, where it starts there, its size and stored CRC.
    struct Stream {
        std::uint64_t size = 0;
        std::uint64_t offsetInFolder = 0;
        std::uint32_t folder = 0;
        std::uint32_t crc = 0;
    };
    // The most one entry takes besides its name (every column present): the reader counts this
    // against its ceiling before the table is made.
    static constexpr std::uint64_t kBytesPerEntry = sizeof(std::uint8_t) + 2 * sizeof(std::uint32_t) + sizeof(Stream) +
                                                    sizeof(std::uint64_t) + sizeof(std::uint32_t);

    std::size_t size() const { return flags_.size(); }
    bool empty() const { return flags_.empty(); }

    ArchiveEntry operator[](std::size_t i) const {
        ArchiveEntry e;
        const std::uint8_t f = flags_[i];
        if (!nameStarts_.empty())
            e.name = std::u16string_view(names_.data() + nameStarts_[i], nameStarts_[i + 1] - nameStarts_[i] - 1);
        if (f & kHasStream) {
            const Stream& s = streams_[streamOf_[i]];
            e.hasStream = true;
            e.size = s.size;
            e.offsetInFolder = s.offsetInFolder;
            e.folder = s.folder;
            if (f & kHasCrc) e.crc = s.crc;
        }
        if (f & kHasModified) e.modified = modified_[i];
        if (f & kHasAttributes) e.attributes = attributes_[i];
        e.isDirectory = (f & kDirectory) != 0;
        e.isAnti = (f & kAnti) != 0;
        return e;
    }

    // UTF-16 units of all names with a terminator each: what they take in a single-byte code page.
    std::size_t nameUnits() const { return names_.size(); }

    // Gives the name buffer back; every name reads empty afterwards. For a caller that keeps
    // the names in a form of its own and needs the memory for it.
    void releaseNames() {
        std::vector<char16_t>().swap(names_);
        std::vector<std::uint32_t>().swap(nameStarts_);
    }

private:
    friend class HeaderParser;

    enum Flag : std::uint8_t {
        kDirectory = 1, kHasStream = 2, kAnti = 4, kHasCrc = 8, kHasModified = 16, kHasAttributes = 32,
    };

    std::vector<std::uint8_t> flags_;        // by entry: Flag bits
    std::vector<char16_t> names_;            // every name, each ended by a zero
    std::vector<std::uint32_t> nameStarts_;  // where each name starts in names_, and its end; empty without names
    std::vector<std::uint32_t> streamOf_;    // by entry: its stream (entries with kHasStream); empty without any
    std::vector<Stream> streams_;            // in archive order
    std::vector<std::uint64_t> modified_;    // by entry (kHasModified); empty when the archive stores no times
    std::vector<std::uint32_t> attributes_;  // by entry (kHasAttributes); empty when it stores none
};

} // namespace velmora::kel
