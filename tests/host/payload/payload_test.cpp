#include <gtest/gtest.h>

#include <cstring>

#include "payload/payload.h"
#include "pe_image.h"

using namespace velmora;

namespace {

const char* const kGuidA = "{11111111-2222-3333-4444-555555555555}";
const char* const kGuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// A payload text with every item; lists given as their lines.
std::string payloadText(const std::string& parameters, const std::string& buildKind = "2",
                        const std::string& chooseLanguage = "TRUE") {
    return std::string("Set Variable\r\nEnd\r\nInstall Files\r\n$\r\n") +  // names
           kGuidA + "\r\n" + kGuidB + "\r\n{99999999-0000-0000-0000-000000000000}\r\n$\r\n" + parameters + "$\r\n" +
           "\r\nC\r\n\r\n$\r\n"                     // flags
           "{PRODUCT}\r\nSample\r\n"                // product code, title
           "Plug One\r\n$\r\n"                      // plug-in commands
           "Company\r\nContact\r\nHelp\r\nUpdate\r\nComments\r\n1.0\r\n"
           "$\r\n"                                  // empty media passwords
           "\r\n\r\nOFFLINE\\\r\n$\r\n" +            // statement media
           buildKind + "\r\n" +
           "APP\r\n1024\r\nQORV-PREDEF-COMPONENT\r\n0\r\n$\r\n"
           "{REVISION}\r\n"
           "OFFLINE\r\n0000ABCD\\a.txt\r\nOFFLINE\\1234ABCD\\0000ABCD\\\r\n$\r\n" +
           chooseLanguage + "\r\nEnglish\r\n"
           "1234ABCD\r\n2\r\n$\r\n"
           "BUILDMODE\r\nWEB\r\n$\r\n";
}

} // namespace

TEST(Payload, ParsesEveryItemInOrder) {
    const SetupPayload p = parsePayload(payloadText(std::string(kGuidA) + "\r\nX\r\n$DOLLAR$\r\n"));
    EXPECT_EQ(p.statementNames.size(), 3u);
    EXPECT_EQ(p.statementNames[2], "Install Files");
    EXPECT_TRUE(p.isCommented(1));
    EXPECT_FALSE(p.isCommented(0));
    EXPECT_EQ(p.productCode, "{PRODUCT}");
    EXPECT_EQ(p.title, "Sample");
    EXPECT_EQ(p.pluginCommands.toVector(), std::vector<std::string>{"Plug One"});
    EXPECT_EQ(p.comments, "Comments");
    EXPECT_EQ(p.version, "1.0");
    EXPECT_TRUE(p.mediaPasswords.empty());
    EXPECT_EQ(p.statementMedia[2], "OFFLINE\\");
    EXPECT_EQ(p.buildKind, BuildKind::MediaInCache);
    EXPECT_EQ(p.revisionCode, "{REVISION}");
    EXPECT_EQ(p.mediaFiles.size(), 3u);
    EXPECT_TRUE(p.chooseLanguage);
    EXPECT_EQ(p.defaultLanguage, "English");
    EXPECT_EQ(commandHeader(p, 2), "1234ABCD");
    EXPECT_EQ(p.compilerVariables.valueOfPair("buildmode"), "WEB");
}

TEST(Payload, ParameterLookUps) {
    const std::string params = std::string(kGuidB) + "\r\nb1\r\n" +
                               "{11111111-2222-3333-4444-555555555555}\r\nfirst\r\n$DOLLAR$\r\n$wild_dollar$\r\nx$DOLLAR$\r\n";
    const SetupPayload p = parsePayload(payloadText(params));
    const auto lists = p.parameterLists();
    struct Case { const char* guid; std::size_t k; const char* want; };
    const Case cases[] = {
        {kGuidA, 1, "first"},
        {kGuidA, 2, "$"},                                        // whole-line $DOLLAR$
        {kGuidA, 3, "$"},                                        // $WILD_DOLLAR$, any case
        {kGuidA, 4, "x$DOLLAR$"},                                // inside longer text: unchanged
        {"{11111111-2222-3333-4444-555555555555}", 1, "first"},
        {"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", 1, "b1"},     // lower-case GUID still found
        {"{99999999-0000-0000-0000-000000000000}", 1, ""},       // statement without a record
        {kGuidA, 9, ""},                                         // past the end of the list
    };
    for (const auto& c : cases) EXPECT_EQ(statementParameter(lists, c.guid, c.k), c.want) << c.guid << " " << c.k;
}

TEST(Payload, OtherLookUps) {
    SetupPayload p = parsePayload(payloadText("", "0", "true"));
    EXPECT_FALSE(p.chooseLanguage);                 // only exactly "TRUE" turns the choice on
    EXPECT_EQ(commandHeader(p, 0), "");             // no header
    EXPECT_EQ(commandHeader(p, 1), "");
    EXPECT_EQ(payloadComponentSize(p, "app"), 1024);
    EXPECT_EQ(payloadComponentSize(p, "missing"), 0);
    p.mediaPasswords = TextList{"Web1", "secret", "offline", "pw"};
    EXPECT_EQ(mediaPassword(p, "OFFLINE"), "pw");
    EXPECT_EQ(mediaPassword(p, "secret"), "");      // only names at even positions count
}

TEST(Payload, ReadErrors) {
    const std::string good = payloadText("");
    EXPECT_NO_THROW(parsePayload(good));
    // Every truncation point fails with a read error, never a crash.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), good.size() / 2, good.size() - 8})
        EXPECT_THROW(parsePayload(good.substr(0, cut)), PayloadReadError) << cut;
    EXPECT_THROW(parsePayload(payloadText("", "two")), PayloadReadError);
    EXPECT_EQ(parsePayload(payloadText("", "  3 trailing")).buildKind, BuildKind::Patch);
}

TEST(Payload, WriteThenParseIsIdentity) {
    SetupPayload p = parsePayload(payloadText(std::string(kGuidA) + "\r\n$DOLLAR$\r\n\r\nlast\r\n"));
    const SetupPayload again = parsePayload(writePayload(p));
    EXPECT_EQ(again.statementParameters, p.statementParameters);
    EXPECT_EQ(writePayload(again), writePayload(p));
    EXPECT_NE(writePayload(p).find("\r\n$DOLLAR$\r\n"), std::string::npos);   // a lone "$" never ends a section
}

using velmora::testing::peImage;

TEST(PeStubSize, UsesTheOptionalHeaderSizeOfTheImage) {
    // PE32 (224-byte optional header) and PE32+ (240): the largest pointer + size.
    EXPECT_EQ(peStubSize(peImage(224, {{0x400, 0x200}, {0x600, 0x1000}, {0x1600, 0x10}})), 0x1610u);
    EXPECT_EQ(peStubSize(peImage(240, {{0x400, 0x200}, {0x600, 0x1000}})), 0x1600u);
    EXPECT_EQ(peStubSize(peImage(240, {})), 0u);
    EXPECT_THROW(peStubSize("not an image"), PayloadReadError);
    std::string truncated = peImage(240, {{0x400, 0x200}});
    truncated.resize(0x90);
    EXPECT_THROW(peStubSize(truncated), PayloadReadError);
}

// A signed image carries its certificate table after everything else; the appended data ends
// where the table starts. magic 0x10B (PE32, directories at 96) or 0x20B (PE32+, at 112).
TEST(PeAppendedData, StopsAtTheCertificateTable) {
    const auto signedImage = [](std::uint16_t optionalSize, std::uint16_t magic, const std::string& data,
                                std::uint32_t directoryCount = 16) {
        std::string image = peImage(optionalSize, {{0x400, 0x200}});
        image.resize(0x600, 'i');
        const std::size_t optional = 0x80 + 24;
        std::memcpy(&image[optional], &magic, 2);
        const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
        std::memcpy(&image[directories - 4], &directoryCount, 4);
        const std::uint32_t table = static_cast<std::uint32_t>(image.size() + data.size()), size = 0x20;
        std::memcpy(&image[directories + 32], &table, 4);
        std::memcpy(&image[directories + 36], &size, 4);
        return image + data + std::string(size, '\x30');
    };
    struct Case {
        const char* what;
        std::string image;
        std::string want;
    };
    const Case cases[] = {
        {"unsigned", peImage(240, {{0x400, 0x200}}) + std::string(0x200, 'i') + "lang", "lang"},
        {"signed PE32+", signedImage(240, 0x20B, std::string("lang\r\n\0\0", 8)), std::string("lang\r\n\0\0", 8)},
        {"signed PE32", signedImage(224, 0x10B, "lang"), "lang"},
        {"signed, nothing appended", signedImage(240, 0x20B, ""), ""},
        // Too few directories for a security entry: no table, everything after the image counts.
        {"no security entry", signedImage(240, 0x20B, "lang", 4), "lang" + std::string(0x20, '\x30')},
    };
    for (const Case& c : cases) EXPECT_EQ(peAppendedData(c.image), c.want) << c.what;
}

// Items after the last one older engines read: each behind its marker, in either order, and
// bytes a signing tool appends after them are not taken for one.
TEST(Payload, MarkedItemsAfterTheLastOne) {
    SetupPayload p = parsePayload(payloadText(""));
    p.secretVariables = TextList{"DBSECRET", "API_KEY"};
    p.webMediaDigests = TextList{"Extras", std::string(64, 'a')};
    const std::string written = writePayload(p);
    const SetupPayload again = parsePayload(written + "\x30\x82\x05signature\r\n$\r\n");
    EXPECT_EQ(again.secretVariables, p.secretVariables);
    EXPECT_EQ(again.webMediaDigests, p.webMediaDigests);

    const std::string base = writePayload(parsePayload(payloadText("")));
    const std::string swapped = base + std::string(SetupPayload::kSecretVariablesMarker) + "\r\nDBSECRET\r\n$\r\n" +
                                std::string(SetupPayload::kWebMediaDigestsMarker) + "\r\nExtras\r\nab\r\n$\r\n";
    const SetupPayload reordered = parsePayload(swapped);
    EXPECT_EQ(reordered.secretVariables, TextList{"DBSECRET"});
    EXPECT_EQ(reordered.webMediaDigests, (TextList{"Extras", "ab"}));
    EXPECT_TRUE(parsePayload(base).secretVariables.empty());
}
