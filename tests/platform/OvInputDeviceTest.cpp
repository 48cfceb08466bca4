/*
 * Feeds raw button words and analog values into a small input device and checks what its queries
 * answer. Each call of Frame stands for one frame: the raw bits are mapped to engine bits and
 * compared with the frame before to give pressed and released, and the analog values run through
 * the configured processors. Mappings must be set before the first frame. The application's input
 * flag and the static pad word decide at query time whether a device answers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/OvInputDevice.h"
#include "runtime/OvApp.h"

namespace
{
// A device with two buttons, the second fed by two raw bits, and two analog inputs.
class TestDevice : public OvInputDevice
{
public:
    explicit TestDevice(uint32_t uiKind = 7)
    {
        m_uiKind = uiKind;
        m_ButtonNames.Add(OvString("A"));
        m_ButtonNames.Add(OvString("B"));
        // The third name makes room for the third map entry, as SetMappings keeps no more entries
        // than there are names.
        m_ButtonNames.Add(OvString("B2"));
        m_AnalogNames.Add(OvString("X"));
        m_AnalogNames.Add(OvString("Y"));
    }
    void InitMappings() override
    {
        // Each entry pairs a raw bit with an engine bit: raw 1 gives 32, while raw 2 and raw 4
        // both give 128. Queries take the engine bit.
        const OvInputButtonMapEntry buttons[3] = {{1, 32}, {2, 128}, {4, 128}};
        const OvInputAnalogMapEntry analogs[2] = {{0, 0}, {1, 1}};
        SetMappings(buttons, 3, analogs, 2);
    }
    void Update() override {}
    void Frame(uint32_t uiRaw, float fX = 0.0f, float fY = 0.0f)
    {
        const float afValues[2] = {fX, fY};
        ApplyRawState(uiRaw, afValues);
    }
};

TEST(OvInputDeviceTest, ButtonHeldThreeFramesIsPressedOnceAndReleasedAfter)
{
    TestDevice device;
    device.InitMappings();
    // Pressed and released mark changes between two frames: the press shows in frame 0 only, the
    // release in frame 3 only, and frame 4 shows neither.
    const uint32_t auiRaw[] = {1, 1, 1, 0, 0};
    const int aiPressed[] = {1, 0, 0, 0, 0};
    const int aiHeld[] = {1, 1, 1, 0, 0};
    const int aiReleased[] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i)
    {
        device.Frame(auiRaw[i]);
        EXPECT_EQ(device.WasPressed(32), aiPressed[i]) << "frame " << i;
        EXPECT_EQ(device.IsHeld(32), aiHeld[i]) << "frame " << i;
        EXPECT_EQ(device.WasReleased(32), aiReleased[i]) << "frame " << i;
        EXPECT_EQ(device.IsUp(32), 1 - aiHeld[i]) << "frame " << i;
    }
}

// A clear swallows the frame's input: a button held through it comes back
// held, never pressed again, until it is let go; a press after that counts.
TEST(OvInputDeviceTest, AButtonHeldThroughAClearIsNotPressedAgainUntilLetGo)
{
    TestDevice device;
    device.InitMappings();
    device.Frame(1);
    device.ClearState();
    EXPECT_EQ(device.IsHeld(32), 0) << "the clear's own frame";
    // The first two frames continue the hold that the clear interrupted, so they read held without
    // a press. The 0 ends that hold, and the last frame is a new press.
    const uint32_t auiRaw[] = {1, 1, 0, 1};
    const int aiPressed[] = {0, 0, 0, 1};
    const int aiHeld[] = {1, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        device.Frame(auiRaw[i]);
        EXPECT_EQ(device.WasPressed(32), aiPressed[i]) << "frame " << i;
        EXPECT_EQ(device.IsHeld(32), aiHeld[i]) << "frame " << i;
    }
    // A button up at the clear is pressed as usual the frame after.
    device.ClearState();
    device.Frame(2);
    EXPECT_EQ(device.WasPressed(128), 1);
}

TEST(OvInputDeviceTest, TwoRawBitsOnOneEngineBitHoldWhileEitherIsDown)
{
    TestDevice device;
    device.InitMappings();
    device.Frame(2);
    // The button passes from one raw bit to the other through a frame with both down. Engine bit
    // 128 is set in all three frames, so there is no edge to report; only the frame with neither
    // bit releases it.
    device.Frame(2 | 4);
    device.Frame(4);
    EXPECT_EQ(device.IsHeld(128), 1);
    EXPECT_EQ(device.WasReleased(128), 0);
    EXPECT_EQ(device.WasPressed(128), 0);
    device.Frame(0);
    EXPECT_EQ(device.WasReleased(128), 1);
}

TEST(OvInputDeviceTest, MappingsAreBoundedByDeclaredNames)
{
    TestDevice device;
    const OvInputButtonMapEntry buttons[5] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 16}};
    const OvInputAnalogMapEntry analogs[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    device.SetMappings(buttons, 5, analogs, 4);
    // Five button entries are cut to the three names, and four analog entries to the two names.
    EXPECT_EQ(device.m_uiButtonMapCount, 3u);
    EXPECT_EQ(device.m_uiAnalogMapCount, 2u);
    // A second call replaces the mappings instead of adding to them, so the counts can also
    // shrink.
    device.SetMappings(buttons, 1, analogs, 1);
    EXPECT_EQ(device.m_uiButtonMapCount, 1u);
    EXPECT_EQ(device.m_uiAnalogMapCount, 1u);
}

TEST(OvInputDeviceTest, ShutGateAnswersZeroExceptIsUpAndPadInputWord)
{
    OvApp app;
    TestDevice device;
    // Kind 3 is the one that the pad word opens; the other device keeps the default kind 7 and
    // stays shut.
    TestDevice pad(3);
    device.InitMappings();
    pad.InitMappings();
    device.Frame(1, 0.25f);
    pad.Frame(1, 0.25f);
    // The frames above were applied with the flag set. Clearing it hides their state from the
    // queries without erasing it.
    app.m_uiAppFlags &= ~OV_APP_INPUT;
    EXPECT_EQ(device.IsHeld(32), 0);
    EXPECT_EQ(device.WasPressed(32), 0);
    EXPECT_EQ(device.GetAnalog(0), 0.0f);
    EXPECT_EQ(device.IsUp(32), 0);    // answers from held
    EXPECT_EQ(device.IsUp(128), 1);
    EXPECT_EQ(pad.IsHeld(32), 0);
    OvInputDevice::s_uiPadInput = 1;
    EXPECT_EQ(pad.IsHeld(32), 1);
    EXPECT_EQ(pad.GetAnalog(0), 0.25f);
    EXPECT_EQ(device.IsHeld(32), 0);   // the word opens pads only
    // The word is static and outlives this test, so it has to go back to 0.
    OvInputDevice::s_uiPadInput = 0;
    // This frame is applied while the gate is shut. Its release reads 0 now and 1 once the flag is
    // back, because the gate works on the query and not on the update.
    device.Frame(0);
    EXPECT_EQ(device.WasReleased(32), 0);
    app.m_uiAppFlags |= OV_APP_INPUT;
    EXPECT_EQ(device.WasReleased(32), 1);
}

TEST(OvInputDeviceTest, RawEntriesHoldValuesUnprocessed)
{
    TestDevice device;
    device.InitMappings();
    // Mode 1 negates channel 0; channel 1 has no processor.
    const OvInputAnalogProcessor negate = {0, 1, 0.0f, 0};
    device.SetAnalogProcessors(1, &negate);
    device.Frame(0, 0.75f, 0.5f);
    EXPECT_FLOAT_EQ(device.GetAnalog(0), -0.75f);
    // Index 32 + n reads channel n before processing, so 32 gives 0.75 where index 0 gives -0.75.
    // Index 64 names no value and answers 0.
    EXPECT_FLOAT_EQ(device.GetAnalog(32), 0.75f);
    EXPECT_FLOAT_EQ(device.GetAnalog(33), 0.5f);
    EXPECT_EQ(device.GetAnalog(64), 0.0f);
}

struct ProcessorCase
{
    uint32_t uiMode;
    float fThreshold;
    float fIn;
    float fOut;
};

TEST(OvInputDeviceTest, SingleChannelModesGiveKnownAnswers)
{
    // In mode 5 with threshold 0.2, an input of 0.8 is centred to 2 * 0.8 - 1 = 0.6 and rescaled
    // past the dead zone to (0.6 - 0.2) / 0.8 = 0.5, while 0.55 centres to 0.1 and falls inside
    // it. Mode 8 gives the same result negated. Mode 2 does not centre: 0.75 with threshold 0.5
    // gives 0.25 / 0.5 = 0.5.
    const ProcessorCase cases[] = {
        {0, 0.0f, 0.3f, 0.3f},   {1, 0.0f, 0.3f, -0.3f},  {2, 0.5f, 0.75f, 0.5f},  {2, 0.5f, 0.4f, 0.0f},
        {3, 0.5f, 0.75f, -0.5f}, {3, 0.5f, 0.5f, 0.0f},   {4, 0.0f, 1.0f, 1.0f},   {4, 0.0f, 0.25f, -0.5f},
        {5, 0.2f, 1.0f, 1.0f},   {5, 0.2f, 0.0f, -1.0f},  {5, 0.2f, 0.55f, 0.0f},  {5, 0.2f, 0.8f, 0.5f},
        {7, 0.0f, 0.25f, 0.5f},  {8, 0.2f, 0.8f, -0.5f},  {8, 0.2f, 0.2f, 0.5f},   {10, 0.0f, 0.75f, 0.5f},
        {10, 0.0f, 0.25f, 0.0f}, {11, 0.0f, 0.25f, 0.5f}, {11, 0.0f, 0.75f, 0.0f}, {12, 0.0f, 0.3f, 0.3f},
    };
    for (const ProcessorCase& c : cases)
    {
        // A new device for each case, so no processor or state carries over from the one before.
        TestDevice device;
        device.InitMappings();
        const OvInputAnalogProcessor p = {0, c.uiMode, c.fThreshold, 1};
        device.SetAnalogProcessors(1, &p);
        device.Frame(0, c.fIn, 0.5f);
        EXPECT_NEAR(device.GetAnalog(0), c.fOut, 1e-5f) << "mode " << c.uiMode << " in " << c.fIn;
    }
}

TEST(OvInputDeviceTest, RadialDeadZoneGivesKnownAnswers)
{
    struct RadialCase
    {
        uint32_t uiMode;
        float fX, fY;        // centred input
        float fOutX, fOutY;
    };
    // The dead zone works on the length of the stick vector. (0.1, 0.1) has length 0.141, below
    // 0.15, and gives zero on both axes; (0, -0.575) is scaled to (0.575 - 0.15) / 0.85 = 0.5 with
    // its direction kept. Mode 9 also negates its own channel but not the partner.
    const RadialCase cases[] = {
        {6, 0.1f, 0.1f, 0.0f, 0.0f}, {6, 1.0f, 0.0f, 1.0f, 0.0f}, {6, 0.6f, 0.8f, 0.6f, 0.8f},
        {9, 0.6f, 0.8f, -0.6f, 0.8f}, {6, 0.0f, -0.575f, 0.0f, -0.5f},
    };
    for (const RadialCase& c : cases)
    {
        TestDevice device;
        device.InitMappings();
        // One entry on channel 0 with partner 1 writes both channels, so both outputs are checked.
        const OvInputAnalogProcessor p = {0, c.uiMode, 0.15f, 1};
        device.SetAnalogProcessors(1, &p);
        // Raw input runs from 0 to 1, so the centred value is converted back: -0.575 becomes
        // 0.2125.
        device.Frame(0, c.fX / 2.0f + 0.5f, c.fY / 2.0f + 0.5f);
        EXPECT_NEAR(device.GetAnalog(0), c.fOutX, 1e-5f) << c.fX << "," << c.fY;
        EXPECT_NEAR(device.GetAnalog(1), c.fOutY, 1e-5f) << c.fX << "," << c.fY;
    }
}

TEST(OvInputDeviceTest, SetAnalogProcessorsKeepsOneRadialStepPerStickAndCutsAt32)
{
    TestDevice device;
    // Channels 0 and 1 name each other as partners, and so do 3 and 4. The first entry of a pair
    // already handles both axes, so the second keeps only the negation of mode 9, which is mode 1;
    // otherwise the dead zone would apply twice.
    const OvInputAnalogProcessor pad[4] = {
        {0, 6, 0.15f, 1}, {1, 9, 0.15f, 0}, {3, 6, 0.15f, 4}, {4, 9, 0.15f, 3}};
    device.SetAnalogProcessors(4, pad);
    ASSERT_EQ(device.m_uiProcessorCount, 4u);
    const uint32_t auiModes[4] = {6, 1, 6, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(device.m_aProcessors[i].m_uiMode, auiModes[i]) << i;
    EXPECT_EQ(device.m_aProcessors[1].m_fThreshold, 0.0f);
    // This entry came in with partner 3, so a 0 here shows that the partner is cleared too.
    EXPECT_EQ(device.m_aProcessors[3].m_uiPartner, 0u);

    // Forty entries overrun the limit of 32, while i % 32 keeps each channel number between 0 and
    // 31.
    OvInputAnalogProcessor many[40] = {};
    for (uint32_t i = 0; i < 40; ++i)
        many[i] = {i % 32, 1, 0.0f, 0};
    device.SetAnalogProcessors(40, many);
    EXPECT_EQ(device.m_uiProcessorCount, 32u);
}
}  // namespace
