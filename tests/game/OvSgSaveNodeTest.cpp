// The save-node classes: their records, attributes and the instance the
// definition makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvTestApplication.h"
#include "game/OvSgSaveNode.h"

namespace
{
class OvSgSaveNodeTest : public ::testing::Test
{
protected:
    // The classes are built and numbered once, before the first test reads a record.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestApplication m_App;
};
}  // namespace

TEST_F(OvSgSaveNodeTest, RecordsNameTheirParentsIdsAndAttributes)
{
    EXPECT_STREQ(OvDefSaveNode::s_Rtti.GetName(), "OvDefSaveNode");
    EXPECT_EQ(OvDefSaveNode::s_Rtti.GetClassId(), OvMakeClassId("OSVD"));
    EXPECT_TRUE(OV_RTTI::IsKindOfByName(&OvDefSaveNode::s_Rtti, "OvDefNode"));
    EXPECT_STREQ(OvSgSaveNode::s_Rtti.GetName(), "OvSgSaveNode");
    EXPECT_EQ(OvSgSaveNode::s_Rtti.GetClassId(), OvMakeClassId("OSVS"));
    EXPECT_TRUE(OV_RTTI::IsKindOfByName(&OvSgSaveNode::s_Rtti, "OvSgNode"));
    EXPECT_STREQ(OvSgSaveNode::s_Rtti.m_pcIcon, "Icons/Halcyx.bmp");

    OvSgSaveNode node;
    // The node lives on the stack and not on the heap, so it is flagged static.
    node.m_uiExtFlags |= Bnf_Static;
    OvAttribute root;
    node.DeclareAttributes(&root, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
        names.push_back(root.GetChild(i)->m_Name.GetCString());
    // The checks below address the attributes by index and rest on this order. Children and
    // Siblings are single bits, 0 and 1.
    EXPECT_EQ(names, (std::vector<std::string>{"Flags", "Children", "Siblings"}));
    EXPECT_EQ(root.GetChild(0)->GetKind(), 0x20005u);
    EXPECT_EQ(root.GetChild(1)->GetKind(), 0x10405u);
    EXPECT_EQ(root.GetChild(1)->m_iBitIndex, 0);
    EXPECT_EQ(root.GetChild(2)->m_iBitIndex, 1);

    auto* pDefinition = new OvDefSaveNode;
    // The test holds its own reference, which keeps the definition alive while the instance points
    // at it.
    pDefinition->AddRef();
    OvSgNode* pInstance = pDefinition->CreateInstance(0, "Marker", nullptr, 0);
    ASSERT_NE(dynamic_cast<OvSgSaveNode*>(pInstance), nullptr);
    EXPECT_EQ(pInstance->GetDefinition(), pDefinition);
    // The instance is detached from the tree, then released, and the definition goes last.
    pInstance->RemoveFromTree(1, 0);
    OvNodeBase::Release(pInstance);
    OvNodeBase::Release(pDefinition);
}
