/*
 * Defines the help screen's hashed ids, the two button records built from them, and a table that
 * pairs each id with its source text. The header's extern declarations give these constants
 * external linkage, which a namespace-scope const would otherwise lack, so the include must stay.
 * BUTTONS copies id values and therefore depends on the order of definition, while the name table
 * holds addresses and reads no id.
 */
#include "game/frontend/Starwake_HelpIds.h"

#include <iterator>

#include "core/OvStringIdHash.h"

namespace StarwakeHelp
{
const uint32_t SCENE = StringIdHash("HELP");
const uint32_t PRESS_START = StringIdHash("PRESS_START");
const uint32_t PRESS_END = StringIdHash("PRESS_END");
const uint32_t OFF = StringIdHash("OFF");
const uint32_t ON = StringIdHash("ON");
const uint32_t SCREENTITLE = StringIdHash("HELP\\SCREENTITLE");
const uint32_t HILITE = StringIdHash("HELP\\HILITE");
const uint32_t ANIM_FLASHES = StringIdHash("HELP\\ANIM_FLASHES");
const uint32_t LOOP_START = StringIdHash("LOOP_START");
const uint32_t LOOP_END = StringIdHash("LOOP_END");
const uint32_t ANIMIN_START = StringIdHash("ANIMIN_START");
const uint32_t ANIMIN_END = StringIdHash("ANIMIN_END");
// Index 0 belongs to the name ending in 01. The text, picture and panel arrays share this index,
// so one item of a page uses the same i in all three.
const uint32_t STRING_TUT[3] = {StringIdHash("POPUP\\STRING_TUT01"), StringIdHash("POPUP\\STRING_TUT02"),
                                StringIdHash("POPUP\\STRING_TUT03")};
const uint32_t POPUP_TUTS = StringIdHash("POPUP\\POPUP_TUTS");
const uint32_t HEADER_TUTORIALS = StringIdHash("POPUP\\HEADER_TUTORIALS");
// Index 0 is back and index 1 is next, the same order as the caption elements below, BUTTONS and
// the screen's Control values; reordering one means reordering all.
const uint32_t BTN_TUTORIALS[2] = {StringIdHash("POPUP\\BTN01_TUTORIALS"), StringIdHash("POPUP\\BTN02_TUTORIALS")};
const uint32_t STRING_BTN_TUTORIALS[2] = {StringIdHash("POPUP\\STRING_BTN01_TUTORIALS"),
                                          StringIdHash("POPUP\\STRING_BTN02_TUTORIALS")};
const uint32_t IMG_TUT[3] = {StringIdHash("POPUP\\IMG_TUT01"), StringIdHash("POPUP\\IMG_TUT02"),
                             StringIdHash("POPUP\\IMG_TUT03")};
const uint32_t TUT_INFO_PANELS[3] = {StringIdHash("POPUP\\TUT01_INFO"), StringIdHash("POPUP\\TUT02_INFO"),
                                     StringIdHash("POPUP\\TUT03_INFO")};
const uint32_t CAPTION_OK = StringIdHash("OK");
const uint32_t CAPTION_CANCEL = StringIdHash("CANCEL");
const uint32_t CAPTION_YES = StringIdHash("YES");
const uint32_t CAPTION_NO = StringIdHash("NO");
const uint32_t CAPTION_TUT_NEXT = StringIdHash("TUT_NEXT");
const uint32_t CAPTION_BACK = StringIdHash("BACK");
const uint32_t END_INFO = StringIdHash("POPUP\\END_INFO");
const uint32_t TUT_INFO = StringIdHash("POPUP\\TUT_INFO");

// Must stay below BTN_TUTORIALS, whose values it copies: higher up it would still compile, but
// could pick up zeros if the hashes are computed at start-up. Each face is 105 pixels wide, so
// back spans x 216.5 to 321.5 and next 939.5 to 1044.5.
const ButtonRecord BUTTONS[2] = {{BTN_TUTORIALS[0], 269.0f, 475.0f, 52.5f}, {BTN_TUTORIALS[1], 992.0f, 475.0f, 52.5f}};

namespace
{
// One row for each single id and each array element, 35 in all. A new id needs its own row here,
// with the very text that was hashed, or a check over the table will pass it by.
const NamedId kNamedIds[] = {
    {"HELP", &SCENE},
    {"PRESS_START", &PRESS_START},
    {"PRESS_END", &PRESS_END},
    {"OFF", &OFF},
    {"ON", &ON},
    {"HELP\\SCREENTITLE", &SCREENTITLE},
    {"HELP\\HILITE", &HILITE},
    {"HELP\\ANIM_FLASHES", &ANIM_FLASHES},
    {"LOOP_START", &LOOP_START},
    {"LOOP_END", &LOOP_END},
    {"ANIMIN_START", &ANIMIN_START},
    {"ANIMIN_END", &ANIMIN_END},
    {"POPUP\\STRING_TUT01", &STRING_TUT[0]},
    {"POPUP\\STRING_TUT02", &STRING_TUT[1]},
    {"POPUP\\STRING_TUT03", &STRING_TUT[2]},
    {"POPUP\\POPUP_TUTS", &POPUP_TUTS},
    {"POPUP\\HEADER_TUTORIALS", &HEADER_TUTORIALS},
    {"POPUP\\BTN01_TUTORIALS", &BTN_TUTORIALS[0]},
    {"POPUP\\BTN02_TUTORIALS", &BTN_TUTORIALS[1]},
    {"POPUP\\STRING_BTN01_TUTORIALS", &STRING_BTN_TUTORIALS[0]},
    {"POPUP\\STRING_BTN02_TUTORIALS", &STRING_BTN_TUTORIALS[1]},
    {"POPUP\\IMG_TUT01", &IMG_TUT[0]},
    {"POPUP\\IMG_TUT02", &IMG_TUT[1]},
    {"POPUP\\IMG_TUT03", &IMG_TUT[2]},
    {"POPUP\\TUT01_INFO", &TUT_INFO_PANELS[0]},
    {"POPUP\\TUT02_INFO", &TUT_INFO_PANELS[1]},
    {"POPUP\\TUT03_INFO", &TUT_INFO_PANELS[2]},
    {"OK", &CAPTION_OK},
    {"CANCEL", &CAPTION_CANCEL},
    {"YES", &CAPTION_YES},
    {"NO", &CAPTION_NO},
    {"TUT_NEXT", &CAPTION_TUT_NEXT},
    {"BACK", &CAPTION_BACK},
    {"POPUP\\END_INFO", &END_INFO},
    {"POPUP\\TUT_INFO", &TUT_INFO},
};
}  // namespace

// The table has no end marker, so a caller needs the count to walk it; a null puiCount is accepted
// and skipped. The pointer refers to static storage and must not be freed.
const NamedId* GetNamedIds(uint32_t* puiCount)
{
    if (puiCount)
        *puiCount = uint32_t(std::size(kNamedIds));
    return kNamedIds;
}
}  // namespace StarwakeHelp
