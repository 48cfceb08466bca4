// The Skarn and the Skarnmite meet the player in scenes built in code, through
// their real Update and late update, the actor's machines, the real animation
// controller (its states have no streams, so each plays out within a few
// frames), the sensors, the nav mesh and the adventure-game manager; the
// Skarnmite's attack node is a real Lua script node run by the script manager.
#include <string>
#include <vector>

#include "FoeKindEndToEnd.h"
#include "game/foes/SkarnActor.h"
#include "game/foes/SkarnmiteActor.h"
#include "logic/OvTriggerVolumeManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaWrapper.h"
#include "script/OvScriptGameServices.h"
#include "script/OvSgLuaScriptNode.h"

namespace
{
// What the attack script saw: the node "GetTriggerNode" gave it, each time
// its Trigger ran.
std::vector<OvSgNode*> g_MiteScriptSaw;
void MiteScriptSaw(OvSgNode* pNode)
{
    g_MiteScriptSaw.push_back(pNode);
}
void RegisterMiteScriptBindings(lua_State* pState, int*)
{
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "MiteScriptSaw", &MiteScriptSaw);
    lua_pop(pState, 1);
}
const OvLuaBindingRegistrar g_MiteScriptBindings(OV_LUA_BINDINGS_GAME, "skarnmite tests", &RegisterMiteScriptBindings);

// Danger only at arm's length.
void ShortSight(OvDefActorNode* pDef)
{
    FoeShortSight(pDef, 0.1f);
}

using SkarnEndToEndTest = KindEndToEndTest<FoeKindTest<Starwake_SgSkarnActorNode>>;
using SkarnmiteEndToEndTest = KindEndToEndTest<FoeKindTest<Starwake_SgSkarnmiteActorNode>>;
}  // namespace

TEST_F(SkarnEndToEndTest, ASkarnOnItsRouteSeesThePlayerPursuesRaisesAndFiresFromItsMuzzle)
{
    NavFloor(16);
    m_pGame->m_fPursueDelay = 0.5f;
    OvSetActorGameServices(m_pGame.get());
    ShortSight(m_pDef);
    PlaceModel(m_pKindModel, OvVector3(3, 0, 3));
    OvSgSplineNode* pRoute = Route({{3, 0, 3}, {3, 0, 7}, {7, 0, 7}, {7, 0, 3}});
    PlaceModel(m_pModel, OvVector3(14, 0, 14));
    Start(OV_ACTOR_BEHAVIOUR_PATROL, pRoute);
    ASSERT_EQ(m_pKind->m_Part.GetBoltCount(), 1u);

    std::vector<int32_t> behaviours;
    std::vector<std::string> played;
    int iShotFrame = -1;
    OvVector3 muzzleAtShot, muzzleForwardAtShot;
    for (int iFrame = 0; iFrame < 300 && iShotFrame < 0; ++iFrame)
    {
        const long lShotsBefore = Shots();
        // The muzzle's pose before this frame's step: the one the launch reads.
        const OvMatrix44 muzzle = m_pKindMuzzle->GetWorldMatrix(FrameBufferIndex.load());
        // From 2 s on the player walks in ahead of it, by its route's first leg.
        Frame(iFrame > 20, OvVector3(3.5f, 0, 6));
        const int32_t iNow = KindBehaviour();
        if (behaviours.empty() || behaviours.back() != iNow)
            behaviours.push_back(iNow);
        const std::string last = LastPlayed();
        if (played.empty() || played.back() != last)
            played.push_back(last);
        if (Shots() > lShotsBefore)
        {
            iShotFrame = iFrame;
            muzzleAtShot = muzzle.GetTranslation();
            muzzleForwardAtShot = muzzle.GetRow(2);
        }
    }
    ASSERT_GE(iShotFrame, 0) << "never fired";
    EXPECT_EQ(behaviours, (std::vector<int32_t>{OV_ACTOR_BEHAVIOUR_DEFAULT, OV_ACTOR_BEHAVIOUR_PATROL,
                                                OV_ACTOR_BEHAVIOUR_PURSUE}));
    EXPECT_NE(std::find(played.begin(), played.end(), "_Walk"), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), "_IdleToShoot"), played.end());
    const LaserBolt& rBolt = m_pKind->m_Part.GetBolt(0);
    ASSERT_TRUE(rBolt.IsActive());
    EXPECT_NEAR((rBolt.m_vLaunchPosition - muzzleAtShot).Length(), 0.0f, 0.05f);
    // The Skarn moves on; its bolt keeps the pose of its launch.
    const OvVector3 launch = rBolt.m_vLaunchPosition;
    PlaceModel(m_pKindModel, OvVector3(9, 0, 2), OvVector3(1, 0, 0));
    Frame(false, OvVector3());
    EXPECT_NEAR((rBolt.m_vLaunchPosition - launch).Length(), 0.0f, 1e-5f);
    EXPECT_GT(muzzleForwardAtShot.LengthSquared(), 0.5f);
}

TEST_F(SkarnmiteEndToEndTest, AGuardingSkarnmiteRunsItsAttackScriptWithThePlayerAfterGuardDelay)
{
    // The attack node: a level script whose Trigger asks for the trigger node.
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    pLua->SuspendScripts(0);
    ASSERT_EQ(pLua->Open(), 1);
    pLua->CreateRuntimeData();
    OvTriggerVolumeManager* pVolumes = OvTriggerVolumeManager::Get();
    ASSERT_NE(pVolumes, nullptr);
    OvScriptTriggerVolumes* pSavedVolumes = OvGetScriptGameServices().m_pTriggerVolumes;
    OvGetScriptGameServices().m_pTriggerVolumes = pVolumes;   // as the open manager is
    g_MiteScriptSaw.clear();
    const char* const pcFile = "Mite_Attack.lua";
    m_FoeApp.m_Files[pcFile] = "global function Trigger()\n    MiteScriptSaw(GetTriggerNode())\nend\n";
    auto* pScriptDef = static_cast<OvDefLuaScriptNode*>(pLua->CreateNode(pcFile, &OvDefLuaScriptNode::s_Rtti));
    ASSERT_NE(pScriptDef, nullptr);
    pScriptDef->SetScriptFilename(pcFile);
    auto* pScript =
        static_cast<OvSgLuaScriptNode*>(pScriptDef->CreateInstance(0, "Mite_Attack_Script", m_pFoeModel, 0));
    ASSERT_NE(pScript, nullptr);
    pScript->ScriptNodeUpdate();

    NavFloor(16);
    m_pGame->m_fGuardDelay = 0.5f;
    OvSetActorGameServices(m_pGame.get());
    ShortSight(m_pDef);
    PlaceModel(m_pKindModel, OvVector3(3, 0, 3));
    PlaceModel(m_pModel, OvVector3(14, 0, 14));
    m_pKind->SetAttackTrigger(pScript);
    Start(OV_ACTOR_BEHAVIOUR_GUARD);

    int iReadyFrame = -1, iAttackFrame = -1;
    for (int iFrame = 0; iFrame < 300 && iAttackFrame < 0; ++iFrame)
    {
        Frame(iFrame > 20, OvVector3(5, 0, 5));
        if (iReadyFrame < 0 && LastPlayed() == "_ReadyToAttack")
            iReadyFrame = iFrame;
        if (!g_MiteScriptSaw.empty())
            iAttackFrame = iFrame;
    }
    EXPECT_STREQ(pScript->m_Error.GetCString(), "");
    EXPECT_GE(iReadyFrame, 0) << "never got ready";
    EXPECT_GE(iAttackFrame, 0) << "the script never ran";
    EXPECT_EQ(KindBehaviour(), OV_ACTOR_BEHAVIOUR_ATTACK);
    EXPECT_EQ(g_MiteScriptSaw, std::vector<OvSgNode*>{m_pModel}) << "the script saw the player's transform node once";
    // Ready, then GuardDelay (0.5 s, 5 frames) of countdown.
    EXPECT_GE(iAttackFrame - iReadyFrame, 5);
    EXPECT_LE(iAttackFrame - iReadyFrame, 6);

    m_pKind->SetAttackTrigger(nullptr);
    pVolumes->SetTriggerNode(nullptr);
    OvGetScriptGameServices().m_pTriggerVolumes = pSavedVolumes;
    pScript->RemoveFromTree(1, 0);
    OvNodeBase::Release(pScript);
    OvNodeBase::Release(pScriptDef);
    g_MiteScriptSaw.clear();
    pLua->CollectGarbage();
    m_FoeApp.FlushDeferred();
    pLua->Close();
    m_FoeApp.FlushDeferred();
}
