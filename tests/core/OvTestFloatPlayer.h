#pragma once
// OvTestFloatPlayer: an attribute-animation player of one float attribute, for
// tests that hand players to an animator: a static chunk holding the value (a
// static chunk is written once in its player's life).
//
// Ownership: owns its chunk and its player; the player goes first, then the
// chunk. Thread: the test's. Errors: none.
#include <memory>

#include "core/OvAttribute.h"
#include "core/OvAttributeAnimPlayer.h"
#include "core/OvAttributeChunk.h"

struct OvTestFloatPlayer
{
    OvTestFloatPlayer(const char* pcName, float fValue)
        : m_pChunk(OvCreateAttributeChunk(pcName, ATTR_TYPE_F32, &fValue, sizeof(fValue)))
    {
        m_pPlayer->Init(m_pChunk);
    }
    ~OvTestFloatPlayer()
    {
        m_pPlayer.reset();
        OvFreeAttributeChunk(m_pChunk);
    }
    OvTestFloatPlayer(const OvTestFloatPlayer&) = delete;
    OvTestFloatPlayer& operator=(const OvTestFloatPlayer&) = delete;

    OvAttributeChunk* m_pChunk;
    std::unique_ptr<OvAttributeAnimPlayer> m_pPlayer = std::make_unique<OvAttributeAnimPlayer>();
};
