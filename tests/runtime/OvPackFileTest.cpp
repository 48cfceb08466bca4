// Pack lookup and packed files: names in any separator and letter case find their
// entry, reads stop at the entry's end, the earlier pack wins, and the file manager
// serves packed files before the disk. Packs are built over temporary files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/OvDiskPath.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvMacDiskFile.h"
#include "runtime/OvPackFileManager.h"
#include "runtime/OvPackedFile.h"

namespace
{
namespace fs = std::filesystem;

// The byte at offset i of a test pack: every entry's bytes differ from its neighbours'.
char PackByte(uint32_t i)
{
    // The result runs from '!' (33) to 'z' (122), so it can't be mistaken for the -1 that GetChar
    // gives at the end. As 7 and 90 share no factor, the pattern repeats only after 90 bytes:
    // offset 100 gives 700 % 90 = 70, the letter 'g'.
    return char('!' + (i * 7) % 90);
}

// Runs each test in its own temporary folder and puts m_Packs in the pack manager's singleton slot
// for that time.
class OvPackFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the template has to be a writable array,
        // not a string literal.
        char acTemplate[] = "/tmp/ov_pack_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(acTemplate));
        m_Root = acTemplate;
        m_Previous = fs::current_path();
        // From here a bare name such as "a.pak" lands in the temporary folder.
        fs::current_path(m_Root);
        m_pPreviousManager = OvPackFileManager::s_pInstance;
        OvPackFileManager::s_pInstance = &m_Packs;
    }
    void TearDown() override
    {
        // The slot goes back first: m_Packs is a member and outlives this method only briefly, and
        // the slot would keep pointing at it.
        OvPackFileManager::s_pInstance = m_pPreviousManager;
        // Drops the packs while their files still exist. A test has to destroy its packed files
        // before this point, because a pack asserts that none is open when it is deleted.
        m_Packs.Close();
        // The process leaves the folder before it is removed, or its working directory would no
        // longer exist.
        fs::current_path(m_Previous);
        fs::remove_all(m_Root);
    }

    // A pack file of uiSize pattern bytes, or of the given contents, with a directory.
    OvOpenPack* MakePack(const char* pcFile, const std::vector<OvPackEntrySource>& entries, uint32_t uiSize,
                         const std::string& contents = std::string())
    {
        std::string bytes = contents;
        // The pattern only fills what the contents leave: "first" with a size of 5 gets no pattern
        // bytes, empty contents with a size of 200 get all 200.
        for (uint32_t i = uint32_t(bytes.size()); i < uiSize; ++i)
            bytes += PackByte(i);
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the file is opened for reading.
        std::ofstream(pcFile, std::ios::binary) << bytes;
        OvFile* pDisk = OpenDiskFile(pcFile, "r");
        // EXPECT is used because a failing ASSERT returns without a value, which this function
        // can't do.
        EXPECT_NE(pDisk, nullptr);
        OvPackDirectory* pDirectory = OvBuildPackDirectory(entries.data(), uint32_t(entries.size()));
        EXPECT_NE(pDirectory, nullptr);
        // The caller passes the pack on to AddPack or deletes it itself.
        return new OvOpenPack(OvString(pcFile), pDisk, pDirectory);
    }

    // Reads from the current position to the end and leaves the file open for the caller to
    // destroy.
    static std::string ReadAll(OvFile* pFile)
    {
        std::string text;
        // c is an int so that the end mark -1 stays distinct from a byte of 0xFF.
        for (int c; (c = pFile->GetChar()) != -1;)
            text += char(c);
        return text;
    }

    fs::path m_Root;
    fs::path m_Previous;
    OvNodeBase* m_pPreviousManager = nullptr;
    OvPackFileManager m_Packs;
};

TEST_F(OvPackFileTest, NamesFindTheirEntryWhateverTheSeparatorsAndLetterCase)
{
    OvOpenPack* pPack = MakePack("a.pak",
                                 {{"Data\\Levels\\One.zov", 120, 10},
                                  {"Data\\a.txt", 5, 130},
                                  {"Data/Textures//Rock.tga", 3, 135},
                                  {"Empty", 0, 0}},
                                 200);
    m_Packs.AddPack(pPack);
    // The index is looked up, not assumed, since the directory need not keep the order in which
    // the entries were given.
    const int32_t iOne = OvPackFileManager::FindPackedFile(pPack, "Data\\Levels\\One.zov");
    ASSERT_GE(iOne, 0);
    EXPECT_STREQ(pPack->m_pDirectory->m_pEntries[iOne].m_pcName, "Data\\Levels\\One.zov");

    struct LookupCase
    {
        const char* m_pcName;
        bool m_bFound;
    };
    // The misses cover a name one letter short, one letter long and one without its first folder,
    // so neither a prefix nor a suffix may count as a match.
    const LookupCase aCases[] = {
        {"data/levels/one.ZOV", true},
        {"Data//Levels\\\\One.zov", true},
        {"DATA/\\LEVELS/One.zov", true},
        {"Data/Levels/One.zo", false},
        {"Data/Levels/One.zovx", false},
        {"Levels/One.zov", false},
        {"", false},
    };
    for (const LookupCase& c : aCases)
    {
        EXPECT_EQ(OvPackFileManager::FindPackedFile(pPack, c.m_pcName), c.m_bFound ? iOne : -1) << c.m_pcName;
        EXPECT_EQ(m_Packs.HasPackedFile(c.m_pcName), c.m_bFound ? 1 : 0) << c.m_pcName;
    }
    // Names stored with '/' or doubled separators were brought to the directory's form.
    EXPECT_EQ(m_Packs.HasPackedFile("data\\textures\\rock.tga"), 1);
    EXPECT_EQ(m_Packs.HasPackedFile("Empty"), 1);
    EXPECT_EQ(m_Packs.HasPackedFile(nullptr), 0);
    // An overlong name has to be an ordinary miss.
    EXPECT_EQ(OvPackFileManager::FindPackedFile(pPack, std::string(600, 'a').c_str()), -1);
}

// The binary search over a larger directory: every stored name is found at its
// place and every name that falls between two stored ones is not.
TEST_F(OvPackFileTest, EveryEntryOfALargeDirectoryIsFoundAndNothingBetween)
{
    // All names are in place before c_str() is taken below; a later push_back could move the
    // strings and leave the sources with stale pointers.
    std::vector<std::string> names;
    // The numbers run from 1000 to 1200 in steps of two. All have four digits, so text order
    // equals number order and name i belongs at index i.
    for (int i = 0; i < 101; ++i)
        names.push_back("File" + std::to_string(1000 + 2 * i));
    std::vector<OvPackEntrySource> sources;
    for (auto it = names.rbegin(); it != names.rend(); ++it)  // given unsorted
        sources.push_back({it->c_str(), 1, 0});
    OvOpenPack* pPack = MakePack("big.pak", sources, 1);
    m_Packs.AddPack(pPack);
    for (int i = 0; i < 101; ++i)
    {
        EXPECT_EQ(OvPackFileManager::FindPackedFile(pPack, names[i].c_str()), i) << names[i];
        // The odd numbers fall into the gaps, the last one, 1201, just behind the final entry.
        EXPECT_EQ(OvPackFileManager::FindPackedFile(pPack, ("file" + std::to_string(1001 + 2 * i)).c_str()), -1);
    }
    // These two sort before the first entry and after the last, so the search has to end cleanly
    // at both ends.
    EXPECT_EQ(OvPackFileManager::FindPackedFile(pPack, "File0"), -1);
    EXPECT_EQ(OvPackFileManager::FindPackedFile(pPack, "Zzz"), -1);

    // A directory without entries and, below, a pack without a directory both have to give a miss.
    OvOpenPack empty(OvString("none"), nullptr, OvBuildPackDirectory(nullptr, 0));
    EXPECT_EQ(OvPackFileManager::FindPackedFile(&empty, "File1000"), -1);
    OvOpenPack noDirectory(OvString("none"), nullptr, nullptr);
    EXPECT_EQ(OvPackFileManager::FindPackedFile(&noDirectory, "File1000"), -1);
}

TEST_F(OvPackFileTest, ReadsStopAtTheEntrysEnd)
{
    // "Next" starts right behind the first entry, at 10 + 120 = 130, so a read that ran over would
    // return its bytes instead of failing at the end of the disk file.
    OvOpenPack* pPack = MakePack("a.pak", {{"Data\\Levels\\One.zov", 120, 10}, {"Next", 20, 130}}, 150);
    m_Packs.AddPack(pPack);
    OvPackedFile* pFile = m_Packs.OpenPackedFile("data/levels/one.zov");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pPack->GetOpenFileCount(), 1);
    EXPECT_STREQ(pFile->GetName().GetCString(), "a.pak");
    EXPECT_EQ(pFile->AsPackedFile(), pFile);
    // The packed file has no handle of its own but reports that of the pack's disk file.
    EXPECT_EQ(pFile->GetHandle(), pPack->m_pDiskFile->GetHandle());
    EXPECT_EQ(pFile->GetSize(), 120u);
    EXPECT_EQ(pFile->Tell(), 0);

    // 100 bytes asked at 90 of 120: 30 come, the position is the end, nothing more.
    ASSERT_TRUE(pFile->Seek(90));
    char acBuffer[128] = {};
    uint32_t uiCount = 0;
    ASSERT_TRUE(pFile->ReadCount(100, acBuffer, uiCount));
    EXPECT_EQ(uiCount, 30u);
    // Entry offset 90 lies at disk offset 10 + 90 = 100.
    for (uint32_t i = 0; i < 30; ++i)
        ASSERT_EQ(acBuffer[i], PackByte(10 + 90 + i)) << i;
    EXPECT_EQ(pFile->Tell(), 120);
    EXPECT_EQ(pFile->GetChar(), -1);
    EXPECT_FALSE(pFile->ReadCount(1, acBuffer, uiCount));
    EXPECT_EQ(uiCount, 0u);
    EXPECT_EQ(pFile->Tell(), 120);

    // Seek: the size fails, size - 1 succeeds; a negative offset never reaches the
    // bytes in front of the entry.
    EXPECT_FALSE(pFile->Seek(120));
    EXPECT_FALSE(pFile->Seek(-1));
    EXPECT_EQ(pFile->Tell(), 120);
    ASSERT_TRUE(pFile->Seek(119));
    // Entry offset 119 is disk offset 129, the last byte before "Next".
    EXPECT_EQ(pFile->GetChar(), (unsigned char)PackByte(129));
    pFile->UngetChar();
    EXPECT_EQ(pFile->Tell(), 119);
    EXPECT_TRUE(pFile->Seek(0));
    // At the start there is nothing to step back over, so the position stays 0 and doesn't slip
    // into the bytes in front.
    pFile->UngetChar();
    EXPECT_EQ(pFile->Tell(), 0);
    EXPECT_FALSE(pFile->Read(121, acBuffer));  // short: Read wants every byte

    // Starts at 7 so that the refused write is seen to set the count to 0.
    uint32_t uiWritten = 7;
    EXPECT_FALSE(pFile->WriteCount(1, "x", uiWritten));
    EXPECT_EQ(uiWritten, 0u);
    EXPECT_EQ(pFile->Printf("%d", 5), -1);

    // Destroying the packed file lowers the pack's open count, which has to be 0 before the pack
    // itself can go.
    OvDestroyAndNull(pFile);
    EXPECT_EQ(pPack->GetOpenFileCount(), 0);
}

TEST_F(OvPackFileTest, TheEarlierPackWins)
{
    m_Packs.AddPack(MakePack("first.pak", {{"x.txt", 5, 0}}, 5, "first"));
    // Only x.txt is in both packs; y.txt shows that a miss in the first pack leads on to the
    // second.
    m_Packs.AddPack(MakePack("second.pak", {{"x.txt", 6, 0}, {"y.txt", 6, 0}}, 6, "second"));
    OvPackedFile* pX = m_Packs.OpenPackedFile("X.TXT");
    ASSERT_NE(pX, nullptr);
    EXPECT_EQ(ReadAll(pX), "first");
    OvPackedFile* pY = m_Packs.OpenPackedFile("y.txt");
    ASSERT_NE(pY, nullptr);
    EXPECT_EQ(ReadAll(pY), "second");
    EXPECT_EQ(m_Packs.OpenPackedFile("z.txt"), nullptr);
    OvDestroyAndNull(pX);
    OvDestroyAndNull(pY);

    m_Packs.Close();
    EXPECT_EQ(m_Packs.GetFirstPack(), nullptr);
    EXPECT_EQ(m_Packs.HasPackedFile("x.txt"), 0);
}

TEST_F(OvPackFileTest, TheFileManagerServesPackedFilesBeforeTheDisk)
{
    std::ofstream("x.txt") << "disk";
    std::ofstream("only-disk.txt") << "disk";
    m_Packs.AddPack(MakePack("a.pak", {{"x.txt", 4, 0}, {"Only\\In\\Pack.txt", 4, 0}}, 4, "pack"));
    // The file manager isn't handed m_Packs; SetUp put it in the singleton slot.
    OvFileManager files;

    OvFile* pFile = files.OpenFile("x.txt", 0);
    ASSERT_NE(pFile, nullptr);
    EXPECT_NE(pFile->AsPackedFile(), nullptr);
    EXPECT_EQ(ReadAll(pFile), "pack");
    OvDestroyAndNull(pFile);

    pFile = files.OpenText("only/in/pack.txt", 1);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(ReadAll(pFile), "pack");
    OvDestroyAndNull(pFile);

    // With no such entry in the pack, the open falls through to the disk, and AsPackedFile tells
    // the two kinds apart.
    pFile = files.OpenFile("only-disk.txt", 0);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->AsPackedFile(), nullptr);
    EXPECT_EQ(ReadAll(pFile), "disk");
    OvDestroyAndNull(pFile);

    // FileExists asks the packs first: the packed name does not exist on disk.
    EXPECT_TRUE(files.FileExists("Only/In/Pack.txt"));
    m_Packs.Close();
    EXPECT_FALSE(files.FileExists("Only/In/Pack.txt"));
    // x.txt is still found once the pack is gone, now as the disk file.
    EXPECT_TRUE(files.FileExists("x.txt"));
}

// Packed files of one pack read on several threads at once: the pack's mutex keeps
// each seek with its read, so every thread sees its own entry's bytes.
TEST_F(OvPackFileTest, PackedFilesOfOnePackReadCorrectlyFromSeveralThreads)
{
    // 4000 is no multiple of the 90-byte pattern, so the entries start at different points of it:
    // with '!', '+', '5' and '?'. Bytes from another thread's entry therefore show up as
    // mismatches.
    constexpr uint32_t kEntrySize = 4000;
    constexpr int kThreads = 4;
    std::vector<std::string> names;
    std::vector<OvPackEntrySource> sources;
    for (int i = 0; i < kThreads; ++i)
        names.push_back("Entry" + std::to_string(i));
    for (int i = 0; i < kThreads; ++i)
        sources.push_back({names[i].c_str(), kEntrySize, uint32_t(i) * kEntrySize});
    m_Packs.AddPack(MakePack("many.pak", sources, kThreads * kEntrySize));

    // Each thread counts in its own element, so the counters need no lock; they are read only
    // after the joins.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([this, t, &names, &mismatches] {
            for (int iRound = 0; iRound < 3; ++iRound)
            {
                OvPackedFile* pFile = m_Packs.OpenPackedFile(names[t].c_str());
                if (!pFile)
                {
                    ++mismatches[t];
                    return;
                }
                for (uint32_t i = 0; i < kEntrySize; ++i)
                {
                    if (pFile->GetChar() != (unsigned char)PackByte(uint32_t(t) * kEntrySize + i))
                        ++mismatches[t];
                }
                OvDestroyAndNull(pFile);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(OvPackFileTest, ReleasingAPackWithAnOpenFileIsAProgrammerError)
{
    // This pack isn't given to m_Packs, so the test deletes it itself.
    OvOpenPack* pPack = MakePack("a.pak", {{"x.txt", 1, 0}}, 1);
    OvPackedFile* pFile = new OvPackedFile(pPack, &pPack->m_pDirectory->m_pEntries[0]);
    // The statement runs in a child process; in this one the pack stays alive and can still be
    // released in the right order below.
    EXPECT_DEATH(delete pPack, "failed assertion `GetOpenFileCount\\(\\) == 0'");
    OvDestroyAndNull(pFile);
    delete pPack;
}
}  // namespace
