#include "ui/OvVelaToolNode.h"

#include <algorithm>
#include <cstdlib>

#include "core/OV_RTTI.h"
#include "core/OvCString.h"
#include "core/OvMatrix44.h"
#include "core/OvStringIdHash.h"
#include "render/OvDisplayList.h"
#include "render/OvPrimBatcher.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvFileManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/SceneManager.h"
#include "ui/UiPackage.h"

OV_RTTI OvVelaToolNode::s_Rtti(OV_CLASS_KIND_NODE, "OvVelaToolNode", &OvSgNode::s_Rtti, OvMakeClassId("OSUN"), 0, 0,
                               &OvVelaToolManager::s_pInstance, &OvNewObject<OvVelaToolNode>);

OvVelaToolNode* g_pVelaToolNode = nullptr;
float g_fUiTickSeconds = 0.0f;

namespace
{
constexpr uint32_t kJobFlags = 0x5000000u;   // priority queue 5, served first
constexpr uint32_t kReservedJobs = 16;
// The longest frame the UI counts whole. A pop-up takes no input until its
// opening has played, so at two frames a second its half-second opening still
// takes half a second; a longer stall (a load) skips at most this much.
constexpr float kMaxFrameSeconds = 0.5f;

float TickOfRefreshMode(int32_t iMode)
{
    switch (iMode)
    {
    case 1:
        return 1.0f / 59.94f;
    case 2:
        return 1.0f / 50.0f;
    case 3:
        return 1.0f / 30.0f;
    default:
        return 1.0f / 60.0f;
    }
}

void FreePackageLocked(UiPackage*& rpPackage)
{
    if (!rpPackage)
        return;
    OvSpinLockGuard guard(ChunkHandlerLock);
    FreeUiPackage(rpPackage);
}
}  // namespace

// --- Job ------------------------------------------------------------------------------------

VelaToolFileJob::~VelaToolFileJob()
{
    OvNodeBase::Release(m_pRequest);
}

void VelaToolFileJob::Run()
{
    VelaToolFileJob* pJob = m_pSelf;
    pJob->m_pPackage = OpenUiPackage(pJob->m_Path, GetUiLanguageSuffix(pJob->m_iLanguageIndex));
    CheckUiPackage(pJob->m_pPackage);
    pJob->m_bReadDone.store(1, std::memory_order_release);
}

bool VelaToolFileJob::IsReadFinished() const
{
    return m_bReadDone.load(std::memory_order_acquire) != 0 || (m_pRequest && m_pRequest->IsDone());
}

// --- Node -----------------------------------------------------------------------------------

OvVelaToolNode::OvVelaToolNode()
{
    g_pVelaToolNode = this;
    CDrawLayer& layer = OvVelaToolManager::GetSceneManager().GetDefaultLayer();
    layer.m_fLayoutWidth = layer.m_fTargetWidth = 1280.0f;
    layer.m_fLayoutHeight = layer.m_fTargetHeight = 720.0f;
    layer.m_fVerticalMargin = 0.0f;
    m_FileJobs.m_ppItems = static_cast<void**>(std::calloc(kReservedJobs, sizeof(void*)));
    m_FileJobs.m_uiCapacity = m_FileJobs.m_ppItems ? kReservedJobs : 0;
    // Both on the main thread, before any package is requested: the loader
    // thread then only reads the handler map.
    RegisterDefaultChunkHandlers();
    RegisterCustomTextureHandler();
}

OvVelaToolNode::~OvVelaToolNode()
{
    while (m_FileJobs.GetCount() != 0)
    {
        VelaToolFileJob* pJob = GetJob(0);
        // Never destroy a job the loader thread may still run.
        if (!pJob->IsReadFinished() && pJob->m_pRequest)
            pJob->m_pRequest->Wait();
        FreePackageLocked(pJob->m_pPackage);
        m_FileJobs.RemoveAt(0);
        delete pJob;
    }
    GrowArrayFree(&m_FileJobs);
    if (g_pVelaToolNode == this)
        g_pVelaToolNode = nullptr;
}

VelaToolFileJob* OvVelaToolNode::AcquireFileJob(const char* pcPath)
{
    const char* pcText = pcPath ? pcPath : "";
    const uint32_t uiId = StringIdHash(pcText);
    for (uint32_t i = 0; i < m_FileJobs.GetCount(); ++i)
    {
        VelaToolFileJob* pJob = GetJob(i);
        if (pJob->m_uiPathId == uiId && StringCompareNoCase(pJob->m_Path.c_str(), pcText) == 0)
        {
            ++pJob->m_iRefCount;
            return pJob;
        }
    }
    auto* pJob = new VelaToolFileJob;
    pJob->m_pSelf = pJob;
    pJob->m_Path = pcText;
    pJob->m_uiPathId = uiId;
    pJob->m_uiRequestUpdate = m_uiUpdateCount;
    if (const OvApp* pApp = OvGetApp())
        pJob->m_iLanguageIndex = pApp->m_iLanguageIndex;
    m_FileJobs.Append(pJob);
    OvFileManager* pFiles = OvFileManager::Get();
    pJob->m_pRequest = pFiles ? pFiles->QueueLoad(pJob, "StarwakeVelaToolNode", kJobFlags) : nullptr;
    if (!pJob->m_pRequest)
        pJob->Run();   // no loader thread: read at once; it still links in a later frame
    return pJob;
}

void OvVelaToolNode::ReleaseFileJob(VelaToolFileJob* pJob)
{
    if (!pJob)
        return;
    if (pJob->m_iRefCount > 0)
        --pJob->m_iRefCount;
    if (pJob->m_iRefCount > 0)
        return;
    // A job still being read stays listed; the job pass finishes it.
    if (!pJob->IsReadFinished())
        return;
    for (uint32_t i = 0; i < m_FileJobs.GetCount(); ++i)
    {
        if (GetJob(i) == pJob)
        {
            FinishJob(i);
            return;
        }
    }
}

void OvVelaToolNode::FinishJob(uint32_t uiIndex)
{
    VelaToolFileJob* pJob = GetJob(uiIndex);
    FreePackageLocked(pJob->m_pPackage);
    m_FileJobs.RemoveAt(uiIndex);
    delete pJob;
}

void OvVelaToolNode::RunJobPass()
{
    ++m_uiUpdateCount;
    uint32_t i = 0;
    while (i < m_FileJobs.GetCount())
    {
        VelaToolFileJob* pJob = GetJob(i);
        if (!pJob->IsReadFinished())
        {
            ++i;
            continue;
        }
        if (pJob->m_iRefCount <= 0)
        {
            FinishJob(i);   // the last entry moves into slot i
            continue;
        }
        // Linked on the main thread, never in the frame of the request.
        if (!pJob->m_bLoaded.load(std::memory_order_relaxed) && m_uiUpdateCount >= pJob->m_uiRequestUpdate + 2)
        {
            {
                OvSpinLockGuard guard(ChunkHandlerLock);
                LinkUiPackage(pJob->m_pPackage);
            }
            pJob->m_bLoaded.store(1, std::memory_order_release);
        }
        ++i;
    }
}

uint32_t OvVelaToolNode::AdvanceTime(float fFrameSeconds)
{
    m_fTimeAccumulator += std::min(fFrameSeconds, kMaxFrameSeconds);
    if (g_fUiTickSeconds <= 0.0f)
    {
        const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        g_fUiTickSeconds = TickOfRefreshMode(pWindows ? pWindows->m_iRefreshMode : 0);
    }
    uint32_t uiTicks = 0;
    while (m_fTimeAccumulator >= g_fUiTickSeconds)
    {
        OvVelaToolManager::GetSceneManager().UpdateObjects();
        m_fTimeAccumulator -= g_fUiTickSeconds;
        ++uiTicks;
    }
    if (OvVelaToolManager* pManager = OvVelaToolManager::Get())
        pManager->GetLayoutView().TickUpdate();
    return uiTicks;
}

void OvVelaToolNode::Update()
{
    RunJobPass();
    // The frame's real time before pausing: screens animate while the game is
    // paused, and keep the wall clock's pace when frames are slow.
    float fSeconds = 0.0f;
    const OvApp* pApp = OvGetApp();
    if (const auto* pClock = pApp ? dynamic_cast<const OvClockManagerBase*>(pApp->GetCachedManager(OvCached_Clock))
                                  : nullptr)
        fSeconds = pClock->m_fRealFrameTime * pClock->m_fTimeScale;
    AdvanceTime(fSeconds);
}

void OvVelaToolNode::Render()
{
    if (!m_bVisible)
        return;
    if (const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        pWindows && (pWindows->m_bWindowNotDrawing || pWindows->m_bDrawingOff))
        return;
    // The back buffer the UI draws into is stretched onto the player's window
    // when presented: the layout keeps its proportions when its scale is made
    // for the window's shape. A window opened or resized since the view started
    // gets its scale now, before anything is laid out.
    if (const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
    {
        uint32_t uiWidth = pWindows->DefaultTargetWidth, uiHeight = pWindows->DefaultTargetHeight;
        uint32_t uiShownWidth = 0, uiShownHeight = 0;
        if (pWindows->GetPresentedSize(uiShownWidth, uiShownHeight) && uiShownWidth && uiShownHeight)
        {
            uiWidth = uiShownWidth;
            uiHeight = uiShownHeight;
        }
        GetUiLayoutView().FollowTarget(uiWidth, uiHeight);
    }
    OvPrimBatcher* pBatcher = OvGetPrimBatcher();
    pBatcher->SetTransform(OvMatrix44::Identity);
    pBatcher->SetClipRect(nullptr);
    OvVelaToolManager::GetSceneManager().Draw();
    pBatcher->SetClipRect(nullptr);
    // The entry's draw does nothing: the geometry reaches the screen through the
    // prim manager's own submission.
    if (OvDisplayListEntry* pEntry = OvAllocateDisplayListEntry())
    {
        pEntry->m_pNode = this;
        OvSubmitDisplayListEntry(RenderList_Default_Opaque, pEntry);
    }
}
