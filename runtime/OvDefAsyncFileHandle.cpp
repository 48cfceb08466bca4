/*
 * Carries out a queued definition request and manages the counted reference to its result. Run
 * finds the file manager, builds from the pending read or loads the file on the spot, and passes
 * the node to SetResult. TakeResult moves that reference out, after which the destructor has
 * nothing left to release.
 */
#include "runtime/OvDefAsyncFileHandle.h"

#include "core/OV_RTTI.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/OvFileManagerBase.h"

OV_RTTI OvDefAsyncFileHandle::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAsyncFileHandle", &OvDefNode::s_Rtti,
                                     OvMakeClassId("OVFH"), 0, 256, nullptr, nullptr);

OvDefAsyncFileHandle::OvDefAsyncFileHandle() : m_Tag("NoTag")
{
}

OvDefAsyncFileHandle::~OvDefAsyncFileHandle()
{
    SetResult(nullptr);
}

void OvDefAsyncFileHandle::SetResult(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pResult, pNode);
}

OvNodeBase* OvDefAsyncFileHandle::TakeResult()
{
    OvNodeBase* pResult = m_pResult;
    // Cleared without a release, because the field's reference now belongs to the caller.
    m_pResult = nullptr;
    return pResult;
}

OvFileManagerBase* OvDefAsyncFileHandle::GetFileManager() const
{
    if (m_Job.m_pFileManager)
        return m_Job.m_pFileManager;
    if (OvApp* pApp = OvGetApp())
        return dynamic_cast<OvFileManagerBase*>(pApp->GetCachedManager(OvCached_File));
    return nullptr;
}

OvNodeBase* OvDefAsyncFileHandle::Run()
{
    OvNodeBase* pResult = nullptr;
    if (OvFileManagerBase* pFiles = GetFileManager())
    {
        if (std::unique_ptr<OvPendingFileLoad> pPending = TakePendingLoad())
        {
            pResult = pFiles->BuildPendingLoad(this, std::move(pPending));
        }
        else
        {
            OvNodeBase* pParent = m_Job.m_pParent;
            OvNodeBase* pAttach = m_Job.m_pAttachNode;
            // Without the asynchronous flag the load runs here instead of queueing another
            // request. Parent and attach node go in as local copies, so the job's own fields stay
            // as queued.
            pResult = pFiles->RequestFileLoad(m_Job.m_FileName.GetCString(), m_Job.m_uiFlags & ~OV_LOAD_ASYNC,
                                              &pParent, &pAttach, nullptr);
        }
    }
    // The record keeps the node; the reference the load answered is handed to it.
    SetResult(pResult);
    // Must follow SetResult, which takes the record's own reference first.
    OvNodeBase::Release(pResult);
    if (!m_pResult)
        m_Job.SetState(OV_JOB_FAILED);
    return m_pResult;
}
