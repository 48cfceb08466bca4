#pragma once
// OvAttributeAnimPlayer: plays one player-driven attribute chunk for an
// animation-driven node. Unlike the per-frame update of a chunk list, a player
// is given an absolute time, clamps it into the loop and always interpolates; it
// never changes the chunk's own time or key index.
//
// Ownership: the owner (an animation-driven node) makes one player per
// player-driven chunk of its definition and destroys it; the player owns its
// value buffer and frees it when destroyed or re-initialised. It does not own the
// chunk, which must outlive it.
// Lifetime: the first ApplyToNode binds the player for good; it is never bound
// again, even when that binding found nothing. A static chunk is written once for
// the player's whole life.
// Thread: the owner's (main thread). Errors: nothing is reported; a player
// without a chunk, without a match or without a value buffer writes nothing.
#include <cstdint>

class OvNodeBase;
struct OvAttributeChunk;

// Player flags (m_uiFlags).
inline constexpr uint32_t OV_PLAYER_DEPTH_MASK = 0x0000001Fu;   // bits 0-4: parent steps to the declaring record
inline constexpr uint32_t OV_PLAYER_INDEX_SHIFT = 5;            // bits 5-12: child index under the root attribute
inline constexpr uint32_t OV_PLAYER_INDEX_MASK = 0x00001FE0u;
inline constexpr uint32_t OV_PLAYER_BOUND = 0x00002000u;        // bit 13: the attribute was found
inline constexpr uint32_t OV_PLAYER_BIND_TRIED = 0x00004000u;   // bit 14: binding was attempted

class OvAttributeAnimPlayer
{
public:
    OvAttributeAnimPlayer() = default;
    ~OvAttributeAnimPlayer();
    OvAttributeAnimPlayer(const OvAttributeAnimPlayer&) = delete;
    OvAttributeAnimPlayer& operator=(const OvAttributeAnimPlayer&) = delete;

    // Takes the chunk: key index 0, weight 1, flags 0, and a value buffer of one
    // element of the chunk's type code (none for a code without a size). The
    // buffer starts zeroed; for a static chunk it holds the chunk's value.
    void Init(OvAttributeChunk* pChunk);
    // Looks the chunk's attribute up in the node's class chain (bit 14 set; bit 13
    // and the location on a match).
    void Bind(const OvNodeBase* pNode);
    // Stores the weight; for an animated chunk, evaluates the keys at fTime clamped
    // into [0, loop length] into the buffer, always interpolated.
    void Evaluate(float fTime, float fWeight);
    // Binds on the first call; when bound, writes the buffer into the node's field.
    // A static chunk's binding is dropped after the write.
    void ApplyToNode(OvNodeBase* pNode);

    bool IsBound() const { return (m_uiFlags & OV_PLAYER_BOUND) != 0; }
    uint32_t GetDepth() const { return m_uiFlags & OV_PLAYER_DEPTH_MASK; }
    uint32_t GetIndex() const { return (m_uiFlags & OV_PLAYER_INDEX_MASK) >> OV_PLAYER_INDEX_SHIFT; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }

    // Fields, in the engine's order.
    OvAttributeChunk* m_pChunk = nullptr;  // the chunk played, not owned
    uint32_t m_uiKeyIndex = 0;             // key at which the next search starts
    float m_fWeight = 1.0f;                // weight of the last Evaluate, kept for the owner
    uint8_t* m_pBuffer = nullptr;          // owned: one element of the chunk's type code
    uint32_t m_uiFlags = 0;                // OV_PLAYER_* bits
};
