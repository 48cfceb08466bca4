#pragma once
// OvDefNavMeshHoleNode ('ONHD'): the definition of a nav-mesh hole, a transform
// definition with the hole's "Radius" (metres, default 1.0, read at every
// collection of its instances). Its instances are OvSgNavMeshHoleNode.
//
// Ownership: reference counted; its manager is the nav-mesh manager.
// Thread: main thread. Errors: none.
#include "core/OvDefTransformNode.h"

class OvDefNavMeshHoleNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefNavMeshHoleNode)
public:
    OvDefNavMeshHoleNode() = default;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A hole instance attached without its children, with the definition's
    // transform; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float Radius = 1.0f;
};
