/*
 * Exercises the converters that turn attribute values into text and back, looked up by type code
 * in OvDataTypeTable. A test declares an attribute over a field of a prototype object, binds it to
 * another object, writes the bound value to a memory file and parses text into a target object.
 * Node pointers take a longer path: parsing queues the name in a list shared through the table's
 * static functions, and the field changes when ResolvePendingNodePointers searches the application
 * for it. That application also supplies the hooks that turn file names into project paths and
 * back. Clamping and comparing are tested on the same kind of bound attribute.
 */
#include "core/OvDataTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "OvMemoryFile.h"
#include "OvTestApplication.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvDataTypeTable.h"
#include "core/OvMatrix44.h"
#include "core/OvNodeBase.h"
#include "core/OvRGBA.h"
#include "core/OvVector2.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "core/OvfRGBA.h"

namespace
{
// A node with one field of every value type.
struct ValueNode : OvNodeBase
{
    // The link field owns a counted reference, whether a test took it with AddRef, SetNodeValue
    // stored it or resolution filled it, so it is given back here.
    ~ValueNode() override { OvNodeBase::Release(m_pLink); }

    uint8_t m_acBytes[3] = {};
    uint32_t m_uiU32 = 0;
    int32_t m_iS32 = 0;
    float m_fF32 = 0.0f;
    OvClassId m_cId = 0;
    OvString m_String;
    OvMatrix44 m_Matrix;
    OvVector2 m_Vector2;
    OvVector3 m_Vector3;
    OvVector4 m_Vector4;
    OvfRGBA m_fColour;
    OvRGBA m_Colour;
    OvString m_FileName;
    OvNodeBase* m_pLink = nullptr;
    // Target for codes without a converter; it starts as zeros so that a stray write shows.
    uint8_t m_acValue64[64] = {};
};

// The root's object and the objects bound or parsed into later pass through this same cast, so a
// field's place is measured from the OvNodeBase part in all of them.
void* Bind(OvNodeBase& node)
{
    return static_cast<void*>(&node);
}

// The field must lie inside the object the root was set up with. The count is the number of values
// stored there, such as 3 for the byte array.
OvAttribute* Declare(OvAttribute& root, const char* pcName, uint32_t uiKind, void* pField, int32_t iCount = 1)
{
    return root.AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount);
}

// Writes the value of the object the attribute is bound to at the moment, so callers bind first. A
// type without a converter yields an empty string.
std::string WriteOf(const OvAttribute& attr)
{
    OvMemoryFile file;
    OvDataTypeBase* pDataType = attr.GetDataType();
    if (pDataType)
        pDataType->WriteText(&file, attr);
    return file.Text();
}

// Reads text into the object's field through the class attribute, as the class-section reader does.
void ReadInto(OvNodeBase& object, const OvAttribute& attr, const char* pcText)
{
    // This attribute just carries the text. Type and field come from attr, and the target is
    // passed separately, so attr may be bound to a different object, as in the round trip, which
    // binds src and reads into dst.
    OvAttribute source;
    source.SetText(pcText);
    OvDataTypeTable::ParseAttributeValue(Bind(object), attr, source);
}

// Copying the bytes keeps the exact bit pattern, which lets the clamp test name its float limits
// without decimal rounding.
float FromBits(uint32_t ui)
{
    float f;
    memcpy(&f, &ui, 4);
    return f;
}

// Six decimals lose up to 0.0000005 when a value is written, so a value such as -5/3, written as
// -1.666667, does not come back bit for bit. The tolerance leaves room for that and for float
// rounding.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 2e-6f;
}

// Members are destroyed in reverse order, so m_App outlives the root and the prototype the root
// refers to.
class OvDataTypeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root.SetAsRoot(OvString("ValueNode"), MakeAttributeType(0), Bind(m_Prototype), -1);
    }
    // Pending entries live in the table, not in the fixture. Emptying the list here, while m_App
    // still exists, keeps one test's entries out of the next.
    void TearDown() override { OvDataTypeTable::ResolvePendingNodePointers(); }

    OvTestApplication m_App;
    ValueNode m_Prototype;
    OvAttribute m_Root;
};
}  // namespace

// For each code the value is set in src, written, compared with the expected text, read into dst
// and checked there. Reading uses the expected text rather than the written one, so a wrong writer
// cannot hide a wrong reader.
TEST_F(OvDataTypeTest, EveryTypeCodeRoundTripsThroughItsText)
{
    OvNodeBase* pTarget = new OvNodeBase;
    pTarget->SetName("Target");
    // Resolution finds the node by this name. Registering it adds no counted reference, which is
    // why the final count covers the two link fields alone.
    m_App.AddNamedNode(pTarget);

    ValueNode src, dst;
    // A marker for the three-component case: src gets w = 7 and the text has no w, so finding 9
    // afterwards proves that reading neither copied nor reset it.
    dst.m_Vector3.w = 9.0f;
    struct Case
    {
        uint32_t uiCode;
        void* pField;     // field in the prototype
        int32_t iCount;
        // A std::function rather than a plain function pointer, because the node pointer case
        // captures pTarget.
        std::function<void(ValueNode&)> set;
        const char* pcText;
        std::function<void(const ValueNode&)> check;   // on the object read back
    };
    // Integers, floats, matrices, class ids, bytes and packed colours end each value with a space,
    // while vectors, float colours and strings have none at the end. Words are eight hex digits:
    // 1280 is 0x500 and gives 00000500, and -2 gives its two's complement fffffffe. The packed
    // colour puts alpha first, so opaque red is ffff0000. The codes from 1 to 22 that are absent
    // here are covered by the next test.
    const Case cases[] = {
        {1, m_Prototype.m_acBytes, 3, [](ValueNode& n) { n.m_acBytes[0] = 0x01; n.m_acBytes[1] = 0xAB; n.m_acBytes[2] = 0xFF; },
         "01 ab ff ", [](const ValueNode& n) { EXPECT_EQ(n.m_acBytes[1], 0); }},   // bytes are never read
        {2, &m_Prototype.m_pcName, 1, [](ValueNode& n) { n.SetName("Alpha"); },
         "Alpha", [](const ValueNode& n) { EXPECT_EQ(n.GetName(), nullptr); }},   // nor is the name
        {5, &m_Prototype.m_uiU32, 1, [](ValueNode& n) { n.m_uiU32 = 1280; },
         "00000500 ", [](const ValueNode& n) { EXPECT_EQ(n.m_uiU32, 1280u); }},
        {6, &m_Prototype.m_iS32, 1, [](ValueNode& n) { n.m_iS32 = -2; },
         "fffffffe ", [](const ValueNode& n) { EXPECT_EQ(n.m_iS32, -2); }},
        {7, &m_Prototype.m_fF32, 1, [](ValueNode& n) { n.m_fF32 = 1.0f; },
         "1.000000 ", [](const ValueNode& n) { EXPECT_EQ(n.m_fF32, 1.0f); }},
        {9, &m_Prototype.m_cId, 1, [](ValueNode& n) { n.m_cId = OvMakeClassId("OVMB"); },
         "OVMB ", [](const ValueNode& n) { EXPECT_EQ(n.m_cId, OvMakeClassId("OVMB")); }},
        {11, &m_Prototype.m_String, 1, [](ValueNode& n) { n.m_String.AssignCString("hello world"); },
         "hello world", [](const ValueNode& n) { EXPECT_TRUE(n.m_String.IsEqualCString("hello world")); }},
        {13, &m_Prototype.m_Matrix, 1,
         [](ValueNode& n) { for (int i = 0; i < 16; ++i) n.m_Matrix.m[i / 4][i % 4] = float(i) / 3.0f - 2.0f; },
         "-2.000000 -1.666667 -1.333333 -1.000000 -0.666667 -0.333333 0.000000 0.333333 0.666667 1.000000 "
         "1.333333 1.666667 2.000000 2.333333 2.666667 3.000000 ",
         [](const ValueNode& n) {
             // Elements run row by row: i = 6 is row 1, column 2, with the value 6/3 - 2 = 0.
             for (int i = 0; i < 16; ++i)
                 EXPECT_TRUE(Near(n.m_Matrix.m[i / 4][i % 4], float(i) / 3.0f - 2.0f)) << i;
         }},
        {14, &m_Prototype.m_Vector2, 1, [](ValueNode& n) { n.m_Vector2 = OvVector2(1.5f, -2.0f); },
         "1.500000 -2.000000", [](const ValueNode& n) { EXPECT_EQ(n.m_Vector2.x, 1.5f); EXPECT_EQ(n.m_Vector2.y, -2.0f); }},
        {15, &m_Prototype.m_Vector3, 1, [](ValueNode& n) { n.m_Vector3 = OvVector3(1, 2, 3); n.m_Vector3.w = 7.0f; },
         "1.000000 2.000000 3.000000",
         [](const ValueNode& n) { EXPECT_EQ(n.m_Vector3.z, 3.0f); EXPECT_EQ(n.m_Vector3.w, 9.0f); }},   // w kept
        {16, &m_Prototype.m_Vector4, 1, [](ValueNode& n) { n.m_Vector4 = OvVector4(1, 2, 3, 4); },
         "1.000000 2.000000 3.000000 4.000000", [](const ValueNode& n) { EXPECT_EQ(n.m_Vector4.w, 4.0f); }},
        {17, &m_Prototype.m_fColour, 1, [](ValueNode& n) { n.m_fColour = OvfRGBA(0.25f, 0.5f, 0.75f, 1.0f); },
         "0.250000 0.500000 0.750000 1.000000",
         [](const ValueNode& n) { EXPECT_EQ(n.m_fColour, OvfRGBA(0.25f, 0.5f, 0.75f, 1.0f)); }},
        {18, &m_Prototype.m_Colour, 1, [](ValueNode& n) { n.m_Colour = OvRGBA(255, 0, 0, 255); },
         "ffff0000 ", [](const ValueNode& n) { EXPECT_EQ(n.m_Colour, OvRGBA(255, 0, 0, 255)); }},
        {19, &m_Prototype.m_FileName, 1, [](ValueNode& n) { n.m_FileName.AssignCString("dir\\sub\\file.png"); },
         "dir/sub/file.png", [](const ValueNode& n) { EXPECT_TRUE(n.m_FileName.IsEqualCString("dir/sub/file.png")); }},
        {20, &m_Prototype.m_pcTag, 1, [](ValueNode& n) { n.SetTag("Tagged"); },
         "Tagged", [](const ValueNode& n) { EXPECT_STREQ(n.GetTag(), "Tagged"); }},
        {22, &m_Prototype.m_pLink, 1, [pTarget](ValueNode& n) { pTarget->AddRef(); n.m_pLink = pTarget; },
         "Target", [pTarget](const ValueNode& n) { EXPECT_EQ(n.m_pLink, pTarget); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.uiCode);
        ASSERT_NE(OvDataTypeTable::GetDataType(c.uiCode), nullptr);
        OvAttribute* pAttr = Declare(m_Root, "Field", c.uiCode, c.pField, c.iCount);
        c.set(src);
        // Until this call the attribute refers to the prototype, so writing would show the
        // prototype's value instead of the one just set in src.
        pAttr->BindToObject(Bind(src));
        EXPECT_EQ(WriteOf(*pAttr), c.pcText);
        ReadInto(dst, *pAttr, c.pcText);
        // Must come before the check: for code 22 the read has merely queued the name, and
        // dst.m_pLink is still null.
        OvDataTypeTable::ResolvePendingNodePointers();
        c.check(dst);
    }
    EXPECT_EQ(pTarget->GetRefCount(), 2);   // one for each object's field
}

// A code without a converter must leave its destination untouched on both routes, the direct
// ParseValue call and the read through an attribute.
TEST_F(OvDataTypeTest, CodesWithoutAConverterAreNeverWrittenOrRead)
{
    for (uint32_t uiCode : {0u, 3u, 4u, 8u, 10u, 12u, 21u, 23u, 255u})
    {
        SCOPED_TRACE(testing::Message() << "code " << uiCode);
        EXPECT_EQ(OvDataTypeTable::GetDataType(uiCode), nullptr);
        uint8_t acDest[64];
        // A non-zero fill exposes a write of zeros too. The text parsed next would scan both as a
        // hex word and as a float, so an untouched buffer is not due to unreadable input.
        memset(acDest, 0x5A, sizeof acDest);
        OvDataTypeTable::ParseValue(OvString("00000001 1.0"), acDest, uiCode);
        OvAttribute* pAttr = Declare(m_Root, "Value64", uiCode, m_Prototype.m_acValue64);
        ValueNode dst;
        // Read as a word, this text would put a 1 into the zeroed field, so the check for zeros
        // below would catch it.
        ReadInto(dst, *pAttr, "00000001");
        for (uint8_t c : acDest)
            ASSERT_EQ(c, 0x5A);
        for (uint8_t c : dst.m_acValue64)
            ASSERT_EQ(c, 0);
    }
}

TEST_F(OvDataTypeTest, UnusualTextForms)
{
    ValueNode node;
    OvAttribute* pU32 = Declare(m_Root, "m_uiU32", 5, &m_Prototype.m_uiU32);
    // The mask is applied on writing: 0x13 & 0x10 leaves 0x10, and the two low bits do not reach
    // the text.
    pU32->m_uiMask = 0x10;
    pU32->BindToObject(Bind(node));
    node.m_uiU32 = 0x13;
    EXPECT_EQ(WriteOf(*pU32), "00000010 ");

    // The digits run alpha, red, green, blue, so the leading 80 is the alpha.
    ReadInto(node, *Declare(m_Root, "m_Colour", 18, &m_Prototype.m_Colour), "80ff0000");
    EXPECT_EQ(node.m_Colour.a, 0x80);
    EXPECT_EQ(node.m_Colour.r, 0xFF);
    EXPECT_EQ(node.m_Colour.g, 0);
    EXPECT_EQ(node.m_Colour.b, 0);

    node.m_Vector3 = OvVector3(0, 0, 0);
    node.m_Vector3.w = 5.0f;
    // Whole numbers without decimals are accepted, and w keeps its 5 because the text sets three
    // components.
    ReadInto(node, *Declare(m_Root, "m_Vector3", 15, &m_Prototype.m_Vector3), "1 2 3");
    EXPECT_EQ(node.m_Vector3.x, 1.0f);
    EXPECT_EQ(node.m_Vector3.y, 2.0f);
    EXPECT_EQ(node.m_Vector3.z, 3.0f);
    EXPECT_EQ(node.m_Vector3.w, 5.0f);

    OvAttribute* pString = Declare(m_Root, "m_String", 11, &m_Prototype.m_String);
    pString->BindToObject(Bind(node));
    // A string that was never assigned and one assigned as empty both write nothing, so the text
    // cannot tell them apart.
    EXPECT_EQ(WriteOf(*pString), "");
    node.m_String.AssignCString("");
    EXPECT_EQ(WriteOf(*pString), "");

    OvAttribute* pLink = Declare(m_Root, "m_pLink", 22, &m_Prototype.m_pLink);
    pLink->BindToObject(Bind(node));
    // A null link and a link to a node without a name get different words, null and NoName.
    EXPECT_EQ(WriteOf(*pLink), "null");
    OvNodeBase* pUnnamed = new OvNodeBase;
    // Stores through the binding into node.m_pLink, and the reference is released by the node's
    // destructor.
    pLink->SetNodeValue(pUnnamed);
    EXPECT_EQ(WriteOf(*pLink), "NoName");

    // Text that does not scan leaves the value alone.
    node.m_fF32 = 4.0f;
    ReadInto(node, *Declare(m_Root, "m_fF32", 7, &m_Prototype.m_fF32), "abc");
    EXPECT_EQ(node.m_fF32, 4.0f);
}

TEST_F(OvDataTypeTest, FileNamesGoThroughTheProjectFolder)
{
    ValueNode node;
    OvAttribute* pAttr = Declare(m_Root, "m_FileName", 19, &m_Prototype.m_FileName);
    pAttr->BindToObject(Bind(node));
    node.m_FileName.AssignCString("/proj/tex\\a.png");

    // The hook returns 1 when it made the path relative and 0 when the path lies outside the
    // project. For /proj/tex\a.png it drops six characters, and the remaining backslash is turned
    // into a slash when the value is written.
    m_App.m_MakeRelative = [](const char* pcPath, char* pcOut) {
        strcpy(pcOut, strncmp(pcPath, "/proj/", 6) == 0 ? pcPath + 6 : pcPath);
        return strncmp(pcPath, "/proj/", 6) == 0 ? 1 : 0;
    };
    EXPECT_EQ(WriteOf(*pAttr), "tex/a.png");
    node.m_FileName.AssignCString("C:\\other\\b.png");   // outside the project: the value itself
    EXPECT_EQ(WriteOf(*pAttr), "C:/other/b.png");

    // On reading, a result of 1 stores the path from the buffer. For the name bad the hook returns
    // 0 without filling the buffer, and the text itself is stored.
    m_App.m_Resolve = [](const char* pcPath, char* pcOut) {
        if (strcmp(pcPath, "bad") == 0)
            return 0;
        strcpy(pcOut, "/proj/");
        strcat(pcOut, pcPath);
        return 1;
    };
    ReadInto(node, *pAttr, "tex/c.png");
    EXPECT_TRUE(node.m_FileName.IsEqualCString("/proj/tex/c.png"));
    ReadInto(node, *pAttr, "bad");
    EXPECT_TRUE(node.m_FileName.IsEqualCString("bad"));

    // Without any application the value is written as it is, with '/'.
    OvApplicationInterface* pPrevious = OvSetApplication(nullptr);
    node.m_FileName.AssignCString("a\\b");
    EXPECT_EQ(WriteOf(*pAttr), "a/b");
    // The application setting is global, so the fixture's own must be back before teardown runs.
    OvSetApplication(pPrevious);
}

TEST_F(OvDataTypeTest, NodePointersWaitForResolution)
{
    OvNodeBase* pTarget = new OvNodeBase;
    pTarget->SetName("Target");
    OvNodeBase* pOld = new OvNodeBase;
    m_App.AddNamedNode(pTarget);
    OvAttribute* pAttr = Declare(m_Root, "m_pLink", 22, &m_Prototype.m_pLink);

    ValueNode a, b;
    pAttr->BindToObject(Bind(b));
    // Gives b a counted link to replace, so the test can follow the old node's reference as well
    // as the new one's.
    pAttr->SetNodeValue(pOld);
    ReadInto(a, *pAttr, "Target");
    ReadInto(b, *pAttr, "Nobody");
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointerCount(), 2);
    // Entries keep the order of reading, so index 0 belongs to a. The owner is the object pointer
    // handed to the parser, which is what later lets entries be dropped by object.
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointer(0)->m_pOwner, Bind(a));
    EXPECT_EQ(a.m_pLink, nullptr);   // not until the loader resolves
    EXPECT_EQ(b.m_pLink, pOld);

    // The difference is compared, so earlier searches do not matter. Two entries cost two
    // searches, including the one for the unknown name.
    const int iFinds = m_App.m_iFindCalls;
    OvDataTypeTable::ResolvePendingNodePointers();
    EXPECT_EQ(m_App.m_iFindCalls, iFinds + 2);
    EXPECT_EQ(a.m_pLink, pTarget);
    EXPECT_EQ(pTarget->GetRefCount(), 1);   // the search's reference was given back
    EXPECT_EQ(b.m_pLink, nullptr);          // an unknown name stores null...
    EXPECT_EQ(pOld->GetRefCount(), 0);      // ...and the field's old node is released
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointerCount(), 0);
    OvDataTypeTable::ResolvePendingNodePointers();   // an empty list is harmless
    EXPECT_EQ(a.m_pLink, pTarget);
}

TEST_F(OvDataTypeTest, PendingEntriesOfADestroyedObjectAreDropped)
{
    OvNodeBase* pTarget = new OvNodeBase;
    pTarget->SetName("Target");
    m_App.AddNamedNode(pTarget);
    OvAttribute* pAttr = Declare(m_Root, "m_pLink", 22, &m_Prototype.m_pLink);

    ValueNode keeper;
    ValueNode* pDoomed = new ValueNode;
    ReadInto(*pDoomed, *pAttr, "Target");
    ReadInto(keeper, *pAttr, "Target");
    // The doomed object now has entries on both sides of keeper's, so dropping them must remove
    // the first and the last and leave the middle one at index 0.
    ReadInto(*pDoomed, *pAttr, "Target");
    delete pDoomed;   // the node base drops its entries; resolving must not write into freed memory
    // Stops the test on a wrong count, because the next line reads entry 0.
    ASSERT_EQ(OvDataTypeTable::GetPendingNodePointerCount(), 1);
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointer(0)->m_ppField, &keeper.m_pLink);

    OvDataTypeTable::ResolvePendingNodePointers();
    EXPECT_EQ(keeper.m_pLink, pTarget);
    // Just keeper's field holds a reference; the dropped entries left none behind.
    EXPECT_EQ(pTarget->GetRefCount(), 1);

    // The same by the explicit hook, and a null owner drops nothing.
    ReadInto(keeper, *pAttr, "Target");
    OvDataTypeTable::ForgetPendingNodePointersOf(nullptr);
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointerCount(), 1);
    OvDataTypeTable::ForgetPendingNodePointersOf(Bind(keeper));
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointerCount(), 0);
}

// Here the value goes straight to a memory address with no attribute or owning object, so the
// caller must supply storage that fits the code.
TEST_F(OvDataTypeTest, ParseValueReadsOneValueOfACode)
{
    float fValue = 0.0f;
    OvDataTypeTable::ParseValue(OvString("2.5"), &fValue, 7);
    EXPECT_EQ(fValue, 2.5f);
    OvVector2 v2;
    OvDataTypeTable::ParseValue(OvString("1 -1"), &v2, 14);
    EXPECT_EQ(v2.y, -1.0f);
    OvVector4 v4;
    // The fifth number is ignored: w takes the 4 and nothing is stored past the vector.
    OvDataTypeTable::ParseValue(OvString("1 2 3 4 5"), &v4, 16);
    EXPECT_EQ(v4.w, 4.0f);

    // A tag needs an owning node: without one nothing happens.
    char* pcTag = nullptr;
    OvDataTypeTable::ParseValue(OvString("Tag"), &pcTag, 20);
    EXPECT_EQ(pcTag, nullptr);

    // A node pointer is queued without an owner and filled at resolution.
    OvNodeBase* pTarget = new OvNodeBase;
    pTarget->SetName("Target");
    m_App.AddNamedNode(pTarget);
    // The queue keeps this variable's address and the entry has no owner whose destruction would
    // drop it, so the variable must stay alive until resolution.
    OvNodeBase* pField = nullptr;
    OvDataTypeTable::ParseValue(OvString("Target"), &pField, 22);
    EXPECT_EQ(OvDataTypeTable::GetPendingNodePointer(0)->m_pOwner, nullptr);
    OvDataTypeTable::ResolvePendingNodePointers();
    EXPECT_EQ(pField, pTarget);
    // Resolution gave the field a counted reference, and a plain pointer has no destructor to
    // return it.
    OvNodeBase::Release(pField);
}

// Checks that a count above one writes the values in sequence and that reading moves on through
// both text and field.
TEST_F(OvDataTypeTest, SeveralValuesFollowOneAnother)
{
    struct Many : OvNodeBase
    {
        uint32_t m_auiWords[3] = {1, 2, 0xABCDEF01};
        OvClassId m_acIds[2] = {OvMakeClassId("OVMB"), OvMakeClassId("OCNB")};
        OvVector2 m_aVectors[2] = {OvVector2(1, 2), OvVector2(3, 4)};
        OvMatrix44 m_aMatrices[2];
    } src, dst;
    // The marker is number 16 + 3 * 4 + 2 = 30 of the 32, counted from 0, so it returns only if
    // reading goes on into the second matrix.
    src.m_aMatrices[1].m[3][2] = 7.5f;
    // Both objects start with the same initial values, so without this clearing the comparisons
    // would pass even if nothing were read.
    memset(dst.m_auiWords, 0, sizeof dst.m_auiWords);
    memset(dst.m_acIds, 0, sizeof dst.m_acIds);
    dst.m_aVectors[0] = dst.m_aVectors[1] = OvVector2(0, 0);

    OvAttribute root;
    // The root is set up on src itself, so the attributes declared below already refer to src and
    // need no binding.
    root.SetAsRoot(OvString("Many"), MakeAttributeType(0), Bind(src), -1);
    struct Case
    {
        OvAttribute* pAttr;
        // Null means the exact text is not compared and just the round trip counts. The two
        // vectors have a space between them but none after the last, unlike the words and ids.
        const char* pcText;
    } const cases[] = {
        {Declare(root, "Words", 5, src.m_auiWords, 3), "00000001 00000002 abcdef01 "},
        {Declare(root, "Ids", 9, src.m_acIds, 2), "OVMB OCNB "},
        {Declare(root, "Vectors", 14, src.m_aVectors, 2), "1.000000 2.000000 3.000000 4.000000"},
        {Declare(root, "Matrices", 13, src.m_aMatrices, 2), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pAttr->m_Name.GetCString());
        const std::string text = WriteOf(*c.pAttr);
        if (c.pcText)
        {
            EXPECT_EQ(text, c.pcText);
        }
        ReadInto(dst, *c.pAttr, text.c_str());
    }
    EXPECT_EQ(memcmp(dst.m_auiWords, src.m_auiWords, sizeof src.m_auiWords), 0);
    EXPECT_EQ(memcmp(dst.m_acIds, src.m_acIds, sizeof src.m_acIds), 0);
    EXPECT_EQ(dst.m_aVectors[1].y, 4.0f);
    EXPECT_EQ(dst.m_aMatrices[1].m[3][2], 7.5f);
    EXPECT_EQ(dst.m_aMatrices[1].m[0][0], 1.0f);
}

TEST_F(OvDataTypeTest, BitFieldsStayInsideTheirWord)
{
    ValueNode node;
    // A flag bit and a three-bit field at bit 4 of the same word.
    OvAttribute* pFlag = m_Root.AddAttribute("m_Enabled", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_Prototype.m_uiU32, 1, 0);
    // Three bits starting at bit 4 cover the mask 0x70.
    OvAttribute* pField = m_Root.AddAttribute("m_Mode", MakeAttributeType(0x10005), &m_Prototype.m_uiU32, 3, 4, 7);
    pFlag->BindToObject(Bind(node));
    pField->BindToObject(Bind(node));

    // Bits 0, 7, 8, 9 and 31 are set. The flag is on, the three-bit field is 0, and the other bits
    // must survive all that follows.
    node.m_uiU32 = 0x80000381;
    EXPECT_EQ(WriteOf(*pFlag), "80000381 ");   // the word that holds the bit
    EXPECT_EQ(pFlag->Clamp(), 1);               // bit 31 set elsewhere is not clamped away
    EXPECT_EQ(node.m_uiU32, 0x80000381u);

    // The text holds a whole word, but just the attribute's own bits are taken from it. All zeros
    // clear bit 0, 0x381 to 0x380; all ones then set just 0x70, giving 0x3F0.
    ReadInto(node, *pFlag, "00000000");
    EXPECT_EQ(node.m_uiU32, 0x80000380u);
    ReadInto(node, *pField, "ffffffff");
    EXPECT_EQ(node.m_uiU32, 0x800003F0u);

    // The field holds 7, above the new maximum. Clamping stores 5 << 4 = 0x50 in its place, so the
    // low part goes from 0x3F0 to 0x3D0, and the result 0 reports the change.
    pField->m_Type.m_Max = 5;
    EXPECT_EQ(pField->Clamp(), 0);
    EXPECT_EQ(node.m_uiU32, 0x800003D0u);
}

TEST_F(OvDataTypeTest, IntegerAndFloatClamping)
{
    ValueNode node;
    OvAttribute* pU32 = Declare(m_Root, "m_uiU32", 5, &m_Prototype.m_uiU32);
    OvAttribute* pF32 = Declare(m_Root, "m_fF32", 7, &m_Prototype.m_fF32);
    pU32->BindToObject(Bind(node));
    pF32->BindToObject(Bind(node));

    struct IntCase
    {
        // Bounds and values are raw 32-bit words, and the kind decides how they compare:
        // 0xFFFFFFFB is above 20 for kind 5, while the same bits mean -5, below -3, for kind 6.
        // The last member is Clamp's result, 1 if the value was in range and 0 if it was changed.
        uint32_t uiKind, uiMin, uiMax, uiValue, uiWant;
        int iWant;
    } const intCases[] = {
        {5, 10, 20, 15, 15, 1},
        {5, 10, 20, 5, 10, 0},
        {5, 10, 20, 0xFFFFFFFB, 20, 0},                  // large as unsigned
        {6, uint32_t(-3), 3, uint32_t(-5), uint32_t(-3), 0},   // small as signed
        {6, uint32_t(-3), 3, 7, 3, 0},
        {6, uint32_t(-3), 3, uint32_t(-1), uint32_t(-1), 1},
        {5, 0, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, 0},
    };
    for (const IntCase& c : intCases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.uiKind << " value " << c.uiValue);
        // One attribute is retyped for each case; its binding to node stays as it is.
        pU32->m_Type.m_uiKind = c.uiKind;
        pU32->m_Type.m_Min = c.uiMin;
        pU32->m_Type.m_Max = c.uiMax;
        node.m_uiU32 = c.uiValue;
        EXPECT_EQ(pU32->Clamp(), c.iWant);
        EXPECT_EQ(node.m_uiU32, c.uiWant);
    }

    // A NaN cannot be ordered against the limits, yet kind 7 must not let it through: the expected
    // result is the lower limit.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct FloatCase
    {
        uint32_t uiKind;
        // 0x7DCCCCCC is about 3.4e37 and 0xFDCCCCCC its negative, so 1e38 lies outside the limits
        // of kind 7 although a float can hold it.
        float fValue, fWant;
        int iWant;
    } const floatCases[] = {
        {7, 1.0f, 1.0f, 1},
        {7, 1e38f, FromBits(0x7DCCCCCC), 0},
        {7, -1e38f, FromBits(0xFDCCCCCC), 0},
        {7, fNaN, FromBits(0xFDCCCCCC), 0},
        {0x10007, -1.0f, 0.0f, 0},   // flags: bounds 0 and a NaN maximum
        {0x10007, 1e38f, 1e38f, 1},  // which never clamps
    };
    for (const FloatCase& c : floatCases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.uiKind << " value " << c.fValue);
        // Both kinds get the same two bounds, but for 0x10007 they act as float bit patterns, and
        // 0x7FFFFFFF is a NaN. A comparison with it is false, so 1e38 passes.
        InitAttributeType(pF32->m_Type, c.uiKind, 0, 0x7FFFFFFF);
        node.m_fF32 = c.fValue;
        EXPECT_EQ(pF32->Clamp(), c.iWant);
        EXPECT_EQ(node.m_fF32, c.fWant);
    }
}

// The three B attributes share one array and differ in count alone. With a count of 1, just the
// equal first words are compared; with 2, the pair 2 and 3 makes the result 0.
TEST_F(OvDataTypeTest, IntegerCompareTakesTheCountOfTheSecond)
{
    uint32_t auiA[2] = {1, 2};
    uint32_t auiB[2] = {1, 3};
    OvAttribute root;
    root.SetAsRoot(OvString("Words"), MakeAttributeType(0), auiA, -1);
    OvAttribute* pA = Declare(root, "A", 5, auiA, 2);
    OvAttribute* pB1 = Declare(root, "B", 5, auiB, 1);
    OvAttribute* pB2 = Declare(root, "B", 5, auiB, 2);
    OvAttribute* pB0 = Declare(root, "B", 5, auiB, 0);
    OvDataTypeBase* pU32 = OvDataTypeTable::GetDataType(5);
    EXPECT_EQ(pU32->Compare(*pA, *pB1), 1);
    EXPECT_EQ(pU32->Compare(*pA, *pB2), 0);
    EXPECT_EQ(pU32->Compare(*pA, *pB0), 1);   // a count of 0 or less compares one value
    // The base never finds two values equal.
    EXPECT_EQ(OvDataTypeTable::GetDataType(9)->Compare(*pA, *pA), 0);
}
