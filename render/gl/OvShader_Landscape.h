#pragma once
// HLSLBuilder::OvShader_Landscape: the landscape definition: the uber build with its own layered
// texture blending.
//
// Ownership: one static object (HLSLBuilder::OvShader_Landscape) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Landscape". Thread: main thread. Errors: none.
#include "render/gl/OvShader_Default3D.h"

namespace HLSLBuilder
{
class OvShader_Landscape : public OvShader_Default3D
{
public:
    OvShader_Landscape() : OvShader_Default3D("HLSLBuilder::OvShader_Landscape") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
    void WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc) override;
};
extern class OvShader_Landscape OvShader_Landscape;
}  // namespace HLSLBuilder
