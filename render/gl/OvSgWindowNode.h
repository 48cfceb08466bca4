#pragma once
// OvSgWindowNode: the window instance class ('OWIN'), the window the engine makes
// (spawned windows, pooled windows, instances of window definitions). It adds
// the editor attributes of a window and keeps attribute edits from doing more
// than storing the value. The OpenGL steps of execution (BeginExecute,
// BeginPass, EndExecute) stay the base's empty ones until the OpenGL window
// layer lands.
//
// Ownership, thread and errors: as OvSgWindowNodeBase.
#include <cstdint>

#include "render/gl/OvSgWindowNodeBase.h"

class OvSgWindowNode : public OvSgWindowNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgWindowNode)

public:
    OvSgWindowNode();
    ~OvSgWindowNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Attribute edits are stored and have no further effect.
    void OnAttributesChanged(int iReason) override { OnWindowAttributesChanged(); }
    uint32_t GetMaxValue() override { return 1000000; }

private:
    void OnWindowAttributesChanged() {}
};
