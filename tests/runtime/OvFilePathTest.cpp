// The file manager's path operations: joining, normalising, relative and absolute
// paths from a file's folder, resolution against the data root, and the 511
// character limit that every one of them keeps.
#include <gtest/gtest.h>

#include "OvTestFolders.h"

#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"

namespace
{
namespace fs = std::filesystem;

// A path operation's outcome: "FAIL", or the text it produced.
std::string Joined(const char* pcFolder, const char* pcName)
{
    // The buffer starts uninitialised and is read only after JoinPath reports success, so a
    // refused join yields "FAIL" and not stray bytes.
    char acOut[OV_PATH_SIZE];
    return OvFileManagerBase::JoinPath(pcFolder, pcName, acOut) ? std::string(acOut) : "FAIL";
}

std::string Normalised(const std::string& path)
{
    // The zero fill supplies the terminator that std::string::copy does not write. The eight spare
    // bytes let a path one character over the limit fit whole, so the refusal comes from
    // NormalisePath. Callers must pass text shorter than this buffer.
    char acPath[OV_PATH_SIZE + 8] = {};
    path.copy(acPath, path.size());
    return OvFileManagerBase::NormalisePath(acPath) ? std::string(acPath) : "FAIL";
}

// One row of a table. The normalise cases have a single input and leave m_pcB null.
struct PathCase
{
    const char* m_pcA;
    const char* m_pcB;
    const char* m_pcExpected;
};

TEST(OvFilePath, JoinPathPutsExactlyOneSeparatorBetween)
{
    // A separator already present is kept in its own style, so "data\" stays a backslash, while
    // one on both sides collapses to one. An empty folder adds none, otherwise "x.txt" would turn
    // into an absolute path.
    const PathCase aCases[] = {
        {"data/", "/x.txt", "data/x.txt"},
        {"data", "x.txt", "data/x.txt"},
        {"data\\", "x.txt", "data\\x.txt"},
        {"data", "/x.txt", "data/x.txt"},
        {"", "x.txt", "x.txt"},
        {"", "/x.txt", "/x.txt"},
    };
    for (const PathCase& c : aCases)
        EXPECT_EQ(Joined(c.m_pcA, c.m_pcB), c.m_pcExpected) << c.m_pcA << " + " << c.m_pcB;

    // The output may be the folder's own buffer.
    char acPath[OV_PATH_SIZE] = "a";
    // JoinPath does not resolve "..": the buffer goes from "a" to "a/.." and then "a/../b".
    ASSERT_TRUE(OvFileManagerBase::JoinPath(acPath, "..", acPath));
    ASSERT_TRUE(OvFileManagerBase::JoinPath(acPath, "b", acPath));
    EXPECT_STREQ(acPath, "a/../b");
}

TEST(OvFilePath, NormalisePathDropsDotsAndKeepsWhatItCannotResolve)
{
    // In "a/../../x" the first ".." removes "a"; the second finds nothing left to remove and
    // stays, giving "../x". A drive further along discards everything before it, and climbing
    // above a drive fails because no path can express it.
    const PathCase aCases[] = {
        {"a/./b/../c", nullptr, "a/c"},
        {"../x", nullptr, "../x"},
        {"./../x", nullptr, "../x"},
        {"a/../../x", nullptr, "../x"},
        {"../a/../..", nullptr, "../.."},
        {"/a//b", nullptr, "/a//b"},
        {"a\\b", nullptr, "a/b"},
        {"a/b/..", nullptr, "a/"},
        {"foo/C:/x", nullptr, "C:/x"},
        {"C:/a/../b", nullptr, "C:/b"},
        {"C:/../x", nullptr, "FAIL"},
        {"foo/C:/a/../../x", nullptr, "FAIL"},
        // A doubled separator behind "." or a removed name never makes the path absolute.
        {".//x", nullptr, "x"},
        {"a//../x", nullptr, "x"},
        {"a/..//x", nullptr, "x"},
        {"", nullptr, ""},
    };
    for (const PathCase& c : aCases)
        EXPECT_EQ(Normalised(c.m_pcA), c.m_pcExpected) << c.m_pcA;
}

TEST(OvFilePath, MakeRelativePathWalksUpFromTheBaseFolder)
{
    struct RelativeCase
    {
        // The base names a file; its last component is dropped and the rest is the folder to start
        // from.
        const char* m_pcBase;
        const char* m_pcTarget;
        const char* m_pcExpected;
        int m_iIsRelative;
    };
    // A target that shares no leading folder with the base comes back unchanged with flag 0. From
    // "Data/Levels/Deep" to "Data" there are two folders to climb, hence "../../x.tga". Folders
    // match whatever their letter case or slash style.
    const RelativeCase aCases[] = {
        {"Data/Levels/One.zov", "Data/Textures/Rock.tga", "../Textures/Rock.tga", 1},
        {"Data/Levels/One.zov", "Other/x.tga", "Other/x.tga", 0},
        {"Data/Levels/One.zov", "Data/Levels/Two.zov", "Two.zov", 1},
        {"Data/Levels/Deep/One.zov", "Data/x.tga", "../../x.tga", 1},
        {"data/levels/One.zov", "Data\\LEVELS\\Sub\\x.tga", "Sub/x.tga", 1},
        {"One.zov", "Data/x.tga", "Data/x.tga", 0},
        {"Data/One.zov", "x.tga", "x.tga", 0},
    };
    OvFileManager manager;
    for (const RelativeCase& c : aCases)
    {
        char acOut[OV_PATH_SIZE];
        // Neither valid answer is -1, so a call that never sets the flag fails the comparison
        // below.
        int iIsRelative = -1;
        ASSERT_EQ(manager.MakeRelativePath(c.m_pcBase, c.m_pcTarget, acOut, &iIsRelative), 1) << c.m_pcTarget;
        EXPECT_STREQ(acOut, c.m_pcExpected) << c.m_pcBase << " -> " << c.m_pcTarget;
        EXPECT_EQ(iIsRelative, c.m_iIsRelative) << c.m_pcTarget;
        // What is made relative comes back absolute.
        char acBack[OV_PATH_SIZE];
        if (c.m_iIsRelative == 1)
        {
            ASSERT_EQ(manager.MakeAbsolutePath(c.m_pcBase, acOut, acBack), 1) << acOut;
            // Letter case is ignored because the shared folders come back in the base's spelling:
            // "data/levels/Sub/x.tga" against the target's "Data/LEVELS/Sub/x.tga".
            EXPECT_EQ(strcasecmp(acBack, Normalised(c.m_pcTarget).c_str()), 0) << acBack;
        }
    }
    char acOut[OV_PATH_SIZE];
    // The flag pointer is optional; null only means that the caller does not want the answer.
    EXPECT_EQ(manager.MakeRelativePath("Data/One.zov", "Data/x.tga", acOut, nullptr), 1);
    EXPECT_STREQ(acOut, "x.tga");
}

TEST(OvFilePath, MakeAbsolutePathResolvesAgainstTheBaseFolder)
{
    OvFileManager manager;
    char acOut[OV_PATH_SIZE];
    ASSERT_EQ(manager.MakeAbsolutePath("Data/Levels/One.zov", "../Textures/Rock.tga", acOut), 1);
    EXPECT_STREQ(acOut, "Data/Textures/Rock.tga");
    ASSERT_EQ(manager.MakeAbsolutePath("One.zov", "./x.tga", acOut), 1);
    EXPECT_STREQ(acOut, "x.tga");
    // Joined, this is "C:/../x.tga", which climbs above the drive.
    EXPECT_EQ(manager.MakeAbsolutePath("C:/One.zov", "../x.tga", acOut), 0);
}

// Every path operation refuses more than 511 characters; JoinPath keeps room for
// the separator it may add.
TEST(OvFilePath, PathsOverTheLimitFail)
{
    OvFileManager manager;
    const std::string longest(511, 'a');
    const std::string tooLong(512, 'a');
    char acOut[OV_PATH_SIZE];

    EXPECT_EQ(Normalised(longest), longest);
    EXPECT_EQ(Normalised(tooLong), "FAIL");
    // 255 + 1 + 255 is exactly 511 characters; one more in the folder makes 512 and fails.
    EXPECT_EQ(Joined(std::string(255, 'a').c_str(), std::string(255, 'b').c_str()).size(), 511u);
    EXPECT_EQ(Joined(std::string(256, 'a').c_str(), std::string(255, 'b').c_str()), "FAIL");
    EXPECT_EQ(manager.MakeRelativePath(tooLong.c_str(), "x", acOut, nullptr), 0);
    EXPECT_EQ(manager.MakeRelativePath("x/y", tooLong.c_str(), acOut, nullptr), 0);
    // The folder with its slash has 510 characters and the name one, 511 in all. It is still
    // refused, in line with the room kept for a separator that may not be needed.
    EXPECT_EQ(manager.MakeAbsolutePath((std::string(509, 'a') + "/f").c_str(), "x", acOut), 0);
    EXPECT_EQ(manager.MakeAbsolutePath("d/x", tooLong.c_str(), acOut), 0);
    EXPECT_FALSE(OvFileManagerBase::ResolveDataPath(tooLong.c_str(), acOut));

    // Walking up out of a deep base folder overflows the output: a failure, not an overrun.
    std::string deepBase;
    // The base has 200 folders and shares only the first with the target, so 199 steps of "../"
    // need 597 characters before the name is added.
    for (int i = 0; i < 200; ++i)
        deepBase += "d/";
    deepBase += "f.zov";
    EXPECT_EQ(manager.MakeRelativePath(deepBase.c_str(), ("d/" + std::string(100, 'x')).c_str(), acOut, nullptr), 0);
}

class OvResolveDataPathTest : public OvTempFolderTest
{
protected:
};

TEST_F(OvResolveDataPathTest, NormalisesAndFixesTheLetterCaseUnderTheDataRoot)
{
    fs::create_directories("Data/Common");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // path is resolved. Its folder must exist first, as a stream creates none.
    std::ofstream("Data/Common/Foo.TXT") << "x";
    char acOut[OV_PATH_SIZE];
    // The dots go first, leaving "data/common/foo.txt", and "levels" need not exist for that. Each
    // part then takes the spelling found on disk.
    ASSERT_TRUE(OvFileManagerBase::ResolveDataPath("data\\levels\\..\\common/./foo.txt", acOut));
    EXPECT_STREQ(acOut, "Data/Common/Foo.TXT");
    // Parts with no match on disk keep the spelling they were given.
    ASSERT_TRUE(OvFileManagerBase::ResolveDataPath("Data/Nothing/x", acOut));
    EXPECT_STREQ(acOut, "Data/Nothing/x");

    // The application's data root goes in front.
    OvApp app;
    // The root is given in lower case on purpose: the expected "Data" shows that its letter case
    // is corrected along with the rest.
    app.m_DataRoot = "data";
    ASSERT_TRUE(OvFileManagerBase::ResolveDataPath("common/FOO.txt", acOut));
    EXPECT_STREQ(acOut, "Data/Common/Foo.TXT");
}
}  // namespace
