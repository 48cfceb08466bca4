#include "render/gl/OvShader_Water.h"

#include <algorithm>

#include "render/gl/OvShader.h"
#include "render/gl/OvShaderBuildDesc.h"

namespace HLSLBuilder
{
class OvShader_Water OvShader_Water;

void OvShader_Water::Build(const char* pcTemplate, OvShader* pShader)
{
    // Water is always lit per pixel; the shader's own key stays as it is.
    uint32_t auiKey[8] = {};
    if (pShader)
        std::copy(std::begin(pShader->m_Key.m_auiWords), std::end(pShader->m_Key.m_auiWords), auiKey);
    auiKey[0] |= (1u << 8) | (1u << 9);
    ShaderBuildDesc desc;
    desc.InitFromKey(auiKey);
    desc.m_pShader = pShader;
    BuildUberShader(pcTemplate, desc);
}
}  // namespace HLSLBuilder
