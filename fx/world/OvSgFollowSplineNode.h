#pragma once
// OvDefFollowSplineNode ('OXFS') and OvSgFollowSplineNode ('OXFs'): a flight
// along the cubic Bezier through four control points over FlightTime seconds,
// started by Trigger. During the flight it can carry an instance of a spawn
// definition along the curve (turned along it on request) and draw a short
// camera-facing tracer behind the current point; at the end it can disable or
// remove the carried instance, make an end-spawn instance at the last point
// and remove that one after a wait. With Tracer set the control points come at
// the start of each flight from the node's transform children and four named
// nodes, each with a random offset; otherwise from CPA to CPD as authored.
// A FlightTime of 0 or below (or not a number) ends the flight in its first
// update, on D. Without all four named control-point nodes the carried instance
// is moved but not turned; a node without a parent spawns nothing.
//
// Ownership: nodes of the sfx manager. The definition holds counted references
// to the nodes it resolved by name (kept until its DeleteRuntimeData, looked up
// again at each start while missing); the instance holds counted references to
// the carried and end-spawned instances, removed from the scene by its
// DeleteRuntimeData and destructor. Thread: main thread. Errors: none are
// reported; names that find nothing leave their point, spawn or material out.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"

class OvDefMaterialNode;

// m_uiFlags.
inline constexpr uint32_t OV_FS_TRACER = 0x1u;
inline constexpr uint32_t OV_FS_SPAWN_INST = 0x2u;
inline constexpr uint32_t OV_FS_SPEED_COMPENSATION = 0x4u;
inline constexpr uint32_t OV_FS_DISABLE_SPAWNED_AT_END = 0x8u;
inline constexpr uint32_t OV_FS_CLEANUP_SPAWNED_AT_END = 0x10u;
inline constexpr uint32_t OV_FS_END_SPAWN_INST = 0x20u;
inline constexpr uint32_t OV_FS_END_SPAWN_CLEANUP = 0x40u;
inline constexpr uint32_t OV_FS_ORIENT_SPAWN_ON_CURVE = 0x80u;

inline constexpr uint32_t OV_FS_TRACER_POINTS = 5;
inline constexpr uint32_t OV_FS_TRACER_VERTICES = 12;

class OvDefFollowSplineNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefFollowSplineNode)

public:
    ~OvDefFollowSplineNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Empties the control-point names, radii and their nodes, and the spawn and
    // end-spawn names and definitions. The instances stay.
    void DeleteRuntimeData() override;
    // Looks up every reference still missing whose name is set: the control-point
    // nodes (transform instances), the spawn definition, the tracer material and
    // the end-spawn definition (transform definitions).
    void ResolveReferences();
    // The held tracer material (looked up while missing), else the material
    // manager's default; null when both are missing.
    OvDefMaterialNode* GetTracerMaterial();
    bool HasFlag(uint32_t uiFlag) const { return (m_uiFlags & uiFlag) != 0; }

    uint32_t m_uiFlags = 0;
    OvString CPUid[4];
    OvSgTransformNode* m_apControlNodes[4] = {};   // counted
    OvString SpawnDefUid;
    OvDefTransformNode* m_pSpawnDef = nullptr;     // counted
    float FlightTime = 1.0f;                        // seconds
    float TracerThickness = 1.0f;                   // half width, world units
    float CPRandRadius[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    OvString TracerMaterial;
    OvDefMaterialNode* m_pTracerMaterial = nullptr; // counted
    float TracerLength = 1.0f;                      // curve parameter units
    OvString EndSpawnDefUid;
    OvDefTransformNode* m_pEndSpawnDef = nullptr;  // counted
    float EndSpawnCleanupWait = 1.0f;               // seconds
    OvRGBA TracerCol{0x80, 0x80, 0x80, 0x80};

private:
    void ReleaseReferences();
};

class OvSgFollowSplineNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgFollowSplineNode)

public:
    // Removes the carried and end-spawned instances from the scene.
    ~OvSgFollowSplineNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Removes the carried and end-spawned instances, then the transform node's part.
    void DeleteRuntimeData() override;
    // The transform node's reset, then t = 0 and no flight; the spawned
    // instances, timer and control points stay. 1.
    int Reset(OvMessage* pMessage) override;
    // Enables the node for update and render and starts a flight unless one is
    // under way. 1.
    int Trigger(OvMessage* pMessage) override;
    void Update() override;
    void Render() override;
    void DebugRender() override;

    OvDefFollowSplineNode* GetFollowDefinition() const;
    void StartFlight();
    // The curve point at s.
    OvVector3 EvaluateCurve(float s) const;
    // The step factor of speed compensation at t.
    float SpeedFactor(float t) const;

    uint32_t IgnoreDefControlPoints = 0;
    OvVector3 CPA, CPB, CPC, CPD;
    float m_fT = 0.0f;
    OvVector3 m_aRibbon[OV_FS_TRACER_VERTICES];
    float m_afRibbonUv[2 * OV_FS_TRACER_VERTICES] = {};
    OvVector3 m_aTracer[OV_FS_TRACER_POINTS];   // newest (the current point) first
    OvSgNode* m_pCarried = nullptr;             // counted
    uint32_t m_bFlying = 0;
    float m_fRate = 0.0f;                       // 1 / FlightTime at the start
    OvSgNode* m_pEndSpawned = nullptr;          // counted
    float m_fCleanupTimer = 0.0f;               // seconds

private:
    // The world position of a control-point source plus a random offset of radius R.
    static OvVector3 WithOffset(const OvVector3& position, float R);
    void EndFlight(OvDefFollowSplineNode& rDef);
    void OrientCarried(OvDefFollowSplineNode& rDef, OvSgTransformNode& rCarried, const OvVector3& P);
    static void RemoveInstance(OvSgNode*& rpNode);
};
