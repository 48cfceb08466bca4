#pragma once
// What the curve effects (arc strip, arc cylinder, tracers, follow-spline
// flight) share: the four width and fade profiles along a band, the rules that
// pinch its ends, the camera-facing side vectors scaled by the node's world
// scale, the band built through a run of points, the material lookup that is
// retried while the named material is missing, and the submission of a
// ready-made triangle strip.
//
// Ownership: the material cache passed in holds one counted reference, which
// the caller releases. Thread: main thread. Errors: nothing is reported; a
// missing manager or material gives the fallback each function names.
#include <cstdint>

#include "core/OvVector3.h"

class OvAttribute;
class OvDefMaterialNode;
class OvMatrix44;
class OvSgTransformNode;
class OvString;

// The factor of mode uiMode at t (0 at the head, 1 at the tail): 1 fades out
// (1 - t), 2 rises and falls (1 - (1 + sin(2 pi t + pi/2)) / 2), 3 fades in
// (t); 0 and any other value are constant (1).
float OvFxProfile(uint32_t uiMode, float t);
// The alpha byte of a point: fScale x the profile, truncated, for modes 1 to 3;
// ucKeep for every other mode.
uint8_t OvFxProfileAlpha(uint32_t uiMode, float t, float fScale, uint8_t ucKeep);
// Width modes 2 and 3 bring the head to a point, modes 1 and 2 the tail.
bool OvFxPinchesHead(uint32_t uiMode);
bool OvFxPinchesTail(uint32_t uiMode);

// The lengths of the first three rows of the matrix.
OvVector3 OvFxRowScale(const OvMatrix44& m);
// The side at an end point: normalise(normalise(along) x normalise(eye - point)),
// times the scale component by component.
OvVector3 OvFxEndSide(const OvVector3& along, const OvVector3& point, const OvVector3& eye, const OvVector3& scale);
// The side at an inner point q between its neighbours: the normalised mean of
// the sides of the segments q-next (seen from q) and prev-q (seen from prev),
// times the scale.
OvVector3 OvFxInnerSide(const OvVector3& prev, const OvVector3& q, const OvVector3& next, const OvVector3& eye,
                        const OvVector3& scale);
// Pair k of interleaved edges (first edge 2k, second 2k + 1): q +- fHalfWidth x side.
void OvFxSetPair(OvVector3* pEdges, uint32_t k, const OvVector3& q, const OvVector3& side, float fHalfWidth);

// The camera-facing band through n points (n >= 2) into 2n interleaved edges:
// the head pair with the end side of the first segment, full width or pinched
// by the mode; the tail pair likewise; each inner pair k with the inner side and
// the half-width fThickness x the profile at k / (n - 1).
void OvFxBuildBand(const OvVector3* pPoints, uint32_t n, const OvVector3& eye, const OvVector3& scale,
                   float fThickness, uint32_t uiScaleMode, OvVector3* pEdges);

// A target node held by name: a held node that has gone (deleted, out of the
// tree, or held by us alone) is dropped; while none is held and the name is not
// empty, the transform node of that name is looked up and held with a
// reference. Answers the node held, or null.
OvSgTransformNode* OvFxHoldTarget(OvSgTransformNode*& rpTarget, const OvString& name);
// Four named targets: each held one (OvFxHoldTarget) gives its world position
// to its control point; the others leave theirs as it was.
void OvFxFollowTargets(OvSgTransformNode** ppTargets, const OvString* pNames, OvVector3* pControl);
// Drops the four held targets.
void OvFxDropTargets(OvSgTransformNode** ppTargets);
// Declares the four names as "Target0" .. "Target3".
void OvFxDeclareTargets(OvAttribute* pRoot, OvString* pNames);

// The material an effect names: rpCache when held; else the material of that
// name (case ignored), held in rpCache with a reference; null while there is
// none, so the name is looked up again next time.
OvDefMaterialNode* OvFxNamedMaterial(OvDefMaterialNode*& rpCache, const OvString& name);
// The sfx manager's "Ov_SfxDefaultMaterial_Lightning", for this frame only (the
// material manager keeps it); null when it is missing.
OvDefMaterialNode* OvFxLightningMaterial();
// The material manager's default material (null without one).
OvDefMaterialNode* OvFxDefaultMaterial();

// A triangle strip of uiVertices vertices and indices, positions, colour words
// and UV pairs as given, uiVertices - 2 triangles. Nothing is submitted for
// fewer than three vertices, without a prim manager or when the reservation is
// refused. Answers whether it was submitted.
bool OvFxSubmitStrip(OvDefMaterialNode* pMaterial, const OvVector3* pPositions, const uint32_t* puiColours,
                     const float* pfUvs, uint32_t uiVertices, uint32_t uiListCode);
