#pragma once
// OvAdventureGame_HudManager ('OIHM'): the manager singleton of the HUD. It
// embeds the HUD screen, keeps the request bits of the three prompts, and the
// list of screens that hide the HUD while they are up. The player's actor
// drives the prompts through the adventure-game manager (OvAdventureGameHud),
// covering screens call ShowHud, and the adventure-game manager resets it at
// act end. Its first update blocks until the HUD package has loaded.
//
// Ownership: the class record owns the singleton (g_pHudManagerSlot). The hide
// list holds plain requester pointers compared by identity, never dereferenced
// and holding no reference. Thread: main thread. Errors: a missing or refused
// HUD package is reported once on stderr and leaves the HUD unloaded.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "game/OvAdventureGameHud.h"
#include "game/hud/OvAdventureGame_Hud.h"
#include "game/hud/OvRoomShownGate.h"

inline constexpr char OV_HUD_MANAGER_NAME[] = "OvAdventureGame_HudManager";

class OvAdventureGame_HudManager : public OvManagerBase, public OvAdventureGameHud
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_HudManager)

public:
    enum : uint32_t
    {
        REQUEST_INTERACT = 0x1,
        REQUEST_CLIMB = 0x4,
        REQUEST_STEALTH = 0x10,
    };

    // The singleton, or null.
    static OvAdventureGame_HudManager* Get();

    OvAdventureGame_HudManager();
    ~OvAdventureGame_HudManager() override;

    // Icon "Icons/Halcyx.bmp" and group "AdventureGame"; no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Forgets every requester, turns the interaction prompt and the stealth icon
    // off, the stealth level back to calm, hides the scene until the next act's
    // room has been seen and puts the prompt group back at "NORMALPOS". 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // Starts the package, steps the screen; the first frame waits for the load.
    // A shown scene never keeps a prompt or icon that is not requested.
    void Update() override;
    // Joins the application's update list. 1.
    int Open() override;
    void Close() override {}

    // --- OvAdventureGameHud ------------------------------------------------------------
    void ShowInteractIcon(bool bShow) override;
    bool IsInteractIconShown() const override { return (m_uiRequests & REQUEST_INTERACT) != 0; }
    void SetInteractType(int32_t iType) override { m_Hud.SetInteractType(iType); }
    void ShowClimbIcon(bool bShow) override;
    bool IsClimbIconShown() const override { return (m_uiRequests & REQUEST_CLIMB) != 0; }
    void ShowStealthIcon(bool bShow) override;
    void SetStealthLevel(int32_t iLevel) override { m_Hud.m_iStealthLevel = iLevel; }
    void ShowHud(const void* pRequester, bool bShow) override;
    void ResetHud() override { Reset(nullptr); }

    uint32_t GetHideRequesterCount() const { return m_HideRequesters.GetCount(); }
    // The package was refused or missing; it is not asked for again.
    bool IsPackageRefused() const { return m_bPackageRefused; }

    uint32_t m_uiRequests = 0;
    OvAdventureGame_Hud m_Hud;
    int32_t m_bStarted = 0;
    OvPtrArray m_HideRequesters;   // const void*, not owned
    // Closed by a reset (an act starting): the scene stays hidden until the
    // act's room has been seen uncovered.
    OvRoomShownGate m_RoomGate;

private:
    void SetRequest(uint32_t uiBit, bool bOn);
    // Turns off at once a prompt or icon the screen still shows that nobody requests.
    void DropUnrequestedIcons();
    void RefusePackage();

    bool m_bPackageRefused = false;
    bool m_bHeldForRoom = false;   // the gate, not a requester, keeps the scene hidden
    bool m_bJoinedUpdateList = false;
};
