/*
 * Makes an actor speak one line when its timeline event starts, and works out beforehand how long
 * that line lasts. The two halves meet only in stored fields: editing "WhatToSay" splits the line,
 * measures the speech file and stores the length, while the start of the event just passes the
 * stored length on and never opens the file. A line changed without the edit notification
 * therefore keeps its earlier length.
 */
#include "logic/OvTimeLineEvent_ActorDialog.h"

#include <cstdio>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvTimelineManager.h"
#include "logic/OvTimelineServices.h"

OV_RTTI OvDefTimeLineEvent_ActorDialog::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_ActorDialog",
                                               &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE09"), 0, 224,
                                               &OvTimelineManager::s_pInstance,
                                               &OvNewObject<OvDefTimeLineEvent_ActorDialog>);
OV_RTTI OvSgTimeLineEvent_ActorDialog::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_ActorDialog",
                                              &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE10"), 0, 288,
                                              &OvTimelineManager::s_pInstance,
                                              &OvNewObject<OvSgTimeLineEvent_ActorDialog>);

namespace
{
constexpr uint32_t kComputedKind = 0x40000u;   // a value the event computes
constexpr size_t kIdLength = 8;                // "SID_" and four characters

std::string StripLeading(const std::string& text)
{
    size_t i = 0;
    // Strips spaces and control characters. The cast matters where char is signed: a byte above
    // 127 would be negative there and be stripped as well. A text of blanks only becomes empty.
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
        ++i;
    return text.substr(i);
}

bool ContainsSid(const std::string& text)
{
    // Written as i + 4 <= size because size() - 4 would wrap round for texts shorter than four
    // characters.
    for (size_t i = 0; i + 4 <= text.size(); ++i)
    {
        const std::string part = text.substr(i, 4);
        if ((part[0] == 'S' || part[0] == 's') && (part[1] == 'I' || part[1] == 'i') &&
            (part[2] == 'D' || part[2] == 'd') && part[3] == '_')
            return true;
    }
    return false;
}
}  // namespace

OvSgNode* OvDefTimeLineEvent_ActorDialog::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_ActorDialog;
    // This is the reference handed to the caller.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_ActorDialog::~OvSgTimeLineEvent_ActorDialog()
{
    // Linking to null gives back the counted reference on the actor.
    OvSetCountedLink(m_pActorToSpeak, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_ActorDialog::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("ContextComment", MakeAttributeType(ATTR_TYPE_STRING), &ContextComment);
    pRoot->AddAttribute("WhatToSay", MakeAttributeType(ATTR_TYPE_STRING), &WhatToSay);
    pRoot->AddAttribute("PostScriptComment", MakeAttributeType(ATTR_TYPE_STRING), &PostScriptComment);
    if (OvAttribute* pActor = pRoot->AddAttribute("ActorToSpeak", MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                                                  &m_pActorToSpeak))
        pActor->AddEnumName("OvSgActorNode");
    // Marked as computed because OnAttributeEdited overwrites it on each edit of a line that is
    // not empty.
    pRoot->AddAttribute("AudioLength", MakeAttributeType(kComputedKind | ATTR_TYPE_F32), &m_fAudioLength);
    pRoot->AddAttribute("AdditionalTextTime", MakeAttributeType(ATTR_TYPE_F32), &m_fAdditionalTextTime);
    pRoot->AddAttribute("LeadInTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadInTime);
    pRoot->AddAttribute("LeadOutTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadOutTime);
}

int OvSgTimeLineEvent_ActorDialog::Reset(OvMessage* pMessage)
{
    // The event is ended and marked inactive before the base class resets the rest.
    OnEnd();
    m_uiIsActive = 0;
    return OvSgTimeLineEventNodeBase::Reset(pMessage);
}

void OvSgTimeLineEvent_ActorDialog::SplitLine(const char* pcLine, OvString& rId, OvString& rText)
{
    // "SID_0042 Hello" gives the id "SID_0042" and the text "Hello". Without "SID_" the id is
    // empty and the text is returned unchanged, leading blanks included. A null line counts as
    // empty.
    std::string text = pcLine ? pcLine : "";
    std::string id;
    // The id is always read from the start of the line, wherever "SID_" stands.
    if (ContainsSid(text))
    {
        text = StripLeading(text);
        id = text.substr(0, kIdLength);
        // The character straight after the id is taken as a separator and skipped. The size test
        // also keeps substr in range: with nine characters it starts at 9, the very end, and gives
        // an empty text.
        if (text.size() > kIdLength)
            text = StripLeading(text.substr(kIdLength + 1));
    }
    rId = id.c_str();
    rText = text.c_str();
}

OvString OvSgTimeLineEvent_ActorDialog::SpeechFileName(const char* pcId, int32_t iEpisode)
{
    // Episode 2 with the id SID_0042 gives Data\Episode_2\Scripts\Audio\SID_0042.wav, and episode
    // 0 gives Data\Prototype\Scripts\Audio\SID_0042.wav. A longer path is cut to fit the buffer,
    // terminator included.
    char acPath[512];
    if (iEpisode == 0 || iEpisode == -1)
        std::snprintf(acPath, sizeof(acPath), "%s\\%s\\%s\\%s\\%s.wav", "Data", "Prototype", "Scripts", "Audio", pcId);
    else
        std::snprintf(acPath, sizeof(acPath), "%s\\%s%d\\%s\\%s\\%s.wav", "Data", "Episode_", iEpisode, "Scripts",
                      "Audio", pcId);
    return OvString(acPath);
}

void OvSgTimeLineEvent_ActorDialog::OnAttributeEdited(OvAttribute* pAttribute)
{
    // Emptying the line leaves the old length and duration in place.
    if (!pAttribute || !pAttribute->IsNamed("WhatToSay") || WhatToSay.IsEmpty())
        return;
    OvString id;
    OvString text;
    SplitLine(WhatToSay.GetCString(), id, text);
    const OvString file = SpeechFileName(id.GetCString(), OvGetTimelineEpisode());
    float fLength = 0.0f;
    if (OvTimelineAudio* pAudio = OvGetTimelineServices().m_pAudio)
    {
        if (OvNodeBase* pDef = pAudio->CreateAudioDefinition())
        {
            pAudio->LoadFile(pDef, file.GetCString());
            fLength = pAudio->GetDuration(pDef);
            // Read once for its length: the release takes it out of the audio manager.
            OvNodeBase::Release(pDef);
        }
    }
    // Zero covers both a missing audio service and a file with no duration. The estimate counts
    // the text without its id: "Hello" gives 1 + 5 * 0.0625 = 1.3125 seconds.
    if (fLength == 0.0f)
        fLength = 1.0f + 0.0625f * float(text.GetLength());
    m_fAudioLength = fLength;
    // The event's duration is the audio length alone; AdditionalTextTime is only added when the
    // line is spoken.
    SetDuration(m_fAudioLength);
}

void OvSgTimeLineEvent_ActorDialog::OnStart()
{
    // Null also when the linked node cannot act as a timeline actor; the event then passes
    // silently.
    OvTimelineActor* pActor = OvAsTimelineActor(m_pActorToSpeak);
    if (!pActor || WhatToSay.IsEmpty())
        return;
    // The copy keeps the characters valid for the whole call, even if WhatToSay changes during it.
    // The full line is passed on, id included.
    const OvString line = WhatToSay;
    pActor->Say(line.GetCString(), m_fAudioLength + m_fAdditionalTextTime, m_fLeadInTime, m_fLeadOutTime);
}
