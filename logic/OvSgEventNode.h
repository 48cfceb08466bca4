#pragma once
// OvSgEventNode: the instance of an instant event node. Each Trigger sends its
// event message once (it keeps no record of having fired). A trigger source may
// first name the node that caused the trigger (the instigator), which the
// receivers then see as the sender.
//
// Ownership: reference counted like every instance; listed by the timeline
// manager. Holds counted references on its recipient and on the instigator (only
// between SetInstigator and the next Trigger).
// Thread: main thread. Errors: nothing is reported; without a definition a
// trigger sends nothing and answers 0.
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "logic/OvEventMessage.h"

class OvSgEventNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgEventNode)

public:
    OvSgEventNode();
    // Releases the instigator, then the message record.
    ~OvSgEventNode() override;

    // "MessageNumber", "MessageText", "Recipient" and the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Sets Enabled, ActiveRender, ActiveUpdate and clears Paused; then, with a
    // definition, sends the message (from the instigator when one is set) and
    // drops the instigator. 1 with a definition, 0 without (the instigator stays).
    int Trigger(OvMessage* pMessage) override;

    // Replaces the instigator (counted); null clears it.
    void SetInstigator(OvNodeBase* pNode) { OvSetCountedLink(m_pInstigator, pNode); }
    OvNodeBase* GetInstigator() const { return m_pInstigator; }

    OvSgEventMessage m_Message;
    OvNodeBase* m_pInstigator = nullptr;   // counted
};
