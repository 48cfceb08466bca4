#pragma once
// HLSLBuilder::OvShader_Default3D: the uber-shader definition of most 3D
// geometry. Its five hook operations let a derived definition replace one piece
// of the uber shader; the defaults forward to the shared emitters.
//
// Ownership: one static object (HLSLBuilder::OvShader_Default3D) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Default3D". Thread: main thread. Errors: none.
#include "render/gl/OvShaderSource.h"

namespace HLSLBuilder
{
class ShaderFrag;
class ShaderBuildDesc;

class OvShader_Default3D : public OvShaderDefinitionBase
{
public:
    OvShader_Default3D() : OvShaderDefinitionBase("HLSLBuilder::OvShader_Default3D") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;

    virtual void WriteTextureStages(ShaderFrag& rLightBaking, ShaderFrag& rBlend, const ShaderBuildDesc& desc);
    virtual void WriteNormalMapRead(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
    virtual void WriteUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
    virtual void WriteUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc);
    virtual void WriteClipSpacePosition(ShaderFrag& rFrag, const ShaderBuildDesc& desc);

    // Fills every fragment from the description, substitutes them into the
    // template and writes the body string and the shader's constant mask.
    void BuildUberShader(const char* pcTemplate, const ShaderBuildDesc& desc);

protected:
    explicit OvShader_Default3D(const char* pcName) : OvShaderDefinitionBase(pcName) {}
};
extern class OvShader_Default3D OvShader_Default3D;
}  // namespace HLSLBuilder
