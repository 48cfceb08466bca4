#pragma once
// HLSLBuilder::OvShader_Water: the water definition: the uber build, always lit per pixel.
//
// Ownership: one static object (HLSLBuilder::OvShader_Water) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_Water". Thread: main thread. Errors: none.
#include "render/gl/OvShader_Default3D.h"

namespace HLSLBuilder
{
class OvShader_Water : public OvShader_Default3D
{
public:
    OvShader_Water() : OvShader_Default3D("HLSLBuilder::OvShader_Water") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
};
extern class OvShader_Water OvShader_Water;
}  // namespace HLSLBuilder
