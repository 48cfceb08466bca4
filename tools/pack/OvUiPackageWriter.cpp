/*
 * Assembles UI packages in memory and writes them as dat, rel and optional gpu files. Payload
 * writers append bytes while noting labels and references by name; OvUiSetWriter::Build later
 * resolves those names, adds chunk headers and emits the matching relocation blocks. WriteFiles
 * runs Build for the base and language sets and stores the results. The builders at the end fill
 * payloads for images, fonts and strings, with optional stored counts, sizes and offsets that
 * replace the computed ones, so deliberately inconsistent packages can be made too.
 */
#include "tools/pack/OvUiPackageWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/OvStringIdHash.h"

namespace
{
void PutWord(std::vector<uint8_t>& rOut, uint32_t uiValue)
{
    // Shifting out the low byte first makes the output little-endian on any host.
    for (int i = 0; i < 4; ++i)
        rOut.push_back(uint8_t(uiValue >> (8 * i)));
}

void SetWord(std::vector<uint8_t>& rOut, size_t uiAt, uint32_t uiValue)
{
    // Overwrites in place without a bounds check: the four bytes must already exist. Ref reserves
    // them for Build, and PatchWord tests the size first.
    for (int i = 0; i < 4; ++i)
        rOut[uiAt + i] = uint8_t(uiValue >> (8 * i));
}

uint32_t FourCcOf(const char* pc)
{
    // The first character becomes the lowest byte, so PutWord emits the code in reading order:
    // "DXT1" is 0x31545844. The uint8_t casts stop a negative char from spreading into the higher
    // bytes. pc must have four readable characters.
    return uint32_t(uint8_t(pc[0])) | (uint32_t(uint8_t(pc[1])) << 8) | (uint32_t(uint8_t(pc[2])) << 16) |
           (uint32_t(uint8_t(pc[3])) << 24);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& rError)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test catches it as well.
    if (!out)
    {
        rError = "cannot write " + path;
        return false;
    }
    return true;
}

uint16_t Rgb565(uint32_t uiColour)
{
    const uint32_t r = (uiColour >> 16) & 0xFF, g = (uiColour >> 8) & 0xFF, b = uiColour & 0xFF;
    // Keeps the top 5, 6 and 5 bits of red, green and blue and ignores alpha: 0xFF00FF00 becomes
    // 0x07E0.
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
}  // namespace

// --- Payloads ---------------------------------------------------------------------------------

void OvUiPayloadWriter::Word(uint32_t uiValue)
{
    PutWord(m_Bytes, uiValue);
}

void OvUiPayloadWriter::Float(float fValue)
{
    uint32_t uiBits;
    // Copies the bit pattern rather than converting the value: 0.5 is stored as 0x3F000000.
    std::memcpy(&uiBits, &fValue, 4);
    Word(uiBits);
}

void OvUiPayloadWriter::Bytes(const void* pData, size_t uiSize)
{
    const auto* p = static_cast<const uint8_t*>(pData);
    // pData must not point into m_Bytes, since the insert may reallocate it.
    m_Bytes.insert(m_Bytes.end(), p, p + uiSize);
}

void OvUiPayloadWriter::Text(const std::string& text)
{
    // The terminating zero is included, then padding follows: "Hello" takes 6 bytes and fills 8
    // from an aligned start.
    Bytes(text.c_str(), text.size() + 1);
    Align(4);
}

void OvUiPayloadWriter::Id(const std::string& name)
{
    Word(StringIdHash(name.c_str()));
}

void OvUiPayloadWriter::Align(uint32_t uiTo)
{
    // Alignment counts from the payload start, not from the file start. A value of 0 adds nothing.
    while (uiTo && m_Bytes.size() % uiTo)
        m_Bytes.push_back(0);
}

void OvUiPayloadWriter::Label(const std::string& name)
{
    // Setting a name twice moves the label. References are resolved in Build, so even those made
    // earlier get the last position.
    m_Labels[name] = Offset();
}

void OvUiPayloadWriter::Ref(const std::string& label, uint32_t uiDelta, bool bRelocate)
{
    // The offset has to be noted before the placeholder word is appended, or Build would patch the
    // word after it. The label may be defined later.
    m_References.push_back(Reference{Offset(), label, uiDelta, bRelocate});
    Word(0);
}

void OvUiPayloadWriter::PatchWord(uint32_t uiAt, uint32_t uiValue)
{
    // A value patched over a Ref word does not last, because Build writes the resolved offset
    // there.
    if (uiAt + 4 <= m_Bytes.size())
        SetWord(m_Bytes, uiAt, uiValue);
}

// --- Sets ---------------------------------------------------------------------------------------

OvUiChunkWriter& OvUiSetWriter::AddChunk(const char* pcFourCc, uint32_t uiParameter)
{
    m_Chunks.emplace_back();
    m_Chunks.back().m_uiFourCc = FourCcOf(pcFourCc);
    m_Chunks.back().m_uiParameter = uiParameter;
    return m_Chunks.back();
}

bool OvUiSetWriter::Build(std::vector<uint8_t>& rDat, std::vector<uint8_t>& rRel, std::string& rError) const
{
    rDat.clear();
    rRel.clear();
    for (size_t c = 0; c < m_Chunks.size(); ++c)
    {
        const OvUiChunkWriter& chunk = m_Chunks[c];
        // Works on a copy, so the placeholders in the writer stay untouched and Build can run
        // again after more is added.
        std::vector<uint8_t> payload = chunk.m_Payload.m_Bytes;
        std::vector<OvUiRelocation> relocations;
        for (const OvUiPayloadWriter::Reference& ref : chunk.m_Payload.m_References)
        {
            auto it = chunk.m_Payload.m_Labels.find(ref.m_Label);
            if (it == chunk.m_Payload.m_Labels.end())
            {
                rError = "chunk " + std::to_string(c) + ": no label \"" + ref.m_Label + "\"";
                // The outputs may already hold earlier chunks at this point; use them only when
                // Build returns true.
                return false;
            }
            // The stored value is an offset within the payload plus the delta: a label at 32 with
            // delta 4 gives 36.
            SetWord(payload, ref.m_uiAt, it->second + ref.m_uiDelta);
            if (ref.m_bRelocate)
                relocations.push_back(OvUiRelocation{1, ref.m_uiAt});
        }
        relocations.insert(relocations.end(), chunk.m_ExtraRelocations.begin(), chunk.m_ExtraRelocations.end());
        // Independent of the closing terminator below. A reader that stops at tag 0, as
        // OvUiDumpSet does, sees no records in such a block.
        if (chunk.m_bTerminatorFirst)
            relocations.insert(relocations.begin(), OvUiRelocation{0, 0});
        if (!chunk.m_bNoTerminator)
            relocations.push_back(OvUiRelocation{0, 0});

        PutWord(rDat, chunk.m_uiFourCc);
        // A stored size changes the header word alone; the whole payload is still written after
        // it.
        PutWord(rDat, chunk.m_iStoredSize >= 0 ? uint32_t(chunk.m_iStoredSize) : uint32_t(16 + payload.size()));
        PutWord(rDat, chunk.m_uiParameter);
        PutWord(rDat, 0);
        rDat.insert(rDat.end(), payload.begin(), payload.end());

        // Leaves out the blocks of the last m_uiDroppedBlocks chunks: with 3 chunks and 1 dropped,
        // chunk 2 has none. The chunks themselves are already in rDat.
        if (c + m_uiDroppedBlocks >= m_Chunks.size())
            continue;
        // 20 header bytes plus 8 per record, terminators included: one reference and its
        // terminator give 36.
        const uint32_t uiBlockSize = uint32_t(20 + 8 * relocations.size());
        PutWord(rRel, 0);
        PutWord(rRel, chunk.m_iBlockSize >= 0 ? uint32_t(chunk.m_iBlockSize) : uiBlockSize);
        for (int i = 0; i < 3; ++i)
            PutWord(rRel, 0);
        for (const OvUiRelocation& r : relocations)
        {
            rRel.push_back(uint8_t(r.m_usTag));
            rRel.push_back(uint8_t(r.m_usTag >> 8));
            rRel.push_back(0);
            rRel.push_back(0);
            PutWord(rRel, r.m_uiOffset);
        }
    }
    // A positive tail appends filler bytes, a negative one cuts the end off, down to empty at
    // most. Chunk headers keep their sizes, and rRel is unaffected.
    if (m_iDatTail > 0)
        rDat.insert(rDat.end(), size_t(m_iDatTail), uint8_t(0xEE));
    else if (m_iDatTail < 0)
        rDat.resize(rDat.size() > size_t(-m_iDatTail) ? rDat.size() - size_t(-m_iDatTail) : 0);
    return true;
}

bool OvUiPackageWriter::WriteFiles(const std::string& path, std::string& rError) const
{
    const std::pair<const OvUiSetWriter*, std::string> sets[2] = {{&m_Base, path},
                                                                  {&m_Language, path + m_LanguageSuffix}};
    for (const auto& [pSet, stem] : sets)
    {
        // The base files are written even when that set is empty; an empty language set produces
        // none.
        if (pSet->IsEmpty() && pSet != &m_Base)
            continue;
        std::vector<uint8_t> dat, rel;
        // The first failure ends the run with rError set, and files written before it stay on
        // disk.
        if (!pSet->Build(dat, rel, rError) || !WriteBytes(stem + ".dat", dat, rError) ||
            !WriteBytes(stem + ".rel", rel, rError))
            return false;
        if (!pSet->m_Gpu.empty() && !WriteBytes(stem + ".gpu", pSet->m_Gpu, rError))
            return false;
    }
    return true;
}

// --- Images ---------------------------------------------------------------------------------------

std::vector<uint8_t> OvUiMakeDds(uint32_t uiWidth, uint32_t uiHeight, OvUiDdsFormat eFormat, uint32_t uiColour,
                                 uint32_t uiCut)
{
    // Indexed by the enumerator's value, so the order must match OvUiDdsFormat. A null entry marks
    // an uncompressed format, and pcCode serves as that test throughout.
    static const char* const kCodes[] = {nullptr, nullptr, "DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
    const char* pcCode = kCodes[int(eFormat)];
    std::vector<uint8_t> image;
    PutWord(image, FourCcOf("DDS "));
    PutWord(image, 124);
    PutWord(image, pcCode ? 0x81007u : 0x100Fu);   // caps, height, width, pixel format, then linear size or pitch
    PutWord(image, uiHeight);
    PutWord(image, uiWidth);
    for (int i = 0; i < 14; ++i)    // pitch, depth, mip count, reserved words
        PutWord(image, 0);
    PutWord(image, 32);             // pixel format size (offset 76)
    // Pixel format flags: 0x4 for a FourCC, 0x40 for RGB masks, 0x41 for RGB with alpha.
    PutWord(image, pcCode ? 0x4u : (eFormat == OvUiDdsFormat::Argb32 ? 0x41u : 0x40u));
    PutWord(image, pcCode ? FourCcOf(pcCode) : 0);                          // 84
    PutWord(image, pcCode ? 0 : (eFormat == OvUiDdsFormat::Rgb24 ? 24 : 32)); // 88
    PutWord(image, pcCode ? 0 : 0x00FF0000u);
    PutWord(image, pcCode ? 0 : 0x0000FF00u);
    PutWord(image, pcCode ? 0 : 0x000000FFu);
    PutWord(image, eFormat == OvUiDdsFormat::Argb32 ? 0xFF000000u : 0);
    PutWord(image, 0x1000);         // caps
    for (int i = 0; i < 4; ++i)
        PutWord(image, 0);
    const uint8_t a = uint8_t(uiColour >> 24), r = uint8_t(uiColour >> 16), g = uint8_t(uiColour >> 8),
                  b = uint8_t(uiColour);
    const size_t uiTexels = size_t(uiWidth) * uiHeight;
    // Partial blocks count as whole ones: 10 by 5 texels need 3 by 2 blocks. Rounding down would
    // leave a 2 by 2 image without data.
    const size_t uiBlocks = ((size_t(uiWidth) + 3) / 4) * ((size_t(uiHeight) + 3) / 4);
    const uint16_t usColour = Rgb565(uiColour);
    for (size_t i = 0; i < (pcCode ? uiBlocks : uiTexels); ++i)
    {
        switch (eFormat)
        {
        case OvUiDdsFormat::Rgb24:
            // Blue goes first because the masks above describe a little-endian word with blue in
            // its lowest byte.
            image.insert(image.end(), {b, g, r});
            break;
        case OvUiDdsFormat::Argb32:
            image.insert(image.end(), {b, g, r, a});
            break;
        case OvUiDdsFormat::Dxt2:
        case OvUiDdsFormat::Dxt3:
            // Repeats the top four alpha bits in both halves, as each byte covers two texels: 0x80
            // becomes 0x88. This alpha block must precede the colour block.
            image.insert(image.end(), 8, uint8_t((a >> 4) | (a & 0xF0)));   // explicit 4-bit alpha
            break;
        case OvUiDdsFormat::Dxt4:
        case OvUiDdsFormat::Dxt5:
            image.insert(image.end(), {a, a, 0, 0, 0, 0, 0, 0});            // both alphas equal, index 0
            break;
        default:
            break;
        }
        if (pcCode)   // the colour block: both end points the colour, every index 0
            image.insert(image.end(), {uint8_t(usColour), uint8_t(usColour >> 8), uint8_t(usColour),
                                       uint8_t(usColour >> 8), 0, 0, 0, 0});
    }
    // The cut is limited to the data after the 128-byte header. An 8 by 8 DXT1 image has 160
    // bytes, so a cut of 1000 still leaves 128.
    image.resize(image.size() - std::min<size_t>(uiCut, image.size() - 128));
    return image;
}

OvUiChunkWriter& OvUiAddPtex(OvUiSetWriter& rSet, const OvUiPtexDesc& desc)
{
    OvUiChunkWriter& chunk = rSet.AddChunk("PTEX");
    OvUiPayloadWriter& p = chunk.m_Payload;
    p.Word(desc.m_iStoredRefCount >= 0 ? uint32_t(desc.m_iStoredRefCount) : uint32_t(desc.m_References.size()));
    p.Word(desc.m_iStoredImageCount >= 0 ? uint32_t(desc.m_iStoredImageCount) : uint32_t(desc.m_Images.size()));
    // A given offset goes out as a plain word without a relocation record, whereas Ref produces
    // both the offset and the record.
    if (desc.m_iTableOffset >= 0)
        p.Word(uint32_t(desc.m_iTableOffset));
    else
        p.Ref("table");
    for (const OvUiTextureReference& ref : desc.m_References)
    {
        if (ref.m_bRawId)
            p.Word(ref.m_uiRawId);
        else
            p.Id(ref.m_Name);
        for (float f : ref.m_afCornerUV)
            p.Float(f);
        p.Word(ref.m_uiImage);
    }
    p.Label("table");
    for (size_t i = 0; i < desc.m_Images.size(); ++i)
    {
        if (i == 0 && desc.m_iFirstImageOffset >= 0)
            p.Word(uint32_t(desc.m_iFirstImageOffset));
        else
            p.Ref("image" + std::to_string(i));
        p.Word(0);
    }
    for (size_t i = 0; i < desc.m_Images.size(); ++i)
    {
        // Padding comes before the label; the other way round, the label would name the padding
        // instead of the image.
        p.Align(4);
        p.Label("image" + std::to_string(i));
        p.Bytes(desc.m_Images[i].data(), desc.m_Images[i].size());
    }
    p.Align(4);
    return chunk;
}

OvUiChunkWriter& OvUiAddFont(OvUiSetWriter& rSet, std::vector<OvUiFontDesc> fonts, int64_t iStoredFontCount)
{
    std::sort(fonts.begin(), fonts.end(),
              [](const OvUiFontDesc& a, const OvUiFontDesc& b) { return a.m_uiId < b.m_uiId; });
    OvUiChunkWriter& chunk = rSet.AddChunk("FONT");
    OvUiPayloadWriter& p = chunk.m_Payload;
    p.Word(0);
    p.Word(0);
    p.Word(iStoredFontCount >= 0 ? uint32_t(iStoredFontCount) : uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        const OvUiFontDesc& font = fonts[i];
        const uint32_t uiGlyphs =
            font.m_iStoredGlyphCount >= 0 ? uint32_t(font.m_iStoredGlyphCount) : uint32_t(font.m_Glyphs.size());
        p.Word(font.m_uiId);
        // Both counts share a word, glyphs low and pairs high: 2 glyphs and 1 pair give
        // 0x00010002. A stored glyph count does not change how many glyphs follow.
        p.Word((uiGlyphs & 0xFFFFu) | (uint32_t(font.m_Pairs.size()) << 16));
        p.Ref("glyphs" + std::to_string(i));
        p.Ref("pairs" + std::to_string(i));
        p.Word(0);
        p.Word(uint32_t(font.m_iLineHeight));
        p.Float(font.m_fScaleX);
        p.Float(font.m_fScaleY);
    }
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        std::vector<OvUiGlyphDesc> glyphs = fonts[i].m_Glyphs;
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const OvUiGlyphDesc& a, const OvUiGlyphDesc& b) { return a.m_usCode < b.m_usCode; });
        p.Label("glyphs" + std::to_string(i));
        for (const OvUiGlyphDesc& g : glyphs)
        {
            p.Word(g.m_uiPage);
            p.Word(g.m_usCode | (uint32_t(g.m_usX) << 16));
            p.Word(g.m_usY | (uint32_t(g.m_usWidth) << 16));
            p.Word(g.m_usHeight | (uint32_t(uint16_t(g.m_sOffsetX)) << 16));
            // The advance sits in the low half, so it must pass through uint16_t: a plain -1 would
            // widen to 0xFFFFFFFF and overwrite the Y offset.
            p.Word(uint16_t(g.m_sAdvance) | (uint32_t(uint16_t(g.m_sOffsetY)) << 16));
            p.Word(g.m_bImage ? 1u : 0u);
        }
        std::vector<OvUiKerningDesc> pairs = fonts[i].m_Pairs;
        // One key both orders the pairs and is written out, so the stored words ascend: previous
        // 65 and current 66 give 0x00410042.
        auto key = [](const OvUiKerningDesc& k) { return (uint32_t(k.m_usPrevious) << 16) | k.m_usCurrent; };
        std::sort(pairs.begin(), pairs.end(),
                  [&](const OvUiKerningDesc& a, const OvUiKerningDesc& b) { return key(a) < key(b); });
        p.Label("pairs" + std::to_string(i));
        for (const OvUiKerningDesc& k : pairs)
        {
            p.Word(key(k));
            p.Word(uint32_t(k.m_iAdjust));
        }
    }
    return chunk;
}

OvUiChunkWriter& OvUiAddText(OvUiSetWriter& rSet, std::vector<OvUiStringDesc> strings, int64_t iStoredCount)
{
    std::sort(strings.begin(), strings.end(),
              [](const OvUiStringDesc& a, const OvUiStringDesc& b) { return a.m_uiId < b.m_uiId; });
    OvUiChunkWriter& chunk = rSet.AddChunk("TEXT");
    OvUiPayloadWriter& p = chunk.m_Payload;
    p.Word(0);
    p.Word(0);
    // Only this word follows iStoredCount; the table still gets an entry for each string.
    p.Word(iStoredCount >= 0 ? uint32_t(iStoredCount) : uint32_t(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i)
    {
        p.Word(strings[i].m_uiId);
        p.Ref("string" + std::to_string(i));
    }
    for (size_t i = 0; i < strings.size(); ++i)
    {
        // Texts follow the whole table: with two strings the first starts at 12 + 2 * 8 = 28, and
        // if it is "Hello" the second starts at 36.
        p.Label("string" + std::to_string(i));
        p.Text(strings[i].m_Text);
    }
    return chunk;
}
