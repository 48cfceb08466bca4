// Instant event nodes: what a trigger sets and sends, the instigator, the
// recipient at trigger time, reset; a "LUA"/"FUNCTION" message reaching a script
// instance; the attributes of both classes through the XML form; the editor menu.
#include "logic/OvSgEventNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "OvLogicTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvMenu.h"
#include "core/OvXmlDocument.h"
#include "logic/OvDefEventNode.h"
#include "script/OvSgLuaScriptNode.h"

using ::testing::ElementsAre;

namespace
{
// Drives instant event nodes from a definition to the message that leaves them. The fixture builds
// an OvDefEventNode with a resolved message, lets it create an OvSgEventNode, and calls Trigger on
// that instance. ALPHA messages end up in m_Alpha, whose delivery list shows who sent and who
// received, in order. The instance carries a message of its own beside the definition's, so
// several tests change one of the two and check which one counts. The last two tests leave
// triggering aside and cover the class attributes, the XML round trip and the menu.
class EventNodeTest : public LogicSceneFixture
{
protected:
    // The category and message are given by name, and destination 0 is the value with which
    // nothing is sent.
    OvDefEventNode* MakeDef(uint32_t uiDestination, const char* pcCategory = "ALPHA", const char* pcMessage = "PING")
    {
        OvDefEventNode* pDef = Adopt(new OvDefEventNode);
        pDef->AddRef();
        pDef->SetName("event");
        pDef->m_Message.m_uiDestination = uiDestination;
        pDef->m_Message.m_CategoryName = pcCategory;
        pDef->m_Message.m_MessageName = pcMessage;
        // Has to follow the name assignments, because the names are what it resolves.
        pDef->m_Message.ResolveIds();
        return pDef;
    }
    // A null parent puts the event under m_pRoot. The cast relies on an event definition creating
    // OvSgEventNode instances.
    OvSgEventNode* MakeEvent(OvDefEventNode* pDef, OvSgNode* pParent = nullptr)
    {
        return Adopt(static_cast<OvSgEventNode*>(pDef->CreateInstance(0, nullptr, pParent ? pParent : m_pRoot, 0)));
    }
};

TEST_F(EventNodeTest, TriggerSetsTheFlagsAndSendsOncePerCall)
{
    OvDefEventNode* pNone = MakeDef(0);
    OvSgNode* pTarget = MakeNode<OvSgNode>("target", nullptr);
    pNone->m_Message.SetRecipient(pTarget);
    OvSgEventNode* pEvent = MakeEvent(pNone);
    EXPECT_EQ(pEvent->m_uiBaseFlags & Bnf_ActiveRender, 0u);   // new instances draw nothing
    EXPECT_EQ(pEvent->m_Message.m_pRecipient, pTarget);
    // Trigger bits off and pause on: the opposite of what the trigger must leave behind, so the
    // two flag checks below cannot pass by accident.
    pEvent->m_uiBaseFlags = (pEvent->m_uiBaseFlags & ~Bnf_TriggerMask) | Bnf_Paused;
    EXPECT_EQ(pEvent->Trigger(nullptr), 1);
    EXPECT_EQ(pEvent->m_uiBaseFlags & 0x181u, 0x181u);
    EXPECT_EQ(pEvent->m_uiBaseFlags & Bnf_Paused, 0u);
    // The event has a recipient, yet destination 0 keeps the message from going out; the trigger
    // still answers 1.
    EXPECT_TRUE(m_Alpha.m_Deliveries.empty());

    OvSgEventNode* pSending = MakeEvent(MakeDef(3));
    pSending->m_Message.SetRecipient(pTarget);
    pSending->Trigger(nullptr);
    pSending->Trigger(nullptr);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 2u);
    EXPECT_EQ(m_Alpha.m_Deliveries[1].pTarget, pTarget);
    EXPECT_EQ(m_Alpha.m_Deliveries[1].pSender, pSending);
}

TEST_F(EventNodeTest, AnInstigatorSendsOnceAndIsReleased)
{
    OvSgEventNode* pEvent = MakeEvent(MakeDef(1));
    OvSgNode* pCrossing = MakeNode<OvSgNode>("crossing", nullptr);
    // Only the change against this count matters, since the fixture may hold references of its
    // own.
    const int32_t iCount = pCrossing->GetRefCount();
    pEvent->SetInstigator(pCrossing);
    EXPECT_EQ(pCrossing->GetRefCount(), iCount + 1);
    pEvent->Trigger(nullptr);
    EXPECT_EQ(pEvent->GetInstigator(), nullptr);
    EXPECT_EQ(pCrossing->GetRefCount(), iCount);
    pEvent->Trigger(nullptr);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 2u);
    // The first delivery names the instigator as sender. The trigger dropped it, so the second
    // falls back to the event itself.
    EXPECT_EQ(m_Alpha.m_Deliveries[0].pSender, pCrossing);
    EXPECT_EQ(m_Alpha.m_Deliveries[1].pSender, pEvent);

    // Without a definition the answer is 0 and the instigator stays.
    OvSgEventNode* pBare = MakeNode<OvSgEventNode>("bare", nullptr);
    pBare->SetInstigator(pCrossing);
    EXPECT_EQ(pBare->Trigger(nullptr), 0);
    EXPECT_EQ(pBare->GetInstigator(), pCrossing);
    EXPECT_EQ(m_Alpha.m_Deliveries.size(), 2u);
    // The failed trigger kept the instigator, so the reference is given back by hand.
    pBare->SetInstigator(nullptr);
}

TEST_F(EventNodeTest, TheOwnRecipientWinsOverTheDefinitionsAtTriggerTime)
{
    OvDefEventNode* pDef = MakeDef(3);
    OvSgEventNode* pEvent = MakeEvent(pDef);
    OvSgNode* pLater = MakeNode<OvSgNode>("later", nullptr);
    OvSgNode* pOwn = MakeNode<OvSgNode>("own", nullptr);
    pDef->m_Message.SetRecipient(pLater);   // set after the instance was made
    // The instance has no recipient of its own here, so the definition's is looked up during the
    // trigger, not at creation.
    pEvent->Trigger(nullptr);
    pEvent->m_Message.SetRecipient(pOwn);
    pEvent->Trigger(nullptr);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 2u);
    EXPECT_EQ(m_Alpha.m_Deliveries[0].pTarget, pLater);
    EXPECT_EQ(m_Alpha.m_Deliveries[1].pTarget, pOwn);
}

TEST_F(EventNodeTest, ResetRestoresTheAuthoredFlagsAndSendsNothing)
{
    OvDefEventNode* pDef = MakeDef(1);
    pDef->m_uiBaseFlags &= ~Bnf_TriggerMask;
    OvSgEventNode* pEvent = MakeEvent(pDef);
    // Must come before Trigger: the reset brings back the flags as they stand here, with the
    // trigger bits clear.
    pEvent->CaptureResetFlags();
    pEvent->Trigger(nullptr);
    EXPECT_EQ(pEvent->Reset(nullptr), 1);
    EXPECT_EQ(pEvent->m_uiBaseFlags & Bnf_TriggerMask, 0u);
    EXPECT_NE(pEvent->m_uiBaseFlags & Bnf_ResetPending, 0u);
    // The one delivery is the trigger's; Reset adds none.
    EXPECT_EQ(m_Alpha.m_Deliveries.size(), 1u);
}

TEST_F(EventNodeTest, ALuaFunctionMessageRunsTheScriptFunction)
{
    OvSgLuaScriptNode* pScript =
        MakeScript("Gate", "global function Open() LogicRecord('open') end\n");
    // Gives the new script a frame to run before its function is called by name.
    Frames(1);
    OvDefEventNode* pDef = MakeDef(3, "LUA", "FUNCTION");
    pDef->m_Message.SetRecipient(pScript);
    pDef->m_Message.m_Text = "Open";
    OvSgEventNode* pEvent = MakeEvent(pDef);
    pEvent->SetName("Bell");
    pEvent->Trigger(nullptr);
    EXPECT_THAT(g_LogicRecords, ElementsAre("open"));

    // The instance's own text decides: the definition still says Open, but the trigger now ends in
    // a log line.
    pEvent->m_Message.m_Text = "";
    pEvent->Trigger(nullptr);
    EXPECT_THAT(Lines(), ElementsAre("Lua function message sent but missing function name, sent from Bell to Gate\n"));
}

TEST_F(EventNodeTest, AttributesRoundTripThroughTheXmlForm)
{
    struct Row
    {
        const char* pcName;
        uint32_t uiKind;
    };
    // Order matters, as check compares by position. Message and MessageParam are the two lists
    // that the menu test sees filled.
    const Row aDef[] = {{"MessageDestination", 0x705}, {"Message", 0x10705}, {"MessageParam", 0x10705},
                        {"MessageText", 11}, {"Recipient", 22}, {"MessageId", 0x2000B},
                        {"MessageParams", 0x2000B}};
    const Row aSg[] = {{"MessageNumber", 6}, {"MessageText", 11}, {"Recipient", 22}};
    // A failed ASSERT leaves only the lambda, which must return void for that. It stops the loop
    // from asking for children that do not exist, and the test goes on.
    auto check = [](const OvAttribute& root, const Row* pRows, int32_t iCount) {
        ASSERT_EQ(root.GetChildCount(), iCount);
        for (int32_t i = 0; i < iCount; ++i)
        {
            EXPECT_TRUE(root.GetChild(i)->IsNamed(pRows[i].pcName)) << pRows[i].pcName;
            EXPECT_EQ(root.GetChild(i)->GetKind(), pRows[i].uiKind) << pRows[i].pcName;
        }
    };
    check(OvDefEventNode::s_Rtti.m_RootAttribute, aDef, 7);
    check(OvSgEventNode::s_Rtti.m_RootAttribute, aSg, 3);
    EXPECT_STREQ(OvDefEventNode::s_Rtti.m_pcIcon, "Icons/OvEventNode.bmp");
    EXPECT_STREQ(OvSgEventNode::s_Rtti.m_pcIcon, "Icons/OvEventNode.bmp");

    // Defaults: nothing resolved, NONE.
    OvDefEventNode fresh;
    EXPECT_EQ(fresh.m_Message.m_uiDestination, 0u);
    EXPECT_TRUE(fresh.m_Message.m_CategoryName.IsEmpty());

    OvDefEventNode* pDef = MakeDef(2, "BETA", "ONE");
    pDef->m_Message.m_Text = "Ring";
    OvAttribute tree;
    tree.SetName("Node");
    pDef->WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    OvMemoryFile readBack(file.Text());
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);
    // Starts with other values than the source, so what is checked below must come from the XML.
    OvDefEventNode* pCopy = MakeDef(0, "", "");
    pCopy->ReadAttributes(&document.GetRoot());
    EXPECT_EQ(pCopy->m_Message.m_uiDestination, 2u);
    EXPECT_STREQ(pCopy->m_Message.m_Text.GetCString(), "Ring");
    // Nobody calls ResolveIds after the read, so ReadAttributes itself must leave the handler and
    // both indices resolved.
    EXPECT_EQ(pCopy->m_Message.m_pHandler, &m_Beta);
    EXPECT_EQ(pCopy->m_Message.m_uiCategoryIndex, 1u);
    EXPECT_EQ(pCopy->m_Message.m_uiMessageIndex, 1u);

    OvSgEventNode* pEvent = MakeEvent(pDef);
    // A negative number shows that the sign survives the text form. Knock differs from the
    // definition's Ring, so the instance's own text must be the one written.
    pEvent->m_Message.m_iNumber = -12;
    pEvent->m_Message.m_Text = "Knock";
    OvAttribute sgTree;
    sgTree.SetName("Node");
    pEvent->WriteAttributes(&sgTree, 0);
    OvMemoryFile sgFile;
    ASSERT_EQ(OvAttribute::WriteXml(&sgTree, &sgFile), 1);
    OvMemoryFile sgBack(sgFile.Text());
    OvXmlDocument sgDocument;
    ASSERT_EQ(sgDocument.Load(&sgBack), 1);
    OvSgEventNode* pSgCopy = MakeNode<OvSgEventNode>("copy", nullptr);
    pSgCopy->ReadAttributes(&sgDocument.GetRoot());
    EXPECT_EQ(pSgCopy->m_Message.m_iNumber, -12);
    EXPECT_STREQ(pSgCopy->m_Message.m_Text.GetCString(), "Knock");
}

TEST_F(EventNodeTest, TheEditorMenuAddsAnInstantEventAndTheListsFillFromTheRegistry)
{
    OvMenu* pMenu = OvDefEventNode::s_Rtti.m_pMenu;
    ASSERT_NE(pMenu, nullptr);
    ASSERT_EQ(pMenu->GetRoot()->GetChildCount(), 1);
    OvMenuEntry* pSub = pMenu->GetRoot()->GetChild(0);
    EXPECT_STREQ(pSub->m_Label.GetCString(), "Add Event");
    ASSERT_EQ(pSub->GetChildCount(), 1);
    OvMenuEntry* pEntry = pSub->GetChild(0);
    EXPECT_STREQ(pEntry->m_Label.GetCString(), "Event ( No Duration )");
    ASSERT_NE(pEntry->m_pMessage, nullptr);
    // The entry carries the id of the definition class, not of the instance class. The lower-case
    // v matters: OEVD is another class.
    EXPECT_EQ(pEntry->m_pMessage->m_uiParam, OvMakeClassId("OEvD"));

    OvDefEventNode* pDef = MakeDef(1, "BETA", "ONE");
    pDef->OnAttributesChanged(0);
    // The lists hang on the class record's attributes, not on pDef, so all definitions share them.
    OvAttribute* pCategory = OvAttribute::FindByName(&OvDefEventNode::s_Rtti.m_RootAttribute, "Message");
    OvAttribute* pMessage = OvAttribute::FindByName(&OvDefEventNode::s_Rtti.m_RootAttribute, "MessageParam");
    ASSERT_EQ(pCategory->m_EnumNames.GetCount(), 3);
    EXPECT_TRUE(pCategory->m_EnumNames[1].IsEqualCString("BETA"));
    // The message list follows the chosen category. BETA and ONE both sit at index 1, the same
    // indices the XML test reads back.
    ASSERT_EQ(pMessage->m_EnumNames.GetCount(), 2);
    EXPECT_TRUE(pMessage->m_EnumNames[1].IsEqualCString("ONE"));
}
}  // namespace
