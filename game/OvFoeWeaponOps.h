#pragma once
// What the adventure-game manager's actor services do with a foe part
// (FoeWeapon, game/foes). The foe core is built after game/, so it registers
// its two operations here when its library loads; until then, and for actors
// without a foe part, firing launches nothing (0) and a pause time is dropped.
//
// Ownership: the registered table is static data of the registrant. Thread:
// main thread (registration runs before main). Errors: none.
#include <cstdint>

class FoeWeapon;
class OvSgActorNode;

struct OvFoeWeaponOps
{
    // FoeWeapon::FireAt: 1 when a bolt was launched, else 0.
    int (*m_pfnFireAt)(FoeWeapon* pWeapon, OvSgActorNode* pTarget);
    // Writes the part's patrol pause time (s).
    void (*m_pfnSetPatrolPauseTime)(FoeWeapon* pWeapon, float fSeconds);
};

// Installs the table (null removes it); returns the previous one.
const OvFoeWeaponOps* OvSetFoeWeaponOps(const OvFoeWeaponOps* pOps);
const OvFoeWeaponOps* OvGetFoeWeaponOps();
