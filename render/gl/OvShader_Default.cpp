/*
 * Copies the template into the shared body, empty for null, then scans it for constants.
 */
#include "render/gl/OvShader_Default.h"

#include "core/OvString.h"

namespace HLSLBuilder
{
class OvShader_Default OvShader_Default;

void OvShader_Default::Build(const char* pcTemplate, OvShader* pShader)
{
    ShaderBody() = pcTemplate ? pcTemplate : "";
    ScanShaderConstantUsage(this, pShader);
}
}  // namespace HLSLBuilder
