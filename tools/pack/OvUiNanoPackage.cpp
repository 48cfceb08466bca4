/*
 * Builds the whole nano puzzle screen as one in-memory OvUiScreenDesc, with its pictures computed
 * texel by texel. Small helpers name, place and draw the parts, and OvMakeNanoScreenDesc appends
 * them to the description it returns. Parts are tied together by strings: groups list their
 * children's paths, and elements name their pictures and string entries, so both spellings of a
 * name have to change together. Ring positions are angles clockwise from the top, in coordinates
 * where y grows downward. Nothing is kept between calls.
 */
#include "tools/pack/OvUiNanoPackage.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

namespace
{
constexpr float kPi = 3.14159265f;
// Shared centre of the molecule rings and their radii; the catalyst ring.
constexpr float kRingX = 647.0f, kRingY = 367.0f;
constexpr float kRingRadii[2] = {162.0f, 130.0f};
// Placed so that the catalyst ring crosses the molecule rings: its positions 4 and 6 lie about 160
// pixels from the shared ring centre and position 5 about 128, close to the radii 162 and 130.
// Moving either ring pulls the meeting points off the molecule tracks.
constexpr float kCatalystX = 792.0f, kCatalystY = 222.0f, kCatalystRadius = 77.0f;
// The rule pictures index this table from 0 while the texture names count from 1, so colour 4 in a
// rule is the texture mol_colour05.tga.
constexpr uint32_t kColours[7] = {0xFFE03030u, 0xFF30C030u, 0xFF3060E0u, 0xFFE0D030u,
                                  0xFFC040E0u, 0xFF30D0D0u, 0xFFF08020u};
constexpr uint32_t kBombBody = 0xFF181818u, kBombShine = 0xFF707070u, kBombRing = 0xFFFF2828u,
                   kBombFuse = 0xFFD0B080u, kBombSpark = 0xFFFFF040u;

std::string Path(const std::string& name)
{
    return "MINIGAME_NANO\\" + name;
}

std::string Numbered(const char* pcFormat, unsigned uiNumber)
{
    char acBuffer[64];
    // The format has to hold one unsigned conversion to match the argument; a result over 63
    // characters would be cut.
    std::snprintf(acBuffer, sizeof(acBuffer), pcFormat, uiNumber);
    return acBuffer;
}

// A square quad of the side centred on (x, y).
OvUiScreenElement Square(const std::string& name, float fX, float fY, float fSide, uint32_t uiColour,
                         uint32_t uiPriority)
{
    return OvUiQuad(Path(name), fX - 0.5f * fSide, fY - 0.5f * fSide, fSide, fSide, uiColour, uiPriority);
}

OvUiScreenElement Group(const std::string& name, float fX, float fY)
{
    return OvUiElement(Path(name).c_str(), "GROP", fX, fY);
}

// A ring's track: a thin light circle on a clear square, stretched over the ring.
OvUiScreenPicture Track(const std::string& name, uint32_t uiColour)
{
    constexpr uint32_t kSize = OV_NANO_TRACK_TEXELS;
    OvUiScreenPicture picture{name, kSize, kSize, std::vector<uint32_t>(size_t(kSize) * kSize, 0u)};
    const float fMiddle = float(kSize) * 0.5f;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const float fX = float(x) + 0.5f - fMiddle, fY = float(y) + 0.5f - fMiddle;
            // Distance of the texel's centre from a circle of radius 62 in the 128-texel square.
            // Keeping those under 1.5 gives a line three texels thick that stays inside the
            // picture's edge at 64.
            const float fOff = std::fabs(std::sqrt(fX * fX + fY * fY) - (fMiddle - 2.0f));
            if (fOff < 1.5f)
                picture.m_Texels[size_t(y) * kSize + x] = uiColour;
        }
    return picture;
}

// A rules picture: one row per condition, colour swatches with the comparison
// between them ("<" and ">" as chevrons, "=" as two bars, "!=" crossed).
OvUiScreenPicture RulesPicture(const std::string& name, const std::vector<std::vector<int>>& rows)
{
    constexpr uint32_t kW = 256, kH = 128;
    OvUiScreenPicture picture{name, kW, kH, std::vector<uint32_t>(size_t(kW) * kH, 0xFF203040u)};
    // Drops texels outside the picture, so a long condition or many rows are clipped instead of
    // being written past the vector.
    const auto put = [&](int x, int y, uint32_t uiColour) {
        if (x >= 0 && y >= 0 && x < int(kW) && y < int(kH))
            picture.m_Texels[size_t(y) * kW + size_t(x)] = uiColour;
    };
    // At least one row is assumed, so that an empty list does not divide by zero. One row puts its
    // swatches at y 46; two rows are 64 high each and put them at 14 and 78.
    const int iRowHeight = int(kH) / std::max<int>(1, int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const int iTop = int(r) * iRowHeight + (iRowHeight - 36) / 2;
        int iX = 12;
        for (size_t i = 0; i < rows[r].size(); ++i)
        {
            // Even places hold colour numbers and odd places operators. A swatch advances 48 and
            // an operator 36, so a rule of three colours starts its cells at x 12, 60, 96, 144 and
            // 180 and ends at 216, within the 256 texels.
            if (i % 2 == 0)   // a colour
            {
                for (int y = 0; y < 36; ++y)
                    for (int x = 0; x < 36; ++x)
                        put(iX + x, iTop + y, x < 2 || y < 2 || x > 33 || y > 33 ? 0xFFFFFFFFu : kColours[rows[r][i] % 7]);
                iX += 48;
                continue;
            }
            const int iOperator = rows[r][i];   // 1 equal, 2 not equal, 3 greater, 5 less
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 24; ++x)
                {
                    // Each row away from the middle shifts the chevron's stroke by one texel: for
                    // 3 the tip is at x 22 and the ends at x 6, for 5 the tip is at x 2 and the
                    // ends at x 18.
                    const int iFromMiddle = std::abs(y - 18);
                    bool bInk = false;
                    if (iOperator == 3)
                        bInk = std::abs(x - (22 - iFromMiddle)) <= 2 && iFromMiddle <= 16;
                    else if (iOperator == 5)
                        bInk = std::abs(x - (2 + iFromMiddle)) <= 2 && iFromMiddle <= 16;
                    else
                    {
                        bInk = (std::abs(y - 12) <= 2 || std::abs(y - 24) <= 2) && x >= 2 && x <= 21;
                        if (iOperator == 2)
                            bInk = bInk || std::abs((x - 12) - (18 - y) / 2) <= 1;
                    }
                    if (bInk)
                        put(iX + x, iTop + y, 0xFFFFFFFFu);
                }
            iX += 36;
        }
    }
    return picture;
}

// The volatile molecule: a dark round body in a red warning ring, its fuse
// ending in a yellow spark, on a clear square, so that it reads as a bomb and
// never as one more colour.
OvUiScreenPicture BombPicture()
{
    constexpr uint32_t kSize = OV_NANO_BOMB_TEXELS;
    OvUiScreenPicture picture{"bomb.tga", kSize, kSize, std::vector<uint32_t>(size_t(kSize) * kSize, 0u)};
    const float fMiddle = float(kSize) * 0.5f;
    const float fCentreX = fMiddle - 1.5f, fCentreY = fMiddle + 1.5f, fBody = fMiddle * 0.62f;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const float fX = float(x) + 0.5f, fY = float(y) + 0.5f;
            const float fFromBody = std::hypot(fX - fCentreX, fY - fCentreY);
            // The fuse runs up and right from the body to the spark.
            const float fAlong = ((fX - fCentreX) - (fY - fCentreY)) * 0.70710678f;
            const float fAcross = ((fX - fCentreX) + (fY - fCentreY)) * 0.70710678f;
            // The spark's centre comes to about (27, 5) with radius 3.2, so it begins some 14.4
            // texels along the fuse. The fuse is drawn to 16, and the two overlap without a gap.
            const float fSpark = std::hypot(fX - (fCentreX + fMiddle * 0.78f), fY - (fCentreY - fMiddle * 0.78f));
            uint32_t& rTexel = picture.m_Texels[size_t(y) * kSize + x];
            // The tests run from the topmost layer down. The fuse has to come after the body and
            // its ring, because fAlong above 0 also holds inside the body, where the fuse would
            // otherwise leave a streak.
            if (fSpark < fMiddle * 0.2f)
                rTexel = kBombSpark;
            else if (fFromBody < fBody - 2.5f)
                rTexel = fFromBody < fBody * 0.3f && fX < fCentreX && fY < fCentreY ? kBombShine : kBombBody;
            else if (fFromBody < fBody + 1.0f)
                rTexel = kBombRing;
            else if (fAlong > 0.0f && fAlong < fMiddle && std::fabs(fAcross) < 1.5f)
                rTexel = kBombFuse;
        }
    return picture;
}

// Gives the element a colour cycle that repeats without a jump, as the last label holds the same
// colour as the first. It replaces any labels set before.
void AddLoop(OvUiScreenElement& rElement, uint32_t uiFrom, uint32_t uiTo, uint32_t uiLength)
{
    rElement.m_Labels = {OvUiLabel("LOOP_START", 0, uiFrom), OvUiLabel("", uiLength / 2, uiTo),
                         OvUiLabel("LOOP_END", uiLength, uiFrom)};
}
}  // namespace

// Groups are added after their children, once their child lists are complete, because add stores a
// copy and later changes to the local element would be lost. Higher priority numbers draw first:
// 95 for the background, 80 for the tracks, 40 for the molecules.
OvUiScreenDesc OvMakeNanoScreenDesc()
{
    OvUiScreenDesc d;
    d.m_Scene = "MINIGAME_NANO";
    // The path is copied to the roots before the element is moved away, since the move may leave
    // it empty. Elements reached through a parent's child list pass false.
    const auto add = [&](OvUiScreenElement element, bool bRoot = true) {
        if (bRoot)
            d.m_Roots.push_back(element.m_Path);
        d.m_Elements.push_back(std::move(element));
    };

    OvUiScreenElement background = OvUiQuad(Path("ENV_BG"), 0.0f, 0.0f, 1280.0f, 720.0f, 0xFFFFFFFFu, 95);
    background.m_Labels = {OvUiLabel("BG_LAB", 0, 0xFF142438u), OvUiLabel("BG_SKARN", 1, 0xFF381414u)};
    add(background);
    add(OvUiQuad(Path("GAMERULES"), 60.0f, 520.0f, 256.0f, 128.0f, 0xFFFFFFFFu, 60));
    OvUiScreenElement rulesTitle = OvUiText(Path("GAMERULES_TITLE"), 60.0f, 488.0f, 256.0f, "NANO_RULE", 55);
    add(rulesTitle);

    // The tracks the molecules and the catalysts run round; they stand still
    // behind the turning slots.
    const float afTracks[3][3] = {{kRingX, kRingY, kRingRadii[0]},
                                  {kRingX, kRingY, kRingRadii[1]},
                                  {kCatalystX, kCatalystY, kCatalystRadius}};
    const char* const apcTracks[3] = {"TRACK_OUTER", "TRACK_INNER", "TRACK_CATALYSTS"};
    for (int t = 0; t < 3; ++t)
    {
        // Scales the quad so that the drawn circle, not the picture's edge, falls on the ring. The
        // circle's radius is 62 of the 64 texels to the edge, so radius 162 needs a side of 324 x
        // 128 / 124, about 334.5. The 4 here is twice the inset used in Track.
        const float fSide = 2.0f * afTracks[t][2] * float(OV_NANO_TRACK_TEXELS) / float(OV_NANO_TRACK_TEXELS - 4);
        OvUiScreenElement track = Square(apcTracks[t], afTracks[t][0], afTracks[t][1], fSide, 0xFFFFFFFFu, 80);
        track.m_Texture = t < 2 ? "nano_track_molecules.tga" : "nano_track_catalysts.tga";
        add(track);
    }

    // Molecule rings: the slot groups sit round the ring group's origin, so the
    // ring's rotation carries them.
    for (unsigned r = 0; r < 2; ++r)
    {
        OvUiScreenElement ring = Group(Numbered("RING%02u", r + 1), kRingX, kRingY);
        for (unsigned j = 0; j < 12; ++j)
        {
            const std::string number = Numbered("%u", r + 1) + Numbered("%02u", j + 1);
            // Twelve slots, 30 degrees apart. Sine for x and minus cosine for y put slot 1 at the
            // top, at (0, -162) on the outer ring, and slot 4 at the right, at (162, 0).
            const float t = 30.0f * float(j) * kPi / 180.0f;
            OvUiScreenElement slot =
                Group("MOL_" + number, kRingRadii[r] * std::sin(t), -kRingRadii[r] * std::cos(t));
            // Three separate stretches of one timeline: frames 0 to 10 fade in, 20 to 40 explode
            // by way of orange at 26, and 50 to 70 pulse with the dimmest point at 60. Moving one
            // into another would mix their colours.
            slot.m_Labels = {OvUiLabel("ANIMIN_START", 0, 0x00FFFFFFu),
                             OvUiLabel("ANIMIN_END", OV_NANO_ANIMIN_END),
                             OvUiLabel("EXPLODE_START", OV_NANO_EXPLODE_START),
                             OvUiLabel("", OV_NANO_EXPLODE_START + 6, 0xFFFF8040u),
                             OvUiLabel("EXPLODE_END", OV_NANO_EXPLODE_END, 0x00FFFFFFu),
                             OvUiLabel("FLASHLOOP_START", 50),
                             OvUiLabel("", 60, 0xFFB0B0B0u),
                             OvUiLabel("FLASHLOOP_END", 70)};
            const std::string image = Path("TMOL_" + number);
            slot.m_Children = {image};
            ring.m_Children.push_back(slot.m_Path);
            // Turned about its centre, so that it stays upright on its slot
            // while the ring carries it round.
            OvUiScreenElement molecule = OvUiQuad(image, -12.0f, -12.0f, 24.0f, 24.0f, 0xFFFFFFFFu, 40);
            molecule.m_bCentrePivot = true;
            add(molecule, false);
            add(slot, false);
        }
        add(ring);
    }

    // The catalyst ring turns by label, 45 degrees a position.
    OvUiScreenElement catalysts = Group("CATALYSTS", kCatalystX, kCatalystY);
    // Nine labels for eight positions: POS09 at frame 64 is a full turn and looks the same as
    // POS01. It lets the step out of POS08 go on forwards from 315 to 360 degrees.
    for (unsigned s = 0; s < 9; ++s)
    {
        OvUiScreenLabel label = OvUiLabel(Numbered("POS%02u", s + 1).c_str(), s * OV_NANO_POSITION_FRAMES);
        label.m_fRotation = float(s) * 0.25f * kPi;
        catalysts.m_Labels.push_back(label);
    }
    for (unsigned k = 0; k < 8; ++k)
    {
        const float u = 45.0f * float(k) * kPi / 180.0f;
        OvUiScreenElement slot =
            Group(Numbered("CATALYST%02u", k + 1), kCatalystRadius * std::sin(u), -kCatalystRadius * std::cos(u));
        const std::string image = Path(Numbered("CAT%02u", k + 1));
        slot.m_Children = {image};
        catalysts.m_Children.push_back(slot.m_Path);
        add(OvUiQuad(image, -10.0f, -10.0f, 20.0f, 20.0f, 0xFFFFFFFFu, 40), false);
        add(slot, false);
    }
    add(catalysts);

    // Meeting points at catalyst slot positions 6, 5 and 4.
    for (unsigned t = 0; t < 3; ++t)
    {
        // Positions count from 0 at the top, so 6, 5 and 4 are 270, 225 and 180 degrees: about
        // (715, 222), (738, 276) and (792, 299). The points are not children of the catalyst ring,
        // so they stay put while it turns.
        const float u = 45.0f * float(6 - t) * kPi / 180.0f;
        OvUiScreenElement point = Square(Numbered("CAT_TARGET%02u", t + 1), kCatalystX + kCatalystRadius * std::sin(u),
                                         kCatalystY - kCatalystRadius * std::cos(u), 34.0f, 0xFFFFFFFFu, 45);
        // Both named stretches begin on the faint resting colour, so that starting one causes no
        // jump. The flash peaks at frame 7 and is back at rest by 14; the red is reached at 35.
        point.m_Labels = {OvUiLabel("", 0, 0x50FFFFFFu),
                          OvUiLabel("FLASH_START", OV_NANO_FLASH_START, 0x50FFFFFFu),
                          OvUiLabel("", OV_NANO_FLASH_START + 5, 0xFFFFFFFFu),
                          OvUiLabel("FLASH_END", OV_NANO_FLASH_START + 12, 0x50FFFFFFu),
                          OvUiLabel("TURNRED_START", OV_NANO_TURNRED_START, 0x50FFFFFFu),
                          OvUiLabel("TURNRED_END", OV_NANO_TURNRED_START + 15, 0xFFFF2020u)};
        add(point);
    }

    const uint32_t auiCentre[3] = {0xFF60A0FFu, 0xFFA0FF60u, 0xFFFF60A0u};
    for (unsigned c = 0; c < 3; ++c)
    {
        OvUiScreenElement centre = Square(Numbered("CENTREMOL_%02u", 6 + 2 * c), kRingX, kRingY, 56.0f, auiCentre[c], 50);
        // The three centres share one spot, and OFF is transparent, so one can show while the
        // others are held there. COMPLETE_START repeats the alpha of ON to carry on from the lit
        // state.
        centre.m_Labels = {OvUiLabel("OFF", 0, 0x00FFFFFFu),
                           OvUiLabel("ON", 5, 0x60FFFFFFu),
                           OvUiLabel("COMPLETE_START", OV_NANO_COMPLETE_START, 0x60FFFFFFu),
                           OvUiLabel("COMPLETE_END", OV_NANO_COMPLETE_END),
                           OvUiLabel("LOOP_START", 120),
                           OvUiLabel("", 130, 0xC0FFFFFFu),
                           OvUiLabel("LOOP_END", 140)};
        add(centre);
    }

    // The buttons cover their hit outlines.
    const float afButtons[2][4] = {{943.8f - 38.0f, 177.3f - 45.0f, 60.0f, 108.0f},
                                   {920.6f - 50.0f, 304.5f - 52.0f, 90.0f, 92.0f}};
    const char* const apcButtons[2] = {"BTN_TOP", "BTN_BTM"};
    for (unsigned b = 0; b < 2; ++b)
    {
        OvUiScreenElement button = OvUiQuad(Path(apcButtons[b]), afButtons[b][0], afButtons[b][1], afButtons[b][2],
                                            afButtons[b][3], 0xFFFFFFFFu, 55);
        // A press starts white and ends on the colour of BTN_ON, so going back to the lit state
        // shows no change.
        button.m_Labels = {OvUiLabel("BTN_OFF", 0, 0xFF505868u), OvUiLabel("BTN_ON", 5, 0xFF90A0C0u),
                           OvUiLabel("PRESS_START", 10, 0xFFFFFFFFu), OvUiLabel("PRESS_END", 18, 0xFF90A0C0u)};
        add(button);
        // What the button does, beside it.
        add(OvUiText(Path(std::string(apcButtons[b]) + "_TEXT"), afButtons[b][0] + afButtons[b][2] + 10.0f,
                     afButtons[b][1] + afButtons[b][3] * 0.5f - 12.0f, 150.0f, b == 0 ? "NANO_TURN_BACK" : "NANO_TURN_ON",
                     50));
    }

    // Ambient pieces: bars and chips (looped), dots, the logo and the strings.
    const char* const apcLooped[6] = {"ANIMBAR_SET01", "ANIMBAR_SET02", "ANIMBAR_SET03", "ANIMBAR_SET04",
                                      "CHIPS_RIGHT", "CHIPS_LEFT"};
    for (unsigned i = 0; i < 6; ++i)
    {
        OvUiScreenElement piece = OvUiQuad(Path(apcLooped[i]), 1040.0f + 36.0f * float(i % 4), 460.0f + 30.0f * float(i / 4),
                                           28.0f, 14.0f, 0xFFFFFFFFu, 70);
        // Lengths run from 30 to 60 frames, a different one for each piece, which keeps them from
        // pulsing in step.
        AddLoop(piece, 0xFF2040A0u, 0xFF60C0FFu, 30 + 6 * i);
        add(piece);
    }
    OvUiScreenElement dots = OvUiQuad(Path("BTM_DOTS"), 400.0f, 680.0f, 480.0f, 6.0f, 0xFFFFFFFFu, 70);
    AddLoop(dots, 0xFF304060u, 0xFF80A0D0u, 40);
    add(dots);
    OvUiScreenElement logo = Square("SKARNMANLOGO", 1180.0f, 70.0f, 60.0f, 0xFFFFFFFFu, 70);
    AddLoop(logo, 0xFF603030u, 0xFFC06060u, 60);
    add(logo);
    for (unsigned i = 0; i < 11; ++i)
    {
        OvUiScreenElement string =
            OvUiQuad(Path(Numbered("STRINGANIM%02u", i + 1)), 40.0f, 40.0f + 22.0f * float(i), 160.0f, 4.0f, 0xFFFFFFFFu, 70);
        AddLoop(string, 0xFF203020u, 0xFF60D060u, 24 + 4 * i);
        add(string);
    }

    for (unsigned c = 0; c < 7; ++c)
    {
        d.m_Textures.emplace_back(Numbered("mol_colour%02u.tga", c + 1), kColours[c]);
        d.m_Textures.emplace_back(Numbered("cat_colour%02u.tga", c + 1), kColours[c]);
    }
    d.m_Pictures.push_back(BombPicture());
    d.m_Pictures.push_back(Track("nano_track_molecules.tga", 0xA080A0C0u));
    d.m_Pictures.push_back(Track("nano_track_catalysts.tga", 0xA0C0A060u));
    // The presets' rules: easy and tutorial 4 > 6; medium 4 > 1 and 5 = 4;
    // hard 4 > 6 > 3 and 5 = 1 (operators as the game numbers them).
    const std::vector<std::vector<int>> aRules[4] = {
        {{4, 3, 6}}, {{4, 3, 1}, {5, 1, 4}}, {{4, 3, 6, 3, 3}, {5, 1, 1}}, {{4, 3, 6}}};
    // Names run from gamerules_game01.tga to gamerules_game04.tga in the order of the table, whose
    // first and fourth rules are the same.
    for (unsigned i = 0; i < 4; ++i)
        d.m_Pictures.push_back(RulesPicture(Numbered("gamerules_game%02u.tga", i + 1), aRules[i]));
    d.m_Strings = {{"NANO_RULE", "Rule: count of colours"},
                   {"NANO_TURN_BACK", "Turn back"},
                   {"NANO_TURN_ON", "Turn on"}};
    return d;
}
