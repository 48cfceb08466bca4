#pragma once
// The help screen's vocabulary: the ids of its element paths, key-frame labels
// and string names, computed once at program start so that a layout exported
// with these names is found before any screen is constructed, and the two
// buttons its Init creates (back and next on the tutorial pop-up).
//
// Thread: read-only after start-up. Errors: none.
#include <cstdint>

namespace StarwakeHelp
{
// Scene and layout.
extern const uint32_t SCENE;                 // "HELP"
inline constexpr char LAYOUT_PATH[] = "Data/Common/VelaTool/Help/Help";
// Labels.
extern const uint32_t PRESS_START, PRESS_END, OFF, ON, LOOP_START, LOOP_END, ANIMIN_START, ANIMIN_END;
// The help screen's own elements.
extern const uint32_t SCREENTITLE, HILITE, ANIM_FLASHES;
// The overlay's tutorial pop-up.
extern const uint32_t STRING_TUT[3], POPUP_TUTS, HEADER_TUTORIALS, BTN_TUTORIALS[2], STRING_BTN_TUTORIALS[2],
    IMG_TUT[3], TUT_INFO_PANELS[3], END_INFO, TUT_INFO;
// Button captions.
extern const uint32_t CAPTION_OK, CAPTION_CANCEL, CAPTION_YES, CAPTION_NO, CAPTION_TUT_NEXT, CAPTION_BACK;

// A button of the help screen: its element, its centre in layout pixels and its circle bound.
struct ButtonRecord
{
    uint32_t m_uiElementId;
    float m_fX, m_fY, m_fHalfSide;   // the square face: centre and half its side
};
// Back (control 0) and next (control 1).
extern const ButtonRecord BUTTONS[2];

// Every id with its name, for checking the table against the hash.
struct NamedId
{
    const char* m_pcName;
    const uint32_t* m_puiId;
};
const NamedId* GetNamedIds(uint32_t* puiCount);
}  // namespace StarwakeHelp
