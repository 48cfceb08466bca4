#pragma once
// OvInputDevice: the engine's view of one input device. A kind (keyboard, mouse,
// game pad, null) hands its raw button mask and up to 32 raw analog values to
// ApplyRawState once per frame; the device maps them into engine button bits
// (held, pressed and released words) and 32 processed analog channels.
// OvNullDevice stands in every empty slot of the input manager's tables.
//
// Ownership: the input manager owns every device (its list) and deletes it in
// Close. Lifetime: from the manager's Open to its Close. Thread: main thread.
// Errors: none; a query with the input gate shut answers 0 (0.0 for analogs).
#include <cstdint>

#include "core/OvString.h"
#include "core/OvStringArray.h"

// Device kinds.
enum : uint32_t
{
    OV_INPUT_NULL = 0,
    OV_INPUT_MOUSE = 1,
    OV_INPUT_KEYBOARD = 2,
    OV_INPUT_GAMEPAD = 3,
    OV_INPUT_POSITIONAL = 4,
    OV_INPUT_DIGITIZER = 5,
    OV_INPUT_WHEEL = 6,
};

inline constexpr uint32_t OV_INPUT_MAX_MAP = 32;

struct OvInputButtonMapEntry
{
    uint32_t m_uiRawMask;
    uint32_t m_uiEngineBits;
};

struct OvInputAnalogMapEntry
{
    uint32_t m_uiSource;
    uint32_t m_uiChannel;
};

struct OvInputAnalogProcessor
{
    uint32_t m_uiChannel;
    uint32_t m_uiMode;   // 0..11, see ApplyRawState
    float m_fThreshold;
    uint32_t m_uiPartner;
};

class OvInputDevice
{
public:
    OvInputDevice();
    virtual ~OvInputDevice();
    OvInputDevice(const OvInputDevice&) = delete;
    OvInputDevice& operator=(const OvInputDevice&) = delete;

    virtual void InitMappings() = 0;
    virtual void InitAnalogProcessors() { m_uiProcessorCount = 0; }
    // Gated queries answer only while the application's input-enabled flag is
    // set (a pad also while the pad-input word is non-zero); IsUp is not gated.
    virtual int IsHeld(uint32_t uiMask);
    virtual int IsUp(uint32_t uiMask);
    virtual int WasPressed(uint32_t uiMask);
    virtual int WasReleased(uint32_t uiMask);
    // Entries 0..31 the processed channels, 32 + i raw value i; 0.0 out of range.
    virtual float GetAnalog(uint32_t uiIndex);
    // Draws the device's debug block (nothing in the base).
    virtual void DebugPrint();
    virtual void ClearReserved();
    virtual void Update() = 0;

    void ApplyRawState(uint32_t uiRawMask, const float* pfValues);
    void SetMappings(const OvInputButtonMapEntry* pButtons, uint32_t uiButtonCount,
                     const OvInputAnalogMapEntry* pAnalogs, uint32_t uiAnalogCount);
    void SetAnalogProcessors(uint32_t uiCount, const OvInputAnalogProcessor* pEntries);

    // 1 while the gate lets this device's gated queries answer.
    int IsGateOpen() const;
    // Zeroes the four state words and all 64 analog entries: this frame's
    // input is swallowed. A button held now stays swallowed until it is let
    // go: the next frames see it held again but never pressed, so a screen
    // that opens under a held button (a drag, a knob held through a game's
    // end) does not take it for a new press.
    void ClearState();

    // The application's pad-input word (0 at start, set by nothing in the
    // engine): while non-zero a pad answers with the input-enabled flag clear.
    static uint32_t s_uiPadInput;
    // The kind's name for the debug print ("NullDevice", "Mouse", ...).
    static const char* KindName(uint32_t uiKind);
    // The engine analog channel's name for the debug print; "" past 17.
    static const char* ChannelName(uint32_t uiChannel);

    uint32_t m_uiRawMask = 0;
    uint32_t m_uiHeld = 0;
    uint32_t m_uiPressed = 0;
    uint32_t m_uiReleased = 0;
    uint32_t m_uiSwallowed = 0;   // engine bits held at the last ClearState, until let go
    float m_afAnalog[64] = {};
    OvStringArray m_ButtonNames;
    OvStringArray m_AnalogNames;
    uint32_t m_uiKind = OV_INPUT_NULL;
    OvString m_Name;
    uint32_t m_uiActive = 0;           // GetGamepad answers only active pads
    uint32_t m_uiSpare = 0;
    uint32_t m_uiButtonMapCount = 0;
    OvInputButtonMapEntry m_aButtonMap[OV_INPUT_MAX_MAP] = {};
    uint32_t m_uiAnalogMapCount = 0;
    OvInputAnalogMapEntry m_aAnalogMap[OV_INPUT_MAX_MAP] = {};
    uint32_t m_uiProcessorCount = 0;
    OvInputAnalogProcessor m_aProcessors[OV_INPUT_MAX_MAP] = {};
    uint32_t m_uiIndex = 0;            // position in the manager's list when added
    uint32_t m_auiReserved[4] = {};
    // What the debug overlay holds (its hot keys, the camera it flies, the
    // pointer over its windows): the game's queries answer as if these buttons
    // and channels were idle, while the overlay's own reads (inside an
    // OvInputOverlayReads scope) see them. Bit i of the analog mask covers
    // channel i and raw value i. Written by the overlay only.
    uint32_t m_uiOverlayButtons = 0;
    uint32_t m_uiOverlayAnalogs = 0;
    // Above 0 while the overlay reads.
    static int s_iOverlayReads;

protected:
    // uiMask less what the overlay holds, unless the overlay reads.
    uint32_t GameMask(uint32_t uiMask) const { return s_iOverlayReads > 0 ? uiMask : uiMask & ~m_uiOverlayButtons; }
    // The debug print's shared lines; answers the y of the next line.
    float DebugPrintHeader(const char* pcFormat, float fX, float fY);
    void DebugPrintBlockOrigin(float& rfX, float& rfY) const;
    // The mouse's and pad's block; bTotals adds the pad's name counts.
    void DebugPrintDeviceBlock(bool bTotals);
};

// The overlay's reads: every device answers for what the overlay holds too.
struct OvInputOverlayReads
{
    OvInputOverlayReads() { ++OvInputDevice::s_iOverlayReads; }
    ~OvInputOverlayReads() { --OvInputDevice::s_iOverlayReads; }
    OvInputOverlayReads(const OvInputOverlayReads&) = delete;
    OvInputOverlayReads& operator=(const OvInputOverlayReads&) = delete;
};

class OvNullDevice : public OvInputDevice
{
public:
    OvNullDevice() { m_uiKind = OV_INPUT_NULL; }
    void InitMappings() override {}
    void Update() override {}
};

// Draws one debug line in opaque white through the debug overlay's text drawing
// (the application's cached "OvROSManager"); nothing while there is none.
void OvInputDrawDebugLine(float fX, float fY, const char* pcText);
