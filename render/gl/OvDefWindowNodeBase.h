#pragma once
// OvDefWindowNodeBase ('OWDB'): the definition base of windows. Window
// definitions have no attributes of their own and accept every loaded image.
//
// Ownership: reference counted like every definition; listed by the window
// manager. Thread: main thread. Errors: none.
#include "core/OvDefNode.h"

class OvDefWindowNodeBase : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefWindowNodeBase)

public:
    OvDefWindowNodeBase() = default;
    ~OvDefWindowNodeBase() override = default;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int OnLoaded() override { return 1; }
};
