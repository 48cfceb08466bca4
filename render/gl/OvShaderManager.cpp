/*
 * Keeps the process's one shader manager and makes holders let go before the cached shaders are
 * deleted.
 */
#include "render/gl/OvShaderManager.h"

#include "render/gl/OvGLMaterialState.h"

namespace
{
OvShaderManager g_ShaderManager;
}  // namespace

OvShaderManager& OvGetShaderManager()
{
    return g_ShaderManager;
}

void OvShaderManager::Clear()
{
    OvForgetHeldShaders();
    OvShaderManagerBase::Clear();
}
