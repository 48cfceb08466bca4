/*
 * Tests how OvTextFile translates line ends, over real files in a temporary folder and over an
 * inner file that refuses writes. MakeFile and ReadFile handle the raw bytes in binary mode, while
 * OpenText puts an OvTextFile on top of a disk file, so stored bytes can be compared with what the
 * text layer reads or writes. The text file owns its inner file, and tests delete it before they
 * read their output back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/OvAttribute.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvDiskPath.h"
#include "runtime/OvMacDiskFile.h"
#include "runtime/OvTextFile.h"
#include "runtime/OvTraceFile.h"

namespace
{
namespace fs = std::filesystem;

// The bytes a, CR, LF, b, CR, c, LF, CR, d, LF, LF, f: every kind of line end.
const std::string kMixed("a\r\nb\rc\n\rd\n\nf", 12);
// CR LF and LF CR each fold into one line end and a lone CR becomes one, but LF LF stays two. That
// turns 12 bytes into 10 characters.
const std::string kMixedRead("a\nb\nc\nd\n\nf", 10);

class OvTextFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/ov_text_XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array.
        ASSERT_NE(nullptr, mkdtemp(acTemplate));
        m_Root = acTemplate;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    std::string Path(const char* pcName) const { return (m_Root / pcName).string(); }
    std::string MakeFile(const char* pcName, const std::string& contents) const
    {
        // The temporary stream is closed at the end of this statement, so the contents are written
        // out before the path is returned.
        std::ofstream(Path(pcName), std::ios::binary) << contents;
        return Path(pcName);
    }
    std::string ReadFile(const char* pcName) const
    {
        std::ifstream in(Path(pcName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Answers null when the file cannot be opened; otherwise the caller must delete the result.
    // iNewline picks the line end that writes store: 0 for CR LF, 1 for LF, 2 for CR.
    OvTextFile* OpenText(const std::string& path, const char* pcMode = "r", int iNewline = 0) const
    {
        OvMacDiskFile* pDisk = OpenDiskFile(path.c_str(), pcMode);
        return pDisk ? new OvTextFile(pDisk, iNewline) : nullptr;
    }

    fs::path m_Root;
};

TEST_F(OvTextFileTest, ReadCountFoldsEveryLineEnd)
{
    OvTextFile* pFile = OpenText(MakeFile("mixed.txt", kMixed));
    ASSERT_NE(nullptr, pFile);
    char ac[10] = {};
    uint32_t uiCount = 0;
    EXPECT_TRUE(pFile->ReadCount(10, ac, uiCount));
    // The buffer has no terminating zero, so the length is given.
    EXPECT_EQ(kMixedRead, std::string(ac, 10));
    EXPECT_EQ(12u, uiCount);   // bytes consumed, not characters produced
    delete pFile;

    // Asking for as many characters as there are bytes runs into the end: the read
    // fails with what it produced already in the buffer.
    pFile = OpenText(Path("mixed.txt"));
    char acMore[12] = {};
    EXPECT_FALSE(pFile->ReadCount(12, acMore, uiCount));
    EXPECT_EQ(kMixedRead, std::string(acMore, 10));
    delete pFile;

    // Read answers what ReadCount answers, whatever the count.
    pFile = OpenText(Path("mixed.txt"));
    EXPECT_TRUE(pFile->Read(10, ac));
    delete pFile;
}

TEST_F(OvTextFileTest, GetCharFoldsEveryLineEnd)
{
    OvTextFile* pFile = OpenText(MakeFile("mixed.txt", kMixed));
    ASSERT_NE(nullptr, pFile);
    std::string read;
    for (int c = pFile->GetChar(); c >= 0; c = pFile->GetChar())
        read += char(c);
    EXPECT_EQ(kMixedRead, read);
    delete pFile;
}

TEST_F(OvTextFileTest, FinalLoneCarriageReturnReadsAsLineEndThenEnd)
{
    OvTextFile* pFile = OpenText(MakeFile("cr.txt", "x\r"));
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ('x', pFile->GetChar());
    // A CR may be followed by an LF that belongs to it. Meeting the end of the file instead must
    // still yield the line end, and only the next call answers -1.
    EXPECT_EQ('\n', pFile->GetChar());
    EXPECT_EQ(-1, pFile->GetChar());
    EXPECT_EQ(-1, pFile->GetChar());
    EXPECT_EQ(-1, pFile->GetChar());
    delete pFile;
}

TEST_F(OvTextFileTest, WritesUseTheModeNewlineAndFormattedOutputDoesNot)
{
    const struct
    {
        int m_iMode;
        const char* m_pcStored;
        // Bytes stored, not characters passed: the 3 characters written become 4 under mode 0.
        uint32_t m_uiCount;
    } aCases[] = {{0, "x\r\ny", 4}, {1, "x\ny", 3}, {2, "x\ry", 3}};
    for (const auto& test : aCases)
    {
        SCOPED_TRACE(test.m_iMode);
        OvTextFile* pFile = OpenText(Path("out.txt"), "w", test.m_iMode);
        ASSERT_NE(nullptr, pFile);
        uint32_t uiCount = 0;
        EXPECT_TRUE(pFile->WriteCount(3, "x\ny", uiCount));
        EXPECT_EQ(test.m_uiCount, uiCount);
        EXPECT_EQ(3, pFile->Printf("x\ny"));
        // Closes the file, so that what was written can be read back.
        delete pFile;
        EXPECT_EQ(std::string(test.m_pcStored) + "x\ny", ReadFile("out.txt"));
    }
}

TEST_F(OvTextFileTest, CannotBePositionedAndForwardsToItsInnerFile)
{
    const std::string path = MakeFile("abc.txt", "abc");
    OvTextFile* pFile = OpenText(path);
    ASSERT_NE(nullptr, pFile);
    // The refused Seek must not move the reading position: 'a' is still the first character read
    // below.
    EXPECT_FALSE(pFile->Seek(1));
    EXPECT_EQ(0, pFile->Tell());
    EXPECT_EQ(3u, pFile->GetSize());
    EXPECT_STREQ(path.c_str(), pFile->GetName().GetCString());
    EXPECT_EQ(pFile->GetInner()->GetHandle(), pFile->GetHandle());
    EXPECT_NE(nullptr, pFile->GetHandle());
    EXPECT_EQ(nullptr, pFile->AsPackedFile());
    EXPECT_EQ('a', pFile->GetChar());
    pFile->UngetChar();
    EXPECT_EQ('a', pFile->GetChar());
    delete pFile;   // closes the inner file too
}

TEST_F(OvTextFileTest, FailedInnerWritesFailAtOnce)
{
    OvTextFile file(new OvTraceFile, 0);
    // Starts at 5, so the 0 expected below must have been set by WriteCount.
    uint32_t uiCount = 5;
    EXPECT_FALSE(file.WriteCount(2, "\nx", uiCount));
    EXPECT_EQ(0u, uiCount);
    EXPECT_FALSE(file.Write(1, "x"));
    EXPECT_EQ(-1, file.GetChar());
}

TEST_F(OvTextFileTest, XmlDocumentRoundTripsThroughADiskTextFile)
{
    uint32_t uiWidth = 1280;
    OvXmlDocument document;
    document.GetRoot().SetName("Settings");
    document.GetRoot().AddAttribute("m_uiWidth", MakeAttributeType(ATTR_TYPE_U32), &uiWidth);
    document.GetRoot().AddAttribute("Player", MakeAttributeType(ATTR_TYPE_NONE), nullptr)->SetText("A & B <1>");

    OvTextFile* pOut = OpenText(Path("Settings.xml"), "w");
    ASSERT_NE(nullptr, pOut);
    EXPECT_EQ(1, document.Save(pOut));
    delete pOut;

    // Read back through another letter case, with the line ends a foreign editor left.
    std::string text = ReadFile("Settings.xml");
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    MakeFile("Settings.xml", crlf);
    // Only the letter case differs from the name on disk. Opening must still find the file, and
    // GetFileName must answer the stored spelling.
    const std::string lowerPath = (m_Root / "settings.XML").string();
    OvTextFile* pIn = OpenText(lowerPath);
    ASSERT_NE(nullptr, pIn);
    OvXmlDocument back;
    EXPECT_EQ(1, back.Load(pIn));
    EXPECT_STREQ(Path("Settings.xml").c_str(), back.GetFileName().GetCString());
    // Deleted before the checks, so the document has to hold its contents without the file.
    delete pIn;
    EXPECT_TRUE(back.GetRoot().IsNamed("Settings"));
    ASSERT_EQ(2, back.GetRoot().GetChildCount());
    // 1280 is 0x500, stored as eight hex digits and a trailing space.
    EXPECT_EQ(OvString("00000500 "), back.GetRoot().FindChild("m_uiWidth")->m_Text);
    // A raw & or < would be read as markup, so the text only survives if Save escapes it and Load
    // turns it back.
    EXPECT_EQ(OvString("A & B <1>"), back.GetRoot().FindChild("Player")->m_Text);
}
}  // namespace
