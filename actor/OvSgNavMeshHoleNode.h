#pragma once
// OvSgNavMeshHoleNode ('ONHS'): a nav-mesh hole. While active it blocks every
// polygon of one navigation mesh whose centre lies within RadiusMul x the
// definition's Radius of its world position (the first mesh in the manager's
// load order with such a polygon), and lifts the blocks when it is switched off
// or moves. The nav-mesh manager switches it each frame by its frame stamp;
// Trigger and StopTrigger switch it too. Blocks are counted per polygon, so
// overlapping holes combine.
//
// Ownership: reference counted like every instance; its manager is the nav-mesh
// manager. It keeps a plain pointer to its mesh, which the mesh's runtime-data
// release and the manager's DeleteRuntimeData clear (ForgetMesh) so that no
// unblock goes through a freed mesh. Thread: main thread. Errors: none.
#include <cstdint>
#include <vector>

#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"

class OvResNavMesh;

class OvSgNavMeshHoleNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgNavMeshHoleNode)
public:
    OvSgNavMeshHoleNode() = default;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The transform node's reset, then stamp 0, active, dirty, not applied, no
    // mesh, no polygons; the blocks are not lifted (the manager's reset does it).
    int Reset(OvMessage* pMessage) override;
    // Three white circles of the radius around the position, 32 segments each.
    void DebugRender() override;
    void Update() override;
    void OnAttributesChanged(int iReason) override;
    int Trigger(OvMessage* pMessage) override;
    int StopTrigger(OvMessage* pMessage) override;

    void SetActive(bool bActive);
    uint32_t GetFrameStamp() const { return m_uiFrameStamp; }
    // Forgets the mesh without unblocking: no mesh, no polygons, not applied, dirty.
    void ForgetMesh();
    const OvResNavMesh* GetMesh() const { return m_pMesh; }
    const std::vector<int32_t>& GetPolygons() const { return m_Polygons; }
    bool IsActive() const { return m_uiActive != 0; }
    bool IsApplied() const { return m_uiApplied != 0; }
    // How many times the polygons were collected (for tests).
    uint32_t GetCollectionCount() const { return m_uiCollections; }
    float GetRadius() const;

    float RadiusMul = 1.0f;

private:
    OvVector3 GetPosition() const;
    bool HasMoved() const;
    void CollectPolygons();
    void BlockAll();
    void UnblockAll();
    // Step 3 of the update: when active and dirty, lift, collect and block again.
    void Recollect();

    uint32_t m_uiFrameStamp = 0;
    uint32_t m_uiActive = 1;
    uint32_t m_uiDirty = 1;
    uint32_t m_uiApplied = 0;
    OvVector3 m_vLastPosition;
    OvResNavMesh* m_pMesh = nullptr;   // no reference: see the file comment
    std::vector<int32_t> m_Polygons;
    uint32_t m_uiCollections = 0;
};
