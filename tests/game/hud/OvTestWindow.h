#pragma once
// The window a screen test's pointer moves in: its size in the video mode, the
// UI's horizontal stretch that its aspect gives (the layout is 1280 x 720), the
// window pixel where a layout point is drawn, and where an element of a written
// package is drawn.
#include <cstdint>
#include <string>

#include "core/OvStringIdHash.h"
#include "platform/CocoaGame.h"
#include "tools/pack/OvUiScreenPackage.h"
#include "ui/CLayoutView.h"
#include "ui/SceneManager.h"

inline void OvUseTestWindow(int32_t iWidth, int32_t iHeight)
{
    CocoaGame_GetVideoConfig()->mode = CocoaGameVideoMode{iWidth, iHeight, 32};
    GetUiLayoutView().m_fUiScale = (1280.0f / 720.0f) / (float(iWidth) / float(iHeight));
}

// The window pixel, from the top left, under a layout point.
inline void OvLayoutToWindow(float fX, float fY, int32_t* piX, int32_t* piYFromTop)
{
    const auto& mode = CocoaGame_GetVideoConfig()->mode;
    const float fScale = GetUiLayoutView().m_fUiScale;
    *piX = int32_t(((fX - 640.0f) * fScale + 640.0f) / 1280.0f * float(mode.width) + 0.5f);
    *piYFromTop = int32_t(fY / 720.0f * float(mode.height) + 0.5f);
}

// The middle of an element as the written package draws it: a text's measured
// width (a font unit is a layout pixel) and half a line down, a quad's
// rectangle. False when the package or the scene lacks it.
inline bool OvDrawnMiddle(const OvUiScreenDesc& rDesc, const char* pcPath, float* pfX, float* pfY)
{
    for (const OvUiScreenElement& r : rDesc.m_Elements)
    {
        if (r.m_Path != pcPath)
            continue;
        if (r.m_Kind != "TEXT")
        {
            *pfX = r.m_fX + r.m_fWidth * 0.5f;
            *pfY = r.m_fY + r.m_fHeight * 0.5f;
            return true;
        }
        const int32_t iWidth = SceneManager::Get().MeasureTextObject(StringIdHash(pcPath));
        *pfX = r.m_fX + float(iWidth) * 0.5f;
        *pfY = r.m_fY + float(OvUiScreenLineHeight(r.m_uiFont)) * 0.5f;
        return iWidth > 0;
    }
    return false;
}
