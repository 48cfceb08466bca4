#pragma once
// OvAdventureGameOverlay: what the adventure-game manager, its profile and save
// operations and the interactables ask of the overlay manager (game/hud/), which
// is built above this folder: fades, letterbox, the pop-up flag, the
// episode-complete pop-up, the facts' shutdown, the act-end reset, the save
// icon, the two tutorial flags, pointer mode and the vehicle buttons. The
// overlay manager's class record keeps its singleton in
// g_pOverlayManagerSlot; OvGetAdventureGameOverlay finds it there.
//
// Ownership: the slot holds no reference (the class record owns the singleton).
// Thread: main thread. Errors: none; without an overlay manager the callers do
// nothing and answer "not shown".
#include <cstdint>

class OvNodeBase;

class OvAdventureGameOverlay
{
public:
    virtual ~OvAdventureGameOverlay() = default;
    virtual void Fade(bool bOn) = 0;
    virtual void SetLetterBox(bool bOn) = 0;
    virtual void CutLetterBox(bool bOn) = 0;
    // A pop-up asked for by a service is still open.
    virtual bool IsPopupShown() const = 0;
    virtual void ShowEpisodeComplete() = 0;
    virtual void ShutdownFacts() = 0;
    // The manager's Reset at act end.
    virtual void ResetOverlay() = 0;
    virtual void ShowSaveIcon(bool bShow) = 0;
    virtual uint32_t GetTutorialsOn() const = 0;
    virtual void SetTutorialsOn(uint32_t bOn) = 0;
    virtual uint32_t GetTutorialsOnManualControl() const = 0;
    virtual void SetTutorialsOnManualControl(uint32_t bOn) = 0;
    // The interactables' 2-D mode.
    virtual void EnterPointerMode() = 0;
    virtual void LeavePointerMode() = 0;
    virtual void ShowVehicleButtons(bool bShow, bool bInstant) = 0;
};

// The overlay manager's class-record slot.
extern OvNodeBase* g_pOverlayManagerSlot;

// The overlay manager, or null while none exists.
OvAdventureGameOverlay* OvGetAdventureGameOverlay();
