// Typed attribute lists: the text each type code writes, what each text reads
// back as, and how a read stops at the first entry it cannot take.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/OvAttribute.h"
#include "core/OvString.h"
#include "game/OvTypedAttributes.h"

namespace
{
// A null pcText skips SetText, which leaves a child without text; that is a different case from a
// child whose text is empty, and the tables below use both.
OvAttribute* AddText(OvAttribute& rGroup, const char* pcName, const char* pcText)
{
    OvAttribute* pChild = rGroup.AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    if (pcText)
        pChild->SetText(pcText);
    return pChild;
}
}  // namespace

TEST(OvTypedAttributesTest, EachCodeWritesItsTextAndReadsItBack)
{
    OvAttribute group;
    // Above INT32_MAX (2147483647), so the expected text "4000000000" can only come from unsigned
    // formatting.
    uint32_t uiValue = 4000000000u;
    OvString text("kept & <shared>");
    // "s" is given the address of a character pointer, while "OvS" is given the address of an
    // OvString object.
    const char* pcText = "copied";
    int32_t iValue = -7;
    float fValue = 0.1f;
    int32_t iOther = 3;
    // The unknown code "x" still adds its child, which is why six children are counted, but the
    // child's text stays empty.
    WriteAttributes(&group, {{"u", "u", &uiValue},
                             {"OvS", "OvS", &text},
                             {"s", "s", &pcText},
                             {"i", "i", &iValue},
                             {"f", "f", &fValue},
                             {"bad", "x", &iOther}});
    ASSERT_EQ(group.GetChildCount(), 6);
    const char* expected[] = {"4000000000", "kept & <shared>", "copied", "-7", "0.100000", ""};
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(group.GetChild(i)->m_Text.GetCString(), expected[i]) << i;
        EXPECT_EQ(group.GetChild(i)->m_iCount, -1);
        EXPECT_EQ(group.GetChild(i)->m_pValue, nullptr);
    }

    uint32_t uiRead = 0;
    OvString textRead;
    int32_t iRead = 0;
    float fRead = 0.0f;
    EXPECT_TRUE(ReadAttributes(&group, {{"u", "u", &uiRead}, {"OvS", "OvS", &textRead}, {"i", "i", &iRead}, {"f", "f", &fRead}}));
    EXPECT_EQ(uiRead, 4000000000u);
    EXPECT_STREQ(textRead.GetCString(), "kept & <shared>");
    EXPECT_EQ(iRead, -7);
    // The exact comparison holds because the six decimals of "0.100000" name the same float as
    // 0.1f. A value that needs more digits could not be compared this way.
    EXPECT_EQ(fRead, 0.1f);
    // "s" is for writing only.
    const char* pcRead = nullptr;
    // The child "s" exists and holds "copied", so the read fails on the type code and not on a
    // missing entry.
    EXPECT_FALSE(ReadAttributes(&group, {{"s", "s", &pcRead}}));
}

TEST(OvTypedAttributesTest, IntegerTextsDetectTheBaseAndOnlyTheNextCharacterIsChecked)
{
    // A prefix picks the base: "0x10" gives 16 and "010" gives 8. Signed values out of range clamp
    // to the nearest limit, and "-1" read as unsigned wraps to 4294967295. "12 x" passes because a
    // space follows the digits, while "12abc" fails on the "a".
    const struct
    {
        const char* pcText;  // null: a child without text
        const char* pcType;
        bool bRead;
        // Wide enough to hold both 0xFFFFFFFF and INT32_MIN, so one column serves the signed and
        // the unsigned rows.
        int64_t llValue;     // what the variable holds afterwards (it starts at 99)
    } cases[] = {
        {"0x10", "i", true, 16},
        {"010", "i", true, 8},
        {"-7", "i", true, -7},
        {"99999999999", "i", true, INT32_MAX},
        {"-99999999999", "i", true, INT32_MIN},
        {"-1", "u", true, 0xFFFFFFFFll},
        {"12abc", "u", false, 99},
        {"12 x", "u", true, 12},
        {"12\tx", "i", true, 12},
        {"12", "u", true, 12},
        {"", "u", true, 0},
        {nullptr, "i", true, 0},
        {"abc", "i", false, 99},
    };
    for (const auto& c : cases)
    {
        OvAttribute group;
        AddText(group, "v", c.pcText);
        SCOPED_TRACE(std::string(c.pcText ? c.pcText : "(none)") + " as " + c.pcType);
        if (std::string(c.pcType) == "u")
        {
            // Starting at 99 tells a failed read, which leaves the variable alone, from an empty
            // text, which stores 0.
            uint32_t uiValue = 99;
            EXPECT_EQ(ReadAttributes(&group, {{"v", "u", &uiValue}}), c.bRead);
            EXPECT_EQ(int64_t(uiValue), c.llValue);
        }
        else
        {
            int32_t iValue = 99;
            EXPECT_EQ(ReadAttributes(&group, {{"v", "i", &iValue}}), c.bRead);
            EXPECT_EQ(int64_t(iValue), c.llValue);
        }
        // The row without text reads true, so pcText is not null here and can be joined to the
        // message.
        if (!c.bRead)
        {
            EXPECT_EQ(std::string(GetTypedAttributesError()), std::string("invalid number \"") + c.pcText + "\".");
        }
    }

    // Floats have no validity test: a text without a number reads 0.
    OvAttribute group;
    AddText(group, "f", "abc");
    AddText(group, "g", "");
    float fValue = 5.0f;
    float gValue = 5.0f;
    EXPECT_TRUE(ReadAttributes(&group, {{"f", "f", &fValue}, {"g", "f", &gValue}}));
    EXPECT_EQ(fValue, 0.0f);
    EXPECT_EQ(gValue, 0.0f);
}

TEST(OvTypedAttributesTest, AReadStopsAtTheFirstMissingEntryAndTakesTheFirstOfTwo)
{
    OvAttribute group;
    int32_t iOne = 1;
    int32_t iTwo = 2;
    WriteAttributes(&group, {{"a", "i", &iOne}, {"a", "i", &iTwo}, {"c", "i", &iTwo}});
    ASSERT_EQ(group.GetChildCount(), 3);

    int32_t iA = 0;
    int32_t iB = 50;
    int32_t iC = 60;
    // The read keeps what it stored before the failure: "a" gives 1, from the first of the two
    // children. "c" exists with the value 2, yet iC stays 60 because the read ended at "b".
    EXPECT_FALSE(ReadAttributes(&group, {{"a", "i", &iA}, {"b", "i", &iB}, {"c", "i", &iC}}));
    EXPECT_EQ(iA, 1);
    EXPECT_EQ(iB, 50);
    EXPECT_EQ(iC, 60);
    EXPECT_STREQ(GetTypedAttributesError(), "missing entry for \"b\".");

    // An empty list writes nothing and reads true.
    OvAttribute empty;
    WriteAttributes(&empty, {});
    EXPECT_EQ(empty.GetChildCount(), 0);
    EXPECT_TRUE(ReadAttributes(&empty, {}));
}
