#pragma once
// OvAdventureGame_MiniGameBase: the frame every puzzle mini-game runs in, a
// full-screen screen on a UI package. It gives each game a five-state machine
// (0 idle, 1 starting, 2 playing, 3 finishing, 4 result), a result the
// mini-game manager turns into script callbacks (0 running, 1 success, 2 fail,
// 4 aborted), the intro card once per series of attempts, one result card per
// attempt, the end of an attempt (retry or stop) shared by every game, a countdown, a selection with select and deselect hooks, and Start,
// Stop, Restart and Abort. Games fill in the state handlers and HandleInput.
//
// Ownership: a plain object owned by the mini-game manager. Thread: main
// thread. Errors: none; card requests go to the overlay manager, which does
// nothing without a game name.
#include <cstdint>

#include "ui/OvAdventureGame_VelaBase.h"

enum OvMiniGameState : int32_t
{
    OvMiniGameState_Idle = 0,
    OvMiniGameState_Starting = 1,
    OvMiniGameState_Playing = 2,
    OvMiniGameState_Finishing = 3,
    OvMiniGameState_Result = 4,
};

enum OvMiniGameResult : int32_t
{
    OvMiniGameResult_Running = 0,
    OvMiniGameResult_Success = 1,
    OvMiniGameResult_Fail = 2,
    OvMiniGameResult_Aborted = 4,
};

class OvAdventureGame_MiniGameBase : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_MiniGameBase() = default;
    ~OvAdventureGame_MiniGameBase() override;

    // The base update, input while playing, the countdown, the selection hooks
    // (select first, then deselect), then the state's handler.
    void Update() override;
    void Init() override { OvAdventureGame_VelaBase::Init(); }
    void Shutdown() override { OvAdventureGame_VelaBase::Shutdown(); }
    virtual void UpdateIdle() {}
    virtual void UpdateStarting() {}
    virtual void UpdatePlaying() {}
    virtual void UpdateFinishing() {}
    // The result card, once per attempt.
    virtual void UpdateResult();
    // How every game's result step ends an attempt once its own end has run:
    // the result card once, then a failed attempt starts again when the game
    // retries failures and no script has ended the series; otherwise the game
    // stops and goes idle, which tells the manager it is over, and the next
    // start opens a new series with its intro card.
    void EndAttempt(bool bRetryOnFail);
    virtual void Fail() {}
    virtual void Succeed() {}
    // Result 4, state 3.
    virtual void Abort();
    virtual void OnSelect(int32_t iIndex) {}
    virtual void OnDeselect(int32_t iIndex) {}
    virtual void OnActivate(int32_t iIndex) {}
    // Begins an attempt: sounds stopped, no grab or input delay left over,
    // state 1, result 0, the layout asked for, the intro card once per series.
    virtual void Start();
    // The series of attempts ends (the next Start shows the intro card), then
    // shut down, sounds stopped, scene hidden, layout unloaded.
    virtual void Stop();
    // The intro card again, as Start shows it (after the pause screen took its place).
    void ShowIntroCard();
    virtual void Restart();
    virtual void Render() {}
    virtual void HandleInput() = 0;

    int32_t m_bGrab = 0;
    int32_t m_bIntroCardShown = 0;
    int32_t m_bResultCardShown = 0;
    float m_fLastPointerX = -999.0f;
    float m_fLastPointerY = -999.0f;
    float m_fCountdown = 0.0f;   // seconds
    int32_t m_iSelection = -1;
    int32_t m_iPreviousSelection = -1;
    int32_t m_iResult = OvMiniGameResult_Running;
    int32_t m_iState = OvMiniGameState_Idle;
    // Set when a script ends the game while its attempt is finishing (from
    // its result callback): the attempt ends with its card, with no retry.
    int32_t m_bEndAfterResult = 0;
    // The intro card asked for by Start is up: set with the card, cleared by
    // the game's next update (which runs only once no card covers the game).
    int32_t m_bIntroCardUp = 0;
};
