// Reading and writing the setup payload, and the look-up rules every consumer uses.
#include "payload/payload.h"

#include <charconv>
#include <cstring>
#include <utility>

#include "core/integers.h"

namespace velmora {
namespace {

// Walks the payload text line by line; a missing line is a read error.
class LineReader {
public:
    // The reader keeps only a view, so the text passed in must outlive it.
    explicit LineReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // The next line, not consumed; empty at the end.
    std::string peek() {
        // At the end, peek gives an empty line instead of throwing; that line matches no item
        // marker, which ends the trailing-item loop in parsePayload.
        if (atEnd()) return {};
        const std::size_t saved = pos_;
        std::string line = next();
        pos_ = saved;
        return line;
    }

    std::string next() {
        // Every required line is read here, so a payload cut short anywhere raises the read error.
        if (pos_ >= text_.size()) throw PayloadReadError("Read beyond end of file");
        const std::size_t lf = text_.find('\n', pos_);
        // A last line without LF runs to the end of the text, and one CR before the end is
        // dropped, so "a\r\nb" yields "a" then "b".
        std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
        const std::size_t after = lf == std::string_view::npos ? text_.size() : lf + 1;
        if (end > pos_ && text_[end - 1] == '\r') --end;
        std::string line(text_.substr(pos_, end - pos_));
        pos_ = after;
        return line;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A list section: lines up to a line that is exactly "$".
void readList(LineReader& in, TextList& list) {
    // The "$" line is consumed but not added; reaching the end first throws from next.
    for (std::string line = in.next(); line != "$"; line = in.next()) list.add(std::move(line));
}

// Leading blanks and one '+' are skipped, so " +12" gives 12; a blank line, a missing digit or a
// value outside int throws.
int readInteger(const std::string& line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) throw PayloadReadError(notAnIntegerMessage(line));
    int value = 0;
    const char* first = line.data() + i;
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, line.data() + line.size(), value);
    if (ec != std::errc() || end == first) throw PayloadReadError(notAnIntegerMessage(line));
    return value;
}

// Whole lines equal to a marker (ignoring case) become "$".
void replaceDollarLines(TextList& list) {
    // This runs after the section is read, so an escaped parameter cannot end the section early;
    // the comparison ignores case.
    for (const char* marker : {"$WILD_DOLLAR$", "$DOLLAR$"})
        for (std::size_t i = 0; i < list.size(); ++i)
            if (text::equalsIgnoreCase(list[i], marker)) list.set(i, "$");
}

void writeLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

void writeList(std::string& out, const TextList& list, bool protectDollar = false) {
    // Only the parameter section escapes a lone "$"; in any other list such a line would end its
    // section when read back.
    for (const auto& line : list) writeLine(out, protectDollar && line == "$" ? "$DOLLAR$" : std::string_view(line));
    writeLine(out, "$");
}

// The reads are little-endian and bounds-checked; the offset is 64-bit, so an offset taken from
// the image plus the width cannot wrap.
std::uint32_t read16(std::string_view image, std::uint64_t at) {
    if (at + 2 > image.size()) throw PayloadReadError("Invalid executable image");
    unsigned char b[2];
    std::memcpy(b, image.data() + at, 2);
    return b[0] | (b[1] << 8);
}

std::uint32_t read32(std::string_view image, std::uint64_t at) {
    if (at + 4 > image.size()) throw PayloadReadError("Invalid executable image");
    unsigned char b[4];
    std::memcpy(b, image.data() + at, 4);
    // The top byte is widened first, because shifting a promoted int left by 24 overflows for byte
    // values of 0x80 and up.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The file offset of the certificate table that signing appends to an image (the security
// entry of the optional header's data directories); 0 when the image has none.
std::uint64_t certificateTableOffset(std::string_view image) {
    constexpr std::uint32_t kSecurityEntry = 4;
    // The file header starts after the four-byte signature, at the offset stored at 0x3C; the
    // optional header follows the file header's 20 bytes.
    const std::uint64_t fileHeader = std::uint64_t(read32(image, 0x3C)) + 4;
    const std::uint64_t optional = fileHeader + 20;
    const std::uint64_t optionalEnd = optional + read16(image, fileHeader + 16);
    // The directories follow the fixed fields, 16 bytes further on in a PE32+ image.
    const std::uint64_t directories = optional + (read16(image, optional) == 0x20B ? 112 : 96);
    // Each directory entry is an offset and a size of 4 bytes each; the security entry is the
    // fifth, 32 bytes into the directories.
    const std::uint64_t entry = directories + 8 * kSecurityEntry;
    // There is no table when the entry would lie past the optional header, or when the header
    // declares no more than four directories. A set offset with a zero size also counts as no
    // table.
    if (entry + 8 > optionalEnd || read32(image, directories - 4) <= kSecurityEntry) return 0;
    return read32(image, entry + 4) == 0 ? 0 : read32(image, entry);
}

} // namespace

bool SetupPayload::isCommented(std::size_t statement) const {
    return statement < statementFlags.size() && statementFlags[statement] == "C";
}

SetupPayload parsePayload(std::string_view text) {
    SetupPayload p;
    LineReader in(text);
    // The sections must be read in exactly the order writePayload writes them; the text has no
    // names, only positions.
    readList(in, p.statementNames);
    readList(in, p.statementIds);
    readList(in, p.statementParameters);
    replaceDollarLines(p.statementParameters);
    readList(in, p.statementFlags);
    p.productCode = in.next();
    p.title = in.next();
    readList(in, p.pluginCommands);
    p.company = in.next();
    p.contact = in.next();
    p.helpLink = in.next();
    p.updateInfo = in.next();
    p.comments = in.next();
    p.version = in.next();
    readList(in, p.mediaPasswords);
    readList(in, p.statementMedia);
    // Any integer is kept as written, including values outside the enumeration.
    p.buildKind = static_cast<BuildKind>(readInteger(in.next()));
    readList(in, p.componentSizes);
    p.revisionCode = in.next();
    readList(in, p.mediaFiles);
    p.chooseLanguage = in.next() == "TRUE";
    p.defaultLanguage = in.next();
    readList(in, p.commandHeaders);
    readList(in, p.compilerVariables);
    // The items after the last one older engines read, each introduced by its marker, in any
    // order; anything else after them (a signature, padding) is not the payload's.
    const std::pair<std::string_view, TextList*> items[] = {
        {SetupPayload::kWebMediaDigestsMarker, &p.webMediaDigests},
        {SetupPayload::kWebMediaSizesMarker, &p.webMediaSizes},
        {SetupPayload::kSecretVariablesMarker, &p.secretVariables},
    };
    // Each pass takes one marker whose list is still empty and reads that list. The loop ends at
    // the first line that is not such a marker, so a repeated marker or trailing bytes are left
    // unread.
    for (bool found = true; found;) {
        found = false;
        const std::string line = in.peek();
        for (const auto& [marker, list] : items) {
            if (line != marker || !list->empty()) continue;
            in.next();
            readList(in, *list);
            found = true;
            break;
        }
    }
    return p;
}

std::string writePayload(const SetupPayload& p) {
    std::string out;
    writeList(out, p.statementNames);
    writeList(out, p.statementIds);
    writeList(out, p.statementParameters, true);
    writeList(out, p.statementFlags);
    writeLine(out, p.productCode);
    writeLine(out, p.title);
    writeList(out, p.pluginCommands);
    for (const auto* line : {&p.company, &p.contact, &p.helpLink, &p.updateInfo, &p.comments, &p.version})
        writeLine(out, *line);
    writeList(out, p.mediaPasswords);
    writeList(out, p.statementMedia);
    writeLine(out, std::to_string(static_cast<int>(p.buildKind)));
    writeList(out, p.componentSizes);
    writeLine(out, p.revisionCode);
    writeList(out, p.mediaFiles);
    writeLine(out, p.chooseLanguage ? "TRUE" : "FALSE");
    writeLine(out, p.defaultLanguage);
    writeList(out, p.commandHeaders);
    writeList(out, p.compilerVariables);
    const std::pair<std::string_view, const TextList*> items[] = {
        {SetupPayload::kWebMediaDigestsMarker, &p.webMediaDigests},
        {SetupPayload::kWebMediaSizesMarker, &p.webMediaSizes},
        {SetupPayload::kSecretVariablesMarker, &p.secretVariables},
    };
    // Empty items are not written, and the parse then leaves those lists empty; the order here is
    // free, because the parse accepts the markers in any order.
    for (const auto& [marker, list] : items) {
        if (list->empty()) continue;
        writeLine(out, marker);
        writeList(out, *list);
    }
    return out;
}

std::string statementParameter(const std::vector<const TextList*>& lists, std::string_view guid, std::size_t k) {
    for (const TextList* list : lists) {
        // The first list that holds the GUID line decides; if that GUID has too few lines after
        // it, the result is empty and later lists are not searched.
        const std::size_t at = list->indexOf(guid);
        if (at == TextList::npos) continue;
        // k counts from the GUID line: with the lines {G, a, b}, k = 2 gives b.
        return at + k < list->size() ? (*list)[at + k] : std::string();
    }
    return {};
}

std::string commandHeader(const SetupPayload& p, std::size_t statement) {
    // The list alternates ID and index, so the index line is found and the line before it is the
    // ID; an index on the very first line has no ID.
    const std::size_t at = p.commandHeaders.indexOf(std::to_string(statement));
    return at == TextList::npos || at == 0 ? std::string() : p.commandHeaders[at - 1];
}

std::string mediaPassword(const SetupPayload& p, std::string_view media) {
    return p.mediaPasswords.valueOfPair(media).value_or(std::string());
}

std::int64_t payloadComponentSize(const SetupPayload& p, std::string_view component) {
    const std::size_t at = p.componentSizes.indexOf(component);
    if (at == TextList::npos || at + 1 >= p.componentSizes.size()) return 0;
    const std::string& line = p.componentSizes[at + 1];
    std::int64_t size = 0;
    // Unlike readInteger, this needs the whole line to be a number: blanks, a '+' or other text
    // throw runtime_error.
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), size);
    if (ec != std::errc() || end != line.data() + line.size())
        throw std::runtime_error(notAnIntegerMessage(line));
    return size;
}

std::uint64_t peStubSize(std::string_view image) {
    // The MZ header and the PE signature are checked before any header offset is trusted.
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') throw PayloadReadError("Invalid executable image");
    const std::uint64_t fileHeader = std::uint64_t(read32(image, 0x3C)) + 4;
    if (read32(image, fileHeader - 4) != 0x00004550) throw PayloadReadError("Invalid executable image");
    const std::uint32_t sections = read16(image, fileHeader + 2);
    const std::uint32_t optionalHeaderSize = read16(image, fileHeader + 16);
    const std::uint64_t table = fileHeader + 20 + optionalHeaderSize;
    std::uint64_t stub = 0;
    for (std::uint32_t i = 0; i < sections; ++i) {
        // Section headers are 40 bytes each; the raw size at +16 plus the raw offset at +20 gives
        // where the section ends in the file.
        const std::uint64_t entry = table + 40ull * i;
        const std::uint64_t end = std::uint64_t(read32(image, entry + 16)) + read32(image, entry + 20);
        // The furthest end wins, so sections ending at 0x600 and 0x1600 give 0x1600 whatever their
        // order.
        if (end > stub) stub = end;
    }
    return stub;
}

std::string_view peAppendedData(std::string_view image) {
    const std::uint64_t start = peStubSize(image);
    std::uint64_t end = image.size();
    const std::uint64_t certificates = certificateTableOffset(image);
    // A certificate offset counts only when it falls inside the appended bytes; otherwise the data
    // runs to the end of the image.
    if (certificates >= start && certificates < end) end = certificates;
    return start >= end ? std::string_view() : image.substr(start, end - start);
}

} // namespace velmora
