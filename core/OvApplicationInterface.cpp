#include "core/OvApplicationInterface.h"

#include <cstring>

#include "core/OvNodeBase.h"

namespace
{
OvApplicationInterface* g_pApplication = nullptr;

int CopyPath(const char* pcPath, char* pcOut)
{
    if (!pcPath || !pcOut)
        return 0;
    size_t uiLength = strlen(pcPath);
    if (uiLength >= size_t(OV_PROJECT_PATH_SIZE))
        return 0;
    memcpy(pcOut, pcPath, uiLength + 1);
    return 1;
}
}  // namespace

OvApplicationInterface* OvGetApplication()
{
    return g_pApplication;
}

OvApplicationInterface* OvSetApplication(OvApplicationInterface* pApplication)
{
    OvApplicationInterface* pPrevious = g_pApplication;
    g_pApplication = pApplication;
    return pPrevious;
}

void OvApplicationInterface::NotifyAttributesChanged(OvNodeBase* pNode)
{
    if (pNode)
        pNode->OnAttributesChanged(0);
}

int OvApplicationInterface::MakeProjectRelativePath(const char* pcPath, char* pcOut)
{
    return CopyPath(pcPath, pcOut);
}

int OvApplicationInterface::ResolveProjectPath(const char* pcPath, char* pcOut)
{
    return CopyPath(pcPath, pcOut);
}
