#pragma once
// HLSLBuilder::OvShader_ProjectionPaint: paints a brush into a mesh's texture space, projected from a camera.
//
// Ownership: one static object (HLSLBuilder::OvShader_ProjectionPaint) used by the
// definition tables; the object hides the class name, so the type is written
// "class HLSLBuilder::OvShader_ProjectionPaint". Thread: main thread. Errors: none.
#include "render/gl/OvShaderSource.h"

namespace HLSLBuilder
{
class OvShader_ProjectionPaint : public OvShaderDefinitionBase
{
public:
    OvShader_ProjectionPaint() : OvShaderDefinitionBase("HLSLBuilder::OvShader_ProjectionPaint") {}
    void Build(const char* pcTemplate, OvShader* pShader) override;
};
extern class OvShader_ProjectionPaint OvShader_ProjectionPaint;
}  // namespace HLSLBuilder
