/*
 * Exercises the disk file layer on real files: how a path is repaired before opening, what short
 * reads and writes report, and how positions move. Most tests lay down a file with known bytes,
 * open it by a relative path and delete the returned object themselves. Those paths depend on the
 * fixture having made its temporary folder the working folder. The trace file needs no folder, as
 * it refuses all input and output, and the last test follows an open folder stream through two
 * moves.
 */
#include <gtest/gtest.h>

#include "OvTestFolders.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "runtime/OvDiskPath.h"
#include "runtime/OvFileHandle.h"
#include "runtime/OvMacDiskFile.h"
#include "runtime/OvTraceFile.h"

namespace
{
namespace fs = std::filesystem;

// Runs each test inside a fresh temporary folder, the working folder for its duration.
class OvDiskFileTest : public OvTempFolderTest
{
protected:
    static void MakeFile(const std::string& path, const std::string& contents)
    {
        const fs::path file(path);
        // A bare name such as "four.bin" has no parent, and asking for an empty folder path to be
        // created would fail.
        if (file.has_parent_path())
            fs::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a test opens it.
        std::ofstream(path, std::ios::binary) << contents;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Opens the path and answers the file's name, or what the failed open printed.
    static std::string OpenAndDescribe(const char* pcPath, const char* pcMode = "r")
    {
        testing::internal::CaptureStdout();
        OvMacDiskFile* pFile = OpenDiskFile(pcPath, pcMode);
        // Flushed while the capture is still on, so that the message of a failed open ends up in
        // the captured text.
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!pFile)
            return printed;
        EXPECT_EQ("", printed);
        // The name is copied before the file object that answers it is deleted.
        const std::string name = pFile->GetName().GetCString();
        delete pFile;
        return "opened " + name;
    }

};

TEST_F(OvDiskFileTest, OpenRemovesTheDevelopersPrefixAndFixesCase)
{
    MakeFile("Data/a.txt", "a");
    // The prefix is matched with either slash and in any case after the capital Z, and it is
    // removed even when it stands there twice. A failed open prints the path as it was after the
    // repair.
    const std::pair<const char*, const char*> aCases[] = {
        {"Z:\\StarwakeImage\\Wip\\Data\\a.txt", "opened Data/a.txt"},
        {"Z:/STARWAKEIMAGE/wip/Data/a.txt", "opened Data/a.txt"},
        {"Z:/StarwakeImage/Wip/Z:/StarwakeImage/Wip/data/A.TXT", "opened Data/a.txt"},
        {"data\\a.TXT", "opened Data/a.txt"},
        // The prefix must start with a capital Z.
        {"z:/StarwakeImage/Wip/Data/a.txt", "COULD NOT OPEN: z:/StarwakeImage/Wip/Data/a.txt (No such file or directory)\n"},
        {"Z:\\StarwakeImage\\Wip\\Data\\missing.txt", "COULD NOT OPEN: Data/missing.txt (No such file or directory)\n"},
        {"", "COULD NOT OPEN:  (No such file or directory)\n"},
    };
    for (const auto& [pcPath, pcExpected] : aCases)
    {
        SCOPED_TRACE(pcPath);
        EXPECT_EQ(pcExpected, OpenAndDescribe(pcPath));
    }
    // Opening for writing does not create the missing folder.
    EXPECT_EQ("COULD NOT OPEN: Nowhere/x.txt (No such file or directory)\n", OpenAndDescribe("Nowhere/x.txt", "w"));
}

TEST_F(OvDiskFileTest, CaseFixPathMatchesEachLevelIgnoringCase)
{
    MakeFile("Data/Common/Foo.TXT", "x");
    const std::string root = m_Root.string();
    // Where a level has no match, it and the rest stay as given: "data/nothing/foo.txt" becomes
    // "Data/nothing/foo.txt". Doubled and trailing slashes are kept.
    const std::pair<std::string, std::string> aCases[] = {
        {"data/common/foo.txt", "Data/Common/Foo.TXT"},
        {"Data/Common/Foo.TXT", "Data/Common/Foo.TXT"},
        {"DATA\\common\\FOO.txt", "Data/Common/Foo.TXT"},
        {"Data\\Common\\Foo.TXT", "Data/Common/Foo.TXT"},
        {"Data/Nothing/x", "Data/Nothing/x"},
        {"data/nothing/foo.txt", "Data/nothing/foo.txt"},
        {"data//common/", "Data//Common/"},
        {"./data/COMMON", "./Data/Common"},
        {root + "/DATA/common/foo.txt", root + "/Data/Common/Foo.TXT"},
        {"", ""},
    };
    for (const auto& [path, expected] : aCases)
    {
        SCOPED_TRACE(path);
        EXPECT_STREQ(expected.c_str(), CaseFixPath(path.c_str()).GetCString());
    }
    EXPECT_TRUE(CaseFixPath(nullptr).IsEmpty());
}

TEST_F(OvDiskFileTest, ShortReadSucceedsOnlyInReadCount)
{
    MakeFile("four.bin", "abcd");
    char ac[10] = {};
    OvMacDiskFile* pFile = OpenDiskFile("four.bin", "r");
    ASSERT_NE(nullptr, pFile);
    EXPECT_FALSE(pFile->Read(10, ac));
    delete pFile;

    // A fresh open starts the counted read at byte 0, whatever the failed read used up.
    pFile = OpenDiskFile("four.bin", "r");
    // The 99 would remain visible if the call did not set the count.
    uint32_t uiCount = 99;
    EXPECT_TRUE(pFile->ReadCount(10, ac, uiCount));
    EXPECT_EQ(4u, uiCount);
    EXPECT_EQ("abcd", std::string(ac, 4));
    EXPECT_FALSE(pFile->ReadCount(10, ac, uiCount));   // nothing left
    EXPECT_EQ(0u, uiCount);
    EXPECT_FALSE(pFile->ReadCount(0, ac, uiCount));
    EXPECT_EQ(-1, pFile->GetChar());
    delete pFile;
}

TEST_F(OvDiskFileTest, WritesReachTheFile)
{
    OvMacDiskFile* pFile = OpenDiskFile("out.bin", "w");
    ASSERT_NE(nullptr, pFile);
    uint32_t uiCount = 0;
    EXPECT_TRUE(pFile->WriteCount(5, "hello", uiCount));
    EXPECT_EQ(5u, uiCount);
    EXPECT_TRUE(pFile->Write(3, "\r\n!"));   // bytes go out untranslated
    // The result is the number of characters written: a space, "42", a line feed and "z" make 5.
    EXPECT_EQ(5, pFile->Printf(" %d\n%s", 42, "z"));
    // 5 + 3 + 5 bytes, counted while the file is still open.
    EXPECT_EQ(13u, pFile->GetSize());
    EXPECT_EQ(13, pFile->Tell());
    delete pFile;
    EXPECT_EQ("hello\r\n! 42\nz", ReadFile("out.bin"));
}

TEST_F(OvDiskFileTest, PositionsAndCharacters)
{
    MakeFile("abc.txt", "abcdef");
    OvMacDiskFile* pFile = OpenDiskFile("abc.txt", "r");
    ASSERT_NE(nullptr, pFile);
    EXPECT_NE(nullptr, pFile->GetHandle());
    EXPECT_EQ(nullptr, pFile->AsPackedFile());
    EXPECT_EQ('a', pFile->GetChar());
    EXPECT_EQ('b', pFile->GetChar());
    // Two characters were read, so stepping back moves the position from 2 to 1.
    pFile->UngetChar();
    EXPECT_EQ(1, pFile->Tell());
    EXPECT_EQ(6u, pFile->GetSize());
    EXPECT_EQ(1, pFile->Tell());   // the size is taken without moving
    EXPECT_TRUE(pFile->Seek(4));
    EXPECT_EQ('e', pFile->GetChar());
    EXPECT_FALSE(pFile->Seek(-1));
    delete pFile;
}

TEST(OvTraceFile, AcceptsNothingAndYieldsNothing)
{
    OvTraceFile file;
    // The buffer is filled beforehand so that a read which touched it would show in the last
    // check.
    char ac[4] = {'x', 'x', 'x', 'x'};
    uint32_t uiCount = 7;
    EXPECT_TRUE(file.GetName().IsEmpty());
    EXPECT_FALSE(file.ReadCount(4, ac, uiCount));
    EXPECT_EQ(0u, uiCount);
    EXPECT_FALSE(file.WriteCount(4, ac, uiCount));
    EXPECT_FALSE(file.Read(4, ac));
    EXPECT_FALSE(file.Write(4, ac));
    EXPECT_EQ(0, file.Printf("%s", "text"));
    EXPECT_EQ(-1, file.GetChar());
    EXPECT_FALSE(file.Seek(0));
    EXPECT_EQ(0, file.Tell());
    EXPECT_EQ(0u, file.GetSize());
    EXPECT_EQ(nullptr, file.GetHandle());
    EXPECT_EQ('x', ac[0]);
}

TEST_F(OvDiskFileTest, FolderHandleMovesItsStream)
{
    fs::create_directories("Folder");
    OvFileHandle handle;
    EXPECT_FALSE(handle.IsOpen());
    // The stream is put straight into the handle; if opendir fails it is null and the ASSERT below
    // stops the test.
    handle.m_pDir = opendir("Folder");
    handle.m_Folder = "Folder";
    ASSERT_TRUE(handle.IsOpen());

    OvFileHandle moved(std::move(handle));
    // The source must give up the stream, or two handles would refer to the same one.
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_STREQ("Folder", moved.m_Folder.GetCString());
    EXPECT_EQ(0, moved.GetReserved());

    OvFileHandle assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.IsOpen());
    assigned.Close();
    EXPECT_FALSE(assigned.IsOpen());
}
}  // namespace
