/*
 * Builds an image from the public lists and fields of OvImageWriter and hands it out as bytes or
 * as a file on disk. Write fills one OvPackBlock with the root record, the chunk headers and then
 * what each header refers to, tying slots to places by label. Once that block is finished, the
 * data blocks that headers use are laid out in blocks of their own and appended behind it, and
 * their file offsets are patched into the headers. A failure leaves the caller's output vector
 * alone and a message in GetError.
 */
#include "tools/pack/OvImageWriter.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvNodeBaseRecord.h"
#include "runtime/OvDefImageFormat.h"

namespace
{
// Makes the labels that tie slots to places: attr with 2 gives attr:2, and with 2 and 0 it gives
// attr:2:0. The append and the pointer to it must use the same name and numbers.
std::string Indexed(const char* pcName, uint32_t i)
{
    return std::string(pcName) + ":" + std::to_string(i);
}

std::string Indexed(const char* pcName, uint32_t i, uint32_t j)
{
    return Indexed(pcName, i) + ":" + std::to_string(j);
}

// Copies the values' own memory, so T must be a plain type, and the bytes come out in the host's
// order.
template <class T>
std::vector<uint8_t> BytesOf(const T* pValues, size_t uiCount)
{
    std::vector<uint8_t> bytes(sizeof(T) * uiCount);
    // An empty list may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (uiCount)
        std::memcpy(bytes.data(), pValues, bytes.size());
    return bytes;
}

// The node record's words every stored node starts with: flags, id, texts, -1.
void WriteNodeBase(OvPackBlock& rBlock, uint32_t uiBaseFlags, uint32_t uiExtFlags, uint32_t uiId)
{
    // The name and tag slots are not touched here; the callers point them at texts by label when
    // there are any.
    rBlock.SetWord(offsetof(OvNodeBaseRecord, m_uiBaseFlags), uiBaseFlags);
    rBlock.SetWord(offsetof(OvNodeBaseRecord, m_uiId), uiId);
    rBlock.SetWord(offsetof(OvNodeBaseRecord, m_uiExtFlags), uiExtFlags);
    rBlock.SetWord(offsetof(OvNodeBaseRecord, m_iReserved), 0xFFFFFFFFu);
}
}  // namespace

// --- Attributes ---------------------------------------------------------------------------------

OvPackAttribute OvPackAttribute::Float(const std::string& name, float fValue)
{
    OvPackAttribute attribute;
    attribute.m_Name = name;
    attribute.m_uiTypeCode = 7;
    attribute.m_Data = BytesOf(&fValue, 1);
    return attribute;
}

// The value takes four bytes whatever type code is given; the code only ends up in the chunk's
// flags.
OvPackAttribute OvPackAttribute::Int(const std::string& name, int32_t iValue, uint32_t uiTypeCode)
{
    OvPackAttribute attribute;
    attribute.m_Name = name;
    attribute.m_uiTypeCode = uiTypeCode;
    attribute.m_Data = BytesOf(&iValue, 1);
    return attribute;
}

OvPackAttribute OvPackAttribute::Text(const std::string& name, const std::string& text, uint32_t uiTypeCode)
{
    OvPackAttribute attribute;
    attribute.m_Name = name;
    attribute.m_uiTypeCode = uiTypeCode;
    attribute.m_Data.assign(text.begin(), text.end());
    // The terminator is part of the value and counts in the stored size, so abc takes 4 bytes.
    attribute.m_Data.push_back(0);
    return attribute;
}

// Key values 1 and 2 with key times 0 and 0.5 and a loop length of 2 give the data 1, 1, 2 and the
// times 2, 0, 0.5. Elements and times match one to one only if the caller passes as many times as
// values.
OvPackAttribute OvPackAttribute::AnimatedFloat(const std::string& name, const std::vector<float>& keyValues,
                                               const std::vector<float>& keyTimes, float fLoopLength)
{
    OvPackAttribute attribute;
    attribute.m_Name = name;
    attribute.m_uiTypeCode = 7;
    attribute.m_bAnimated = true;
    std::vector<float> elements;
    // The current value starts as the first key's. Without keys it is 0, so the data still holds
    // one element.
    elements.push_back(keyValues.empty() ? 0.0f : keyValues.front());
    elements.insert(elements.end(), keyValues.begin(), keyValues.end());
    attribute.m_Data = BytesOf(elements.data(), elements.size());
    attribute.m_Times.push_back(fLoopLength);
    attribute.m_Times.insert(attribute.m_Times.end(), keyTimes.begin(), keyTimes.end());
    return attribute;
}

// --- Writer -------------------------------------------------------------------------------------

uint32_t OvImageWriter::AddHeader(const OvPackHeader& header)
{
    // The header is copied, so later changes must be made in m_Headers. Its index is the number
    // used in its labels, as in header:2.
    m_Headers.push_back(header);
    return uint32_t(m_Headers.size() - 1);
}

// The index answered is what a header stores in m_iDataBlock. A block that no header names is left
// out of the file.
uint32_t OvImageWriter::AddDataBlock(const OvPackDataBlock& block)
{
    m_DataBlocks.push_back(block);
    return uint32_t(m_DataBlocks.size() - 1);
}

// Uses an OvPackBlock of its own, so its labels are separate from the image's and its offsets
// count from the block's start. That is why name and tag need no number here.
bool OvImageWriter::LayOutDataBlock(const OvPackDataBlock& data, std::vector<uint8_t>& rOut)
{
    OvPackBlock block(data.m_cClassId, data.m_uiObjectSize);
    WriteNodeBase(block, data.m_uiBaseFlags, data.m_uiExtFlags, data.m_uiId);
    if (!data.m_Fields.empty())
        block.SetBytes(OV_NODE_BASE_STORED_SIZE, data.m_Fields.data(), uint32_t(data.m_Fields.size()));
    if (data.m_bHasName)
    {
        block.AppendText(data.m_Name, "name");
        block.SetPointer(offsetof(OvNodeBaseRecord, m_pcName), "name");
    }
    if (data.m_bHasTag)
    {
        block.AppendText(data.m_Tag, "tag");
        block.SetPointer(offsetof(OvNodeBaseRecord, m_pcTag), "tag");
    }
    for (uint32_t k = 0; k < data.m_Texts.size(); ++k)
    {
        block.AppendText(data.m_Texts[k].second, Indexed("text", k));
        block.SetPointer(data.m_Texts[k].first, Indexed("text", k));
    }
    for (const auto& pointer : data.m_Pointers)
        block.SetPointer(pointer.first, pointer.second);
    // Runs after the texts and pointers are set, so it can use their labels and patch what they
    // wrote, and before Finish closes the block.
    if (data.m_Customise)
        data.m_Customise(block);
    if (!block.Finish(rOut, data.m_Finish))
    {
        m_Error = "data block: " + block.GetError();
        return false;
    }
    return true;
}

bool OvImageWriter::Write(std::vector<uint8_t>& rOut)
{
    m_Error.clear();
    const uint32_t uiHeaders = uint32_t(m_Headers.size());
    OvPackBlock root(OV_IMAGE_ROOT_CLASS_ID, OV_DEF_FILE_NODE_STORED_SIZE);
    WriteNodeBase(root, m_uiBaseFlags, m_uiExtFlags, m_uiId);
    // Both growable arrays of a stored definition start empty with grow step 1.
    const uint16_t uiStep = 1;
    // The grow steps are two bytes wide, so they go in as bytes with an explicit length rather
    // than as words.
    root.SetBytes(offsetof(OvDefFileNodeRecord, m_Def.m_Instances.m_uiGrowStep), &uiStep, 2);
    root.SetBytes(offsetof(OvDefFileNodeRecord, m_Definitions.m_uiGrowStep), &uiStep, 2);
    root.SetBytes(offsetof(OvDefFileNodeRecord, m_Instances.m_uiGrowStep), &uiStep, 2);
    root.SetWord(OV_IMAGE_VERSION_OFFSET, m_uiVersion);
    root.SetWord(offsetof(OvDefFileNodeRecord, m_uiChunkHeaderCount), m_bSetChunkCount ? m_uiChunkCount : uiHeaders);
    root.SetWord(offsetof(OvDefFileNodeRecord, m_uiLoadFlags), m_uiLoadFlags);
    if (m_bHasTag)
    {
        root.AppendText(m_Tag, "roottag");
        root.SetPointer(offsetof(OvNodeBaseRecord, m_pcTag), "roottag");
    }
    // The label is used before the header is appended below; pointers here may name places that
    // come later. Without headers the slot is not set.
    if (uiHeaders)
        root.SetPointer(offsetof(OvDefFileNodeRecord, m_pFirstChunkHeader), "header:0");

    // Headers first, so that their places follow one another.
    std::vector<uint32_t> headerOffsets;
    for (uint32_t i = 0; i < uiHeaders; ++i)
    {
        const OvPackHeader& header = m_Headers[i];
        const uint32_t uiSize = OV_CHUNK_HEADER_STORED_SIZE + uint32_t(header.m_Extra.size());
        // Only reserves the room; the record and the extra bytes are filled in below. With 8 extra
        // bytes the room is 104 + 8 = 112, which is also the object size stored unless the knob
        // replaces it.
        const uint32_t uiAt = root.Append(nullptr, uiSize, 8, Indexed("header", i));
        // Kept for the second pass, which sets the slots, and for the last one, which patches the
        // finished file.
        headerOffsets.push_back(uiAt);
        // Starts zeroed, so a slot that gets no pointer later, such as the next link of the last
        // header, stays 0 and reads as none.
        OvChunkHeaderRecord record{};
        record.m_cClassId = header.m_cClassId;
        record.m_uiVersion = header.m_uiVersion;
        record.m_uiObjectSize = header.m_bSetObjectSize ? header.m_uiObjectSize : uiSize;
        record.m_cDefClassId = header.m_cDefClassId;
        record.m_iParentIndex = header.m_iParentIndex;
        record.m_uiBaseFlags = header.m_uiBaseFlags;
        record.m_uiExtFlags = header.m_uiExtFlags;
        record.m_uiMask = header.m_uiMask;
        root.SetBytes(uiAt, &record, sizeof(record));
        if (!header.m_Extra.empty())
            root.SetBytes(uiAt + OV_CHUNK_HEADER_STORED_SIZE, header.m_Extra.data(), uint32_t(header.m_Extra.size()));
        if (i + 1 < uiHeaders)
            root.SetPointer(uiAt + offsetof(OvChunkHeaderRecord, m_pNextHeader), Indexed("header", i + 1));
    }

    for (uint32_t i = 0; i < uiHeaders; ++i)
    {
        const OvPackHeader& header = m_Headers[i];
        const uint32_t uiAt = headerOffsets[i];
        if (header.m_bHasName)
        {
            // Both branches set the same label, so the name slot is tied in the same way whether
            // or not the text has a terminator.
            if (header.m_bUnterminatedName)
                root.AppendTail(Indexed("name", i), std::vector<uint8_t>(header.m_Name.begin(), header.m_Name.end()));
            else
                root.AppendText(header.m_Name, Indexed("name", i));
            root.SetPointer(uiAt + offsetof(OvChunkHeaderRecord, m_pcName), Indexed("name", i));
        }
        if (header.m_bHasTag)
        {
            root.AppendText(header.m_Tag, Indexed("tag", i));
            root.SetPointer(uiAt + offsetof(OvChunkHeaderRecord, m_pcTag), Indexed("tag", i));
        }
        for (uint32_t k = 0; k < header.m_ExtraTexts.size(); ++k)
        {
            root.AppendText(header.m_ExtraTexts[k].second, Indexed("htext", i, k));
            root.SetPointer(uiAt + header.m_ExtraTexts[k].first, Indexed("htext", i, k));
        }
        // The slots of such a piece count from its own start, so uiData is added, while the
        // header's own slots below count from uiAt.
        for (const OvPackHeaderData& data : header.m_ExtraData)
        {
            const uint32_t uiData = root.Append(data.m_Bytes.empty() ? nullptr : data.m_Bytes.data(),
                                                uint32_t(data.m_Bytes.size()), data.m_uiAlign, data.m_Label);
            for (const auto& pointer : data.m_Pointers)
                root.SetPointer(uiData + pointer.first, pointer.second);
        }
        for (const auto& pointer : header.m_ExtraPointers)
            root.SetPointer(uiAt + pointer.first, pointer.second);

        const uint32_t uiAttributes = uint32_t(header.m_Attributes.size());
        // The header points at its first chunk only; each chunk then links to the next, and the
        // last one's link stays 0.
        if (uiAttributes)
            root.SetPointer(uiAt + offsetof(OvChunkHeaderRecord, m_pAttributeChunks), Indexed("attr", i, 0));
        for (uint32_t j = 0; j < uiAttributes; ++j)
        {
            const OvPackAttribute& attribute = header.m_Attributes[j];
            OvAttributeChunk chunk{};
            chunk.m_uiDataSize = uint32_t(attribute.m_Data.size());
            // The mask keeps the type code out of the other flag bits, while the extra flags are
            // added unmasked. Type code 7 without extra flags gives 0x07 | 0x40 = 0x47.
            chunk.m_uiFlags =
                (attribute.m_uiTypeCode & OV_CHUNK_TYPE_MASK) | OV_CHUNK_IN_IMAGE | attribute.m_uiExtraFlags;
            // The slots are set in the block after the append, through uiChunk, and not in this
            // local record, whose pointers stay 0.
            const uint32_t uiChunk = root.Append(&chunk, sizeof(chunk), 8, Indexed("attr", i, j));
            root.AppendText(attribute.m_Name, Indexed("attrname", i, j));
            root.SetPointer(uiChunk + offsetof(OvAttributeChunk, m_pcName), Indexed("attrname", i, j));
            if (!attribute.m_Data.empty())
            {
                root.Append(attribute.m_Data.data(), uint32_t(attribute.m_Data.size()), 4, Indexed("attrdata", i, j));
                root.SetPointer(uiChunk + offsetof(OvAttributeChunk, m_pData), Indexed("attrdata", i, j));
            }
            if (j + 1 < uiAttributes)
                root.SetPointer(uiChunk + offsetof(OvAttributeChunk, m_pNext), Indexed("attr", i, j + 1));
            if (attribute.m_bAnimated)
            {
                OvAttributeAnim anim{};
                // The step flag shares a word with the count, hence the mask. The count includes
                // the loop length, so two keys are stored as 3.
                anim.m_uiCount = (uint32_t(attribute.m_Times.size()) & OV_ANIM_COUNT_MASK) |
                                 (attribute.m_bStep ? OV_ANIM_STEP : 0u);
                anim.m_uiKeyIndex = attribute.m_uiKeyIndex;
                anim.m_fTime = attribute.m_fTime;
                const uint32_t uiAnim = root.Append(&anim, sizeof(anim), 8, Indexed("anim", i, j));
                root.SetPointer(uiChunk + offsetof(OvAttributeChunk, m_pAnim), Indexed("anim", i, j));
                if (!attribute.m_Times.empty())
                {
                    root.Append(attribute.m_Times.data(), uint32_t(attribute.m_Times.size() * sizeof(float)), 4,
                                Indexed("times", i, j));
                    root.SetPointer(uiAnim + offsetof(OvAttributeAnim, m_pfTimes), Indexed("times", i, j));
                }
            }
        }
    }
    // All of the writer's own labels exist by now, and Finish has not run, so further content and
    // patches still go into the image.
    if (m_Customise)
        m_Customise(root);

    std::vector<uint8_t> file;
    if (!root.Finish(file, m_RootFinish))
    {
        m_Error = "image: " + root.GetError();
        return false;
    }

    // Data blocks follow the image, each at a 16-byte boundary; a block several
    // headers name is written once.
    std::vector<uint32_t> blockOffsets(m_DataBlocks.size(), 0);
    for (uint32_t b = 0; b < m_DataBlocks.size(); ++b)
    {
        bool bUsed = false;
        // A header without a data block holds -1, which matches no index.
        for (const OvPackHeader& header : m_Headers)
            bUsed = bUsed || header.m_iDataBlock == int32_t(b);
        if (!bUsed)
            continue;
        std::vector<uint8_t> bytes;
        if (!LayOutDataBlock(m_DataBlocks[b], bytes))
            return false;
        // Rounds up to the next multiple of 16 with zero bytes: 200 becomes 215 / 16 * 16 = 208,
        // and 208 stays 208. The offset must be taken after this padding.
        file.resize((file.size() + 15) / 16 * 16, 0);
        blockOffsets[b] = uint32_t(file.size());
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    // Patched straight into the bytes because the places are known only now and lie outside the
    // image block. The header offsets still fit, as the image starts the file. An index outside
    // the list stores 0.
    for (uint32_t i = 0; i < uiHeaders; ++i)
    {
        const OvPackHeader& header = m_Headers[i];
        uint32_t uiDataOffset = 0;
        if (header.m_bSetDataOffset)
            uiDataOffset = header.m_uiDataOffset;
        else if (header.m_iDataBlock >= 0 && uint32_t(header.m_iDataBlock) < m_DataBlocks.size())
            uiDataOffset = blockOffsets[uint32_t(header.m_iDataBlock)];
        std::memcpy(file.data() + headerOffsets[i] + offsetof(OvChunkHeaderRecord, m_uiDataOffset), &uiDataOffset, 4);
    }
    // Comes last, so the patches above always work on the full file even when it is cut short
    // afterwards.
    if (m_bSetFileSize)
        file.resize(m_uiFileSize, 0);
    rOut = std::move(file);
    return true;
}

bool OvImageWriter::WriteFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Comes before the open, which empties an existing file, so a description that cannot be laid
    // out leaves the old file as it was.
    if (!Write(bytes))
        return false;
    std::FILE* pStream = std::fopen(path.c_str(), "wb");
    if (!pStream)
    {
        m_Error = "cannot open " + path + " to write";
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pStream) == bytes.size();
    // Closed whether or not the write succeeded. Buffered bytes may reach the disk only now, so a
    // failed close counts as a failed write.
    const bool bClosed = std::fclose(pStream) == 0;
    if (!bWritten || !bClosed)
    {
        m_Error = "cannot write " + path;
        return false;
    }
    return true;
}
