// Event messages: the destinations of SendEventMessage over a small tree, the
// message word and parameters, references; names and indices against a registry
// that moves and shrinks; the editor lists; the owners' declaration helper and
// its XML form; copying to instances.
#include "logic/OvEventMessage.h"

#include <gtest/gtest.h>

#include <string>

#include "OvLogicTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvMemoryFile.h"
#include "core/OvSgManager.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvMessageManager.h"
#include "script/OvLuaScriptManager.h"

// An owner of two records with the timeline events' "Start"/"End" prefixes.
class TestMessageOwner : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(TestMessageOwner)

public:
    // The default is looked up by name among the registered channels, so an owner has to be
    // created after the fixture has set up its registry.
    TestMessageOwner()
    {
        m_Start.SetLuaFunctionDefault(OV_EVENT_DEST_INSTANCE);
        m_End.SetLuaFunctionDefault(OV_EVENT_DEST_INSTANCE);
    }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // The prefix is put before every attribute name of the record, which lets two records
        // share one node without a clash: "StartMessageId" beside "EndMessageId".
        DeclareDefEventMessage(pRoot, m_Start, "Start", "Activation Message", false);
        DeclareDefEventMessage(pRoot, m_End, "End", "Deactivation Message", false);
    }
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override
    {
        // Names go first: the indices may have been changed since the names were last written, and
        // the base class saves the names. Written the other way round, the tree would carry the
        // old channel and message.
        m_Start.UpdateNames();
        m_End.UpdateNames();
        OvDefNode::WriteAttributes(pTree, bStateOnly);
    }
    void ReadAttributes(OvAttribute* pTree) override
    {
        // The reverse order of writing: the base class fills in the names, and then ResolveIds
        // finds the channel, the indices and the handler that belong to them in the present
        // registry.
        OvDefNode::ReadAttributes(pTree);
        m_Start.ResolveIds();
        m_End.ResolveIds();
    }
    OvDefEventMessage m_Start;
    OvDefEventMessage m_End;
};
OV_RTTI TestMessageOwner::s_Rtti(OV_CLASS_KIND_NODE, "TestMessageOwner", &OvDefNode::s_Rtti, OvMakeClassId("OTMO"), 0,
                                 240, &OvSgManager::s_pInstance, &OvNewObject<TestMessageOwner>);

namespace
{
// Sends messages over a small tree and checks what arrives at the recording channels m_Alpha and
// m_Beta. The registry order matters to the expected numbers: ALPHA is category 0, BETA 1 and LUA
// 2. ALPHA and LUA have three messages each and BETA two, with "PONG" at index 2 of ALPHA and
// "FUNCTION" at index 1 of LUA.
class EventMessageTest : public LogicSceneFixture
{
protected:
    void SetUp() override
    {
        LogicSceneFixture::SetUp();
        // root ─ parent ─ S (sender) ─ c1 ─ g
        //      │        │             └ c2
        //      │        ├ sibA (of defX), sibB (of defX)
        //      └ uncle (of defY)
        m_pDefX = Adopt(new OvDefNode);
        m_pDefX->AddRef();
        m_pDefY = Adopt(new OvDefNode);
        m_pDefY->AddRef();
        m_pParent = MakeNode<OvSgNode>("parent", m_pRoot);
        m_pUncle = MakeNode<OvSgNode>("uncle", m_pRoot);
        m_pUncle->SetDefinition(m_pDefY);
        m_pSender = MakeNode<OvSgNode>("S", m_pParent);
        // The order of creation counts: sibA comes before sibB under the same parent, and both
        // have the same definition, so the nearby search must find sibA first.
        m_pSibA = MakeNode<OvSgNode>("sibA", m_pParent);
        m_pSibB = MakeNode<OvSgNode>("sibB", m_pParent);
        m_pSibA->SetDefinition(m_pDefX);
        m_pSibB->SetDefinition(m_pDefX);
        m_pC1 = MakeNode<OvSgNode>("c1", m_pSender);
        m_pC2 = MakeNode<OvSgNode>("c2", m_pSender);
        m_pGrand = MakeNode<OvSgNode>("g", m_pC1);
        // These two have no parent, so no walk through the tree can reach them; they turn up only
        // when named as recipient or instigator.
        m_pOther = MakeNode<OvSgNode>("other", nullptr);
        m_pInstigator = MakeNode<OvSgNode>("instigator", nullptr);
    }
    // Points a definition at a message of ALPHA. ResolveIds must come last, as it derives the
    // handler and the indices from the names set before it.
    void Alpha(OvDefEventMessage& rDef, uint32_t uiDestination, const char* pcMessage = "PONG")
    {
        rDef.m_uiDestination = uiDestination;
        rDef.m_CategoryName = "ALPHA";
        rDef.m_MessageName = pcMessage;
        rDef.ResolveIds();
    }
    // Lists the receivers in order of delivery. A delivery without a target appears as a null
    // entry and is therefore not the same as no delivery.
    std::vector<OvNodeBase*> Targets() const
    {
        std::vector<OvNodeBase*> targets;
        for (const auto& delivery : m_Alpha.m_Deliveries)
            targets.push_back(delivery.pTarget);
        return targets;
    }

    OvDefNode* m_pDefX = nullptr;
    OvDefNode* m_pDefY = nullptr;
    OvSgNode* m_pParent = nullptr;
    OvSgNode* m_pUncle = nullptr;
    OvSgNode* m_pSender = nullptr;
    OvSgNode* m_pSibA = nullptr;
    OvSgNode* m_pSibB = nullptr;
    OvSgNode* m_pC1 = nullptr;
    OvSgNode* m_pC2 = nullptr;
    OvSgNode* m_pGrand = nullptr;
    OvSgNode* m_pOther = nullptr;
    OvSgNode* m_pInstigator = nullptr;
};

TEST_F(EventMessageTest, EachDestinationReachesItsReceiversOnce)
{
    struct Case
    {
        const char* pcName;
        uint32_t uiDestination;
        // The codes are positions in apRecipients below, so the two must be changed together.
        int iDefRecipient;    // 0 none, 1 other, 2 defX, 3 defY, 4 sibB (an instance)
        int iOwnRecipient;    // the same codes, on the instance record
        std::vector<OvNodeBase*> expected;
        bool bToHandler;      // one delivery without target
    };
    OvNodeBase* const apRecipients[] = {nullptr, m_pOther, m_pDefX, m_pDefY, m_pSibB};
    // A nearby search takes its recipient as a definition and climbs from the sender: defX is
    // found among the siblings, defY one level higher at the uncle. An instance given as recipient
    // matches no definition and nothing is sent. The children row leaves out the grandchild, so
    // that destination goes one level deep. Where both records name a recipient, the instance's is
    // used.
    const Case aCases[] = {
        {"none", OV_EVENT_DEST_NONE, 1, 1, {}, false},
        {"system", OV_EVENT_DEST_SYSTEM, 1, 0, {nullptr}, true},
        {"children", OV_EVENT_DEST_CHILDREN, 0, 0, {m_pC1, m_pC2}, false},
        {"instance", OV_EVENT_DEST_INSTANCE, 1, 0, {m_pOther}, false},
        {"instance without recipient", OV_EVENT_DEST_INSTANCE, 0, 0, {nullptr}, true},
        {"instance, own recipient wins", OV_EVENT_DEST_INSTANCE, 1, 4, {m_pSibB}, false},
        {"nearby sibling, first in order", OV_EVENT_DEST_NEARBY_INSTANCE, 2, 0, {m_pSibA}, false},
        {"nearby further up", OV_EVENT_DEST_NEARBY_INSTANCE, 3, 0, {m_pUncle}, false},
        {"nearby, own recipient wins", OV_EVENT_DEST_NEARBY_INSTANCE, 3, 2, {m_pSibA}, false},
        {"nearby of an instance finds nothing", OV_EVENT_DEST_NEARBY_INSTANCE, 4, 0, {}, false},
        {"nearby without recipient", OV_EVENT_DEST_NEARBY_INSTANCE, 0, 0, {}, false},
        {"unknown destination", 5, 1, 0, {}, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_Alpha.m_Deliveries.clear();
        OvDefEventMessage def;
        Alpha(def, c.uiDestination);
        def.SetRecipient(apRecipients[c.iDefRecipient]);
        OvSgEventMessage instance;
        instance.SetRecipient(apRecipients[c.iOwnRecipient]);
        // Counted after both records hold their recipients, so these references are part of the
        // numbers. A send that keeps or drops a reference to one of these nodes shows up as a
        // difference below.
        std::vector<int32_t> counts;
        for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(m_pSender), static_cast<OvNodeBase*>(m_pOther),
                                  static_cast<OvNodeBase*>(m_pSibA), static_cast<OvNodeBase*>(m_pC1),
                                  static_cast<OvNodeBase*>(m_pDefX)})
            counts.push_back(pNode->GetRefCount());

        SendEventMessage(instance, def, m_pSender, nullptr);
        EXPECT_EQ(Targets(), c.expected);
        for (const auto& delivery : m_Alpha.m_Deliveries)
            EXPECT_EQ(delivery.pSender, m_pSender);
        // The message must go to the channel of its own category and to no other.
        EXPECT_TRUE(m_Beta.m_Deliveries.empty());

        size_t i = 0;
        for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(m_pSender), static_cast<OvNodeBase*>(m_pOther),
                                  static_cast<OvNodeBase*>(m_pSibA), static_cast<OvNodeBase*>(m_pC1),
                                  static_cast<OvNodeBase*>(m_pDefX)})
            EXPECT_EQ(pNode->GetRefCount(), counts[i++]) << pNode->GetNameOrDefault();
    }
}

TEST_F(EventMessageTest, TheMessageCarriesIndexCategoryParametersAndTheInstigator)
{
    OvDefEventMessage def;
    Alpha(def, OV_EVENT_DEST_INSTANCE, "PONG");
    def.SetRecipient(m_pOther);
    // Both records carry a text, so "door" arriving shows that the instance's text is the one
    // sent.
    def.m_Text = "from the definition";
    OvSgEventMessage instance;
    instance.m_iNumber = -7;
    instance.m_Text = "door";
    const int32_t iBefore = m_pInstigator->GetRefCount();

    // With an instigator given, it appears as the sender in place of the node that owns the
    // message.
    SendEventMessage(instance, def, m_pSender, m_pInstigator);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 1u);
    const auto& delivery = m_Alpha.m_Deliveries[0];
    EXPECT_EQ(delivery.pSender, m_pInstigator);
    EXPECT_EQ(delivery.uiCommand, 2u * 2u);   // message index 2 in bits 1-15, bit 0 clear
    EXPECT_EQ(delivery.uiKind, uint16_t(IndexOf("ALPHA")));
    // The number travels in an unsigned parameter, so it is converted back to compare the sign.
    EXPECT_EQ(int32_t(delivery.uiParam), -7);
    EXPECT_EQ(delivery.text, "door");
    EXPECT_EQ(m_pInstigator->GetRefCount(), iBefore);

    // The index keeps 15 bits.
    m_Alpha.m_Deliveries.clear();
    // Index 0x18001 has bits 0, 15 and 16 set. The low 15 bits leave 1, and moved up by one bit
    // that gives the command 2.
    def.m_uiMessageIndex = 0x18001u;
    SendEventMessage(instance, def, m_pSender, nullptr);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 1u);
    EXPECT_EQ(m_Alpha.m_Deliveries[0].uiCommand, 2u);
}

// A definition whose names were set but never resolved (its fields filled from
// an image's attribute chunks) still sends through the channel it names; one
// naming no channel sends nothing.
TEST_F(EventMessageTest, NamesNeverResolvedAreResolvedWhenTheMessageIsSent)
{
    OvDefEventMessage def;
    def.m_uiDestination = OV_EVENT_DEST_INSTANCE;
    def.m_CategoryName = "ALPHA";
    def.m_MessageName = "PONG";
    def.SetRecipient(m_pOther);
    // The premise of the test: ResolveIds was not called, so the record has names but no channel
    // yet.
    ASSERT_EQ(def.m_pHandler, nullptr);
    OvSgEventMessage instance;
    SendEventMessage(instance, def, m_pSender, nullptr);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 1u);
    EXPECT_EQ(m_Alpha.m_Deliveries[0].pTarget, m_pOther);
    EXPECT_EQ(m_Alpha.m_Deliveries[0].uiKind, uint16_t(IndexOf("ALPHA")));
    EXPECT_EQ(m_Alpha.m_Deliveries[0].uiCommand, 2u * 2u);

    m_Alpha.m_Deliveries.clear();
    // The same record has just been sent with success. After the name changes, the send must go by
    // the new name and not fall back on the channel found earlier.
    def.m_CategoryName = "NO SUCH CHANNEL";
    SendEventMessage(instance, def, m_pSender, nullptr);
    EXPECT_TRUE(m_Alpha.m_Deliveries.empty());
}

TEST_F(EventMessageTest, NamesResolveByNameAndSurviveAReorderedRegistry)
{
    OvDefEventMessage def;
    def.SetLuaFunctionDefault(OV_EVENT_DEST_INSTANCE);
    EXPECT_EQ(def.m_uiCategoryIndex, uint32_t(IndexOf("LUA")));
    EXPECT_EQ(def.m_uiCategoryIndex, 2u);
    EXPECT_EQ(def.m_uiMessageIndex, 1u);
    ASSERT_NE(def.m_pHandler, nullptr);
    EXPECT_TRUE(def.m_pHandler->m_Name.IsEqualCString("LUA"));

    // Saved while "LUA" is the only channel; read back after the test channels came in front.
    OvDefEventMessage saved;
    saved.m_CategoryName = "LUA";
    saved.m_MessageName = "FUNCTION";
    // Cuts the registry down to LUA alone, which makes its index 0 instead of 2.
    m_App.m_pFirstManager = m_pLua;
    m_TestManager.m_pNextManager = nullptr;
    saved.ResolveIds();
    EXPECT_EQ(saved.m_uiCategoryIndex, 0u);
    // Index 0 still means LUA here, so refreshing the names changes nothing. With the test
    // channels in front the same index would mean ALPHA, which is why the names are what must be
    // saved.
    saved.UpdateNames();
    EXPECT_TRUE(saved.m_CategoryName.IsEqualCString("LUA"));
    // Both links are put back, so the chain runs from the test channels to LUA again. Resolving by
    // name then moves the index from 0 to 2.
    m_App.m_pFirstManager = &m_TestManager;
    m_TestManager.m_pNextManager = m_pLua;
    saved.ResolveIds();
    EXPECT_EQ(saved.m_uiCategoryIndex, 2u);
    EXPECT_EQ(saved.m_uiMessageIndex, 1u);
    EXPECT_TRUE(saved.m_pHandler->m_Name.IsEqualCString("LUA"));
}

TEST_F(EventMessageTest, UnmatchedNamesKeepTheIndicesAndTheNextSaveWritesTheirNames)
{
    OvDefEventMessage fresh;
    fresh.m_CategoryName = "GONE";
    fresh.m_MessageName = "FUNCTION";
    // The category name matches no channel, so the indices keep their initial 0 and no handler is
    // set, even though "FUNCTION" exists under LUA.
    fresh.ResolveIds();
    EXPECT_EQ(fresh.m_pHandler, nullptr);
    EXPECT_EQ(fresh.m_uiCategoryIndex, 0u);
    EXPECT_EQ(fresh.m_uiMessageIndex, 0u);
    // UpdateNames goes from indices to names, so the lost names are overwritten by whatever stands
    // at 0/0, and the handler is set to match.
    fresh.UpdateNames();
    EXPECT_TRUE(fresh.m_CategoryName.IsEqualCString("ALPHA"));
    EXPECT_TRUE(fresh.m_MessageName.IsEqualCString("INVALID"));
    EXPECT_EQ(fresh.m_pHandler, &m_Alpha);

    OvDefEventMessage kept;
    // The same rule with indices other than 0: the unmatched name leaves 1/1 alone, and the
    // refresh then writes the names found there, BETA and ONE.
    kept.m_uiCategoryIndex = 1;
    kept.m_uiMessageIndex = 1;
    kept.m_CategoryName = "GONE";
    kept.ResolveIds();
    EXPECT_EQ(kept.m_uiCategoryIndex, 1u);
    EXPECT_EQ(kept.m_uiMessageIndex, 1u);
    kept.UpdateNames();
    EXPECT_TRUE(kept.m_CategoryName.IsEqualCString("BETA"));
    EXPECT_TRUE(kept.m_MessageName.IsEqualCString("ONE"));

    // A known category with an unknown message resolves to message 0.
    OvDefEventMessage unknown;
    // Planted so that the expected 0 must come from ResolveIds. Unlike an unknown category, an
    // unknown message in a known category does change the index.
    unknown.m_uiMessageIndex = 2;
    unknown.m_CategoryName = "ALPHA";
    unknown.m_MessageName = "NOPE";
    unknown.ResolveIds();
    EXPECT_EQ(unknown.m_uiMessageIndex, 0u);
}

TEST_F(EventMessageTest, RefreshesWithIndicesOutsideTheRegistryAreRefused)
{
    OvAttribute root;
    OvAttribute* pGroup = root.AddAttribute("Group", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    // The category attribute sits inside the group while the message attribute hangs directly on
    // the root, so the search by name has to go below the first level.
    OvAttribute* pCategory = pGroup->AddAttribute("Message", MakeAttributeType(OV_EVENT_KIND_INDEX), nullptr);
    OvAttribute* pMessage = root.AddAttribute("MessageParam", MakeAttributeType(OV_EVENT_KIND_INDEX), nullptr);
    pCategory->AddEnumName("stale");

    struct Case
    {
        uint32_t uiCategory;
        uint32_t uiMessage;
    };
    // Valid categories are 0 to 2, so 3 is the first one outside. The last two cases have a valid
    // category with a message just past its end: ALPHA stops at 2 and BETA at 1.
    for (const Case& c : {Case{3, 0}, Case{99, 0}, Case{0, 3}, Case{1, 2}})
    {
        SCOPED_TRACE(testing::Message() << c.uiCategory << "/" << c.uiMessage);
        OvDefEventMessage def;
        // Resolved to a valid state first and given the bad indices afterwards, so the checks can
        // show that a refused refresh leaves names, handler and both lists as they were.
        Alpha(def, OV_EVENT_DEST_SYSTEM, "PING");
        def.m_uiCategoryIndex = c.uiCategory;
        def.m_uiMessageIndex = c.uiMessage;
        def.UpdateNames();
        def.FillEditorEnums(&root, "Message", "MessageParam");
        EXPECT_TRUE(def.m_CategoryName.IsEqualCString("ALPHA"));
        EXPECT_TRUE(def.m_MessageName.IsEqualCString("PING"));
        EXPECT_EQ(def.m_pHandler, &m_Alpha);
        ASSERT_EQ(pCategory->m_EnumNames.GetCount(), 1);
        EXPECT_EQ(pMessage->m_EnumNames.GetCount(), 0);
    }

    // In range: the two lists are replaced, found below the group.
    OvDefEventMessage def;
    def.m_uiCategoryIndex = 2;
    def.m_uiMessageIndex = 2;
    def.FillEditorEnums(&root, "Message", "MessageParam");
    ASSERT_EQ(pCategory->m_EnumNames.GetCount(), 3);
    EXPECT_TRUE(pCategory->m_EnumNames[0].IsEqualCString("ALPHA"));
    EXPECT_TRUE(pCategory->m_EnumNames[2].IsEqualCString("LUA"));
    // The message list belongs to the chosen category, here LUA, and the category list has lost
    // its stale entry.
    ASSERT_EQ(pMessage->m_EnumNames.GetCount(), 3);
    EXPECT_TRUE(pMessage->m_EnumNames[1].IsEqualCString("FUNCTION"));
    EXPECT_TRUE(def.m_pHandler->m_Name.IsEqualCString("LUA"));
}

TEST_F(EventMessageTest, DestinationNamesAreAppendedInValueOrder)
{
    OvAttribute attribute;
    // An entry made beforehand shows that the destinations are added behind existing names,
    // whereas FillEditorEnums replaces its lists.
    attribute.AddEnumName("kept");
    AddMessageDestinationEnum(&attribute);
    const char* apcExpected[] = {"kept", "NONE", "SYSTEM", "CHILDREN", "INSTANCE",
                                 "NEARBY INSTANCE (from definition)"};
    ASSERT_EQ(attribute.m_EnumNames.GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(attribute.m_EnumNames[i].IsEqualCString(apcExpected[i])) << i;
}

TEST_F(EventMessageTest, OwnersDeclareThePrefixedSetAndSaveOnlyTheNames)
{
    // The declarations live on the class's type record and not on an owner, so they can be checked
    // before one is created.
    OvAttribute* pRoot = &TestMessageOwner::s_Rtti.m_RootAttribute;
    const char* apcExpected[] = {"Activation Message", "StartMessageDestination", "StartMessage", "StartMessageParam",
                                 "StartRecipient", "StartMessageId", "StartMessageParams", "Deactivation Message",
                                 "EndMessageDestination", "EndMessage", "EndMessageParam", "EndRecipient",
                                 "EndMessageId", "EndMessageParams"};
    // The kinds of the seven attributes one record declares. The second record repeats them in the
    // same order, hence the index i % 7 over 14 children.
    const uint32_t auiKinds[] = {0x900, 0x705, 0x10705, 0x10705, 22, 0x2000B, 0x2000B};
    ASSERT_EQ(pRoot->GetChildCount(), 14);
    for (int32_t i = 0; i < 14; ++i)
    {
        EXPECT_TRUE(pRoot->GetChild(i)->IsNamed(apcExpected[i])) << apcExpected[i];
        EXPECT_EQ(pRoot->GetChild(i)->GetKind(), auiKinds[i % 7]) << apcExpected[i];
    }
    EXPECT_EQ(pRoot->GetChild(1)->m_EnumNames.GetCount(), 5);

    TestMessageOwner* pOwner = Adopt(new TestMessageOwner);
    pOwner->AddRef();
    EXPECT_EQ(pOwner->m_Start.m_uiDestination, OV_EVENT_DEST_INSTANCE);
    EXPECT_EQ(pOwner->m_Start.m_uiCategoryIndex, 2u);
    EXPECT_EQ(pOwner->m_End.m_uiMessageIndex, 1u);
    pOwner->m_End.m_uiDestination = OV_EVENT_DEST_CHILDREN;
    // Just the indices change here and the names still say LUA and FUNCTION. The saved text can
    // contain BETA only if WriteAttributes refreshes the names before writing.
    pOwner->m_End.m_uiCategoryIndex = 1;   // chosen in the editor: BETA "ONE"
    pOwner->m_End.m_uiMessageIndex = 1;

    OvAttribute tree;
    tree.SetName("Node");
    pOwner->WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    const std::string text = file.Text();
    for (const char* pcName : {"StartMessageId", "StartMessageParams", "EndMessageDestination", "BETA", "ONE"})
        EXPECT_NE(text.find(pcName), std::string::npos) << pcName;
    // The index attributes must not be saved, since their values depend on the registry order. The
    // angle brackets matter: a bare "StartMessage" would also be found inside "StartMessageId".
    for (const char* pcName : {"<StartMessage>", "<StartMessageParam>", "<EndMessage>", "<EndMessageParam>"})
        EXPECT_EQ(text.find(pcName), std::string::npos) << pcName << "\n" << text;

    OvMemoryFile readBack(text);
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);
    // A new owner starts with the LUA default in both records, so BETA and the children
    // destination can only have come from the text.
    TestMessageOwner* pCopy = Adopt(new TestMessageOwner);
    pCopy->AddRef();
    pCopy->ReadAttributes(&document.GetRoot());
    EXPECT_EQ(pCopy->m_End.m_uiDestination, OV_EVENT_DEST_CHILDREN);
    // A handler is a pointer and is not part of the text; it is found again from the category name
    // by the ResolveIds calls in ReadAttributes.
    EXPECT_EQ(pCopy->m_End.m_pHandler, &m_Beta);
    EXPECT_EQ(pCopy->m_End.m_uiCategoryIndex, 1u);
    EXPECT_EQ(pCopy->m_End.m_uiMessageIndex, 1u);
    EXPECT_TRUE(pCopy->m_Start.m_pHandler->m_Name.IsEqualCString("LUA"));
}

TEST_F(EventMessageTest, CopyFromDefSharesASetTextAndAlwaysTakesTheRecipient)
{
    OvDefEventMessage def;
    OvSgEventMessage instance;
    instance.m_Text = "own";
    instance.SetRecipient(m_pOther);
    const int32_t iOther = m_pOther->GetRefCount();

    // Text and recipient follow different rules: an empty text leaves the instance's own in place,
    // while a null recipient still replaces the old one and releases its reference.
    instance.CopyFromDef(def);   // empty text, null recipient
    EXPECT_STREQ(instance.m_Text.GetCString(), "own");
    EXPECT_EQ(instance.m_pRecipient, nullptr);
    EXPECT_EQ(m_pOther->GetRefCount(), iOther - 1);

    def.m_Text = "shared";
    def.SetRecipient(m_pSibA);
    instance.CopyFromDef(def);
    // Compares the addresses of the characters, not their content: the instance must use the
    // definition's buffer and not a copy of it.
    EXPECT_EQ(instance.m_Text.GetChars(), def.m_Text.GetChars());
    EXPECT_EQ(instance.m_pRecipient, m_pSibA);
    const int32_t iSib = m_pSibA->GetRefCount();
    // Setting the recipient it already has must leave the count as it was, so repeated copies do
    // not pile up references.
    instance.CopyFromDef(def);   // the same node: no count changes
    EXPECT_EQ(m_pSibA->GetRefCount(), iSib);
}
}  // namespace
