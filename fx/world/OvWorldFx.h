#pragma once
// What the world effects share: the normalise rule, the cubic Bezier, the
// camera-facing cross product of ribbons, saturating colour conversions, the
// window and clock tests they make before drawing or advancing, the engine
// generator's unit float, the material fallback chain and the submission of a
// camera-facing strip of vertex pairs.
//
// Ownership: the material cache passed in holds one counted reference, which
// the caller releases. Thread: main thread. Errors: nothing is reported; a
// missing manager, window or camera gives the neutral answer each function names.
#include <cstdint>

#include "core/OvRGBA.h"
#include "core/OvVector3.h"

class OvAttribute;
class OvDefMaterialNode;
class OvNodeBase;
class OvString;
class OvMatrix44;
class OvSgCameraNode;

// The material the lightning family falls back to; the sfx manager makes it.
inline constexpr const char* OV_FX_LIGHTNING_MATERIAL = "Ov_SfxDefaultMaterial_Lightning";
// Display-list queues the world effects draw into.
inline constexpr uint32_t OV_FX_LIST_DEFAULT_ALPHA = 3;    // "RenderList_Default_Alpha"
inline constexpr uint32_t OV_FX_LIST_POST_PROJECTOR = 31;  // "RenderList_Post_Projector"

// Divides by the length when it is above 1.1920929e-7; a shorter vector is left
// as it is. Answers the vector.
OvVector3 OvFxNormalise(const OvVector3& v);
// uiBase to the power uiExponent in unsigned arithmetic (callers keep it in range).
uint32_t OvFxPower(uint32_t uiBase, uint32_t uiExponent);
// (1 - t)^3 p0 + 3 (1 - t)^2 t p1 + 3 t^2 (1 - t) p2 + t^3 p3.
OvVector3 OvFxBezier(const OvVector3& p0, const OvVector3& p1, const OvVector3& p2, const OvVector3& p3, float t);
// normalise(direction) x normalise(eye - point): the side of a ribbon facing the
// eye, not normalised itself.
OvVector3 OvFxFacingSide(const OvVector3& direction, const OvVector3& point, const OvVector3& eye);

// f x 255 saturated to 0..255 and truncated; NaN gives 0.
uint8_t OvFxColourByte(float f);
// f saturated to 0..4294967295 and truncated; NaN gives 0.
uint32_t OvFxSaturateUnsigned(double f);
// Four float channels (1.0 full) as a byte colour.
OvRGBA OvFxColour(const float* pfRgba);
// Four float channels mixed a x (1 - u) + b x u, as a byte colour.
OvRGBA OvFxMixColour(const float* pfA, const float* pfB, float u);
// Each byte of the colour times the intensity, truncated (the intensity is taken
// within 0..1).
uint32_t OvFxScaleColour(uint32_t uiWord, float fIntensity);

// Declares an effect attribute with the range arguments 0 and 0x7FFFFFFF,
// which the attribute initialiser keeps for every type word but the plain ones.
OvAttribute* OvFxDeclare(OvAttribute* pRoot, const char* pcName, uint32_t uiKind, void* pField);

// The window being drawn is a shadow map (window flag 0x4000).
bool OvFxDrawingShadowMap();
// The window being drawn is an auxiliary (off-screen) one (base flag 0x20000).
bool OvFxDrawingAuxiliary();
// Target width over target height of the window being drawn (1 without one).
float OvFxWindowAspect();
// The clock is paused and not on its single-step frame.
bool OvFxClockFrozen();
// The frame clock's scaled frame time in seconds (0 without a clock).
float OvFxFrameDelta();
// A float in [0, 1) from the engine generator's next word: (x >> 9) | 0x3F800000, minus 1.
float OvFxEngineUnitFloat();

// The active camera (null without one) and the position it sees from.
OvSgCameraNode* OvFxActiveCamera();
OvVector3 OvFxEyePosition();

// The material of an effect definition: rpCache when set; else the material of
// that name (case ignored) when pcName is not empty; else
// "Ov_SfxDefaultMaterial_Lightning"; else the material manager's default. The
// choice is stored in rpCache with a reference, so the search runs once.
OvDefMaterialNode* OvFxResolveMaterial(OvDefMaterialNode*& rpCache, const char* pcName = nullptr);
// The node-linking hook of an effect definition: a material node becomes the
// cached material and its name (or "NoName") the material name; other nodes
// are ignored.
void OvFxLinkMaterial(OvNodeBase* pNode, OvDefMaterialNode*& rpCache, OvString& rName);

// A triangle strip through n vertex pairs (2n vertices and indices): pair i is
// pEdges[2i] and pEdges[2i + 1] with UV (0, i / d) and (1, i / d), d = n - 1
// unless uiVDivisor names another, both in pColours[i] scaled by the
// intensity. Nothing is submitted for fewer than two pairs, without a prim
// manager or when the reservation is refused.
// Answers whether the strip was submitted.
bool OvFxSubmitPairStrip(OvDefMaterialNode* pMaterial, const OvVector3* pEdges, const OvRGBA* pColours,
                         uint32_t uiPairs, float fIntensity, uint32_t uiListCode, uint32_t uiVDivisor = 0);
