// Reading the 7z headers: the signature header, the next header (possibly packed, possibly
// encrypted, in which case it is a folder decoded first), its streams info and files info.
// Every count is checked against the bytes left before anything is allocated for it.
#include "archive/archive.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/folder_decoder.h"
#include "common/crc32.h"
#include "common/kel_error.h"

namespace velmora::kel {
namespace {

// The first six bytes of the file must equal these; run() then requires the byte right after them
// to be zero before trusting the rest of the 32-byte start header.
const std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kSignatureHeaderSize = 32;
// run() decodes at most four encoded-header layers: when a fifth buffer still starts with
// kEncodedHeader (nesting == 4), the header is rejected instead of decoded again.
constexpr int kMaxHeaderNesting = 4;
constexpr std::uint32_t kMaxCoders = 64;
// Counts calls to PasswordChain::next() after the first password, so at most 64 further passwords
// are fetched from the supplier before next() gives up.
constexpr int kMaxPasswordAttempts = 64;

// Item IDs as they appear in the header; readFiles reads its property types with number() and
// compares them with these same values.
enum Property : std::uint8_t {
    kEnd = 0x00, kHeader = 0x01, kArchiveProperties = 0x02, kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06, kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A, kFolder = 0x0B, kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D, kEmptyStream = 0x0E, kEmptyFile = 0x0F, kAnti = 0x10, kName = 0x11,
    kCreated = 0x12, kAccessed = 0x13, kModified = 0x14, kAttributes = 0x15, kEncodedHeader = 0x17,
    kDummy = 0x19,
};

// Bounds-checked reading of header bytes.
class Reader {
public:
    // The reader does not own the bytes: the buffer must outlive it, and every pointer take()
    // returns points into that buffer.
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    std::uint8_t byte() {
        if (p_ == end_) corrupt("the archive header is truncated");
        return *p_++;
    }
    // n is compared as a 64-bit value before p_ moves, so a huge size read from the header throws
    // instead of stepping past end_.
    const std::uint8_t* take(std::uint64_t n) {
        if (n > remaining()) corrupt("the archive header is truncated");
        const std::uint8_t* at = p_;
        p_ += n;
        return at;
    }
    std::uint32_t u32() {
        const std::uint8_t* b = take(4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    // Low word first, matching the little-endian order of u32().
    std::uint64_t u64() {
        const std::uint64_t lo = u32();
        return lo | std::uint64_t(u32()) << 32;
    }
    // The 7z variable-length number: the leading one bits of the first byte count the bytes
    // that follow (little-endian); the rest of the first byte holds the highest bits.
    std::uint64_t number() {
        const unsigned first = byte();
        std::uint64_t value = 0;
        unsigned mask = 0x80;
        for (int i = 0; i < 8; ++i, mask >>= 1) {
            if ((first & mask) == 0) return value | (std::uint64_t(first & (mask - 1)) << (8 * i));
            value |= std::uint64_t(byte()) << (8 * i);
        }
        return value;
    }
    // A count of items that each take at least one byte of what is left.
    std::size_t count() {
        const std::uint64_t n = number();
        if (n > remaining()) corrupt("invalid count in the archive header");
        return static_cast<std::size_t>(n);
    }
    std::uint32_t smallNumber(std::uint32_t max) {
        const std::uint64_t n = number();
        if (n > max) corrupt("invalid number in the archive header");
        return static_cast<std::uint32_t>(n);
    }
    // Bits are read most significant first: for n = 3, the byte 0xA0 gives true, false, true;
    // ceil(n / 8) bytes are consumed.
    std::vector<bool> bits(std::size_t n) {
        const std::uint8_t* b = take((std::uint64_t(n) + 7) / 8);
        std::vector<bool> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = (b[i / 8] & (0x80 >> (i % 8))) != 0;
        return v;
    }
    // "All defined" byte, then a bit vector when not all are.
    std::vector<bool> definedBits(std::size_t n) {
        if (byte() != 0) return std::vector<bool>(n, true);
        return bits(n);
    }
    void expect(std::uint8_t id) {
        if (byte() != id) corrupt("unexpected item in the archive header");
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

std::size_t countTrue(const std::vector<bool>& v) { return static_cast<std::size_t>(std::count(v.begin(), v.end(), true)); }

// streamCounts holds one value per folder, while subSizes and subCrcs hold one value per
// substream, folder after folder, in the order readFiles hands them to files.
struct StreamsInfo {
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<Folder> folders;
    std::vector<std::uint64_t> streamCounts;  // substreams per folder
    std::vector<std::uint64_t> subSizes;
    std::vector<std::optional<std::uint32_t>> subCrcs;
};

// Only the defined digests are stored in the header, four bytes each; undefined slots stay empty.
std::vector<std::optional<std::uint32_t>> readDigests(Reader& r, std::size_t n) {
    const std::vector<bool> defined = r.definedBits(n);
    std::vector<std::optional<std::uint32_t>> crcs(n);
    for (std::size_t i = 0; i < n; ++i)
        if (defined[i]) crcs[i] = r.u32();
    return crcs;
}

// Pack CRCs are read only to move past them and are dropped; with n = 0 a missing size item still
// passes the final check.
void readPackInfo(Reader& r, StreamsInfo& s) {
    s.packPos = r.number();
    const std::size_t n = r.count();
    for (std::uint8_t id = r.byte(); id != kEnd; id = r.byte()) {
        if (id == kSize) {
            s.packSizes.resize(n);
            for (auto& size : s.packSizes) size = r.number();
        } else if (id == kCrc) {
            readDigests(r, n);
        } else {
            corrupt("unexpected item in the pack info");
        }
    }
    if (s.packSizes.size() != n) corrupt("pack sizes are missing");
}

// Flag bits: the low four give the method ID length, 0x10 adds explicit stream counts, 0x20 adds
// properties; 0xC0 is refused. The ID bytes are taken big-endian, so 0x12 0x34 becomes 0x1234.
Folder readFolder(Reader& r) {
    Folder f;
    const std::uint32_t coders = r.smallNumber(kMaxCoders);
    if (coders == 0) corrupt("a folder without coders");
    std::uint32_t totalIn = 0, totalOut = 0;
    for (std::uint32_t i = 0; i < coders; ++i) {
        const unsigned flags = r.byte();
        if (flags & 0xC0) fail(ErrorCode::UnsupportedMethod, "unsupported coder flags");
        Coder c;
        const unsigned idSize = flags & 0x0F;
        if (idSize > 8) fail(ErrorCode::UnsupportedMethod, "unsupported method ID");
        const std::uint8_t* id = r.take(idSize);
        for (unsigned k = 0; k < idSize; ++k) c.methodId = (c.methodId << 8) | id[k];
        if (flags & 0x10) {
            c.inStreams = r.smallNumber(kMaxCoders);
            c.outStreams = r.smallNumber(kMaxCoders);
        }
        if (flags & 0x20) {
            const std::uint64_t size = r.number();
            const std::uint8_t* props = r.take(size);
            c.props.assign(props, props + size);
        }
        totalIn += c.inStreams;
        totalOut += c.outStreams;
        f.coders.push_back(std::move(c));
    }
    // Each coder's counts are at most kMaxCoders and there are at most kMaxCoders coders, so these
    // totals cannot overflow before being checked.
    if (totalOut == 0 || totalIn > kMaxCoders || totalOut > kMaxCoders) corrupt("invalid folder");
    // A folder with totalOut outputs has totalOut - 1 bind pairs, each linking a coder input to a
    // coder output; the order check at the next test follows them.
    for (std::uint32_t i = 0; i + 1 < totalOut; ++i) {
        const std::uint32_t in = r.smallNumber(totalIn - 1);
        const std::uint32_t out = r.smallNumber(totalOut - 1);
        f.bindPairs.emplace_back(in, out);
    }
    if (totalIn < totalOut) corrupt("invalid folder");
    // Inputs not fed by a bind pair read packed streams. Example: coders of 1-in/1-out and
    // 4-in/1-out give totalIn 5, totalOut 2, one bind pair, so 4 packed streams listed explicitly;
    // a single 1/1 coder gives input 0 implicitly.
    const std::uint32_t packed = totalIn - (totalOut - 1);
    if (packed == 1) {
        for (std::uint32_t in = 0; in < totalIn; ++in) {
            const bool bound = std::any_of(f.bindPairs.begin(), f.bindPairs.end(), [&](auto& bp) { return bp.first == in; });
            if (!bound) {
                f.packedStreams.push_back(in);
                break;
            }
        }
    } else {
        for (std::uint32_t i = 0; i < packed; ++i) f.packedStreams.push_back(r.smallNumber(totalIn - 1));
    }
    // When every input is bound, the implicit search pushes nothing and the folder is rejected
    // here.
    if (f.packedStreams.size() != packed) corrupt("invalid folder");
    return f;
}

// firstPackStream is the running sum of earlier folders' packed streams, so folder i reads
// packSizes from that index on; the total may not exceed the pack streams read by readPackInfo.
void readUnpackInfo(Reader& r, StreamsInfo& s) {
    r.expect(kFolder);
    const std::size_t n = r.count();
    if (r.byte() != 0) fail(ErrorCode::UnsupportedMethod, "external folder records are not supported");
    s.folders.reserve(n);
    std::size_t pack = 0;
    for (std::size_t i = 0; i < n; ++i) {
        s.folders.push_back(readFolder(r));
        s.folders.back().firstPackStream = pack;
        pack += s.folders.back().packedStreams.size();
    }
    if (pack > s.packSizes.size()) corrupt("folders use more pack streams than the archive has");
    r.expect(kCodersUnpackSize);
    // One unpack size is read per coder output, summed over the folder's coders, before
    // validateFolder sees the folder.
    for (Folder& f : s.folders) {
        std::uint32_t outs = 0;
        for (const Coder& c : f.coders) outs += c.outStreams;
        f.unpackSizes.resize(outs);
        for (auto& size : f.unpackSizes) size = r.number();
        validateFolder(f);
    }
    for (std::uint8_t id = r.byte(); id != kEnd; id = r.byte()) {
        if (id != kCrc) corrupt("unexpected item in the folder info");
        const auto crcs = readDigests(r, n);
        for (std::size_t i = 0; i < n; ++i) s.folders[i].crc = crcs[i];
    }
}

// A folder has one substream unless kNumUnpackStream says otherwise; a count of zero gives that
// folder no substreams at all.
void readSubStreamsInfo(Reader& r, StreamsInfo& s) {
    const std::size_t folders = s.folders.size();
    s.streamCounts.assign(folders, 1);
    std::uint8_t id = r.byte();
    if (id == kNumUnpackStream) {
        for (auto& n : s.streamCounts) n = r.number();
        id = r.byte();
    }
    // Every substream after a folder's first needs at least one byte of size.
    std::uint64_t total = 0;
    for (std::uint64_t n : s.streamCounts) {
        total += n;
        if (n > r.remaining() + 1 || total > r.remaining() + folders) corrupt("invalid substream count");
    }
    s.subSizes.clear();
    s.subSizes.reserve(static_cast<std::size_t>(total));
    const bool sizesGiven = id == kSize;
    for (std::size_t f = 0; f < folders; ++f) {
        const std::uint64_t n = s.streamCounts[f];
        if (n == 0) continue;
        std::uint64_t sum = 0;
        // Sizes are listed for all but the last substream, which takes what is left: unpackSize()
        // 100 with listed sizes 30 and 50 gives 20 for the third. Any folder with more than one
        // substream needs the kSize item.
        for (std::uint64_t k = 0; k + 1 < n; ++k) {
            if (!sizesGiven) corrupt("substream sizes are missing");
            const std::uint64_t size = r.number();
            sum += size;
            if (size > s.folders[f].unpackSize() || sum > s.folders[f].unpackSize()) corrupt("invalid substream size");
            s.subSizes.push_back(size);
        }
        s.subSizes.push_back(s.folders[f].unpackSize() - sum);
    }
    if (sizesGiven) id = r.byte();

    // Digests are stored only for substreams whose CRC is not already known, that is, all except
    // lone substreams of folders with a folder CRC.
    std::size_t unknown = 0;
    for (std::size_t f = 0; f < folders; ++f)
        if (!(s.streamCounts[f] == 1 && s.folders[f].crc)) unknown += static_cast<std::size_t>(s.streamCounts[f]);
    std::vector<std::optional<std::uint32_t>> digests;
    for (; id != kEnd; id = r.byte()) {
        if (id == kCrc) {
            digests = readDigests(r, unknown);
        } else {
            // An item other than kCrc is skipped by its own size.
            r.take(r.number());  // an item this reader does not use
        }
    }
    s.subCrcs.clear();
    std::size_t next = 0;
    for (std::size_t f = 0; f < folders; ++f) {
        if (s.streamCounts[f] == 1 && s.folders[f].crc) {
            s.subCrcs.push_back(s.folders[f].crc);
            continue;
        }
        // Substreams beyond the digests read get no CRC rather than an error.
        for (std::uint64_t k = 0; k < s.streamCounts[f]; ++k, ++next)
            s.subCrcs.push_back(next < digests.size() ? digests[next] : std::nullopt);
    }
}

// Pack, unpack and substream info each appear at most once and in this order; without substream
// info each folder is one substream of its whole unpack size with the folder's CRC.
StreamsInfo readStreamsInfo(Reader& r) {
    StreamsInfo s;
    std::uint8_t id = r.byte();
    if (id == kPackInfo) {
        readPackInfo(r, s);
        id = r.byte();
    }
    if (id == kUnpackInfo) {
        readUnpackInfo(r, s);
        id = r.byte();
    }
    if (id == kSubStreamsInfo) {
        readSubStreamsInfo(r, s);
        id = r.byte();
    } else {
        s.streamCounts.assign(s.folders.size(), 1);
        for (const Folder& f : s.folders) {
            s.subSizes.push_back(f.unpackSize());
            s.subCrcs.push_back(f.crc);
        }
    }
    if (id != kEnd) corrupt("unexpected item in the streams info");
    return s;
}

// The names item: the UTF-16 names into one buffer, each ended by a zero as stored, and where
// each of the `files` names starts (the last start is the buffer's end).
void readNames(Reader& r, std::size_t files, std::vector<char16_t>& buffer, std::vector<std::uint32_t>& starts) {
    if (r.byte() != 0) fail(ErrorCode::UnsupportedMethod, "external names are not supported");
    const std::size_t bytes = r.remaining();
    if (bytes % 2 != 0) corrupt("invalid file names");
    if (bytes / 2 > std::numeric_limits<std::uint32_t>::max()) fail(ErrorCode::LimitExceeded, "the archive's names are too long");
    const std::uint8_t* p = r.take(bytes);
    buffer.resize(bytes / 2);
    starts.clear();
    starts.reserve(files + 1);
    starts.push_back(0);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (buffer[i] != 0) continue;
        // A zero beyond the last expected name is rejected before its start is stored, so starts
        // never grows past files + 1.
        if (starts.size() == files + 1) corrupt("invalid file names");
        starts.push_back(static_cast<std::uint32_t>(i + 1));
    }
    // The last unit must be a terminator and the name count exact; unterminated trailing text or
    // too few names both fail.
    if (starts.size() != files + 1 || starts.back() != buffer.size()) corrupt("invalid file names");
}

// An item of optional values (times, attributes): store(i, value) for each defined one.
template <typename ReadOne, typename Store>
void readOptionalValues(Reader& r, std::size_t files, ReadOne readOne, Store store) {
    const std::vector<bool> defined = r.definedBits(files);
    if (r.byte() != 0) fail(ErrorCode::UnsupportedMethod, "external file properties are not supported");
    for (std::size_t i = 0; i < files; ++i)
        if (defined[i]) store(i, readOne(r));
}

} // namespace

// The supplier is asked once, on the first call; later calls return the same password until next()
// replaces it, or nullptr when the supplier gave none.
const std::u16string* PasswordChain::current() {
    if (!started_) {
        started_ = true;
        if (supplier_) current_ = supplier_();
    }
    return current_ ? &*current_ : nullptr;
}

// current() runs first so the first password is already fetched; otherwise a later current() would
// ask the supplier again and replace the password next() just got.
bool PasswordChain::next() {
    current();
    confirmed_ = false;
    if (!supplier_ || ++attempts_ > kMaxPasswordAttempts) {
        current_.reset();
        return false;
    }
    current_ = supplier_();
    return current_.has_value();
}

// Fills a SevenZipArchive from its headers.
class HeaderParser {
public:
    HeaderParser(SevenZipArchive& archive, PasswordChain& passwords) : a_(archive), passwords_(passwords) {}

    // Start header: bytes 8–11 hold the CRC of bytes 12–31, which hold the next header's offset
    // (counted from byte 32), its size and its CRC.
    void run() {
        const ArchiveSource& src = *a_.source_;
        std::uint8_t sig[kSignatureHeaderSize];
        if (src.size() < kSignatureHeaderSize) fail(ErrorCode::CannotOpen, "not a 7z archive");
        src.readAt(0, sig, kSignatureHeaderSize);
        if (std::memcmp(sig, kSignature, 6) != 0) fail(ErrorCode::CannotOpen, "not a 7z archive");
        if (sig[6] != 0) fail(ErrorCode::CannotOpen, "unsupported 7z version");
        Reader start(sig + 8, 24);
        const std::uint32_t startCrc = start.u32();
        if (crc32(sig + 12, 20) != startCrc) corrupt("the archive's start header is damaged");
        const std::uint64_t offset = start.u64();
        const std::uint64_t size = start.u64();
        const std::uint32_t headerCrc = start.u32();
        // A zero-sized next header leaves the archive with no folders or entries.
        if (size == 0) return;  // an empty archive
        const std::uint64_t at = kSignatureHeaderSize + offset;
        // Each comparison avoids overflow: with a 1000-byte file, offset 900 and size 100 give at
        // = 932, above 1000 - 100, so the archive counts as truncated.
        if (offset > src.size() || size > src.size() || at > src.size() - size) corrupt("the archive is truncated");
        if (size > a_.limits_.maxHeaderSize) fail(ErrorCode::LimitExceeded, "the archive header is too large");
        std::vector<std::uint8_t> header(static_cast<std::size_t>(size));
        src.readAt(at, header.data(), header.size());
        if (crc32(header.data(), header.size()) != headerCrc) corrupt("the archive header is damaged");

        // Each encoded header is replaced by its decoded bytes and parsed again from the start.
        for (int nesting = 0;; ++nesting) {
            Reader r(header.data(), header.size());
            const std::uint8_t id = r.byte();
            if (id == kHeader) {
                readHeader(r);
                return;
            }
            if (id != kEncodedHeader || nesting == kMaxHeaderNesting) corrupt("invalid archive header");
            StreamsInfo packed = readStreamsInfo(r);
            header = decodeHeader(packed);
        }
    }

private:
    // Offsets are absolute file positions: packPos 0 with sizes 100 and 50 gives offsets 32 and
    // 132. The header folder's streams are set here first and replaced by the main streams in
    // readHeader.
    void setPackStreams(const StreamsInfo& s) {
        a_.packOffsets_.clear();
        a_.packSizes_ = s.packSizes;
        const std::uint64_t fileSize = a_.source_->size();
        if (s.packPos > fileSize) corrupt("the archive is truncated");
        std::uint64_t offset = kSignatureHeaderSize + s.packPos;
        for (std::uint64_t size : s.packSizes) {
            if (offset > fileSize || size > fileSize - offset) corrupt("the archive is truncated");
            a_.packOffsets_.push_back(offset);
            offset += size;
        }
    }

    // Decodes the folder that holds a packed header; encrypted headers try each password.
    std::vector<std::uint8_t> decodeHeader(const StreamsInfo& s) {
        if (s.folders.empty()) corrupt("invalid archive header");
        setPackStreams(s);
        const Folder& folder = s.folders[0];
        if (folder.unpackSize() > a_.limits_.maxHeaderSize) fail(ErrorCode::LimitExceeded, "the archive header is too large");
        const bool encrypted = folder.encrypted();
        if (encrypted) a_.headerEncrypted_ = true;
        for (;;) {
            const std::u16string* password = encrypted ? passwords_.current() : nullptr;
            if (encrypted && password == nullptr) fail(ErrorCode::CannotOpen, "the archive header needs a password");
            try {
                std::vector<std::uint8_t> out = decodeAll(folder, password);
                if (folder.crc && crc32(out.data(), out.size()) != *folder.crc) corrupt("the archive header is damaged");
                if (encrypted) {
                    // A header that decrypts to something that is not a header also means a
                    // wrong password.
                    if (out.empty() || (out[0] != kHeader && out[0] != kEncodedHeader)) corrupt("invalid archive header");
                    passwords_.confirm();
                }
                return out;
            } catch (const KelError& e) {
                if (!encrypted || e.code() == ErrorCode::LimitExceeded || e.code() == ErrorCode::UnsupportedMethod) {
                    if (e.code() == ErrorCode::UnsupportedMethod) fail(ErrorCode::CannotOpen, e.what());
                    throw;
                }
                if (!passwords_.next()) fail(ErrorCode::CannotOpen, "the archive header password is wrong");
            }
        }
    }

    // Steps of at most 1 MiB keep the buffer no larger than the data produced so far: a 2.5 MiB
    // header is read as 1 MiB, 1 MiB and 0.5 MiB, and any short read is corruption.
    std::vector<std::uint8_t> decodeAll(const Folder& folder, const std::u16string* password) {
        ByteStreamPtr stream = decodeFolder(a_.source_, folder, a_.packOffsets_, a_.packSizes_, password, a_.limits_,
                                            *a_.keys_, {});
        const std::uint64_t size = folder.unpackSize();
        std::vector<std::uint8_t> out;
        while (out.size() < size) {  // grows with the data actually decoded
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(size - out.size(), 1u << 20));
            const std::size_t at = out.size();
            out.resize(at + step);
            if (readFully(*stream, out.data() + at, step) != step) corrupt("the archive header is truncated");
        }
        return out;
    }

    // Archive properties are skipped as typed, sized blobs up to a zero type; additional streams
    // info is parsed and discarded.
    void readHeader(Reader& r) {
        std::uint8_t id = r.byte();
        if (id == kArchiveProperties) {
            for (std::uint8_t type = r.byte(); type != 0; type = r.byte()) r.take(r.number());
            id = r.byte();
        }
        if (id == kAdditionalStreamsInfo) {
            readStreamsInfo(r);
            id = r.byte();
        }
        StreamsInfo main;
        if (id == kMainStreamsInfo) {
            main = readStreamsInfo(r);
            id = r.byte();
        }
        // Called even without main streams info, so the header folder's pack streams never remain
        // in the archive.
        setPackStreams(main);
        a_.folders_ = main.folders;
        if (id == kFilesInfo) {
            readFiles(r, main);
            id = r.byte();
        } else if (!main.subSizes.empty()) {
            corrupt("the archive has data but no files");
        }
        if (id != kEnd) corrupt("unexpected item in the archive header");
    }

    // Builds the entry table: flags for every file, optional columns, then each file with data
    // bound to the next substream in order.
    void readFiles(Reader& r, const StreamsInfo& s) {
        const std::uint64_t declared = r.number();
        // Each file either has a substream or a bit in the empty-stream vector.
        if (declared > s.subSizes.size() && declared > std::uint64_t(r.remaining()) * 8) corrupt("invalid file count");
        // The entry limit is checked before the table-size ceiling, and both before any column is
        // allocated.
        if (declared > a_.limits_.maxEntries) fail(ErrorCode::LimitExceeded, "the archive has too many entries");
        const std::size_t files = static_cast<std::size_t>(declared);
        // The columns are counted against the ceiling before they are made; names add theirs
        // once their size is known.
        if (declared * EntryTable::kBytesPerEntry > a_.limits_.maxEntryTable)
            fail(ErrorCode::LimitExceeded, "the archive's entry table is too large");
        EntryTable& table = a_.entries_;
        table = EntryTable{};
        table.flags_.assign(files, 0);

        // emptyFile and anti are reset whenever kEmptyStream arrives, so their bits count only
        // when they follow it.
        std::vector<bool> emptyStream(files, false), emptyFile, anti;
        std::size_t emptyCount = 0;
        for (;;) {
            const std::uint64_t type = r.number();
            if (type == kEnd) break;
            const std::uint64_t size = r.number();
            // Each property gets its own reader bounded by its declared size, so it cannot read
            // into the next one and the outer reader always advances by exactly that size.
            Reader p(r.take(size), static_cast<std::size_t>(size));
            switch (type) {
            case kEmptyStream:
                emptyStream = p.bits(files);
                emptyCount = countTrue(emptyStream);
                emptyFile.assign(emptyCount, false);
                anti.assign(emptyCount, false);
                break;
            case kEmptyFile: emptyFile = p.bits(emptyCount); break;
            case kAnti: anti = p.bits(emptyCount); break;
            case kName:
                if (files * EntryTable::kBytesPerEntry + size > a_.limits_.maxEntryTable)
                    fail(ErrorCode::LimitExceeded, "the archive's entry table is too large");
                readNames(p, files, table.names_, table.nameStarts_);
                break;
            case kModified:
                // The column is allocated at the first defined value; the flag tells defined
                // entries apart from the zero filling.
                readOptionalValues(p, files, [](Reader& x) { return x.u64(); }, [&](std::size_t i, std::uint64_t v) {
                    if (table.modified_.empty()) table.modified_.resize(files);
                    table.modified_[i] = v;
                    table.flags_[i] |= EntryTable::kHasModified;
                });
                break;
            case kAttributes:
                readOptionalValues(p, files, [](Reader& x) { return x.u32(); }, [&](std::size_t i, std::uint32_t v) {
                    if (table.attributes_.empty()) table.attributes_.resize(files);
                    table.attributes_[i] = v;
                    table.flags_[i] |= EntryTable::kHasAttributes;
                });
                break;
            default: break;  // creation and access times, kDummy padding: not used here
            }
        }
        // Every file without the empty-stream bit needs exactly one substream, and every substream
        // a file.
        if (files - emptyCount != s.subSizes.size()) corrupt("the number of files does not match the data");

        // Files with data take the substreams in order, skipping folders without any.
        table.streams_.reserve(s.subSizes.size());
        // Offsets restart at each folder: substream sizes 30, 50 and 20 get offsets 0, 30 and 80
        // in that folder's unpacked output. An undefined CRC is stored as 0 and told apart by
        // kHasCrc.
        for (std::size_t f = 0; f < s.folders.size(); ++f) {
            std::uint64_t offset = 0;
            for (std::uint64_t k = 0; k < s.streamCounts[f]; ++k) {
                const std::size_t stream = table.streams_.size();
                table.streams_.push_back(EntryTable::Stream{s.subSizes[stream], offset, static_cast<std::uint32_t>(f),
                                                            s.subCrcs[stream].value_or(0)});
                offset += s.subSizes[stream];
            }
        }
        // Only files with data index streamOf_, and it is not allocated when no file has data.
        if (!table.streams_.empty()) table.streamOf_.resize(files);
        std::size_t stream = 0, empty = 0;
        for (std::size_t i = 0; i < files; ++i) {
            std::uint8_t& flags = table.flags_[i];
            if (!emptyStream[i]) {
                flags |= EntryTable::kHasStream;
                if (s.subCrcs[stream]) flags |= EntryTable::kHasCrc;
                table.streamOf_[i] = static_cast<std::uint32_t>(stream++);
            } else {
                // Among empty-stream files, a clear empty-file bit marks a directory, and the anti
                // bit is copied as given.
                if (!emptyFile[empty]) flags |= EntryTable::kDirectory;
                if (anti[empty]) flags |= EntryTable::kAnti;
                ++empty;
            }
        }
    }

    SevenZipArchive& a_;
    PasswordChain& passwords_;
};

// The whole header is parsed during construction; any failure leaves it through the KelError
// thrown by fail or corrupt.
SevenZipArchive::SevenZipArchive(std::shared_ptr<const ArchiveSource> source, PasswordChain& passwords, ReadLimits limits)
    : source_(std::move(source)), limits_(limits) {
    HeaderParser(*this, passwords).run();
}

// Sums the sizes of the folder's consecutive pack streams from firstPackStream; at() throws
// std::out_of_range for an index past the folders.
std::uint64_t SevenZipArchive::folderPackedSize(std::size_t folder) const {
    const Folder& f = folders_.at(folder);
    std::uint64_t size = 0;
    for (std::size_t k = 0; k < f.packedStreams.size(); ++k) size += packSizes_[f.firstPackStream + k];
    return size;
}

// Uses the pack offsets set by the header parse, so every folder index read from the main streams
// info maps to file positions already checked against the file size.
ByteStreamPtr SevenZipArchive::openFolder(std::size_t folder, const std::u16string* password,
                                          const KeepGoing& keepGoing, unsigned threads) const {
    if (folder >= folders_.size()) fail(ErrorCode::InvalidArgument, "no such folder");
    return decodeFolder(source_, folders_[folder], packOffsets_, packSizes_, password, limits_, *keys_, keepGoing,
                        threads);
}

} // namespace velmora::kel
