#pragma once
// OvDefWindowNode ('OWDN'): the window definition. Its instance is an
// OvSgWindowNode that joins the window manager's render list.
//
// Ownership: reference counted; listed by the window manager. The instance comes
// back with one reference for the caller. Thread: main thread. Errors: none.
#include "render/gl/OvDefWindowNodeBase.h"

class OvDefWindowNode : public OvDefWindowNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefWindowNode)

public:
    OvDefWindowNode() = default;
    ~OvDefWindowNode() override = default;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgWindowNode attached to this definition and appended to the
    // window manager's render list.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
