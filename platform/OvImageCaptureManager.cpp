/*
 * Provides an image capture manager and a stand-alone dummy device that shows a still picture
 * instead of a camera image. When the manager creates its runtime data it adds the dummy. Opening
 * that device paints a small face from row masks into a pixel buffer and turns it into a texture
 * the device holds; closing it clears the texture.
 */
#include "platform/OvImageCaptureManager.h"

#include <vector>

#include "core/OV_RTTI.h"
#include "runtime/OvTextureCreateInterface.h"

// Typed as the node base because the RTTI record below receives its address; Get casts it back and
// answers null while it is empty.
OvNodeBase* OvImageCaptureManager::s_pInstance = nullptr;
OV_RTTI OvImageCaptureManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvImageCaptureManager",
                                      &OvImageCaptureManagerBase::s_Rtti, OvMakeClassId("OCMM"), 0, 216,
                                      &OvImageCaptureManager::s_pInstance, &OvNewObject<OvImageCaptureManager>);

namespace
{
// The face, one 16-bit mask per row, bit c for column c.
constexpr uint16_t Columns(std::initializer_list<int> columns)
{
    // Columns 6 to 9 give 0x40 + 0x80 + 0x100 + 0x200 = 0x3C0.
    uint16_t uiMask = 0;
    for (int c : columns)
        uiMask = uint16_t(uiMask | (1u << c));
    return uiMask;
}
constexpr uint16_t kRow0 = Columns({6, 7, 8, 9});
constexpr uint16_t kRow1 = Columns({4, 5, 10, 11});
constexpr uint16_t kRow2 = Columns({3, 12});
constexpr uint16_t kRow3 = Columns({2, 5, 10, 13});
constexpr uint16_t kRow5 = Columns({1, 14});
constexpr uint16_t kRow7 = Columns({1, 4, 11, 14});
constexpr uint16_t kRow10 = Columns({2, 6, 7, 8, 9, 13});
// Rows 3 and 4 hold the eyes, rows 7 to 10 the mouth; the last two rows stay blank.
constexpr uint16_t kFace[OV_CAPTURE_DUMMY_SIZE] = {kRow0, kRow1, kRow2, kRow3, kRow3, kRow5, kRow5, kRow7,
                                                   kRow7, kRow3, kRow10, kRow2, kRow1, kRow0, 0, 0};
}  // namespace

// --- OvImageCaptureDeviceDummy ----------------------------------------------------------------

bool OvImageCaptureDeviceDummy::IsFacePixel(uint32_t uiColumn, uint32_t uiRow)
{
    // The bounds are tested first, so the table index and the shift stay in range.
    return uiColumn < OV_CAPTURE_DUMMY_SIZE && uiRow < OV_CAPTURE_DUMMY_SIZE && ((kFace[uiRow] >> uiColumn) & 1u);
}

void OvImageCaptureDeviceDummy::Close()
{
    SetTexture(nullptr);
}

int OvImageCaptureDeviceDummy::Open()
{
    std::vector<uint8_t> pixels(OV_CAPTURE_DUMMY_SIZE * OV_CAPTURE_DUMMY_SIZE * 4);
    for (uint32_t uiRow = 0; uiRow < OV_CAPTURE_DUMMY_SIZE; ++uiRow)
    {
        for (uint32_t uiColumn = 0; uiColumn < OV_CAPTURE_DUMMY_SIZE; ++uiColumn)
        {
            uint8_t* p = &pixels[(uiRow * OV_CAPTURE_DUMMY_SIZE + uiColumn) * 4];
            const bool bSet = IsFacePixel(uiColumn, uiRow);
            // Light green on opaque black. The first and third bytes are equal, so red-blue order
            // does not matter.
            p[0] = bSet ? 127 : 0;
            p[1] = bSet ? 255 : 0;
            p[2] = bSet ? 127 : 0;
            p[3] = 255;
        }
    }
    m_iWidth = int32_t(OV_CAPTURE_DUMMY_SIZE);
    m_iHeight = int32_t(OV_CAPTURE_DUMMY_SIZE);
    m_iBitsPerPixel = 32;
    // Without this interface the device still opens, with its size set but no texture.
    OvTextureCreateInterface* pTextures = OvGetTextureCreateInterface();
    OvNodeBase* pTexture = pTextures ? pTextures->CreateTexture(OV_CAPTURE_DUMMY_TEXTURE, OV_CAPTURE_DUMMY_SIZE,
                                                                OV_CAPTURE_DUMMY_SIZE, 1, 0, pixels.data(), nullptr)
                                     : nullptr;
    SetTexture(pTexture);
    OvNodeBase::Release(pTexture);   // the device holds its own reference
    return 1;
}

// --- OvImageCaptureManager ----------------------------------------------------------------------

OvImageCaptureManager* OvImageCaptureManager::Get()
{
    return dynamic_cast<OvImageCaptureManager*>(s_pInstance);
}

OvImageCaptureManager::OvImageCaptureManager()
{
    SetName("OvImageCaptureManager");
}

OvImageCaptureManager::~OvImageCaptureManager() = default;

void OvImageCaptureManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class has its own RTTI and stops here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvSgNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSgNode.bmp";
    s_Rtti.m_pcCategory = "Utils";
}

int OvImageCaptureManager::CreateRuntimeData()
{
    AddDevice(new OvImageCaptureDeviceDummy);
    return 1;
}
