/*
 * Builds the singleton thread manager and starts threads for other managers. AddThread numbers,
 * names and lists a thread before starting it, and takes it off the list again when the start
 * fails. The render worker lives from the constructor until Close or the destructor, whichever
 * comes first.
 */
#include "runtime/OvThreadManager.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "runtime/OvApp.h"
#include "runtime/OvThreadBase.h"
#include "runtime/OvThreadWorkerProcessor.h"

OvNodeBase* OvThreadManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewThreadManager()
{
    return new OvThreadManager;
}
}  // namespace

OV_RTTI OvThreadManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvThreadManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OVTM"), 0, 264, &OvThreadManager::s_pInstance, &NewThreadManager);

OvThreadManager* OvThreadManager::Get()
{
    // The slot is typed as a plain node, so the cast also answers null when it holds some other
    // class.
    return dynamic_cast<OvThreadManager*>(s_pInstance);
}

OvThreadManager::OvThreadManager()
{
    SetName("OvThreadManager");
    m_iPriority = OV_THREAD_MANAGER_PRIORITY;
    m_uiProcessorCount = OV_PROCESSOR_COUNT;
    OvResetFrameBufferIndex();
    m_pRenderWorker = new OvThreadWorkerProcessor(this);
}

OvThreadManager::~OvThreadManager()
{
    delete m_pRenderWorker;
    m_pRenderWorker = nullptr;
}

void OvThreadManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class that reports its own record does not get this attribute, but the class flag
    // and category below are set regardless.
    if (pRoot && GetRtti() == &s_Rtti)
    {
        OvAttributeType type;
        InitAttributeType(type, ATTR_TYPE_U32, 0, 0x7FFFFFFFu);
        // A plain unsigned kind gets the full range from the initialiser; this one is narrower.
        type.m_Max = 0x7FFFFFFFu;
        pRoot->AddAttribute("m_uiUseExtraProcessors", type, &m_uiUseExtraProcessors);
    }
    s_Rtti.m_iClassFlagA = 0;
    s_Rtti.m_pcCategory = "Core";
}

int OvThreadManager::Open()
{
    if (OvApp* pApp = OvGetApp())
        pApp->JoinUpdateList(this);

    // Neither switch is on in this program; no CPU-worker class exists, so the
    // CPU-worker count stays 0.
    if (UseGpuThread && m_uiProcessorCount > 1 && m_pRenderWorker)
    {
        OvString name;
        name.Format("W: %d: (GPU)", m_iThreadCounter);
        m_pRenderWorker->SetName(name);
        m_pRenderWorker->m_iIndex = m_iThreadCounter;
        ++m_iThreadCounter;
        // Set before the start, because the worker's Run leaves its loop once it reads 0.
        m_pRenderWorker->m_bRunning.store(1);
        m_pRenderWorker->StartPlatformThread();
    }
    return 1;
}

void OvThreadManager::Close()
{
    // The base's Close may still stop the render worker, so it has to run before the delete.
    OvThreadManagerBase::Close();
    delete m_pRenderWorker;
    m_pRenderWorker = nullptr;
}

int OvThreadManager::AddThread(OvThreadBase* pThread, const OvString& name, int32_t iValue)
{
    if (!pThread)
        return 0;
    // Refused before the index, name and owner of a live thread are overwritten or it is listed
    // twice.
    if (pThread->IsStarted())
    {
        std::fprintf(stderr, "AddThread: thread %s is already started\n", pThread->GetName());
        return 0;
    }
    pThread->m_iIndex = m_iThreadCounter;
    OvString threadName;
    // With the counter at 3 and the name "Loader", the thread becomes "W: 3: Loader" with index 3;
    // a failed start still uses up its number.
    threadName.Format("W: %d: %s", m_iThreadCounter, name.GetCString());
    pThread->SetName(threadName);
    ++m_iThreadCounter;
    pThread->m_pOwner = this;
    {
        // The guard's scope ends before the start, because RemoveThread on the failure path takes
        // m_Lock too.
        OvSpinLockGuard guard(m_Lock);
        m_Threads.Append(static_cast<void*>(pThread));
    }
    // A failed start clears m_bRunning, which makes a later Stop return before it reaches
    // RemoveThread, so the entry has to be removed here.
    if (!pThread->StartPlatformThread())
    {
        // Reported by the start; the owner carries on without its thread.
        RemoveThread(pThread);
        pThread->m_pOwner = nullptr;
        return 0;
    }
    return 1;
}
