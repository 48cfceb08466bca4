#include "platform/OvKeyboard.h"

#include <cstdio>
#include <cstring>
#include <deque>

#include "runtime/OvApp.h"

namespace
{
// Keys that are down, by usage; written only by the key records.
uint32_t s_auiKeyTable[256] = {};
// What happened between frames, numbered in order, for every keyboard to read
// once in its next Update: a key that went down from up (a tap may be up again
// by then), a key-down record (repeats included), a typed character, and a key
// that went up with the modifier mask held at that moment.
struct KeyHappening
{
    enum Kind : uint8_t
    {
        kFreshDown,
        kDownRecord,
        kCharacter,
        kUpUnder
    };
    uint64_t m_uiNumber;
    Kind m_eKind;
    uint32_t m_uiValue;
};
// Bounded: a game that stalls for long keeps the latest records.
constexpr size_t kHappeningLimit = 1024;
std::deque<KeyHappening> s_Happenings;
uint64_t s_uiNextHappening = 1;
const std::vector<uint32_t> s_NoCharacters;
// The platform's modifier mask bit of each modifier usage 0xE0 to 0xE7.
constexpr uint32_t kModifierBits[8] = {0x04, 0x01, 0x10, 0x40, 0x08, 0x02, 0x20, 0x80};

void Happen(KeyHappening::Kind eKind, uint32_t uiValue)
{
    s_Happenings.push_back(KeyHappening{s_uiNextHappening++, eKind, uiValue});
    if (s_Happenings.size() > kHappeningLimit)
        s_Happenings.pop_front();
}
}  // namespace

OvBaseKeyboard::OvBaseKeyboard()
{
    m_uiKind = OV_INPUT_KEYBOARD;
}

int OvBaseKeyboard::IsKeyboardGateOpen()
{
    const OvApp* pApp = OvGetApp();
    return !pApp || (pApp->m_uiAppFlags & OV_APP_INPUT) ? 1 : 0;
}

int OvBaseKeyboard::IsHeld(uint32_t uiKey)
{
    return uiKey < 256 && IsKeyboardGateOpen() && m_auiCurrent[uiKey] && !IsOverlayKey(uiKey) ? 1 : 0;
}

int OvBaseKeyboard::IsUp(uint32_t uiKey)
{
    if (!IsKeyboardGateOpen() || uiKey >= 256 || IsOverlayKey(uiKey))
        return 1;
    return m_auiCurrent[uiKey] == 0 ? 1 : 0;
}

int OvBaseKeyboard::WasPressed(uint32_t uiKey)
{
    return uiKey < 256 && IsKeyboardGateOpen() && m_auiPressed[uiKey] && !IsOverlayKey(uiKey) ? 1 : 0;
}

float OvBaseKeyboard::GetAnalog(uint32_t uiKey)
{
    return uiKey < 256 && IsKeyboardGateOpen() && m_auiPressed[uiKey] && !IsOverlayKey(uiKey) ? 1.0f : 0.0f;
}

int OvBaseKeyboard::WasKeyReleased(uint32_t uiKey)
{
    return IsKeyboardGateOpen() && m_auiReleased[uiKey & 255] && !IsOverlayKey(uiKey) ? 1 : 0;
}

const std::vector<uint32_t>& OvBaseKeyboard::GetTypedCharacters() const
{
    return IsKeyboardGateOpen() ? m_TypedCharacters : s_NoCharacters;
}

uint32_t OvBaseKeyboard::GetKeyDownCount(uint32_t uiKey) const
{
    return uiKey < 256 && IsKeyboardGateOpen() && !IsOverlayKey(uiKey) ? m_auiDownCount[uiKey] : 0;
}

void OvBaseKeyboard::DebugPrint()
{
    float fX = 0.0f;
    float fY = 0.0f;
    DebugPrintBlockOrigin(fX, fY);
    DebugPrintHeader("Device[%d]:%s Type:%s ", fX, fY);
}

OvKeyboard::~OvKeyboard()
{
    if (OvApp* pApp = OvGetApp())
        if (pApp->GetKeyboard() == static_cast<OvPlatformEventSink*>(this))
            pApp->SetKeyboard(nullptr);
}

void OvKeyboard::ClearKeyTable()
{
    std::memset(s_auiKeyTable, 0, sizeof(s_auiKeyTable));
    s_Happenings.clear();
}

OvKeyboard::OvKeyboard() : m_uiNextHappening(s_uiNextHappening)
{
    if (OvApp* pApp = OvGetApp())
        pApp->SetKeyboard(this);
}

void OvKeyboard::Update()
{
    uint8_t auiFreshDown[256] = {};
    std::memset(m_auiDownCount, 0, sizeof(m_auiDownCount));
    m_TypedCharacters.clear();
    for (const KeyHappening& r : s_Happenings)
    {
        if (r.m_uiNumber < m_uiNextHappening)
            continue;
        if (r.m_eKind == KeyHappening::kCharacter)
            m_TypedCharacters.push_back(r.m_uiValue);
        else if (r.m_eKind == KeyHappening::kFreshDown)
            auiFreshDown[r.m_uiValue & 255] = 1;
        else if (r.m_eKind == KeyHappening::kUpUnder)
            m_auiUpModifiers[r.m_uiValue & 255] = r.m_uiValue >> 8;
        else
            ++m_auiDownCount[r.m_uiValue & 255];
    }
    m_uiNextHappening = s_uiNextHappening;
    std::memcpy(m_auiPrevious, m_auiCurrent, sizeof(m_auiCurrent));
    m_uiHeld = m_uiPressed = m_uiReleased = 0;
    // The modifier usages (0xE0 up) come last: the releases read before them
    // say which modifiers each released key went up under.
    uint32_t uiHeldUnder = 0;
    for (uint32_t u = 0; u < 256; ++u)
    {
        // A key that went down since the last frame is held in this one even if
        // it is up again already: the frame reads a tap shorter than itself, and
        // the release shows in the next frame. A modifier stays held in the
        // frame that shows the release of a key that went up under it, so that
        // a quick Shift+t reads as one (both taps fall between two frames).
        const bool bHeldUnder = u >= 0xE0 && u < 0xE8 && (uiHeldUnder & kModifierBits[u - 0xE0]);
        m_auiCurrent[u] = (s_auiKeyTable[u] || auiFreshDown[u] || bHeldUnder) ? 1 : 0;
        m_auiPressed[u] = (m_auiCurrent[u] && (!m_auiPrevious[u] || auiFreshDown[u])) ? 1 : 0;
        // Held before and pressed again since: released and pressed in one frame.
        m_auiReleased[u] = (m_auiPrevious[u] && (!m_auiCurrent[u] || auiFreshDown[u])) ? 1 : 0;
        m_uiPressed |= m_auiPressed[u];
        m_uiReleased |= m_auiReleased[u];
        if (u < 0xE0 && m_auiReleased[u])
            uiHeldUnder |= m_auiUpModifiers[u];
    }
}

uint32_t OvKeyboard::UsageForCharacter(uint32_t c)
{
    if (c >= 'a' && c <= 'z')
        return 4 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 4 + (c - 'A');
    if (c >= '1' && c <= '9')
        return 30 + (c - '1');
    if (c >= 0xF704 && c <= 0xF70F)
        return 58 + (c - 0xF704);
    switch (c)
    {
    case '0': case ')': return 39;
    case '!': return 30;
    case '@': return 31;
    case '#': return 32;
    case '$': return 33;
    case '%': return 34;
    case '^': return 35;
    case '&': return 36;
    case '*': return 37;
    case '(': return 38;
    case 10: case 13: return 40;
    case 27: return 41;
    case 8: case 127: return 42;
    case 9: case 25: return 43;
    case ' ': return 44;
    case '-': case '_': return 45;
    case '=': case '+': return 46;
    case '[': case '{': return 47;
    case ']': case '}': return 48;
    case '`': case '~': return 50;
    case ';': case ':': return 51;
    case '\'': case '"': return 52;
    case ',': case '<': return 54;
    case '.': case '>': return 55;
    case '/': case '?': return 56;
    case 0xF72E: return 70;
    case 0xF72F: return 71;
    case 0xF730: return 72;
    case 0xF727: return 73;
    case 0xF729: return 74;
    case 0xF72C: return 75;
    case 0xF728: return 76;
    case 0xF72B: return 77;
    case 0xF72D: return 78;
    case 0xF703: return 79;
    case 0xF702: return 80;
    case 0xF701: return 81;
    case 0xF700: return 82;
    case 3: return 88;
    case '\\': case '|': return 100;
    default: return 0;
    }
}

void OvKeyboard::HandlePlatformEvent(const OvPlatformEvent* pEvent)
{
    if (!pEvent)
        return;
    if (pEvent->m_iKind == OV_PLATFORM_EVENT_CHARACTER)
    {
        // m_auiData[0] is the modifier mask; the character follows. A frame that
        // takes a long time still hands on every character, in order.
        if (pEvent->m_auiData[1] != 0)
            Happen(KeyHappening::kCharacter, pEvent->m_auiData[1]);
        return;
    }
    if (pEvent->m_iKind != OV_PLATFORM_EVENT_KEY_DOWN && pEvent->m_iKind != OV_PLATFORM_EVENT_KEY_UP &&
        pEvent->m_iKind != OV_PLATFORM_EVENT_MODIFIERS)
        return;
    // The modifier keys have no character: their usages (0xE0 to 0xE7) follow
    // the modifier mask that leads every key record.
    // A modifier that goes down is a fresh press too: a frame that comes only
    // after it is up again still reads it held.
    for (uint32_t i = 0; i < 8; ++i)
    {
        const uint32_t uiDown = (pEvent->m_auiData[0] & kModifierBits[i]) ? 1u : 0u;
        if (uiDown && !s_auiKeyTable[0xE0 + i])
            Happen(KeyHappening::kFreshDown, 0xE0 + i);
        s_auiKeyTable[0xE0 + i] = uiDown;
    }
    if (pEvent->m_iKind == OV_PLATFORM_EVENT_MODIFIERS)
        return;
    // The record's words after the modifier mask are the payload: the character,
    // then the key's scancode when the platform knows it. The scancode is the
    // key's usage (it tells the keypad from the main keys); the character
    // stands in for records that carry none.
    const uint32_t uiScancode = pEvent->m_auiData[2];
    const uint32_t uiUsage =
        uiScancode > 3 && uiScancode < 0xE0 ? uiScancode : UsageForCharacter(pEvent->m_auiData[1]);
    if (uiUsage == 0)
        return;
    if (pEvent->m_iKind == OV_PLATFORM_EVENT_KEY_DOWN)
    {
        // A repeat of a key that is down is no new press.
        if (!s_auiKeyTable[uiUsage])
            Happen(KeyHappening::kFreshDown, uiUsage);
        Happen(KeyHappening::kDownRecord, uiUsage);
        s_auiKeyTable[uiUsage] = 1;
    }
    else
    {
        s_auiKeyTable[uiUsage] = 0;
        Happen(KeyHappening::kUpUnder, uiUsage | ((pEvent->m_auiData[0] & 0xFFu) << 8));
    }
}
