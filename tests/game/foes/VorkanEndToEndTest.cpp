// A Vorkan meets the player in a scene built in code, through its real Update
// and late update, the actor's machines, sensors, the rig's joints, its nine
// recording sound nodes, laser, muzzle and swooshes beside it, and the
// adventure-game manager; and a script turns on its random fire.
#include <string>
#include <vector>

#include "VorkanTestFixture.h"
#include "actor/OvActorState_Behaviour_Simple.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/lang/lua.h"

namespace
{
// The names carry a prefix before the part that the actor test uses alone for the dome sounds;
// Link finds them in either form.
const char* const g_apcSounds[] = {"Vorkan_Audio_Move_Start",       "Vorkan_Audio_Move_Loop",
                                   "Vorkan_Audio_Move_Stop",        "Vorkan_Audio_Dome_Move_Start",
                                   "Vorkan_Audio_Dome_Move_Loop",   "Vorkan_Audio_Dome_Move_Stop",
                                   "Vorkan_Audio_Torso_Move_Start", "Vorkan_Audio_Torso_Move_Loop",
                                   "Vorkan_Audio_Torso_Move_Stop"};
}  // namespace

// Runs whole frames in place of single calls, so that what one step writes is read by the next as
// in a running game.
class VorkanEndToEndTest : public VorkanTest
{
protected:
    // One frame: the player steps towards the point at 1 m/s, then the
    // Vorkan's update, the late updates and the frame end.
    void Frame(bool bPlayerWalks, const OvVector3& towards)
    {
        if (bPlayerWalks)
        {
            const OvVector3 at = m_pModel->WorldMatrix().GetTranslation();
            const OvVector3 to = towards - at;
            // Within 0.1 m of the point the player stands still, which avoids overshooting it and
            // dividing by a length of zero. Further away, the scale makes each step 0.1 m long: at
            // a distance of 5 m the offset is multiplied by 0.02.
            if (to.Length() > 0.1f)
                PlaceModel(m_pModel, at + to * (0.1f / to.Length()), to);
        }
        m_pKind->Update();
        // With a window manager the late updates run through it; without one the Vorkan's is
        // called directly. Either way they come after Update, so the joints follow the angles of
        // this frame.
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            pWindows->RunLateUpdates();
        else
            m_pKind->LateUpdate();
        EndFrame();
        // Brings the Vorkan's world matrices up to date after the frame end, so that the next
        // frame starts from committed ones.
        m_pKindModel->UpdateWorldMatricesTree(0);
        m_pKindModel->CommitWorldMatrix();
    }
};

TEST_F(VorkanEndToEndTest, AGuardingVorkanSweepsTurnsToThePlayerFiresAndItsBoltKills)
{
    NavFloor(16);
    m_pGame->m_iEpisode = 2;
    OvSetActorGameServices(m_pGame.get());
    InstallSwooshDriver();
    FoeShortSight(m_pDef, 4.0f);
    for (const char* pcName : g_apcSounds)
        Add<RecordingSound>(m_pKindModel, pcName);
    Add(m_pKindModel, "SwooshA");
    Add(m_pKindModel, "SwooshB", "Swoosh2");
    Add(m_pKindModel, "VorkanEyes", "SwooshLook", OvVector3(0, 1.6f, 0));
    Add(m_pKindModel, "VorkanBase", "SwooshBase", OvVector3(0, 1.6f, 0));
    // The order of the names gives the joint indices: neck 1, head 2 and gun 3. The checks on the
    // channels and the gun joint, and the override read at the end, rely on it.
    OvSgAnimatorNode* pRig = Rig({"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head", "rig|OV_ENTITY_exterminator"});
    ASSERT_EQ(m_pKind->m_iHeadChannel, 2);
    ASSERT_EQ(m_pKind->m_iNeckChannel, 1);
    Part().Guard_Pause = 0;
    Part().Guard_Time = 2.0f;

    OvSgActorNode* pPlayer = m_pActor;
    pPlayer->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_DEAD);
    pPlayer->m_uiRelationshipToHumanPlayer = 0;
    m_pGame->SetPlayer(pPlayer);
    m_pGame->AddSgNode(m_pKind);
    m_pGame->RemoveSgNode(m_pFoe);
    PlaceModel(m_pKindModel, OvVector3(5, 0, 5));
    // The player starts about 12.7 m from the Vorkan, far beyond the short sight of 4 set above,
    // so the guard sweep runs undisturbed at first.
    PlaceModel(m_pModel, OvVector3(14, 0, 14));
    m_pKind->Current_ActorType = 1;
    m_pKind->Start_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    // The Vorkan borrows the floor that the fixture's own foe stands on.
    m_pKind->m_Physics.m_Results.m_pFloorObject = m_pFoe->m_Physics.m_Results.m_pFloorObject;
    EndFrame();
    m_pKind->Reset(nullptr);
    // Set between Reset and PostReset, so that PostReset runs with the guard behaviour and the
    // sensors already in place.
    m_pKind->SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    m_pKind->m_AIManager.ActiveSensors = 1;
    m_pKind->PostReset();
    ASSERT_EQ(m_pKind->m_iGunJoint, 3);
    ASSERT_EQ(Part().GetBoltCount(), 1u);
    ASSERT_TRUE(Part().m_LookSweep.HasSwoosh());

    std::vector<int32_t> behaviours;
    float fDomeMin = 0.0f, fDomeMax = 0.0f;
    int iFrame = 0, iTurnedFrame = -1, iFirstShot = -1;
    // The loop ends with the player's death. The cap of 600 frames, or 60 s, makes a run without a
    // kill fail in the checks below and not hang.
    for (; iFrame < 600 && pPlayer->m_uiDeathCause == 0; ++iFrame)
    {
        // From 5 s on the player walks in from the Vorkan's front.
        Frame(iFrame > 50, OvVector3(5, 0, 6));
        const int32_t iNow = KindBehaviour();
        // Records a behaviour only when it differs from the last one, so the list holds the
        // sequence and not one entry per frame.
        if (behaviours.empty() || behaviours.back() != iNow)
            behaviours.push_back(iNow);
        // The sweep is measured only in the first 50 frames, before the player moves; turning
        // towards the player later would widen the range.
        if (iFrame < 50)
        {
            fDomeMin = std::min(fDomeMin, Dome().GetCurrent());
            fDomeMax = std::max(fDomeMax, Dome().GetCurrent());
        }
        // KindState gives null outside the guard behaviour, so it is tested before the sub-state
        // is read. Only the first frame in sub-state 1 is kept.
        if (iTurnedFrame < 0 && KindState<VorkanActorBehaviour_GUARD>() &&
            KindState<VorkanActorBehaviour_GUARD>()->m_uiSubState == 1)
            iTurnedFrame = iFrame;
        if (iFirstShot < 0 && Shots() > 0)
            iFirstShot = iFrame;
    }
    EXPECT_NEAR(fDomeMin, -15.0f, 0.5f);
    EXPECT_NEAR(fDomeMax, 15.0f, 0.5f);
    // DEFAULT comes first because the behaviour is sampled from the very first frame. A return to
    // GUARD after the attack began would add an entry and fail.
    EXPECT_EQ(behaviours, (std::vector<int32_t>{OV_ACTOR_BEHAVIOUR_DEFAULT, OV_ACTOR_BEHAVIOUR_GUARD,
                                                OV_ACTOR_BEHAVIOUR_ATTACK}));
    EXPECT_GT(iTurnedFrame, 50) << "turned towards the player once it came into sight";
    EXPECT_GT(iFirstShot, iTurnedFrame);
    EXPECT_EQ(pPlayer->m_uiDeathCause, 2u) << "killed with \"beam\" in episode 2 after " << iFrame << " frames";
    EXPECT_EQ(pPlayer->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_DEAD);
    // The gun was aimed through the rig.
    EXPECT_EQ(pRig->m_Overrides[3].m_fRotationWeight, 1.0f);

    // The dome's sounds: start, loop, stop in that order.
    const std::vector<std::string> log = TakeLog();
    // Gives the position of the first matching entry, or the size of the log if there is none.
    auto first = [&](const char* pcEntry) {
        return std::find(log.begin(), log.end(), std::string(pcEntry)) - log.begin();
    };
    const auto start = first("Trigger Vorkan_Audio_Dome_Move_Start");
    const auto loop = first("Trigger Vorkan_Audio_Dome_Move_Loop");
    const auto stop = first("Trigger Vorkan_Audio_Dome_Move_Stop");
    // Checking stop alone is enough: the two comparisons after it put start and loop before stop,
    // so they must have been found as well.
    ASSERT_LT(stop, long(log.size()));
    EXPECT_LT(start, loop);
    EXPECT_LT(loop, stop);
}

TEST_F(VorkanEndToEndTest, AScriptTurnsOnRandomFireUntilTheNextReset)
{
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    pLua->SuspendScripts(0);
    ASSERT_EQ(pLua->Open(), 1);
    pLua->CreateRuntimeData();
    lua_State* pState = pLua->GetState();
    // Leaves the node on the Lua stack, and lua_setfield pops it again as it stores the global, so
    // the stack stays balanced.
    LuaPushNode(pState, m_pKind);
    lua_setfield(pState, LUA_GLOBALSINDEX, "vorkan");
    // The helper returns the error text, so an empty string means that the call went through.
    EXPECT_EQ(OvTestRunLua(pState, "vorkan:EnableRandomFire()"), "");
    EXPECT_EQ(m_pKind->Random_Fire, 1u);
    // A plain actor has no such method.
    LuaPushNode(pState, m_pActor);
    lua_setfield(pState, LUA_GLOBALSINDEX, "player");
    EXPECT_NE(OvTestRunLua(pState, "player:EnableRandomFire()"), "");
    // The globals still refer to the two nodes. Setting them to nil lets the collection below drop
    // the script's hold on them before the state is closed.
    lua_pushnil(pState);
    lua_setfield(pState, LUA_GLOBALSINDEX, "vorkan");
    lua_pushnil(pState);
    lua_setfield(pState, LUA_GLOBALSINDEX, "player");
    m_pKind->Reset(nullptr);
    EXPECT_EQ(m_pKind->Random_Fire, 0u);
    pLua->CollectGarbage();
    // Flushed once after the collection and once more after Close, so that work put off by either
    // step is done before the fixture is taken down.
    m_FoeApp.FlushDeferred();
    pLua->Close();
    m_FoeApp.FlushDeferred();
}
