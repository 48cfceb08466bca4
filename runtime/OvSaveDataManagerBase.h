#pragma once
// OvSaveDataManagerBase: the engine's platform-neutral container for saved game
// state. It makes save-data records (chunks, files, directories, jobs) and keeps a
// list of save jobs; a platform class would carry them to a storage device. On
// this platform nothing creates a record or posts a job (the game keeps its
// profiles and saves as XML files of its own), so the manager opens, takes part
// in the update phase and does nothing else. The records are kept as they are so
// that a platform part can be built on them.
//
// Ownership: the class record owns the manager (OvSaveDataManager is the class
// that is instantiated). Records and jobs belong to whoever asked for them; the
// job list holds plain pointers and owns its jobs only when marked as owning.
// Thread: main thread.
// Errors: refused jobs and records answer 0 or null.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "core/OvString.h"

class OvSaveDataJob;

inline constexpr uint32_t OV_SAVE_CHUNK_MAGIC = 0xCCEEAADDu;
inline constexpr uint32_t OV_SAVE_FILE_MAGIC = 0xFFEEAADDu;
inline constexpr uint32_t OV_SAVE_HEADER_SIZE = 32;   // bytes of a chunk's or a file's header
inline constexpr uint32_t OV_SAVE_FILE_KIND = 3;
inline constexpr uint32_t OV_SAVE_FILE_NAME_CHARS = 12;   // longer names are cut
inline constexpr uint32_t OV_SAVE_RING_LENGTH = 4;

// The eight header words of a save-data chunk.
struct OvSaveDataChunkHeader
{
    uint32_t m_uiMagic = OV_SAVE_CHUNK_MAGIC;
    uint32_t m_uiValue1 = 0;
    uint32_t m_uiValue2 = 0;
    uint32_t m_uiTotalSize = 0;    // payload + header, in bytes
    uint32_t m_uiHeaderSize = OV_SAVE_HEADER_SIZE;
    uint32_t m_uiPayloadSize = 0;  // bytes
    uint32_t m_uiReserved[2] = {};
};
static_assert(sizeof(OvSaveDataChunkHeader) == OV_SAVE_HEADER_SIZE);

// A save-data chunk: its header, then the third and fifth caller values.
class OvSaveDataChunk : public OvOwnedObject
{
public:
    OvSaveDataChunk(uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3, uint32_t uiPayloadSize,
                    uint32_t uiValue5);
    ~OvSaveDataChunk() override = default;

    OvSaveDataChunkHeader m_Header;
    uint32_t m_uiValue3 = 0;
    uint32_t m_uiValue5 = 0;
};

// The eight header words of a save-data file.
struct OvSaveDataFileHeader
{
    uint32_t m_uiMagic = OV_SAVE_FILE_MAGIC;
    uint32_t m_uiValue1 = 0;
    uint32_t m_uiValue2 = 0;
    uint32_t m_uiReserved0 = 0;
    uint32_t m_uiValue3 = 0;
    uint32_t m_uiKind = OV_SAVE_FILE_KIND;
    uint32_t m_uiReserved1 = 0;
    uint32_t m_uiHeaderSize = OV_SAVE_HEADER_SIZE;
};
static_assert(sizeof(OvSaveDataFileHeader) == OV_SAVE_HEADER_SIZE);

// A save-data file: header, a name of at most 12 characters, and its entries
// (not owned unless the array is marked as owning them).
class OvSaveDataFile : public OvOwnedObject
{
public:
    // A null name gives the empty name; a longer one is cut to 12 characters.
    OvSaveDataFile(const char* pcName, uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3, uint32_t uiValue4);
    // Destroys the entries when the array owns them, and frees its storage.
    ~OvSaveDataFile() override;
    OvSaveDataFile(const OvSaveDataFile&) = delete;
    OvSaveDataFile& operator=(const OvSaveDataFile&) = delete;

    OvSaveDataFileHeader m_Header;
    char m_acName[OV_SAVE_FILE_NAME_CHARS + 1] = {};
    OvPtrArray m_Entries;           // grow step 1
    uint32_t m_uiWord0 = 0;
    uint32_t m_uiWord1 = 0;
    uint32_t m_uiValue4 = 0;
    uint32_t m_uiWords[3] = {0, 1, 1};
};

// A save-data directory: a name (sharing the caller's text) and two lists.
class OvSaveDataDirectory : public OvOwnedObject
{
public:
    OvSaveDataDirectory(const OvString& name, uint32_t uiValue);
    // Destroys the entries of each list that owns them, frees the lists, then
    // releases the name.
    ~OvSaveDataDirectory() override;
    OvSaveDataDirectory(const OvSaveDataDirectory&) = delete;
    OvSaveDataDirectory& operator=(const OvSaveDataDirectory&) = delete;

    OvString m_Name;
    uint32_t m_uiWord0 = 0;
    uint32_t m_uiValue = 0;
    int32_t m_iIndex = -1;
    uint32_t m_uiWords[3] = {};
    OvPtrArray m_FirstList;         // grow step 1
    OvPtrArray m_SecondList;        // grow step 1
};

// Asked before a job that names it as owner is released.
class OvSaveDataJobOwner
{
public:
    virtual ~OvSaveDataJobOwner() = default;
    // 0 keeps the job alive (the owner still needs it); non-zero lets it go.
    virtual int OnReleaseJob(OvSaveDataJob* pJob) = 0;
};

// A save job. What starting and stopping mean is the platform's; here they do
// nothing.
class OvSaveDataJob : public OvOwnedObject
{
public:
    OvSaveDataJob() = default;
    // Clears the last word and the owner.
    ~OvSaveDataJob() override;

    // Called by AddJob with its start value (or the manager's default).
    virtual void Start(uint32_t uiValue) {}
    // Called by RemoveJob when asked to stop the job.
    virtual void Stop() {}

    uint32_t m_uiState = 1;
    uint32_t m_auiWords[6] = {};
    OvSaveDataJobOwner* m_pOwner = nullptr;   // not owned
};

class OvSaveDataManagerBase : public OvManagerBase
{
public:
    // "OvSaveDataManagerBase", 'OSDB', 240 bytes, parent OvManagerBase, no factory.
    static OV_RTTI s_Rtti;

    // Job list empty, ring of four entries linked in a circle.
    OvSaveDataManagerBase();
    // Frees the ring, clears the ring words and empties the job list (destroying
    // the jobs only when the list owns them).
    ~OvSaveDataManagerBase() override;
    OvSaveDataManagerBase(const OvSaveDataManagerBase&) = delete;
    OvSaveDataManagerBase& operator=(const OvSaveDataManagerBase&) = delete;

    // --- Node-base and manager operations replaced here ----------------------
    // No attributes; category "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override { return nullptr; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DebugRender() override {}
    void Update() override {}
    // Joins the application's update list (which takes a reference); returns 1.
    int Open() override;
    void Close() override {}

    // --- Save-data operations, in slot order ------------------------------------
    virtual OvSaveDataChunk* NewChunk(uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3, uint32_t uiPayloadSize,
                                      uint32_t uiValue5);
    virtual OvSaveDataFile* NewFile(const char* pcName, uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3,
                                    uint32_t uiValue4);
    virtual OvSaveDataDirectory* NewDirectory(const OvString& name, uint32_t uiValue);
    // Storage operations of a platform part; none stores anything here.
    virtual int ReservedStorage1() { return 0; }
    virtual int ReservedStorage2() { return 0; }
    virtual int ReservedStorage3() { return 0; }
    virtual int ReservedStorage4() { return 0; }
    virtual int ReservedStorage5() { return 0; }
    virtual int ReservedStorage6() { return 0; }
    virtual int ReservedStorage7() { return 0; }
    virtual int ReservedStorage8() { return 0; }
    virtual int ReservedStorage9() { return 0; }
    virtual int ReservedStorage10() { return 0; }
    virtual int ReservedStorage11() { return 0; }
    virtual int ReservedStorage12() { return 0; }
    virtual int ReservedStorage13() { return 0; }
    virtual int ReservedStorage14() { return 0; }
    virtual int ReservedStorage15() { return 0; }
    // Appends a job not yet listed; when bStart is set, starts it with uiValue, or
    // with the default start value when uiValue is 0. 0 for null or a listed job.
    virtual int AddJob(OvSaveDataJob* pJob, int bStart, uint32_t uiValue);
    // Stops the job first when bStop is set, then takes it off the list (the last
    // job takes its place). Non-zero when it was listed, else 0.
    virtual int RemoveJob(OvSaveDataJob* pJob, int bStop);
    virtual int ReservedJobQuery1() { return 0; }
    virtual int ReservedJobQuery2() { return 0; }
    virtual OvSaveDataJob* NewJob();
    // Asks the job's owner (if any); destroys the job unless the owner answered 0.
    // 0 for a null job, else 1.
    virtual int ReleaseJob(OvSaveDataJob* pJob);

    int32_t GetJobCount() const { return int32_t(m_Jobs.GetCount()); }
    OvSaveDataJob* GetJob(int32_t i) const;

    // A ring entry: the next entry and one value.
    struct RingEntry
    {
        RingEntry* m_pNext = nullptr;
        uint32_t m_uiValue = 0;
    };

    // --- Fields, in the engine's order ----------------------------------------
    uint32_t m_uiWord0 = 0;
    uint32_t m_uiDefaultStartValue = 0;   // AddJob's start value when the caller gives 0
    OvPtrArray m_Jobs;                    // OvSaveDataJob*, grow step 1, not owning
    uint32_t m_uiRingWord0 = 0;
    uint32_t m_uiRingLength = OV_SAVE_RING_LENGTH;
    uint32_t m_uiRingWord2 = 0;
    uint32_t m_uiRingWord3 = 0;
    RingEntry* m_pRing = nullptr;         // OV_SAVE_RING_LENGTH entries, the last linked to the first
};

// The user's preferences folder as the file manager gives it (GetPreferencesFolder):
// the application's cached file manager, else the file-manager singleton; the empty
// text when neither exists. The game builds its settings folder from it.
OvString QueryPreferencesFolder();
