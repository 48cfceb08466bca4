#pragma once
// OvDefNavMeshNode ('ONDN'): the definition of a navigation mesh. A collision
// definition whose associated node is its OvResNavMesh; its class record names
// the definition base as parent and its manager is the nav-mesh manager. Each
// instance adds one static nav-mesh body over the mesh to a carrier body-instance
// node named after the definition without its numbered suffix, so meshes
// "Floor_0:0:1" and "Floor_0:0:2" share the carrier "Floor".
//
// Ownership: reference counted; holds its mesh as associated node. The carrier
// owns the bodies. Thread: main thread (instances and bodies are made there, also
// for asynchronous loads). Errors: none reported; a visibility mesh ("OV_PVS"
// in the name, any case) or a mesh without triangles gives no instance.
#include <cstddef>

#include "physics/OvDefCollisionNode.h"

class OvDefNavMeshNode : public OvDefCollisionNode
{
    OV_DECLARE_NODE_CLASS(OvDefNavMeshNode)
public:
    OvDefNavMeshNode() = default;
    void DeleteRuntimeData() override {}
    // A counted reference to the carrier that holds the new body, or null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// The carrier name of a definition name: without a trailing "_" digits ":" digits
// ":" digits (each run may be empty) whose "_" stands at 511 or earlier; else the
// name itself, at most 511 characters. pcOut holds uiSize bytes (512).
void StripNumberedSuffix(const char* pcName, char* pcOut, size_t uiSize);
