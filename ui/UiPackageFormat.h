#pragma once
// The stored layout of UI package files: the chunk header of ".dat" files, the
// block header and relocation record of ".rel" files, the PTEX texture reference,
// and UiPayload, the one checked view through which a chunk payload is read.
//
// Payloads keep their stored form of 32-bit little-endian words. A 32-bit word
// cannot hold an address on this build, so linking writes no address into a
// payload: a stored reference stays an offset from the payload's first byte and
// is resolved through UiPayload, which checks it against the payload.
//
// Ownership: a UiPayload points into its package's ".dat" buffer and owns nothing;
// it is valid while the package lives. Thread: any. Errors: reads outside the
// payload answer false or 0 and never touch memory outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr uint32_t UiFourCc(const char (&acText)[5])
{
    return uint32_t(uint8_t(acText[0])) | (uint32_t(uint8_t(acText[1])) << 8) | (uint32_t(uint8_t(acText[2])) << 16) |
           (uint32_t(uint8_t(acText[3])) << 24);
}

struct UiChunkHeader
{
    uint32_t m_uiFourCc;      // four letters in file order, read as one little-endian word
    uint32_t m_uiSize;        // bytes, this header included
    uint32_t m_uiParameter;   // handed to Register and Unregister
    uint32_t m_uiUnused;
};
static_assert(sizeof(UiChunkHeader) == 16);
static_assert(offsetof(UiChunkHeader, m_uiSize) == 4);
static_assert(offsetof(UiChunkHeader, m_uiParameter) == 8);

struct UiRelocationBlockHeader
{
    uint32_t m_uiUnused0;
    uint32_t m_uiSize;        // bytes, header included
    uint32_t m_auiUnused[3];
};
static_assert(sizeof(UiRelocationBlockHeader) == 20);
static_assert(offsetof(UiRelocationBlockHeader, m_uiSize) == 4);

struct UiRelocationRecord
{
    uint16_t m_usTag;         // 0 ends the block's list
    uint16_t m_usUnused;
    uint32_t m_uiOffset;      // payload offset of a word that holds a payload offset
};
static_assert(sizeof(UiRelocationRecord) == 8);
static_assert(offsetof(UiRelocationRecord, m_uiOffset) == 4);

// A block holds its header and at least its terminating record.
inline constexpr uint32_t UI_MIN_RELOCATION_BLOCK = sizeof(UiRelocationBlockHeader) + sizeof(UiRelocationRecord);

struct PtexReferenceRecord
{
    uint32_t m_uiId;              // StringIdHash of the texture's name
    float m_afCornerUV[8];        // u, v of the top-left, top-right, bottom-right, bottom-left corners
    uint32_t m_uiImageIndex;      // into this chunk's image table
};
static_assert(sizeof(PtexReferenceRecord) == 40);
static_assert(offsetof(PtexReferenceRecord, m_afCornerUV) == 4);
static_assert(offsetof(PtexReferenceRecord, m_uiImageIndex) == 36);

// PTEX payload: R, T, image-table offset, then R references.
inline constexpr uint32_t UI_PTEX_HEADER_SIZE = 12;
inline constexpr uint32_t UI_PTEX_IMAGE_ENTRY_SIZE = 8;
// DDS image: magic, 124-byte header, pixels.
inline constexpr uint32_t UI_DDS_HEADER_SIZE = 128;
inline constexpr uint32_t UI_DDS_HEIGHT = 12;
inline constexpr uint32_t UI_DDS_WIDTH = 16;
inline constexpr uint32_t UI_DDS_FOURCC = 84;
inline constexpr uint32_t UI_DDS_BIT_COUNT = 88;

// A stored record read whole from unaligned bytes.
template <class T>
T UiLoad(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

class UiPayload
{
public:
    UiPayload() = default;
    UiPayload(uint8_t* pData, uint32_t uiSize) : m_pData(pData), m_uiSize(uiSize) {}

    uint8_t* GetData() const { return m_pData; }
    uint32_t GetSize() const { return m_uiSize; }
    bool IsEmpty() const { return m_pData == nullptr; }
    bool operator==(const UiPayload& r) const { return m_pData == r.m_pData; }

    // uiLength bytes at uiOffset lie inside the payload.
    bool Has(uint64_t uiOffset, uint64_t uiLength) const
    {
        return uiOffset <= m_uiSize && uiLength <= m_uiSize - uiOffset;
    }
    // The bytes at uiOffset when uiLength of them lie inside, else null.
    uint8_t* At(uint64_t uiOffset, uint64_t uiLength) const
    {
        return Has(uiOffset, uiLength) ? m_pData + uiOffset : nullptr;
    }
    // The word at uiOffset, or 0 when it does not lie inside.
    uint32_t Word(uint64_t uiOffset) const
    {
        const uint8_t* p = At(uiOffset, 4);
        return p ? UiLoad<uint32_t>(p) : 0u;
    }
    float Float(uint64_t uiOffset) const
    {
        const uint8_t* p = At(uiOffset, 4);
        return p ? UiLoad<float>(p) : 0.0f;
    }
    void SetWord(uint64_t uiOffset, uint32_t uiValue) const
    {
        if (uint8_t* p = At(uiOffset, 4))
            std::memcpy(p, &uiValue, 4);
    }
    // The place a stored offset word names, when uiLength bytes lie there.
    uint8_t* Resolve(uint64_t uiWordOffset, uint64_t uiLength) const
    {
        return Has(uiWordOffset, 4) ? At(Word(uiWordOffset), uiLength) : nullptr;
    }

private:
    uint8_t* m_pData = nullptr;
    uint32_t m_uiSize = 0;
};
