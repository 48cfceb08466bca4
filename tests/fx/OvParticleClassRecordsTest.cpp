// The classic particle system's class records, their registration order, the
// pool-prototype list and the two editor menus.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"
#include "core/OvMessage.h"
#include "core/OvRecordTableChecks.h"
#include "core/OvTestApplication.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/classic/OvDef2DTracerParticleNode.h"
#include "fx/classic/OvDefLitParticleNode.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "fx/classic/OvDefRain.h"
#include "fx/classic/OvDefRefractionParticleNode.h"
#include "fx/classic/OvDefRipples.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvParticleContainer2DTracer.h"
#include "fx/classic/OvParticleContainerOrientated.h"
#include "fx/classic/OvParticleContainerTracer.h"
#include "fx/classic/OvSg2DTracerParticleNode.h"
#include "fx/classic/OvSgLitParticleNode.h"
#include "fx/classic/OvSgOrientatedParticleNode.h"
#include "fx/classic/OvSgRefractionParticleNode.h"
#include "fx/classic/OvSgTracerParticleNode.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvParticleContainerBasic.h"
#include "fx/OvParticleContainerStatic.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDef2DParticleNode.h"
#include "fx/classic/OvDefBasicSingleMatParticleNode.h"
#include "fx/classic/OvDefDeathTriggerParticleNode.h"
#include "fx/classic/OvDefParticleEmitterExtendedNode.h"
#include "fx/classic/OvDefParticleEmitterRingNode.h"
#include "fx/classic/OvDefParticleEmitterSphereNode.h"
#include "fx/classic/OvParticleContainer2D.h"
#include "fx/classic/OvParticleContainerBasicSingleMat.h"
#include "fx/classic/OvParticleContainerDeathTrigger.h"
#include "fx/classic/OvSg2DParticleNode.h"
#include "fx/classic/OvSgBasicSingleMatParticleNode.h"
#include "fx/classic/OvSgDeathTriggerParticleNode.h"
#include "fx/classic/OvSgParticleEmitterExtendedNode.h"
#include "fx/classic/OvSgParticleEmitterRingNode.h"
#include "fx/classic/OvSgParticleEmitterSphereNode.h"

namespace
{
// One expected class record. OvExpectRecordRow and OvExpectRegistrationOrderAndKindOf come from a
// header that can't name this local type, so they have to reach its fields by name; renaming a
// field can break them.
struct Row
{
    // Points at the static s_Rtti member of the class, so the table owns nothing.
    OV_RTTI* pRecord;
    const char* pcName;
    // The parent is given as text, not as a pointer to its record, so a parent such as
    // OvDefTransformNode needs no row of its own.
    const char* pcParent;
    // Upper and lower case count: OPPW and OPPw are two classes. Definitions and their instances
    // differ in the case of the last letter, except for the bases, which end in D and I.
    const char* pcId;
};

// Turns the class and parent names into strings, so both must be spelled exactly as the records
// report them. The class needs its full declaration for s_Rtti, while the parent is used as text
// alone.
#define ROW(Class, Parent, Id) {&Class::s_Rtti, #Class, #Parent, Id}
// Registration order: the rows of the table, the affectors (collisions, forces,
// volumes, anti-collisions) between the 2D tracer and the Basic records.
const Row g_aRows[] = {
    ROW(OvDef2DParticleNode, OvDefBasicParticleNode, "OPPW"),
    ROW(OvSg2DParticleNode, OvSgBasicParticleNode, "OPPw"),
    ROW(OvDef2DTracerParticleNode, OvDefTracerParticleNode, "OPPA"),
    ROW(OvSg2DTracerParticleNode, OvSgTracerParticleNode, "OPPa"),
    ROW(OvDefParticleCollBase, OvDefTransformNode, "OPCD"),
    ROW(OvSgParticleCollBase, OvSgTransformNode, "OPCI"),
    ROW(OvDefParticleCollPlaneNode, OvDefParticleCollBase, "OPCP"),
    ROW(OvSgParticleCollPlaneNode, OvSgParticleCollBase, "OPCp"),
    ROW(OvDefParticleCollPlaneQuadNode, OvDefParticleCollBase, "OPCQ"),
    ROW(OvSgParticleCollPlaneQuadNode, OvSgParticleCollBase, "OPCq"),
    ROW(OvDefParticleCollDiskNode, OvDefParticleCollBase, "OPCK"),
    ROW(OvSgParticleCollDiskNode, OvSgParticleCollBase, "OPCk"),
    ROW(OvDefParticleCollCylinderNode, OvDefParticleCollBase, "OPCC"),
    ROW(OvSgParticleCollCylinderNode, OvSgParticleCollBase, "OPCc"),
    ROW(OvDefParticleCollSphereNode, OvDefParticleCollBase, "OPCS"),
    ROW(OvSgParticleCollSphereNode, OvSgParticleCollBase, "OPCs"),
    ROW(OvDefParticleCollWorldPhysicsObjectsNode, OvDefParticleCollBase, "OPCW"),
    ROW(OvSgParticleCollWorldPhysicsObjectsNode, OvSgParticleCollBase, "OPCw"),
    ROW(OvDefParticleForceBase, OvDefTransformNode, "OPFD"),
    ROW(OvSgParticleForceBase, OvSgTransformNode, "OPFI"),
    ROW(OvDefParticleForcePointNode, OvDefParticleForceBase, "OPFP"),
    ROW(OvSgParticleForcePointNode, OvSgParticleForceBase, "OPFp"),
    ROW(OvDefParticleForceDirectionalNode, OvDefParticleForceBase, "OPFL"),
    ROW(OvSgParticleForceDirectionalNode, OvSgParticleForceBase, "OPFl"),
    ROW(OvDefParticleForceTwistNode, OvDefParticleForceBase, "OPFT"),
    ROW(OvSgParticleForceTwistNode, OvSgParticleForceBase, "OPFt"),
    ROW(OvDefParticleForceConeNode, OvDefParticleForceBase, "OPFC"),
    ROW(OvSgParticleForceConeNode, OvSgParticleForceBase, "OPFc"),
    ROW(OvDefParticleForceBidirectionalNode, OvDefParticleForceBase, "OPFB"),
    ROW(OvSgParticleForceBidirectionalNode, OvSgParticleForceBase, "OPFb"),
    ROW(OvDefParticleForceFunnelNode, OvDefParticleForceBase, "OPFF"),
    ROW(OvSgParticleForceFunnelNode, OvSgParticleForceBase, "OPFf"),
    ROW(OvDefParticleAttributeVolumeBase, OvDefTransformNode, "OPAD"),
    ROW(OvSgParticleAttributeVolumeBase, OvSgTransformNode, "OPAI"),
    ROW(OvDefParticleAttributeVolumeSphere, OvDefParticleAttributeVolumeBase, "OPAS"),
    ROW(OvSgParticleAttributeVolumeSphere, OvSgParticleAttributeVolumeBase, "OPAs"),
    ROW(OvDefParticleAttributeVolumeBox, OvDefParticleAttributeVolumeBase, "OPAB"),
    ROW(OvSgParticleAttributeVolumeBox, OvSgParticleAttributeVolumeBase, "OPAb"),
    ROW(OvDefParticleAntiCollisionBase, OvDefTransformNode, "OPND"),
    ROW(OvSgParticleAntiCollisionBase, OvSgTransformNode, "OPNI"),
    ROW(OvDefParticleAntiCollisionSphere, OvDefParticleAntiCollisionBase, "OPNS"),
    ROW(OvSgParticleAntiCollisionSphere, OvSgParticleAntiCollisionBase, "OPNs"),
    ROW(OvDefBasicParticleNode, OvDefStaticParticleNode, "OPPB"),
    ROW(OvSgBasicParticleNode, OvSgStaticParticleNode, "OPPb"),
    ROW(OvDefBasicSingleMatParticleNode, OvDefBasicParticleNode, "OPPM"),
    ROW(OvSgBasicSingleMatParticleNode, OvSgBasicParticleNode, "OPPm"),
    ROW(OvDefDeathTriggerParticleNode, OvDefBasicParticleNode, "OPPG"),
    ROW(OvSgDeathTriggerParticleNode, OvSgBasicParticleNode, "OPPg"),
    ROW(OvDefParticleEmitterNode, OvDefTransformNode, "OPED"),
    ROW(OvSgParticleEmitterNode, OvSgTransformNode, "OPEI"),
    ROW(OvDefParticleEmitterRingNode, OvDefParticleEmitterNode, "OPER"),
    ROW(OvSgParticleEmitterRingNode, OvSgParticleEmitterNode, "OPEr"),
    ROW(OvDefParticleEmitterExtendedNode, OvDefParticleEmitterNode, "OPEX"),
    ROW(OvSgParticleEmitterExtendedNode, OvSgParticleEmitterNode, "OPEx"),
    ROW(OvDefParticleEmitterSphereNode, OvDefParticleEmitterNode, "OPES"),
    ROW(OvSgParticleEmitterSphereNode, OvSgParticleEmitterNode, "OPEs"),
    ROW(OvParticleManager, OvManagerBase, "OPAM"),
    ROW(OvDefLitParticleNode, OvDefBasicParticleNode, "OPPL"),
    ROW(OvSgLitParticleNode, OvSgBasicParticleNode, "OPPl"),
    ROW(OvDefOrientatedParticleNode, OvDefBasicParticleNode, "OPPO"),
    ROW(OvSgOrientatedParticleNode, OvSgBasicParticleNode, "OPPo"),
    ROW(OvDefRefractionParticleNode, OvDefBasicParticleNode, "OPPR"),
    ROW(OvSgRefractionParticleNode, OvSgBasicParticleNode, "OPPr"),
    ROW(OvDefStaticParticleNode, OvDefParticleNodeBase, "OPPS"),
    ROW(OvSgStaticParticleNode, OvSgParticleNodeBase, "OPPs"),
    ROW(OvDefParticleSystemNode, OvDefTransformNode, "OPSD"),
    ROW(OvSgParticleSystemNode, OvSgTransformNode, "OPSI"),
    ROW(OvDefTracerParticleNode, OvDefBasicParticleNode, "OPPT"),
    ROW(OvSgTracerParticleNode, OvSgBasicParticleNode, "OPPt"),
    ROW(OvDefParticleNodeBase, OvDefRenderNode, "OPPD"),
    ROW(OvSgParticleNodeBase, OvSgRenderNode, "OPPI"),
    ROW(OvDefRain, OvDefTransformNode, "OPRR"),
    ROW(OvSgRain, OvSgTransformNode, "OPRr"),
    ROW(OvDefRipples, OvDefTransformNode, "OPRP"),
    ROW(OvSgRipples, OvSgTransformNode, "OPRp"),
};
#undef ROW

class ParticleClassRecordsTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite and before m_App is constructed, so each
    // application starts with the classes already built and numbered.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    // A new application for each test, so what one test does to it can't carry over to the next.
    OvTestApplication m_App;
};

// The labels, codes, values and parameters of a menu subtree, depth first.
void Flatten(const OvMenuEntry* pEntry, const std::string& path, std::vector<std::string>& rOut)
{
    // Lists the children and not pEntry itself, so a call on the root with an empty path begins
    // with the top menu's own label.
    for (int32_t i = 0; i < pEntry->GetChildCount(); ++i)
    {
        const OvMenuEntry* pChild = pEntry->GetChild(i);
        // Read without a null test, so each entry needs a message, including those that merely
        // open a submenu and are expected as 0 0 0.
        const OvMessage* pMessage = pChild->m_pMessage;
        // Five zeroed bytes for a four-byte id, so the copy below is always terminated.
        char acId[5] = {};
        // Copies the bytes as they lie in memory, so the id reads in order only if its first
        // letter is stored at the lowest address.
        std::memcpy(acId, &pMessage->m_uiParam, 4);
        // Gives path and label, then kind, command and parameter, for example "Add Particle System
        // 1 3 OPSD". A zero parameter would come out as an empty string, so it is written as 0
        // instead.
        std::string entry = path + pChild->m_Label.GetCString() + " " + std::to_string(pMessage->m_uiKind) + " " +
                            std::to_string(pMessage->m_uiCommand) + " " + (pMessage->m_uiParam ? acId : "0");
        // Added before the recursion, so a submenu stands directly ahead of its own entries.
        rOut.push_back(entry);
        Flatten(pChild, path + pChild->m_Label.GetCString() + "/", rOut);
    }
}
}  // namespace

TEST_F(ParticleClassRecordsTest, EveryRecordHasItsParentIdManagerAndFactory)
{
    std::set<OvClassId> ids;
    OvManagerBase* pManager = OvParticleManager::Get();
    // The loop below calls through pManager, so the test has to stop here if there is no manager.
    ASSERT_NE(pManager, nullptr);
    for (const Row& row : g_aRows)
    {
        SCOPED_TRACE(row.pcName);
        OvExpectRecordRow(row, ids);
        const OvClassId cId = row.pRecord->GetClassId();
        // A record refers to the static pointer and not to the manager object, so the addresses of
        // the pointers are compared.
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &OvParticleManager::s_pInstance);
        // The way back from the id has to end at the very same record, not at an equal copy.
        EXPECT_EQ(pManager->FindClassOfId(cId), row.pRecord);
        // The OvParticleManager row comes through here. It is checked against the live manager,
        // and the continue leaves out the factory part meant for nodes.
        if (row.pRecord->GetKind() == OV_CLASS_KIND_MANAGER)
        {
            EXPECT_EQ(static_cast<OvNodeBase*>(pManager)->GetRtti(), row.pRecord);
            EXPECT_EQ(pManager->m_iPriority, -920);
            EXPECT_STREQ(row.pRecord->m_pcIcon, "Icons/OvParticleSystemNode.bmp");
            continue;
        }
        EXPECT_EQ(row.pRecord->GetKind(), OV_CLASS_KIND_NODE);
        // The unique_ptr deletes each node at the end of its round, without AddRef and Release, so
        // the nodes made here must not be handed to anything that keeps a reference.
        std::unique_ptr<OvNodeBase> pNode(row.pRecord->GetFactory()()->GetThis());
        ASSERT_NE(pNode, nullptr);
        // Catches a factory registered for the wrong class: the object made has to report the
        // record it was made from.
        EXPECT_EQ(pNode->GetRtti(), row.pRecord);
        // The node must find its manager straight after creation, with nothing attached to it in
        // between.
        EXPECT_EQ(pNode->GetManager(), pManager);
    }
}

TEST_F(ParticleClassRecordsTest, RecordsRegisterInTableOrderAndKindOfIsTheParentWalk)
{
    // The table is compared as a whole, so the position of a row counts. A new class needs its row
    // at the place where it registers, not simply at the end.
    OvExpectRegistrationOrderAndKindOf(g_aRows);

    // One step up, from the single material node to its direct parent.
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgBasicSingleMatParticleNode::s_Rtti, &OvSgBasicParticleNode::s_Rtti));
    // Two steps up, through OvSgBasicParticleNode, so a comparison with the direct parent alone
    // would not be enough.
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgBasicSingleMatParticleNode::s_Rtti, &OvSgStaticParticleNode::s_Rtti));
    // The 2D records name Basic records that register after them and still resolve.
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSg2DParticleNode::s_Rtti, &OvSgParticleNodeBase::s_Rtti));
    // Goes through OvDefTracerParticleNode, which has its row far below the 2D tracer's.
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvDef2DTracerParticleNode::s_Rtti, &OvDefBasicParticleNode::s_Rtti));
    // The walk climbs from the first argument, so a base is not a kind of the class derived from
    // it.
    EXPECT_FALSE(OV_RTTI::IsKindOf(&OvSgBasicParticleNode::s_Rtti, &OvSg2DParticleNode::s_Rtti));
}

TEST_F(ParticleClassRecordsTest, TheBasicDefinitionIsMadeByItsClassId)
{
    // Follows the route from a bare id to an object: the application finds the manager, the
    // manager finds the record, and the record's header makes the node.
    OvManagerBase* pManager = m_App.FindManagerOfClassId(OvMakeClassId("OPPB"));
    ASSERT_EQ(pManager, OvParticleManager::Get());
    const OV_RTTI* pRecord = pManager->FindClassOfId(OvMakeClassId("OPPB"));
    ASSERT_NE(pRecord, nullptr);
    OvNodeBase* pNode = CreateNodeOfClass(pRecord->GetHeader(), 0);
    ASSERT_NE(pNode, nullptr);
    // Asks the C++ type and not the record, so the result doesn't depend on the tables under test.
    EXPECT_NE(dynamic_cast<OvDefBasicParticleNode*>(pNode), nullptr);
    EXPECT_EQ(pNode->GetManager(), pManager);
    // Takes one reference and gives it back, so the node is let go through its reference count and
    // not by a plain delete.
    pNode->AddRef();
    OvNodeBase::Release(pNode);
    // Has to run inside the test body while m_App exists, because the callback flushes that
    // application's deferred work.
    OvDrainListedNodes([this] { m_App.FlushDeferred(); }, {pManager});
}

TEST_F(ParticleClassRecordsTest, TenPrototypesInTypeOrderEachTypeKnowingItsIndex)
{
    const OvPtrArray& rList = OvGetParticlePoolPrototypes();
    // An assertion that stops the test, since the loop below reads the entries 0 to 9.
    ASSERT_EQ(rList.GetCount(), 10u);
    // Stands in the order in which these instance classes appear in g_aRows. Each value is the
    // type's position in the prototype list, and the test rig passes the same index to GetPool and
    // casts the result, so a shifted index would give a type the wrong container.
    const int32_t aiIndices[] = {OvSg2DParticleNode::s_iPoolIndex,         OvSg2DTracerParticleNode::s_iPoolIndex,
                                 OvSgBasicParticleNode::s_iPoolIndex,      OvSgBasicSingleMatParticleNode::s_iPoolIndex,
                                 OvSgDeathTriggerParticleNode::s_iPoolIndex, OvSgLitParticleNode::s_iPoolIndex,
                                 OvSgOrientatedParticleNode::s_iPoolIndex, OvSgRefractionParticleNode::s_iPoolIndex,
                                 OvSgStaticParticleNode::s_iPoolIndex,     OvSgTracerParticleNode::s_iPoolIndex};
    // Collects addresses to prove that no prototype is listed twice, even where types might use
    // the same container class.
    std::set<const void*> prototypes;
    for (int32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(aiIndices[i], i);
        // The entries need a cast to the common base first, because the dynamic_casts below have
        // to start from a class pointer.
        auto* pPrototype = static_cast<OvParticleContainerBase*>(rList.Get(uint32_t(i)));
        ASSERT_NE(pPrototype, nullptr);
        // A prototype belongs to no particle system, so its owner has to be null.
        EXPECT_EQ(pPrototype->m_pOwner, nullptr);
        // Stays 0 if none of the casts matches, so an unexpected container fails the comparison
        // with 16 instead of slipping through.
        uint32_t uiGrowStep = 0;
        // The grow step is read from the concrete container classes, so they are tried one after
        // another and the first match is used.
        if (auto* pOrientated = dynamic_cast<OvParticleContainerOrientated*>(pPrototype))
            uiGrowStep = pOrientated->GetGrowStep();
        else if (auto* pTracer = dynamic_cast<OvParticleContainerTracer*>(pPrototype))
            uiGrowStep = pTracer->GetGrowStep();
        else if (auto* p2DTracer = dynamic_cast<OvParticleContainer2DTracer*>(pPrototype))
            uiGrowStep = p2DTracer->GetGrowStep();
        else if (auto* pBasic = dynamic_cast<OvParticleContainerBasic*>(pPrototype))
            uiGrowStep = pBasic->GetGrowStep();
        else if (auto* pStatic = dynamic_cast<OvParticleContainerStatic*>(pPrototype))
            uiGrowStep = pStatic->GetGrowStep();
        // The containers at 0, 3 and 4 have classes of their own that the chain doesn't name, so
        // they pass only by deriving from one of the five it tries.
        EXPECT_EQ(uiGrowStep, 16u);
        prototypes.insert(pPrototype);
    }
    EXPECT_EQ(prototypes.size(), 10u);
    // The literal positions repeat the array check in plain numbers, which the casts below use as
    // well.
    EXPECT_EQ(OvSgBasicParticleNode::s_iPoolIndex, 2);
    EXPECT_EQ(OvSgStaticParticleNode::s_iPoolIndex, 8);
    // A dynamic_cast also accepts derived classes, so these lines show that an entry is at least
    // the named container, not that it is exactly that one.
    EXPECT_NE(dynamic_cast<OvParticleContainerBasic*>(static_cast<OvParticleContainerBase*>(rList.Get(2))), nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainerStatic*>(static_cast<OvParticleContainerBase*>(rList.Get(8))), nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainer2D*>(static_cast<OvParticleContainerBase*>(rList.Get(0))), nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainerBasicSingleMat*>(static_cast<OvParticleContainerBase*>(rList.Get(3))),
              nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainerDeathTrigger*>(static_cast<OvParticleContainerBase*>(rList.Get(4))),
              nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainer2DTracer*>(static_cast<OvParticleContainerBase*>(rList.Get(1))), nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainerOrientated*>(static_cast<OvParticleContainerBase*>(rList.Get(6))),
              nullptr);
    EXPECT_NE(dynamic_cast<OvParticleContainerTracer*>(static_cast<OvParticleContainerBase*>(rList.Get(9))), nullptr);
}

TEST_F(ParticleClassRecordsTest, BothMenusHoldTheirEntriesInOrder)
{
    // The leaves name definition classes: OPFP, for instance, is the row of
    // OvDefParticleForcePointNode. The order is that of the menu and not of registration, so
    // Bi-directional stands before Twist here but after Cone in g_aRows.
    const std::vector<std::string> manager = {
        "ParticleEngine Menu 0 0 0",
        "ParticleEngine Menu/Add Particle System 1 3 OPSD",
        "ParticleEngine Menu/Add Force 0 0 0",
        "ParticleEngine Menu/Add Force/Add Point Force 1 3 OPFP",
        "ParticleEngine Menu/Add Force/Add Directional Force 1 3 OPFL",
        "ParticleEngine Menu/Add Force/Add Bi-directional Force 1 3 OPFB",
        "ParticleEngine Menu/Add Force/Add Twist Force 1 3 OPFT",
        "ParticleEngine Menu/Add Force/Add Cone Force 1 3 OPFC",
        "ParticleEngine Menu/Add Force/Add Funnel Force 1 3 OPFF",
        "ParticleEngine Menu/Add Collision 0 0 0",
        "ParticleEngine Menu/Add Collision/Add Collision Sphere 1 3 OPCS",
        "ParticleEngine Menu/Add Collision/Add Collision Plane 1 3 OPCP",
        "ParticleEngine Menu/Add Collision/Add Collision Disk 1 3 OPCK",
        "ParticleEngine Menu/Add Collision/Add Collision Quad 1 3 OPCQ",
        "ParticleEngine Menu/Add Collision/Add Collision Cylinder 1 3 OPCC",
        "ParticleEngine Menu/Add Collision/Add Collision World Physics 1 3 OPCW",
        "ParticleEngine Menu/Add Anti Collision Sphere 1 3 OPNS",
        "ParticleEngine Menu/Misc 0 0 0",
        "ParticleEngine Menu/Misc/Add Optimised Rain 1 3 OPRR",
        "ParticleEngine Menu/Misc/Add Optimised Ripples 1 3 OPRP",
    };
    // The emitters are found here and not in the manager's menu. World physics, the anti collision
    // sphere and the Misc entries are in the manager's menu alone, so a new entry has to be added
    // to the right list or to both.
    const std::vector<std::string> system = {
        "Particle System Menu 0 0 0",
        "Particle System Menu/Add Emitter 0 0 0",
        "Particle System Menu/Add Emitter/Add Generic Emitter 1 3 OPED",
        "Particle System Menu/Add Emitter/Add Ring Emitter 1 3 OPER",
        "Particle System Menu/Add Emitter/Add Extended Emitter 1 3 OPEX",
        "Particle System Menu/Add Emitter/Add Sphere Emitter 1 3 OPES",
        "Particle System Menu/Add Force 0 0 0",
        "Particle System Menu/Add Force/Add Point Force 1 3 OPFP",
        "Particle System Menu/Add Force/Add Directional Force 1 3 OPFL",
        "Particle System Menu/Add Force/Add Bi-directional Force 1 3 OPFB",
        "Particle System Menu/Add Force/Add Twist Force 1 3 OPFT",
        "Particle System Menu/Add Force/Add Cone Force 1 3 OPFC",
        "Particle System Menu/Add Force/Add Funnel Force 1 3 OPFF",
        "Particle System Menu/Add Collision 0 0 0",
        "Particle System Menu/Add Collision/Add Collision Sphere 1 3 OPCS",
        "Particle System Menu/Add Collision/Add Collision Plane 1 3 OPCP",
        "Particle System Menu/Add Collision/Add Collision Disk 1 3 OPCK",
        "Particle System Menu/Add Collision/Add Collision Quad 1 3 OPCQ",
        "Particle System Menu/Add Collision/Add Collision Cylinder 1 3 OPCC",
    };
    // The menus hang on the class records, so no manager or system object is needed to read them.
    // The expected lists are held by pointer and must outlive the loop.
    const std::pair<OV_RTTI*, const std::vector<std::string>*> menus[] = {
        {&OvParticleManager::s_Rtti, &manager}, {&OvDefParticleSystemNode::s_Rtti, &system}};
    for (const auto& [pRecord, pExpected] : menus)
    {
        // Stops the test before the null menu is used, and names the record, as both menus pass
        // through the same line.
        ASSERT_NE(pRecord->m_pMenu, nullptr) << pRecord->GetName();
        std::vector<std::string> entries;
        Flatten(pRecord->m_pMenu->GetRoot(), "", entries);
        // Compares the complete lists, so a missing, extra, renamed or moved entry fails.
        EXPECT_EQ(entries, *pExpected);
    }
}
