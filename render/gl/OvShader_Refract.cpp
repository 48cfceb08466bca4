#include "render/gl/OvShader_Refract.h"

#include <string>

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
class OvShader_Refract OvShader_Refract;

void OvShader_Refract::Build(const char* pcTemplate, OvShader* pShader)
{
    ShaderBuildDesc desc;
    desc.Init(pShader);
    BuildUberShader(pcTemplate, desc);

    // The refraction template numbers its screen texture and interpolator after
    // the material's own: the last stage and the UV count plus 2.
    ShaderBuildDesc second;
    second.Init(pShader);
    const std::string lastTexture = std::to_string(uint32_t(second.StageCount() - 1u));
    const std::string lastUV = std::to_string(uint32_t(second.UVStreamCount() + 2u));
    ShaderTokenEntry aTable[2];
    aTable[0].Set("OV_LAST_TEXTURE", lastTexture.c_str());
    aTable[1].Set("OV_LAST_UV_PLUS_1", lastUV.c_str());
    const std::string body = ShaderBody().GetCString();
    SubstituteShaderTokens(aTable, 2, OV_SHADER_INFIX_MARKER, OV_SHADER_INFIX_MARKER, body.c_str(), ShaderBody());
}
}  // namespace HLSLBuilder
