#pragma once
// The gadget classes of the gadget manager (OvGadgetManager):
// - OvDefGridNode ('OGGD'): the reference grid, a code-built line mesh on the
//   ground (fine and coarse squares, two thick axis markers) on
//   "Ov_Material_Debug_3D";
// - OvDefCube ('OGGC'): a box mesh of "Dimensions" on "Ov_Material_OvROS_Tex3D";
// - OvSgGadNode ('OGGI'): the instance of both; it never submits its mesh;
// - OvDefControllerNode ('OGCD') and OvSgControllerNode ('OGCI'): placed under a
//   render node, the controller walks that node over the ground with the first
//   game pad, turns it to face its way and hangs it under the area it stands in
//   (or the default scene, tinted red, outside every area).
//
// Ownership: counted nodes; a definition holds its mesh resource as its
// associated node, each mesh packet holds its material. Thread: main thread.
// Errors: a cube of zero size builds no mesh (its CreateRuntimeData answers 0);
// the controller does nothing without a render-node parent.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvSgEntityNode.h"

class OvResEntity;

// Node extension flag of the grid's definition, resource and instances.
inline constexpr uint32_t OV_GADGET_EXT_FLAG = 0x1000u;
// Resource flag the grid sets before its upload.
inline constexpr uint32_t OV_GADGET_GRID_RESOURCE_FLAG = 0x80000u;
// Mesh sizes.
inline constexpr uint32_t OV_GRID_RESERVED_VERTICES = 620;
inline constexpr uint32_t OV_GRID_VERTICES = 616;
inline constexpr uint32_t OV_CUBE_VERTICES = 8;
inline constexpr uint32_t OV_CUBE_INDICES = 36;

class OvDefGridNode : public OvDefRuntimeEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefGridNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    void DeleteRuntimeData() override { OvDefNode::DeleteRuntimeData(); }
    int CreateRuntimeData() override { return BuildMesh(); }
    // An OvSgGadNode with the resource's boxes and material overrides, extension
    // flag 0x1000 and the definition's entity flags carried over; one reference.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // The 616-vertex line mesh; 1.
    int BuildMesh();
};

class OvDefCube : public OvDefRuntimeEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefCube)

public:
    OvDefCube();
    // The icon and "Dimensions".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override { OvDefNode::DeleteRuntimeData(); }
    int CreateRuntimeData() override { return BuildMesh(); }
    // An OvSgGadNode with the resource's boxes (zero boxes without one).
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // The 8-vertex, 12-triangle box; 0 and nothing built for a zero size.
    int BuildMesh();

    OvVector3 Dimensions{1.0f, 1.0f, 1.0f};   // full size along x, y and z
};

class OvSgGadNode : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvSgGadNode)

public:
    // The icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A gadget's mesh is never submitted.
    void Render() override {}
};

class OvDefControllerNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefControllerNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // An OvSgControllerNode; one reference.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgControllerNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgControllerNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    void Render() override {}
    // Re-attaches the parent render node to its area (or the default scene) and
    // moves it with the first pad at the overlay's CameraMoveSpeed.
    void Update() override;
};
