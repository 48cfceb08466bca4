/*
 * Turns the PTEX chunks of a package into engine textures and a table of references sorted by id.
 * Register makes the images first, then files entries that each take their own counted reference
 * to a texture. Unregister drops a chunk's entries, while the images wait for ReleaseAll. The
 * chunk handler reaches the store through CurrentUiPackage and files or drops nothing while that
 * is null.
 */
#include "ui/CustomTextureManager.h"

#include <cstring>

#include "core/OvNodeBase.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvResTextureRecord.h"
#include "runtime/OvMemoryManager.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/OvVelaToolManager.h"
#include "ui/UiPackage.h"

namespace
{
constexpr uint32_t kFourCcDxt1 = UiFourCc("DXT1");
constexpr uint32_t kFourCcDxt2 = UiFourCc("DXT2");
constexpr uint32_t kFourCcDxt3 = UiFourCc("DXT3");
constexpr uint32_t kFourCcDxt4 = UiFourCc("DXT4");
constexpr uint32_t kFourCcDxt5 = UiFourCc("DXT5");

// Bytes of pixel data the image's format needs after its header.
uint64_t PixelBytes(uint32_t uiFourCc, uint32_t uiBits, uint64_t w, uint64_t h)
{
    // Compressed formats store blocks of 4 by 4 texels and a partial block counts whole: a 5 by 4
    // DXT1 image takes 2 blocks, 16 bytes.
    const uint64_t uiBlocks = ((w + 3) / 4) * ((h + 3) / 4);
    if (uiFourCc == kFourCcDxt1)
        return uiBlocks * 8;
    if (uiFourCc == kFourCcDxt3 || uiFourCc == kFourCcDxt5)
        return uiBlocks * 16;
    if (uiFourCc == kFourCcDxt2 || uiFourCc == kFourCcDxt4)
        return 0;   // made with the invalid format, which reads nothing
    // A FourCC not tested above counts as uncompressed: 3 bytes a texel at 24 bits, 4 at any other
    // depth.
    return w * h * (uiBits == 24 ? 3 : 4);
}

void ReleaseEntry(CustomTextureEntry* pEntry)
{
    if (!pEntry)
        return;
    // This gives back the entry's own reference only; the image record made by Register holds
    // another.
    OvNodeBase::Release(pEntry->m_pTexture);
    delete pEntry;
}
}  // namespace

// --- Table -------------------------------------------------------------------------------------

CustomTextureTable::~CustomTextureTable()
{
    Clear();
}

int64_t CustomTextureTable::IndexOf(uint32_t uiId) const
{
    if (m_uiCount == 0)
        return -1;
    // Signed bounds let the high end fall to -1 when the id is below the first item; an unsigned
    // index would wrap and the loop would run on.
    int64_t iLow = 0;
    int64_t iHigh = int64_t(m_uiCount) - 1;
    while (iLow <= iHigh)
    {
        const int64_t iMiddle = iLow + (iHigh - iLow) / 2;
        const uint32_t uiHere = m_pItems[iMiddle].m_uiId;
        if (uiHere < uiId)
            iLow = iMiddle + 1;
        else if (uiHere > uiId)
            iHigh = iMiddle - 1;
        else
            return iMiddle;
    }
    return -1;
}

CustomTextureEntry* CustomTextureTable::Find(uint32_t uiId) const
{
    const int64_t i = IndexOf(uiId);
    return i < 0 ? nullptr : m_pItems[i].m_pEntry;
}

void CustomTextureTable::Resize(uint32_t uiCapacity)
{
    m_pItems = static_cast<Item*>(m_pItems ? OvRealloc(m_pItems, size_t(uiCapacity) * sizeof(Item))
                                           : OvMallocBlock(size_t(uiCapacity) * sizeof(Item)));
    m_uiCapacity = uiCapacity;
}

bool CustomTextureTable::Insert(uint32_t uiId, CustomTextureEntry* pEntry)
{
    if (IndexOf(uiId) >= 0)
        return false;
    // Growing may move the array, so a pointer into m_pItems does not survive an insert. The
    // entries themselves stay where they are.
    if (m_uiCount == m_uiCapacity || m_uiCapacity == 0)
        Resize(m_pItems ? m_uiCapacity + m_uiGrowStep : m_uiGrowStep);
    // Larger ids shift up one place from the end until the slot is found: filing 5 among 3, 7, 9
    // moves 9, then 7, and stores at index 1.
    uint32_t i = m_uiCount;
    for (; i > 0 && m_pItems[i - 1].m_uiId > uiId; --i)
        m_pItems[i] = m_pItems[i - 1];
    m_pItems[i] = Item{uiId, pEntry};
    ++m_uiCount;
    return true;
}

bool CustomTextureTable::Remove(uint32_t uiId)
{
    const int64_t iIndex = IndexOf(uiId);
    if (iIndex < 0)
        return false;
    // The two ranges overlap, hence memmove. Removing the last pair moves zero bytes.
    std::memmove(m_pItems + iIndex, m_pItems + iIndex + 1, (m_uiCount - uint32_t(iIndex) - 1) * sizeof(Item));
    --m_uiCount;
    // With a step of 1024, an array of 2048 shrinks to 1024 once 1023 pairs remain, which leaves a
    // free slot for the next insert. An array of one step is not shrunk here, so Resize is not
    // asked for zero items.
    if (m_uiCapacity >= m_uiGrowStep && m_uiCount < m_uiCapacity - m_uiGrowStep)
        Resize(m_uiCapacity - m_uiGrowStep);
    // The move left a stale copy of the last pair behind the live ones; clearing the tail removes
    // it.
    std::memset(static_cast<void*>(m_pItems + m_uiCount), 0, (m_uiCapacity - m_uiCount) * sizeof(Item));
    if (m_uiCount == 0)
        Clear();
    return true;
}

void CustomTextureTable::Clear()
{
    if (m_pItems)
        OvFree(m_pItems);
    m_pItems = nullptr;
    m_uiCount = 0;
    m_uiCapacity = 0;
}

// --- Formats and checks --------------------------------------------------------------------

UiTextureFormat ChooseCustomTextureFormat(const uint8_t* pDdsImage)
{
    // The caller must pass an image with its whole header, since the fields are read at fixed
    // offsets with no size to check against.
    const uint32_t uiFourCc = UiLoad<uint32_t>(pDdsImage + UI_DDS_FOURCC);
    if (uiFourCc == kFourCcDxt1)
        return {0x405, 0x40000};
    if (uiFourCc == kFourCcDxt3)
        return {0x401, 0x20000};
    if (uiFourCc == kFourCcDxt5)
        return {0x200401, 0x20000};
    if (uiFourCc == kFourCcDxt2 || uiFourCc == kFourCcDxt4)
        return {0, 0};
    // The bit count decides for the rest: 24 gives format word 5, the value Register tests to
    // widen the pixels, and any other depth gives 1.
    return {UiLoad<uint32_t>(pDdsImage + UI_DDS_BIT_COUNT) == 24 ? 5u : 1u, 0};
}

bool CheckPtexPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    // The offset is moved along with the checks, so that a failure reports the place under
    // examination.
    ruiOffset = 0;
    if (!payload.Has(0, UI_PTEX_HEADER_SIZE))
    {
        rError = "the texture payload is shorter than its header";
        return false;
    }
    const uint32_t uiRefs = payload.Word(0);
    const uint32_t uiImages = payload.Word(4);
    const uint32_t uiTable = payload.Word(8);
    // The product is taken in 64 bits, so a huge count cannot wrap round to a small size that
    // would seem to fit.
    if (!payload.Has(UI_PTEX_HEADER_SIZE, uint64_t(uiRefs) * sizeof(PtexReferenceRecord)))
    {
        rError = std::to_string(uiRefs) + " texture references do not fit in the payload";
        return false;
    }
    ruiOffset = 8;
    if (!payload.Has(uiTable, uint64_t(uiImages) * UI_PTEX_IMAGE_ENTRY_SIZE))
    {
        rError = "the image table of " + std::to_string(uiImages) + " images at " + std::to_string(uiTable) +
                 " lies outside the payload";
        return false;
    }
    // Image indices count from 0 within this payload: with 3 images, index 3 is refused, and with
    // none, a single reference fails.
    for (uint32_t i = 0; i < uiRefs; ++i)
    {
        ruiOffset = UI_PTEX_HEADER_SIZE + i * uint32_t(sizeof(PtexReferenceRecord)) + 36;
        const uint32_t uiIndex = payload.Word(ruiOffset);
        if (uiIndex >= uiImages)
        {
            rError = "texture reference " + std::to_string(i) + " names image " + std::to_string(uiIndex) + " of " +
                     std::to_string(uiImages);
            return false;
        }
    }
    for (uint32_t i = 0; i < uiImages; ++i)
    {
        ruiOffset = uiTable + i * UI_PTEX_IMAGE_ENTRY_SIZE;
        const uint32_t uiImage = payload.Word(ruiOffset);
        const uint8_t* pImage = payload.At(uiImage, UI_DDS_HEADER_SIZE);
        if (!pImage)
        {
            rError = "image " + std::to_string(i) + " at " + std::to_string(uiImage) + " lies outside the payload";
            return false;
        }
        // From here an error points at the image itself, no longer at its table entry.
        ruiOffset = uiImage;
        // A 64 by 64 image of 24 bits, for example, needs 12288 bytes after its header.
        const uint64_t uiNeeded =
            PixelBytes(UiLoad<uint32_t>(pImage + UI_DDS_FOURCC), UiLoad<uint32_t>(pImage + UI_DDS_BIT_COUNT),
                       UiLoad<uint32_t>(pImage + UI_DDS_WIDTH), UiLoad<uint32_t>(pImage + UI_DDS_HEIGHT));
        if (!payload.Has(uint64_t(uiImage) + UI_DDS_HEADER_SIZE, uiNeeded))
        {
            rError = "image " + std::to_string(i) + " is shorter than its " + std::to_string(uiNeeded) +
                     " bytes of pixel data";
            return false;
        }
    }
    return true;
}

// --- Manager -------------------------------------------------------------------------------

CustomTextureManager::CustomTextureManager() : m_pStore(std::make_unique<CustomTextureStore>()) {}

CustomTextureManager::~CustomTextureManager()
{
    ReleaseAll();
}

void CustomTextureManager::ReleaseAll()
{
    // Entries and images hold separate references, so both loops are needed to let a shared
    // texture go. Entry pointers that FindTexture gave out from this store are invalid afterwards.
    CustomTextureTable& table = m_pStore->m_Table;
    for (uint32_t i = 0; i < table.m_uiCount; ++i)
        ReleaseEntry(table.m_pItems[i].m_pEntry);
    table.Clear();
    for (auto& pImage : m_pStore->m_Images)
        OvNodeBase::Release(pImage->m_pTexture);
    m_pStore->m_Images.clear();
}

void CustomTextureManager::Register(const UiPayload& payload)
{
    // A chunk's image indices start at 0 but the store lists the images of earlier chunks too.
    // With 4 images already stored, index 2 means image 6.
    const size_t uiBase = m_pStore->m_Images.size();
    const uint32_t uiRefs = payload.Word(0);
    const uint32_t uiImages = payload.Word(4);
    const uint32_t uiTable = payload.Word(8);
    OvTextureCreateInterface* pCreator = OvGetTextureCreateInterface();
    for (uint32_t i = 0; i < uiImages; ++i)
    {
        const uint32_t uiImageOffset = payload.Word(uiTable + i * UI_PTEX_IMAGE_ENTRY_SIZE);
        const uint8_t* pImage = payload.At(uiImageOffset, UI_DDS_HEADER_SIZE);
        auto pRecord = std::make_unique<CustomTextureImage>();
        if (pImage)
        {
            const UiTextureFormat format = ChooseCustomTextureFormat(pImage);
            pRecord->m_uiWidth = UiLoad<uint32_t>(pImage + UI_DDS_WIDTH);
            pRecord->m_uiHeight = UiLoad<uint32_t>(pImage + UI_DDS_HEIGHT);
            const uint8_t* pPixels = pImage + UI_DDS_HEADER_SIZE;
            // The size runs from the pixels to the end of the payload, so it may cover later
            // images as well. The header was found to fit, so the subtraction cannot go below
            // zero.
            uint64_t uiBytes = payload.GetSize() - (uint64_t(uiImageOffset) + UI_DDS_HEADER_SIZE);
            // A 24-bit image is uploaded as four bytes a texel: widen it so that
            // the upload never reads past the image.
            if (format.m_uiFormatWord == 5)
            {
                const uint64_t uiTexels = uint64_t(pRecord->m_uiWidth) * pRecord->m_uiHeight;
                pRecord->m_Expanded.resize(uiTexels * 4);
                for (uint64_t t = 0; t < uiTexels; ++t)
                {
                    std::memcpy(&pRecord->m_Expanded[t * 4], pPixels + t * 3, 3);
                    pRecord->m_Expanded[t * 4 + 3] = 0xFF;
                }
                // The widened pixels belong to the image record, so they live as long as it does,
                // beyond this call.
                pPixels = pRecord->m_Expanded.data();
                uiBytes = pRecord->m_Expanded.size();
            }
            auto* pResource = new OvResTexture;
            // This reference keeps the resource alive across CreateTexture and is dropped right
            // after, whether or not a texture was made.
            pResource->AddRef();
            pResource->m_uiLevelsAndFrames |= format.m_uiResourceFlag;
            // The size field has 32 bits, so a larger remainder is capped instead of wrapping.
            pResource->m_uiDataSize = uint32_t(std::min<uint64_t>(uiBytes, UINT32_MAX));
            if (pCreator)
                pRecord->m_pTexture = pCreator->CreateTexture("Vela Tool", pRecord->m_uiWidth, pRecord->m_uiHeight,
                                                              format.m_uiFormatWord, 0, pPixels, pResource);
            OvNodeBase::Release(pResource);
            // The cast gives null for a null texture as well as for another node type, so a failed
            // creation needs no test of its own. Bits 6 to 9 of the sampler flags are cleared.
            if (auto* pDef = dynamic_cast<OvDefTextureNode*>(pRecord->m_pTexture))
                pDef->m_uiSamplerFlags &= ~0x3C0u;
        }
        // The record is filed even without a texture, because a gap would shift the index of each
        // image after it.
        m_pStore->m_Images.push_back(std::move(pRecord));
    }
    for (uint32_t i = 0; i < uiRefs; ++i)
    {
        const uint8_t* pRef = payload.At(UI_PTEX_HEADER_SIZE + uint64_t(i) * sizeof(PtexReferenceRecord),
                                         sizeof(PtexReferenceRecord));
        if (!pRef)
            break;
        const PtexReferenceRecord stored = UiLoad<PtexReferenceRecord>(pRef);
        if (m_pStore->m_Table.Find(stored.m_uiId))
            continue;   // the first one filed keeps the id
        auto* pEntry = new CustomTextureEntry;
        pEntry->m_uiId = stored.m_uiId;
        std::memcpy(pEntry->m_afCornerUV, stored.m_afCornerUV, sizeof(pEntry->m_afCornerUV));
        const size_t uiImage = uiBase + stored.m_uiImageIndex;
        if (stored.m_uiImageIndex < uiImages && uiImage < m_pStore->m_Images.size())
        {
            const CustomTextureImage& image = *m_pStore->m_Images[uiImage];
            if (image.m_pTexture)
            {
                // References that share one image each count it once, and ReleaseEntry gives each
                // count back.
                image.m_pTexture->AddRef();
                pEntry->m_pTexture = image.m_pTexture;
                // The resource keeps 16-bit sizes.
                pEntry->m_uiWidth = image.m_uiWidth & 0xFFFFu;
                pEntry->m_uiHeight = image.m_uiHeight & 0xFFFFu;
            }
        }
        // The id was looked up above and not found, so the insert succeeds and the entry is not
        // lost.
        m_pStore->m_Table.Insert(pEntry->m_uiId, pEntry);
    }
}

void CustomTextureManager::Unregister(const UiPayload& payload)
{
    const uint32_t uiRefs = payload.Word(0);
    for (uint32_t i = 0; i < uiRefs; ++i)
    {
        const uint32_t uiId = payload.Word(UI_PTEX_HEADER_SIZE + uint64_t(i) * sizeof(PtexReferenceRecord));
        // The entry goes first, because Remove drops the only pointer the table has to it. An id
        // listed twice in the chunk is gone by its second turn, and both calls accept that.
        ReleaseEntry(m_pStore->m_Table.Find(uiId));
        m_pStore->m_Table.Remove(uiId);
    }
}

CustomTextureEntry* CustomTextureManager::FindTexture(uint32_t uiId) const
{
    if (CustomTextureEntry* pEntry = m_pStore->m_Table.Find(uiId))
        return pEntry;
    const CustomTextureTable* pGlobal = OvVelaToolManager::FindGlobalTextures();
    return pGlobal ? pGlobal->Find(uiId) : nullptr;
}

void CustomTextureManager::SetGpuData(const void* pBuffer, const char*, uint32_t)
{
    m_pStore->m_pGpuData = pBuffer;
}

// --- Handler -------------------------------------------------------------------------------

namespace
{
class ST_CustomTextureLoader : public UiChunkHandler
{
public:
    bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) override
    {
        return CheckPtexPayload(payload, rError, ruiOffset);
    }
    void Register(const UiPayload& payload, uint32_t) override
    {
        if (CurrentUiPackage)
            CurrentUiPackage->m_CustomTextures.Register(payload);
    }
    void Unregister(const UiPayload& payload, uint32_t) override
    {
        if (CurrentUiPackage)
            CurrentUiPackage->m_CustomTextures.Unregister(payload);
    }
};
}  // namespace

void RegisterCustomTextureHandler()
{
    if (!ChunkHandlerMap::Find(UiFourCc("PTEX")))
        ChunkHandlerMap::Insert(UiFourCc("PTEX"), std::make_unique<ST_CustomTextureLoader>());
}
