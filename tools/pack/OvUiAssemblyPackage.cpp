/*
 * Builds the assembly maze's screen description in one pass. Each element goes into a flat list,
 * and the tree is made only of the paths held in m_Children, so an element and its parent's list
 * must agree on the path. The root group collects its children while the rest is built and is
 * placed first at the end. Maze, glow and pulse rings share the centre 640, 360.
 */
#include "tools/pack/OvUiAssemblyPackage.h"

#include <cmath>
#include <string>

namespace
{
const std::string kScene = "MINIGAME_VORKAN_AS";

std::string Path(const char* pcName)
{
    return kScene + "\\" + pcName;
}

// Drawn back to front: a higher priority is drawn first.
constexpr uint32_t kBackdropPriority = 90, kMazePriority = 80, kGlowPriority = 79, kObjectPriority = 70,
                   kHolePriority = 60, kPulsePriority = 40, kItemPriority = 30, kLightPriority = 20;

// Ring radii, outermost first, and the pulse elements of each ring.
constexpr float kRingRadius[4] = {247.0f, 180.0f, 114.0f, 50.0f};
// Indexed together with kRingRadius. The numbers count from the inside, so the outermost ring,
// 247, is "04".
const char* const kPulseNumbers[4] = {"04", "03", "02", "01"};
constexpr float kPulseSize = 14.0f;
}  // namespace

OvUiScreenDesc OvMakeAssemblyScreenDesc()
{
    OvUiScreenDesc desc;
    desc.m_Scene = kScene;
    OvUiScreenElement root = OvUiElement(Path("ROOT").c_str(), "GROP");
    std::vector<OvUiScreenElement> elements;
    // The element is copied, so its labels and children must be complete before the call. With
    // bRootChild false, the parent's m_Children has to name it instead.
    auto add = [&](const OvUiScreenElement& element, bool bRootChild) {
        elements.push_back(element);
        if (bRootChild)
            root.m_Children.push_back(element.m_Path);
    };

    add(OvUiQuad(Path("BACKDROP"), 0.0f, 0.0f, 1280.0f, 720.0f, 0xE0101418u, kBackdropPriority), true);
    OvUiScreenElement glow = OvUiElement(Path("MAZE_01_XL").c_str(), "GROP");
    glow.m_Labels = {OvUiLabel("GLOW_START", 0, 0xFFFFFFFFu), OvUiLabel("GLOW_END", 60, 0xFFFFFFFFu)};
    glow.m_Children = {Path("MAZE01_XL"), Path("MAZE01_GLOW_XL")};
    add(glow, true);
    // Centred on 640, 360 with a half width of 247, the outermost ring's radius. The glow reaches
    // 10 further on each side and, with the lower priority, is drawn over it.
    add(OvUiQuad(Path("MAZE01_XL"), 393.0f, 113.0f, 494.0f, 494.0f, 0xFF30384Au, kMazePriority), false);
    add(OvUiQuad(Path("MAZE01_GLOW_XL"), 383.0f, 103.0f, 514.0f, 514.0f, 0x40607090u, kGlowPriority), false);
    const char* const kObjects[3] = {"VORKANHEAD", "THRENIX", "COIL"};
    for (const char* pcObject : kObjects)
        add(OvUiQuad(Path(pcObject), 960.0f, 520.0f, 120.0f, 120.0f, 0xFF8090A0u, kObjectPriority), true);
    OvUiScreenElement light = OvUiQuad(Path("FINISH_LIGHT"), 815.0f, 205.0f, 120.0f, 120.0f, 0xFFFFF080u,
                                       kLightPriority);
    light.m_Labels = {OvUiLabel("ON_START", 0, 0x00FFFFFFu), OvUiLabel("ON_END", OV_ASSEMBLY_FINISH_END)};
    add(light, true);

    for (int32_t i = 1; i <= 3; ++i)
    {
        const std::string n = "0" + std::to_string(i);
        // The group and its picture have differently built names, TARGETOBJ_01 and TARGET01_BASE.
        // The socket is a plain quad directly under the root.
        OvUiScreenElement item = OvUiElement(Path(("TARGETOBJ_" + n).c_str()).c_str(), "GROP", 0.0f, 0.0f);
        const std::string picture = Path(("TARGET" + n + "_BASE").c_str());
        item.m_Children = {picture};
        add(item, true);
        add(OvUiQuad(picture, 0.0f, 0.0f, 32.0f, 32.0f, 0xFFFFFFFFu, kItemPriority), false);
        add(OvUiQuad(Path(("OBJ_HOLE_" + n).c_str()), 0.0f, 0.0f, 48.0f, 48.0f, 0xFFFFFFFFu, kHolePriority), true);
    }

    for (int32_t r = 0; r < 4; ++r)
    {
        const std::string n = kPulseNumbers[r];
        OvUiScreenElement arc = OvUiElement(Path(("PULSE" + n + "_XL").c_str()).c_str(), "GROP");
        // The end frame is included, giving 37 labels. Frame 36 is 360 degrees, the same place as
        // frame 0, so the loop closes without a jump; the ten-degree step and
        // OV_ASSEMBLY_PULSE_END must change together.
        for (uint32_t k = 0; k <= OV_ASSEMBLY_PULSE_END; ++k)
        {
            const float a = float(k) * 10.0f * 3.14159265f / 180.0f;
            const char* pcLabel = k == 0 ? "LOOP_START" : k == OV_ASSEMBLY_PULSE_END ? "LOOP_END" : "";
            OvUiScreenLabel label = OvUiLabel(pcLabel, k);
            label.m_bPlaced = true;
            // Starts at the top and runs clockwise, as y points down. Half the pulse size is taken
            // off to centre the element on the ring: frame 9 of the outermost ring gives x = 640 +
            // 247 - 7 = 880 and y = 353.
            label.m_fX = 640.0f + kRingRadius[r] * std::sin(a) - 0.5f * kPulseSize;
            label.m_fY = 360.0f - kRingRadius[r] * std::cos(a) - 0.5f * kPulseSize;
            arc.m_Labels.push_back(label);
        }
        // Only the underscore after PULSE tells the inner element's path from its group's.
        const std::string inner = Path(("PULSE_" + n + "_XL").c_str());
        const std::string halo = Path(("PULSE_" + n + "_GLOW_XL").c_str());
        arc.m_Children = {inner, halo};
        add(arc, true);
        add(OvUiQuad(inner, 0.0f, 0.0f, kPulseSize, kPulseSize, 0xFFFFFFFFu, kPulsePriority), false);
        // 22 x 22 around the 14 x 14 pulse; the priority one higher draws it first, behind the
        // pulse.
        add(OvUiQuad(halo, -4.0f, -4.0f, kPulseSize + 8.0f, kPulseSize + 8.0f, 0x80FFFFFFu, kPulsePriority + 1), false);
    }

    desc.m_Roots = {root.m_Path};
    // The root is copied here, so it must come after the last add has filled its children.
    desc.m_Elements.push_back(root);
    desc.m_Elements.insert(desc.m_Elements.end(), elements.begin(), elements.end());
    desc.m_Textures = {{"maze_xl01.tga", 0xFF2A3550u},
                       {"maze_xl02.tga", 0xFF35502Au},
                       {"maze_xl03.tga", 0xFF502A35u},
                       {"maze_xl04.tga", 0xFF2A5050u},
                       {"maze_xl05.tga", 0xFF50502Au},
                       {"electric_current.tga", 0xFF60C0FFu},
                       {"threnix_electric_current.tga", 0xFFA060FFu},
                       {"object_hole.tga", 0xFF101010u},
                       {"threnix_object_hole.tga", 0xFF201030u},
                       {"coil_object_hole.tga", 0xFF302010u},
                       {"head_targetobj_01.tga", 0xFFE0A040u},
                       {"threnix_targetobj_01.tga", 0xFFC060E0u},
                       {"threnix_targetobj_02.tga", 0xFF9040C0u},
                       {"coil_targetobj_01.tga", 0xFF40E080u},
                       {"coil_targetobj_02.tga", 0xFF30C060u},
                       {"coil_targetobj_03.tga", 0xFF20A040u},
                       {"vessix_targetobj_01.tga", 0xFFE04040u}};
    return desc;
}
