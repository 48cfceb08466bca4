/*
 * Builds in memory the screen description and the component-type XML of a circuit board of 18
 * columns by 12 rows. The description is a tree joined by path strings: a parent lists its
 * children's paths, while the elements themselves lie in one flat list. Geometry comes from the
 * pitch, and textures are solid colours registered by name. Both public functions read the same
 * type list, so an image named in the XML's image or on field also has a texture in the package.
 * They share no mutable state and can be called in either order.
 */
#include "tools/pack/OvUiCircuitPackage.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
// Indexed together with kRowColours: entry c here names the texture and entry c there colours it,
// so both must keep the same order.
const char* const kColourWords[6] = {"blank", "blu", "gre", "pur", "red", "yel"};
const uint32_t kRowColours[6] = {0xFF8A8A8Au, 0xFF2F6BFFu, 0xFF2FD04Au, 0xFFA845E8u, 0xFFE83A3Au, 0xFFE8D23Au};
// The order matters: the screen builder picks out the starts and ends by index (0 to 4, 11 and
// 12), so a word inserted or moved here must be matched there.
const char* const kPieceWords[23] = {
    "start01", "start02_horiz", "start02_vert", "end_horiz", "end_vert", "horiz", "vert", "bl", "br", "tl", "tr",
    "start_exposed_horiz", "start_exposed_vert", "fuse_horiz", "fuse_vert", "fuse_connected_horiz",
    "fuse_connected_vert", "fuse_connected_corner_horizdownleft", "fuse_connected_corner_horizdownright",
    "fuse_connected_corner_horizupleft", "fuse_connected_corner_horizupright", "fuse_connected_corner_vertdown",
    "fuse_connected_corner_vertup"};

// Wire ends drawn lighter than the wire between them.
uint32_t Lighter(uint32_t uiColour)
{
    // Alpha is carried over untouched; the loop moves each colour channel half of its remaining
    // way to 255. For example 0x2F (47) gains 208 / 2 = 104 and becomes 151, and 255 stays 255, so
    // no channel spills into the next.
    uint32_t uiOut = uiColour & 0xFF000000u;
    for (int iShift = 0; iShift < 24; iShift += 8)
    {
        const uint32_t c = (uiColour >> iShift) & 0xFFu;
        uiOut |= ((c + (255u - c) / 2u) & 0xFFu) << iShift;
    }
    return uiOut;
}

std::string Two(int32_t i)
{
    char ac[8];
    std::snprintf(ac, sizeof(ac), "%02d", int(i));
    return ac;
}
}  // namespace

OvUiScreenDesc OvMakeCircuitScreenDesc(const std::vector<OvCircuitTypeDesc>& types, int32_t iPitch)
{
    OvUiScreenDesc desc;
    desc.m_Scene = "MINIGAME_CIRCUIT";
    const float p = float(iPitch);
    OvUiScreenElement root = OvUiElement("MINIGAME_CIRCUIT\\ROOT", "GROP");
    // The panel reaches 24 pixels past the grid on each side, hence the 48 added to both sizes: at
    // pitch 36 it is 696 by 480.
    OvUiScreenElement panel = OvUiQuad("MINIGAME_CIRCUIT\\PANEL", 346.0f - 24.0f, 168.0f - 24.0f, 18.0f * p + 48.0f,
                                       12.0f * p + 48.0f, 0xFF101820u, 80);
    root.m_Children.push_back(panel.m_Path);
    desc.m_Elements.push_back(panel);
    for (int32_t x = 0; x < 18; ++x)
    {
        OvUiScreenElement column =
            OvUiElement(("MINIGAME_CIRCUIT\\COL_" + Two(x + 1)).c_str(), "GROP", 346.0f + float(x) * p, 168.0f);
        for (int32_t y = 0; y < 12; ++y)
        {
            // The path gives the column first, then the row, both counted from 1. The x is 0
            // because the column group already carries the horizontal offset: at pitch 36, "03_02"
            // sits at y 36 in a group at x 418.
            OvUiScreenElement cell = OvUiQuad("MINIGAME_CIRCUIT\\" + Two(x + 1) + "_" + Two(y + 1), 0.0f,
                                              float(y) * p, p, p, 0xFF28323Cu, 50);
            cell.m_bCentrePivot = true;
            cell.m_Texture = "empty_sq.tga";
            column.m_Children.push_back(cell.m_Path);
            desc.m_Elements.push_back(cell);
        }
        root.m_Children.push_back(column.m_Path);
        desc.m_Elements.push_back(column);
    }
    // Starts on the first cell with a margin of 13 pixels all round: 333 is 346 - 13, 155 is 168 -
    // 13, and 26 is twice the margin.
    OvUiScreenElement marker =
        OvUiQuad("MINIGAME_CIRCUIT\\GRID_MARKER", 333.0f, 155.0f, p + 26.0f, p + 26.0f, 0x50FFFFFFu, 40);
    root.m_Children.push_back(marker.m_Path);
    desc.m_Elements.push_back(marker);
    // The root goes in only now because push_back copies it; children added to the local
    // afterwards would be lost.
    desc.m_Elements.push_back(root);
    desc.m_Roots = {root.m_Path};

    std::set<std::string> named;
    // Skips empty names and keeps the first colour given for a name, so the order of the calls
    // below decides which one wins.
    auto texture = [&](const std::string& name, uint32_t uiColour) {
        if (!name.empty() && named.insert(name).second)
            desc.m_Textures.emplace_back(name, uiColour);
    };
    texture("empty_sq.tga", 0xFF28323Cu);
    texture("empty.png", 0xFF28323Cu);
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t k = 0; k < 23; ++k)
        {
            // Indices 0 to 4 are the start and end pieces, 11 and 12 the exposed starts; these get
            // the lighter colour.
            const bool bEnd = k <= 4 || k == 11 || k == 12;
            texture(std::string("wire_") + kColourWords[c] + "_" + kPieceWords[k] + ".tga",
                    bEnd ? Lighter(kRowColours[c]) : kRowColours[c]);
        }
    texture("fuse_01.tga", 0xFFFFA020u);
    texture("fuse_02.tga", 0xFFFF6010u);
    texture("fuse_blown.tga", 0xFF402010u);
    texture("fuse_01_vert.tga", 0xFFFFA020u);
    texture("fuse_02_vert.tga", 0xFFFF6010u);
    texture("fuse_blown_vert.tga", 0xFF402010u);
    // A sensor at rest is cool (its idle blink two blues); only a tripped one
    // glows hot as it pops, and keeps glowing.
    texture("heatsensor.tga", OV_CIRCUIT_SENSOR_COOL);
    texture("heatsensor_on.tga", OV_CIRCUIT_SENSOR_COOL_ON);
    texture("heatsensor_pop01.tga", 0xFFFF9040u);
    texture("heatsensor_pop.tga", 0xFFFFFF80u);
    texture("heatsensor_pop03.tga", 0xFFFFC060u);
    texture("heatsensor_blown.tga", OV_CIRCUIT_SENSOR_BLOWN);
    // Types come last, so an image that reuses a built-in name keeps the built-in colour, and of
    // two types sharing an image the first sets it. Types without an "on" picture pass an empty
    // name, which is skipped.
    for (const OvCircuitTypeDesc& rType : types)
    {
        texture(rType.m_Image, rType.m_uiColour);
        texture(rType.m_On, rType.m_uiOnColour);
    }
    return desc;
}

std::string OvMakeCircuitDataXml(const std::vector<OvCircuitTypeDesc>& types)
{
    // Collects the distinct categories in order of first appearance, which becomes their order in
    // the file. Types listed as LED, Sensor, LED give two blocks, the first holding both LEDs in
    // their given order.
    std::vector<std::string> categories;
    for (const OvCircuitTypeDesc& rType : types)
        if (std::find(categories.begin(), categories.end(), rType.m_Category) == categories.end())
            categories.push_back(rType.m_Category);
    std::string text = "<?xml version=\"1.0\"?>\n<CircuitEditor>\n  <ComponentTypes>\n";
    // An empty value leaves its tag out altogether, so a type carries only the fields of its
    // category; width and height are numbers and are therefore always written.
    auto field = [&](const char* pcName, const std::string& value) {
        if (!value.empty())
            text += "        <" + std::string(pcName) + ">" + value + "</" + pcName + ">\n";
    };
    for (const std::string& category : categories)
    {
        text += "    <Category>\n      <name>" + category + "</name>\n      <Components>\n";
        for (const OvCircuitTypeDesc& rType : types)
        {
            if (rType.m_Category != category)
                continue;
            text += "       <Component>\n";
            field("name", rType.m_Name);
            field("width", std::to_string(rType.m_iWidth));
            field("height", std::to_string(rType.m_iHeight));
            field("image", rType.m_Image);
            field("on", rType.m_On);
            field("idle", rType.m_Idle);
            field("fail", rType.m_Fail);
            field("bridgeType", rType.m_BridgeType);
            field("anim", rType.m_Anim);
            text += "       </Component>\n";
        }
        text += "      </Components>\n    </Category>\n";
    }
    text += "  </ComponentTypes>\n</CircuitEditor>\n";
    return text;
}
