#pragma once
// OvImageWriter: writes definition images (".Epc") from a description, for the
// tests' fixtures and for the demo data. The description holds the root's fields,
// the chunk headers (the 104-byte base, a subclass's further bytes and pointer
// slots), their attribute chunks with animation records and key times, and data
// blocks (one resource object each, with its own texts, pointer slots and
// relocation table). Every reference is made by label: the writer lays the image
// out, stores offsets in the slots and writes the relocation entries.
//
// Knobs make deliberately broken images (wrong class id, sizes or version, a total
// size beyond the file, a short file, out-of-range offsets, relocation flags, an
// unterminated name, raw words and relocation entries at labelled places).
//
// Labels the writer sets in the image block: "object" (the root record, 0),
// "header:<i>", "name:<i>", "tag:<i>", "attr:<i>:<j>", "attrname:<i>:<j>",
// "attrdata:<i>:<j>", "anim:<i>:<j>", "times:<i>:<j>" and "htext:<i>:<k>" for a
// header's further texts. In a data block: "object", "name", "tag", "text:<k>".
//
// Ownership: plain values. Thread: one at a time. Errors: Write answers false and
// leaves a message in GetError.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/OvClassId.h"
#include "tools/pack/OvPackBlock.h"

// One attribute chunk of a header.
struct OvPackAttribute
{
    std::string m_Name;
    uint32_t m_uiTypeCode = 7;               // the attribute type code (bits 0-5 of the flags)
    std::vector<uint8_t> m_Data;             // value data; an animated chunk holds n elements
    uint32_t m_uiExtraFlags = 0;             // further flag bits (0x40, "in the image", is always set)
    bool m_bAnimated = false;                // an animation record follows
    bool m_bStep = false;                    // no interpolation between keys
    uint32_t m_uiKeyIndex = 0;
    float m_fTime = 0.0f;
    std::vector<float> m_Times;              // n entries: the loop length, then each key's time

    static OvPackAttribute Float(const std::string& name, float fValue);
    static OvPackAttribute Int(const std::string& name, int32_t iValue, uint32_t uiTypeCode = 5);
    static OvPackAttribute Text(const std::string& name, const std::string& text, uint32_t uiTypeCode = 11);
    // An animated float: element 0 the current value, then one value per key.
    static OvPackAttribute AnimatedFloat(const std::string& name, const std::vector<float>& keyValues,
                                         const std::vector<float>& keyTimes, float fLoopLength);
};

// Bytes a header has the writer store in the image under a label of the caller's
// (unique in the image), with pointer slots at offsets inside them.
struct OvPackHeaderData
{
    std::string m_Label;
    std::vector<uint8_t> m_Bytes;
    uint32_t m_uiAlign = 8;
    std::vector<std::pair<uint32_t, OvPackRef>> m_Pointers;
};

// One chunk header.
struct OvPackHeader
{
    OvClassId m_cClassId = OvMakeClassId("OCHB");   // the header's own class
    uint32_t m_uiVersion = 0;
    OvClassId m_cDefClassId = OvMakeClassId("OBDN");
    bool m_bHasName = true;
    std::string m_Name;
    bool m_bHasTag = false;
    std::string m_Tag;
    int32_t m_iParentIndex = -1;
    uint32_t m_uiBaseFlags = 0x40080381u;
    uint32_t m_uiExtFlags = 0x1Fu;
    uint32_t m_uiMask = 1023;
    std::vector<OvPackAttribute> m_Attributes;
    int32_t m_iDataBlock = -1;                // index of the writer's data block, -1 for none
    // A subclass's bytes behind the first 104 (the stored object size is 104 plus these).
    std::vector<uint8_t> m_Extra;
    // Pointer slots at offsets from the header's start, to places of the image.
    std::vector<std::pair<uint32_t, OvPackRef>> m_ExtraPointers;
    // Texts the writer stores, their slots at offsets from the header's start.
    std::vector<std::pair<uint32_t, std::string>> m_ExtraTexts;
    // Arrays and records the header's slots point at (stored behind the texts).
    std::vector<OvPackHeaderData> m_ExtraData;

    // Knobs.
    bool m_bUnterminatedName = false;         // the name ends the image without a terminator
    bool m_bSetDataOffset = false;            // store m_uiDataOffset instead of the block's place
    uint32_t m_uiDataOffset = 0;
    bool m_bSetObjectSize = false;            // store m_uiObjectSize instead of 104 + extra
    uint32_t m_uiObjectSize = 0;
};

// One data block: a resource object, its texts and pointer slots.
struct OvPackDataBlock
{
    OvClassId m_cClassId = 0;
    uint32_t m_uiObjectSize = 96;             // the object's record size (the node record is 96)
    bool m_bHasName = false;
    std::string m_Name;
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiBaseFlags = 0x40080383u;     // constructor value with FromFile
    uint32_t m_uiExtFlags = 0x1Fu;
    uint32_t m_uiId = OvMakeClassId("OVRT");
    std::vector<uint8_t> m_Fields;            // the record's bytes behind the node record
    std::vector<std::pair<uint32_t, OvPackRef>> m_Pointers;  // slots at offsets from the object's start
    std::vector<std::pair<uint32_t, std::string>> m_Texts;   // stored texts ("text:<k>"), their slots
    // Further content (raw words, extra records, raw relocation entries, patches),
    // run after the writer's own layout.
    std::function<void(OvPackBlock&)> m_Customise;
    OvPackBlock::FinishOptions m_Finish;      // knobs of the block's header
};

class OvImageWriter
{
public:
    // --- Root fields --------------------------------------------------------------------------
    uint32_t m_uiVersion = 47;
    uint32_t m_uiLoadFlags = 0;
    uint32_t m_uiBaseFlags = 0x40080383u;     // constructor value with FromFile
    uint32_t m_uiExtFlags = 0x1Fu;
    uint32_t m_uiId = OvMakeClassId("OVRT");
    bool m_bHasTag = false;
    std::string m_Tag;
    std::vector<OvPackHeader> m_Headers;
    std::vector<OvPackDataBlock> m_DataBlocks;

    // --- Knobs --------------------------------------------------------------------------------
    OvPackBlock::FinishOptions m_RootFinish;  // class id, root size, total size, relocation flags
    bool m_bSetChunkCount = false;            // store m_uiChunkCount instead of the list's length
    uint32_t m_uiChunkCount = 0;
    bool m_bSetFileSize = false;              // cut the file (or pad it with zeros) to m_uiFileSize bytes
    uint32_t m_uiFileSize = 0;
    // Further content of the image block, run after the writer's own layout.
    std::function<void(OvPackBlock&)> m_Customise;

    // Appends and answers the index.
    uint32_t AddHeader(const OvPackHeader& header);
    uint32_t AddDataBlock(const OvPackDataBlock& block);

    // The whole file.
    bool Write(std::vector<uint8_t>& rOut);
    bool WriteFile(const std::string& path);
    const std::string& GetError() const { return m_Error; }

private:
    bool LayOutDataBlock(const OvPackDataBlock& block, std::vector<uint8_t>& rOut);
    std::string m_Error;
};
