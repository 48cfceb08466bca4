// The file manager: its life (open first, the loader thread, close, an exit without
// shutdown), text opens, image memory, folders, the preferences folder and the
// safe whole-file replacement.
#include <gtest/gtest.h>

#include "OvTestFolders.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFile.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvThreadManager.h"

namespace
{
namespace fs = std::filesystem;

// The binary open matters: the tests compare raw bytes, so a carriage return written to disk has
// to show up in the string. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file manager and a thread manager as the application holds them; both static,
// so the application's list references never delete them.
class OvFileManagerLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Threads.m_uiExtFlags |= Bnf_Static;
        m_Files.m_uiExtFlags |= Bnf_Static;
        // The application is never started here, so the slot is filled by hand. Opening the file
        // manager then registers its loader thread in m_Threads, where the tests count it.
        m_App.m_apCachedManagers[OvCached_Thread] = &m_Threads;
    }
    void TearDown() override
    {
        // The loader has to stop while m_Threads and m_App still exist. Tests that have already
        // closed the manager also come through here, which relies on a second close doing nothing.
        m_Files.Close();
        m_App.m_UpdateList.Empty();
    }

    // Members are destroyed in reverse order, so the application declared first outlives both
    // managers.
    OvApp m_App;
    OvThreadManager m_Threads;
    OvFileManager m_Files;
};

TEST_F(OvFileManagerLifeTest, OpenJoinsTheUpdateListAndStartsTheLoaderThreadCloseStopsIt)
{
    EXPECT_EQ(m_Files.m_iPriority, -999);
    EXPECT_STREQ(m_Files.GetLoaderThread().GetName(), "NoName");

    ASSERT_EQ(m_Files.Open(), 1);
    ASSERT_EQ(m_App.m_UpdateList.GetCount(), 1u);
    EXPECT_EQ(m_App.m_UpdateList.Get(0), &m_Files);
    ASSERT_EQ(m_Threads.GetThreadCount(), 1u);
    // The thread object belongs to the manager and is used again by the next Open, so this one
    // reference stays good across the close and the reopen below.
    OvThreadBase& thread = m_Files.GetLoaderThread();
    EXPECT_EQ(m_Threads.GetThread(0), &thread);
    EXPECT_STREQ(thread.GetName(), "W: 0: FileServing");
    EXPECT_EQ(thread.m_pRunTarget, &m_Files);
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_EQ(thread.IsRunning(), 1);
    EXPECT_EQ(thread.HasExited(), 0);

    // Every frame's update raises the frame counter.
    m_Files.Update();
    m_Files.Update();
    EXPECT_EQ(m_Files.m_uiFrameCounter, 2u);

    m_Files.Close();
    // Nothing waits between Close and these checks: by the time Close returns, the thread must
    // have exited and left the thread manager's list.
    EXPECT_EQ(thread.IsRunning(), 0);
    EXPECT_EQ(thread.HasExited(), 1);
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(m_Threads.GetThreadCount(), 0u);
    m_Files.Close();  // a second close finds nothing to stop

    // Opened again, it gets the next thread number.
    ASSERT_EQ(m_Files.Open(), 1);
    // The number in the name is a running one, not an index into the list: the thread count fell
    // to 0, yet the second thread is called 1.
    EXPECT_STREQ(thread.GetName(), "W: 1: FileServing");
    EXPECT_TRUE(thread.IsStarted());
}

TEST_F(OvFileManagerLifeTest, DestroyingAnOpenManagerStopsItsThreadFirst)
{
    // The fixture's own m_Files stays closed in this test, so the single thread counted below can
    // only be the one started by pFiles.
    auto* pFiles = new OvFileManager;
    pFiles->m_uiExtFlags |= Bnf_Static;
    ASSERT_EQ(pFiles->Open(), 1);
    EXPECT_EQ(m_Threads.GetThreadCount(), 1u);
    // The list still refers to pFiles, so it is emptied before the object goes away. The static
    // flag keeps this step from deleting the manager, which leaves the delete below as the only
    // one.
    m_App.m_UpdateList.Empty();
    // There is no Close before this on purpose: the destructor alone has to bring the thread count
    // from 1 back to 0.
    delete pFiles;
    EXPECT_EQ(m_Threads.GetThreadCount(), 0u);
}

// Real start-up with every class of the process: the file manager opens first and
// its loader is thread 0. The program then ends as the shell ends it, without
// Shutdown and with the loader still running: the exit must be clean.
TEST(OvFileManagerStartUp, OpensFirstAndTheProcessEndsCleanlyWithoutShutdown)
{
    // Re-run the test binary for the child: earlier tests in this process may have
    // built the class records already, and start-up needs them unbuilt.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, and the parent sees only how that process ended. The
    // application is never deleted, and std::exit runs the static destructors with the loader
    // still active, so a crash or a failed check there gives something other than exit code 0.
    EXPECT_EXIT(
        {
            auto Check = [](bool bOk, const char* pcWhat) {
                // A failed gtest expectation inside the child would not fail the parent's test, so
                // each check reports through stderr and the exit code instead.
                if (!bOk)
                {
                    std::fprintf(stderr, "check failed: %s\n", pcWhat);
                    // _Exit skips the static destructors and exit handlers, so a failed check ends
                    // with code 3 whatever state the managers are in.
                    std::_Exit(3);
                }
            };
            OvApp* pApp = new OvApp;
            Check(pApp->Start() == 1, "Start");
            OvFileManager* pFiles = OvFileManager::Get();
            Check(pFiles != nullptr, "the global file manager");
            Check(pApp->GetCachedManager(OvCached_File) == pFiles, "the cached file manager");
            Check(pApp->GetFirstManager() == pFiles, "opened first");
            Check(pApp->m_UpdateList.Get(0) == pFiles, "first in the update list");
            Check(OvThreadManager::Get() && OvThreadManager::Get()->GetThread(0) == &pFiles->GetLoaderThread(),
                  "thread 0");
            Check(std::string(pFiles->GetLoaderThread().GetName()) == "W: 0: FileServing", "thread name");
            Check(pFiles->GetLoaderThread().IsStarted() && !pFiles->GetLoaderThread().HasExited(), "running");
            Check(std::string(OvFileManager::s_Rtti.m_pcCategory) == "Core", "category");
            Check(std::string(OvFileManager::s_Rtti.m_pcIcon) == "Icons/OvFileNode.bmp", "icon");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Counts destructions in an integer owned by the test, which must outlive the object. The count
// also rises when the object is deleted through a base pointer, as the manager does it.
class CountingObject : public OvDummyBaseClass
{
public:
    explicit CountingObject(int& riDestroyed) : m_riDestroyed(riDestroyed) {}
    ~CountingObject() override { ++m_riDestroyed; }
    int& m_riDestroyed;
};

TEST(OvFileManager, ReleaseRegisteredTakesTheObjectOutAndDestroysIt)
{
    // Declared before the manager so that it is still alive when the manager is destroyed.
    int iDestroyed = 0;
    OvFileManager manager;
    auto* pA = new CountingObject(iDestroyed);
    auto* pB = new CountingObject(iDestroyed);
    // The registry holds OvOwnedObject pointers, so both the entries and the later comparison go
    // through the same cast.
    manager.m_SecondRegistry.Append(static_cast<OvOwnedObject*>(pA));
    manager.m_SecondRegistry.Append(static_cast<OvOwnedObject*>(pB));
    manager.ReleaseRegistered(pA);
    EXPECT_EQ(iDestroyed, 1);
    ASSERT_EQ(manager.m_SecondRegistry.GetCount(), 1u);
    EXPECT_EQ(manager.m_SecondRegistry.Get(0), static_cast<OvOwnedObject*>(pB));
    manager.ReleaseRegistered(new CountingObject(iDestroyed));  // not listed: destroyed all the same
    manager.ReleaseRegistered(nullptr);
    // The unlisted object took the count from 1 to 2. The null pointer added nothing, and pB is
    // still listed.
    EXPECT_EQ(iDestroyed, 2);
    EXPECT_EQ(manager.m_SecondRegistry.GetCount(), 1u);
    manager.ReleaseRegistered(pB);
    EXPECT_EQ(iDestroyed, 3);
}

// What the image memory entry points were asked.
struct ImageCall
{
    // One record serves both kinds of call: an allocation fills in size and alignment and leaves
    // m_p null, while a release fills in m_p and leaves size and alignment 0.
    bool m_bAlloc;
    uint32_t m_uiTag;
    size_t m_Size;
    uint32_t m_uiAlign;
    void* m_p;
};
// Lives at namespace scope because the lambdas that write to it capture nothing.
std::vector<ImageCall> g_ImageCalls;

TEST(OvFileManager, ImageMemoryGoesThroughTheMemoryManagerWithTag5)
{
    OvFileManager manager;
    // Through the real entry points first.
    void* pImage = manager.AllocImage(4096);
    ASSERT_NE(pImage, nullptr);
    // Touches the last of the 4096 bytes, so a block that came back too small has a chance to show
    // up.
    static_cast<char*>(pImage)[4095] = 1;
    manager.FreeImage(pImage);

    g_ImageCalls.clear();
    // Static for the same reason as the call list: the allocating lambda returns it without a
    // capture.
    static char s_acBlock[64];
    OvFileManagerBase::SetImageMemoryFunctions(
        [](uint32_t uiTag, size_t size, uint32_t uiAlign) -> void* {
            g_ImageCalls.push_back({true, uiTag, size, uiAlign, nullptr});
            return s_acBlock;
        },
        [](uint32_t uiTag, void* p) { g_ImageCalls.push_back({false, uiTag, 0, 0, p}); });
    EXPECT_EQ(manager.AllocImage(64), s_acBlock);
    manager.FreeImage(s_acBlock);
    manager.FreeImage(nullptr);
    // The functions are set for the class, not for one manager, so they are taken out again before
    // other tests allocate images.
    OvFileManagerBase::SetImageMemoryFunctions(nullptr, nullptr);

    // Three calls were made but only two are recorded: releasing a null image never reaches the
    // release function.
    ASSERT_EQ(g_ImageCalls.size(), 2u);
    EXPECT_TRUE(g_ImageCalls[0].m_bAlloc);
    EXPECT_EQ(g_ImageCalls[0].m_uiTag, 5u);
    EXPECT_EQ(g_ImageCalls[0].m_Size, 64u);
    // The caller passed only the size, 64. The tag 5 and the alignment 128 are added by the
    // manager.
    EXPECT_EQ(g_ImageCalls[0].m_uiAlign, 128u);
    EXPECT_FALSE(g_ImageCalls[1].m_bAlloc);
    EXPECT_EQ(g_ImageCalls[1].m_uiTag, 5u);
    EXPECT_EQ(g_ImageCalls[1].m_p, s_acBlock);
}

// Each test runs in a fresh temporary folder, the working folder for its duration.
class OvFileManagerDiskTest : public OvTempFolderTest
{
protected:
    static void MakeFile(const fs::path& path, const std::string& contents)
    {
        // A bare name such as "f" has no parent path, and asking for an empty folder path to be
        // created would be an error.
        if (path.has_parent_path())
            fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read at once by the code under test.
        std::ofstream(path, std::ios::binary) << contents;
    }
    // Every name in the folder, hidden ones included.
    static std::set<std::string> NamesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        // The iterator leaves out only "." and "..", so a temporary file left behind by a
        // replacement would appear here. Its order is unspecified, hence the set.
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Never opened in these tests: file and folder calls work without the loader thread.
    OvFileManager m_Files;
};

TEST_F(OvFileManagerDiskTest, TextOpensUseCrLfLineEnds)
{
    OvFile* pOut = m_Files.OpenTextForWrite("Out.txt");
    ASSERT_NE(pOut, nullptr);
    // The length counts the characters passed in, before translation: 3 go in and 4 bytes reach
    // the disk, x, CR, LF and y.
    EXPECT_TRUE(pOut->Write(3, "x\ny"));
    EXPECT_EQ(pOut->Printf("\nz"), 2);  // formatted output is not translated
    // Destroying the file has to push everything buffered to disk, because the next line reads it
    // through a separate stream.
    OvDestroyAndNull(pOut);
    EXPECT_EQ(ReadAll("Out.txt"), "x\r\ny\nz");

    // The request differs in letter case from the file on disk. The open finds it anyway, and
    // GetName then reports the spelling on disk.
    OvFile* pIn = m_Files.OpenText("out.TXT", 0);
    ASSERT_NE(pIn, nullptr);
    EXPECT_STREQ(pIn->GetName().GetCString(), "Out.txt");
    std::string text;
    // The result is kept in an int so that the end mark -1 stays distinct from any character.
    // Reading turns CR LF into a single line feed and passes the lone line feed before z through
    // as it is.
    for (int c; (c = pIn->GetChar()) != -1;)
        text += char(c);
    EXPECT_EQ(text, "x\ny\nz");
    OvDestroyAndNull(pIn);

    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Files.OpenText("Missing.txt", 1), nullptr);
    EXPECT_EQ(m_Files.OpenFile("Missing.txt", 0), nullptr);
    EXPECT_EQ(m_Files.OpenTextForWrite("NoFolder/x.txt"), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("COULD NOT OPEN: Missing.txt ("), std::string::npos) << printed;
    EXPECT_NE(printed.find("COULD NOT OPEN: NoFolder/x.txt ("), std::string::npos) << printed;
}

TEST_F(OvFileManagerDiskTest, ListDirectorySkipsDotNamesAndAccumulates)
{
    MakeFile("Data/a.txt", "a");
    MakeFile("Data/.hidden", "h");
    fs::create_directories("Data/Sub");

    OvDirectoryListing listing;
    ASSERT_TRUE(m_Files.ListDirectory("data", listing));  // the letter case is fixed
    EXPECT_STREQ(listing.m_Folder.GetCString(), "Data");
    std::set<std::string> seen;
    for (uint32_t i = 0; i < listing.GetCount(); ++i)
    {
        const OvFileHandleBase& entry = listing.Get(i);
        // Folders get a slash, so a single set comparison checks both the names and the folder
        // flag.
        seen.insert(std::string(entry.m_Name.GetCString()) + (entry.m_iIsDirectory ? "/" : ""));
        EXPECT_STREQ(entry.m_Folder.GetCString(), "Data");
        EXPECT_EQ(entry.m_iWord, 0);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a.txt", "Sub/"}));

    // The listing is not cleared between calls: the same two entries are added again, making 4,
    // and the failed call after it leaves those 4 in place.
    ASSERT_TRUE(m_Files.ListDirectory("Data/", listing));
    EXPECT_EQ(listing.GetCount(), 4u);
    EXPECT_FALSE(m_Files.ListDirectory("Nothing", listing));
    EXPECT_EQ(listing.GetCount(), 4u);

    // An empty resolved path is the working folder, never the file system's root.
    OvDirectoryListing here;
    ASSERT_TRUE(m_Files.ListDirectory("Data/..", here));
    ASSERT_EQ(here.GetCount(), 1u);
    EXPECT_STREQ(here.Get(0).m_Name.GetCString(), "Data");
}

TEST_F(OvFileManagerDiskTest, ReadNextEntryLeavesTheFolderWithoutTrailingSlash)
{
    MakeFile("Data/a.txt", "a");
    MakeFile("Data/b.txt", "b");
    MakeFile("Data/.c", "c");
    OvFileHandle handle = m_Files.OpenDirectory("Data");
    ASSERT_TRUE(handle.IsOpen());
    // OpenDirectory already delivers the first entry in the handle, so a caller must use it before
    // asking for the next one. Which of the two files comes first is not fixed.
    std::set<std::string> names{handle.m_Name.GetCString()};
    EXPECT_STREQ(handle.m_Folder.GetCString(), "Data");
    EXPECT_TRUE(m_Files.ReadNextEntry(handle));
    names.insert(handle.m_Name.GetCString());
    EXPECT_STREQ(handle.m_Folder.GetCString(), "Data");
    // Running out of entries also closes the handle, so a loop that reads to the end needs no
    // CloseDirectory. Asking again on the closed handle just answers false.
    EXPECT_FALSE(m_Files.ReadNextEntry(handle));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(m_Files.ReadNextEntry(handle));

    OvFileHandle early = m_Files.OpenDirectory("Data");
    ASSERT_TRUE(early.IsOpen());
    // Leaving before the last entry is the case that needs an explicit close.
    m_Files.CloseDirectory(early);
    EXPECT_FALSE(early.IsOpen());
    EXPECT_FALSE(m_Files.OpenDirectory("Nothing").IsOpen());
}

TEST_F(OvFileManagerDiskTest, CreateDirectoryMakesEveryLevel)
{
    EXPECT_TRUE(m_Files.CreateDirectory("a/b/c"));
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    EXPECT_TRUE(m_Files.CreateDirectory("A/B/c/"));  // exists already, in another letter case
    EXPECT_TRUE(m_Files.CreateDirectory(fs::absolute("x/y").c_str()));
    EXPECT_TRUE(fs::is_directory("x/y"));
    MakeFile("f", "file");
    // A plain file stands where a folder level is needed, so the call must fail.
    EXPECT_FALSE(m_Files.CreateDirectory("f/g"));

    // Removes only the last level, so "a" still holds "b" and the next call is refused.
    EXPECT_TRUE(m_Files.RemoveDirectory("a/b/c"));
    EXPECT_FALSE(m_Files.RemoveDirectory("a"));  // not empty
    EXPECT_FALSE(m_Files.RemoveDirectory("A/B"));  // the path as given, not resolved
    EXPECT_TRUE(fs::is_directory("a/b"));
}

TEST_F(OvFileManagerDiskTest, RemoveFileAndFileExists)
{
    MakeFile("Data/Foo.txt", "x");
    EXPECT_TRUE(m_Files.FileExists("data/FOO.TXT"));
    EXPECT_TRUE(m_Files.FileExists("Data"));
    EXPECT_FALSE(m_Files.FileExists("Data/Bar.txt"));
    // Unlike RemoveDirectory, this finds the file in another letter case.
    EXPECT_TRUE(m_Files.RemoveFile("DATA/foo.txt"));
    EXPECT_FALSE(fs::exists("Data/Foo.txt"));
    EXPECT_FALSE(m_Files.RemoveFile("Data/Foo.txt"));
    EXPECT_FALSE(m_Files.FileExists("Data/Foo.txt"));
}


TEST(OvFileManager, PreferencesFolderFollowsXdgConfigHomeElseHomeConfig)
{
    // A null pointer stands for a variable that is not set, as opposed to one set to an empty
    // string. The cases expect the same answer for both.
    struct PreferencesCase
    {
        const char* m_pcConfig;
        const char* m_pcHome;
        const char* m_pcExpected;
    };
    // An absolute XDG_CONFIG_HOME wins and loses its trailing slash. A relative, empty or unset
    // one falls back to HOME with "/.config" added, where a HOME of "/" must not give a double
    // slash. With no usable HOME the answer is an empty string.
    const PreferencesCase aCases[] = {
        {"/tmp/ov_config", "/home/player", "/tmp/ov_config"},
        {"/tmp/ov_config/", "/home/player", "/tmp/ov_config"},
        {"relative/config", "/home/player", "/home/player/.config"},
        {"", "/home/player/", "/home/player/.config"},
        {nullptr, "/home/player", "/home/player/.config"},
        {nullptr, "/", "/.config"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    OvFileManager manager;
    for (const PreferencesCase& c : aCases)
    {
        ScopedEnvironment environment;
        environment.Set("XDG_CONFIG_HOME", c.m_pcConfig);
        environment.Set("HOME", c.m_pcHome);
        EXPECT_STREQ(manager.GetPreferencesFolder().GetCString(), c.m_pcExpected)
            << (c.m_pcConfig ? c.m_pcConfig : "(unset)") << ", " << (c.m_pcHome ? c.m_pcHome : "(unset)");
    }
}

// A writer that writes the given text and answers the given result.
struct WriterInput
{
    std::string m_Text;
    // 1 reports success and 0 failure, so a test can write all its text and still have the writer
    // report that it failed.
    int m_iResult = 1;
};

// The writer callback handed to ReplaceTextFile. pUser must point to a WriterInput, and a failed
// write answers 0 whatever result the input asks for.
int WriteText(OvFile* pFile, void* pUser)
{
    const auto* pInput = static_cast<const WriterInput*>(pUser);
    if (!pFile->Write(uint32_t(pInput->m_Text.size()), pInput->m_Text.data()))
        return 0;
    return pInput->m_iResult;
}

TEST_F(OvFileManagerDiskTest, ReplaceTextFileSwapsInTheNewFileOnlyWhenAllOfItWasWritten)
{
    fs::create_directories("Prefs");
    WriterInput input{"<a>\n</a>\n"};
    ASSERT_EQ(m_Files.ReplaceTextFile("Prefs/settings.xml", &WriteText, &input), 1);
    EXPECT_EQ(ReadAll("Prefs/settings.xml"), "<a>\r\n</a>\r\n");
    // Comparing the whole folder also proves that no temporary file stays behind after a success.
    EXPECT_EQ(NamesIn("Prefs"), (std::set<std::string>{"settings.xml"}));

    // An existing file in another letter case is the one replaced.
    fs::rename("Prefs/settings.xml", "Prefs/Settings.XML");
    input.m_Text = "second";
    ASSERT_EQ(m_Files.ReplaceTextFile("prefs/settings.xml", &WriteText, &input), 1);
    EXPECT_EQ(ReadAll("Prefs/Settings.XML"), "second");
    EXPECT_EQ(NamesIn("Prefs"), (std::set<std::string>{"Settings.XML"}));

    // A writer that fails leaves the previous file and no temporary file.
    input = WriterInput{"third", 0};
    testing::internal::CaptureStdout();
    // The text "third" is written in full before the writer answers 0, so it is the answer that
    // must stop the swap.
    EXPECT_EQ(m_Files.ReplaceTextFile("Prefs/Settings.XML", &WriteText, &input), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not save Prefs/Settings.XML\n");
    EXPECT_EQ(ReadAll("Prefs/Settings.XML"), "second");
    EXPECT_EQ(NamesIn("Prefs"), (std::set<std::string>{"Settings.XML"}));

    // No folder to write into.
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Files.ReplaceTextFile("Nothing/x.xml", &WriteText, &input), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not save Nothing/x.xml ("), std::string::npos);
    // The folder is not created on the caller's behalf.
    EXPECT_FALSE(fs::exists("Nothing"));
}

// A full disk: the file-size limit makes the buffered writes fail when they reach
// the disk, after the writer believed it had written everything.
TEST_F(OvFileManagerDiskTest, ReplaceTextFileKeepsThePreviousFileWhenTheDiskIsFull)
{
    MakeFile("Save.xml", "previous");
    // 3000 bytes are well over the 1024 allowed below, but while they sit in the buffer Write
    // still succeeds. The error appears only when the buffer is flushed, so the replacement must
    // check that step before swapping files.
    WriterInput input{std::string(3000, 'x')};  // fits the stream's buffer
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error instead.
    void (*pfnPrevious)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    testing::internal::CaptureStdout();
    const int iResult = m_Files.ReplaceTextFile("Save.xml", &WriteText, &input);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The limit covers every file the process writes, so it is lifted before the checks, which may
    // print or write output of their own.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, pfnPrevious);

    EXPECT_EQ(iResult, 0);
    EXPECT_NE(printed.find("Could not save Save.xml ("), std::string::npos) << printed;
    EXPECT_EQ(ReadAll("Save.xml"), "previous");
    EXPECT_EQ(NamesIn("."), (std::set<std::string>{"Save.xml"}));
}
// The core reaches the file manager through the application: an XML document
// saved by name replaces its file safely and reads back through OpenText.
TEST_F(OvFileManagerDiskTest, TheApplicationForwardsToItsCachedFileManager)
{
    OvApp app;
    EXPECT_EQ(app.OpenText("x.txt", 1), nullptr);  // no file manager yet: nothing opens
    // The writer must not be called here: WriteText would read through the null user pointer.
    EXPECT_EQ(app.ReplaceTextFile("x.txt", &WriteText, nullptr), 0);
    app.m_apCachedManagers[OvCached_File] = &m_Files;

    MakeFile("Starwake/settings.xml", "old");
    uint32_t uiWidth = 1280;
    OvXmlDocument document;
    document.GetRoot().SetName("Starwake_Settings");
    document.GetRoot().AddAttribute("m_uiWidth", MakeAttributeType(ATTR_TYPE_U32), &uiWidth);
    // Differs from the file on disk in the letter case of both folder and name. The save must
    // still land in the existing file, so the folder holds one name afterwards.
    document.SetFileName("starwake/Settings.xml");
    ASSERT_EQ(document.Save(), 1);
    EXPECT_EQ(NamesIn("Starwake"), (std::set<std::string>{"settings.xml"}));
    const std::string saved = ReadAll("Starwake/settings.xml");
    EXPECT_NE(saved.find("<m_uiWidth>"), std::string::npos) << saved;

    OvFile* pFile = OvGetApplication()->OpenText("Starwake/settings.xml", 0);
    ASSERT_NE(pFile, nullptr);
    OvXmlDocument loaded;
    EXPECT_EQ(loaded.Load(pFile), 1) << loaded.GetErrorText();
    OvDestroyAndNull(pFile);
    // Checked after the file is gone: the loaded document must not depend on it.
    EXPECT_STREQ(loaded.GetRoot().m_Name.GetCString(), "Starwake_Settings");
    ASSERT_EQ(loaded.GetRoot().GetChildCount(), 1);

    pFile = app.OpenTextForWrite("Out.txt");
    ASSERT_NE(pFile, nullptr);
    EXPECT_TRUE(pFile->Write(2, "a\n"));
    OvDestroyAndNull(pFile);
    EXPECT_EQ(ReadAll("Out.txt"), "a\r\n");
    pFile = app.OpenFile("Out.txt", 0);
    ASSERT_NE(pFile, nullptr);
    // GetSize counts the bytes on disk: the two characters written became a, CR and LF.
    EXPECT_EQ(pFile->GetSize(), 3u);
    OvDestroyAndNull(pFile);
    EXPECT_EQ(app.FreeImage(nullptr), 0);
}
}  // namespace
