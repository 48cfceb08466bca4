#pragma once
// OvAdventureGameHud: what the adventure-game manager asks of the HUD manager
// (game/hud/), which is built above this folder: the interaction, climb and
// stealth prompts, the hide list and the act-end reset. The HUD manager's class
// record keeps its singleton in g_pHudManagerSlot; OvGetAdventureGameHud finds
// it there.
//
// Ownership: the slot holds no reference (the class record owns the singleton).
// Thread: main thread. Errors: none; without a HUD manager the callers fall
// back to "not shown" and do nothing.
#include <cstdint>

class OvNodeBase;

class OvAdventureGameHud
{
public:
    virtual ~OvAdventureGameHud() = default;
    virtual void ShowInteractIcon(bool bShow) = 0;
    virtual bool IsInteractIconShown() const = 0;
    virtual void SetInteractType(int32_t iType) = 0;
    virtual void ShowClimbIcon(bool bShow) = 0;
    virtual bool IsClimbIconShown() const = 0;
    virtual void ShowStealthIcon(bool bShow) = 0;
    virtual void SetStealthLevel(int32_t iLevel) = 0;
    // bShow false: the requester hides the HUD; true: it releases its hide.
    virtual void ShowHud(const void* pRequester, bool bShow) = 0;
    // The manager's Reset at act end.
    virtual void ResetHud() = 0;
};

// The HUD manager's class-record slot.
extern OvNodeBase* g_pHudManagerSlot;

// The HUD manager, or null while none exists.
OvAdventureGameHud* OvGetAdventureGameHud();
