// The string generator: its stored text and what a text element draws from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OvHudTestFixture.h"
#include "game/hud/OvStringGenerator.h"
#include "ui/CTextObject.h"
#include "ui/UiText.h"

namespace
{
// Fills the buffer with 'x' beforehand, so text that Generate fails to end shows up as trailing
// x's. The returned string stops at the first NUL.
std::string Generated(OvStringGenerator& rGenerator)
{
    std::vector<char> buffer(UI_TEXT_BUFFER_UNITS, 'x');
    rGenerator.Generate(buffer.data());
    return buffer.data();
}
}  // namespace

// The storage has 1024 characters, one of them for the ending NUL. Null text becomes a single
// space, while an empty string stays empty.
TEST(StringGeneratorTest, StoredTextIsCutTo1023CharactersAndNullIsASpace)
{
    OvStringGenerator generator;
    EXPECT_EQ(Generated(generator), "") << "new";
    generator.SetText(nullptr);
    EXPECT_EQ(Generated(generator), " ");
    generator.SetText("");
    EXPECT_EQ(Generated(generator), "");
    // Lengths on both sides of the limit: 1022 and 1023 come back whole, 1024 loses one character
    // and 5000 is cut to 1023.
    for (size_t uiLength : {size_t(1022), size_t(1023), size_t(1024), size_t(5000)})
    {
        const std::string text(uiLength, 'a');
        generator.SetText(text.c_str());
        EXPECT_EQ(Generated(generator), text.substr(0, 1023)) << uiLength;
    }
}

// Writes through the pointer from GetText, bypassing SetText and its cut. Even with all 1024
// characters filled, Generate must stop after 1023 and end the text itself.
TEST(StringGeneratorTest, DirectWritersGetTheCapacityAndAnUnendedBufferStaysInside)
{
    OvStringGenerator generator;
    uint32_t uiCapacity = 0;
    char* pcText = generator.GetText(&uiCapacity);
    ASSERT_EQ(uiCapacity, 1024u);
    std::snprintf(pcText, uiCapacity, "%s", "written");
    EXPECT_EQ(Generated(generator), "written");
    std::memset(pcText, 'b', uiCapacity);   // no NUL at all
    EXPECT_EQ(Generated(generator), std::string(1023, 'b'));
}

class StringGeneratorElementTest : public ::testing::Test, public HudFixture
{
protected:
    void SetUp() override
    {
        SetUpHud();
        FirstUpdate();
    }
    void TearDown() override { TearDownHud(); }
};

// The generator is bound once and its text changed afterwards, so the later measurements show that
// the element asks for the text anew.
TEST_F(StringGeneratorElementTest, ABoundTextElementDrawsAndMeasuresTheGeneratorsText)
{
    const uint32_t uiId = StringIdHash("HUD\\STRING_BLU");
    OvStringGenerator generator;
    generator.SetText("AB");
    ASSERT_TRUE(SceneManager::Get().SetTextObjectGenerator(uiId, &generator));
    auto* pText = dynamic_cast<CTextObject*>(Find("HUD\\STRING_BLU"));
    ASSERT_NE(pText, nullptr);
    std::vector<uint16_t> decoded(UI_TEXT_BUFFER_UNITS);
    pText->DecodeCurrentText(decoded.data());
    EXPECT_EQ(decoded[0], 'A');
    EXPECT_EQ(decoded[1], 'B');
    EXPECT_EQ(decoded[2], 0);

    const int32_t iTwo = SceneManager::Get().MeasureTextObject(uiId);
    EXPECT_GT(iTwo, 0);
    generator.SetText("ABAB");
    // Twice the text is exactly twice the width, so the measurement adds nothing between or around
    // the letters.
    EXPECT_EQ(SceneManager::Get().MeasureTextObject(uiId), 2 * iTwo) << "follows the text";
    generator.SetText("");
    EXPECT_EQ(SceneManager::Get().MeasureTextObject(uiId), 0);
    // The generator is a local that is gone before TearDown runs, so the element is given a string
    // id first.
    SceneManager::Get().SetObjectTextId(uiId, StringIdHash("USE"));   // the package's string again
}
