#pragma once
// OvNavMeshMessageHandler: the channel "NAV_CHARACTER_EVENTS" of the nav-mesh
// manager. Characters post their foot contacts, landings, climbs and the like on
// it (the message id is the index in the channel's twelve names; the message's
// kind word is the surface material number 0-25, its parameter word the bits of
// the float volume multiplier, its sender the character). Each message becomes a
// sound named "%s_%s_%s" (character prefix or "COMMON", material, event), found
// through the audio manager, instanced, played at the character's entity, and
// cached per character key so that the next event of the kind reuses it.
//
// A material of 26 or more, or a sender with no entity node among itself and its
// ancestors, is ignored: nothing is played, cached or created.
//
// Ownership: embedded in the nav-mesh manager, which owns the sound caches
// (NavCharacterSounds) the handler fills. Thread: main thread (message delivery).
// Errors: none reported; a sound that is not found plays and caches nothing.
#include <cstdint>
#include <vector>

#include "core/OvMessage.h"
#include "core/OvString.h"

class OvNavMeshManager;

inline constexpr uint32_t OV_NAV_EVENT_COUNT = 12;
inline constexpr uint32_t OV_NAV_EVENT_ROWS = 13;
inline constexpr uint32_t OV_NAV_MATERIAL_COUNT = 26;
// The surface-material names (the second part of sound names), by number.
extern const char* const g_apcNavMaterialNames[OV_NAV_MATERIAL_COUNT];

// One character key's cached sound instances: 13 rows (message id) x 26 columns
// (material), each a list of counted references.
struct NavCharacterSounds
{
    NavCharacterSounds() = default;
    NavCharacterSounds(const NavCharacterSounds&) = delete;
    NavCharacterSounds& operator=(const NavCharacterSounds&) = delete;
    // Gives back every reference.
    ~NavCharacterSounds();

    OvString m_Key;
    std::vector<OvNodeBase*> m_Cells[OV_NAV_EVENT_ROWS][OV_NAV_MATERIAL_COUNT];
};

class OvNavMeshMessageHandler : public OvMessageHandlerBase
{
public:
    // Names the channel and registers its twelve messages; the owner is the manager.
    explicit OvNavMeshMessageHandler(OvNavMeshManager* pOwner = nullptr);
    void HandleMessage(OvMessage* pMessage) override;

    // The prefix of a sender's name: "ROV", "Kesra", "SKARNTHRALL" or "COMMON".
    static const char* GetCharacterPrefix(const char* pcName);
    // The cache key of a sender's name: from its last "_" on, else the whole name.
    static const char* GetCharacterKey(const char* pcName);
};
