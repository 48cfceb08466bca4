// Save data: the class records, the chunk, file, directory and job records, the
// job list (add, remove, release with and without an owner), the manager's open
// and the preferences-folder query.
#include "runtime/OvSaveDataManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvTestApplication.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"

namespace
{
// Counts its starts, stops and destruction; the start value is kept.
class RecordingJob : public OvSaveDataJob
{
public:
    // The log belongs to the test and has to outlive the job, whose destructor still writes to it.
    explicit RecordingJob(std::vector<std::string>* pLog) : m_pLog(pLog) {}
    ~RecordingJob() override { m_pLog->push_back("destroyed"); }
    void Start(uint32_t uiValue) override { m_pLog->push_back("start " + std::to_string(uiValue)); }
    void Stop() override { m_pLog->push_back("stop"); }

    std::vector<std::string>* m_pLog;
};

// Stands in for a job's owner: it notes which job it was asked about and gives a preset answer. 0
// keeps the job, 1 lets ReleaseJob destroy it.
class AnsweringOwner : public OvSaveDataJobOwner
{
public:
    int OnReleaseJob(OvSaveDataJob* pJob) override
    {
        m_Asked.push_back(pJob);
        return m_iAnswer;
    }
    int m_iAnswer = 0;
    std::vector<OvSaveDataJob*> m_Asked;
};

// A destructible record for the owning lists.
class CountedRecord : public OvOwnedObject
{
public:
    // The counter is borrowed and has to outlive the record.
    explicit CountedRecord(int* piDestroyed) : m_piDestroyed(piDestroyed) {}
    ~CountedRecord() override { ++*m_piDestroyed; }
    int* m_piDestroyed;
};

TEST(OvSaveDataRecordTest, ClassRecordsNameTheBaseAndTheManagerSingleton)
{
    const OV_RTTI& base = OvSaveDataManagerBase::s_Rtti;
    EXPECT_STREQ(base.GetName(), "OvSaveDataManagerBase");
    EXPECT_EQ(base.GetClassId(), OvMakeClassId("OSDB"));
    EXPECT_EQ(base.GetParent(), &OvManagerBase::s_Rtti);
    // The base has neither a factory nor a singleton slot; only the derived manager below can be
    // created through its record.
    EXPECT_EQ(base.GetFactory(), nullptr);
    EXPECT_EQ(base.GetManagerSlot(), nullptr);
    EXPECT_EQ(base.GetHeader()->m_uiObjectSize, 240u);

    const OV_RTTI& manager = OvSaveDataManager::s_Rtti;
    EXPECT_STREQ(manager.GetName(), "OvSaveDataManager");
    EXPECT_EQ(manager.GetClassId(), OvMakeClassId("OSDM"));
    EXPECT_EQ(manager.GetParent(), &OvSaveDataManagerBase::s_Rtti);
    EXPECT_EQ(manager.GetKind(), OV_CLASS_KIND_MANAGER);
    EXPECT_EQ(manager.GetManagerSlot(), &OvSaveDataManager::s_pInstance);
    EXPECT_NE(manager.GetFactory(), nullptr);
    EXPECT_EQ(manager.GetHeader()->m_uiObjectSize, 240u);

    OvSaveDataManager saveData;
    EXPECT_STREQ(saveData.GetName(), "OvSaveDataManager");
    EXPECT_EQ(saveData.m_iPriority, OV_MANAGER_DEFAULT_PRIORITY);
    EXPECT_EQ(saveData.m_uiRingLength, 4u);
    // The ring closes on itself after four entries.
    const OvSaveDataManagerBase::RingEntry* pEntry = saveData.m_pRing;
    for (int i = 0; i < 4; ++i)
        pEntry = pEntry->m_pNext;
    EXPECT_EQ(pEntry, saveData.m_pRing);
    EXPECT_NE(saveData.m_pRing[1].m_pNext, saveData.m_pRing);
}

TEST(OvSaveDataRecordTest, NewChunkAndNewFileFillTheirHeaders)
{
    OvSaveDataManager saveData;
    OvSaveDataChunk* pChunk = saveData.NewChunk(11, 22, 33, 100, 55);
    ASSERT_NE(pChunk, nullptr);
    EXPECT_EQ(pChunk->m_Header.m_uiMagic, 0xCCEEAADDu);
    EXPECT_EQ(pChunk->m_Header.m_uiValue1, 11u);
    EXPECT_EQ(pChunk->m_Header.m_uiValue2, 22u);
    // The total is the 32-byte header plus the 100 payload bytes.
    EXPECT_EQ(pChunk->m_Header.m_uiTotalSize, 132u);
    EXPECT_EQ(pChunk->m_Header.m_uiHeaderSize, 32u);
    EXPECT_EQ(pChunk->m_Header.m_uiPayloadSize, 100u);
    EXPECT_EQ(pChunk->m_uiValue3, 33u);
    EXPECT_EQ(pChunk->m_uiValue5, 55u);
    // Chunks belong to the caller once made.
    delete pChunk;
    // A payload whose total would not fit the size word is refused.
    EXPECT_EQ(saveData.NewChunk(0, 0, 0, 0xFFFFFFFFu - 31u, 0), nullptr);
    // The largest payload that fits: adding the 32 header bytes gives exactly 0xFFFFFFFF, and one
    // more byte would wrap the total to 0.
    OvSaveDataChunk* pLargest = saveData.NewChunk(0, 0, 0, 0xFFFFFFFFu - 32u, 0);
    ASSERT_NE(pLargest, nullptr);
    EXPECT_EQ(pLargest->m_Header.m_uiTotalSize, 0xFFFFFFFFu);
    delete pLargest;

    struct NameCase
    {
        const char* m_pcName;
        const char* m_pcStored;
    };
    // A stored name keeps at most 12 characters and its terminator: the 13-letter name loses its
    // last letter, and null is stored as the empty name.
    const NameCase aNames[] = {
        {nullptr, ""},
        {"", ""},
        {"PROFILE1", "PROFILE1"},
        {"TWELVE_CHARS", "TWELVE_CHARS"},
        {"THIRTEEN_CHAR", "THIRTEEN_CHA"},
    };
    for (const NameCase& c : aNames)
    {
        OvSaveDataFile* pFile = saveData.NewFile(c.m_pcName, 1, 2, 3, 4);
        ASSERT_NE(pFile, nullptr);
        EXPECT_STREQ(pFile->m_acName, c.m_pcStored);
        EXPECT_EQ(pFile->m_Header.m_uiMagic, 0xFFEEAADDu);
        EXPECT_EQ(pFile->m_Header.m_uiValue1, 1u);
        EXPECT_EQ(pFile->m_Header.m_uiValue2, 2u);
        EXPECT_EQ(pFile->m_Header.m_uiReserved0, 0u);
        EXPECT_EQ(pFile->m_Header.m_uiValue3, 3u);
        EXPECT_EQ(pFile->m_Header.m_uiKind, 3u);
        EXPECT_EQ(pFile->m_Header.m_uiHeaderSize, 32u);
        EXPECT_EQ(pFile->m_uiValue4, 4u);
        EXPECT_EQ(pFile->m_uiWords[0], 0u);
        EXPECT_EQ(pFile->m_uiWords[1], 1u);
        EXPECT_EQ(pFile->m_uiWords[2], 1u);
        EXPECT_EQ(pFile->m_Entries.m_uiGrowStep, 1u);
        // A new file's list doesn't own its entries; a caller who wants them destroyed has to set
        // the flag.
        EXPECT_FALSE(pFile->m_Entries.OwnsItems());
        delete pFile;
    }
}

// Lists destroy their entries only when marked as owning them; the directory
// shares the caller's name text.
TEST(OvSaveDataRecordTest, FileAndDirectoryDestroyEntriesOnlyWhenTheyOwnThem)
{
    OvSaveDataManager saveData;
    int iDestroyed = 0;
    // On the stack, so no list may delete it. It is declared after iDestroyed because its own
    // destructor still counts there at the end of the test.
    CountedRecord kept(&iDestroyed);

    OvSaveDataFile* pFile = saveData.NewFile("F", 0, 0, 0, 0);
    pFile->m_Entries.Append(static_cast<OvOwnedObject*>(&kept));
    delete pFile;
    EXPECT_EQ(iDestroyed, 0);

    OvString name("SaveFolder");
    OvSaveDataDirectory* pDirectory = saveData.NewDirectory(name, 9);
    // The same character pointer and a reference count of 2 show that the text is shared, not
    // copied.
    EXPECT_EQ(pDirectory->m_Name.GetChars(), name.GetChars());
    EXPECT_EQ(name.GetRefCount(), 2);
    EXPECT_EQ(pDirectory->m_uiValue, 9u);
    EXPECT_EQ(pDirectory->m_iIndex, -1);
    pDirectory->m_FirstList.Append(static_cast<OvOwnedObject*>(new CountedRecord(&iDestroyed)));
    // With this flag the directory's destructor deletes the new record; the second list stays
    // unmarked, so kept survives.
    pDirectory->m_FirstList.m_uiFlags |= OV_PTRARRAY_OWNS_ITEMS;
    pDirectory->m_SecondList.Append(static_cast<OvOwnedObject*>(&kept));
    delete pDirectory;
    // One destruction, that of the record in the owning list. The directory's reference to the
    // name is given back too.
    EXPECT_EQ(iDestroyed, 1);
    EXPECT_EQ(name.GetRefCount(), 1);
}

TEST(OvSaveDataJobTest, AddJobListsOnceAndStartsWithTheValueOrTheDefault)
{
    OvSaveDataManager saveData;
    // Takes the place of a start value of 0, as the first job's "start 7" shows.
    saveData.m_uiDefaultStartValue = 7;
    std::vector<std::string> log;
    RecordingJob first(&log);
    RecordingJob second(&log);
    RecordingJob third(&log);

    EXPECT_EQ(saveData.AddJob(nullptr, 1, 0), 0);
    EXPECT_EQ(saveData.AddJob(&first, 1, 0), 1);
    // A job already in the list is refused and not started again, so no second start reaches the
    // log.
    EXPECT_EQ(saveData.AddJob(&first, 1, 5), 0);
    EXPECT_EQ(saveData.AddJob(&second, 1, 5), 1);
    // With 0 as the second argument the job is listed but not started, and its value 5 goes
    // unused.
    EXPECT_EQ(saveData.AddJob(&third, 0, 5), 1);
    EXPECT_EQ(saveData.GetJobCount(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"start 7", "start 5"}));

    // Removing moves the last job into the gap; stopping comes first, listed or not.
    log.clear();
    EXPECT_NE(saveData.RemoveJob(&first, 1), 0);
    EXPECT_EQ(saveData.GetJobCount(), 2);
    // first was at index 0; third, the last of three, now stands there and second keeps index 1.
    // Code that holds an index can't rely on it after a removal.
    EXPECT_EQ(saveData.GetJob(0), &third);
    EXPECT_EQ(saveData.GetJob(1), &second);
    // The result 0 says that the job wasn't listed, yet it is stopped all the same: this gives the
    // second "stop" in the log.
    EXPECT_EQ(saveData.RemoveJob(&first, 1), 0);
    // A second argument of 0 removes the job without stopping it.
    EXPECT_EQ(saveData.RemoveJob(&second, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "stop"}));
    EXPECT_EQ(saveData.RemoveJob(nullptr, 1), 0);
    EXPECT_EQ(saveData.GetJobCount(), 1);
    // Locals die in reverse order, third before the manager, so it leaves the list first and no
    // stale pointer stays behind.
    saveData.RemoveJob(&third, 0);
}

TEST(OvSaveDataJobTest, ReleaseJobAsksTheOwnerAndKeepsTheJobWhenItAnswers0)
{
    OvSaveDataManager saveData;
    std::vector<std::string> log;
    AnsweringOwner owner;

    EXPECT_EQ(saveData.ReleaseJob(nullptr), 0);

    // On the heap, because ReleaseJob deletes the job when the owner agrees.
    auto* pKept = new RecordingJob(&log);
    pKept->m_pOwner = &owner;
    owner.m_iAnswer = 0;
    // The result is 1 although the job lives on, so a caller can't tell from it whether the job
    // was destroyed.
    EXPECT_EQ(saveData.ReleaseJob(pKept), 1);
    EXPECT_EQ(owner.m_Asked, (std::vector<OvSaveDataJob*>{pKept}));
    EXPECT_TRUE(log.empty());

    owner.m_iAnswer = 1;
    EXPECT_EQ(saveData.ReleaseJob(pKept), 1);
    // The job is destroyed without a stop. From here pKept and the owner's notes point to a
    // deleted object and may not be followed.
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));

    // A listed job leaves the list as it goes, so no dangling entry remains.
    log.clear();
    auto* pListed = new RecordingJob(&log);
    // Listed without a start, so the log holds just what the release does. With no owner there is
    // nobody to ask, and the job is destroyed at once.
    saveData.AddJob(pListed, 0, 0);
    EXPECT_EQ(saveData.ReleaseJob(pListed), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));
    EXPECT_EQ(saveData.GetJobCount(), 0);

    OvSaveDataJob* pNew = saveData.NewJob();
    ASSERT_NE(pNew, nullptr);
    // A new job begins in state 1 without an owner, so the release below deletes it directly.
    EXPECT_EQ(pNew->m_uiState, 1u);
    EXPECT_EQ(pNew->m_pOwner, nullptr);
    EXPECT_EQ(saveData.ReleaseJob(pNew), 1);
}

TEST(OvSaveDataJobTest, DestroyingTheManagerDestroysListedJobsOnlyWhenTheListOwnsThem)
{
    std::vector<std::string> log;
    // Outlives the manager in the block below: if the manager deleted it, the log would show it.
    RecordingJob onStack(&log);
    {
        OvSaveDataManager saveData;
        saveData.AddJob(&onStack, 0, 0);
    }
    EXPECT_TRUE(log.empty());
    {
        OvSaveDataManager saveData;
        saveData.AddJob(new RecordingJob(&log), 0, 0);
        // The flag has to be set before the manager goes, as its destructor decides by it. The
        // listed job is deleted but not stopped first.
        saveData.m_Jobs.m_uiFlags |= OV_PTRARRAY_OWNS_ITEMS;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed"}));
}

class SaveDataTestApplication : public OvTestApplication
{
public:
    // Keeps a plain pointer where the real application would list the manager and take a
    // reference.
    void JoinUpdateList(OvManagerBase* pManager) override { m_UpdateList.push_back(pManager); }
    std::vector<OvManagerBase*> m_UpdateList;
};

TEST(OvSaveDataManagerTest, OpenJoinsTheUpdateListAndTheFramePhasesDoNothing)
{
    // Open is given no application, so one has to exist before the call.
    SaveDataTestApplication app;
    OvSaveDataManager saveData;
    EXPECT_EQ(saveData.Open(), 1);
    ASSERT_EQ(app.m_UpdateList.size(), 1u);
    EXPECT_EQ(app.m_UpdateList[0], &saveData);
    saveData.Update();
    saveData.DebugRender();
    saveData.Close();
    EXPECT_EQ(saveData.GetJobCount(), 0);
    EXPECT_STREQ(saveData.GetName(), "OvSaveDataManager");
    // The qualified name bypasses the virtual call and reaches the base's own version, which
    // creates nothing; the plain call below gives a manager that the test has to delete.
    EXPECT_EQ(saveData.OvSaveDataManagerBase::CreateNew(), nullptr);
    OvNodeBase* pOther = saveData.CreateNew();
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(pOther->GetRtti(), &OvSaveDataManager::s_Rtti);
    delete pOther;
}

// Joining the real application's list takes a reference on the manager.
TEST(OvSaveDataManagerTest, OpenTakesAReferenceThroughTheApplicationList)
{
    OvApp app;
    OvSaveDataManager saveData;
    saveData.m_uiExtFlags |= Bnf_Static;
    // The count is compared with its value before Open, so the test doesn't depend on where a new
    // manager's count begins.
    const int32_t iBefore = saveData.GetRefCount();
    EXPECT_EQ(saveData.Open(), 1);
    EXPECT_EQ(app.m_UpdateList.GetCount(), 1u);
    EXPECT_EQ(app.m_UpdateList.Get(0), &saveData);
    EXPECT_EQ(saveData.GetRefCount(), iBefore + 1);
    // The manager is destroyed before the application, being declared after it, so the list has to
    // let go of it first.
    app.m_UpdateList.Empty();
}

// Sets an environment variable for one scope and puts it back after.
class ScopedVariable
{
public:
    // A null value removes the variable for the scope instead of setting it to empty text.
    ScopedVariable(const char* pcName, const char* pcValue) : m_Name(pcName)
    {
        // The old value is copied at once, since the pointer from getenv may not stay valid after
        // setenv or unsetenv.
        if (const char* pcOld = std::getenv(pcName))
            m_Old = pcOld;
        pcValue ? setenv(pcName, pcValue, 1) : unsetenv(pcName);
    }
    ~ScopedVariable() { m_Old ? setenv(m_Name.c_str(), m_Old->c_str(), 1) : unsetenv(m_Name.c_str()); }

private:
    std::string m_Name;
    // Empty when the variable wasn't set at all, which differs from set to empty text: the
    // destructor then removes it again.
    std::optional<std::string> m_Old;
};

// The application's cached file manager first, the singleton slot next, and the
// empty text when there is no file manager at all.
TEST(OvSaveDataManagerTest, QueryPreferencesFolderEqualsTheFileManagersAnswer)
{
    struct EnvironmentCase
    {
        const char* m_pcConfig;
        const char* m_pcHome;
    };
    // Null stands for a variable that isn't set; the last case leaves the file manager with
    // neither.
    const EnvironmentCase aCases[] = {
        {"/tmp/ov_prefs", "/home/player"},
        {nullptr, "/home/player"},
        {nullptr, nullptr},
    };
    OvNodeBase* pSavedSlot = OvFileManager::s_pInstance;
    // Cleared so that a manager left in the slot by other code can't answer in the first check.
    OvFileManager::s_pInstance = nullptr;
    OvApp app;
    OvFileManager files;
    for (const EnvironmentCase& c : aCases)
    {
        ScopedVariable config("XDG_CONFIG_HOME", c.m_pcConfig);
        ScopedVariable home("HOME", c.m_pcHome);
        // Asked inside the loop, as the answer depends on the variables just set, and kept as a
        // copy for both comparisons.
        const std::string expected = files.GetPreferencesFolder().GetCString();

        EXPECT_STREQ(QueryPreferencesFolder().GetCString(), "");
        OvFileManager::s_pInstance = &files;
        EXPECT_EQ(QueryPreferencesFolder().GetCString(), expected);
        // The slot is emptied before the cache is filled, so the next answer can only come from
        // the application's cached manager.
        OvFileManager::s_pInstance = nullptr;
        app.m_apCachedManagers[OvCached_File] = &files;
        EXPECT_EQ(QueryPreferencesFolder().GetCString(), expected);
        // Back to no manager in either place, which the first check of the next round needs.
        app.m_apCachedManagers[OvCached_File] = nullptr;
    }
    OvFileManager::s_pInstance = pSavedSlot;
}
}  // namespace
