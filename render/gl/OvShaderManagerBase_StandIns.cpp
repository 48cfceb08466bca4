/*
 * Counts shader loads without building programs, and creates the manager on first use without ever
 * deleting it.
 */
#include "render/gl/OvShaderManagerBase_StandIns.h"

#include "render/gl/OvShaderManagerBase.h"

uint32_t OvShader::s_uiLoadCalls = 0;

int OvShader::Load(void*, void*, int)
{
    ++s_uiLoadCalls;
    return 0;
}

OvShaderManagerBase& OvGetShaderManager()
{
    static OvShaderManagerBase* s_pManager = new OvShaderManagerBase;
    return *s_pManager;
}
