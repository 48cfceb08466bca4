// Class records of the props: names, parents, ids, icons and the attributes each
// declares in order; the attribute values survive a write and a read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvTestApplication.h"
#include "core/OvXmlDocument.h"
#include "game/OvSgPropNode.h"
#include "game/OvSgPropSharkNode.h"
#include "game/OvSgPropVineNode.h"
#include "game/OvSgPropVisEyeNode.h"

namespace
{
// What one class record is expected to hold. The attributes are those the class declares itself,
// in order, without those of its parent.
struct RecordRow
{
    OV_RTTI* pRecord;
    const char* pcParent;
    OvClassId cId;
    std::vector<std::string> attributes;
};

class OvPropClassRecordsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestApplication m_App;
};
}  // namespace

TEST_F(OvPropClassRecordsTest, EachPropClassHasItsIdParentIconAndAttributes)
{
    // Three groups of six: a heading and five values. The headings are numbered 0, 2 and 3 while
    // the value names end in 0, 1 and 2. The comparison is exact, so both must match the class
    // records letter by letter.
    const std::vector<std::string> levels = {
        "Level 0 Attributes", "MoveRange_Level_0", "MoveTime_Level_0", "Fov_Level_0", "Colour_Level_0",
        "sfx_type_Level_0",   "Level 2 Attributes", "MoveRange_Level_1", "MoveTime_Level_1", "Fov_Level_1",
        "Colour_Level_1",     "sfx_type_Level_1",  "Level 3 Attributes", "MoveRange_Level_2", "MoveTime_Level_2",
        "Fov_Level_2",        "Colour_Level_2",    "sfx_type_Level_2"};
    std::vector<std::string> visEye = {"Current_Level", "Sensor_Inner_Distance", "Sensor_Outer_Distance",
                                       "Sensor_Height", "Attack_Trigger_Node"};
    // The eye's own five attributes come first and the 18 level entries follow, 23 in all.
    visEye.insert(visEye.end(), levels.begin(), levels.end());
    const RecordRow rows[] = {
        {&OvDefPropNode::s_Rtti, "OvDefNode", OvMakeClassId("OPRD"), {}},
        {&OvSgPropNode::s_Rtti, "OvSgNode", OvMakeClassId("OPRS"), {"Flags", "Attach_To_Camera", "Flags_Save"}},
        {&OvDefPropSharkNode::s_Rtti, "OvDefPropNode", OvMakeClassId("OP2D"), {}},
        {&OvSgPropSharkNode::s_Rtti,
         "OvSgPropNode",
         OvMakeClassId("OP2S"),
         {"Spline", "Speed", "ChargingSpeed", "Turn_Speed", "Charge_Distance", "Charge_Time"}},
        {&OvDefPropVineNode::s_Rtti, "OvDefPropNode", OvMakeClassId("OP1D"), {}},
        {&OvSgPropVineNode::s_Rtti,
         "OvSgPropNode",
         OvMakeClassId("OP1S"),
         {"Foe_Warning_Distance", "Friend_Warning_Distance", "Danger_Length", "Danger_Width", "Idle_Time",
          "Prepare_Time"}},
        {&OvDefPropVisEyeNode::s_Rtti, "OvDefPropNode", OvMakeClassId("OP0D"), {}},
        {&OvSgPropVisEyeNode::s_Rtti, "OvSgPropNode", OvMakeClassId("OP0S"), visEye},
    };
    for (const RecordRow& row : rows)
    {
        OV_RTTI& rRecord = *row.pRecord;
        // Names the class in each failure message, since all rows share the same checks.
        SCOPED_TRACE(rRecord.GetName());
        // Has to be an ASSERT, because the next check reads the parent's name through this
        // pointer.
        ASSERT_NE(rRecord.GetParent(), nullptr);
        EXPECT_STREQ(rRecord.GetParent()->GetName(), row.pcParent);
        EXPECT_EQ(rRecord.GetClassId(), row.cId);
        EXPECT_STREQ(rRecord.m_pcIcon, "Icons/OvProp.bmp");
        std::vector<std::string> names;
        for (int32_t i = 0; i < rRecord.m_RootAttribute.GetChildCount(); ++i)
            names.push_back(rRecord.m_RootAttribute.GetChild(i)->m_Name.GetCString());
        // Compares count, names and order at once, over the direct children of the root attribute.
        // A new, renamed or moved attribute therefore needs a change in the table above.
        EXPECT_EQ(names, row.attributes);
    }
}

TEST_F(OvPropClassRecordsTest, AttributeValuesSurviveAWriteAndARead)
{
    OvSgPropSharkNode shark;
    shark.m_uiExtFlags |= Bnf_Static;
    // 12.5 and 0.75 are exact in binary, so a short decimal text gives back the same float and the
    // checks below can compare without a tolerance.
    shark.m_fSpeed = 12.5f;
    shark.m_fChargeTime = 0.75f;
    shark.m_uiFlags = 1;
    // Through the XML text, as level data is read.
    OvAttribute tree;
    tree.SetName("Node");
    shark.WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    // Looks for the attribute name as an XML element, so a wrong name shows here and not just as a
    // lost value later. The whole text is printed on failure.
    EXPECT_NE(file.Text().find("<Charge_Time>"), std::string::npos) << file.Text();
    // The second file is built from the text alone, so the values in the copy cannot come from the
    // first node by another way.
    OvMemoryFile readBack(file.Text());
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);

    OvSgPropSharkNode copy;
    copy.m_uiExtFlags |= Bnf_Static;
    copy.ReadAttributes(&document.GetRoot());
    EXPECT_EQ(copy.m_fSpeed, 12.5f);
    EXPECT_EQ(copy.m_fChargeTime, 0.75f);
    // The test did not set this one; an untouched attribute has to come out with its 45 degrees
    // intact.
    EXPECT_EQ(copy.m_fTurnSpeed, 45.0f);
    // Flags is declared by the parent class in the table above, so this shows that inherited
    // attributes make the trip as well.
    EXPECT_EQ(copy.m_uiFlags, 1u);
}
