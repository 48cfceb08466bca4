/*
 * Builds save-data records on request and keeps a list of jobs without storing anything itself. A
 * job normally passes through NewJob, AddJob, RemoveJob and ReleaseJob, and its owner can veto the
 * last step. Open puts the manager on the application's update list. A separate helper finds the
 * user's preferences folder through the file manager.
 */
#include "runtime/OvSaveDataManagerBase.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"

// The two nulls are the instance slot and the factory: this record cannot build an object, which
// matches CreateNew answering null.
OV_RTTI OvSaveDataManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvSaveDataManagerBase", &OvManagerBase::s_Rtti,
                                      OvMakeClassId("OSDB"), 0, 240, nullptr, nullptr);

// --- Records ---------------------------------------------------------------------------

OvSaveDataChunk::OvSaveDataChunk(uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3, uint32_t uiPayloadSize,
                                 uint32_t uiValue5)
    : m_uiValue3(uiValue3), m_uiValue5(uiValue5)
{
    m_Header.m_uiValue1 = uiValue1;
    m_Header.m_uiValue2 = uiValue2;
    // A payload of 100 bytes gives a total of 132. The sum is not checked here; NewChunk refuses
    // sizes that would wrap. No payload memory is allocated.
    m_Header.m_uiTotalSize = uiPayloadSize + OV_SAVE_HEADER_SIZE;
    m_Header.m_uiPayloadSize = uiPayloadSize;
}

OvSaveDataFile::OvSaveDataFile(const char* pcName, uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3,
                               uint32_t uiValue4)
    : m_uiValue4(uiValue4)
{
    m_Header.m_uiValue1 = uiValue1;
    m_Header.m_uiValue2 = uiValue2;
    m_Header.m_uiValue3 = uiValue3;
    if (pcName)
    {
        // strnlen stops after 12 characters, so a long name is not read further, and the 13-byte
        // array still has room for the terminator. "ABCDEFGHIJKLMN" is kept as "ABCDEFGHIJKL".
        const size_t uiLength = strnlen(pcName, OV_SAVE_FILE_NAME_CHARS);
        std::memcpy(m_acName, pcName, uiLength);
        m_acName[uiLength] = '\0';
    }
    GrowArrayInit(&m_Entries);
}

OvSaveDataFile::~OvSaveDataFile()
{
    GrowArrayEmpty(&m_Entries);
}

OvSaveDataDirectory::OvSaveDataDirectory(const OvString& name, uint32_t uiValue) : m_Name(name), m_uiValue(uiValue)
{
    GrowArrayInit(&m_FirstList);
    GrowArrayInit(&m_SecondList);
}

OvSaveDataDirectory::~OvSaveDataDirectory()
{
    GrowArrayEmpty(&m_FirstList);
    GrowArrayEmpty(&m_SecondList);
    m_Name.Release();
}

OvSaveDataJob::~OvSaveDataJob()
{
    m_auiWords[5] = 0;
    m_pOwner = nullptr;
}

// --- Manager -----------------------------------------------------------------------------

OvSaveDataManagerBase::OvSaveDataManagerBase()
{
    GrowArrayInit(&m_Jobs);
    m_pRing = new RingEntry[OV_SAVE_RING_LENGTH];
    // The modulo closes the circle: 0 to 1, 1 to 2, 2 to 3, and 3 back to 0.
    for (uint32_t i = 0; i < OV_SAVE_RING_LENGTH; ++i)
        m_pRing[i].m_pNext = &m_pRing[(i + 1) % OV_SAVE_RING_LENGTH];
}

OvSaveDataManagerBase::~OvSaveDataManagerBase()
{
    // The entries are one array, so a single delete frees the whole circle; following the links to
    // free them would be wrong.
    delete[] m_pRing;
    m_pRing = nullptr;
    m_uiRingWord0 = 0;
    m_uiRingLength = 0;
    m_uiRingWord2 = 0;
    m_uiRingWord3 = 0;
    GrowArrayEmpty(&m_Jobs);
}

void OvSaveDataManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Core";
}

int OvSaveDataManagerBase::Open()
{
    // Without an application the manager joins nothing, yet opening still succeeds.
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    return 1;
}

OvSaveDataChunk* OvSaveDataManagerBase::NewChunk(uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3,
                                                 uint32_t uiPayloadSize, uint32_t uiValue5)
{
    // The total size must fit its 32-bit word.
    if (uiPayloadSize > UINT32_MAX - OV_SAVE_HEADER_SIZE)
        return nullptr;
    // The largest payload that gets here is 0xFFFFFFDF, whose total is exactly 0xFFFFFFFF.
    return new OvSaveDataChunk(uiValue1, uiValue2, uiValue3, uiPayloadSize, uiValue5);
}

OvSaveDataFile* OvSaveDataManagerBase::NewFile(const char* pcName, uint32_t uiValue1, uint32_t uiValue2,
                                               uint32_t uiValue3, uint32_t uiValue4)
{
    return new OvSaveDataFile(pcName, uiValue1, uiValue2, uiValue3, uiValue4);
}

OvSaveDataDirectory* OvSaveDataManagerBase::NewDirectory(const OvString& name, uint32_t uiValue)
{
    return new OvSaveDataDirectory(name, uiValue);
}

int OvSaveDataManagerBase::AddJob(OvSaveDataJob* pJob, int bStart, uint32_t uiValue)
{
    if (!pJob)
        return 0;
    // A job listed twice would keep a stale entry after RemoveJob, which takes off just the first
    // match.
    for (uint32_t i = 0; i < m_Jobs.GetCount(); ++i)
    {
        if (m_Jobs.Get(i) == static_cast<OvOwnedObject*>(pJob))
            return 0;
    }
    // Appending comes before starting, so a job that cannot be listed is not started.
    if (!m_Jobs.Append(pJob))
        return 0;
    // Zero means "use the default", so a caller cannot ask for a start value of 0 unless the
    // default is 0 too.
    if (bStart)
        pJob->Start(uiValue ? uiValue : m_uiDefaultStartValue);
    return 1;
}

int OvSaveDataManagerBase::RemoveJob(OvSaveDataJob* pJob, int bStop)
{
    if (!pJob)
        return 0;
    // Stop runs before the search, so a job that is not listed is stopped as well, although the
    // answer is then 0.
    if (bStop)
        pJob->Stop();
    for (uint32_t i = 0; i < m_Jobs.GetCount(); ++i)
    {
        if (m_Jobs.Get(i) == static_cast<OvOwnedObject*>(pJob))
        {
            m_Jobs.RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

OvSaveDataJob* OvSaveDataManagerBase::NewJob()
{
    return new OvSaveDataJob;
}

int OvSaveDataManagerBase::ReleaseJob(OvSaveDataJob* pJob)
{
    if (!pJob)
        return 0;
    // The answer is 1 even when the owner keeps the job, so a caller cannot take 1 as proof that
    // the job is gone.
    if (pJob->m_pOwner && pJob->m_pOwner->OnReleaseJob(pJob) == 0)
        return 1;
    // A job released while still listed would leave a dangling entry behind.
    RemoveJob(pJob, 0);
    // The job is unlisted without a Stop call; whoever needs it stopped must do that before
    // releasing it.
    delete pJob;
    return 1;
}

OvSaveDataJob* OvSaveDataManagerBase::GetJob(int32_t i) const
{
    if (i < 0)
        return nullptr;
    return static_cast<OvSaveDataJob*>(static_cast<OvOwnedObject*>(m_Jobs.Get(uint32_t(i))));
}

OvString QueryPreferencesFolder()
{
    OvFileManager* pFiles = nullptr;
    // The cast gives null when the cached slot is empty or holds another class, and the singleton
    // is tried next.
    if (OvApp* pApp = OvGetApp())
        pFiles = dynamic_cast<OvFileManager*>(pApp->GetCachedManager(OvCached_File));
    if (!pFiles)
        pFiles = OvFileManager::Get();
    return pFiles ? pFiles->GetPreferencesFolder() : OvString();
}
