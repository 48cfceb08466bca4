#pragma once
// The fit of one shadow cascade: the slice of the view between two split
// distances is boxed, given a radius, and a light camera placed 50 units back
// along the light from the slice's centre, snapped to whole texels so that small
// camera moves do not make the shadow edges crawl. Pure arithmetic in 32-bit
// floats; the shadow manager applies the result to the cascade's light camera.
// Ownership: plain values. Thread: any. Errors: none; degenerate input gives
// zero sizes and identity rows.
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"

inline constexpr float OV_CASCADE_EYE_DISTANCE = 50.0f;
inline constexpr float OV_CASCADE_SNAP_TEXELS = 512.0f;

struct OvCascadeFitResult
{
    float m_fRadius = 0.0f;         // R: three times the slice box's half diagonal
    float m_fOrthoSize = 0.0f;      // S = 2R
    OvVector3 m_WorldCentre;        // C
    OvMatrix44 m_LightBasis;        // rows right, up, forward (towards the light)
    OvVector3 m_Target;             // the snapped centre
    OvVector3 m_Eye;                // m_Target - 50 F
    OvMatrix44 m_CameraLocal;       // the light camera's rows and eye
};

// view and projection are the active camera's; fNear and fFar the split
// distances of the slice; direction points from the scene towards the light;
// pSunWorld, when set, gives the light basis rows instead.
OvCascadeFitResult OvFitCascadeVolume(const OvMatrix44& view, const OvMatrix44& projection, float fNear, float fFar,
                                      const OvVector4& direction, const OvMatrix44* pSunWorld);

// World space to quadrant i of the cascaded map (0, 1, 2): diagonal 0.25, 0.25,
// 0.5, 1 and the quadrant's centre in the translation row.
OvMatrix44 OvCascadeAtlasMatrix(unsigned uiCascade);
