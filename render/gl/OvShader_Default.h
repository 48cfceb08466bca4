#pragma once
// HLSLBuilder::OvShader_Default: the definition of the fixed programs (2D,
// post-process, blits): the body is the template text unchanged.
//
// Ownership: one static object (HLSLBuilder::OvShader_Default) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Default". Thread: main thread. Errors: none.
#include "render/gl/OvShaderSource.h"

namespace HLSLBuilder
{
class OvShader_Default : public OvShaderDefinitionBase
{
public:
    OvShader_Default() : OvShaderDefinitionBase("HLSLBuilder::OvShader_Default") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
};
extern class OvShader_Default OvShader_Default;
}  // namespace HLSLBuilder
