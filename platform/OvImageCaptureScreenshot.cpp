// Screenshots through the image capture manager: the frame the renderer reads
// back, written as a PNG file.
#include "platform/OvImageCaptureManagerBase.h"
#include "runtime/OvPngWriter.h"

namespace
{
OvFrameReader g_pfnFrameReader = nullptr;
}  // namespace

void OvImageCaptureManagerBase::SetFrameReader(OvFrameReader pfnReader)
{
    g_pfnFrameReader = pfnReader;
}

bool OvImageCaptureManagerBase::CaptureFrame(OvCapturedFrame& rFrame)
{
    rFrame = OvCapturedFrame{};
    return g_pfnFrameReader && g_pfnFrameReader(rFrame) && rFrame.m_uiWidth != 0 && rFrame.m_uiHeight != 0 &&
           rFrame.m_Pixels.size() == size_t(rFrame.m_uiWidth) * rFrame.m_uiHeight * 4;
}

bool OvImageCaptureManagerBase::SaveScreenshot(const char* pcPath, std::string* pError)
{
    OvCapturedFrame frame;
    if (!pcPath || !pcPath[0])
    {
        if (pError)
            *pError = "screenshot: no file name";
        return false;
    }
    if (!CaptureFrame(frame))
    {
        if (pError)
            *pError = std::string("screenshot ") + pcPath + ": no frame to read";
        return false;
    }
    // The window has no use for its alpha: RGB keeps the file smaller.
    std::vector<uint8_t> rgb;
    rgb.reserve(frame.m_Pixels.size() / 4 * 3);
    for (size_t i = 0; i + 3 < frame.m_Pixels.size(); i += 4)
    {
        const auto first = frame.m_Pixels.begin() + std::ptrdiff_t(i);
        rgb.insert(rgb.end(), first, first + 3);
    }
    OvPngPicture picture;
    picture.m_uiWidth = frame.m_uiWidth;
    picture.m_uiHeight = frame.m_uiHeight;
    picture.m_uiChannels = 3;
    picture.m_bBottomUp = true;
    picture.m_pPixels = rgb.data();
    picture.m_uiSize = rgb.size();
    return OvWritePng(pcPath, picture, pError);
}
