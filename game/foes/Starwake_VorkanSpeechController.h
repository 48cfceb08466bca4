#pragma once
// Starwake_VorkanSpeechController: the game's speech controller (installed by
// the Vorkan kind into the adventure-game manager). A Vorkan flashes two head
// lights while it speaks: the controller finds every Vorkan rig among the
// animation manager's nodes (animators of exactly the animator class named with
// "OV_ANIMATOR_vorkan", at most 32) once after each reset, and each frame fades
// the rig's two light-on render nodes in or out (alpha of "ColourMul", 8 per
// second) by the height of the rig's talk joint "OV_ENTITY_Talk", which the
// speech animations move.
//
// Ownership: owned by the adventure-game manager. Each record holds counted
// references on its animator and lights; a node taken out of its scene or
// waiting for deletion is left alone, and Reset (at each act's start and end)
// lets every node go. Thread: main thread. Errors: none; rigs without a talk
// joint are ignored, rigs without a head or both light-on nodes drive nothing.
#include <cstdint>

#include "game/OvAdventureGameScreens.h"

class OvSgAnimatorNode;
class OvSgNode;

inline constexpr uint32_t VORKAN_SPEECH_RECORDS = 32;

class Starwake_VorkanSpeechController : public OvAdventureGameSpeechController
{
public:
    struct Record
    {
        float m_fLevel = 0.0f;                    // light level 0..1
        OvSgAnimatorNode* m_pAnimator = nullptr;  // counted
        int32_t m_iTalkJoint = -1;
        OvSgNode* m_pLeftOn = nullptr;            // counted: "OV_ENTITY_LightL_On"
        OvSgNode* m_pRightOn = nullptr;           // counted: "OV_ENTITY_LightR_On"
        OvSgNode* m_pLeftOff = nullptr;           // counted: "OV_ENTITY_LightL_Off" (found, not driven)
        OvSgNode* m_pRightOff = nullptr;          // counted: "OV_ENTITY_LightR_Off" (found, not driven)
        uint32_t m_bRooted = 0;                   // the animator has a "root" child
    };

    Starwake_VorkanSpeechController() { Init(); }
    ~Starwake_VorkanSpeechController() override;

    virtual void Init() { Reset(); }
    // No records: the next Update scans again.
    void Reset() override;
    // Scans when there are no records, then drives every record's lights.
    void Update() override;
    // The scan of the animation manager's nodes.
    void FindRecords();

    int32_t GetRecordCount() const { return m_iRecordCount; }
    const Record& GetRecord(uint32_t i) const { return m_aRecords[i]; }

private:
    static void Clear(Record& rRecord);
    // The talk joint is above its threshold this frame.
    static bool IsSpeaking(const Record& rRecord);

    Record m_aRecords[VORKAN_SPEECH_RECORDS];
    int32_t m_iRecordCount = 0;
};
