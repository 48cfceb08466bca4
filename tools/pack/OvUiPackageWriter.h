#pragma once
// OvUiPackageWriter: writes UI packages for tests and the demo data: the base
// set "<path>.dat", ".rel", ".gpu" and optionally a language set under a suffix.
// Each set is a list of chunks (FourCC, parameter, payload) laid out in order; a
// payload is built word by word, and every reference to a label of the same
// payload becomes a stored offset plus a relocation record with tag 1. Every
// relocation block ends with its terminating record.
//
// Typed helpers: DDS images (24- and 32-bit uncompressed, solid-colour DXT1, DXT3
// and DXT5 blocks, and the DXT2 and DXT4 codes for refusal tests) and the PTEX
// payload. Knobs make the broken packages the loader must refuse.
//
// Ownership: plain values. Thread: any. Errors: false with a message (an unknown
// label, a file that cannot be written).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class OvUiPayloadWriter
{
public:
    uint32_t Offset() const { return uint32_t(m_Bytes.size()); }
    void Word(uint32_t uiValue);
    void Float(float fValue);
    void Bytes(const void* pData, size_t uiSize);
    // Zero-terminated, padded with zeros to 4 bytes.
    void Text(const std::string& text);
    // The StringIdHash of the name.
    void Id(const std::string& name);
    void Align(uint32_t uiTo = 4);
    // Names the current offset.
    void Label(const std::string& name);
    // A word holding the label's offset (+ delta), listed for relocation unless
    // bRelocate is false.
    void Ref(const std::string& label, uint32_t uiDelta = 0, bool bRelocate = true);
    void PatchWord(uint32_t uiAt, uint32_t uiValue);

    struct Reference
    {
        uint32_t m_uiAt;
        std::string m_Label;
        uint32_t m_uiDelta;
        bool m_bRelocate;
    };
    std::vector<uint8_t> m_Bytes;
    std::map<std::string, uint32_t> m_Labels;
    std::vector<Reference> m_References;
};

struct OvUiRelocation
{
    uint16_t m_usTag;
    uint32_t m_uiOffset;
};

struct OvUiChunkWriter
{
    uint32_t m_uiFourCc = 0;
    uint32_t m_uiParameter = 0;
    OvUiPayloadWriter m_Payload;
    // Knobs.
    int64_t m_iStoredSize = -1;          // the chunk size word, when not the true size
    int64_t m_iBlockSize = -1;           // the relocation block's size word, when not the true size
    bool m_bNoTerminator = false;        // the block ends without its terminating record
    bool m_bTerminatorFirst = false;     // the terminating record comes before the others
    std::vector<OvUiRelocation> m_ExtraRelocations;   // raw records after the payload's own
};

struct OvUiSetWriter
{
    OvUiChunkWriter& AddChunk(const char* pcFourCc, uint32_t uiParameter = 0);
    // The two files; false with the reason.
    bool Build(std::vector<uint8_t>& rDat, std::vector<uint8_t>& rRel, std::string& rError) const;
    bool IsEmpty() const { return m_Chunks.empty() && !m_bWriteEmpty; }

    std::vector<OvUiChunkWriter> m_Chunks;
    std::vector<uint8_t> m_Gpu;              // written when not empty
    bool m_bWriteEmpty = false;              // write ".dat" and ".rel" of length 0
    // Knobs.
    int32_t m_iDatTail = 0;                  // > 0: that many stray bytes after the chunks; < 0: cut the file
    uint32_t m_uiDroppedBlocks = 0;          // relocation blocks left out at the end
};

class OvUiPackageWriter
{
public:
    // Writes the base set and, when it has chunks, the language set.
    bool WriteFiles(const std::string& path, std::string& rError) const;

    OvUiSetWriter m_Base;
    OvUiSetWriter m_Language;
    std::string m_LanguageSuffix = "_EN";
};

// --- DDS images and PTEX payloads -------------------------------------------------------------

enum class OvUiDdsFormat
{
    Rgb24,
    Argb32,
    Dxt1,
    Dxt2,
    Dxt3,
    Dxt4,
    Dxt5,
};

// A whole DDS file image of one solid colour (0xAARRGGBB); uiCut bytes are
// taken off the end of the pixel data.
std::vector<uint8_t> OvUiMakeDds(uint32_t uiWidth, uint32_t uiHeight, OvUiDdsFormat eFormat, uint32_t uiColour,
                                 uint32_t uiCut = 0);

struct OvUiTextureReference
{
    std::string m_Name;          // its id is StringIdHash(m_Name) unless m_bRawId
    uint32_t m_uiRawId = 0;
    bool m_bRawId = false;
    float m_afCornerUV[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    uint32_t m_uiImage = 0;
};

struct OvUiPtexDesc
{
    std::vector<std::vector<uint8_t>> m_Images;
    std::vector<OvUiTextureReference> m_References;
    // Knobs: stored R and T, and raw (unrelocated) offsets for the table and image 0.
    int64_t m_iStoredRefCount = -1;
    int64_t m_iStoredImageCount = -1;
    int64_t m_iTableOffset = -1;
    int64_t m_iFirstImageOffset = -1;
};

// Appends a "PTEX" chunk: R, T, the table reference, the references, the image
// table and the images (each 4-byte aligned).
OvUiChunkWriter& OvUiAddPtex(OvUiSetWriter& rSet, const OvUiPtexDesc& desc);

// --- Fonts and string tables --------------------------------------------------------------------

struct OvUiGlyphDesc
{
    uint16_t m_usCode = 0;
    uint32_t m_uiPage = 0;       // custom-texture id of the page
    uint16_t m_usX = 0, m_usY = 0, m_usWidth = 0, m_usHeight = 0;
    int16_t m_sOffsetX = 0, m_sAdvance = 0, m_sOffsetY = 0;
    bool m_bImage = true;        // false: only advances the pen (a space)
};

struct OvUiKerningDesc
{
    uint16_t m_usPrevious = 0;
    uint16_t m_usCurrent = 0;
    int32_t m_iAdjust = 0;
};

struct OvUiFontDesc
{
    uint32_t m_uiId = 0;
    int32_t m_iLineHeight = 0;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    std::vector<OvUiGlyphDesc> m_Glyphs;       // sorted by code on writing
    std::vector<OvUiKerningDesc> m_Pairs;      // sorted by key on writing
    int64_t m_iStoredGlyphCount = -1;          // knob: the glyph count word, when not the true count
};

// Appends a "FONT" chunk with the fonts sorted by id; iStoredFontCount, when not
// negative, is written as the font count (refusal tests).
OvUiChunkWriter& OvUiAddFont(OvUiSetWriter& rSet, std::vector<OvUiFontDesc> fonts, int64_t iStoredFontCount = -1);

struct OvUiStringDesc
{
    uint32_t m_uiId = 0;
    std::string m_Text;   // UTF-8
};

// Appends a "TEXT" chunk with the strings sorted by id; iStoredCount, when not
// negative, is written as the entry count (refusal tests).
OvUiChunkWriter& OvUiAddText(OvUiSetWriter& rSet, std::vector<OvUiStringDesc> strings, int64_t iStoredCount = -1);
