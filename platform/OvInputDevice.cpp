/*
 * Turns one frame of raw input into engine state and answers queries about it. SetMappings and
 * SetAnalogProcessors fill fixed tables, ApplyRawState runs those tables over the raw mask and
 * values, and the query methods read the result through the input gate and the overlay's mask. The
 * name lists must be filled before SetMappings, because their lengths limit how many entries it
 * takes. The debug methods lay the same state out as text lines.
 */
#include "platform/OvInputDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

uint32_t OvInputDevice::s_uiPadInput = 0;

namespace
{
const char* const s_apcKindNames[] = {"NullDevice", "Mouse", "Keyboard", "Gamepad",
                                      "Positional", "Digitizer", "Wheel"};
const char* const s_apcChannelNames[] = {"LAX",     "LAY",      "LAZ",   "RAX",   "RAY",   "RAZ",
                                         "PLDUp",   "PLDDown",  "PLDLeft", "PLDRight", "PBtn1", "PBtn2",
                                         "PBtn3",   "PBtn4",    "LAS1",  "LAS2",  "RAS1",  "RAS2"};

// Maps 0..1 onto -1..1 with rest at 0.5: 0.5 gives 0, 0.75 gives 0.5.
float Centre(float v)
{
    return 2.0f * (v - 0.5f);
}
}  // namespace

void OvInputDrawDebugLine(float fX, float fY, const char* pcText)
{
    OvApp* pApp = OvGetApp();
    // The cast answers null both for an empty cache slot and for a manager that cannot draw debug
    // text, so one test covers both.
    OvDebugTextSink* pOverlay = pApp ? dynamic_cast<OvDebugTextSink*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr;
    if (!pOverlay)
        return;
    const float afPosition[4] = {fX, fY, 0.0f, 0.0f};
    pOverlay->DrawDebugText(0xFFFFFFFFu, afPosition, 0, pcText, -1);
}

OvInputDevice::OvInputDevice() = default;

OvInputDevice::~OvInputDevice()
{
    m_ButtonNames.Clear();
    m_AnalogNames.Clear();
}

const char* OvInputDevice::KindName(uint32_t uiKind)
{
    return uiKind < 7 ? s_apcKindNames[uiKind] : "";
}

const char* OvInputDevice::ChannelName(uint32_t uiChannel)
{
    return uiChannel < 18 ? s_apcChannelNames[uiChannel] : "";
}

int OvInputDevice::IsGateOpen() const
{
    if (m_uiKind == OV_INPUT_GAMEPAD && s_uiPadInput != 0)
        return 1;
    const OvApp* pApp = OvGetApp();
    // Without an application object (tools, tests of the devices alone) input flows.
    if (!pApp)
        return 1;
    return (pApp->m_uiAppFlags & OV_APP_INPUT) ? 1 : 0;
}

int OvInputDevice::s_iOverlayReads = 0;

int OvInputDevice::IsHeld(uint32_t uiMask)
{
    // One held bit of the mask is enough. The conditional binds more loosely than &&, so the gate
    // and the bits are tested together.
    return IsGateOpen() && (m_uiHeld & GameMask(uiMask)) ? 1 : 0;
}

int OvInputDevice::IsUp(uint32_t uiMask)
{
    // Answers 1 when at least one asked bit is not held, so it is not the opposite of IsHeld: with
    // mask 3 and held bits 1, both answer 1. Bits the overlay holds count as up, and an empty mask
    // answers 0.
    return (uiMask & ~(m_uiHeld & GameMask(uiMask))) ? 1 : 0;
}

int OvInputDevice::WasPressed(uint32_t uiMask)
{
    return IsGateOpen() && (m_uiPressed & GameMask(uiMask)) ? 1 : 0;
}

int OvInputDevice::WasReleased(uint32_t uiMask)
{
    return IsGateOpen() && (m_uiReleased & GameMask(uiMask)) ? 1 : 0;
}

float OvInputDevice::GetAnalog(uint32_t uiIndex)
{
    if (uiIndex >= 64 || !IsGateOpen())
        return 0.0f;
    // The index is folded to 0..31 so that a channel and its raw value share a bit: 3 and 35 both
    // test bit 3.
    if (s_iOverlayReads <= 0 && (m_uiOverlayAnalogs >> (uiIndex & 31u)) & 1u)
        return 0.0f;
    return m_afAnalog[uiIndex];
}

void OvInputDevice::ClearReserved()
{
    std::memset(m_auiReserved, 0, sizeof(m_auiReserved));
}

void OvInputDevice::ClearState()
{
    // Must come before the held word is zeroed. Bits swallowed by an earlier call stay in until
    // ApplyRawState sees them let go.
    m_uiSwallowed |= m_uiHeld;
    m_uiRawMask = m_uiHeld = m_uiPressed = m_uiReleased = 0;
    for (float& f : m_afAnalog)
        f = 0.0f;
}

// pfValues must cover the analog map's count and every source index below 32 that the map names. A
// channel that no map entry writes keeps its value from the frame before, so a processor set on
// one would work on its own last result.
void OvInputDevice::ApplyRawState(uint32_t uiRawMask, const float* pfValues)
{
    m_uiRawMask = uiRawMask;
    uint32_t uiHeld = 0;
    for (uint32_t i = 0; i < m_uiButtonMapCount; ++i)
        if (m_aButtonMap[i].m_uiRawMask & uiRawMask)
            uiHeld |= m_aButtonMap[i].m_uiEngineBits;
    // Runs before the pressed word is formed. If bit 1 was held at ClearState, the next frame has
    // it held but masked out of pressed; the frame it is let go clears the swallowed bit and
    // reports a release; the press after that counts again.
    m_uiSwallowed &= uiHeld;
    m_uiPressed = uiHeld & ~m_uiHeld & ~m_uiSwallowed;
    m_uiReleased = m_uiHeld & ~uiHeld;
    m_uiHeld = uiHeld;

    for (uint32_t i = 0; i < m_uiAnalogMapCount; ++i)
    {
        // SetMappings caps the count at 32, so the index stays within the 64 entries.
        m_afAnalog[32 + i] = pfValues[i];
        const OvInputAnalogMapEntry& entry = m_aAnalogMap[i];
        // Map tables come from code, but a channel or source past the tables is
        // skipped rather than written out of bounds.
        if (entry.m_uiChannel < 32 && entry.m_uiSource < OV_INPUT_MAX_MAP)
            m_afAnalog[entry.m_uiChannel] = pfValues[entry.m_uiSource];
    }

    // Processors work in place and in list order, so a later entry on the same channel starts from
    // the earlier one's result.
    for (uint32_t j = 0; j < m_uiProcessorCount; ++j)
    {
        const OvInputAnalogProcessor& p = m_aProcessors[j];
        if (p.m_uiChannel >= 32)
            continue;
        const float v = m_afAnalog[p.m_uiChannel];
        const float x = Centre(v);
        const float t = p.m_fThreshold;
        float r = v;
        switch (p.m_uiMode)
        {
        case 1: r = -v; break;
        // The part above the threshold is stretched back to 0..1, so the value does not jump at
        // the edge: threshold 0.2 and value 0.6 give 0.5. Mode 3 divides by the negated span and
        // gives -0.5.
        case 2: r = v > t ? (v - t) / (1.0f - t) : 0.0f; break;
        case 3: r = v > t ? (v - t) / (t - 1.0f) : 0.0f; break;
        case 4: r = x; break;
        // The same stretch on both sides of the centre: with threshold 0.2, a raw 0.2 is centred
        // to -0.6 and becomes -0.5, which mode 8 turns into 0.5.
        case 5:
        case 8:
            if (x > t)
                r = (x - t) / (1.0f - t);
            else if (x < -t)
                r = (x + t) / (1.0f - t);
            else
                r = 0.0f;
            if (p.m_uiMode == 8)
                r = -r;
            break;
        // Treats two channels as one stick, so the dead zone is a circle and the direction is
        // kept. With threshold 0.2, centred (0.36, 0.48) has length 0.6, which becomes 0.5 and
        // gives (0.3, 0.4). Mode 9 negates the first axis only.
        case 6:
        case 9:
        {
            if (p.m_uiPartner >= 32)
                continue;
            const float y = Centre(m_afAnalog[p.m_uiPartner]);
            float fOutX = 0.0f;
            float fOutY = 0.0f;
            if (x * x + y * y > t * t)
            {
                const float a = std::atan2(y, x);
                float m = (std::sqrt(x * x + y * y) - t) / (1.0f - t);
                // A corner such as (1, 1) is longer than 1, so the length is cut to the unit
                // circle.
                if (m > 1.0f)
                    m = 1.0f;
                fOutX = m * std::cos(a);
                fOutY = m * std::sin(a);
            }
            m_afAnalog[p.m_uiChannel] = p.m_uiMode == 9 ? -fOutX : fOutX;
            m_afAnalog[p.m_uiPartner] = fOutY;
            // Both channels are already written; going on to the shared store below would
            // overwrite the first with its raw value.
            continue;
        }
        case 7: r = -x; break;
        // Modes 10 and 11 each keep one half of a centred axis: raw 0.75 gives 0.5 in mode 10 and
        // 0 in mode 11, raw 0.25 the reverse.
        case 10: r = 2.0f * v - 1.0f; if (r < 0.0f) r = 0.0f; break;
        case 11: r = 1.0f - 2.0f * v; if (!(r > 0.0f)) r = 0.0f; break;
        default: break;
        }
        m_afAnalog[p.m_uiChannel] = r;
    }
}

void OvInputDevice::SetMappings(const OvInputButtonMapEntry* pButtons, uint32_t uiButtonCount,
                                const OvInputAnalogMapEntry* pAnalogs, uint32_t uiAnalogCount)
{
    // The smallest of the name count, the passed count and the table size wins: 20 entries with 16
    // names map 16 buttons, and with no names nothing is mapped.
    uint32_t uiButtons = uint32_t(m_ButtonNames.GetCount());
    if (uiButtonCount < uiButtons)
        uiButtons = uiButtonCount;
    if (uiButtons > OV_INPUT_MAX_MAP)
        uiButtons = OV_INPUT_MAX_MAP;
    uint32_t uiAnalogs = uint32_t(m_AnalogNames.GetCount());
    if (uiAnalogCount < uiAnalogs)
        uiAnalogs = uiAnalogCount;
    if (uiAnalogs > OV_INPUT_MAX_MAP)
        uiAnalogs = OV_INPUT_MAX_MAP;
    for (uint32_t i = 0; i < uiButtons; ++i)
        m_aButtonMap[i] = pButtons[i];
    for (uint32_t i = 0; i < uiAnalogs; ++i)
        m_aAnalogMap[i] = pAnalogs[i];
    m_uiButtonMapCount = uiButtons;
    m_uiAnalogMapCount = uiAnalogs;
}

void OvInputDevice::SetAnalogProcessors(uint32_t uiCount, const OvInputAnalogProcessor* pEntries)
{
    m_uiProcessorCount = uiCount > OV_INPUT_MAX_MAP ? OV_INPUT_MAX_MAP : uiCount;
    for (uint32_t j = 0; j < m_uiProcessorCount; ++j)
    {
        OvInputAnalogProcessor entry = pEntries[j];
        // A stick listed as two radial pairs keeps the radial step on its first axis
        // only; the second keeps just its plain or negating step.
        if (j > 0 && (entry.m_uiMode == 6 || entry.m_uiMode == 9))
        {
            for (uint32_t k = 0; k < j; ++k)
            {
                if (pEntries[k].m_uiPartner == entry.m_uiChannel)
                {
                    // For channel 0 with partner 1 followed by channel 1 with partner 0, both mode
                    // 9, the first entry centres both axes and negates channel 0, and the second
                    // becomes mode 1 and negates channel 1. A second mode 6 becomes mode 0, which
                    // leaves the value alone.
                    entry.m_uiMode = entry.m_uiMode == 6 ? 0 : 1;
                    entry.m_fThreshold = 0.0f;
                    entry.m_uiPartner = 0;
                    break;
                }
            }
        }
        m_aProcessors[j] = entry;
    }
}

void OvInputDevice::DebugPrintBlockOrigin(float& rfX, float& rfY) const
{
    const bool bPad = m_uiKind == OV_INPUT_GAMEPAD;
    // The low three bits of the index choose the place: bit 0 the column, bits 1 and 2 the height.
    // Pad 3 starts at (535, 378) and pad 6 at (35, 1044); index 8 lands on the place of 0.
    rfX = 35.0f + ((m_uiIndex & 1) ? 500.0f : 0.0f);
    rfY = 45.0f;
    if (m_uiIndex & 2)
        rfY = bPad ? 378.0f : 295.0f;
    if (m_uiIndex & 4)
        rfY += bPad ? 666.0f : 500.0f;
}

float OvInputDevice::DebugPrintHeader(const char* pcFormat, float fX, float fY)
{
    char acLine[1024];
    // pcFormat must take an int and then two strings: index, name, kind. A null name is replaced
    // because %s needs a valid string.
    std::snprintf(acLine, sizeof(acLine), pcFormat, int(m_uiIndex), m_Name.GetCString() ? m_Name.GetCString() : "",
                  KindName(m_uiKind));
    OvInputDrawDebugLine(fX, fY, acLine);
    return fY + 15.0f;
}

void OvInputDevice::DebugPrint() {}

void OvInputDevice::DebugPrintDeviceBlock(bool bTotals)
{
    float fX = 0.0f;
    float fY = 0.0f;
    DebugPrintBlockOrigin(fX, fY);
    fY = DebugPrintHeader("Device[%d]:%s Type:%s", fX, fY);
    char acLine[1024];
    if (bTotals)
    {
        std::snprintf(acLine, sizeof(acLine), "Button Total: %d", int(m_ButtonNames.GetCount()));
        OvInputDrawDebugLine(fX, fY, acLine);
        fY += 15.0f;
    }
    const int bOpen = IsGateOpen();
    std::snprintf(acLine, sizeof(acLine), "Buttons Pressed Raw: %x Orvane:%x", bOpen ? m_uiRawMask : 0u,
                  bOpen ? m_uiHeld : 0u);
    OvInputDrawDebugLine(fX, fY, acLine);
    fY += 15.0f;
    if (bTotals)
    {
        std::snprintf(acLine, sizeof(acLine), "Analog Total: %d", int(m_AnalogNames.GetCount()));
        OvInputDrawDebugLine(fX, fY, acLine);
        fY += 15.0f;
    }
    for (uint32_t i = 0; i < m_uiAnalogMapCount; ++i)
    {
        const uint32_t uiChannel = m_aAnalogMap[i].m_uiChannel;
        // The bracketed number is the map entry, not the channel. The value comes through
        // GetAnalog, so a shut gate or a channel held by the overlay shows as 0, while the held
        // word above is printed without the overlay's mask.
        std::snprintf(acLine, sizeof(acLine), "AnalogChannel[%d][%s] Val: %2.2f ", int(i), ChannelName(uiChannel),
                      double(GetAnalog(uiChannel)));
        OvInputDrawDebugLine(fX, fY, acLine);
        fY += 15.0f;
    }
}
