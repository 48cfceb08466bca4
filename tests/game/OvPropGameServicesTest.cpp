/*
 * Plays one continuous story with a friend and a foe: the foe changes behaviour, the friend dies,
 * and later orders to the dead friend must change nothing. Each step builds on the state left by
 * the one before, so their order matters. The placeholder behaviours give the actors' state
 * machines ids to switch between without any real behaviour code.
 */
#include <gtest/gtest.h>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"
#include "actor/OvSgActorNode.h"
#include "game/OvPropGameServices.h"

#include "OvPropTestFixture.h"

namespace
{
using OvPropGameServicesTest = PropSceneFixture;

// A behaviour that only holds its id.
class Placeholder : public OvActorStateBase
{
public:
    explicit Placeholder(int32_t iId) { m_iId = iId; }
    OvActorStateBase* Clone() const override { return new Placeholder(m_iId); }
};

void RegisterBehaviours(OvSgActorNode* pActor)
{
    for (int32_t iId : {OV_ACTOR_BEHAVIOUR_HUMANCONTROL, OV_ACTOR_BEHAVIOUR_PATROL, OV_ACTOR_BEHAVIOUR_WAIT,
                        OV_ACTOR_BEHAVIOUR_DEAD})
        pActor->m_BehaviourMachine.RegisterState(new Placeholder(iId));
}

// The creatures' orders reach the actor's own Kill and SetBehaviour, with their
// damage kinds, the player switch of a dying friend and the dead staying dead.
TEST_F(OvPropGameServicesTest, DefaultOrdersUseTheActorsOwnKillAndBehaviours)
{
    OvPropGameServices services;
    OvSgActorNode* pFriend = MakeActor("friend", 0, OvVector3());
    OvSgActorNode* pFoe = MakeActor("foe", 1, OvVector3(2.0f, 0.0f, 0.0f));
    RegisterBehaviours(pFriend);
    RegisterBehaviours(pFoe);
    // The foe starts in PATROL, so that finding WAIT after the order proves a change.
    pFoe->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_PATROL, 0);

    services.SetActorBehaviour(pFoe, "WAIT");
    EXPECT_EQ(pFoe->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);
    EXPECT_EQ(pFoe->SaveGame_Behaviour, OV_ACTOR_BEHAVIOUR_WAIT);
    // An unknown name must leave the current behaviour alone.
    services.SetActorBehaviour(pFoe, "dance");
    EXPECT_EQ(pFoe->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_WAIT);

    services.KillActor(pFriend, "venom");
    EXPECT_EQ(pFriend->m_uiDeathCause, 4u);
    EXPECT_EQ(pFriend->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
    // The test did not order HUMANCONTROL itself; it must lie below DEAD once the friend is
    // killed. The ASSERT guards the pointer read in the next check.
    ASSERT_NE(pFriend->m_BehaviourMachine.GetBottom(), nullptr);
    EXPECT_EQ(pFriend->m_BehaviourMachine.GetBottom()->m_iId, OV_ACTOR_BEHAVIOUR_HUMANCONTROL);

    // The friend is already dead. The cause must stay 4, as "venom" set it, and neither a second
    // kill nor a new behaviour may replace DEAD.
    services.KillActor(pFriend, "blaster");
    services.SetActorBehaviour(pFriend, "patrol");
    EXPECT_EQ(pFriend->m_uiDeathCause, 4u);
    EXPECT_EQ(pFriend->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);

    // There is nothing to compare here: the calls pass if they return without a crash on a null
    // actor.
    services.KillActor(nullptr, "venom");
    services.SetActorBehaviour(nullptr, "wait");
}
}  // namespace
