#pragma once
// OvAdventureGame_DecisionUi: the dialogue choice screen. Up to four buttons
// ("DIALOGUE\BTN01_BTN" .. "BTN04_BTN", with their in/out animation elements
// and texts) show the options' text ids; the player focuses one with the
// pointer or the pad, or picks one at once with the keys 1-4 (or the keypad),
// and confirms it; the buttons then animate out and the manager fires the
// chosen option.
//
// Ownership: embedded in the decision manager; owns its four controls. Thread:
// main thread. Errors: none; before the package has loaded the element
// operations do nothing.
#include <chrono>
#include <cstdint>

#include "actor/OvActorGameServices.h"
#include "ui/OvAdventureGame_VelaBase.h"

inline constexpr int32_t OV_DECISION_BUTTONS = 4;
inline constexpr uint32_t OV_DECISION_INPUT_LOCK = 30;   // updates after ShowOptions
inline constexpr float OV_DECISION_BUTTON_X = 360.8f;
inline constexpr float OV_DECISION_BUTTON_Y[OV_DECISION_BUTTONS] = {313.7f, 384.0f, 454.0f, 523.7f};
inline constexpr float OV_DECISION_BUTTON_HALF_WIDTH = 153.0f;
inline constexpr float OV_DECISION_BUTTON_HALF_HEIGHT = 30.0f;
inline constexpr int32_t OV_DECISION_SOUND_FOCUS = 6;
inline constexpr int32_t OV_DECISION_SOUND_CONFIRM = 8;

class OvAdventureGame_DecisionUi : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_DecisionUi() = default;
    ~OvAdventureGame_DecisionUi() override;

    // Base update, input, the lock, the transitions, the focus loop, the close.
    void Update() override;
    // From episode 1 on: layout "/VelaTool/Dialogue/Dialogue", scene "DIALOGUE",
    // four disabled buttons.
    void Init() override;
    void Shutdown() override;

    void ShowOptions(int32_t iCount, const uint32_t* puiTextIds);
    void SetShown(bool bShow);
    void SetButtonsShown(bool bShow);
    void HandleInput();
    // Four removals of the front slot.
    void EmptySlots();
    void SetInputSnapshot(const ActorInputSnapshot& rInput) { m_Input = rInput; }

    struct Slot
    {
        uint32_t m_uiTextId = 0;
        bool m_bUsed = false;
    };

    uint32_t m_uiInputLock = 0;
    int32_t m_iPreviousFocus = -1;
    int32_t m_iFocus = -1;
    int32_t m_iChosen = -1;
    bool m_bChoiceMade = false;
    bool m_bShown = false;
    bool m_bTransitionPending = false;
    int32_t m_iButtonsInUse = 0;
    Slot m_aSlots[OV_DECISION_BUTTONS];
    ActorInputSnapshot m_Input{};
    // Pad moves wait for the shared repeat delay of real time after a move.
    std::chrono::steady_clock::time_point m_LastPadMove{};

private:
    bool MayTakeInput() const;
    void FocusWithPad();
    void Press(int32_t iButton);
    bool IsEnabled(int32_t iButton) const;
};

// Element ids: the buttons, their animation elements and texts (index 0-3).
uint32_t OvDecisionButtonId(int32_t iButton);
uint32_t OvDecisionAnimId(int32_t iButton);
uint32_t OvDecisionTextId(int32_t iButton);
