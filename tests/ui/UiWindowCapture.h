#pragma once
// The UI picture tests at the window's real size: the window set to a size as
// the player sets it (the platform layer and the window manager take it as the
// game's loop does), frames run, the last one read back whole as presented;
// and the box a colour covers in such a frame.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "render/gl/OvPictureTestFixture.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/OvPngWriter.h"

// A picture test's application whose window and back buffer open at a given
// size (the settings the player chose), in place of the small picture size.
template <class Base>
class UiSizedPictureApp : public OvPictureAppOf<Base>
{
public:
    UiSizedPictureApp(int32_t iWidth, int32_t iHeight) : m_iOpenWidth(iWidth), m_iOpenHeight(iHeight) {}
    void LoadSettings() override
    {
        OvPictureAppOf<Base>::LoadSettings();
        this->m_iWidth = m_iOpenWidth;
        this->m_iHeight = m_iOpenHeight;
    }

private:
    int32_t m_iOpenWidth, m_iOpenHeight;
};

// rFrame runs one game frame (its own updates and the windows' render)
// iFrames times, and the last frame presented in the window comes back.
inline OvCapturedFrame UiCaptureFrames(OvWindowManager& rWindows, const std::function<void()>& rFrame,
                                       int iFrames = 3)
{
    OvCapturedFrame window;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) {
            OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser));
        },
        &window);
    for (int i = 0; i < iFrames; ++i)
    {
        SDL_PumpEvents();
        CocoaGame_BeginRender();
        rWindows.Update();
        rFrame();
    }
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    return window;
}

// The same after the player has resized the window to iWidth x iHeight: the
// back buffer keeps its size and is stretched onto the window.
inline OvCapturedFrame UiShowWindowAt(OvWindowManager& rWindows, int iWidth, int iHeight,
                                      const std::function<void()>& rFrame, int iFrames = 3)
{
    SDL_SetWindowSize(CocoaGame_GetSDLWindow(), iWidth, iHeight);
    return UiCaptureFrames(rWindows, rFrame, iFrames);
}

// A captured pixel, x from the left and y from the top, as red, green, blue.
struct UiPixel
{
    int r = 0, g = 0, b = 0;
};
inline UiPixel UiPixelAt(const OvCapturedFrame& frame, int iX, int iY)
{
    const uint8_t* p = &frame.m_Pixels[(size_t(frame.m_uiHeight - 1 - uint32_t(iY)) * frame.m_uiWidth + size_t(iX)) * 4];
    return UiPixel{p[0], p[1], p[2]};
}
// Within iTolerance per channel.
inline bool UiNear(const UiPixel& a, uint32_t uiRgb, int iTolerance = 12)
{
    return std::abs(a.r - int((uiRgb >> 16) & 0xFF)) <= iTolerance &&
           std::abs(a.g - int((uiRgb >> 8) & 0xFF)) <= iTolerance && std::abs(a.b - int(uiRgb & 0xFF)) <= iTolerance;
}

// The pixels of a colour within a region of the frame (left, top, right and
// bottom inclusive, from the top); empty: iCount 0.
struct UiPixelBox
{
    int iLeft = 0, iTop = 0, iRight = -1, iBottom = -1, iCount = 0;
    int Width() const { return iCount ? iRight - iLeft + 1 : 0; }
    int Height() const { return iCount ? iBottom - iTop + 1 : 0; }
    void Add(int iX, int iY)
    {
        if (!iCount)
        {
            iLeft = iRight = iX;
            iTop = iBottom = iY;
        }
        iLeft = std::min(iLeft, iX);
        iRight = std::max(iRight, iX);
        iTop = std::min(iTop, iY);
        iBottom = std::max(iBottom, iY);
        ++iCount;
    }
};
inline UiPixelBox UiBoxOfColour(const OvCapturedFrame& frame, uint32_t uiRgb, int iLeft, int iTop, int iRight,
                                int iBottom, int iTolerance = 12)
{
    UiPixelBox box;
    iLeft = std::max(iLeft, 0);
    iTop = std::max(iTop, 0);
    iRight = std::min(iRight, int(frame.m_uiWidth) - 1);
    iBottom = std::min(iBottom, int(frame.m_uiHeight) - 1);
    for (int y = iTop; y <= iBottom; ++y)
        for (int x = iLeft; x <= iRight; ++x)
            if (UiNear(UiPixelAt(frame, x, y), uiRgb, iTolerance))
                box.Add(x, y);
    return box;
}

// With OV_TEST_PICTURE_DIR set, the frame goes there as a PNG for looking at.
inline void UiDumpFrame(const OvCapturedFrame& frame, const std::string& name)
{
    const char* pcFolder = std::getenv("OV_TEST_PICTURE_DIR");
    if (!pcFolder || !pcFolder[0] || frame.m_Pixels.empty())
        return;
    OvPngPicture picture;
    picture.m_uiWidth = frame.m_uiWidth;
    picture.m_uiHeight = frame.m_uiHeight;
    picture.m_uiChannels = 4;
    picture.m_bBottomUp = true;
    picture.m_pPixels = frame.m_Pixels.data();
    picture.m_uiSize = frame.m_Pixels.size();
    OvWritePng((std::filesystem::path(pcFolder) / (name + ".png")).string(), picture);
}
