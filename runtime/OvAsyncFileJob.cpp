#include "runtime/OvAsyncFileJob.h"

#include "core/OvDefNode.h"
#include "core/OvSpinLock.h"
#include "runtime/OvFileManagerBase.h"

OvAsyncFileJob::OvAsyncFileJob() = default;

OvAsyncFileJob::~OvAsyncFileJob()
{
    SetAttachNode(nullptr);
    SetParent(nullptr);
}

void OvAsyncFileJob::SetParent(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pParent, pNode);
}

void OvAsyncFileJob::SetAttachNode(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pAttachNode, pNode);
}

int OvAsyncFileJob::Wait()
{
    for (;;)
    {
        const int32_t iState = GetState();
        // Nothing will ever move a job that was not queued: waiting would never end.
        if (iState == OV_JOB_CONSTRUCTED || iState == OV_JOB_FILLING)
            return 0;
        if (IsDone())
            return 1;
        // The rest of a definition request runs on the main thread; when that is
        // the thread waiting here, it has to do that work itself.
        if (m_pFileManager && m_pFileManager->IsMainThread())
            m_pFileManager->RunMainThreadSteps();
        OvThreadYield();
    }
}
