#include "render/gl/OvGLRenderBackEnd.h"

#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"

OvGLRenderBackEnd::~OvGLRenderBackEnd()
{
    if (OvGetRenderBackEnd() == this)
        OvSetRenderBackEnd(nullptr);
}

void OvGLRenderBackEnd::EnablePolygonOffsetFill(int bEnable)
{
    CaptureRenderThread();
    if (bEnable)
        OvGL().Enable(GL_POLYGON_OFFSET_FILL);
    else
        OvGL().Disable(GL_POLYGON_OFFSET_FILL);
    CheckGLError();
}

void OvGLRenderBackEnd::SetPolygonOffset(float fFactor, float fUnits)
{
    CaptureRenderThread();
    OvGL().PolygonOffset(fFactor, fUnits);
    CheckGLError();
}

OvNodeBase* OvGLRenderBackEnd::GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat)
{
    if (puiWidth)
        *puiWidth = 0;
    if (puiFormat)
        *puiFormat = 0;
    return nullptr;
}

OvNodeBase* OvGLRenderBackEnd::GetProjectedShadowTexture(uint32_t, uint32_t* puiWidth)
{
    if (puiWidth)
        *puiWidth = 0;
    return nullptr;
}
