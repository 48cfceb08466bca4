#pragma once
// HLSLBuilder::OvShader_Ocean: the ocean definition: the uber build with two scrolled normal-map
// layers and its own cube-environment blending; no shadow-map pass.
//
// Ownership: one static object (HLSLBuilder::OvShader_Ocean) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Ocean". Thread: main thread. Errors: none.
#include "render/gl/OvShader_Default3D.h"

namespace HLSLBuilder
{
class OvShader_Ocean : public OvShader_Default3D
{
public:
    OvShader_Ocean() : OvShader_Default3D("HLSLBuilder::OvShader_Ocean") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
    void WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc) override;
    void WriteNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc) override;
    void WriteUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc) override;
    void WriteUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc) override;
    void WriteClipSpacePosition(ShaderFrag& rFrag, const ShaderBuildDesc& desc) override;
};
extern class OvShader_Ocean OvShader_Ocean;
}  // namespace HLSLBuilder
