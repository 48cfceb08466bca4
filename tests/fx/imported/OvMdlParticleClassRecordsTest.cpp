// The thirteen class records of the imported particle systems: order, parents,
// ids, manager, factories, icons; and the manager's opening.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "OvMdlParticleTestSupport.h"
#include "core/OvRecordTableChecks.h"

namespace
{
// A table with one row per class drives the checks: each row is compared with the class's run-time
// record, and the record's factory is called to see that it makes an object of that class with the
// right manager. The same table gives the expected registration order, so its rows cannot be
// rearranged freely. The classes must be built and numbered before any id is looked up, which the
// fixture does once for its tests. The last two tests stand apart, each with its own application,
// and cover the manager's opening and the constructors' defaults.
struct Row
{
    OV_RTTI* pRecord;
    const char* pcName;
    const char* pcParent;
    const char* pcId;
    const char* pcIcon;
    uint32_t uiSize;   // the stored size of a chunk header, 0 for the others
};

// The class and parent names are made from the same tokens that pick the record, so a renamed
// class cannot leave an old string behind in its row.
#define ROW(Class, Parent, Id, Icon, Size) {&Class::s_Rtti, #Class, #Parent, Id, Icon, Size}
const Row g_aRows[] = {
    ROW(OvMdlParticleManager, OvManagerBase, "OVPM", nullptr, 0),
    ROW(OvDefMdlParticleSystemNodeHeader, OvChunkHeaderBase, "OVSH", OV_MDL_SYSTEM_ICON, 176),
    ROW(OvDefMdlParticleSystemNode, OvDefTransformNode, "OVSD", OV_MDL_SYSTEM_ICON, 0),
    ROW(OvSgMdlParticleSystemNode, OvSgTransformNode, "OVSI", OV_MDL_SYSTEM_ICON, 0),
    ROW(OvDefMdlEmitterHeader, OvChunkHeaderBase, "MEMH", OV_MDL_PARTICLE_ICON, 352),
    ROW(OvDefMdlEmitterNode, OvDefTransformNode, "MEMD", OV_MDL_EMITTER_ICON, 0),
    ROW(OvSgMdlEmitterNode, OvSgTransformNode, "MEMS", OV_MDL_FIELD_ICON, 0),
    ROW(OvDefMdlParticleHeader, OvChunkHeaderBase, "MPAH", OV_MDL_PARTICLE_ICON, 320),
    ROW(OvDefMdlParticleNode, OvDefTransformNode, "MPAD", OV_MDL_PARTICLE_ICON, 0),
    ROW(OvSgMdlParticleNode, OvSgTransformNode, "MPAS", OV_MDL_PARTICLE_ICON, 0),
    ROW(OvDefMdlParticleFieldHeader, OvChunkHeaderBase, "MPFH", OV_MDL_FIELD_ICON, 288),
    ROW(OvDefMdlParticleFieldNode, OvDefTransformNode, "MPFD", OV_MDL_FIELD_ICON, 0),
    ROW(OvSgMdlParticleFieldNode, OvSgTransformNode, "MPFS", OV_MDL_FIELD_ICON, 0),
};
#undef ROW

// An application that records the managers joining its update list.
class UpdateListApp : public OvTestImageApplication
{
public:
    // Only notes the pointer and does not pass the call on. The list owns nothing; the manager
    // belongs to the test.
    void JoinUpdateList(OvManagerBase* pManager) override { m_Joined.push_back(pManager); }
    std::vector<OvManagerBase*> m_Joined;
};

class MdlParticleClassRecordsTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since the lookups by class id need numbered
    // classes. The application, in contrast, is new for each test.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestImageApplication m_App;
};
}  // namespace

TEST_F(MdlParticleClassRecordsTest, EveryRecordHasItsParentIdManagerFactoryAndIcon)
{
    std::set<OvClassId> ids;
    OvMdlParticleManager* pManager = OvMdlParticleManager::Get();
    ASSERT_NE(pManager, nullptr);
    for (const Row& row : g_aRows)
    {
        SCOPED_TRACE(row.pcName);
        OvExpectRecordRow(row, ids);
        // The slot is the address of the static instance pointer, not the manager itself, and is
        // the same for every row, the manager's own included.
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &OvMdlParticleManager::s_pInstance);
        EXPECT_EQ(pManager->FindClassOfId(row.pRecord->GetClassId()), row.pRecord);
        EXPECT_EQ(m_App.FindManagerOfClassId(row.pRecord->GetClassId()), pManager);
        // EXPECT_STREQ takes two null pointers as equal, which is how the manager's row, without
        // an icon, passes.
        EXPECT_STREQ(row.pRecord->m_pcIcon, row.pcIcon);
        EXPECT_STREQ(row.pRecord->m_pcIcon2, row.pcIcon);
        // Every call makes a new object that the test has to free; the switch does so in the way
        // that fits the kind of class.
        OvDummyBaseClass* pObject = row.pRecord->GetFactory()();
        ASSERT_NE(pObject, nullptr);
        switch (row.pRecord->GetKind())
        {
        case OV_CLASS_KIND_MANAGER:
            delete pObject;
            break;
        case OV_CLASS_KIND_HEADER:
        {
            // The cast is valid because the record's kind says header. The unique_ptr frees the
            // object at the end of the block, also when an expectation fails.
            std::unique_ptr<OvChunkHeaderBase> pHeader(static_cast<OvChunkHeaderBase*>(pObject));
            EXPECT_EQ(pHeader->GetRtti(), row.pRecord);
            EXPECT_EQ(pHeader->GetManager(), pManager);
            EXPECT_EQ(pHeader->m_uiObjectSize, row.uiSize);
            // Images bind stored headers of this size to the class.
            EXPECT_EQ(row.pRecord->GetHeader()->m_uiObjectSize, row.uiSize);
            break;
        }
        default:
        {
            // Nodes are owned through the OvNodeBase pointer that GetThis returns, not through the
            // factory's pointer.
            std::unique_ptr<OvNodeBase> pNode(pObject->GetThis());
            EXPECT_EQ(pNode->GetRtti(), row.pRecord);
            EXPECT_EQ(pNode->GetManager(), pManager);
        }
        }
    }
}

TEST_F(MdlParticleClassRecordsTest, RecordsRegisterInTableOrderAndKindOfIsTheParentWalk)
{
    OvExpectRegistrationOrderAndKindOf(g_aRows);
}

TEST(MdlParticleManager, OpenJoinsTheUpdateListAndUpdateDoesNothing)
{
    // Declared before the manager, so it exists when Open joins the list and is destroyed after
    // the manager.
    UpdateListApp app;
    OvMdlParticleManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(manager.Open(), 1);
    ASSERT_EQ(app.m_Joined.size(), 1u);
    EXPECT_EQ(app.m_Joined[0], &manager);
    EXPECT_EQ(manager.CreateRuntimeData(), 1);
    // The flags are read after Open and CreateRuntimeData, so only a change made by Update itself
    // would fail the comparison.
    const uint32_t uiExt = manager.m_uiExtFlags;
    manager.Update();
    EXPECT_EQ(manager.m_uiExtFlags, uiExt);
}

TEST(MdlParticleDefinitions, ConstructorDefaults)
{
    // Declared first so that it outlives both definitions.
    OvTestApplication app;
    OvDefMdlParticleNode shape;
    OvDefMdlEmitterNode emitter;
    // The casts give both entries one type; a braced list of two different pointer types would not
    // compile here.
    for (OvDefTransformNode* pDef : {static_cast<OvDefTransformNode*>(&shape), static_cast<OvDefTransformNode*>(&emitter)})
    {
        EXPECT_EQ(pDef->m_uiOvDefTransformFlags, 2u);
        EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, -1);
        EXPECT_EQ(pDef->m_LocalToWorld.m[0][0], 1.0f);
    }
    // Both ends of the range are 1, so a shape that sets no scale is neither grown nor shrunk.
    EXPECT_EQ(shape.m_fScaleMin, 1.0f);
    EXPECT_EQ(shape.m_fScaleMax, 1.0f);
    EXPECT_EQ(shape.m_iRenderList, 31);
    EXPECT_EQ(shape.GetMaterial(), nullptr);
    EXPECT_EQ(emitter.m_fUScrollRate, 0.0f);
    EXPECT_EQ(emitter.m_fVScrollRate, 0.0f);
    shape.m_uiExtFlags |= Bnf_Static;
    emitter.m_uiExtFlags |= Bnf_Static;
}
