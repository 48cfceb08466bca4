// Styles joining the pools of their system's containers: sharing, the material
// match, the silent failures, moving between emitters, and the system's lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "OvVParticleTestSupport.h"
#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"

namespace
{
// Each test gets a system with one emitter below it, a style definition and a material, but no
// style yet, so the system's rows start without containers.
class VParticleStyleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pSystemDef = m_Scene.Def<OvDefVParticleSystemNode>("SystemDef");
        m_pEmitterDef = m_Scene.Def<OvDefVParticleEmitterNode>("EmitterDef");
        m_pStyleDef = m_Scene.Def<OvDefVParticleStyleStandard>("StyleDef");
        m_pSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "System");
        // The emitter is made with the system as its parent, so the system has to exist first;
        // this is how the emitter comes to know it.
        m_pEmitter = m_Scene.Make<OvSgVParticleEmitterNode>(m_pEmitterDef, "Emitter", m_pSystem);
        m_pFire = m_Scene.Material("Fire");
    }

    // Compares addresses only and never reads through the pointer, so it can also be asked about a
    // container that its system has already dropped.
    static bool Listed(const OvVParticleTypeContainerBase* pContainer)
    {
        const OvPtrArray& rList = OvVParticleManager::Get()->m_TypeContainers;
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
        {
            if (rList.Get(i) == pContainer)
                return true;
        }
        return false;
    }

    // Must stay declared before m_Scene, which is constructed from it. Members are destroyed in
    // reverse order, so the scene also goes first.
    OvTestApplication m_App;
    vptest::Scene m_Scene{m_App};
    OvDefVParticleSystemNode* m_pSystemDef = nullptr;
    OvDefVParticleEmitterNode* m_pEmitterDef = nullptr;
    OvDefVParticleStyleStandard* m_pStyleDef = nullptr;
    OvSgVParticleSystemNode* m_pSystem = nullptr;
    OvSgVParticleEmitterNode* m_pEmitter = nullptr;
    OvDefMaterialNode* m_pFire = nullptr;
};
}  // namespace

TEST_F(VParticleStyleTest, InstancesShareAPoolPerDefinitionAndAContainerPerMaterial)
{
    ASSERT_EQ(m_pSystem->GetRowCount(), 4u);
    ASSERT_EQ(m_pEmitter->m_pSystem, m_pSystem);
    auto* pOtherDef = m_Scene.Def<OvDefVParticleStyleStandard>("OtherDef");
    OvDefMaterialNode* pSmoke = m_Scene.Material("Smoke");
    // A and B share definition and material, C differs in the definition only and D in the
    // material only, so each half of the sharing rule is tested on its own.
    vptest::MaterialStyle* pA = m_Scene.Style(m_pStyleDef, "A", m_pEmitter, m_pFire);
    vptest::MaterialStyle* pB = m_Scene.Style(m_pStyleDef, "B", m_pEmitter, m_pFire);
    vptest::MaterialStyle* pC = m_Scene.Style(pOtherDef, "C", m_pEmitter, m_pFire);
    vptest::MaterialStyle* pD = m_Scene.Style(m_pStyleDef, "D", m_pEmitter, pSmoke);
    for (vptest::MaterialStyle* pStyle : {pA, pB, pC, pD})
    {
        EXPECT_EQ(pStyle->m_pEmitter, m_pEmitter);
        // Being placed under the emitter only sets m_pEmitter; the pool is joined in this call.
        pStyle->PostResetUpdate();
    }
    EXPECT_EQ(m_pEmitter->m_Styles.GetCount(), 4u);

    ASSERT_NE(pA->m_pTypeContainer, nullptr);
    EXPECT_EQ(pB->m_pTypeContainer, pA->m_pTypeContainer);
    EXPECT_EQ(pC->m_pTypeContainer, pA->m_pTypeContainer);
    EXPECT_NE(pD->m_pTypeContainer, pA->m_pTypeContainer);
    EXPECT_EQ(pA->m_iPoolIndex, 0);
    EXPECT_EQ(pB->m_iPoolIndex, 0);
    EXPECT_EQ(pC->m_iPoolIndex, 1);
    // The pool index counts within one container. D has 0 like A, but in the smoke container, so
    // an index means nothing without its container.
    EXPECT_EQ(pD->m_iPoolIndex, 0);

    OvVParticleTypeContainerBase* pFireContainer = pA->m_pTypeContainer;
    EXPECT_EQ(pFireContainer->m_pSystem, m_pSystem);
    EXPECT_EQ(pFireContainer->m_pMaterial, m_pFire);
    ASSERT_EQ(pFireContainer->GetPoolCount(), 2u);
    EXPECT_EQ(pFireContainer->GetPool(0)->GetDefinition(), m_pStyleDef);
    EXPECT_EQ(pFireContainer->GetPool(0)->m_Users.GetCount(), 2u);
    EXPECT_EQ(pFireContainer->GetPool(1)->GetDefinition(), pOtherDef);
    // A new pool is set up: ten streams behind the map.
    EXPECT_EQ(static_cast<OvVParticlePoolStandard*>(pFireContainer->GetPool(1))->m_uiStreamCount, 10u);
    // Row 0 is the row of these styles' type and holds one container per material, fire and smoke.
    ASSERT_EQ(m_pSystem->GetRow(0)->GetCount(), 2u);
    EXPECT_EQ(m_pSystem->GetRow(0)->Get(0), pFireContainer);
    EXPECT_EQ(m_pSystem->GetRow(1)->GetCount(), 0u);
    EXPECT_TRUE(Listed(pFireContainer));
    EXPECT_TRUE(Listed(pD->m_pTypeContainer));

    // A reset joins again: same pool, the user listed once.
    pA->PostResetUpdate();
    EXPECT_EQ(pA->m_iPoolIndex, 0);
    EXPECT_EQ(pFireContainer->GetPool(0)->m_Users.GetCount(), 2u);

    // The system's runtime data: containers leave the manager's list, styles forget them.
    m_pSystem->DeleteRuntimeData();
    // From here on the fire container's pointer is used only as an address to look for.
    EXPECT_FALSE(Listed(pFireContainer));
    for (vptest::MaterialStyle* pStyle : {pA, pB, pC, pD})
    {
        // Container and index are cleared together. A style that kept its index or its emitter
        // would still refer to data the system has let go.
        EXPECT_EQ(pStyle->m_pTypeContainer, nullptr);
        EXPECT_EQ(pStyle->m_iPoolIndex, -1);
        EXPECT_EQ(pStyle->m_pEmitter, nullptr);
    }
    EXPECT_EQ(m_pEmitter->m_pSystem, nullptr);
    EXPECT_EQ(m_pSystem->GetRowCount(), 4u) << "the rows stay, emptied";
    EXPECT_EQ(m_pSystem->GetRow(0)->GetCount(), 0u);
}

TEST_F(VParticleStyleTest, AMaterialMatchesTheSameNodeOrTheSameNameInAnyCase)
{
    // GetTypeContainer makes a container when none matches, while FindTypeContainer only looks.
    // The row is empty here, so this call makes the first one.
    OvVParticleTypeContainerBase* pFire = m_pSystem->GetTypeContainer(0, m_pFire);
    ASSERT_NE(pFire, nullptr);
    struct Case
    {
        const char* pcName;   // a different node of this name; null: no name
        bool bMatchesFire;
    };
    const Case aCases[] = {
        {"Fire", true}, {"fire", true}, {"FIRE", true}, {"FireSmoke", false}, {"Fir", false}, {"SmokeFire", false},
        {"", false},    {nullptr, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName ? c.pcName : "(no name)");
        // Every case uses a new node, so a match can come only from the name and not from the
        // address.
        OvDefMaterialNode* pOther = m_Scene.Material(c.pcName);
        // The whole name has to agree apart from case. Neither a longer name that starts or ends
        // with "Fire" nor the shorter "Fir" matches.
        EXPECT_EQ(m_pSystem->FindTypeContainer(0, pOther) == pFire, c.bMatchesFire);
    }
    EXPECT_EQ(m_pSystem->FindTypeContainer(0, m_pFire), pFire);
    // A missing material or name is "NoName": it matches a container without
    // material, a nameless material and one named so.
    OvVParticleTypeContainerBase* pNone = m_pSystem->GetTypeContainer(0, nullptr);
    EXPECT_NE(pNone, pFire);
    EXPECT_EQ(m_pSystem->FindTypeContainer(0, m_Scene.Material("noname")), pNone);
    EXPECT_EQ(m_pSystem->FindTypeContainer(0, m_Scene.Material(nullptr)), pNone);
    // A style of "FireSmoke" gets a container of its own.
    OvVParticleTypeContainerBase* pFireSmoke = m_pSystem->GetTypeContainer(0, m_Scene.Material("FireSmoke"));
    EXPECT_NE(pFireSmoke, pFire);
    // The three are fire, the one without material and "FireSmoke". The many lookups above added
    // none, or the count would be higher.
    EXPECT_EQ(m_pSystem->GetRow(0)->GetCount(), 3u);
    // Rows the node does not have give nothing.
    EXPECT_EQ(m_pSystem->GetTypeContainer(4, m_pFire), nullptr);
    // The system has rows 0 to 3, so 4 is the first index past the end.
    EXPECT_EQ(m_pSystem->FindTypeContainer(4, m_pFire), nullptr);
}

TEST_F(VParticleStyleTest, JoiningFailsSilentlyWithoutTypeEmitterSystemOrRow)
{
    auto* pBaseDef = m_Scene.Def<OvDefVParticleStyleBase>("BaseDef");
    auto* pBase = m_Scene.Make<OvSgVParticleStyleBase>(pBaseDef, "Base", m_pEmitter);
    // A plain base style has no type, and -1 names no row, so its join stops although emitter and
    // system are both there.
    EXPECT_EQ(pBase->GetTypeIndex(), -1);
    EXPECT_EQ(pBase->QueryStyleWord(), -1);
    EXPECT_EQ(pBase->GetMaterial(), nullptr);
    pBase->JoinPool();
    EXPECT_EQ(pBase->m_pTypeContainer, nullptr);

    // This style is of a valid type but has no parent, so the missing emitter is the only reason
    // its join can fail.
    vptest::MaterialStyle* pLoose = m_Scene.Style(m_pStyleDef, "Loose", nullptr, m_pFire);
    EXPECT_EQ(pLoose->QueryStyleWord(), 0);
    pLoose->JoinPool();
    EXPECT_EQ(pLoose->m_pTypeContainer, nullptr);

    auto* pLonelyEmitter = m_Scene.Make<OvSgVParticleEmitterNode>(m_pEmitterDef, "Lonely");
    EXPECT_EQ(pLonelyEmitter->m_pSystem, nullptr);
    vptest::MaterialStyle* pNoSystem = m_Scene.Style(m_pStyleDef, "NoSystem", pLonelyEmitter, m_pFire);
    pNoSystem->JoinPool();
    // The emitter is found and kept; only the step from the emitter to its system fails, so a set
    // m_pEmitter does not mean that the style has a pool.
    EXPECT_EQ(pNoSystem->m_pEmitter, pLonelyEmitter);
    EXPECT_EQ(pNoSystem->m_pTypeContainer, nullptr);

    vptest::MaterialStyle* pPastRows = m_Scene.Style(m_pStyleDef, "PastRows", m_pEmitter, m_pFire);
    // Set by hand to one past the last row, since the standard style's own type is valid.
    pPastRows->m_iTypeIndex = 4;
    pPastRows->JoinPool();
    EXPECT_EQ(pPastRows->m_pTypeContainer, nullptr);
    EXPECT_EQ(pPastRows->m_iPoolIndex, -1);
    // A failed join must not leave an empty container behind in any row.
    for (uint32_t r = 0; r < m_pSystem->GetRowCount(); ++r)
        EXPECT_EQ(m_pSystem->GetRow(r)->GetCount(), 0u);
}

TEST_F(VParticleStyleTest, AStyleNestedDeeperFindsTheNearestEmitter)
{
    auto* pGroupDef = m_Scene.Def<OvDefVParticleStyleBase>("GroupDef");
    // The group is a plain node between emitter and style, so the search has to go on past the
    // direct parent.
    OvSgNode* pGroup = m_Scene.Make<OvSgNode>(pGroupDef, "Group", m_pEmitter);
    vptest::MaterialStyle* pDeep = m_Scene.Style(m_pStyleDef, "Deep", pGroup, m_pFire);
    EXPECT_EQ(pDeep->m_pEmitter, m_pEmitter);
    pDeep->PostResetUpdate();
    EXPECT_NE(pDeep->m_pTypeContainer, nullptr);
}

TEST_F(VParticleStyleTest, AMovedStyleChangesEmitterListsAndKeepsItsPoolUntilItJoinsAgain)
{
    vptest::MaterialStyle* pStyle = m_Scene.Style(m_pStyleDef, "Style", m_pEmitter, m_pFire);
    pStyle->PostResetUpdate();
    OvVParticleTypeContainerBase* pOld = pStyle->m_pTypeContainer;
    ASSERT_NE(pOld, nullptr);
    uint32_t uiFirst = 0;
    // Three particles go into the old pool so that the end of the test can tell whether they
    // survive the style's leaving.
    pOld->AllocateParticles(0, 3, &uiFirst);

    auto* pOtherSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "OtherSystem");
    auto* pOtherEmitter = m_Scene.Make<OvSgVParticleEmitterNode>(m_pEmitterDef, "OtherEmitter", pOtherSystem);
    pStyle->RemoveFromTree(0, 0);
    pOtherEmitter->AddChild(pStyle);
    EXPECT_EQ(pStyle->m_pEmitter, pOtherEmitter);
    EXPECT_EQ(m_pEmitter->m_Styles.GetCount(), 0u);
    ASSERT_EQ(pOtherEmitter->m_Styles.GetCount(), 1u);
    EXPECT_EQ(pOtherEmitter->GetStyle(0), pStyle);
    // Between the move and the next join the style is in two places: its emitter belongs to the
    // new system, its pool still to the old one. Code running in that gap must not assume that the
    // two agree.
    EXPECT_EQ(pStyle->m_pTypeContainer, pOld);
    EXPECT_EQ(pStyle->m_iPoolIndex, 0);

    // Joining again leaves the old pool, which keeps its particles without users.
    pStyle->PostResetUpdate();
    EXPECT_NE(pStyle->m_pTypeContainer, pOld);
    EXPECT_EQ(pStyle->m_pTypeContainer->m_pSystem, pOtherSystem);
    EXPECT_EQ(pOld->GetPoolCount(), 1u);
    // Leaving takes the style off the pool's user list, but an unused pool is neither removed nor
    // emptied.
    EXPECT_EQ(pOld->GetPool(0)->m_Users.GetCount(), 0u);
    EXPECT_EQ(pOld->GetCount(0), 3u);

    // Unlike the move above, an explicit detach drops emitter and pool at once.
    pStyle->DetachFromEmitter();
    EXPECT_EQ(pStyle->m_pEmitter, nullptr);
    EXPECT_EQ(pOtherEmitter->m_Styles.GetCount(), 0u);
    EXPECT_EQ(pStyle->m_pTypeContainer, nullptr);
}

TEST_F(VParticleStyleTest, EmittersAndForcesJoinTheirSystemOnceAndAnswerTheirIndex)
{
    auto* pForceDef = m_Scene.Def<OvDefVParticleForcePointNode>("ForceDef");
    // The force hangs below the emitter and not directly below the system, yet it joins the
    // system's own list.
    auto* pForce = m_Scene.Make<OvSgVParticleForceBase>(pForceDef, "Force", m_pEmitter);
    EXPECT_EQ(pForce->m_pSystem, m_pSystem);
    auto* pSecond = m_Scene.Make<OvSgVParticleEmitterNode>(m_pEmitterDef, "Second", m_pSystem);
    ASSERT_EQ(m_pSystem->m_Emitters.GetCount(), 2u);
    // Adding an emitter that is already listed returns its existing index and leaves the list as
    // it was, so repeated calls are harmless; the same holds for forces.
    EXPECT_EQ(m_pSystem->AddEmitter(m_pEmitter), 0);
    EXPECT_EQ(m_pSystem->AddEmitter(pSecond), 1);
    EXPECT_EQ(m_pSystem->m_Emitters.GetCount(), 2u);
    EXPECT_EQ(m_pSystem->AddForce(pForce), 0);
    EXPECT_EQ(m_pSystem->m_Forces.GetCount(), 1u);

    // Going leaves the system's lists.
    pSecond->DeleteRuntimeData();
    pForce->DeleteRuntimeData();
    EXPECT_EQ(m_pSystem->m_Emitters.GetCount(), 1u);
    EXPECT_EQ(m_pSystem->m_Forces.GetCount(), 0u);
}

TEST_F(VParticleStyleTest, AttachEntersTheManagersContainerListAndDetachLeavesIt)
{
    // The container lives on the stack, so it has to be detached before the test returns; the
    // manager's list would otherwise keep the address of a destroyed object.
    OvVParticleTypeContainerStandard container;
    EXPECT_EQ(container.Attach(m_pSystem, m_pFire), 1);
    EXPECT_TRUE(Listed(&container));
    EXPECT_EQ(container.m_pSystem, m_pSystem);
    EXPECT_EQ(container.m_pMaterial, m_pFire);
    EXPECT_EQ(container.m_iMaxParticles, -1);
    container.Detach();
    EXPECT_FALSE(Listed(&container));
    EXPECT_EQ(container.m_pSystem, nullptr);
}
