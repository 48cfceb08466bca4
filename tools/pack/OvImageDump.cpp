/*
 * Turns the bytes of an image into a text listing and ends it with the loader's verdict.
 * OvDumpImageFile reads a file whole and hands it to OvDumpImage, which prints the header and root
 * fields, then walks the linked chunk headers and, for each one, its attribute chunks and data
 * block. The listing reads through Stored views, which test the range first, so offsets can be
 * taken from the file as they come. Offsets in the image count from the image's start, those in a
 * data block from that block's start. Sets of offsets shared across the headers stop loops and
 * repeats.
 */
#include "tools/pack/OvImageDump.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvFile.h"
#include "core/OvNodeBaseRecord.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvDefImageFormat.h"

namespace
{
// An image file held in memory, for the loader's check.
class MemoryFile : public OvFile
{
public:
    // Holds a reference, not a copy, so the vector must outlive this object; OvDumpImage uses it
    // only within its own call.
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    int32_t Tell() override { return int32_t(m_uiPosition); }
    bool Seek(int32_t iOffset) override
    {
        // An offset equal to the size is allowed and means the end. No method moves the position
        // past the end, so the subtraction in ReadCount cannot wrap.
        if (iOffset < 0 || size_t(iOffset) > m_Bytes.size())
            return false;
        m_uiPosition = size_t(iOffset);
        return true;
    }
    bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) override
    {
        const size_t uiLeft = m_Bytes.size() - m_uiPosition;
        uiCount = uint32_t(uiSize < uiLeft ? uiSize : uiLeft);
        if (uiCount)
            std::memcpy(pBuffer, m_Bytes.data() + m_uiPosition, uiCount);
        m_uiPosition += uiCount;
        // A short read still succeeds: with 10 bytes left, a request for 24 copies 10 and answers
        // true. At the end the count is 0 and the answer is false.
        return uiCount > 0;
    }
    bool WriteCount(uint32_t, const void*, uint32_t& uiCount) override
    {
        uiCount = 0;
        return false;
    }
    uint32_t GetSize() override { return uint32_t(m_Bytes.size()); }
    int VPrintf(const char*, va_list) override { return -1; }
    int GetChar() override { return m_uiPosition < m_Bytes.size() ? m_Bytes[m_uiPosition++] : -1; }
    void UngetChar() override
    {
        if (m_uiPosition > 0)
            --m_uiPosition;
    }
    void* GetHandle() override { return nullptr; }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_uiPosition = 0;
};

// Stored words of a byte range seen from its start; reads outside answer false.
class Stored
{
public:
    Stored(const uint8_t* pBytes, size_t uiSize) : m_pBytes(pBytes), m_uiSize(uiSize) {}
    bool Has(uint64_t uiOffset, uint64_t uiLength) const
    {
        // Compares in two steps instead of adding offset and length, so huge stored values cannot
        // overflow. With a size of 100, offset 98 and length 4 fail because only 2 bytes are left.
        return uiOffset <= m_uiSize && uiLength <= m_uiSize - uiOffset;
    }
    // A word outside the range reads as 0, the same as a stored 0. A relocation count or first
    // header offset that cannot be read therefore gives an empty list.
    uint32_t Word(uint64_t uiOffset) const
    {
        uint32_t uiWord = 0;
        if (Has(uiOffset, 4))
            std::memcpy(&uiWord, m_pBytes + uiOffset, 4);
        return uiWord;
    }
    template <class T>
    bool Record(uint64_t uiOffset, T& rOut) const
    {
        if (!Has(uiOffset, sizeof(T)))
            return false;
        // Copied rather than cast, since a stored offset may have any alignment. T must be a plain
        // record that can be copied as bytes.
        std::memcpy(&rOut, m_pBytes + uiOffset, sizeof(T));
        return true;
    }
    // The text at a stored offset, quoted; or what keeps it from being one.
    std::string Text(uint32_t uiOffset) const
    {
        if (uiOffset == 0)
            return "none";
        if (uiOffset >= m_uiSize)
            return "<outside: " + std::to_string(uiOffset) + ">";
        // The search stops at the end of the range, so the string built below is known to meet its
        // terminator inside it.
        const void* pEnd = std::memchr(m_pBytes + uiOffset, 0, m_uiSize - uiOffset);
        if (!pEnd)
            return "<unterminated at " + std::to_string(uiOffset) + ">";
        return "\"" + std::string(reinterpret_cast<const char*>(m_pBytes + uiOffset)) + "\"";
    }

private:
    const uint8_t* m_pBytes;
    size_t m_uiSize;
};

// Shows an id as its four characters, lowest byte first: 0x44434241 gives 'ABCD'. A single byte
// outside 32 to 126 turns the whole id into hex, so 7 gives 0x00000007.
std::string Id(uint32_t cClassId)
{
    char acText[16];
    bool bPrintable = true;
    for (int i = 0; i < 4; ++i)
    {
        const unsigned char c = (cClassId >> (8 * i)) & 0xFFu;
        bPrintable = bPrintable && c >= 32 && c < 127;
        acText[1 + i] = char(c);
    }
    if (!bPrintable)
    {
        std::snprintf(acText, sizeof(acText), "0x%08x", cClassId);
        return acText;
    }
    acText[0] = acText[5] = '\'';
    acText[6] = 0;
    return acText;
}

void Line(std::string& rOut, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& rOut, const char* pcFormat, ...)
{
    char acText[1024];
    va_list args;
    va_start(args, pcFormat);
    // Text beyond 1023 characters is cut, which long stored names can reach. The newline is added
    // afterwards, so a cut line still ends as a line.
    std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    va_end(args);
    rOut += acText;
    rOut += '\n';
}

// Serves the image and the data blocks alike, as both are read with the same count and table
// places and offsets from their own start. The count is a stored value that may be far too large,
// so the loop ends at the first entry outside the block.
void DumpRelocations(std::string& rOut, const Stored& block, const char* pcIndent)
{
    const uint32_t uiCount = block.Word(OV_IMAGE_RELOC_COUNT_OFFSET);
    const uint32_t uiTable = block.Word(OV_IMAGE_RELOC_TABLE_OFFSET);
    Line(rOut, "%srelocation: %u entries at %u", pcIndent, uiCount, uiTable);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvRelocationEntry entry{};
        // The sum is made in 64 bits, because in 32 bits a table offset near 4 GB could wrap to a
        // small offset that reads well.
        if (!block.Record(uint64_t(uiTable) + uint64_t(i) * sizeof(entry), entry))
        {
            Line(rOut, "%s  entry %u: <outside the block>", pcIndent, i);
            break;
        }
        Line(rOut, "%s  entry %u: flags 0x%x, slot %u -> %u", pcIndent, i, entry.m_uiFlags, entry.m_uiSlotOffset,
             entry.m_uiTargetOffset);
    }
}

// Offsets of the records listed so far: a damaged image may link headers,
// attribute chunks or data blocks into loops or share them, and each is listed
// once, so the listing stays about as long as the image.
using Listed = std::set<uint32_t>;

void DumpAttributes(std::string& rOut, const Stored& image, uint32_t uiFirst, Listed& rListed)
{
    uint32_t uiAt = uiFirst;
    for (uint32_t j = 0; uiAt != 0 && j < 4096; ++j)
    {
        // A failed insert means a loop within this list or a chunk that an earlier header has
        // listed, since the headers share the set. Either way the walk ends here.
        if (!rListed.insert(uiAt).second)
        {
            Line(rOut, "    attribute %u at %u: listed already; the list stops here", j, uiAt);
            return;
        }
        OvAttributeChunk chunk{};
        if (!image.Record(uiAt, chunk))
        {
            Line(rOut, "    attribute %u at %u: <outside the image>", j, uiAt);
            return;
        }
        std::string line = "    attribute " + std::to_string(j) + " at " + std::to_string(uiAt) + ": " +
                           image.Text(chunk.m_pcName.m_uiValue) + ", type " + std::to_string(chunk.GetTypeCode()) +
                           ", " + std::to_string(chunk.m_uiDataSize) + " bytes at " +
                           std::to_string(chunk.m_pData.m_uiValue);
        if (chunk.m_pAnim.m_uiValue)
        {
            OvAttributeAnim anim{};
            if (image.Record(chunk.m_pAnim.m_uiValue, anim))
                line += ", animated: " + std::to_string(anim.GetCount()) + " times at " +
                        std::to_string(anim.m_pfTimes.m_uiValue) + (anim.IsStep() ? ", step" : "");
            else
                line += ", animation record outside the image";
        }
        // Passed as an argument, not as the format, because a stored name may hold percent signs.
        Line(rOut, "%s", line.c_str());
        uiAt = chunk.m_pNext.m_uiValue;
    }
}

// Takes the whole file because data blocks lie behind the image, where a view cut to the image's
// total size does not reach.
void DumpDataBlock(std::string& rOut, const std::vector<uint8_t>& file, uint32_t uiOffset)
{
    const Stored whole(file.data(), file.size());
    OvImageHeader header{};
    if (!whole.Record(uiOffset, header))
    {
        Line(rOut, "    data block at %u: <header outside the file>", uiOffset);
        return;
    }
    Line(rOut, "    data block at %u: class %s, total size %u, object size %u", uiOffset, Id(header.m_cClassId).c_str(),
         header.m_uiTotalSize, header.m_uiObjectSize);
    // The header was read at this offset, so the offset lies within the file and the subtraction
    // cannot wrap.
    const size_t uiAvailable = file.size() - uiOffset;
    // The view starts at the block, so its text and relocation offsets count from there. A stored
    // total size of 500 with 200 bytes left gives a view of 200.
    const Stored block(file.data() + uiOffset, header.m_uiTotalSize < uiAvailable ? header.m_uiTotalSize : uiAvailable);
    Line(rOut, "      name %s, tag %s", block.Text(block.Word(offsetof(OvNodeBaseRecord, m_pcName))).c_str(),
         block.Text(block.Word(offsetof(OvNodeBaseRecord, m_pcTag))).c_str());
    DumpRelocations(rOut, block, "      ");
}
}  // namespace

std::string OvDumpImage(const std::vector<uint8_t>& file, const char* pcName)
{
    std::string out;
    const Stored whole(file.data(), file.size());
    Line(out, "file: %s, %zu bytes", pcName ? pcName : "", file.size());
    OvImageHeader header{};
    if (!whole.Record(0, header))
    {
        Line(out, "header: <the file is shorter than the 24-byte header>");
    }
    else
    {
        Line(out, "header: class %s, total size %u, object size %u", Id(header.m_cClassId).c_str(),
             header.m_uiTotalSize, header.m_uiObjectSize);
        // Headers, texts and attributes are looked up within the stored total size or the file,
        // whichever is smaller.
        const Stored image(file.data(), header.m_uiTotalSize < file.size() ? header.m_uiTotalSize : file.size());
        Line(out, "root: version %u, load flags 0x%08x, base flags 0x%08x, ext flags 0x%08x, tag %s",
             image.Word(OV_IMAGE_VERSION_OFFSET), image.Word(offsetof(OvDefFileNodeRecord, m_uiLoadFlags)),
             image.Word(offsetof(OvNodeBaseRecord, m_uiBaseFlags)),
             image.Word(offsetof(OvNodeBaseRecord, m_uiExtFlags)),
             image.Text(image.Word(offsetof(OvNodeBaseRecord, m_pcTag))).c_str());
        DumpRelocations(out, image, "");
        const uint32_t uiCount = image.Word(offsetof(OvDefFileNodeRecord, m_uiChunkHeaderCount));
        uint32_t uiAt = image.Word(offsetof(OvDefFileNodeRecord, m_pFirstChunkHeader));
        Line(out, "chunk headers: %u, first at %u", uiCount, uiAt);
        Listed headers, attributes, blocks;
        // Headers linked beyond the stored count are not listed, and 65536 is the limit whatever
        // the count says.
        for (uint32_t i = 0; i < uiCount && i < 65536; ++i)
        {
            OvChunkHeaderRecord record{};
            // Tested before the insert, as 0 marks the end of the chain. A stored count of 3 with
            // two linked headers ends here with i at 2.
            if (uiAt == 0)
            {
                Line(out, "  the list ends after %u headers", i);
                break;
            }
            if (!headers.insert(uiAt).second)
            {
                Line(out, "  header %u at %u: listed already; the list goes round in a loop", i, uiAt);
                break;
            }
            if (!image.Record(uiAt, record))
            {
                Line(out, "  header %u at %u: <outside the image>", i, uiAt);
                break;
            }
            Line(out,
                 "  header %u at %u: class %s, size %u, definition %s, name %s, tag %s, parent %d, base 0x%08x, "
                 "ext 0x%08x, data at %u",
                 i, uiAt, Id(record.m_cClassId).c_str(), record.m_uiObjectSize, Id(record.m_cDefClassId).c_str(),
                 image.Text(record.m_pcName.m_uiValue).c_str(), image.Text(record.m_pcTag.m_uiValue).c_str(),
                 record.m_iParentIndex, record.m_uiBaseFlags, record.m_uiExtFlags, record.m_uiDataOffset);
            DumpAttributes(out, image, record.m_pAttributeChunks.m_uiValue, attributes);
            // The insert runs only for a nonzero offset. Several headers may name one block, which
            // is then listed in full under the first of them.
            if (record.m_uiDataOffset && !blocks.insert(record.m_uiDataOffset).second)
                Line(out, "    data block at %u: listed already", record.m_uiDataOffset);
            else if (record.m_uiDataOffset)
                DumpDataBlock(out, file, record.m_uiDataOffset);
            uiAt = record.m_pNextHeader.m_uiValue;
        }
    }

    // Runs even when no header could be read, so short input gets a verdict too. The loader reads
    // the same bytes through MemoryFile, without going back to the disk.
    OvDefImage check(nullptr);
    check.SetQuiet(true);
    MemoryFile memory(file);
    switch (check.ReadFrom(&memory, pcName, pcName))
    {
    case OvImageReadState::Ready:
    case OvImageReadState::Built:
        Line(out, "check: ok");
        break;
    case OvImageReadState::Refused:
        Line(out, "check: %s", check.GetMessage().c_str());
        break;
    case OvImageReadState::NotFound:
        Line(out, "check: empty file");
        break;
    }
    return out;
}

bool OvDumpImageFile(const std::string& path, std::string& rOut)
{
    std::ifstream in(path, std::ios::binary);
    // Only a failure to open answers false; an empty file goes on and gets a listing.
    if (!in)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rOut = OvDumpImage(bytes, path.c_str());
    return true;
}
