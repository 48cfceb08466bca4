/*
 * Checks a tree of attributes that describe fields of an object, and the declarer that builds such
 * trees. An attribute stores its field's byte offset and resolves it to an address, so
 * declarations made on one instance can be bound to another. Most tests first set up a root and
 * then hang fields under it; that order matters where offsets are checked, because they are
 * measured from the root's object. The rest of the tests follow what the tree does with those
 * fields: searching, copying, clamping, storing values and holding node references. Tests that
 * count references create an application object first, because nodes whose count reaches 0 are
 * queued there.
 */
#include "core/OvAttribute.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "OvTestApplication.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDataTypeBase.h"
#include "core/OvDataTypeTable.h"
#include "core/OvNodeBase.h"

namespace
{
// An object with a field 24 bytes in, declared on one instance and bound to another.
struct Sample
{
    // The padding keeps the tested field away from offset 0, where an address and the object's own
    // address would be the same and a missing offset would go unnoticed.
    uint8_t m_acPad[24] = {};
    uint32_t m_uiValue = 0;
    float m_fValue = 0.0f;
    OvString m_String;
    OvNodeBase* m_pNode = nullptr;
};
// Several tests expect the literal offset 24, so a change to the layout stops the build here
// instead of failing those tests.
static_assert(offsetof(Sample, m_uiValue) == 24);

// Lies outside every Sample, so no offset from an object can describe it. The test that writes to
// it sets it back to 0.
uint32_t g_uiGlobal = 0;

// Leaves count, bit index, mask and action at AddAttribute's defaults. The returned attribute
// belongs to the tree and goes when its root is deleted or cleared.
OvAttribute* Declare(OvAttribute& root, const char* pcName, uint32_t uiKind, void* pField)
{
    return root.AddAttribute(pcName, MakeAttributeType(uiKind), pField);
}

// Must run before fields are added if their offsets are to be checked, since it sets the object
// they are measured from. The -1 is the root's count.
void MakeRoot(OvAttribute& root, void* pObject)
{
    root.SetAsRoot(OvString("Sample"), MakeAttributeType(0), pObject, -1);
}

// Copies the bytes with memcpy, which is the well-defined way to read a float's bits. Comparing
// bits makes the checks exact: 0x3DCCCCCD is 0.1f and 0x3F800000 is 1.0f.
uint32_t FloatBits(float f)
{
    uint32_t ui;
    memcpy(&ui, &f, 4);
    return ui;
}
}  // namespace

TEST(OvAttributeType, InitAttributeTypeComparesTheWholeKindWord)
{
    constexpr uint32_t kKeep = 0xDEADu;   // a size the call must leave alone
    // Each row gives a kind, the bounds passed in, and the bounds and size expected back. The kind
    // 0x10007 ends in 7 but is not equal to 7, so it keeps 0 and 0x7FFFFFFF and its size is left
    // alone, while plain 7 gets float bounds and size 4. Plain 5 ignores the 3 and 9 passed in,
    // but 18 keeps them.
    struct Case
    {
        uint32_t uiKind, uiMin, uiMax;
        uint32_t uiWantMin, uiWantMax;
        int32_t iWantSize;
    } const cases[] = {
        {0x10007, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, int32_t(kKeep)},   // flag bits: bounds passed in stay
        {0x405, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, int32_t(kKeep)},     // widget bits likewise
        {7, 0, 0x7FFFFFFF, 0xFDCCCCCC, 0x7DCCCCCC, 4},
        {6, 0, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 4},
        {5, 3, 9, 0, 0xFFFFFFFF, 4},                                 // whatever bounds were passed
        {18, 3, 9, 3, 9, 4},
        {12, 0, 1, 0, 1, 64},
        {13, 0, 1, 0, 1, 64},
        {14, 0, 1, 0, 1, 8},
        {15, 0, 1, 0, 1, 16},
        {16, 0, 1, 0, 1, 16},
        {17, 0, 1, 0, 1, 16},
        {0, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, int32_t(kKeep)},
        {22, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, int32_t(kKeep)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.uiKind);
        OvAttributeType type;
        // The fields start with wrong values so that one the call fails to write shows up: 77 must
        // become 0 and the step must go from 5.0 to 0.1.
        type.m_uiReserved = 77;
        type.m_fStep = 5.0f;
        type.m_iSize = int32_t(kKeep);
        InitAttributeType(type, c.uiKind, c.uiMin, c.uiMax);
        EXPECT_EQ(type.m_uiKind, c.uiKind);
        EXPECT_EQ(type.m_uiReserved, 0u);
        EXPECT_EQ(FloatBits(type.m_fStep), 0x3DCCCCCDu);
        EXPECT_EQ(FloatBits(type.m_fCoarseStep), 0x3F800000u);
        EXPECT_EQ(type.m_Min, c.uiWantMin);
        EXPECT_EQ(type.m_Max, c.uiWantMax);
        EXPECT_EQ(type.m_iSize, c.iWantSize);
    }
}

TEST(OvAttributeType, GetAttributeTypeSizeAnswersTheSizeColumn)
{
    // Indexed by type code: 5 to 7 and 18 give 4, 12 and 13 give 64, 14 gives 8, and 15 to 17 give
    // 16. The answer -1 means the code has no size here. InitAttributeType treats such kinds
    // differently and leaves m_iSize as it was.
    const int32_t aiWant[24] = {-1, -1, -1, -1, -1, 4,  4,  4,  -1, -1, -1, -1,
                                64, 64, 8,  16, 16, 16, 4,  -1, -1, -1, -1, -1};
    for (uint32_t uiCode = 0; uiCode < 24; ++uiCode)
        EXPECT_EQ(GetAttributeTypeSize(uiCode), aiWant[uiCode]) << "code " << uiCode;
    // A code far beyond the table must also answer -1 rather than index out of range.
    EXPECT_EQ(GetAttributeTypeSize(0xFFFFFFFFu), -1);
}

TEST(OvAttribute, NewAttributeHasTheDefaultState)
{
    OvAttribute attr;
    EXPECT_EQ(attr.m_pParent, nullptr);
    EXPECT_EQ(attr.GetChildCount(), 0);
    EXPECT_EQ(attr.m_Children.m_uiGrowStep, 1);
    EXPECT_TRUE(attr.m_Name.IsNull());
    EXPECT_EQ(attr.m_pValue, nullptr);
    EXPECT_EQ(attr.m_EnumNames.GetGrowStep(), 8);
    EXPECT_EQ(attr.m_Type.m_uiKind, 0u);
    EXPECT_EQ(FloatBits(attr.m_Type.m_fStep), 0x3DCCCCCDu);
    EXPECT_EQ(attr.m_pDataType, nullptr);
    // In a fresh attribute -1 stands for unset in the offset, count and bit index, and a mask with
    // all bits set selects the whole value.
    EXPECT_EQ(attr.m_iOffset, -1);
    EXPECT_EQ(attr.m_iCount, -1);
    EXPECT_EQ(attr.m_iBitIndex, -1);
    EXPECT_EQ(attr.m_uiMask, 0xFFFFFFFFu);
}

TEST(OvAttribute, OffsetsFollowTheObjectTheTreeIsBoundTo)
{
    Sample prototype, other;
    OvAttribute root;
    MakeRoot(root, &prototype);
    EXPECT_EQ(root.m_pValue, &prototype);
    EXPECT_EQ(root.m_iOffset, -1);
    EXPECT_EQ(root.m_iCount, -1);
    EXPECT_TRUE(root.IsNamed("Sample"));

    // The trailing arguments are the count, the bit index and the mask, in that order.
    OvAttribute* pValue = root.AddAttribute("m_uiValue", MakeAttributeType(5), &prototype.m_uiValue, 1, 3, 0xF0);
    EXPECT_EQ(pValue->m_pParent, &root);
    EXPECT_EQ(pValue->m_iOffset, 24);
    EXPECT_EQ(pValue->m_pValue, &prototype.m_uiValue);
    EXPECT_EQ(pValue->m_iCount, 1);
    EXPECT_EQ(pValue->m_iBitIndex, 3);
    EXPECT_EQ(pValue->m_uiMask, 0xF0u);

    // Binding adds the stored offset to the new object, so the address moves from prototype + 24
    // to other + 24.
    pValue->BindToObject(&other);
    EXPECT_EQ(pValue->m_pValue, &other.m_uiValue);

    OvAttribute section;
    // The section was never given an object of its own. The copy gets its address from the object
    // passed in plus the source's offset, 28 for m_fValue, which follows the four-byte m_uiValue.
    OvAttribute* pCopy = section.AddBoundCopy(&other, *Declare(root, "m_fValue", 7, &prototype.m_fValue));
    EXPECT_EQ(pCopy->m_pValue, &other.m_fValue);
    EXPECT_EQ(pCopy->m_pParent, &section);
}

TEST(OvAttribute, AbsoluteAttributeKeepsItsAddressEverywhere)
{
    Sample prototype, other;
    OvAttribute root;
    MakeRoot(root, &prototype);
    OvAttributeType type = MakeAttributeType(ATTR_ABSOLUTE | 5);
    type.m_fStep = 9.0f;
    OvAttribute* pGlobal = root.AddAttribute("g_uiGlobal", type, &g_uiGlobal);

    // With ATTR_ABSOLUTE set, m_iOffset holds the full address instead of a distance from the
    // root's object.
    EXPECT_EQ(pGlobal->m_iOffset, intptr_t(&g_uiGlobal));
    // AddAttribute adds ATTR_NOT_SAVED by itself; the caller passed only ATTR_ABSOLUTE and 5.
    EXPECT_EQ(pGlobal->GetKind(), ATTR_ABSOLUTE | ATTR_NOT_SAVED | 5u);
    // The flag bits make the kind word differ from plain 5, so the upper bound stays 0x7FFFFFFF
    // and does not become 0xFFFFFFFF.
    EXPECT_EQ(pGlobal->m_Type.m_Max, 0x7FFFFFFFu);
    EXPECT_EQ(FloatBits(pGlobal->m_Type.m_fStep), 0x3DCCCCCDu);   // the descriptor is made afresh

    pGlobal->BindToObject(&other);
    EXPECT_EQ(pGlobal->m_pValue, &g_uiGlobal);

    // A bound copy writes where the original does, not at object + address.
    OvAttribute section;
    OvAttribute* pCopy = section.AddBoundCopy(&other, *pGlobal);
    EXPECT_EQ(pCopy->m_pValue, &g_uiGlobal);

    // Reading a value into an object goes to the global too.
    OvAttribute text;
    // The text is read as hexadecimal, so 2a becomes 0x2A, which is 42.
    text.SetText("0000002a");
    OvDataTypeTable::ParseAttributeValue(&other, *pGlobal, text);
    EXPECT_EQ(g_uiGlobal, 0x2Au);
    g_uiGlobal = 0;
}

TEST(OvAttribute, FindChildIsExactAndFindsTheFirst)
{
    OvAttribute root;
    OvAttribute* pFirst = Declare(root, "Speed", 0, nullptr);
    // A repeated name is accepted and gives a second attribute; nothing is merged or replaced.
    OvAttribute* pSecond = Declare(root, "Speed", 0, nullptr);
    OvAttribute* pEmpty = root.AddAttribute(OvString(), MakeAttributeType(0), nullptr);
    Declare(root, "SpeedMax", 0, nullptr);
    ASSERT_NE(pFirst, pSecond);

    EXPECT_EQ(root.FindChild("Speed"), pFirst);
    EXPECT_EQ(root.FindChild(OvString("Speed")), pFirst);
    EXPECT_EQ(root.FindChild("speed"), nullptr);
    EXPECT_EQ(root.FindChild("Spee"), nullptr);
    // A child whose name was never set matches the empty text, so this finds the unnamed one and
    // does not return null.
    EXPECT_EQ(root.FindChild(""), pEmpty);
    EXPECT_EQ(root.FindChild("Missing"), nullptr);
}

TEST(OvAttribute, FindByNameSearchesInPreOrder)
{
    OvAttribute root;
    // The same name sits on the root, below A and A1, and on the root's second child, so the node
    // returned reveals the order of the visit.
    root.SetName("Target");
    OvAttribute* pA = Declare(root, "A", 0, nullptr);
    OvAttribute* pA1 = Declare(*pA, "A1", 0, nullptr);
    OvAttribute* pDeep = Declare(*pA1, "Target", 0, nullptr);
    OvAttribute* pB = Declare(root, "Target", 0, nullptr);
    OvAttribute* pB1 = Declare(*pB, "B1", 0, nullptr);

    EXPECT_EQ(OvAttribute::FindByName(&root, "Target"), &root);        // the root itself first
    // The third argument is the node where the search starts, and that node is checked too.
    EXPECT_EQ(OvAttribute::FindByName(&root, "Target", pA), pDeep);    // a grandchild before a later child
    EXPECT_EQ(OvAttribute::FindByName(&root, "B1"), pB1);
    EXPECT_EQ(OvAttribute::FindByName(&root, "B1", pA), nullptr);      // stays inside the start's subtree
    EXPECT_EQ(OvAttribute::FindByName(&root, "target"), nullptr);
    EXPECT_EQ(OvAttribute::FindByName(nullptr, "Target"), nullptr);
}

TEST(OvAttribute, DeepTreesAreSearchedAndDestroyedWithoutRecursion)
{
    // Deep enough to overflow the stack if either walk recursed.
    OvAttribute* pRoot = new OvAttribute;
    OvAttribute* pNode = pRoot;
    // Each node gets one child, which makes a chain of 300001 nodes with the searched name at the
    // very end.
    for (int i = 0; i < 300000; ++i)
        pNode = Declare(*pNode, "Level", 0, nullptr);
    pNode->SetName("Bottom");
    EXPECT_EQ(OvAttribute::FindByName(pRoot, "Bottom"), pNode);
    // A failed search has to go down the whole chain and still come to an end.
    EXPECT_EQ(OvAttribute::FindByName(pRoot, "Nowhere"), nullptr);
    delete pRoot;
}

TEST(OvAttribute, AddCopyDropsEnumerationsBitsMaskAndAction)
{
    OvTestApplication app;
    OvNodeBase* pNode = new OvNodeBase;
    Sample prototype;
    OvAttribute root;
    MakeRoot(root, &prototype);
    OvAttributeAction action;
    action.m_pNode0 = pNode;
    // Here the count is 3, the bit index 0 and the mask 7, all unlike the defaults, so the checks
    // below can tell a copied value from one left at its default.
    OvAttribute* pSource =
        root.AddAttribute("Mode", MakeAttributeType(0x705), &prototype.m_uiValue, 3, 0, 7, &action);
    pSource->AddEnumName("Off");
    pSource->AddEnumName("On");
    pSource->SetText("00000001");
    OvDataTypeBase baseConverter;
    pSource->m_pDataType = &baseConverter;
    Declare(*pSource, "Child", 0, nullptr);
    // The one reference is the attribute's. Assigning the plain pointer to the local action
    // counted nothing.
    EXPECT_EQ(pNode->GetRefCount(), 1);

    OvAttribute section;
    OvAttribute* pCopy = section.AddCopy(*pSource);
    EXPECT_TRUE(pCopy->IsNamed("Mode"));
    EXPECT_TRUE(pCopy->m_Text.IsEqualCString("00000001"));
    // The whole descriptor is copied byte for byte, including the flag bits in 0x705.
    EXPECT_EQ(memcmp(&pCopy->m_Type, &pSource->m_Type, sizeof(OvAttributeType)), 0);
    EXPECT_EQ(pCopy->m_iOffset, 24);
    EXPECT_EQ(pCopy->m_pValue, &prototype.m_uiValue);
    EXPECT_EQ(pCopy->m_iCount, 3);
    EXPECT_EQ(pCopy->m_EnumNames.GetCount(), 0);
    EXPECT_EQ(pCopy->m_iBitIndex, -1);
    EXPECT_EQ(pCopy->m_uiMask, 0xFFFFFFFFu);
    EXPECT_EQ(pCopy->m_pDataType, nullptr);
    EXPECT_EQ(pCopy->m_Action.m_pNode0, nullptr);
    EXPECT_EQ(pCopy->GetChildCount(), 0);
    EXPECT_EQ(pNode->GetRefCount(), 1);   // the copy took no reference

    // An empty text is not copied (the copy's text stays null).
    pSource->m_Text.AssignCString("");
    EXPECT_TRUE(section.AddCopy(*pSource)->m_Text.IsNull());
}

TEST(OvAttribute, ButtonsHoldTheirActionNodesUntilTheTreeGoes)
{
    OvTestApplication app;
    OvNodeBase* pTarget = new OvNodeBase;
    OvNodeBase* pOther = new OvNodeBase;
    pTarget->AddRef();   // the test's own reference keeps it past the tree

    OvAttribute* pRoot = new OvAttribute;
    OvAttribute* pGroup = pRoot->AddAttribute("Buttons", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    OvAttributeAction action;
    action.m_uiWord0 = 11;
    action.m_pNode0 = pTarget;
    action.m_pNode1 = pOther;
    action.SetPackedCodes(19, 4);
    action.m_Text.AssignCString("Trigger it");
    // Storing the action makes the button take a reference on both nodes and keep the text and
    // packed codes.
    OvAttribute* pButton = pGroup->AddAttribute("Trigger", MakeAttributeType(ATTR_KIND_BUTTON), nullptr, -1, -1,
                                                0xFFFFFFFFu, &action);
    EXPECT_EQ(pButton->m_Action.m_uiWord0, 11u);
    EXPECT_EQ(pButton->m_Action.GetPackedLow(), 19);
    EXPECT_EQ(pButton->m_Action.GetPackedHigh(), 4);
    // The codes share one word, the second in the upper 16 bits: 4 << 16 is 0x40000, and 19 is
    // 0x13, which together give 0x40013.
    EXPECT_EQ(pButton->m_Action.m_uiWords[3], 0x40013u);
    EXPECT_TRUE(pButton->m_Action.m_Text.IsEqualCString("Trigger it"));
    // One reference is the test's and one the button's; pOther has just the button's.
    EXPECT_EQ(pTarget->GetRefCount(), 2);
    EXPECT_EQ(pOther->GetRefCount(), 1);

    delete pRoot;   // destroys the whole subtree and drops the button's references
    EXPECT_EQ(pTarget->GetRefCount(), 1);
    // A count of 0 queues the node for deferred deletion and does not delete it at once, so its
    // count can still be read here.
    EXPECT_EQ(pOther->GetRefCount(), 0);
    ASSERT_EQ(app.m_Deferred.size(), 1u);
    EXPECT_EQ(app.m_Deferred[0], pOther);
    OvNodeBase::Release(pTarget);
}

TEST(OvAttribute, SetNodeValueKeepsReferenceCountsRight)
{
    OvTestApplication app;
    Sample object;
    OvAttribute root;
    MakeRoot(root, &object);
    OvAttribute* pAttr = Declare(root, "m_pNode", 22, &object.m_pNode);
    OvNodeBase* pOld = new OvNodeBase;
    OvNodeBase* pNew = new OvNodeBase;
    // Without the test's own references, a node replaced in the field would drop to 0 and be
    // queued, and the counts below would be one lower.
    pOld->AddRef();   // the test's reference
    pNew->AddRef();

    pAttr->SetNodeValue(pOld);
    EXPECT_EQ(object.m_pNode, pOld);
    EXPECT_EQ(pOld->GetRefCount(), 2);

    pAttr->SetNodeValue(pNew);   // the old node released once, the new one gains one
    EXPECT_EQ(object.m_pNode, pNew);
    EXPECT_EQ(pOld->GetRefCount(), 1);
    EXPECT_EQ(pNew->GetRefCount(), 2);

    // Storing the node the field already holds never lets its count reach 0.
    OvNodeBase::Release(pNew);
    // The field now holds the only reference. A release before the add would take the count from 1
    // to 0 and queue the node, so the count must not pass through 0.
    pAttr->SetNodeValue(pNew);
    EXPECT_EQ(pNew->GetRefCount(), 1);
    EXPECT_TRUE(app.m_Deferred.empty());

    pAttr->SetNodeValue(nullptr);
    EXPECT_EQ(object.m_pNode, nullptr);
    EXPECT_EQ(pNew->GetRefCount(), 0);
    ASSERT_EQ(app.m_Deferred.size(), 1u);
    EXPECT_EQ(app.m_Deferred[0], pNew);
    OvNodeBase::Release(pOld);
}

TEST(OvAttribute, SetStringValueMakesAPrivateCopy)
{
    Sample object;
    OvAttribute root;
    MakeRoot(root, &object);
    OvAttribute* pAttr = Declare(root, "m_String", 11, &object.m_String);
    char acText[] = "first";
    pAttr->SetStringValue(acText);
    // Changing the source buffer afterwards shows whether the field still points into it.
    acText[0] = 'F';
    EXPECT_TRUE(object.m_String.IsEqualCString("first"));
    pAttr->SetStringValue(nullptr);
    EXPECT_TRUE(object.m_String.IsEmpty());
}

TEST(OvAttribute, ClampUsesTheOverrideThenTheTypeCode)
{
    Sample object;
    OvAttribute root;
    MakeRoot(root, &object);
    OvAttribute* pAttr = root.AddAttribute("m_uiValue", MakeAttributeType(5), &object.m_uiValue);
    // The bounds are set on the attribute itself because a descriptor for plain kind 5 is given
    // the full unsigned range.
    pAttr->m_Type.m_Min = 10;
    pAttr->m_Type.m_Max = 20;
    object.m_uiValue = 25;
    // Clamp answers 0 when it had to change the value, here 25 down to 20, and 1 when there was
    // nothing to change.
    EXPECT_EQ(pAttr->Clamp(), 0);
    EXPECT_EQ(object.m_uiValue, 20u);
    EXPECT_EQ(pAttr->Clamp(), 1);

    // The base converter as override has nothing to clamp.
    OvDataTypeBase base;
    // The override takes precedence over the converter for code 5, so the 25 now stays although it
    // is above 20.
    pAttr->m_pDataType = &base;
    object.m_uiValue = 25;
    EXPECT_EQ(pAttr->Clamp(), 1);
    EXPECT_EQ(object.m_uiValue, 25u);

    // A code without a converter changes nothing and answers 1.
    OvAttribute* pNone = root.AddAttribute("Value64", MakeAttributeType(12), &object.m_acPad);
    object.m_acPad[0] = 0xAB;
    EXPECT_EQ(pNone->Clamp(), 1);
    EXPECT_EQ(object.m_acPad[0], 0xAB);
    EXPECT_EQ(root.HasValueToWrite(&object), 1);
    EXPECT_EQ(pNone->HasValueToWrite(nullptr), 1);
}

TEST(OvAttribute, ClearEmptiesTheNodeAndItsSubtree)
{
    OvAttribute root;
    root.SetName("Root");
    root.SetText("text");
    root.AddEnumName("One");
    // The inner call returns A, which makes A1 its child, so there are two levels to remove.
    Declare(*Declare(root, "A", 0, nullptr), "A1", 0, nullptr);
    root.Clear();
    EXPECT_EQ(root.GetChildCount(), 0);
    // The child array itself is released too, not just emptied.
    EXPECT_EQ(root.m_Children.m_ppItems, nullptr);
    EXPECT_TRUE(root.m_Name.IsNull());
    EXPECT_TRUE(root.m_Text.IsNull());
    EXPECT_EQ(root.m_EnumNames.GetCount(), 0);
    // Usable again afterwards.
    EXPECT_TRUE(Declare(root, "B", 0, nullptr)->IsNamed("B"));
}

// The declarer's short forms append exactly what the long call with the kind's
// default bounds appends; a flag is masked to its own bit of the word.
TEST(OvAttributeDeclarer, ShortFormsMatchTheLongCall)
{
    Sample sample;
    OvAttribute root;
    MakeRoot(root, &sample);
    const OvAttributeDeclarer decl{&root};
    for (uint32_t uiKind : {ATTR_TYPE_U32, ATTR_TYPE_F32, ATTR_TYPE_STRING, ATTR_KIND_FLAG_BIT, 0x50005u})
    {
        OvAttributeType expected;
        InitAttributeType(expected, uiKind, 0, 0x7FFFFFFFu);
        // The short form fills in count 1, no bit index and a full mask. Each attribute points to
        // the same field, so the expected offset is 24 throughout.
        OvAttribute* pAttr = decl.Add("Value", uiKind, &sample.m_uiValue);
        EXPECT_EQ(std::memcmp(&pAttr->m_Type, &expected, sizeof expected), 0) << std::hex << uiKind;
        EXPECT_EQ(pAttr->m_iOffset, 24);
        EXPECT_EQ(pAttr->m_iCount, 1);
        EXPECT_EQ(pAttr->m_iBitIndex, -1);
        EXPECT_EQ(pAttr->m_uiMask, 0xFFFFFFFFu);
    }

    OvAttribute* pGroup = decl.Group("Caption");
    EXPECT_TRUE(pGroup->IsGroupHeader());
    EXPECT_EQ(pGroup->GetKind(), ATTR_KIND_GROUP_HEADER);
    EXPECT_EQ(pGroup->m_pValue, nullptr);
    EXPECT_EQ(pGroup->m_iCount, 1);

    // Flag takes the field itself and a bit number, and derives the mask from the number: bit 5
    // gives 0x20.
    OvAttribute* pFlag = decl.Flag("Bit5", sample.m_uiValue, 5);
    EXPECT_EQ(pFlag->GetKind(), ATTR_KIND_FLAG_BIT);
    EXPECT_EQ(pFlag->m_iOffset, 24);
    EXPECT_EQ(pFlag->m_iBitIndex, 5);
    EXPECT_EQ(pFlag->m_uiMask, 1u << 5);
    // The optional last argument replaces the default flag kind.
    EXPECT_EQ(decl.Flag("ReadOnlyBit", sample.m_uiValue, 2, 0x50005u)->GetKind(), 0x50005u);
    // Five from the loop, one group and two flags.
    EXPECT_EQ(root.GetChildCount(), 8);
}
