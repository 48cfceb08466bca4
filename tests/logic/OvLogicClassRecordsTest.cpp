// Class records of the script bases and the logic classes: every row's parent,
// id, kind, manager and stored size; the case-sensitive ids; is-kind-of; the
// managers that instances report; binding of loaded objects by id and size.
#include "logic/OvDefTimeLineEventNode.h"
#include "logic/OvSgTimeLineEventNode.h"
#include "logic/OvTimelineManager.h"
#include "logic/OvDefEventNode.h"
#include "logic/OvSgEventNode.h"
#include "logic/OvDefTimelineNode.h"
#include "logic/OvSgTimelineNode.h"
#include "logic/OvTimeLineEvent_ActorDialog.h"
#include "logic/OvTimeLineEvent_Attribute.h"
#include "logic/OvTimeLineEvent_Audio.h"
#include "logic/OvTimeLineEvent_FullScreenFade.h"
#include "logic/OvTimeLineEvent_Move.h"
#include "logic/OvTimeLineEvent_TimeSlide.h"
#include "logic/OvTimeLineFlowControlEventNode.h"
#include "logic/OvTriggerVolumeManager.h"
#include "logic/OvTriggerVolumeNode.h"
#include "logic/OvTriggerWatchGroupNode.h"
#include "logic/OvDefRampContainers.h"
#include "logic/OvDefRampMultiPoint.h"
#include "logic/OvRampFixedKinds.h"
#include "logic/OvRampManager.h"
#include "logic/OvSetAttr.h"
#include "logic/OvSplineNode.h"
#include "logic/OvCameraTimelineEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "core/OV_RTTI.h"
#include "core/OvTestApplication.h"
#include "script/OvDefScriptNode.h"
#include "script/OvScriptManager.h"
#include "script/OvSgScriptNode.h"

namespace
{
// Holds the expected class records as one table and checks the live OV_RTTI records against it.
// Each row pairs a record with literal values, so a change to a class's parent, id, manager or
// size shows up as a mismatch. The first test walks the table, asks the owning manager for the
// class by id and has the factory build an object of each node class. The others look at lookups
// by case, ancestry, the managers that instances report, and binding by size. All need the classes
// built and numbered first, which the suite set-up does, and the managers that are reached through
// their static instance pointers.
struct RecordRow
{
    OV_RTTI* pRecord;
    const char* pcName;
    const char* pcParent;
    // Four characters, compared byte for byte, so upper and lower case count as different.
    const char* pcId;
    int32_t iKind;
    // The address of the manager's instance pointer, not the manager. The table is filled before
    // any test runs, so the manager itself is read through this slot only inside the test.
    OvNodeBase** ppManagerSlot;
    // Size in bytes, written as a literal and not as sizeof, so that a changed class size does not
    // silently change the expectation with it.
    uint32_t uiSize;
};

// Five rows are managers, and each of those names its own instance slot; the other 53 are node
// classes that name the slot of the manager they belong to. Parents such as OvDefNode or
// OvSgTransformNode appear only by name, without rows of their own. A definition and its instance
// class are separate rows with separate ids and often different sizes, for example OTLD with 304
// bytes and OTLS with 672.
const RecordRow g_aRows[] = {
    {&OvScriptManager::s_Rtti, "OvScriptManager", "OvManagerBase", "OSPM", OV_CLASS_KIND_MANAGER, &OvScriptManager::s_pInstance, 192},
    {&OvDefScriptNode::s_Rtti, "OvDefScriptNode", "OvDefNode", "OSPD", OV_CLASS_KIND_NODE, &OvScriptManager::s_pInstance, 224},
    {&OvSgScriptNode::s_Rtti, "OvSgScriptNode", "OvSgNode", "OSPS", OV_CLASS_KIND_NODE, &OvScriptManager::s_pInstance, 240},
    {&OvTimelineManager::s_Rtti, "OvTimelineManager", "OvManagerBase", "OTLM", OV_CLASS_KIND_MANAGER, &OvTimelineManager::s_pInstance, 192},
    {&OvDefTimelineNode::s_Rtti, "OvDefTimelineNode", "OvDefTransformNode", "OTLD", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 304},
    {&OvSgTimelineNode::s_Rtti, "OvSgTimelineNode", "OvSgTransformNode", "OTLS", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 672},
    {&OvSgTimeLineEventNodeBase::s_Rtti, "OvSgTimeLineEventNodeBase", "OvSgNode", "OE00", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 256},
    {&OvSgTimeLineEventNode::s_Rtti, "OvSgTimeLineEventNode", "OvSgTimeLineEventNodeBase", "OEBS", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 272},
    {&OvDefTimeLineEventNodeBase::s_Rtti, "OvDefTimeLineEventNodeBase", "OvDefNode", "OEVB", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvDefTimeLineEventNode::s_Rtti, "OvDefTimeLineEventNode", "OvDefTimeLineEventNodeBase", "OEVD", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 288},
    {&OvDefTimeLineEvent_Attribute::s_Rtti, "OvDefTimeLineEvent_Attribute", "OvDefTimeLineEventNodeBase", "OE0a", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_Attribute::s_Rtti, "OvSgTimeLineEvent_Attribute", "OvSgTimeLineEventNodeBase", "OE03", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 272},
    {&OvDefTimeLineEvent_CameraCut::s_Rtti, "OvDefTimeLineEvent_CameraCut", "OvDefTimeLineEventNodeBase", "OE01", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_CameraCut::s_Rtti, "OvSgTimeLineEvent_CameraCut", "OvSgTimeLineEventNodeBase", "OE02", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 272},
    {&OvDefTimeLineEvent_CameraCutStatic::s_Rtti, "OvDefTimeLineEvent_CameraCutStatic", "OvDefTimeLineEvent_CameraCut", "OE31", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_CameraCutStatic::s_Rtti, "OvSgTimeLineEvent_CameraCutStatic", "OvSgTimeLineEvent_CameraCut", "OE32", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 304},
    {&OvDefTimeLineEvent_FollowPath::s_Rtti, "OvDefTimeLineEvent_FollowPath", "OvDefTimeLineEventNodeBase", "OE04", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_FollowPath::s_Rtti, "OvSgTimeLineEvent_FollowPath", "OvSgTimeLineEventNodeBase", "OE05", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 320},
    {&OvDefTimeLineEvent_CameraShake::s_Rtti, "OvDefTimeLineEvent_CameraShake", "OvDefTimeLineEventNodeBase", "OE06", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_CameraShake::s_Rtti, "OvSgTimeLineEvent_CameraShake", "OvSgTimeLineEventNodeBase", "OE07", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 304},
    {&OvDefTimeLineEvent_Audio::s_Rtti, "OvDefTimeLineEvent_Audio", "OvDefTimeLineEventNodeBase", "OE17", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_Audio::s_Rtti, "OvSgTimeLineEvent_Audio", "OvSgTimeLineEventNodeBase", "OE18", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 320},
    {&OvDefTimeLineEvent_ActorDialog::s_Rtti, "OvDefTimeLineEvent_ActorDialog", "OvDefTimeLineEventNodeBase", "OE09", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_ActorDialog::s_Rtti, "OvSgTimeLineEvent_ActorDialog", "OvSgTimeLineEventNodeBase", "OE10", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 288},
    {&OvDefTimeLineEvent_FullScreenFade::s_Rtti, "OvDefTimeLineEvent_FullScreenFade", "OvDefTimeLineEventNodeBase", "OE13", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_FullScreenFade::s_Rtti, "OvSgTimeLineEvent_FullScreenFade", "OvSgTimeLineEventNodeBase", "OE14", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 352},
    {&OvDefTimeLineEvent_TimeSlide::s_Rtti, "OvDefTimeLineEvent_TimeSlide", "OvDefTimeLineEventNodeBase", "OE15", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_TimeSlide::s_Rtti, "OvSgTimeLineEvent_TimeSlide", "OvSgTimeLineEventNodeBase", "OE16", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 272},
    {&OvDefTimeLineEvent_Move::s_Rtti, "OvDefTimeLineEvent_Move", "OvDefTimeLineEventNodeBase", "OE19", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineEvent_Move::s_Rtti, "OvSgTimeLineEvent_Move", "OvSgTimeLineEventNodeBase", "OE20", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 256},
    {&OvDefEventNode::s_Rtti, "OvDefEventNode", "OvDefNode", "OEvD", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 240},
    {&OvSgEventNode::s_Rtti, "OvSgEventNode", "OvSgNode", "OEvS", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 256},
    {&OvDefTimeLineFlowControlEventNode::s_Rtti, "OvDefTimeLineFlowControlEventNode", "OvDefTimeLineEventNodeBase", "OEFD", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 224},
    {&OvSgTimeLineFlowControlEventNode::s_Rtti, "OvSgTimeLineFlowControlEventNode", "OvSgTimeLineEventNodeBase", "OEFS", OV_CLASS_KIND_NODE, &OvTimelineManager::s_pInstance, 272},
    {&OvTriggerVolumeManager::s_Rtti, "OvTriggerVolumeManager", "OvManagerBase", "OTVM", OV_CLASS_KIND_MANAGER, &OvTriggerVolumeManager::s_pInstance, 192},
    {&OvDefTriggerVolumeNode::s_Rtti, "OvDefTriggerVolumeNode", "OvDefTransformNode", "OTVD", OV_CLASS_KIND_NODE, &OvTriggerVolumeManager::s_pInstance, 336},
    {&OvSgTriggerVolumeNode::s_Rtti, "OvSgTriggerVolumeNode", "OvSgTransformNode", "OTVS", OV_CLASS_KIND_NODE, &OvTriggerVolumeManager::s_pInstance, 704},
    {&OvDefTriggerWatchGroupNode::s_Rtti, "OvDefTriggerWatchGroupNode", "OvDefNode", "OTGD", OV_CLASS_KIND_NODE, &OvTriggerVolumeManager::s_pInstance, 208},
    {&OvSgTriggerWatchGroupNode::s_Rtti, "OvSgTriggerWatchGroupNode", "OvSgNode", "OTGS", OV_CLASS_KIND_NODE, &OvTriggerVolumeManager::s_pInstance, 240},
    {&OvRampManager::s_Rtti, "OvRampManager", "OvManagerBase", "ORRM", OV_CLASS_KIND_MANAGER, &OvRampManager::s_pInstance, 192},
    {&OvDefRamp::s_Rtti, "OvDefRamp", "OvDefNode", "ORRD", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 288},
    {&OvSgRamp::s_Rtti, "OvSgRamp", "OvSgNode", "ORRI", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 288},
    {&OvDefRampGroup4::s_Rtti, "OvDefRampGroup4", "OvDefRamp", "ORG4", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 304},
    {&OvDefRampLinear::s_Rtti, "OvDefRampLinear", "OvDefRamp", "ORLL", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 288},
    {&OvDefRampMultiPointVector4::s_Rtti, "OvDefRampMultiPointVector4", "OvDefRamp", "ORV4", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 336},
    {&OvDefRampMultiPointBezier1D::s_Rtti, "OvDefRampMultiPointBezier1D", "OvDefRamp", "ORBO", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 336},
    {&OvDefRampMultiPointBezier2D::s_Rtti, "OvDefRampMultiPointBezier2D", "OvDefRamp", "ORBT", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 368},
    {&OvDefRampMultiPointLinear::s_Rtti, "OvDefRampMultiPointLinear", "OvDefRamp", "ORML", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 304},
    {&OvDefRampRandom::s_Rtti, "OvDefRampRandom", "OvDefRamp", "ORRN", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 288},
    {&OvSgRampRandom::s_Rtti, "OvSgRampRandom", "OvSgRamp", "ORRn", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 304},
    {&OvDefRampSinWave::s_Rtti, "OvDefRampSinWave", "OvDefRamp", "ORSW", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 288},
    {&OvDefSetAttr::s_Rtti, "OvDefSetAttr", "OvDefNode", "ORSA", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 240},
    {&OvSgSetAttr::s_Rtti, "OvSgSetAttr", "OvSgNode", "ORSa", OV_CLASS_KIND_NODE, &OvRampManager::s_pInstance, 256},
    {&OvSplineManager::s_Rtti, "OvSplineManager", "OvManagerBase", "OSNM", OV_CLASS_KIND_MANAGER, &OvSplineManager::s_pInstance, 208},
    {&OvDefSplineElementNode::s_Rtti, "OvDefSplineElementNode", "OvDefTransformNode", "OSNE", OV_CLASS_KIND_NODE, &OvSplineManager::s_pInstance, 304},
    {&OvDefSplineNode::s_Rtti, "OvDefSplineNode", "OvDefTransformNode", "OSND", OV_CLASS_KIND_NODE, &OvSplineManager::s_pInstance, 304},
    {&OvSgSplineNode::s_Rtti, "OvSgSplineNode", "OvSgTransformNode", "OSNS", OV_CLASS_KIND_NODE, &OvSplineManager::s_pInstance, 1328},
    {&OvSgSplineElementNode::s_Rtti, "OvSgSplineElementNode", "OvSgTransformNode", "OSNT", OV_CLASS_KIND_NODE, &OvSplineManager::s_pInstance, 688},
};

class LogicClassRecordsTest : public ::testing::Test
{
protected:
    // Runs once, before the first test object and its m_App exist. The records are static, so
    // every test of the suite uses the same numbering.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    // Built anew for each test, because the test framework makes a fresh fixture object every
    // time. Pointers to managers should therefore not be kept from one test to the next.
    OvTestApplication m_App;
};

TEST_F(LogicClassRecordsTest, EveryRowHasItsParentIdKindManagerAndSize)
{
    // Guards against rows lost or added unnoticed. Whoever adds a class to the table has to raise
    // this number too; a mismatch is reported, but the rows are still checked.
    EXPECT_EQ(std::size(g_aRows), 58u);
    // Collects the ids across all managers, so an id must be unique in the whole table and not
    // just within its own manager.
    std::set<OvClassId> ids;
    for (const RecordRow& row : g_aRows)
    {
        // Adds the class name to every failure inside this pass of the loop, since the checks
        // themselves show only values.
        SCOPED_TRACE(row.pcName);
        OV_RTTI* pRecord = row.pRecord;
        EXPECT_STREQ(pRecord->GetName(), row.pcName);
        // Has to stop the test on null, because the next line reads the parent's name.
        ASSERT_NE(pRecord->GetParent(), nullptr);
        EXPECT_STREQ(pRecord->GetParent()->GetName(), row.pcParent);
        // Copied to a local because memcmp needs an address. Comparing the raw bytes also fixes
        // their order in memory: for OSPM the first byte must be O and the last M. The length of 4
        // leaves out the string's terminator.
        OvClassId cId = pRecord->GetClassId();
        EXPECT_EQ(std::memcmp(&cId, row.pcId, 4), 0);
        EXPECT_TRUE(ids.insert(cId).second) << "duplicate id " << row.pcId;
        EXPECT_EQ(pRecord->GetKind(), row.iKind);
        // Compares the slots' addresses, so two managers could not be mistaken for each other even
        // if both slots held the same value.
        EXPECT_EQ(pRecord->GetManagerSlot(), row.ppManagerSlot);
        EXPECT_EQ(pRecord->GetHeader()->m_uiObjectSize, row.uiSize);
        EXPECT_EQ(pRecord->m_Header.m_uiVersion, 0u);

        // The record is listed by its manager, and the factory makes an object of the class.
        OvManagerBase* pManager = dynamic_cast<OvManagerBase*>(*row.ppManagerSlot);
        // Both a null slot and an object that is no manager give null here, and everything below
        // calls through this pointer.
        ASSERT_NE(pManager, nullptr);
        // Goes the opposite way from the checks above: from the id, through the manager, back to
        // the very same record.
        EXPECT_EQ(pManager->FindClassOfId(cId), pRecord);
        // The manager already lives in its slot, so that object is examined and no second one is
        // made. The continue skips the factory part, which is for node classes.
        if (row.iKind == OV_CLASS_KIND_MANAGER)
        {
            EXPECT_EQ(static_cast<OvNodeBase*>(pManager)->GetRtti(), pRecord);
            EXPECT_STREQ(pManager->GetName(), row.pcName);
            continue;
        }
        // The first pair of parentheses fetches the factory function and the second calls it;
        // GetThis then gives the new object as an OvNodeBase.
        OvNodeBase* pNode = pRecord->GetFactory()()->GetThis();
        ASSERT_NE(pNode, nullptr);
        // Two separate ways to ask an object for its class must agree. A class that merely
        // inherited its parent's answer would return the parent's record and fail here.
        EXPECT_EQ(pNode->GetRtti(), pRecord);
        EXPECT_EQ(pNode->GetClassRtti(), pRecord);
        EXPECT_EQ(pNode->GetManager(), pManager);
        // Deleted directly, not released: the test made the object, took no reference and is its
        // only user.
        delete pNode;
    }
}

// Two of the three pairs are a definition and its own instance class, ORRN with ORRn and ORSA with
// ORSa, while OEVD and OEvD are two unrelated definitions of 288 and 240 bytes. A lookup that
// ignored case would hand out the wrong class for one id of each pair.
TEST_F(LogicClassRecordsTest, IdsThatDifferOnlyInCaseAreDistinctClasses)
{
    // The slots are typed as OvNodeBase pointers, so a downcast is needed to reach FindClassOfId.
    // The table test checks the same conversion with dynamic_cast.
    OvManagerBase* pRamps = static_cast<OvManagerBase*>(OvRampManager::s_pInstance);
    OvManagerBase* pTimelines = static_cast<OvManagerBase*>(OvTimelineManager::s_pInstance);
    EXPECT_EQ(pRamps->FindClassOfId(OvMakeClassId("ORRN")), &OvDefRampRandom::s_Rtti);
    EXPECT_EQ(pRamps->FindClassOfId(OvMakeClassId("ORRn")), &OvSgRampRandom::s_Rtti);
    EXPECT_EQ(pRamps->FindClassOfId(OvMakeClassId("ORSA")), &OvDefSetAttr::s_Rtti);
    EXPECT_EQ(pRamps->FindClassOfId(OvMakeClassId("ORSa")), &OvSgSetAttr::s_Rtti);
    EXPECT_EQ(pTimelines->FindClassOfId(OvMakeClassId("OEVD")), &OvDefTimeLineEventNode::s_Rtti);
    EXPECT_EQ(pTimelines->FindClassOfId(OvMakeClassId("OEvD")), &OvDefEventNode::s_Rtti);
}

// The first argument is the class in question and the second the possible ancestor. After four
// chosen cases the whole table is crossed with itself, 58 times 58 or 3364 pairs, including each
// class against itself and the pairs that are unrelated.
TEST_F(LogicClassRecordsTest, IsKindOfFollowsTheParentChain)
{
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgTimeLineEventNode::s_Rtti, &OvSgTimeLineEventNodeBase::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgTimeLineEvent_Audio::s_Rtti, &OvSgTimeLineEventNodeBase::s_Rtti));
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgTimeLineEvent_CameraCutStatic::s_Rtti, &OvSgTimeLineEvent_CameraCut::s_Rtti));
    // Sharing a manager does not make classes related: OvSgEventNode belongs to the timeline
    // manager as well, but its parent is OvSgNode, so the answer has to be no.
    EXPECT_FALSE(OV_RTTI::IsKindOf(&OvSgEventNode::s_Rtti, &OvSgTimeLineEventNodeBase::s_Rtti));
    // The matrix agrees with the parent walk for every row against every row.
    for (const RecordRow& a : g_aRows)
        for (const RecordRow& b : g_aRows)
            EXPECT_EQ(OV_RTTI::IsKindOf(a.pRecord, b.pRecord) != 0, OV_RTTI::IsKindOfByName(a.pRecord, b.pcName) != 0)
                << a.pcName << " / " << b.pcName;
}

TEST_F(LogicClassRecordsTest, EventsReportTheTimelineManagerAndSettersTheRampManager)
{
    // The twelve concrete event instance classes, without the two general ones,
    // OvSgTimeLineEventNodeBase and OvSgTimeLineEventNode, which the table test covers. A new
    // event class has to be added here by hand, as the list is not taken from the table.
    const OV_RTTI* apEvents[] = {&OvSgEventNode::s_Rtti, &OvSgTimeLineFlowControlEventNode::s_Rtti,
                                 &OvSgTimeLineEvent_Attribute::s_Rtti, &OvSgTimeLineEvent_CameraCut::s_Rtti,
                                 &OvSgTimeLineEvent_CameraCutStatic::s_Rtti, &OvSgTimeLineEvent_FollowPath::s_Rtti,
                                 &OvSgTimeLineEvent_CameraShake::s_Rtti, &OvSgTimeLineEvent_Audio::s_Rtti,
                                 &OvSgTimeLineEvent_ActorDialog::s_Rtti, &OvSgTimeLineEvent_FullScreenFade::s_Rtti,
                                 &OvSgTimeLineEvent_TimeSlide::s_Rtti, &OvSgTimeLineEvent_Move::s_Rtti};
    for (const OV_RTTI* pRecord : apEvents)
    {
        // The smart pointer deletes the object at the end of each pass, so only one event exists
        // at a time.
        std::unique_ptr<OvNodeBase> pNode(pRecord->GetFactory()()->GetThis());
        EXPECT_EQ(pNode->GetManager(), OvTimelineManager::s_pInstance) << pRecord->GetName();
    }
    // The setter derives straight from OvSgNode and not from a ramp class, so its manager does not
    // follow from its parent and is checked separately.
    std::unique_ptr<OvNodeBase> pSetter(OvSgSetAttr::s_Rtti.GetFactory()()->GetThis());
    EXPECT_EQ(pSetter->GetManager(), OvRampManager::s_pInstance);
}

TEST_F(LogicClassRecordsTest, LoadedTimelineBindsOnlyAtItsStoredSize)
{
    const OvClassId cId = OvMakeClassId("OTLD");
    // 304 is the size in the OTLD row of the table; if that row changes, this number has to change
    // with it.
    EXPECT_EQ(BindLoadedObjectClass(cId, 304), &OvDefTimelineNode::s_Rtti);
    // The size must match exactly, not just be large enough. 303 and 305 miss by one byte on
    // either side, 296 by eight, and 0 stands for no size at all. 672 is the correct size of OTLS,
    // the instance class under the same manager, so a size that fits another class does not help
    // either. Each of them gives null instead of a record.
    for (uint32_t uiSize : {0u, 296u, 303u, 305u, 672u})
        EXPECT_EQ(BindLoadedObjectClass(cId, uiSize), nullptr) << uiSize;
}
}  // namespace
