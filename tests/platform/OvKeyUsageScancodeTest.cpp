// The overlay's fly camera and hot keys name keys by USB HID usage; on this
// platform the keyboard reports SDL scancodes, which must be the same numbers.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

// Sets two separately written numbers for each key side by side. SDL bases its scancodes on the
// USB HID keyboard usage page, so they must agree; a difference would make a shortcut answer to
// another key. Only keys listed in the table are checked, so a newly used key needs its own row.
TEST(OvKeyUsageScancodeTest, EveryOverlayKeyUsageIsTheSdlScancodeOfThatKey)
{
    struct Key
    {
        // This has to stay a literal. Taken from the SDL constant, it would agree with it whatever
        // its value.
        uint32_t m_uiUsage;
        SDL_Scancode m_eScancode;
        const char* m_pcName;
    };
    // Letters run in order from A at 0x04, so W, the 23rd, is 0x04 + 22 = 0x1A. Digits start with
    // 1 at 0x1E, so 5 is 0x22. The keypad starts with 1 at 0x59 and puts 0 after 9, at 0x62.
    const Key aKeys[] = {
        {0x04, SDL_SCANCODE_A, "A"},           {0x06, SDL_SCANCODE_C, "C"},
        {0x07, SDL_SCANCODE_D, "D"},           {0x09, SDL_SCANCODE_F, "F"},
        {0x0A, SDL_SCANCODE_G, "G"},           {0x0F, SDL_SCANCODE_L, "L"},
        {0x10, SDL_SCANCODE_M, "M"},           {0x13, SDL_SCANCODE_P, "P"},
        {0x15, SDL_SCANCODE_R, "R"},           {0x16, SDL_SCANCODE_S, "S"},
        {0x17, SDL_SCANCODE_T, "T"},           {0x18, SDL_SCANCODE_U, "U"},
        {0x19, SDL_SCANCODE_V, "V"},           {0x1A, SDL_SCANCODE_W, "W"},
        {0x1B, SDL_SCANCODE_X, "X"},           {0x1C, SDL_SCANCODE_Y, "Y"},
        {0x1E, SDL_SCANCODE_1, "1"},           {0x22, SDL_SCANCODE_5, "5"},
        {0x28, SDL_SCANCODE_RETURN, "Return"}, {0x2A, SDL_SCANCODE_BACKSPACE, "Backspace"},
        {0x2D, SDL_SCANCODE_MINUS, "minus"},   {0x2E, SDL_SCANCODE_EQUALS, "equals"},
        {0x32, SDL_SCANCODE_NONUSHASH, "#"},   {0x33, SDL_SCANCODE_SEMICOLON, "semicolon"},
        {0x3A, SDL_SCANCODE_F1, "F1"},         {0x3B, SDL_SCANCODE_F2, "F2"},
        {0x3C, SDL_SCANCODE_F3, "F3"},         {0x3D, SDL_SCANCODE_F4, "F4"},
        {0x3E, SDL_SCANCODE_F5, "F5"},         {0x3F, SDL_SCANCODE_F6, "F6"},
        {0x40, SDL_SCANCODE_F7, "F7"},         {0x41, SDL_SCANCODE_F8, "F8"},
        {0x42, SDL_SCANCODE_F9, "F9"},         {0x43, SDL_SCANCODE_F10, "F10"},
        {0x44, SDL_SCANCODE_F11, "F11"},       {0x4A, SDL_SCANCODE_HOME, "Home"},
        {0x4B, SDL_SCANCODE_PAGEUP, "PageUp"}, {0x4E, SDL_SCANCODE_PAGEDOWN, "PageDown"},
        {0x4F, SDL_SCANCODE_RIGHT, "Right"},   {0x50, SDL_SCANCODE_LEFT, "Left"},
        {0x51, SDL_SCANCODE_DOWN, "Down"},     {0x52, SDL_SCANCODE_UP, "Up"},
        {0x56, SDL_SCANCODE_KP_MINUS, "KP-"},  {0x57, SDL_SCANCODE_KP_PLUS, "KP+"},
        {0x59, SDL_SCANCODE_KP_1, "KP1"},      {0x5E, SDL_SCANCODE_KP_6, "KP6"},
        {0x5F, SDL_SCANCODE_KP_7, "KP7"},      {0x60, SDL_SCANCODE_KP_8, "KP8"},
        {0x62, SDL_SCANCODE_KP_0, "KP0"},      {0xE0, SDL_SCANCODE_LCTRL, "LCtrl"},
        {0xE1, SDL_SCANCODE_LSHIFT, "LShift"}, {0xE2, SDL_SCANCODE_LALT, "LAlt"},
        {0xE4, SDL_SCANCODE_RCTRL, "RCtrl"},   {0xE5, SDL_SCANCODE_RSHIFT, "RShift"},
        {0xE6, SDL_SCANCODE_RALT, "RAlt"},
    };
    // A mismatch does not stop the loop, so one run names every wrong key.
    for (const Key& rKey : aKeys)
        EXPECT_EQ(rKey.m_uiUsage, uint32_t(rKey.m_eScancode)) << rKey.m_pcName;
}
