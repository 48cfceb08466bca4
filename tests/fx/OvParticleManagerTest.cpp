// The particle manager's lists, rebuild, duplicate-name listing, open and close,
// and the particle-type bases: attaching to an emitter and the spawn limit.
#include <atomic>

#include "OvParticleTestSupport.h"
#include "fx/OvDefStaticParticleNode.h"
#include "fx/OvSgStaticParticleNode.h"
#include "render/OvEntityStandIns.h"

using fxtest::Log;

namespace
{
// The members are destroyed in reverse order, so the scene drains its nodes while the recording
// prototypes are still installed and the application can still flush deferred deletions. Moving
// m_Scene above either of them would break that teardown.
class ParticleManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pManager = OvParticleManager::Get();
        ASSERT_NE(m_pManager, nullptr);
        m_pSystemDef = m_Scene.Def<OvDefParticleSystemNode>("System");
        m_pEmitterDef = m_Scene.Def<OvDefParticleEmitterNode>("Emitter");
        m_pTypeDef = m_Scene.Def<OvDefStaticParticleNode>("Type");
    }
    // The debug text recorder is shared by the whole process. Putting a fresh one in place stops a
    // recording flag or leftover entries from reaching the next test.
    void TearDown() override { OvGetDebugTextStandIn() = OvDebugTextStandIn(); }

    OvTestApplication m_App;
    fxtest::PrototypeSwap m_Prototypes{10};
    fxtest::Scene m_Scene{m_App};
    OvParticleManager* m_pManager = nullptr;
    OvDefParticleSystemNode* m_pSystemDef = nullptr;
    OvDefParticleEmitterNode* m_pEmitterDef = nullptr;
    OvDefStaticParticleNode* m_pTypeDef = nullptr;
};

// Copies the list in its stored order, so comparing the result checks order and duplicates as well
// as membership.
std::vector<void*> Items(const OvPtrArray& rList)
{
    return std::vector<void*>(rList.m_ppItems, rList.m_ppItems + rList.GetCount());
}
}  // namespace

TEST_F(ParticleManagerTest, RebuildListsTheOwnerlessAffectorsInInstanceListOrderOnce)
{
    auto* pSystem = m_Scene.Make<OvSgParticleSystemNode>(m_pSystemDef, "System");
    auto* pForceDef = m_Scene.Def<OvDefParticleForceBase>("Force");
    auto* pCollDef = m_Scene.Def<OvDefParticleCollBase>("Coll");
    auto* pAntiDef = m_Scene.Def<OvDefParticleAntiCollisionBase>("Anti");
    auto* pVolumeDef = m_Scene.Def<OvDefParticleAttributeVolumeBase>("Volume");
    OvSgNode* pF1 = m_Scene.Make(pForceDef, "F1");
    OvSgNode* pLocalForce = m_Scene.Make(pForceDef, "F2", pSystem);
    OvSgNode* pF3 = m_Scene.Make(pForceDef, "F3");
    OvSgNode* pC1 = m_Scene.Make(pCollDef, "C1");
    m_Scene.Make(pCollDef, "C2", pSystem);
    OvSgNode* pA1 = m_Scene.Make(pAntiDef, "A1");
    // The volume has the system as its parent and is still expected in the manager's list below,
    // unlike F2 and C2, which must stay out of the global lists.
    OvSgNode* pV1 = m_Scene.Make(pVolumeDef, "V1", pSystem);
    // Lists filled at creation follow creation order; a stray entry shows the rebuild empties them.
    m_pManager->m_GlobalForces.Append(static_cast<void*>(pF1));
    // A non-zero time makes the reset visible: the field must read 0 after the rebuild.
    pSystem->m_fRunningTime = 5.0f;

    EXPECT_EQ(m_pManager->Reset(nullptr), 1);

    // The manager's instance list runs newest first.
    std::vector<void*> forces, colls, antis, volumes;
    // The expected lists are gathered by walking the same chain that the rebuild follows. The
    // forces stand as F1, F3, F1 before the reset and must come out as F3, F1, without the stray
    // copy.
    for (OvSgNode* pNode = m_pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        if (pNode == pF1 || pNode == pF3)
            forces.push_back(pNode);
        if (pNode == pC1)
            colls.push_back(pNode);
        if (pNode == pA1)
            antis.push_back(pNode);
        if (pNode == pV1)
            volumes.push_back(pNode);
    }
    EXPECT_EQ(Items(m_pManager->m_GlobalForces), forces);
    EXPECT_EQ(Items(m_pManager->m_GlobalCollisions), colls);
    EXPECT_EQ(Items(m_pManager->m_GlobalAntiCollisions), antis);
    EXPECT_EQ(Items(m_pManager->m_GlobalAttributeVolumes), volumes);
    EXPECT_EQ(pSystem->m_LocalForces.Get(0), pLocalForce) << "local affectors stay with their system";
    EXPECT_EQ(pSystem->m_fRunningTime, 0.0f) << "every node is reset too";
}

// Three nodes named "Twin" form 3 * 2 = 6 ordered pairs, hence six lines of text. "Other" matches
// nothing, and "twin" adds no pair because the comparison respects case.
TEST_F(ParticleManagerTest, DuplicateNamesAreListedOncePerOrderedPairForOneFrame)
{
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    rText.m_bRecording = true;
    m_Scene.Make(m_pSystemDef, "Twin");
    m_Scene.Make(m_pSystemDef, "Other");
    m_Scene.Make(m_pSystemDef, "Twin");
    m_Scene.Make(m_pSystemDef, "Twin");
    m_Scene.Make(m_pSystemDef, "twin");
    // The flag is the request to draw. DebugRender must clear it again, so a second call would
    // need a new request.
    m_pManager->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    m_pManager->DebugRender();
    ASSERT_EQ(rText.m_Entries.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(rText.m_Entries[i].m_Text, "Twin");
        EXPECT_EQ(rText.m_Entries[i].m_uiColour, 0xFFFF0000u);
        EXPECT_EQ(rText.m_Entries[i].m_fX, 32.0f);
        // Lines are stacked 16 units apart from the top, so the six entries sit at 0, 16, 32, 48,
        // 64 and 80.
        EXPECT_EQ(rText.m_Entries[i].m_fY, 16.0f * float(i));
        EXPECT_FALSE(rText.m_Entries[i].m_bWorld);
    }
    EXPECT_FALSE(m_pManager->m_uiBaseFlags & Bnf_ActiveDebugRender) << "drawn once per request";
}

TEST_F(ParticleManagerTest, OpenJoinsTheUpdateListAndCloseUnlinksBeforeReleasing)
{
    // This application is constructed after the fixture's m_App, and Open is expected to reach its
    // JoinUpdateList, where the manager is recorded.
    struct UpdateListApp : OvTestApplication
    {
        void JoinUpdateList(OvManagerBase* pManager) override { m_Joined.push_back(pManager); }
        std::vector<OvManagerBase*> m_Joined;
    } app;
    EXPECT_EQ(m_pManager->Open(), 1);
    EXPECT_EQ(app.m_Joined, std::vector<OvManagerBase*>{m_pManager});

    // A definition and an instance held by nothing but their listing, as the
    // loader leaves child instances, and an instance the test still holds.
    auto* pDef = new OvDefParticleSystemNode;
    m_pManager->AddDefNode(pDef);
    OvSgNode* pListedOnly = pDef->CreateInstance(0, "ListedOnly", nullptr, 0);
    // Writing zero straight into the count leaves the node listed with no holder. Going through
    // Release instead would take the normal path for a last reference before Close has had its
    // turn.
    std::atomic_ref<int32_t>(pListedOnly->m_uiRefCount).store(0);
    OvSgNode* pHeld = pDef->CreateInstance(0, "Held", nullptr, 0);
    auto* pForceDef = m_Scene.Def<OvDefParticleForceBase>("Force");
    // Created directly and not through Scene::Make, which would keep the node in m_Held and
    // release it a second time at the end.
    OvSgNode* pForce = pForceDef->CreateInstance(0, "Force", nullptr, 0);
    std::atomic_ref<int32_t>(pForce->m_uiRefCount).store(0);
    EXPECT_EQ(m_pManager->m_GlobalForces.GetCount(), 1u);

    // Close has to empty the instance, definition and force lists, and to queue for deletion just
    // those nodes whose count is zero. pHeld still has its creation reference, so it only loses
    // its managed flag.
    m_pManager->Close();
    EXPECT_EQ(m_pManager->GetFirstDefNode(), nullptr);
    EXPECT_EQ(m_pManager->GetFirstSgNode(), nullptr);
    EXPECT_EQ(m_pManager->m_GlobalForces.GetCount(), 0u);
    EXPECT_TRUE(pListedOnly->IsDeletePending());
    EXPECT_TRUE(pForce->IsDeletePending());
    EXPECT_FALSE(pHeld->IsDeletePending()) << "a node others hold stays with them";
    EXPECT_EQ(pHeld->m_uiExtFlags & Bnf_Managed, 0u);
    app.FlushDeferred();   // the definition goes with its last instance
    // This is the last reference to pHeld. The first flush below can delete the instance, and the
    // second handles a deletion of the definition that this sets off.
    OvNodeBase::Release(pHeld);
    app.FlushDeferred();
    app.FlushDeferred();
}

TEST_F(ParticleManagerTest, ATypeJoinsTheNearestEmitterOnceAndNeverWithoutOne)
{
    auto* pSystem = m_Scene.Make<OvSgParticleSystemNode>(m_pSystemDef, "System");
    auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter", pSystem);
    // A plain transform between emitter and type makes the upward search pass a node that is not
    // an emitter. The test takes its own reference and hands it to m_Held, so the scene releases
    // it with the rest.
    auto* pGroup = new OvSgTransformNode;
    pGroup->AddRef();
    m_Scene.m_Held.push_back(pGroup);
    pEmitter->AddChild(pGroup);
    auto* pType = m_Scene.Make<OvSgStaticParticleNode>(m_pTypeDef, "Type", pGroup);
    EXPECT_EQ(pType->m_pEmitter, pEmitter);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    EXPECT_EQ(pEmitter->m_ppTypes[0], pType);
    // Attaching again must find the existing entry. The count stays at 1, and the capacity of 4
    // shows that the array was grown once, for the first entry.
    m_pTypeDef->AttachToEmitter(pType);
    EXPECT_EQ(pEmitter->m_uiTypeCount, 1u) << "registered once";
    EXPECT_EQ(pEmitter->m_uiTypeCapacity, 4u);

    // The system already has an emitter among its children, but that emitter is a sibling of this
    // type. Just the chain of parents is searched, so the link stays null.
    auto* pLoose = m_Scene.Make<OvSgStaticParticleNode>(m_pTypeDef, "Loose", pSystem);
    EXPECT_EQ(pLoose->m_pEmitter, nullptr) << "no emitter above: never spawns";
    auto* pRoot = m_Scene.Make<OvSgStaticParticleNode>(m_pTypeDef, "Root");
    EXPECT_EQ(pRoot->m_pEmitter, nullptr);
    EXPECT_EQ(pSystem->GetEmitter(0), pEmitter);
    EXPECT_EQ(pSystem->m_Emitters.GetCount(), 1u);
}

TEST_F(ParticleManagerTest, CanSpawnKeepsToTheLimitOfTheInstanceOrTheDefinition)
{
    auto* pEmitter = m_Scene.Make<OvSgParticleEmitterNode>(m_pEmitterDef, "Emitter");
    auto* pType = m_Scene.Make<OvSgStaticParticleNode>(m_pTypeDef, "Type", pEmitter);
    struct Case
    {
        int32_t iDefault;
        int32_t iOverride;
        int32_t iLive;
        bool bEnabled;
        bool bCanSpawn;
    };
    // An override of -1 defers to the default, and a resulting limit of -1 means no limit.
    // Otherwise the live count must be below the limit: with default 5 and override 8, 7 live
    // particles pass and 8 do not. An override of 0 beats an unlimited default, and -2 refuses
    // even at 0 live. A disabled type refuses whatever the limit.
    const Case aCases[] = {
        {5, -1, 4, true, true},   {5, -1, 5, true, false}, {-1, -1, 100000, true, true},
        {-1, 0, 0, true, false},  {5, 8, 7, true, true},   {5, 8, 8, true, false},
        {5, -2, 0, true, false},  {-1, -1, 0, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.iDefault << " " << c.iOverride << " " << c.iLive << " " << c.bEnabled);
        m_pTypeDef->MaxInstancesDefault = c.iDefault;
        pType->MaxInstancesOverride = c.iOverride;
        pType->m_iLiveCount = c.iLive;
        // Just the enabled bit changes, so the other flags carry over from case to case.
        pType->m_uiBaseFlags = c.bEnabled ? (pType->m_uiBaseFlags | Bnf_Enabled) : (pType->m_uiBaseFlags & ~Bnf_Enabled);
        EXPECT_EQ(pType->CanSpawn(), c.bCanSpawn);
    }

    // Five spawned, the sixth refused until one is removed; a reset starts again.
    pType->m_uiBaseFlags |= Bnf_Enabled;
    m_pTypeDef->MaxInstancesDefault = 5;
    pType->MaxInstancesOverride = -1;
    pType->m_iLiveCount = 0;
    int iSpawned = 0;
    for (int i = 0; i < 8; ++i)
    {
        // CanSpawn asks without counting, so the loop raises the live count itself. Tries one to
        // five see counts 0 to 4 and pass; the remaining three see 5 and fail.
        if (pType->CanSpawn())
        {
            ++pType->m_iLiveCount;
            ++iSpawned;
        }
    }
    EXPECT_EQ(iSpawned, 5);
    --pType->m_iLiveCount;
    EXPECT_TRUE(pType->CanSpawn());
    EXPECT_EQ(pType->Reset(nullptr), 1);
    EXPECT_EQ(pType->m_iLiveCount, 0);
}
