#pragma once
// OvSgTimeLineEventNode: the instance of the default timeline event: OnStart sends
// the start message, OnEnd the end message, each from the event itself.
//
// Ownership: reference counted; listed by the timeline manager. Holds counted
// references on its messages' recipients. Thread: main thread. Errors: nothing
// is reported.
#include "logic/OvEventMessage.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvSgTimeLineEventNode : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEventNode)

public:
    OvSgTimeLineEventNode();
    ~OvSgTimeLineEventNode() override;

    // The "Activation Message" and "Deactivation Message" sets of number, text
    // and recipient; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    void PostResetUpdate() override {}
    // Clears ActiveRender, copies both messages from the definition (the text
    // only when set), then Start and Duration.
    void InitFromDefinition() override;
    void OnStart() override;
    void OnEnd() override;

    OvSgEventMessage m_StartMessage;
    OvSgEventMessage m_EndMessage;
};
