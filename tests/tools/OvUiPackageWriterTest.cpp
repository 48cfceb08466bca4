/*
 * Tests the UI package writer and the DDS image maker against exact bytes. A text description is
 * parsed into a writer, the writer puts its files in a temporary folder, and the tests read them
 * back both raw and through the package dump. Deliberately damaged packages and faulty
 * descriptions go the same way, to pin down the damage or the error text. The images are checked
 * in memory, without the folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiPackageDescription.h"
#include "tools/pack/OvUiPackageDump.h"
#include "tools/pack/OvUiPackageWriter.h"

namespace fs = std::filesystem;

namespace
{
// A file that can't be opened gives an empty vector, so a missing output shows up as a wrong size.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads in the host's byte order and checks no bounds: the caller must know that uiAt + 4 lies
// within the bytes.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t uiAt)
{
    uint32_t u = 0;
    std::memcpy(&u, bytes.data() + uiAt, 4);
    return u;
}

class OvUiPackageWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(m_Folder); }
    void TearDown() override { fs::remove_all(m_Folder); }
    std::string Path(const char* pcName) const { return (m_Folder / pcName).string(); }
    // The process id keeps test processes running side by side out of each other's folder; tests
    // within one process share the name, so TearDown must empty it.
    fs::path m_Folder = fs::temp_directory_path() / ("OvUiPackageWriterTest_" + std::to_string(::getpid()));
};
}  // namespace

TEST_F(OvUiPackageWriterTest, ADescriptionWritesChunksWithOffsetsAndTerminatedRelocationBlocks)
{
    const char* pcText = R"(# two sets
set name=base
gpu size=12
chunk fourcc=KFRM param=3
word value=2
ref label=keys
id name="TITLETXT\\TITLETXT"
label name=keys
float value=0.5
text value="Hi"
chunk fourcc=TEST
reloc tag=7 offset=0
set name=language suffix=_FR
chunk fourcc=TEXT
word value=0x10
)";
    OvUiPackageWriter writer;
    std::string error;
    ASSERT_TRUE(OvParseUiPackageDescription(pcText, writer, error)) << error;
    ASSERT_TRUE(writer.WriteFiles(Path("Pkg"), error)) << error;

    const std::vector<uint8_t> dat = ReadAll(Path("Pkg.dat"));
    const std::vector<uint8_t> rel = ReadAll(Path("Pkg.rel"));
    EXPECT_EQ(fs::file_size(Path("Pkg.gpu")), 12u);
    // KFRM's 16-byte header and 20-byte payload (word, ref, id, float, and "Hi" padded to 4
    // bytes), then TEST's bare header.
    ASSERT_EQ(dat.size(), 16u + 20u + 16u);
    EXPECT_EQ(std::string(dat.begin(), dat.begin() + 4), "KFRM");
    // The size field counts the header too: 16 + 20 = 36, which is also where the next chunk
    // starts.
    EXPECT_EQ(WordAt(dat, 4), 36u);
    EXPECT_EQ(WordAt(dat, 8), 3u);
    EXPECT_EQ(WordAt(dat, 16), 2u);
    EXPECT_EQ(WordAt(dat, 20), 12u);   // the label's payload offset
    EXPECT_EQ(WordAt(dat, 24), 0x71EC4640u);
    // "Hi" read as a little-endian word: 0x48, 0x69 and two zero bytes.
    EXPECT_EQ(WordAt(dat, 32), 0x6948u);
    EXPECT_EQ(std::string(dat.begin() + 36, dat.begin() + 40), "TEST");
    EXPECT_EQ(WordAt(dat, 40), 16u);
    // Block 1: header, one record (tag 1 at payload offset 4), terminator; block 2: raw record, terminator.
    ASSERT_EQ(rel.size(), 36u + 36u);
    EXPECT_EQ(WordAt(rel, 4), 36u);
    EXPECT_EQ(rel[20], 1u);
    EXPECT_EQ(WordAt(rel, 24), 4u);
    EXPECT_EQ(rel[28], 0u);
    // The second block starts at 36, after a 20-byte header, an 8-byte record and an 8-byte
    // terminator; its tag is the one the reloc statement gave.
    EXPECT_EQ(rel[36 + 20], 7u);
    EXPECT_EQ(rel[36 + 28], 0u);
    // The suffixed set goes to its own file: one header and one word, 16 + 4.
    EXPECT_EQ(ReadAll(Path("Pkg_FR.dat")).size(), 20u);

    std::string listing;
    ASSERT_TRUE(OvUiDumpPackage(Path("Pkg"), listing));
    EXPECT_NE(listing.find("set \"base\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("chunk 0 at 0 \"KFRM\" size 36 parameter 3 payload 20"), std::string::npos) << listing;
    // The ref made this record by itself: the word at payload offset 4 holds 12, the place of the
    // label "keys".
    EXPECT_NE(listing.find("reloc tag 1 offset 4 -> 12"), std::string::npos) << listing;
    EXPECT_NE(listing.find("chunk 1 at 36 \"TEST\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("set \"_FR\""), std::string::npos) << listing;
    EXPECT_FALSE(OvUiDumpPackage(Path("Nothing"), listing));
}

TEST_F(OvUiPackageWriterTest, KnobsAndBadDescriptions)
{
    OvUiPackageWriter writer;
    std::string error;
    // The first chunk claims 8 bytes though it takes 20, and three stray bytes follow the last
    // chunk.
    ASSERT_TRUE(OvParseUiPackageDescription("set name=base tail=3 dropblocks=1\nchunk fourcc=ABCD size=8\n"
                                            "word value=1\nchunk fourcc=EFGH noterminator=1\nref label=x\nlabel name=x\n",
                                            writer, error))
        << error;
    ASSERT_TRUE(writer.WriteFiles(Path("Broken"), error)) << error;
    const std::vector<uint8_t> dat = ReadAll(Path("Broken.dat"));
    EXPECT_EQ(dat.size(), 20u + 20u + 3u);
    EXPECT_EQ(WordAt(dat, 4), 8u);
    EXPECT_EQ(ReadAll(Path("Broken.rel")).size(), 28u);   // the second block is left out
    std::string listing;
    // The dump still succeeds on a damaged package and reports the damage in its listing; it fails
    // above where no package exists.
    ASSERT_TRUE(OvUiDumpPackage(Path("Broken"), listing));
    EXPECT_NE(listing.find("damaged"), std::string::npos) << listing;

    const std::pair<const char*, const char*> bad[] = {
        {"word value=1\n", "line 1: \"word\" before any chunk"},
        {"chunk fourcc=AB\n", "line 1: \"fourcc\" is not four letters"},
        {"chunk fourcc=ABCD\nword value=x\n", "line 2: \"value\" is not a number"},
        {"chunk fourcc=ABCD\ndds format=png\n", "line 2: unknown image format \"png\""},
        {"frob\n", "line 1: unknown statement \"frob\""},
    };
    for (const auto& [pcText, pcError] : bad)
    {
        // A fresh writer for each case, so chunks parsed before one error can't reach the next.
        OvUiPackageWriter w;
        EXPECT_FALSE(OvParseUiPackageDescription(pcText, w, error));
        EXPECT_EQ(error, pcError);
    }
    OvUiPackageWriter missing;
    // A ref may come before its label, as in the descriptions above, so an unknown label is found
    // only when the files are written.
    missing.m_Base.AddChunk("ABCD").m_Payload.Ref("nowhere");
    EXPECT_FALSE(missing.WriteFiles(Path("Missing"), error));
    EXPECT_EQ(error, "chunk 0: no label \"nowhere\"");
}

TEST(OvUiDdsTest, ImagesHaveTheirHeaderFieldsAndPixelBytes)
{
    const struct
    {
        OvUiDdsFormat m_eFormat;
        const char* m_pcCode;
        uint32_t m_uiBits;
        // Uncompressed, 32 pixels of 3 or 4 bytes; compressed, two 4 x 4 blocks of 8 bytes for
        // DXT1 or 16 for the others.
        size_t m_uiPixels;   // of an 8 x 4 image
    } cases[] = {{OvUiDdsFormat::Rgb24, "\0\0\0\0", 24, 96}, {OvUiDdsFormat::Argb32, "\0\0\0\0", 32, 128},
                 {OvUiDdsFormat::Dxt1, "DXT1", 0, 16},       {OvUiDdsFormat::Dxt2, "DXT2", 0, 32},
                 {OvUiDdsFormat::Dxt3, "DXT3", 0, 32},       {OvUiDdsFormat::Dxt4, "DXT4", 0, 32},
                 {OvUiDdsFormat::Dxt5, "DXT5", 0, 32}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> image = OvUiMakeDds(8, 4, c.m_eFormat, 0xFF00FF00);
        ASSERT_EQ(image.size(), 128 + c.m_uiPixels) << c.m_pcCode;
        EXPECT_EQ(std::memcmp(image.data(), "DDS ", 4), 0);
        EXPECT_EQ(WordAt(image, 12), 4u);
        EXPECT_EQ(WordAt(image, 16), 8u);
        // Compares four bytes with memcmp because the uncompressed formats' code is all zeros,
        // which a string comparison would take as empty.
        EXPECT_EQ(std::memcmp(image.data() + 84, c.m_pcCode, 4), 0);
        EXPECT_EQ(WordAt(image, 88), c.m_uiBits);
        // The last argument cuts that many bytes off the image: 128 - 5 = 123.
        EXPECT_EQ(OvUiMakeDds(8, 4, c.m_eFormat, 0xFF00FF00, 5).size(), 123 + c.m_uiPixels);
    }
    // Solid green in DXT1: both end points 0x07E0.
    const std::vector<uint8_t> dxt1 = OvUiMakeDds(4, 4, OvUiDdsFormat::Dxt1, 0xFF00FF00);
    EXPECT_EQ(WordAt(dxt1, 128), 0x07E007E0u);
}
