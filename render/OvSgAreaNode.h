#pragma once
// OvSgAreaNode: an area instance, a zone of a level whose scene-graph subtree
// holds what lies inside it. It draws its own geometry as an entity; its update
// traversal updates the subtree children first and itself last, gated for an
// area with portals on having been seen through a portal, and may post that
// update as a job to a worker; its render traversal re-centres a sky box on the
// active camera and hands an area with portals to the portal system, which draws
// it (and what it sees through its portals) through RenderThroughPortal.
//
// Base flags with a meaning for areas: 0x200 visible this frame, 0x400 seen
// through a portal (set at construction and by the portal system; nothing clears
// it), 0x1000 has portals (recomputed in every render traversal).
//
// Ownership: a counted node listed by the area manager. RemoveFromTree has the
// camera manager and the portal system drop their references to the area first.
// Thread: main thread; the update job runs at the frame's join step.
// Errors: nothing is reported.
#include <cstdint>

#include "render/OvSgEntityNode.h"

class OvDefAreaNode;
class OvThreadBase;

inline constexpr uint32_t OV_AREA_VISIBLE = 0x00000200u;
inline constexpr uint32_t OV_AREA_SEEN_THROUGH_PORTAL = 0x00000400u;
inline constexpr uint32_t OV_AREA_HAS_PORTALS = 0x00001000u;
inline constexpr uint32_t OV_AREA_BASE_CONSTRUCTION = 0x08000000u;  // set at construction; no reader
inline constexpr uint32_t OV_AREA_EXT_CONSTRUCTION = 0x00000100u;   // set at construction with 0x200

class OvSgAreaNode : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvSgAreaNode)

public:
    // Entity defaults, base 0x400, 0x1000, 0x08000000, ext 0x100 and 0x200.
    OvSgAreaNode();
    ~OvSgAreaNode() override;

    // "SkyBox".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Links the area's portals through the portal system; answers 1. The
    // transform and entity versions are not run, so InheretTransform stays off.
    int CreateRuntimeData() override;
    // The camera manager's and the portal system's DetachArea, then the
    // transform node's removal with the same arguments.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // The update job's body: RunUpdateJob.
    void Run(OvThreadBase* pThread) override { RunUpdateJob(); }
    void UpdateTree(uint32_t uiMask) override;
    void VisitRender(uint32_t uiMask) override;
    // 1 when the point lies in the first bounds record, boundaries included.
    int ContainsPoint(const OvVector3& point) override;

    // --- Area operations ----------------------------------------------------------------
    // Called by the portal system for an area it found visible: draws the area like
    // a render node (no sibling walk).
    virtual void RenderThroughPortal(uint32_t uiMask);
    // The subtree update, children first, then the area (see the .cpp).
    void RunUpdateJob();

    OvDefAreaNode* GetAreaDefinition() const;

    // --- Fields --------------------------------------------------------------------------
    uint32_t SkyBox = 0;            // 1: re-centred on the active camera every frame
    uint32_t m_uiUpdateMask = 0;    // the mask of the last update traversal

private:
    // Step 6 of the render traversal; bResetVisible re-sets 0x200 from 0x1000.
    void DrawAsRenderNode(uint32_t uiMask, bool bResetVisible);
};
