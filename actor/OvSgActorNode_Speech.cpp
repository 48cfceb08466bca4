// Spoken lines: the speech id at the head of a line names its expression
// animation and its speech sound; the rest is the subtitle.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "actor/OvActorAudio.h"
#include "actor/OvActorGameServices.h"
#include "actor/OvActorScriptHooks.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "anim/Ov_TEventQueue.h"
#include "core/OvAttributeChunk.h"
#include "core/OvCString.h"
#include "core/OvSgTransformNode.h"
#include "script/OvScriptGameServices.h"

namespace
{
// Leading characters not above the blank go, bytes 128 and above included.
void TrimLeading(std::string& rText)
{
    size_t i = 0;
    // The cast makes bytes 128 to 255 negative, so they compare below the blank whether or not
    // plain char is signed.
    while (i < rText.size() && static_cast<signed char>(rText[i]) <= ' ')
        ++i;
    rText.erase(0, i);
}

bool ContainsNoCase(const char* pcText, const char* pcPart)
{
    const size_t uiPart = std::strlen(pcPart);
    for (const char* pc = pcText; *pc; ++pc)
        if (StringCompareNoCaseN(pc, pcPart, uiPart) == 0)
            return true;
    return false;
}

// The id's number: every upper-case 'S' followed by "ID_" (any case) goes, and
// what is left is read with "%d"; 0 when nothing can be read.
int32_t SpeechNumber(const std::string& rId)
{
    std::string rest;
    for (size_t i = 0; i < rId.size();)
    {
        // The size test comes first, so the comparison starts only where four characters are left.
        // "SID_0123" leaves "0123", which reads as 123.
        if (rId[i] == 'S' && i + 4 <= rId.size() &&
            StringCompareNoCaseN(rId.c_str() + i + 1, "ID_", 3) == 0)
        {
            i += 4;
            continue;
        }
        rest += rId[i++];
    }
    int iNumber = 0;
    // sscanf returns how many values it stored, so an empty rest or one that starts with a letter
    // gives 0, while "12ab" still gives 12.
    return std::sscanf(rest.c_str(), "%d", &iNumber) == 1 ? iNumber : 0;
}

// An id that could name a file outside the speech folders is never looked up.
bool IsSafeSpeechId(const std::string& rId)
{
    return rId.find('/') == std::string::npos && rId.find('\\') == std::string::npos &&
           rId.find("..") == std::string::npos;
}

std::string Folder(int32_t iEpisode)
{
    return iEpisode == -1 || iEpisode == 0 ? std::string("Prototype") : "Episode_" + std::to_string(iEpisode);
}

// Every channel name of the "RigChannelNames" value that holds "Hair" becomes
// blanks of the same length, so the line leaves the hair alone.
void BlankHairChannels(OvDefAnimStreamNode& rAnim)
{
    OvAttributeChunk* pChunk = rAnim.FindRigChannelNames();
    char* pcData = pChunk ? static_cast<char*>(pChunk->GetData()) : nullptr;
    if (!pcData)
        return;
    const uint32_t uiSize = pChunk->m_uiDataSize;
    // The first four bytes are skipped; after them the names stand one behind another, each ended
    // by a zero. A nine-character name at offset 4 puts the next one at 14.
    for (uint32_t uiAt = 4; uiAt < uiSize;)
    {
        const void* pEnd = std::memchr(pcData + uiAt, 0, uiSize - uiAt);
        const uint32_t uiLength = pEnd ? uint32_t(static_cast<const char*>(pEnd) - (pcData + uiAt)) : 0;
        // Length 0 means an empty name or no terminator before the end of the data. Either ends
        // the walk, so nothing is written past the chunk.
        if (uiLength == 0)
            break;
        if (ContainsNoCase(std::string(pcData + uiAt, uiLength).c_str(), "Hair"))
            std::memset(pcData + uiAt, ' ', uiLength);
        uiAt += uiLength + 1;
    }
}
}  // namespace

// Takes the id off rText, queues the expression, starts the sound and returns SayLine's result, or
// -1 when the game ignores the id. A missing expression or sound does not stop the line. An
// fDuration of 0 asks for a length: the sound's if there is one, else an estimate from the text.
int32_t OvSgActorNode::Say(OvString& rText, float fDuration, float fLeadIn, float fLeadOut)
{
    OvActorGameServices& rGame = OvGetActorGameServices();
    OvActorScriptHooks& rHooks = OvGetActorScriptHooks();
    std::string text = rText.GetCString();
    std::string id;
    int32_t iNumber = 0;
    if (ContainsNoCase(text.c_str(), "SID_"))
    {
        TrimLeading(text);
        // After the trim the id is the first eight characters, and the erase takes one more for
        // the separator: "SID_0123 Hello" leaves "Hello".
        id = text.substr(0, 8);
        if (text.size() > 8)
            text.erase(0, 9);
        TrimLeading(text);
        iNumber = SpeechNumber(id);
    }
    // Written back before the ignore test, so the caller's text has lost its id even when -1 is
    // returned.
    rText = text.c_str();
    // A line without an id is asked about as number 0; a negative number, as from "SID_-123", is
    // not asked about.
    if (iNumber >= 0 && rGame.IsSpeechIdIgnored(iNumber))
        return -1;

    bool bFound = false;
    if (!id.empty() && IsSafeSpeechId(id))
    {
        OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
        std::string folder = Folder(pGame ? pGame->GetEpisode() : -1);
        std::string expression, speech;
        // For episode 3 the sound is looked for in Episode_3 as .wav and then .ogg, then in Common
        // the same way. The first hit ends both loops, so expression and speech name the same
        // folder.
        for (const std::string& rFolder : {folder, std::string("Common")})
        {
            expression = "Data\\" + rFolder + "\\Scripts\\Expression\\" + id;
            for (const char* pcExtension : {".wav", ".ogg"})
            {
                speech = "Data\\" + rFolder + "\\Scripts\\Audio\\" + id + pcExtension;
                if ((bFound = rHooks.FileExists(speech.c_str())))
                    break;
            }
            if (bFound)
                break;
        }

        // With no sound found the loops end on the Common paths, so an expression there can still
        // play without a voice.
        if (OvNodeBase* pFile = rHooks.LoadDefinitionFile(expression.c_str()))
        {
            // The old expression has to move first; after the next line m_pExpression no longer
            // names it.
            OvActorAIManager::SetNode(m_pPrevExpression, m_pExpression);
            OvActorAIManager::SetNode(m_pExpression, pFile);
            if (auto* pAnim = dynamic_cast<OvDefAnimStreamNode*>(rHooks.GetFirstDefinition(pFile)))
            {
                if (ContainsNoCase(pAnim->GetNameOrDefault(), "OV_ENTITY_Kesra"))
                    BlankHairChannels(*pAnim);
                pAnim->m_uiFlags &= ~0x1u;   // PlayLooped
                // The stream gets the definition's own duration, not fDuration. The reference
                // QueueStream returns is given back at once, because nothing here keeps the
                // stream.
                if (OvSgAnimatorNode* pAnimator = GetTransformAnimator())
                    OvNodeBase::Release(pAnimator->QueueStream(OV_QUEUE_LIPSYNC, pAnim, OV_QUEUE_OVER, 1.0f, fLeadIn,
                                                               fLeadOut, pAnim->m_fDuration));
            }
            OvNodeBase::Release(pFile);
        }

        OvActorAudio* pAudio = OvGetActorAudio();
        if (bFound && pAudio && m_pDialogAudioDef)
        {
            // The same definition serves one line after another, so its file name must be set
            // before the instance is created and the duration is asked for.
            pAudio->SetAudioFilename(m_pDialogAudioDef, speech.c_str());
            if (m_pSpeechAudio && pAudio->IsActive(m_pSpeechAudio))
                pAudio->Stop(m_pSpeechAudio);
            OvNodeBase* pInstance = pAudio->CreateInstance(m_pDialogAudioDef);
            OvActorAIManager::SetNode(m_pSpeechAudio, pInstance);
            OvNodeBase::Release(pInstance);
            if (m_iHeadChannel != -1)
                if (auto* pPlaced = dynamic_cast<OvSgTransformNode*>(m_pSpeechAudio))
                {
                    const OvMatrix44 head = GetLookBoneMatrix();
                    // Both copies, so that the sound starts at the head whichever
                    // copy the audio reads this frame.
                    *pPlaced->GetLocalMatrixForWrite() = head;
                    pPlaced->WorldMatrix() = head;
                    pPlaced->GetWorldMatrix(FrameBufferIndex.load() ^ 1u) = head;
                    pPlaced->CommitWorldMatrix();
                }
            if (m_pSpeechAudio)
                pAudio->Trigger(m_pSpeechAudio);
            if (fDuration == 0.0f)
                if (OvScriptAudio* pScriptAudio = OvGetScriptGameServices().m_pAudio)
                    fDuration = pScriptAudio->GetAudioDuration(m_pDialogAudioDef);
        }
    }
    // Still 0 when no sound was started or its length came back as 0. The estimate is one second
    // plus a sixteenth per character: 32 characters give 3 seconds.
    if (fDuration == 0.0f)
        fDuration = 1.0f + 0.0625f * float(rText.GetLength());
    return rGame.SayLine(rText.GetCString(), fDuration, this, bFound);
}
