#pragma once
// HLSLBuilder::OvShader_Refract: the refraction definition: the uber build, then the last texture and
// UV numbers written into the body.
//
// Ownership: one static object (HLSLBuilder::OvShader_Refract) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Refract". Thread: main thread. Errors: none.
#include "render/gl/OvShader_Default3D.h"

namespace HLSLBuilder
{
class OvShader_Refract : public OvShader_Default3D
{
public:
    OvShader_Refract() : OvShader_Default3D("HLSLBuilder::OvShader_Refract") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
};
extern class OvShader_Refract OvShader_Refract;
}  // namespace HLSLBuilder
