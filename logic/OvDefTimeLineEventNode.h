#pragma once
// OvDefTimeLineEventNode: the definition of the default timeline event, which
// sends one event message when it starts and another when it ends; by default
// both call a script function ("LUA" "FUNCTION") on the instance destination.
//
// Ownership: reference counted; listed by the timeline manager. Owns its two
// message records. Thread: main thread. Errors: nothing is reported.
#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvEventMessage.h"

class OvDefTimeLineEventNode : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEventNode)

public:
    // Both messages INSTANCE, "LUA", "FUNCTION", resolved at once.
    OvDefTimeLineEventNode();
    // Releases the end message, then the start message.
    ~OvDefTimeLineEventNode() override;

    // The "Activation Message" and "Deactivation Message" sets, the icon, the
    // "Add Event" sub-menu and the director and audio entries.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Names from the indices, then the class attributes.
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override;
    // The class attributes, then the indices from the names.
    void ReadAttributes(OvAttribute* pTree) override;
    // Refreshes the editor's lists of both messages.
    void PrepareEditorAttributes() override;
    // A new OvSgTimeLineEventNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    OvDefEventMessage m_StartMessage;
    OvDefEventMessage m_EndMessage;
};
