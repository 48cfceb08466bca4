// The 25 class records of the vector particle systems, their registration order
// and manager, and the container registry's four prototypes (the imported
// particle systems' records are tested in tests/fx/imported).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "OvVParticleTestSupport.h"
#include "core/OV_RTTI.h"
#include "core/OvRecordTableChecks.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticleStyle3D.h"
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainer3D.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer3D.h"

namespace
{
// Checks the static class records of the vector particle classes against one expected table, then
// checks what depends on them: the manager slot, lookup by id, the container prototypes and the
// type index of each style. The table drives the first two tests: one loops over its rows and
// builds an object from each record's factory, the other passes it to a helper that checks
// registration order and ancestry. The remaining tests name their classes directly. All tests
// share the manager's static instance pointer, so a test that changes it must put it back before
// it ends.
struct Row
{
    OV_RTTI* pRecord;
    const char* pcName;
    const char* pcParent;
    const char* pcId;
};

// Class has to be a real type because its s_Rtti is taken, but Parent is only turned into text: a
// misspelt parent still compiles and shows up only when the tests run.
#define ROW(Class, Parent, Id) {&Class::s_Rtti, #Class, #Parent, Id}
// Row order is part of the expectation, since the registration order test reads it from here. A
// parent that has its own row stands before its children, and each Def and Sg pair has ids that
// differ only in the case of the last letter.
const Row g_aRows[] = {
    ROW(OvDefVParticleForceBase, OvDefTransformNode, "OPVF"),
    ROW(OvSgVParticleForceBase, OvSgTransformNode, "OPVf"),
    ROW(OvDefVParticleForcePointNode, OvDefVParticleForceBase, "OPVP"),
    ROW(OvSgVParticleForcePointNode, OvSgVParticleForceBase, "OPVp"),
    ROW(OvDefVParticleForceDirNode, OvDefVParticleForceBase, "OPVD"),
    ROW(OvSgVParticleForceDirNode, OvSgVParticleForceBase, "OPVd"),
    ROW(OvDefVParticleForceFunnelNode, OvDefVParticleForceBase, "OPVC"),
    ROW(OvSgVParticleForceFunnelNode, OvSgVParticleForceBase, "OPVc"),
    ROW(OvDefVParticleEmitterNode, OvDefTransformNode, "OVPE"),
    ROW(OvSgVParticleEmitterNode, OvSgTransformNode, "OVPe"),
    ROW(OvDefVParticleRadialEmitterNode, OvDefVParticleEmitterNode, "OVER"),
    ROW(OvSgVParticleRadialEmitterNode, OvSgVParticleEmitterNode, "OVEr"),
    ROW(OvVParticleManager, OvManagerBase, "OPVM"),
    ROW(OvDefVParticleStyleBase, OvDefNode, "OVPB"),
    ROW(OvSgVParticleStyleBase, OvSgNode, "OVPb"),
    ROW(OvDefVParticleStyleStandard, OvDefVParticleStyleBase, "OVPD"),
    ROW(OvSgVParticleStyleStandard, OvSgVParticleStyleBase, "OVPd"),
    ROW(OvDefVParticleSystemNode, OvDefTransformNode, "OVPS"),
    ROW(OvSgVParticleSystemNode, OvSgTransformNode, "OVPs"),
    ROW(OvDefVParticleStyle3D, OvDefVParticleStyleStandard, "OVPT"),
    ROW(OvSgVParticleStyle3D, OvSgVParticleStyleStandard, "OVPt"),
    ROW(OvDefVParticleStyleFixedBuffer3D, OvDefVParticleStyleStandard, "OVPQ"),
    ROW(OvSgVParticleStyleFixedBuffer3D, OvSgVParticleStyleStandard, "OVPq"),
    ROW(OvDefVParticleStyleFixedBuffer, OvDefVParticleStyleStandard, "OVPF"),
    ROW(OvSgVParticleStyleFixedBuffer, OvSgVParticleStyleStandard, "OVPf"),
};
#undef ROW

class VParticleClassRecordsTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object and so before any m_App is constructed; each test
    // then gets an application of its own.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestApplication m_App;
};
}  // namespace

TEST_F(VParticleClassRecordsTest, EveryRecordHasItsParentIdFamilyManagerAndFactory)
{
    ASSERT_EQ(std::size(g_aRows), 25u);
    // Declared outside the loop so that the helper sees the same set for all rows.
    std::set<OvClassId> ids;
    for (const Row& row : g_aRows)
    {
        SCOPED_TRACE(row.pcName);
        OvExpectRecordRow(row, ids);
        const OvClassId cId = row.pRecord->GetClassId();
        // The record is compared by the address of the static pointer, not by the manager it
        // holds; the manager itself is then read through that address.
        OvNodeBase** ppSlot = &OvVParticleManager::s_pInstance;
        EXPECT_EQ(row.pRecord->GetManagerSlot(), ppSlot);
        OvManagerBase* pManager = static_cast<OvManagerBase*>(*ppSlot);
        ASSERT_NE(pManager, nullptr);
        EXPECT_EQ(pManager->FindClassOfId(cId), row.pRecord);
        // Looking the id up through the application finds this row's class alone.
        EXPECT_EQ(m_App.FindManagerOfClassId(cId), pManager);
        ASSERT_NE(row.pRecord->GetFactory(), nullptr);
        // The first call fetches the factory function, the second runs it; the object made belongs
        // to this test.
        OvDummyBaseClass* pObject = row.pRecord->GetFactory()();
        ASSERT_NE(pObject, nullptr);
        // The manager's row is the thirteenth, and the twelve rows after it read the slot again,
        // so deleting this object must leave a manager there. The node checks below are skipped
        // for it.
        if (row.pRecord->GetKind() == OV_CLASS_KIND_MANAGER)
        {
            EXPECT_EQ(static_cast<OvNodeBase*>(pManager)->GetRtti(), row.pRecord);
            delete pObject;
            continue;
        }
        EXPECT_EQ(row.pRecord->GetKind(), OV_CLASS_KIND_NODE);
        // Takes ownership through the node base, so the object is freed at the end of each pass
        // even if an expectation fails.
        std::unique_ptr<OvNodeBase> pNode(pObject->GetThis());
        EXPECT_EQ(pNode->GetRtti(), row.pRecord);
        EXPECT_EQ(pNode->GetManager(), pManager);
    }
    // The manager record's factory made the singleton of its slot.
    EXPECT_NE(OvVParticleManager::Get(), nullptr);
}

TEST_F(VParticleClassRecordsTest, RecordsRegisterInTableOrderAndKindOfIsTheParentWalk)
{
    OvExpectRegistrationOrderAndKindOf(g_aRows);

    // The first argument is the class asked about, the second the possible ancestor. The walk here
    // goes from FixedBuffer3D to Standard, to StyleBase, to OvSgNode.
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgVParticleStyleFixedBuffer3D::s_Rtti, &OvSgVParticleStyleStandard::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgVParticleStyleFixedBuffer3D::s_Rtti, &OvSgVParticleStyleBase::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgVParticleStyleFixedBuffer3D::s_Rtti, &OvSgNode::s_Rtti));
    // Styles derive from OvSgNode directly, while forces come through OvSgTransformNode, so the
    // same question gets opposite answers for the two families.
    EXPECT_FALSE(OV_RTTI::IsKindOf(&OvSgVParticleStyleFixedBuffer3D::s_Rtti, &OvSgTransformNode::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgVParticleForceFunnelNode::s_Rtti, &OvSgTransformNode::s_Rtti));
}

TEST_F(VParticleClassRecordsTest, IdsThatDifferOnlyInCaseOrOrderFindDifferentClasses)
{
    OvManagerBase* pManager = OvVParticleManager::Get();
    const OV_RTTI* pDefForce = pManager->FindClassOfId(OvMakeClassId("OPVF"));
    const OV_RTTI* pSgForce = pManager->FindClassOfId(OvMakeClassId("OPVf"));
    // "OVPF" has the same letters as "OPVF" with the middle two swapped, so a lookup that ignored
    // position would confuse a style with a force.
    const OV_RTTI* pFixedBuffer = pManager->FindClassOfId(OvMakeClassId("OVPF"));
    EXPECT_EQ(pDefForce, &OvDefVParticleForceBase::s_Rtti);
    EXPECT_EQ(pSgForce, &OvSgVParticleForceBase::s_Rtti);
    EXPECT_EQ(pFixedBuffer, &OvDefVParticleStyleFixedBuffer::s_Rtti);
}

TEST_F(VParticleClassRecordsTest, GetManagerAnswersNullWhileTheSlotIsEmpty)
{
    OvSgVParticleStyleFixedBuffer style;
    OvNodeBase* pSavedV = OvVParticleManager::s_pInstance;
    OvVParticleManager::s_pInstance = nullptr;
    // Must stay an EXPECT: a failing ASSERT would return here and leave the slot empty for the
    // teardown and later tests.
    EXPECT_EQ(style.GetManager(), nullptr);
    OvVParticleManager::s_pInstance = pSavedV;
    // The same object now answers differently, which shows that GetManager reads the slot at each
    // call and keeps no copy from construction.
    EXPECT_EQ(style.GetManager(), pSavedV);
}

TEST_F(VParticleClassRecordsTest, TheRegistryHoldsTheFourPrototypesInTypeOrder)
{
    const OvPtrArray& rRegistry = OvGetVParticleContainerRegistry();
    ASSERT_EQ(rRegistry.GetCount(), 4u);
    EXPECT_EQ(OvVParticleTypeContainerStandard::s_iTypeIndex, 0);
    EXPECT_EQ(OvVParticleTypeContainer3D::s_iTypeIndex, 1);
    EXPECT_EQ(OvVParticleTypeContainerFixedBuffer3D::s_iTypeIndex, 2);
    EXPECT_EQ(OvVParticleTypeContainerFixedBuffer::s_iTypeIndex, 3);
    // The cast is unchecked, so it relies on the registry holding nothing but container base
    // pointers.
    auto At = [&rRegistry](uint32_t i) { return static_cast<OvVParticleTypeContainerBase*>(rRegistry.Get(i)); };
    // typeid of the dereferenced pointer compares the exact dynamic type; a class derived from the
    // expected one would fail. Note that the 3D fixed buffer is at 2 and the plain one at 3.
    EXPECT_EQ(typeid(*At(0)), typeid(OvVParticleTypeContainerStandard));
    EXPECT_EQ(typeid(*At(1)), typeid(OvVParticleTypeContainer3D));
    EXPECT_EQ(typeid(*At(2)), typeid(OvVParticleTypeContainerFixedBuffer3D));
    EXPECT_EQ(typeid(*At(3)), typeid(OvVParticleTypeContainerFixedBuffer));

    // Containers made later, by their prototypes or directly, leave it alone.
    for (uint32_t i = 0; i < 4; ++i)
    {
        // CreateNew hands over a new object, which is freed here while the prototype stays in the
        // registry.
        std::unique_ptr<OvVParticleTypeContainerBase> pMade(At(i)->CreateNew());
        EXPECT_EQ(typeid(*pMade), typeid(*At(i)));
    }
    OvVParticleTypeContainerFixedBuffer direct;
    EXPECT_EQ(rRegistry.GetCount(), 4u);
    EXPECT_EQ(OvVParticleTypeContainerStandard::s_iTypeIndex, 0);
    EXPECT_EQ(OvVParticleTypeContainerFixedBuffer::s_iTypeIndex, 3);
}

TEST_F(VParticleClassRecordsTest, EachStyleInstanceReportsItsContainersTypeIndex)
{
    vptest::Scene scene(m_App);
    struct Case
    {
        OvDefNode* pDef;
        int32_t iIndex;
    };
    // The expected numbers are the registry positions of the matching containers, for example 1
    // for the 3D style. The base style has no container type and answers -1.
    const Case aCases[] = {
        {scene.Def<OvDefVParticleStyleBase>("Base"), -1},
        {scene.Def<OvDefVParticleStyleStandard>("Standard"), 0},
        {scene.Def<OvDefVParticleStyle3D>("3D"), 1},
        {scene.Def<OvDefVParticleStyleFixedBuffer3D>("FixedBuffer3D"), 2},
        {scene.Def<OvDefVParticleStyleFixedBuffer>("FixedBuffer"), 3},
    };
    for (const Case& c : aCases)
    {
        // Requested as the base type, so one loop serves all five; the definition decides which
        // class is instantiated, and GetTypeIndex is asked through the base pointer.
        auto* pStyle = scene.Make<OvSgVParticleStyleBase>(c.pDef, c.pDef->GetName());
        EXPECT_EQ(pStyle->GetTypeIndex(), c.iIndex) << c.pDef->GetName();
        EXPECT_EQ(pStyle->GetDefinition(), c.pDef);
        EXPECT_EQ(pStyle->GetManager(), OvVParticleManager::Get());
    }
}
