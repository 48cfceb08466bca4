#pragma once
// HLSLBuilder::OvShader_NrmGloss_CustomCarPaint: the custom paint definition: a
// gradient ramp by view angle, micro flakes, detail layers and a brightened cube
// environment.
//
// Ownership: one static object used by the definition tables; the object hides
// the class name, so the type is written
// "class HLSLBuilder::OvShader_NrmGloss_CustomCarPaint". Thread: main thread.
// Errors: none.
#include "render/gl/OvShaderSource.h"

namespace HLSLBuilder
{
class ShaderFrag;
class ShaderBuildDesc;

class OvShader_NrmGloss_CustomCarPaint : public OvShaderDefinitionBase
{
public:
    OvShader_NrmGloss_CustomCarPaint() : OvShaderDefinitionBase("HLSLBuilder::OvShader_NrmGloss_CustomCarPaint") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;

    virtual void WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc);
    virtual void WriteNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
    virtual void WriteUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
    virtual void WriteUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
};
extern class OvShader_NrmGloss_CustomCarPaint OvShader_NrmGloss_CustomCarPaint;
}  // namespace HLSLBuilder
