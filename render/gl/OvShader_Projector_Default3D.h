#pragma once
// HLSLBuilder::OvShader_Projector_Default3D: geometry that receives a projected texture; every stage is a straight copy.
//
// Ownership: one static object (HLSLBuilder::OvShader_Projector_Default3D) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Projector_Default3D". Thread: main thread. Errors: none.
#include "render/gl/OvShaderSource.h"

class OvString;

namespace HLSLBuilder
{
class OvShader_Projector_Default3D : public OvShaderDefinitionBase
{
public:
    OvShader_Projector_Default3D() : OvShaderDefinitionBase("HLSLBuilder::OvShader_Projector_Default3D") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
    // The build's last pass over the substituted body: inserted fragments may
    // carry the BRDF tokens, which a projector program has no use for; both
    // vanish (their delimiters stay).
    static void RemoveBrdfTokens(OvString& rBody);
};
extern class OvShader_Projector_Default3D OvShader_Projector_Default3D;
}  // namespace HLSLBuilder
