#pragma once

// The demo act with its foes, shared by the foe run tests.

#include <cmath>
#include <string>
#include <vector>

#include "OvDemoEpisodeRunTest.h"

// The act with its scripts running (the intro puts the player in a stealth
// area, where foes sense it) and the entity and material managers listed as
// the game lists them.
class OvDemoFoesRunTest : public OvDemoEpisodeRunTest
{
protected:
    void LoadActWithFoes()
    {
        OpenVorkanManagers();
        if (HasFatalFailure())
            return;
        LoadDemoAct();
    }
    // The kind's instance under its body's entity.
    template <class T>
    T* KindUnder(const char* pcBody)
    {
        OvSgNode* pBody = InstanceOf(pcBody);
        for (OvSgNode* p = pBody ? pBody->GetFirstChild() : nullptr; p; p = p->GetNextSibling())
            if (auto* pKind = dynamic_cast<T*>(p))
                return pKind;
        return nullptr;
    }
    // The names of the controller's states, each checked for an entry that found its stream.
    static std::vector<std::string> StatesWithStreams(OvSgAnimControllerNode* pController)
    {
        std::vector<std::string> states;
        for (OvDefNode* pState = pController->GetDefinition()->GetFirstChildDef(); pState;
             pState = pState->GetNextSiblingDef())
        {
            states.push_back(pState->GetNameOrDefault());
            auto* pEntry = dynamic_cast<OvDefACAnimNode*>(pState->GetFirstChildDef());
            const OvDefAnimStreamNode* pStream = pEntry ? pEntry->GetStreamDefinition() : nullptr;
            EXPECT_NE(pStream, nullptr) << states.back();
            if (pStream)
            {
                EXPECT_EQ(std::string(pStream->GetNameOrDefault()), states.back() + "_Stream");
            }
        }
        return states;
    }
    void PlacePlayer(OvSgActorNode* pPlayer, float x, float z)
    {
        OvMatrix44 place = pPlayer->GetTransformNode()->WorldMatrix();
        place.SetTranslation(OvVector3(x, kDemoFloorHeight, z));
        PlaceActor(pPlayer, place);
    }
    // The way "w" walks (x, z, unit), found by a short walk from (fX, fZ), away
    // from the foes; the keyboard must be open. Fails the test when "w" does
    // not walk.
    void FindWalkWay(OvSgActorNode* pPlayer, float fX, float fZ, float& rWayX, float& rWayZ)
    {
        PlacePlayer(pPlayer, fX, fZ);
        for (int i = 0; i < 30; ++i)
            Frame();
        const OvVector3 from = pPlayer->GetTransformNode()->WorldMatrix().GetTranslation();
        Key(true, 'w');
        for (int i = 0; i < 40; ++i)
            Frame();
        Key(false, 'w');
        const OvVector3 to = pPlayer->GetTransformNode()->WorldMatrix().GetTranslation();
        const float fLength = std::hypot(to.x - from.x, to.z - from.z);
        ASSERT_GT(fLength, 0.1f) << "w does not walk";
        rWayX = (to.x - from.x) / fLength;
        rWayZ = (to.z - from.z) / fLength;
    }
    // The killed player's own death plays out and the manager's death sequence
    // starts; it runs its seconds and the act restarts, then half a second on.
    void DieAndRestartTheAct()
    {
        for (int i = 0; i < 300 && m_pAdventure->IsPlayerAlive(); ++i)
            Frame();
        ASSERT_FALSE(m_pAdventure->IsPlayerAlive()) << "the death sequence did not start";
        m_fFrameSeconds = 0.05f;
        for (int i = 0; i < 200 && !m_pAdventure->IsPlayerAlive(); ++i)
            Frame();
        m_fFrameSeconds = 1.0f / 60.0f;
        ASSERT_TRUE(m_pAdventure->IsPlayerAlive()) << "the act did not restart";
        for (int i = 0; i < 30; ++i)
            Frame();
    }
};
