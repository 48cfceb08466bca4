#pragma once
// OvAdventureGame_PauseManager ('OAPM'): the manager singleton that decides when
// the pause screen it embeds opens and closes, and which objective list it
// shows. The screen opens from the pause key (Escape, or pad button 1024) when
// the player control is not handling it, from the player control through
// OpenForActor, and back from the collections screen; the pause guard refuses
// every request while the application quits, a pop-up or the fact pop-up is up,
// the player is dead or an act ends (and, mostly, while the collections screen
// is shown). It keeps the input copy the player control fills while the screen
// is up.
//
// Ownership: the class record owns the singleton (g_pPauseManagerSlot). The
// pausing actor is held by a counted reference while set. Thread: main thread.
// Errors: refused requests do nothing and report nothing; read IsOpen after.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "game/OvAdventureGamePause.h"
#include "game/screens/OvAdventureGame_PauseMenu.h"

// HID usage of Escape and the first pad's pause button mask.
inline constexpr uint32_t OV_PAUSE_KEY = 41;
inline constexpr uint32_t OV_PAUSE_PAD_BUTTON = 1024;

class OvAdventureGame_PauseManager : public OvManagerBase, public OvAdventureGamePause
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_PauseManager)

public:
    // The singleton, or null.
    static OvAdventureGame_PauseManager* Get();

    OvAdventureGame_PauseManager();
    ~OvAdventureGame_PauseManager() override;

    // Icon, group and "ForceShowOn".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Closes the screen at once, initialises it when it never was, resets its
    // fields and releases the pausing actor. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // Loads and steps the screen, reads the pause key, keeps the cursor an arrow
    // while the screen is up, lets the pausing actor go once it is down.
    void Update() override;
    // Joins the application's update list. 1.
    int Open() override;
    void Close() override {}

    bool IsOpen() const { return m_Menu.IsShown(); }

    // --- OvAdventureGamePause ---------------------------------------------------------------
    bool IsPauseShown() const override { return IsOpen(); }
    void SetOpen(bool bOpen, bool bAnimateBackground) override;
    void OpenForActor(bool bOpen, OvSgActorNode* pActor) override;
    OvSgActorNode* GetPausingActor() const override { return m_pPausingActor; }
    void ReleasePausingActor() override { SetPausingActor(nullptr); }
    ActorInputSnapshot* GetPauseInput() override { return &m_PauseInput; }
    void ShutdownMenu() override { m_Menu.Shutdown(); }
    void ResetPause() override { Reset(nullptr); }

    uint32_t ForceShowOn = 0;
    OvAdventureGame_PauseMenu m_Menu;
    ActorInputSnapshot m_PauseInput{};

private:
    void SetPausingActor(OvSgActorNode* pActor);
    // The pausing actor's own list when the global list is not in use, else the global list.
    void ChooseList();
    // The pause key was pressed and the player control does not handle it.
    bool PauseKeyFired();

    OvSgActorNode* m_pPausingActor = nullptr;   // counted
    bool m_bJoinedUpdateList = false;
};
