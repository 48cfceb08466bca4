#pragma once
// The player's brightness and contrast levels, applied by the window layer as a
// last pass over the finished window picture (menus and game alike), since the
// display's gamma ramp cannot be set on every platform. Each level runs 0..5;
// level 3 is the unchanged picture and costs nothing (no pass is drawn).
// Brightness adds OV_PICTURE_BRIGHTNESS_STEP per level; contrast scales the
// distance from mid grey by OV_PICTURE_CONTRAST_STEP per level:
//     out = (in - 0.5) * scale + 0.5 + offset, clamped to 0..1.
//
// Ownership: nothing. Thread: the render thread, which owns the context.
// Errors: out-of-range levels are clamped; nothing is drawn without a size.
#include <cstdint>

inline constexpr int32_t OV_PICTURE_LEVEL_MAX = 5;
inline constexpr int32_t OV_PICTURE_LEVEL_NEUTRAL = 3;
inline constexpr float OV_PICTURE_BRIGHTNESS_STEP = 0.08f;
inline constexpr float OV_PICTURE_CONTRAST_STEP = 0.15f;

struct OvPictureLevels
{
    int32_t m_iBrightness = OV_PICTURE_LEVEL_NEUTRAL;
    int32_t m_iContrast = OV_PICTURE_LEVEL_NEUTRAL;

    // Both levels clamped to 0..5.
    static OvPictureLevels Clamped(int32_t iBrightness, int32_t iContrast);
    bool IsNeutral() const { return m_iBrightness == OV_PICTURE_LEVEL_NEUTRAL && m_iContrast == OV_PICTURE_LEVEL_NEUTRAL; }
    float Offset() const { return float(m_iBrightness - OV_PICTURE_LEVEL_NEUTRAL) * OV_PICTURE_BRIGHTNESS_STEP; }
    float Scale() const { return 1.0f + float(m_iContrast - OV_PICTURE_LEVEL_NEUTRAL) * OV_PICTURE_CONTRAST_STEP; }
    // What the pass makes of one channel value of 0..1.
    float Apply(float fValue) const;
};

// Draws the levels' pass over the colour of the frame buffer now bound, the
// whole iWidth x iHeight area; alpha is left as it is. Every GL state it
// changes is put back. Nothing at the neutral levels.
void OvDrawPictureLevels(const OvPictureLevels& levels, int32_t iWidth, int32_t iHeight);
