#pragma once
// OvSgRuntimeEntityNode: the instance of a code-built entity definition. It is an
// ordinary entity instance except for its traversal: in a window that excludes
// code-built entities (window flag 0x200) it and its subtree are left out, and
// otherwise it is visited with the plain scene visit, so it pushes no fog, lights
// or projectors for its subtree.
//
// Ownership: as OvSgEntityNode. Thread: main thread. Errors: none.
#include <cstdint>

#include "render/OvSgEntityNode.h"

class OvSgRuntimeEntityNode : public OvSgEntityNode
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Made through CreateNew, the class gives a plain entity instance.
    OvSgEntityNode* CreateNew() override { return new OvSgEntityNode; }

    OvSgRuntimeEntityNode() = default;
    ~OvSgRuntimeEntityNode() override = default;

    void VisitRender(uint32_t uiMask) override;
};
