#pragma once
// OvDefTimeLineEvent_ActorDialog ('OE09') and OvSgTimeLineEvent_ActorDialog
// ('OE10'): a timeline event that makes an actor speak one line when the
// timeline reaches it. A line may begin with its speech id ("SID_" and four more
// characters), which names the speech file under the episode's (or the
// prototype's) "Scripts\Audio" folder; the file's length, or one second plus a
// sixteenth per character of the spoken text, becomes AudioLength and Duration
// while "WhatToSay" is edited.
//
// Ownership: reference counted; listed by the timeline manager. ActorToSpeak is a
// counted reference. Thread: main thread. Errors: nothing is reported; a missing
// actor or an empty line says nothing, a speech file that does not load gives the
// character-count length.
#include <cstdint>

#include "core/OvString.h"
#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvDefTimeLineEvent_ActorDialog : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_ActorDialog)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_ActorDialog : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_ActorDialog)
public:
    ~OvSgTimeLineEvent_ActorDialog() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Inactive, then the event base's reset (the end does nothing).
    int Reset(OvMessage* pMessage) override;
    // "WhatToSay": the speech id, the speech file and the lengths.
    void OnAttributeEdited(OvAttribute* pAttribute) override;
    // The actor says the line.
    void OnStart() override;

    // The speech id and the spoken text of a line (see the .cpp).
    static void SplitLine(const char* pcLine, OvString& rId, OvString& rText);
    // The speech file of an id for an episode (0 and -1: the prototype folder).
    static OvString SpeechFileName(const char* pcId, int32_t iEpisode);

    OvString ContextComment;
    OvString WhatToSay;
    OvString PostScriptComment;
    OvNodeBase* m_pActorToSpeak = nullptr;   // counted
    float m_fAudioLength = 0.0f;             // seconds
    float m_fAdditionalTextTime = 0.0f;      // seconds
    float m_fLeadInTime = 0.1f;
    float m_fLeadOutTime = 0.1f;
};
