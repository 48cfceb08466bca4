// The death-trigger type: a dead particle places, triggers and updates the
// nodes its instance names, found by the application's exact search, before
// its record goes.
#include <memory>

#include "../OvClassicParticleTestSupport.h"
#include "OvEmitterTestSupport.h"
#include "fx/classic/OvDefRain.h"
#include "fx/classic/OvDefDeathTriggerParticleNode.h"
#include "fx/classic/OvSgDeathTriggerParticleNode.h"
#include "runtime/OvApp.h"

using namespace fxtest;

namespace
{
// A transform node of the particle manager that logs its trigger and update.
class Target : public OvSgRain
{
public:
    // The base trigger still runs, so the node reacts as a real one would; the log entry is
    // written first, which keeps it ahead of anything the base does.
    int Trigger(OvMessage* pMessage) override
    {
        // The x translation is read at the moment of the trigger, so an entry "at 7" proves the
        // node was placed before it was triggered. The cast to int drops any fraction, so the
        // tests use whole numbers for x.
        Log().push_back("trigger " + Name(this) + " at " + std::to_string(int(GetLocalMatrix()->m[3][0])));
        return OvSgRain::Trigger(pMessage);
    }
    void Update() override { Log().push_back("update " + Name(this)); }
};

class TargetDef : public OvDefRain
{
public:
    // Makes a Target where the base definition is for plain rain, so the nodes found by name are
    // ones that log.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        auto* pTarget = new Target;
        Instantiate(pTarget, uiId, pcName, pParent, bWithChildren, 1);
        InitInstance(pTarget, m_iAnimatorControlChannelIndex);
        pTarget->AddRef();
        return pTarget;
    }
};

class DeathTriggerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        Log().clear();
        m_pManager = OvParticleManager::Get();
        ASSERT_NE(m_pManager, nullptr);
        // The manager is shared between tests, so its link to the next manager is kept here and
        // put back in TearDown. With the link cut, the application's list holds this one manager.
        m_pSavedNext = m_pManager->m_pNextManager;
        m_pManager->m_pNextManager = nullptr;
        m_App.m_pFirstManager = m_pManager;
        m_pScene = std::make_unique<Scene>([this] { m_App.FlushAllDeferredDeletions(); });
        m_pRig = std::make_unique<ClassicRig>(*m_pScene);
        m_pTargetDef = m_pScene->Def<TargetDef>("TargetDef");
        m_pDef = m_pScene->Def<OvDefDeathTriggerParticleNode>("DeathDef");
        m_pType = m_pRig->Type<OvSgDeathTriggerParticleNode>(m_pDef, "Death");
    }
    void TearDown() override
    {
        // The rig goes before the scene it was built on, and both go while the manager is still in
        // the application's list, because the scene's callback flushes deletions through m_App.
        m_pRig.reset();
        m_pScene.reset();
        m_App.m_pFirstManager = nullptr;
        m_pManager->m_pNextManager = m_pSavedNext;
    }
    Target* MakeTarget(const char* pcName) { return m_pScene->Make<Target>(m_pTargetDef, pcName); }
    // Looks the pool up in the rig's system by the type's static pool index, so the tests can
    // count and edit its records directly.
    OvParticleContainerBase& Pool() const
    {
        return *m_pRig->m_pSystem->GetPool(uint32_t(OvSgDeathTriggerParticleNode::s_iPoolIndex));
    }
    // A particle of the type that dies at x in the next update.
    void Die(float x)
    {
        // The spawn has to succeed: the next statement takes the last live record, and with none
        // live the index GetLiveCount() - 1 would wrap round.
        m_pType->SpawnParticle(m_pRig->m_pEmitter);
        auto* p = static_cast<OvSgBasicParticle*>(const_cast<OvSgStaticParticle*>(
            Pool().GetLiveParticle(Pool().GetLiveCount() - 1)));
        p->m_Position = OvVector3(x, 2, 3);
        // Marking the record dead by hand skips its lifetime; it stays in the pool until the next
        // Step handles the death.
        p->m_uiState = OV_PARTICLE_STATE_DEAD;
    }

    // Declared ahead of m_pScene because the scene's callback uses it; members are destroyed in
    // reverse order, so the application outlives the scene.
    OvApp m_App;
    OvParticleManager* m_pManager = nullptr;
    OvManagerBase* m_pSavedNext = nullptr;
    std::unique_ptr<Scene> m_pScene;
    std::unique_ptr<ClassicRig> m_pRig;
    TargetDef* m_pTargetDef = nullptr;
    OvDefDeathTriggerParticleNode* m_pDef = nullptr;
    OvSgDeathTriggerParticleNode* m_pType = nullptr;
};
}  // namespace

TEST_F(DeathTriggerTest, ADeadParticlePlacesThenTriggersThenUpdatesItsTarget)
{
    Target* pTarget = MakeTarget("T1");
    m_pType->TriggerNode[0] = OvString("T1");
    Die(7.0f);
    m_pRig->Step();
    // No update entry appears, since UpdateTriggerNode has not been set yet.
    EXPECT_EQ(Log(), (std::vector<std::string>{"trigger T1 at 7"}));
    const OvMatrix44& m = *pTarget->GetLocalMatrix();
    ExpectVectorNear(m.GetTranslation(), OvVector3(7, 2, 3));
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(Pool().GetLiveCount(), 0u) << "the record goes after its triggers";
    EXPECT_EQ(m_pType->m_iLiveCount, 0);
    EXPECT_NE(pTarget->m_uiBaseFlags & Bnf_Enabled, 0u);

    // PlaceTriggerNode 2 is not 1: triggered where it stands; with
    // UpdateTriggerNode its update runs after the trigger.
    Log().clear();
    m_pType->PlaceTriggerNode = 2;
    m_pType->UpdateTriggerNode = 1;
    Die(9.0f);
    m_pRig->Step();
    // The particle died at x = 9, but the target still reports 7, its place from the first death.
    EXPECT_EQ(Log(), (std::vector<std::string>{"trigger T1 at 7", "update T1"}));
}

TEST_F(DeathTriggerTest, SlotsFireInOrderAndNamesAreFoundExactlyAndLate)
{
    MakeTarget("A");
    MakeTarget("B");
    // Slot 4 is filled before slot 2 to show that slot order decides, not the order of assignment:
    // B in slot 2 fires ahead of A in slot 4.
    m_pType->TriggerNode[4] = OvString("A");
    m_pType->TriggerNode[2] = OvString("B");
    m_pType->TriggerNode[0] = OvString("c");   // "C" comes later; the search keeps case
    m_pType->TriggerNode[1] = OvString("Nowhere");
    Die(1.0f);
    m_pRig->Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{"trigger B at 1", "trigger A at 1"}));

    // Made later: found on the next death; "c" still finds nothing.
    Log().clear();
    MakeTarget("C");
    MakeTarget("Nowhere");
    Die(2.0f);
    m_pRig->Step();
    // Slot 1 failed at the first death but is looked up again at this one, so a failed search does
    // not block the slot for good. It now comes first, ahead of slots 2 and 4.
    EXPECT_EQ(Log(), (std::vector<std::string>{"trigger Nowhere at 2", "trigger B at 2", "trigger A at 2"}));
}

TEST_F(DeathTriggerTest, SeveralDeathsInOneUpdateFireInRecordOrder)
{
    Target* pTarget = MakeTarget("T");
    m_pType->TriggerNode[0] = OvString("T");
    Die(1.0f);
    Die(2.0f);
    Die(3.0f);
    // Removal swaps the last record in, to be visited next update: 1, then 2.
    m_pRig->Step();
    m_pRig->Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{"trigger T at 1", "trigger T at 2", "trigger T at 3"}));
    EXPECT_EQ(pTarget->GetLocalMatrix()->m[3][0], 3.0f) << "the last placement stands";
    EXPECT_EQ(Pool().GetLiveCount(), 0u);
}

TEST_F(DeathTriggerTest, TheCacheIsFilledAfreshByCreateRuntimeDataAndReset)
{
    Target* pFirst = MakeTarget("T");
    m_pType->TriggerNode[0] = OvString("T");
    OvSgTransformNode* pFound = m_pType->GetTriggerNode(0);
    EXPECT_EQ(pFound, pFirst);
    // GetTriggerNode hands out a reference that the caller has to release.
    OvNodeBase::Release(pFound);
    EXPECT_EQ(m_pType->m_apTriggerNodes[0], pFirst);
    // The cache holds the node and not its name, so renaming the node leaves the slot pointing at
    // it.
    pFirst->SetName("Old");
    Target* pSecond = MakeTarget("T");
    EXPECT_EQ(m_pType->m_apTriggerNodes[0], pFirst) << "cached until resolved again";
    m_pType->Reset(nullptr);
    // Reset searches by name again: the first node is now called "Old", so "T" leads to the
    // second.
    EXPECT_EQ(m_pType->m_apTriggerNodes[0], pSecond);
    EXPECT_EQ(m_pType->GetTriggerNode(5), nullptr);
}
