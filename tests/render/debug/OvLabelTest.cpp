// 3D text labels: the composed display text with its escapes, the colour bytes,
// the scale and alignment handed to the overlay's world text, the reset that
// composes again, and a label without a definition.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/OvFrameBufferIndex.h"
#include "core/OvTestApplication.h"
#include "render/debug/OvLabelNodes.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

namespace
{
// The overlay's world text, recorded.
class RecordingOverlay : public OvManagerBase, public OvDebugTextSink
{
public:
    // Keeps copies of the position and the bytes, so a record stays readable after the call that
    // delivered it has returned.
    struct Text
    {
        uint32_t m_uiColour;
        float m_afAt[3];
        int32_t m_iAlignment;
        std::string m_Bytes;
        float m_fScale;
    };
    float DrawDebugText(uint32_t, const float*, int32_t, const char*, int32_t) override { return 0.0f; }
    void DrawWorldText(uint32_t uiColour, const float afPosition[3], int32_t iAlignment, const char* pcText,
                       int32_t iCount, float fScale) override
    {
        // Built from pointer and count, so the record holds exactly the bytes handed over,
        // including zero bytes, and needs no terminator.
        m_Texts.push_back(Text{uiColour, {afPosition[0], afPosition[1], afPosition[2]}, iAlignment,
                               std::string(pcText, size_t(iCount)), fScale});
    }
    std::vector<Text> m_Texts;
};

class LabelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pApp = std::make_unique<OvApp>();
        m_Overlay.m_uiExtFlags |= Bnf_Static;
        // Labels are expected to find the overlay through this slot of the application, so the
        // recorder is put there before a label is rendered.
        m_pApp->m_apCachedManagers[OvCached_ROS] = &m_Overlay;
        m_pDef = new OvDefLabel;
        m_pDef->AddRef();
        m_pDef->Label = "Lbl";
    }
    void TearDown() override
    {
        // The labels go before the definition they were made from, and the overlay's slot is
        // cleared before the application is destroyed.
        for (OvSgNode* pLabel : m_Labels)
        {
            pLabel->RemoveFromTree(1, 0);
            OvNodeBase::Release(pLabel);
        }
        OvNodeBase::Release(m_pDef);
        m_pApp->m_apCachedManagers[OvCached_ROS] = nullptr;
        m_pApp.reset();
    }

    OvSgLabel* MakeLabel()
    {
        auto* pLabel = dynamic_cast<OvSgLabel*>(m_pDef->CreateInstance(0, nullptr, nullptr, 0));
        // Remembers the label for TearDown, so tests do not release it themselves.
        m_Labels.push_back(pLabel);
        return pLabel;
    }

    std::unique_ptr<OvApp> m_pApp;
    RecordingOverlay m_Overlay;
    OvDefLabel* m_pDef = nullptr;
    std::vector<OvSgNode*> m_Labels;
};
}  // namespace

TEST(OvLabelComposeTest, PrefixTextAndPostfixJoinAndTheEscapesBecomeBytes)
{
    struct Case
    {
        const char* pcPrefix;
        const char* pcText;
        const char* pcPostfix;
        // A std::string rather than a C string, because one expected result contains a zero byte.
        std::string expected;
    };
    // In the source "\\n" stands for two characters, a backslash and an n, which become one line
    // break. The three parts are joined before escapes are read: the text "0x" and the postfix
    // "zz" form a single code across their border, and its four characters leave just one zero
    // byte after the "x".
    const Case cases[] = {
        {"P", "L", "S", "PLS"},
        {"", "Lbl", "", "Lbl"},
        {"", "A\\nB", "", "A\nB"},
        {"", "\\n\\n", "", "\n\\n"},                  // the byte after a break is no second break
        {"", "\\n0x41", "", "\nA"},                    // but may start a character code
        {"", "0x41BC", "", "ABC"},
        {"", "0x410x42", "", "A0x42"},                 // the second code starts within the skipped bytes
        {"", "ab0x4", "", "ab0x4"},                    // no two digits left
        {"x", "0x", "zz", std::string("x") + '\0' + ""},   // "0xzz": no digits, a zero byte
        {"", "", "", ""},
        {"", "n", "", "n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OvSgLabel::Compose(c.pcPrefix, c.pcText, c.pcPostfix), c.expected)
            << c.pcPrefix << "|" << c.pcText << "|" << c.pcPostfix;
}

TEST(OvLabelComposeTest, ColourBytesSaturatePerChannel)
{
    const OvVector4 white{1, 1, 1, 1};
    // Each channel is first * second + third, limited to 0..1 and scaled to a byte without
    // rounding up: 0.5 * 255 = 127.5 gives 0x7F. From the top byte down the word holds w, x, y, z.
    EXPECT_EQ(OvSgLabel::ColourWord({1, 0.5f, 1, 1}, white, {0, 0, 0, 0}), 0xFFFF7FFFu);
    // In x, 1 * 0.2 + 2 = 2.2 is limited to 1 and gives 0xFF, while y and z are multiplied to 0.
    EXPECT_EQ(OvSgLabel::ColourWord({1, 1, 1, 1}, {0.2f, 0, 0, 1}, {2, 0, 0, 0}), 0xFFFF0000u);
    // In x, 1 - 2 = -1 is limited to 0 instead of wrapping; in w, 1 - 0.5 gives 0x7F.
    EXPECT_EQ(OvSgLabel::ColourWord({1, 1, 1, 1}, white, {-2, 0, 0, -0.5f}), 0x7F00FFFFu);
}

TEST_F(LabelTest, TheInstanceDrawsItsTextAtItsWorldPositionAndComposesAgainOnlyAfterReset)
{
    OvSgLabel* pLabel = MakeLabel();
    ASSERT_NE(pLabel, nullptr);
    pLabel->Prefix = "P";
    // Takes the place of the definition's "Lbl" between prefix and postfix, which makes "POS".
    pLabel->Override = "O";
    pLabel->Postfix = "S";
    pLabel->ColourMul = OvVector4{1, 0.5f, 1, 1};
    pLabel->fScaleMul = 3.0f;
    m_pDef->fScale = 0.5f;
    m_pDef->Alignment = 9;
    // Only the matrix of the current frame buffer index is filled, so the recorded position shows
    // that Render reads that one.
    OvMatrix44& world = pLabel->GetWorldMatrix(FrameBufferIndex.load());
    world.m[3][0] = 1.0f;
    world.m[3][1] = 2.0f;
    world.m[3][2] = 3.0f;

    pLabel->Render();
    EXPECT_TRUE(m_Overlay.m_Texts.empty()) << "nothing is drawn before the text is composed";
    pLabel->Update();
    EXPECT_EQ(pLabel->GetDisplayText(), "POS");
    pLabel->Render();
    ASSERT_EQ(m_Overlay.m_Texts.size(), 1u);
    // A reference into the vector, valid only while nothing more is recorded; the test does not
    // render again after this.
    const RecordingOverlay::Text& text = m_Overlay.m_Texts[0];
    EXPECT_EQ(text.m_Bytes, "POS");
    EXPECT_EQ(text.m_uiColour, 0xFFFF7FFFu);
    // The definition's scale and the instance's multiplier combine as 0.5 * 3 = 1.5.
    EXPECT_EQ(text.m_fScale, 1.5f);
    EXPECT_EQ(text.m_iAlignment, 9) << "handed on; the overlay places it as TopLeft";
    EXPECT_EQ(text.m_afAt[0], 1.0f);
    EXPECT_EQ(text.m_afAt[2], 3.0f);

    pLabel->Prefix = "Q";
    pLabel->Update();
    EXPECT_EQ(pLabel->GetDisplayText(), "POS") << "a change shows only after Reset";
    // Reset only empties the text; the next Update composes it from the members as they are then.
    pLabel->Reset(nullptr);
    EXPECT_EQ(pLabel->GetDisplayText(), "");
    // An empty override falls back to the definition's text, so the result is "Q" + "Lbl" + "S".
    pLabel->Override = "";
    pLabel->Update();
    EXPECT_EQ(pLabel->GetDisplayText(), "QLblS");
}

TEST_F(LabelTest, ALabelWithoutADefinitionComposesAndDrawsNothing)
{
    OvSgLabel label;
    label.m_uiExtFlags |= Bnf_Static;
    // Gives the label a text of its own, so the empty result comes from the lack of a definition
    // and not from a lack of text.
    label.Override = "X";
    label.Update();
    EXPECT_EQ(label.GetDisplayText(), "");
    label.Render();
    EXPECT_TRUE(m_Overlay.m_Texts.empty());
}
