#pragma once
// What the adventure-game manager, the actors and the front end ask of the
// narrative manager (subtitle lines, speech ids, the subtitle screen) and of the
// dialogue-choice manager, both built above this folder (game/screens/). Their
// class records keep the singletons in g_pNarrativeManagerSlot and
// g_pDecisionManagerSlot; the getters find them there.
//
// Ownership: the slots hold no reference (the class records own the
// singletons). Thread: main thread. Errors: none; without a manager the callers
// answer "none" or "closed" and do nothing.
#include <cstdint>

#include "actor/OvActorGameServices.h"

class OvNodeBase;
class OvSgActorNode;

class OvAdventureGameNarrative
{
public:
    virtual ~OvAdventureGameNarrative() = default;
    // Queues a line (reveal time and hold in seconds, hold < 0 holds it until
    // finished); its ring index, or -1 when refused.
    virtual int32_t SayLine(const char* pcText, float fRevealTime, float fHold, OvSgActorNode* pSpeaker,
                            bool bDialogue) = 0;
    virtual void FinishLine(int32_t iLine) = 0;
    virtual void FinishAllLines() = 0;
    // Fully revealed with its hold run out (or released); false once the ring no
    // longer holds it.
    virtual bool IsLineFinished(int32_t iLine) const = 0;
    // The ring index of the line on screen (the head), or -1 when none waits.
    virtual int32_t GetShownLine() const { return -1; }
    virtual bool IsSpeechIdIgnored(int32_t iSpeechId) const = 0;
    virtual int32_t GetSubtitleType() const = 0;
    virtual void SetSubtitleType(int32_t iType) = 0;
    virtual void ShowSubtitleBox(bool bShow) = 0;
    // A screen that covers the game keeps the subtitles hidden while it is
    // listed (compared by pointer); release takes it off the list.
    virtual void SetHideRequest(const void* pScreen, bool bRelease) = 0;
    // Act end and the return to the front end: the subtitle screen's package goes.
    virtual void ShutdownDisplay() = 0;
    virtual void ResetNarrative() = 0;
};

class OvAdventureGameDecision
{
public:
    virtual ~OvAdventureGameDecision() = default;
    virtual bool IsChoiceOpen() const = 0;
    virtual void FeedInput(const ActorInputSnapshot& rInput) = 0;
    virtual void ShutdownUi() = 0;
    virtual void ResetDecision() = 0;
};

extern OvNodeBase* g_pNarrativeManagerSlot;
extern OvNodeBase* g_pDecisionManagerSlot;

// The managers, or null while none exists.
OvAdventureGameNarrative* OvGetAdventureGameNarrative();
OvAdventureGameDecision* OvGetAdventureGameDecision();
