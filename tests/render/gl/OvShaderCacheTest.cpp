// The shader cache and the ARB program objects: file names, the preloaded table,
// direct reads, the fallback pair, and that cache programs are really drawn with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OvGLTestContext.h"
#include "core/OvString.h"
#include "core/OvStringIdHash.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShaderSource.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/pack/OvPackShaderCache.h"

namespace
{
// lookup2 written independently: the input is padded into whole 12-byte blocks
// and the length is folded into the last block's third word.
uint32_t ReferenceLookup2(const std::string& text, uint32_t uiInitial)
{
    // Runs the nine rounds of the mix from a table: each round takes the next of a, b, c as its
    // target, subtracts the two others, and xors in the last of them shifted. A positive table
    // entry is a right shift and a negative one a left shift, so 13 means z >> 13 and -8 means z
    // << 8.
    auto mix = [](uint32_t& a, uint32_t& b, uint32_t& c) {
        const int aiShift[9] = {13, -8, 13, 12, -16, 5, 3, -10, 15};
        uint32_t* ap[3] = {&a, &b, &c};
        for (int i = 0; i < 9; ++i)
        {
            uint32_t& x = *ap[i % 3];
            uint32_t& y = *ap[(i + 1) % 3];
            uint32_t& z = *ap[(i + 2) % 3];
            x = x - y - z;
            x ^= aiShift[i] > 0 ? (z >> aiShift[i]) : (z << -aiShift[i]);
        }
    };
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = uiInitial;
    size_t uiPos = 0;
    // Reads past the end give zero, which is the padding. The cast through uint8_t keeps
    // characters above 0x7F from being sign-extended into the upper bytes of the word.
    auto byte = [&](size_t i) { return i < text.size() ? uint32_t(uint8_t(text[i])) : 0u; };
    // The unsigned subtraction cannot wrap, because uiPos moves on by 12 only after at least 12
    // bytes were found to remain.
    while (text.size() - uiPos >= 12)
    {
        uint32_t w[3] = {};
        // Bytes go in little-endian order, four to a word, whatever the byte order of the machine:
        // byte 5 lands in w[1] shifted by 8.
        for (int k = 0; k < 12; ++k)
            w[k / 4] += byte(uiPos + size_t(k)) << (8 * (k % 4));
        a += w[0];
        b += w[1];
        c += w[2];
        mix(a, b, c);
        uiPos += 12;
    }
    uint32_t w[3] = {};
    // The tail holds at most 11 bytes. Bytes 8 to 10 are shifted one byte further, to bits 8, 16
    // and 24 of the third word, so that its low byte stays free for the length added below.
    for (int k = 0; k < 11; ++k)
        w[k / 4] += (uiPos + size_t(k) < text.size() ? byte(uiPos + size_t(k)) : 0u) << (8 * (k % 4) + (k >= 8 ? 8 : 0));
    a += w[0];
    b += w[1];
    // This last block is mixed even when no bytes are left: a 12-character text runs one whole
    // block and then a tail of zero words with 12 added to c.
    c += w[2] + uint32_t(text.size());
    mix(a, b, c);
    return c;
}

// The fixture holds this window manager by value and makes it the current instance, so that the
// tests can change the graphics quality in its m_Graphics through SetLevel.
class QualityWindows : public OvWindowManagerBase
{
public:
    QualityWindows() { m_uiExtFlags |= Bnf_Static; }
};

// The position is the sum of x, y, z and w times registers 1 to 4. With the identity rows that
// DrawWithShader puts there, the corners reach clip space unchanged.
const char* const kVertexText =
    "!!ARBvp1.0\n"
    "PARAM env[] = { program.env[0..4] };\n"
    "TEMP R0;\n"
    "MUL R0, vertex.position.y, env[2];\n"
    "MAD R0, vertex.position.x, env[1], R0;\n"
    "MAD R0, vertex.position.z, env[3], R0;\n"
    "MAD result.position, vertex.position.w, env[4], R0;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
// Writes the constant colour (0, 1, 0, 1) whatever it samples.
const char* const kGreenFragmentText =
    "!!ARBfp1.0\n"
    "PARAM green = { 0.0, 1.0, 0.0, 1.0 };\n"
    "MOV result.color, green;\n"
    "END\n";
// The 2D key's vertex program (the blits' form): x and y in the 0-1000 screen
// space go to clip space through the screen-mapping register 0, as
// clip = position * (z, w) - (x, y).
const char* const kScreenVertexText =
    "!!ARBvp1.0\n"
    "PARAM mapping = program.env[0];\n"
    "PARAM zw = { 0.0, 0.0, 0.0, 1.0 };\n"
    "TEMP R0;\n"
    "MOV R0, zw;\n"
    "MAD R0.xy, vertex.position, mapping.zwzw, -mapping;\n"
    "MOV result.position, R0;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
// Texture times vertex colour, then the material's colour multiply (29) and add (30).
const char* const kColourFragmentText =
    "!!ARBfp1.0\n"
    "TEMP R0;\n"
    "TEX R0, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL R0, R0, fragment.color;\n"
    "MAD result.color, R0, program.env[29], program.env[30];\n"
    "END\n";
// The header is valid and the error is the undeclared name in the MOV, so the driver has a
// definite position inside the text to report.
const char* const kRejectedText = "!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n";

// Gives each test its own temporary folder, made the working directory because the cache paths are
// relative, together with an empty program table and quality level 2. The helpers write cache
// files there, and the tests then load them through the table or read them directly.
class ShaderCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance pointer is global, so the former one is kept here and put back in TearDown,
        // before m_Windows goes away with the fixture.
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvWindowManagerBase::s_pInstance = &m_Windows;
        // Level 2 is why the file names written out in the tests end in GQ2.
        SetLevel(2);
        static int s_iCounter = 0;
        // The process id keeps parallel test runs apart, and the counter keeps apart the tests of
        // one process.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("ovshadercache-" + std::to_string(getpid()) + "-" + std::to_string(++s_iCounter));
        std::filesystem::create_directories(m_Folder / "Data/ShaderCache");
        m_SavedPath = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);
        // The table block is shared by the whole process. A count of zero hides whatever entries
        // an earlier test left, so lookups start with nothing.
        OvGetShaderCacheBlock().m_uiCount = 0;
    }
    void TearDown() override
    {
        OvGetShaderCacheBlock().m_uiCount = 0;
        // The working directory has to leave the folder before the folder is removed, since some
        // platforms refuse to delete the current directory.
        std::filesystem::current_path(m_SavedPath);
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the test or skip the restore below.
        std::filesystem::remove_all(m_Folder, error);
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
    }
    void SetLevel(uint32_t uiLevel) { m_Windows.m_Graphics.m_uiGraphicsQuality = uiLevel; }

    static void WriteRaw(const std::string& name, const std::string& bytes)
    {
        // The path is relative to the folder set up by SetUp. Binary mode keeps newlines as
        // written, which matters because the tests compare texts and lengths byte for byte.
        std::ofstream out("Data/ShaderCache/" + name, std::ios::binary);
        out << bytes;
    }
    // The cache file form: an 11-character hexadecimal mask, the program, one closing byte.
    static std::string CacheFile(uint32_t uiMask, const std::string& text)
    {
        // Uses the pack tool's own writer, so a test that loads these bytes also checks that tool
        // and runtime agree on the form.
        return ShaderCacheFileBytes(uiMask, text);
    }
    static std::string BaseName(const OvShaderKey& key)
    {
        OvString name;
        MakeShaderCacheFileName(key, name);
        // Drops the folder part, so that the result can go to Entry or be joined with an
        // extension; the name itself has no extension yet.
        return std::string(name.GetCString()).substr(std::strlen("Data/ShaderCache/"));
    }
    static void WritePair(const OvShaderKey& key, uint32_t uiVertexMask, const std::string& vertex,
                          uint32_t uiFragmentMask, const std::string& fragment)
    {
        // The level is read at the time of the call, so a SetLevel before WritePair decides the GQ
        // digit of the files.
        const uint32_t uiLevel = OvGetShaderCacheQualityLevel();
        std::string error;
        // Each stage is written by its own call because each file has its own mask. An empty text
        // leaves that stage's file alone: the second call does not disturb the vertex file just
        // written, and a test can write one half of a pair by passing an empty string for the
        // other.
        EXPECT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, uiLevel, uiVertexMask, vertex, "", &error))
            << error;
        EXPECT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, uiLevel, uiFragmentMask, "", fragment,
                                          &error))
            << error;
    }
    static OvShaderKey Key(uint32_t uiWord0, uint32_t uiWord7 = 0)
    {
        OvShaderKey key;
        key.m_auiWords[0] = uiWord0;
        key.m_auiWords[7] = uiWord7;
        return key;
    }
    // Finds an entry by comparing paths from the front, without the hash and whatever its kind. It
    // therefore also returns entries marked as not loaded, which FindShaderCacheEntry answers with
    // null, and lets the tests inspect them. The name is given with its extension but without the
    // folder.
    static const ShaderCacheEntry* Entry(const std::string& name)
    {
        const ShaderCacheBlock& rBlock = OvGetShaderCacheBlock();
        // The block's start is the first element of a contiguous array with m_uiCount entries in
        // use.
        const auto* pEntries = reinterpret_cast<const ShaderCacheEntry*>(rBlock.m_pStart);
        for (uint32_t i = 0; i < rBlock.m_uiCount; ++i)
            if (std::string(pEntries[i].m_pcPath) == "Data/ShaderCache/" + name)
                return &pEntries[i];
        return nullptr;
    }

    QualityWindows m_Windows;
    OvNodeBase* m_pSavedWindows = nullptr;
    std::filesystem::path m_Folder;
    std::filesystem::path m_SavedPath;
};
}  // namespace

TEST(StringIdHashTest, MatchesAnIndependentLookup2AtEveryTailLength)
{
    // The lengths sit around the 12-byte block: 0, 1, 10, 11, 12 and 13 characters, then 17 and a
    // full cache path that needs several blocks. Length 11 fills the tail completely, and 12
    // leaves it empty.
    for (const char* pcText : {"", "a", "Data/Shade", "Data/Shader", "Data/ShaderC", "Data/ShaderCa",
                               "TITLETXT\\TITLETXT", "Data/ShaderCache/pcd3dshader_1a3_d0d_0_10_0_1_30000_100000_GQ2.arbvp"})
    {
        EXPECT_EQ(StringIdHash(pcText), ReferenceLookup2(pcText, 0x04C11DB7u)) << pcText;
    }
    // The hash does not fold case, so a path must be spelled with the same case when it is stored
    // and when it is looked up.
    EXPECT_NE(StringIdHash("abc"), StringIdHash("ABC"));
    // A null pointer hashes like the empty string instead of being read.
    EXPECT_EQ(StringIdHash(nullptr), StringIdHash(""));
}

TEST_F(ShaderCacheTest, FileNamesPutWordsSevenToFiveBackwardsInLowerCaseHexAtTheCurrentLevel)
{
    OvShaderKey key;
    // Words 0 to 4 appear in order and are followed by words 7, 6 and 5, so the name ends in 1,
    // 30000, 100000 although the array ends in 0x100000, 0x30000, 0x1. Numbers have neither a
    // prefix nor leading zeros, and a zero word is a single 0.
    const uint32_t auiWords[8] = {0x1a3, 0xd0d, 0, 0x10, 0, 0x100000, 0x30000, 0x1};
    std::memcpy(key.m_auiWords, auiWords, sizeof(auiWords));
    OvString name;
    MakeShaderCacheFileName(key, name);
    EXPECT_STREQ(name.GetCString(), "Data/ShaderCache/pcd3dshader_1a3_d0d_0_10_0_1_30000_100000_GQ2");
    // The pack tool builds the name in separate code. If the two ever differed, the runtime would
    // not find the files the tool wrote.
    EXPECT_EQ("Data/ShaderCache/" + ShaderCacheBaseName(key.m_auiWords, 2), name.GetCString());
    // The level is looked up again for each name, so the same key names another file once the
    // quality changes. The new word 0 also checks that all eight digits of a word come out in
    // lower case.
    SetLevel(3);
    key.m_auiWords[0] = 0xABCDEF01u;
    MakeShaderCacheFileName(key, name);
    EXPECT_STREQ(name.GetCString(), "Data/ShaderCache/pcd3dshader_abcdef01_d0d_0_10_0_1_30000_100000_GQ3");
}

TEST(ShaderCacheMaskTest, HeadersReadBase16UpToTheFirstOtherCharacter)
{
    const struct
    {
        const char* m_pcHeader;
        uint32_t m_uiMask;
    } aCases[] = {
        {"6112       ", 0x6112u}, {"0x6112     ", 0x6112u}, {"7fffffff   ", 0x7FFFFFFFu},
        {"A0b1!!!!!!!", 0xA0B1u}, {"zz         ", 0u},      {"0x         ", 0u},
        {"12345678901", 0x45678901u},
    };
    // An optional 0x and both letter cases are accepted, and a header without digits gives 0.
    // Eleven digits overflow 32 bits and keep the low ones: 12345678901 loses its leading 123 and
    // gives 0x45678901.
    for (const auto& c : aCases)
        EXPECT_EQ(ParseShaderCacheMask(c.m_pcHeader), c.m_uiMask) << c.m_pcHeader;
}

TEST_F(ShaderCacheTest, TheScanTakesTheCurrentLevelAndChoosesTheKindByTheNameAndRejectsBadPrograms)
{
    OV_REQUIRE_GL();
    // The same key is written at levels 2 and 1. The level 1 files end in GQ1 and must not be
    // taken by a scan at level 2.
    const OvShaderKey key = Key(0x106);
    WritePair(key, 0x6112, kVertexText, 0x13, kGreenFragmentText);
    SetLevel(1);
    WritePair(key, 0x1, kVertexText, 0x1, kGreenFragmentText);   // another level
    SetLevel(2);
    // The character after "arb" chooses the kind. With x there, the file still gets an entry but
    // no program is loaded, even though its text is a valid vertex program.
    WriteRaw("other_GQ2.arbxp", CacheFile(0x5, kVertexText));   // level digit, kind "x": nothing loaded
    // Nothing but the digit before the extension ties a file to the level; the rest of the name is
    // free.
    WriteRaw("anything2.arbfp", CacheFile(0x7, kGreenFragmentText));   // any name with the digit in place
    WriteRaw("tiny_GQ2.arbvp", "12345");                              // under 12 bytes: skipped
    // Eleven mask characters and the closing byte are the smallest accepted file, 12 bytes, and
    // leave a program text of length zero.
    WriteRaw("twelve_GQ2.arbfp", std::string("00000000000") + "\x1a");   // empty text
    WriteRaw("bad_GQ2.arbfp", CacheFile(0x9, kRejectedText));

    ::testing::internal::CaptureStderr();
    // Standard error is captured around the scan because the rejected program is reported there,
    // and the log is checked further down.
    LoadShaderCache();
    const std::string log = ::testing::internal::GetCapturedStderr();

    const ShaderCacheBlock& rBlock = OvGetShaderCacheBlock();
    // The six are the two files of the pair, other_, anything2, twelve_ and bad_. The five-byte
    // file and the two level 1 files are not counted.
    EXPECT_EQ(rBlock.m_uiCount, 6u);
    // After the scan the cursor stands at the first entry again, not behind the last one.
    EXPECT_EQ(rBlock.m_pCursor, reinterpret_cast<ShaderCacheEntry*>(rBlock.m_pStart));
    const ShaderCacheEntry* pVertex = Entry(BaseName(key) + ".arbvp");
    ASSERT_NE(pVertex, nullptr);
    EXPECT_EQ(pVertex->m_uiKind, uint32_t(OV_SHADER_CACHE_VERTEX));
    // The mask comes from the file's own header: the vertex entry has 0x6112 although the fragment
    // file of the same key carries 0x13.
    EXPECT_EQ(pVertex->m_uiConstantMask, 0x6112u);
    EXPECT_STREQ(pVertex->m_pcText, kVertexText);
    // The stored length counts the terminating zero, so an empty text has length 1, as checked
    // below.
    EXPECT_EQ(pVertex->m_uiTextLength, std::strlen(kVertexText) + 1);
    EXPECT_EQ(Entry(BaseName(key) + ".arbfp")->m_uiKind, uint32_t(OV_SHADER_CACHE_FRAGMENT));
    EXPECT_EQ(Entry("anything2.arbfp")->m_uiKind, uint32_t(OV_SHADER_CACHE_FRAGMENT));
    EXPECT_EQ(Entry("other_GQ2.arbxp")->m_uiKind, uint32_t(OV_SHADER_CACHE_NOT_LOADED));
    EXPECT_EQ(Entry("tiny_GQ2.arbvp"), nullptr);
    ASSERT_NE(Entry("twelve_GQ2.arbfp"), nullptr);
    EXPECT_STREQ(Entry("twelve_GQ2.arbfp")->m_pcText, "");
    EXPECT_EQ(Entry("twelve_GQ2.arbfp")->m_uiTextLength, 1u);

    // A rejected program is logged with its file and kept, but is no entry to a lookup.
    ASSERT_NE(Entry("bad_GQ2.arbfp"), nullptr);
    EXPECT_EQ(Entry("bad_GQ2.arbfp")->m_uiKind, uint32_t(OV_SHADER_CACHE_NOT_LOADED));
    EXPECT_NE(log.find("Data/ShaderCache/bad_GQ2.arbfp"), std::string::npos) << log;
    EXPECT_EQ(FindShaderCacheEntry("Data/ShaderCache/bad_GQ2.arbfp"), nullptr);
    // The lookup must return the entry in the table itself, not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(FindShaderCacheEntry(("Data/ShaderCache/" + BaseName(key) + ".arbvp").c_str()), pVertex);
    EXPECT_EQ(FindShaderCacheEntry("Data/ShaderCache/missing_GQ2.arbvp"), nullptr);
}

TEST_F(ShaderCacheTest, AnUnlistableFolderLeavesTheTableEmpty)
{
    OV_REQUIRE_GL();
    // Removes the folder below the temporary working directory, so the scan has nothing to list.
    // It must then end with a count of zero and not fail.
    std::filesystem::remove_all("Data");
    LoadShaderCache();
    EXPECT_EQ(OvGetShaderCacheBlock().m_uiCount, 0u);
}

TEST_F(ShaderCacheTest, LookupsCompareThePathAfterTheHash)
{
    OV_REQUIRE_GL();
    WriteRaw("one_GQ2.arbvp", CacheFile(0x1, kVertexText));
    WriteRaw("two_GQ2.arbvp", CacheFile(0x2, kVertexText));
    LoadShaderCache();
    // The order in which a directory is listed is unspecified, so from here on the entries are
    // addressed by index and by their stored path, not as "one" and "two".
    ASSERT_EQ(OvGetShaderCacheBlock().m_uiCount, 2u);
    // Make the two entries collide: the second's hash is set to the first's.
    auto* pEntries = reinterpret_cast<ShaderCacheEntry*>(OvGetShaderCacheBlock().m_pStart);
    const uint32_t uiFirst = StringIdHash(pEntries[0].m_pcPath);
    pEntries[1].m_uiPathHash = uiFirst;
    // Both entries now carry the hash of path 0, so the path has to decide between them.
    EXPECT_EQ(FindShaderCacheEntry(pEntries[0].m_pcPath), &pEntries[0]);
    EXPECT_EQ(FindShaderCacheEntry(pEntries[1].m_pcPath), nullptr);   // its own hash no longer matches
    // Now both carry the hash of path 1, and entry 0 matches by hash but not by path. Between this
    // lookup and the one for path 0 above, the wrong entry comes first in one of them, whichever
    // end the search starts from.
    pEntries[0].m_uiPathHash = StringIdHash(pEntries[1].m_pcPath);
    pEntries[1].m_uiPathHash = pEntries[0].m_uiPathHash;
    EXPECT_EQ(FindShaderCacheEntry(pEntries[1].m_pcPath), &pEntries[1]);
}

TEST_F(ShaderCacheTest, ReadsGiveTheTextAndMaskOrNullForShortOrMissingFiles)
{
    WriteRaw("a_GQ2.arbvp", CacheFile(0x6112, kVertexText));
    // Eleven characters, one byte short of the smallest valid file, although the mask in it is
    // complete.
    WriteRaw("short_GQ2.arbvp", "0123456789a");
    WriteRaw("twelve_GQ2.arbvp", "0x1f       \x1a");
    // A value no file here contains, so that a write to the mask by a failed read would show.
    uint32_t uiMask = 77;
    char* pcText = ReadShaderCacheFile("Data/ShaderCache/a_GQ2.arbvp", uiMask);
    ASSERT_NE(pcText, nullptr);
    EXPECT_STREQ(pcText, kVertexText);
    EXPECT_EQ(uiMask, 0x6112u);
    // The text is a new array that belongs to the caller and must be released with delete[].
    delete[] pcText;
    uiMask = 77;
    EXPECT_EQ(ReadShaderCacheFile("Data/ShaderCache/short_GQ2.arbvp", uiMask), nullptr);
    EXPECT_EQ(ReadShaderCacheFile("Data/ShaderCache/none_GQ2.arbvp", uiMask), nullptr);
    // Neither the short nor the missing file may change the caller's mask. Load relies on this
    // kind of result when one file of a pair is missing, as its mask test shows.
    EXPECT_EQ(uiMask, 77u);
    // An empty program is a success with an empty string, not null, and its mask is still parsed:
    // 0x1f before the blanks.
    pcText = ReadShaderCacheFile("Data/ShaderCache/twelve_GQ2.arbvp", uiMask);
    ASSERT_NE(pcText, nullptr);
    EXPECT_STREQ(pcText, "");
    EXPECT_EQ(uiMask, 0x1Fu);
    delete[] pcText;
}

namespace
{
// A fragment program's text as the driver is given it.
std::string AsLoaded(const char* pcFragment)
{
    const uint32_t uiLength = uint32_t(std::strlen(pcFragment));
    // On a driver that needs it, the loader pads fragment programs before handing them over.
    // Expected texts must go through the same padding or they would not match the recorded calls.
    return OvDriverReadsPastShortFragmentPrograms() ? OvPadFragmentProgram(pcFragment, uiLength) : pcFragment;
}
}  // namespace

TEST_F(ShaderCacheTest, LoadSharesTableProgramsReadsFilesOrFallsBack)
{
    OV_REQUIRE_GL();
    const OvShaderKey both = Key(0x106);
    const OvShaderKey vertexOnlyInTable = Key(0x108);
    const OvShaderKey vertexOnly = Key(0x10A);
    const OvShaderKey rejected = Key(0x10C);
    // The two halves have different masks, so the mask the shader ends up with tells which file it
    // came from.
    WritePair(both, 0x100, kVertexText, 0x13, kGreenFragmentText);
    WritePair(vertexOnlyInTable, 0x100, kVertexText, 0, "");
    WritePair(vertexOnly, 0x100, kVertexText, 0, "");
    WritePair(rejected, 0x100, kVertexText, 0x55, kRejectedText);
    LoadShaderCache();
    // Written after the scan: on disk, not in the table.
    WritePair(vertexOnlyInTable, 0, "", 0x22, kGreenFragmentText);

    struct Case
    {
        const char* m_pcWhat;
        OvShaderKey m_Key;
        bool m_bShared;
        bool m_bFallback;
        uint32_t m_uiMask;
    } aCases[] = {
        {"both in the table", both, true, false, 0x13},
        {"vertex only in the table", vertexOnlyInTable, false, false, 0x22},
        {"vertex only on disk", vertexOnly, false, true, 0x100},
        {"fragment rejected", rejected, false, true, 0x55},
        {"nothing at all", Key(0x10E), false, true, 0},
    };
    // The mask checks follow the last file that was read. A complete pair ends with the fragment's
    // 0x13 or 0x22, a missing fragment file leaves the vertex file's 0x100, a rejected fragment
    // still leaves its own 0x55, and with no file the mask stays 0. Falling back does not reset
    // it.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        // A new recorder for each case starts with no calls, so the counts below belong to this
        // Load alone.
        OvGLRecorder recorder;
        ::testing::internal::CaptureStderr();
        OvShader shader;
        shader.m_Key = c.m_Key;
        EXPECT_EQ(shader.Load(nullptr, nullptr, 0), 1);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shader.m_uiConstantMask, c.m_uiMask);
        EXPECT_NE(shader.m_uiVertexProgram, 0u);
        EXPECT_NE(shader.m_uiFragmentProgram, 0u);
        // One missing half in the table is enough to give up sharing: the shader then makes both
        // programs itself, one glGenProgramsARB call for each, even where the table holds the
        // vertex program.
        EXPECT_EQ(shader.OwnsPrograms(), !c.m_bShared);
        EXPECT_EQ(recorder.Named("glGenProgramsARB").size(), c.m_bShared ? 0u : 2u);
        const std::vector<OvGLCall> loads = recorder.Named("glProgramStringARB");
        if (c.m_bShared)
        {
            EXPECT_TRUE(loads.empty());
            continue;
        }
        // There may be more than two loads, since a pair rejected by the driver is tried before
        // the fallback is loaded. The last two, vertex and then fragment, are what the shader is
        // left with.
        ASSERT_GE(loads.size(), 2u);
        EXPECT_EQ(loads[loads.size() - 2].m_Text, c.m_bFallback ? FallbackVertexProgram : kVertexText);
        EXPECT_EQ(loads.back().m_Text, AsLoaded(c.m_bFallback ? FallbackFragmentProgram : kGreenFragmentText));
        // Whatever was loaded last, the pair record is forgotten so the next draw binds.
        EXPECT_EQ(OvGetGLMaterialState().m_pBoundShader, nullptr);
    }
}

TEST_F(ShaderCacheTest, TheFallbackProgramsAreExactAndLoadWithoutError)
{
    OV_REQUIRE_GL();
    // Each line of the fallback texts is followed by ten tabs. The fragment text also has a blank
    // between the tabs and the newline, the vertex text does not, and both differences count in
    // the exact comparison.
    const std::string tabs(10, '\t');
    EXPECT_EQ(std::string(FallbackVertexProgram),
              "!!ARBvp1.0" + tabs + "\nPARAM env[] = { program.env[0..4] };" + tabs + "\nTEMP R0;" + tabs +
                  "\nMUL R0, vertex.position.y, env[2];" + tabs + "\nMAD R0, vertex.position.x, env[1], R0;" + tabs +
                  "\nMAD R0, vertex.position.z, env[3], R0;" + tabs +
                  "\nMAD result.position, vertex.position.w, env[4], R0;" + tabs +
                  "\nMOV result.color, vertex.color;" + tabs + "\nMOV result.texcoord[0].xy, vertex.texcoord[0];" +
                  tabs + "\nEND" + tabs + "\n");
    EXPECT_EQ(std::string(FallbackFragmentProgram),
              "!!ARBfp1.0" + tabs + " \nTEMP R0;" + tabs + " \nTEX R0, fragment.texcoord[0], texture[0], 2D;" + tabs +
                  " \nMUL result.color, fragment.color.primary, R0;" + tabs + " \nEND" + tabs + " \n");
    OvGLEntryPoints& gl = OvGL();
    GLuint auiNames[2] = {};
    gl.GenProgramsARB(2, auiNames);
    EXPECT_TRUE(OvLoadARBProgram(GL_VERTEX_PROGRAM_ARB, auiNames[0], FallbackVertexProgram,
                                 uint32_t(std::strlen(FallbackVertexProgram)), nullptr));
    EXPECT_TRUE(OvLoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, auiNames[1], FallbackFragmentProgram,
                                 uint32_t(std::strlen(FallbackFragmentProgram)), nullptr));
    GLint iPosition = 0;
    gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
    // The driver sets the error position to -1 when a program string loads without error, so this
    // confirms the loader's answer for the last load.
    EXPECT_EQ(iPosition, -1);
    gl.DeleteProgramsARB(2, auiNames);
}

TEST(FragmentProgramPadTest, DeadMovesGoBeforeTheLastEndAndTheDriverCountsThem)
{
    const std::string padded = OvPadFragmentProgram(kGreenFragmentText, uint32_t(std::strlen(kGreenFragmentText)));
    // The text up to but not including END. It must come through unchanged, because the padding
    // may only be inserted behind it.
    const std::string head = "!!ARBfp1.0\nPARAM green = { 0.0, 1.0, 0.0, 1.0 };\nMOV result.color, green;\n";
    ASSERT_EQ(padded.compare(0, head.size(), head), 0);
    // The moves write to a temporary that nothing reads, so the colour the program puts out is the
    // same with and without them.
    std::string moves = "TEMP ovDriverPad;\n";
    for (uint32_t i = 0; i < OV_FRAGMENT_PROGRAM_PAD_MOVES; ++i)
        moves += "MOV ovDriverPad, fragment.color;\n";
    EXPECT_EQ(padded.substr(head.size()), moves + "END\n");
    // No "END": nothing to pad before, the driver reports the text as it is.
    EXPECT_EQ(OvPadFragmentProgram("!!ARBfp1.0\nMOV", 14), "!!ARBfp1.0\nMOV");

    OV_REQUIRE_GL();
    // The text checks above run on any driver; from here on the padding has to be in use for the
    // instruction count to mean anything.
    if (!OvDriverReadsPastShortFragmentPrograms())
        GTEST_SKIP() << "the driver takes fragment programs as written";
    OvGLEntryPoints& gl = OvGL();
    GLuint uiName = 0;
    gl.GenProgramsARB(1, &uiName);
    ASSERT_TRUE(OvLoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, uiName, kGreenFragmentText,
                                 uint32_t(std::strlen(kGreenFragmentText)), nullptr));
    GLint iInstructions = 0;
    gl.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_INSTRUCTIONS_ARB, &iInstructions);
    // The program's own single MOV plus the pad moves. It is a lower bound because a driver may
    // count more.
    EXPECT_GE(iInstructions, GLint(1 + OV_FRAGMENT_PROGRAM_PAD_MOVES));
    // A rejected program's error lies where it lies in the text as written.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(OvLoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, uiName, kRejectedText, uint32_t(std::strlen(kRejectedText)),
                                  nullptr));
    ::testing::internal::GetCapturedStderr();
    GLint iPosition = -1;
    gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
    // The padding goes in before END and so behind the error, which leaves the offset unshifted.
    // The accepted range starts at 29, where the undeclared name begins, and ends before 39, where
    // END begins.
    EXPECT_GE(iPosition, GLint(std::strlen("!!ARBfp1.0\nMOV result.color, ")));
    EXPECT_LT(iPosition, GLint(std::strlen(kRejectedText) - std::strlen("END\n")));
    gl.DeleteProgramsARB(1, &uiName);
}

namespace
{
// Draws a full-target quad with the shader's pair into a 16 x 16 target whose
// unit 0 holds a 1 x 1 texture of (255, 128, 0, 255), vertex colour (1, 1, 0.5, 1);
// answers the pixel at (iReadX, 8). A screen-space draw covers the left half of the
// 0-1000 screen space with the default screen mapping in vertex register 0.
std::vector<uint8_t> DrawWithShader(const OvShader& shader, bool bScreenSpace = false, int iReadX = 8)
{
    OvGLEntryPoints& gl = OvGL();
    // The program enables and the viewport are noted here and put back at the end, so a draw does
    // not change them for what follows.
    const GLboolean bVertexOn = gl.IsEnabled(GL_VERTEX_PROGRAM_ARB);
    const GLboolean bFragmentOn = gl.IsEnabled(GL_FRAGMENT_PROGRAM_ARB);
    GLint aiViewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, aiViewport);
    GLuint uiTarget = 0, uiFrame = 0, uiSource = 0;
    gl.GenTextures(1, &uiTarget);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, uiTarget);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter needs mipmaps. Without this setting a texture with a single
    // level is incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.GenFramebuffersEXT(1, &uiFrame);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, uiFrame);
    gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, uiTarget, 0);
    const uint8_t aucTexel[4] = {255, 128, 0, 255};
    gl.GenTextures(1, &uiSource);
    // Binding the source takes the target off unit 0, so the draw does not sample the texture it
    // renders into.
    gl.BindTexture(GL_TEXTURE_2D, uiSource);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucTexel);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.Viewport(0, 0, 16, 16);
    // With these tests off and the colour mask open, the pixel read back is the fragment program's
    // output, or the clear colour where the quad does not reach.
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_ALPHA_TEST);
    gl.ColorMask(1, 1, 1, 1);
    const float afRows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gl.ProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 1, 4, &afRows[0][0]);
    // With x' = x * 0.002 - 1 and y' = y * -0.002 + 1, screen x 0, 500 and 1000 become -1, 0 and
    // 1, while y 0 becomes 1 and y 1000 becomes -1. Screen y therefore runs downwards.
    const float afMapping[4] = {1.0f, -1.0f, 0.002f, -0.002f};
    gl.ProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 0, 1, afMapping);
    gl.Enable(GL_VERTEX_PROGRAM_ARB);
    gl.Enable(GL_FRAGMENT_PROGRAM_ARB);
    gl.BindProgramARB(GL_VERTEX_PROGRAM_ARB, shader.m_uiVertexProgram);
    gl.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, shader.m_uiFragmentProgram);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Begin(GL_QUADS);
    const float afClipCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Through the mapping these corners become (-1, -1), (0, -1), (0, 1) and (-1, 1), which is the
    // left half of the target, in the same winding as the clip corners.
    const float afScreenCorners[4][2] = {{0, 1000}, {500, 1000}, {500, 0}, {0, 0}};
    for (const auto& corner : bScreenSpace ? afScreenCorners : afClipCorners)
    {
        // Colour and texture coordinate are set first because Vertex4f emits the vertex with the
        // attributes current at that moment.
        gl.Color4f(1.0f, 1.0f, 0.5f, 1.0f);
        gl.TexCoord2f(0.5f, 0.5f);
        gl.Vertex4f(corner[0], corner[1], 0.0f, 1.0f);
    }
    gl.End();
    std::vector<uint8_t> pixel(4);
    // Must come before the framebuffer is unbound, as it reads from the one currently bound.
    gl.ReadPixels(iReadX, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl.DeleteFramebuffersEXT(1, &uiFrame);
    gl.DeleteTextures(1, &uiTarget);
    gl.DeleteTextures(1, &uiSource);
    if (!bVertexOn)
        gl.Disable(GL_VERTEX_PROGRAM_ARB);
    if (!bFragmentOn)
        gl.Disable(GL_FRAGMENT_PROGRAM_ARB);
    gl.Viewport(aiViewport[0], aiViewport[1], aiViewport[2], aiViewport[3]);
    // The programs were bound directly through GL, so the recorded pair no longer describes what
    // is bound. Forgetting it makes the next draw through the material state bind its own.
    OvForgetBoundShaderPair();
    return pixel;
}
}  // namespace

TEST_F(ShaderCacheTest, CacheProgramsAreDrawnWithAndTheFallbackIsTextureTimesColour)
{
    OV_REQUIRE_GL();
    const OvShaderKey key = Key(0x106);
    WritePair(key, 0, kVertexText, 0, kGreenFragmentText);
    LoadShaderCache();
    OvShader cached;
    cached.m_Key = key;
    cached.Load(nullptr, nullptr, 0);
    // Not owning the programs shows that they came from the table, so the green pixel below proves
    // that a table program was drawn with and not the fallback.
    ASSERT_FALSE(cached.OwnsPrograms());
    const std::vector<uint8_t> green = DrawWithShader(cached);
    EXPECT_EQ(green, (std::vector<uint8_t>{0, 255, 0, 255}));

    // With the folder gone, the second scan leaves the table empty and there is no file to read
    // either, so the same key now ends in the fallback pair.
    std::filesystem::remove_all("Data/ShaderCache");
    LoadShaderCache();
    OvShader fallback;
    fallback.m_Key = key;
    fallback.Load(nullptr, nullptr, 0);
    ASSERT_TRUE(fallback.OwnsPrograms());
    const std::vector<uint8_t> product = DrawWithShader(fallback);
    ASSERT_EQ(product.size(), 4u);
    // Texel (255, 128, 0, 255) times colour (1, 1, 0.5, 1) keeps 255, 128, 0 and 255. The
    // tolerance on green allows for rounding in the driver.
    EXPECT_EQ(product[0], 255);
    EXPECT_NEAR(product[1], 128, 1);
    EXPECT_EQ(product[2], 0);
    EXPECT_EQ(product[3], 255);
}

TEST_F(ShaderCacheTest, TheTwoDimensionalKeyPlacesThroughTheScreenMappingAndUsesColourRegisters)
{
    OV_REQUIRE_GL();
    const OvShaderKey key = Key(0x108);   // definition index 4, the 2D textured material
    ASSERT_EQ(key.GetDefinitionIndex(), 4u);
    WritePair(key, 0, kScreenVertexText, 0, kColourFragmentText);
    LoadShaderCache();
    OvShader shader;
    shader.m_Key = key;
    EXPECT_EQ(shader.Load(nullptr, nullptr, 0), 1);
    ASSERT_FALSE(shader.OwnsPrograms());   // both programs came from the cache

    OvGLEntryPoints& gl = OvGL();
    // The first row goes to register 29 and multiplies, the second goes to register 30 and is
    // added. Red is cleared by the factor 0, and blue is 0 from the texture and gets its 0.5 from
    // the addition alone, so each register shows in the result.
    const float afRegisters[2][4] = {{0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 0.0f}};
    gl.ProgramEnvParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, 29, 2, &afRegisters[0][0]);
    // texel (255, 128, 0, 255) x colour (1, 1, 0.5, 1) x (0, 1, 1, 1) + (0, 0, 0.5, 0)
    const std::vector<uint8_t> inside = DrawWithShader(shader, true, 4);
    const std::vector<uint8_t> outside = DrawWithShader(shader, true, 12);
    // Environment registers belong to the context, not to a program, so these values would
    // otherwise remain for later draws.
    const float afZero[2][4] = {};
    gl.ProgramEnvParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, 29, 2, &afZero[0][0]);
    ASSERT_EQ(inside.size(), 4u);
    EXPECT_EQ(inside[0], 0);
    EXPECT_NEAR(inside[1], 128, 1);
    EXPECT_NEAR(inside[2], 128, 1);
    EXPECT_EQ(inside[3], 255);
    EXPECT_EQ(outside, (std::vector<uint8_t>{0, 0, 0, 0}));   // screen x 500-1000 is not drawn
}

TEST(ShaderGenerateSourceTest, TheTestMaterialKeyGivesPreludeAndTheDefault3DBody)
{
    // The shader manager is shared by the process, so it is initialised only if no earlier test
    // has done it.
    if (!OvGetShaderManager().GetEffectiveTable(2))
    {
        ASSERT_EQ(OvGetShaderManager().Init(), 1);
    }
    // The textured 3D test material's key: core index 3, one "over" stage, one directional light.
    OvShader shader;
    const uint32_t auiKey[8] = {0x106, 0x02, 0, 0, 0, 0x1, 0, 0x10};
    std::copy(std::begin(auiKey), std::end(auiKey), shader.m_Key.m_auiWords);
    ASSERT_EQ(shader.m_Key.GetDefinitionIndex(), 3u);
    const char* pcText = shader.GenerateSource();
    ASSERT_NE(pcText, nullptr);
    const std::string text = pcText;
    const std::string prelude = HLSLBuilder::ShaderHeaderPrelude;
    // Strictly greater: there must be a generated body behind the prelude, which comes first and
    // unchanged.
    ASSERT_GT(text.size(), prelude.size());
    EXPECT_EQ(text.compare(0, prelude.size(), prelude), 0);
    const std::string body = text.substr(prelude.size());
    EXPECT_NE(body.find("VS_OUTPUT VS_main(VS_INPUT In)"), std::string::npos);
    EXPECT_NE(body.find("LightColour = m_LightColour0;"), std::string::npos);
    // The mask is worked out from the body without the prelude, so the same cut has to be made
    // here before the two are compared.
    EXPECT_EQ(shader.m_uiConstantMask, ShaderConstantUsageOf(body.c_str()));
}
