#pragma once
// OvDefEventNode: the definition of an instant event node, a node with no duration
// whose only behaviour is to send one event message each time it is triggered (by
// a "CALLBACK" TRIGGER message, a script, or a trigger volume). Its record is the
// definition half of the message; OvSgEventNode is the instance.
//
// Ownership: reference counted like every definition; listed by the timeline
// manager. Owns its message record (see logic/OvEventMessage.h).
// Thread: main thread. Errors: nothing is reported.
#include "core/OvDefNode.h"
#include "logic/OvEventMessage.h"

class OvDefEventNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefEventNode)

public:
    OvDefEventNode();
    ~OvDefEventNode() override;

    // The seven message attributes without prefix, the icon and the "Add Event"
    // sub-menu with "Event ( No Duration )".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Names from the indices first, then the class attributes.
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override;
    // The class attributes, then the indices from the names.
    void ReadAttributes(OvAttribute* pTree) override;
    // Refreshes the editor's two drop-down lists of "Message" and "MessageParam".
    void PrepareEditorAttributes() override;
    // The definition's own handling, then the editor-list refresh.
    void OnAttributesChanged(int iReason) override;
    // A new OvSgEventNode with one reference for the caller: ActiveRender cleared,
    // the definition's text (when set) and recipient copied.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    OvDefEventMessage m_Message;
};
