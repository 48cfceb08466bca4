// The file manager's loading by name, its six priority queues and the loader
// thread's loop, with the split of queued named requests: the loader thread reads,
// the main thread builds.
#include <cstring>
#include <memory>
#include <utility>

#include "core/OvDefNode.h"
#include "core/OvSpinLock.h"
#include "core/OvString.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvDocumentLoadInterface.h"
#include "runtime/OvFileManagerBase.h"
#include "runtime/OvThreadBase.h"
#include "runtime/OvThreadManager.h"

namespace
{
enum class LoadKind
{
    Image,
    Project,    // ".ZOV"
    Workspace,  // ".RUR"
};

// The extension is the text from the last '.' of the whole name (separators
// included) to its end, compared upper-cased.
LoadKind KindOfName(const char* pcName)
{
    const char* pcDot = pcName ? std::strrchr(pcName, '.') : nullptr;
    if (!pcDot)
        return LoadKind::Image;
    OvString extension(pcDot);
    extension.MakeUpper();
    if (extension.IsEqualCString(".ZOV"))
        return LoadKind::Project;
    if (extension.IsEqualCString(".RUR"))
        return LoadKind::Workspace;
    return LoadKind::Image;
}

OvDocumentLoadInterface* DocumentLoaderOf(OvCachedManager eWhich)
{
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvDocumentLoadInterface*>(pApp->GetCachedManager(eWhich)) : nullptr;
}

// The loader sleeps a further 20 ms every pass while the application has a
// thread manager (always, in the game).
bool HasThreadManager()
{
    if (OvApp* pApp = OvGetApp())
    {
        if (pApp->GetCachedManager(OvCached_Thread))
            return true;
    }
    return OvThreadManager::Get() != nullptr;
}

// What the loader thread read for a project or workspace.
class PendingDocumentLoad : public OvPendingFileLoad
{
public:
    PendingDocumentLoad(LoadKind eKind, std::unique_ptr<OvReadDocument> pRead)
        : m_eKind(eKind), m_pRead(std::move(pRead))
    {
    }
    LoadKind m_eKind;
    std::unique_ptr<OvReadDocument> m_pRead;
};

// What the loader thread read for a definition image: the checked and relocated
// image, or the root already loaded under the requested name.
class PendingImageLoad : public OvPendingFileLoad
{
public:
    ~PendingImageLoad() override { OvNodeBase::Release(m_pLoaded); }
    std::unique_ptr<OvDefImage> m_pImage;
    OvNodeBase* m_pLoaded = nullptr;  // counted
};

// A project or workspace, read and built on the calling thread, then the
// end-of-load step (and for a workspace the managers' linking).
OvNodeBase* BuildDocument(LoadKind eKind, const OvString& name, uint32_t uiFlags,
                          std::unique_ptr<OvReadDocument> pRead)
{
    OvDocumentLoadInterface* pLoader =
        DocumentLoaderOf(eKind == LoadKind::Project ? OvCached_Project : OvCached_Workspace);
    OvNodeBase* pNode = nullptr;
    if (pLoader)
    {
        OvNodeBase* pFirst = nullptr;
        OvNodeBase* pSecond = nullptr;
        pNode = pLoader->BuildDocument(name, uiFlags, std::move(pRead), &pFirst, &pSecond, 0);
    }
    if (OvDocumentLoadInterface* pWorkspaces = DocumentLoaderOf(OvCached_Workspace))
        pWorkspaces->FinishLoad();
    if (eKind == LoadKind::Workspace)
    {
        if (OvApp* pApp = OvGetApp())
            pApp->LinkManagers();
    }
    return pNode;
}

std::unique_ptr<OvReadDocument> ReadDocument(LoadKind eKind, const OvString& name, uint32_t uiFlags)
{
    OvDocumentLoadInterface* pLoader =
        DocumentLoaderOf(eKind == LoadKind::Project ? OvCached_Project : OvCached_Workspace);
    return pLoader ? pLoader->ReadDocument(name, uiFlags) : nullptr;
}

OvNodeBase* Deref(OvNodeBase** ppNode)
{
    return ppNode ? *ppNode : nullptr;
}
}  // namespace

// --- Requests ---------------------------------------------------------------------------------

OvDefAsyncFileHandle* OvFileManagerBase::QueueLoad(OvUserAsyncFileJob* pJob, const char* pcTag, uint32_t uiFlags)
{
    auto* pRecord = new OvDefAsyncFileHandle;
    pRecord->m_Job.m_pFileManager = this;
    pRecord->m_pUserJob = pJob;
    if (pcTag)
        pRecord->m_Tag = pcTag;
    pRecord->SetName("UserJob");
    pRecord->m_Job.SetState(OV_JOB_QUEUED);
    pRecord->AddRef();  // the loader's, released once the job has run
    pRecord->AddRef();  // the caller's
    QueueRecord(pRecord, uiFlags);
    return pRecord;
}

OvNodeBase* OvFileManagerBase::RequestFileLoad(const char* pcName, uint32_t uiFlags, OvNodeBase** ppParent,
                                               OvNodeBase** ppAttach, OvNodeBase** ppOut)
{
    if (uiFlags & OV_LOAD_ASYNC)
    {
        auto* pRecord = new OvDefAsyncFileHandle;
        pRecord->m_Job.m_pFileManager = this;
        pRecord->m_Job.SetState(OV_JOB_FILLING);
        pRecord->m_Job.m_FileName = pcName;
        pRecord->m_Job.m_uiFlags = uiFlags & ~OV_LOAD_ASYNC;
        pRecord->m_Job.SetParent(Deref(ppParent));
        pRecord->m_Job.SetAttachNode(Deref(ppAttach));
        pRecord->SetName(pcName);
        pRecord->m_Job.SetState(OV_JOB_QUEUED);
        pRecord->AddRef();  // the loader's, released once the request has finished
        pRecord->AddRef();  // the caller's
        QueueRecord(pRecord, uiFlags);
        return pRecord;
    }

    const LoadKind eKind = KindOfName(pcName);
    if (eKind != LoadKind::Image)
    {
        const OvString name(pcName);
        return BuildDocument(eKind, name, uiFlags, ReadDocument(eKind, name, uiFlags));
    }

    OvNodeBase* pRoot = nullptr;
    m_ImageLock.Lock();
    if (!(uiFlags & OV_LOAD_NO_REUSE))
        pRoot = FindDefNodeByName(pcName);
    if (!pRoot)
    {
        // A record that lives only for this call; no reference to it is ever taken.
        OvDefAsyncFileHandle request;
        request.m_uiExtFlags |= Bnf_Static;
        request.m_Job.m_pFileManager = this;
        request.m_Job.m_FileName = pcName;
        request.m_Job.m_uiFlags = uiFlags;
        request.m_Job.SetParent(Deref(ppParent));
        request.m_Job.SetAttachNode(Deref(ppAttach));
        request.m_Job.m_ppOut = ppOut;
        request.SetName(pcName);
        OnThreadCallback(&request);
        pRoot = request.TakeResult();
    }
    m_ImageLock.Unlock();
    return pRoot;
}

void OvFileManagerBase::OnThreadCallback(OvDefAsyncFileHandle* pRequest)
{
    if (!pRequest)
        return;
    OvDefImageRequest request;
    request.m_pcFileName = pRequest->m_Job.m_FileName.GetCString();
    request.m_uiFlags = pRequest->m_Job.m_uiFlags;
    request.m_pParent = pRequest->m_Job.m_pParent;
    request.m_pAttach = pRequest->m_Job.m_pAttachNode;
    request.m_ppOut = pRequest->m_Job.m_ppOut;
    OvDefImage image(this);
    OvNodeBase* pRoot = image.Load(request);
    pRequest->SetResult(pRoot);
    OvNodeBase::Release(pRoot);
}

// --- The loader thread --------------------------------------------------------------------------

void OvFileManagerBase::FileServiceLoop(OvThreadBase* pThread)
{
    if (!pThread)
        return;
    while (pThread->m_bRunning.load(std::memory_order_acquire) == 1)
    {
        OvThreadSleepMicroseconds(OV_LOADER_SLEEP_MICROSECONDS);
        // A stop asked for during the sleep leaves the queues to the destructor.
        if (pThread->m_bRunning.load(std::memory_order_acquire) != 1)
            break;
        ServeOneJob();
        if (HasThreadManager())
            OvThreadSleepMilliseconds(OV_LOADER_PASS_SLEEP_MILLISECONDS);
    }
    pThread->m_bExited.store(1, std::memory_order_release);
    if (pThread->m_pOwner)
        pThread->m_pOwner->OnThreadExit();
}

bool OvFileManagerBase::ServeOneJob()
{
    for (int iPriority = int(OV_LOAD_QUEUE_COUNT) - 1; iPriority >= 0; --iPriority)
    {
        OvDefAsyncFileHandle* pRecord = m_aQueues[iPriority].Pop();
        if (!pRecord)
            continue;
        // The queue node's reference comes with the record; the loader holds its own.
        OvNodeBase::Release(pRecord);
        RunQueuedJob(pRecord);
        return true;
    }
    return false;
}

void OvFileManagerBase::QueueRecord(OvDefAsyncFileHandle* pRecord, uint32_t uiFlags)
{
    if (s_bServeAtOnce)
        RunQueuedJob(pRecord);
    else
        m_aQueues[OvLoadPriorityOf(uiFlags)].Push(pRecord);
}

void OvFileManagerBase::RunQueuedJob(OvDefAsyncFileHandle* pRecord)
{
    pRecord->m_Job.SetState(OV_JOB_RUNNING);
    if (OvUserAsyncFileJob* pJob = pRecord->m_pUserJob)
    {
        pJob->Run();
        pRecord->m_pUserJob = nullptr;
        pRecord->m_Tag = "Done";
        pRecord->m_Job.SetState(OV_JOB_FINISHED);
        OvNodeBase::Release(pRecord);
        return;
    }
    // A named request: read here, build on the main thread, which also finishes
    // the record and drops the loader's reference.
    ReadForRequest(pRecord);
    m_MainStepLock.Lock();
    m_MainSteps.push_back(pRecord);
    m_MainStepLock.Unlock();
}

void OvFileManagerBase::ReadForRequest(OvDefAsyncFileHandle* pRecord)
{
    const OvString name = pRecord->m_Job.m_FileName;
    const uint32_t uiFlags = pRecord->m_Job.m_uiFlags;
    const LoadKind eKind = KindOfName(name.GetCString());
    if (eKind != LoadKind::Image)
    {
        pRecord->SetPendingLoad(std::make_unique<PendingDocumentLoad>(eKind, ReadDocument(eKind, name, uiFlags)));
        return;
    }

    auto pPending = std::make_unique<PendingImageLoad>();
    m_ImageLock.Lock();
    if (!(uiFlags & OV_LOAD_NO_REUSE))
        pPending->m_pLoaded = FindDefNodeByName(name.GetCString());
    if (!pPending->m_pLoaded)
    {
        pPending->m_pImage = std::make_unique<OvDefImage>(this);
        pPending->m_pImage->Read(name.GetCString());
    }
    m_ImageLock.Unlock();
    pRecord->SetPendingLoad(std::move(pPending));
}

// --- The main thread's half ---------------------------------------------------------------------

void OvFileManagerBase::Update()
{
    RunMainThreadSteps();
}

void OvFileManagerBase::RunMainThreadSteps()
{
    // One at a time, the lock released while a request is built: a build may
    // queue or wait for requests of its own.
    for (;;)
    {
        m_MainStepLock.Lock();
        if (m_MainSteps.empty())
        {
            m_MainStepLock.Unlock();
            return;
        }
        OvDefAsyncFileHandle* pRecord = m_MainSteps.front();
        m_MainSteps.pop_front();
        m_MainStepLock.Unlock();

        pRecord->Run();
        pRecord->m_Job.SetState(OV_JOB_FINISHED);
        OvNodeBase::Release(pRecord);  // the loader's
    }
}

uint32_t OvFileManagerBase::GetMainThreadStepCount() const
{
    m_MainStepLock.Lock();
    const uint32_t uiCount = uint32_t(m_MainSteps.size());
    m_MainStepLock.Unlock();
    return uiCount;
}

OvNodeBase* OvFileManagerBase::BuildPendingLoad(OvDefAsyncFileHandle* pRequest,
                                                std::unique_ptr<OvPendingFileLoad> pPending)
{
    if (!pRequest || !pPending)
        return nullptr;
    const OvString name = pRequest->m_Job.m_FileName;
    const uint32_t uiFlags = pRequest->m_Job.m_uiFlags;

    if (auto* pDocument = dynamic_cast<PendingDocumentLoad*>(pPending.get()))
        return BuildDocument(pDocument->m_eKind, name, uiFlags, std::move(pDocument->m_pRead));

    auto* pImage = dynamic_cast<PendingImageLoad*>(pPending.get());
    if (!pImage)
        return nullptr;
    OvNodeBase* pRoot = nullptr;
    m_ImageLock.Lock();
    if (pImage->m_pLoaded)
    {
        pRoot = pImage->m_pLoaded;
        pImage->m_pLoaded = nullptr;
    }
    // An earlier request may have built the same image since this one was read.
    else if (!(uiFlags & OV_LOAD_NO_REUSE) && (pRoot = FindDefNodeByName(name.GetCString())) != nullptr)
    {
    }
    else if (pImage->m_pImage && pImage->m_pImage->GetState() == OvImageReadState::Ready)
    {
        OvDefImageRequest request;
        request.m_pcFileName = name.GetCString();
        request.m_uiFlags = uiFlags;
        request.m_pParent = pRequest->m_Job.m_pParent;
        request.m_pAttach = pRequest->m_Job.m_pAttachNode;
        pRoot = pImage->m_pImage->Build(request);
    }
    m_ImageLock.Unlock();
    return pRoot;
}

void OvFileManagerBase::DropAllRequests()
{
    auto Drop = [](OvDefAsyncFileHandle* pRecord) {
        // What was read goes now, while the memory it came from is still ours.
        pRecord->TakePendingLoad();
        pRecord->m_pUserJob = nullptr;
        pRecord->m_Job.m_pFileManager = nullptr;
        pRecord->m_Job.SetState(OV_JOB_FINISHED);
        OvNodeBase::Release(pRecord);
    };
    for (int iPriority = int(OV_LOAD_QUEUE_COUNT) - 1; iPriority >= 0; --iPriority)
    {
        while (OvDefAsyncFileHandle* pRecord = m_aQueues[iPriority].Pop())
        {
            OvNodeBase::Release(pRecord);  // the queue node's
            Drop(pRecord);                 // the loader's
        }
        m_aQueues[iPriority].Empty();
    }
    for (;;)
    {
        m_MainStepLock.Lock();
        if (m_MainSteps.empty())
        {
            m_MainStepLock.Unlock();
            break;
        }
        OvDefAsyncFileHandle* pRecord = m_MainSteps.front();
        m_MainSteps.pop_front();
        m_MainStepLock.Unlock();
        Drop(pRecord);
    }
}
