// The controls screen's key list names the keys and buttons the game's default
// bindings really hold: a line that names an unbound key sends the player to a
// key that does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/OvDefThirdPersonInputControlNode.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "tools/pack/OvUiScreenPackage.h"

namespace
{
constexpr uint32_t kMouse = 1, kKeyboard = 2;

struct Key
{
    const char* m_pcName;
    uint32_t m_uiDevice;
    int32_t m_iElement;   // keyboard usage code or mouse button bit
};

// Whether some block binds the device's element to one of the entries.
bool IsBound(const OvDefThirdPersonInputControlNode& rDef, const Key& rKey, uint32_t uiFirst, uint32_t uiLast)
{
    for (const auto& rBlock : rDef.bindings)
        for (uint32_t e = uiFirst; e <= uiLast; ++e)
            if (rBlock[e].device == rKey.m_uiDevice && rBlock[e].element == rKey.m_iElement)
                return true;
    return false;
}
}  // namespace

TEST(UiControlsKeysTest, EachKeyLineNamesWhatTheDefaultBindingsHold)
{
    const OvUiScreenDesc desc = OvMakeControlsScreenDesc();
    const auto text = [&](const std::string& name) {
        for (const auto& [key, value] : desc.m_Strings)
            if (key == name)
                return value;
        return std::string();
    };
    const OvDefThirdPersonInputControlNode bindings;
    using D = OvDefThirdPersonInputControlNode;
    // The action entries: 0 interact, 1 skip a spoken line, 2 the item wheel,
    // 3 collections, 4 pause.
    const struct
    {
        const char* m_pcString;
        const char* m_pcText;
        uint32_t m_uiFirst, m_uiLast;
        std::vector<Key> m_Keys;
    } lines[] = {
        {"MAC_MOVE", "MOVE: W A S D OR THE ARROW KEYS", D::kMoveFirst, D::kLookFirst - 1,
         {{"W", kKeyboard, 26}, {"A", kKeyboard, 4}, {"S", kKeyboard, 22}, {"D", kKeyboard, 7},
          {"RIGHT ARROW", kKeyboard, 79}, {"LEFT ARROW", kKeyboard, 80}, {"DOWN ARROW", kKeyboard, 81},
          {"UP ARROW", kKeyboard, 82}}},
        {"MAC_INTERACT", "INTERACT: Q OR LEFT BUTTON", D::kActionFirst, D::kActionFirst,
         {{"Q", kKeyboard, 20}, {"LEFT BUTTON", kMouse, 32}}},
        {"MAC_INVENTORY", "ITEM WHEEL: I OR SPACE", D::kActionFirst + 2, D::kActionFirst + 2,
         {{"I", kKeyboard, 12}, {"SPACE", kKeyboard, 44}}},
        {"MAC_DIALOGUE", "DIALOGUE: 1 TO 4, E SKIPS A LINE", D::kActionFirst + 1, D::kActionFirst + 1,
         {{"E", kKeyboard, 8}}},
        {"MAC_COLLECTIBLES", "COLLECTIBLES: RETURN", D::kActionFirst + 3, D::kActionFirst + 3,
         {{"RETURN", kKeyboard, 40}}},
        {"MAC_PAUSE", "PAUSE: ESCAPE", D::kActionFirst + 4, D::kActionFirst + 4, {{"ESCAPE", kKeyboard, 41}}},
    };
    for (const auto& line : lines)
    {
        EXPECT_EQ(text(line.m_pcString), line.m_pcText);
        for (const Key& key : line.m_Keys)
            EXPECT_TRUE(IsBound(bindings, key, line.m_uiFirst, line.m_uiLast))
                << line.m_pcString << ": " << key.m_pcName << " is bound to something else";
    }
    // The look line names the mouse, whose axes the look entries read.
    EXPECT_EQ(text("MAC_LOOK"), "LOOK: MOVE THE MOUSE");
    bool bMouseLooks = false;
    for (const auto& rBlock : bindings.bindings)
        for (uint32_t e = D::kLookFirst; e < D::kActionFirst; ++e)
            bMouseLooks |= rBlock[e].device == kMouse && rBlock[e].analog == 1;
    EXPECT_TRUE(bMouseLooks);
}
