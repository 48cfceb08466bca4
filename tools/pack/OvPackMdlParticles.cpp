/*
 * Builds the chunk headers of a particle system and its members. A default record, changed by the
 * caller, is split into base words and trailing bytes; links and the rate then become attribute
 * chunks, while ramps and kept names become labelled data blocks that pointer slots refer to.
 * Adding a whole system starts with the system's own header, because the members store its index
 * as their parent.
 */
#include "tools/pack/OvPackMdlParticles.h"

#include <cstring>

#include "core/OvAttribute.h"

namespace
{
constexpr uint32_t kBase = sizeof(OvChunkHeaderRecord);
// Chunk type code of texts stored one after another.
constexpr uint32_t kTextsChunkCode = 3;

// Works on any record with a common base and a transform part. The value-initialised zeros would
// not do here: the indices need -1 for none, and the matrix needs ones at elements 0, 5, 10 and
// 15.
template <class T>
void InitTransform(T& rRecord)
{
    rRecord.m_Base.m_uiBaseFlags = 0x40080381u;
    rRecord.m_Base.m_uiExtFlags = 0x1Fu;
    rRecord.m_Base.m_iParentIndex = -1;
    rRecord.m_Transform.m_uiTransformFlags = 2;
    rRecord.m_Transform.m_iAnimatorChannel = -1;
    for (int i = 0; i < 4; ++i)
        rRecord.m_Transform.m_afLocalMatrix[i * 5] = 1.0f;
}

// The header with the record's base words and its bytes past 104.
template <class T>
OvPackHeader HeaderOf(const char (&acClass)[5], const char (&acDefClass)[5], const std::string& name, const T& record)
{
    OvPackHeader header;
    header.m_cClassId = OvMakeClassId(acClass);
    header.m_cDefClassId = OvMakeClassId(acDefClass);
    header.m_Name = name;
    header.m_uiBaseFlags = record.m_Base.m_uiBaseFlags;
    header.m_uiExtFlags = record.m_Base.m_uiExtFlags;
    header.m_iParentIndex = record.m_Base.m_iParentIndex;
    const auto* pBytes = reinterpret_cast<const uint8_t*>(&record);
    // The tail is a plain byte copy, so a 176-byte record gives 72 bytes here. Of the base, just
    // the three words read above are carried over; other base fields set in the record are not.
    header.m_Extra.assign(pBytes + kBase, pBytes + sizeof(T));
    return header;
}

// Appends the value's four bytes unchanged, so a float keeps its bit pattern. T must be exactly
// four bytes wide.
template <class T>
void AppendWord(std::vector<uint8_t>& rBytes, T value)
{
    uint8_t ab[4];
    std::memcpy(ab, &value, 4);
    rBytes.insert(rBytes.end(), ab, ab + 4);
}
}  // namespace

OvDefMdlParticleSystemNodeHeaderRecord OvPackDefaultMdlSystemRecord()
{
    OvDefMdlParticleSystemNodeHeaderRecord record{};
    InitTransform(record);
    return record;
}

OvDefMdlEmitterHeaderRecord OvPackDefaultMdlEmitterRecord()
{
    OvDefMdlEmitterHeaderRecord record{};
    InitTransform(record);
    return record;
}

OvDefMdlParticleHeaderRecord OvPackDefaultMdlParticleRecord()
{
    OvDefMdlParticleHeaderRecord record{};
    InitTransform(record);
    // These replace the zeros of value initialisation: unit scale, and -1 rather than the index 0.
    record.m_fScaleMin = 1.0f;
    record.m_fScaleMax = 1.0f;
    record.m_iMaterialIndex = -1;
    return record;
}

OvDefMdlParticleFieldHeaderRecord OvPackDefaultMdlFieldRecord()
{
    OvDefMdlParticleFieldHeaderRecord record{};
    InitTransform(record);
    return record;
}

std::vector<OvPackAttribute> OvPackMdlLinkChunks(const OvPackMdlLinks& links)
{
    std::vector<OvPackAttribute> chunks;
    // A set count wins over the real one: three names with a count of 5 store 5.
    if (links.m_bCountChunk)
        chunks.push_back(OvPackAttribute::Int(OV_MDL_NODE_COUNT_CHUNK,
                                              int32_t(links.m_uiCount.value_or(uint32_t(links.m_Names.size()))),
                                              ATTR_TYPE_U32));
    if (links.m_bNamesChunk)
    {
        OvPackAttribute names;
        names.m_Name = OV_MDL_NODE_NAMES_CHUNK;
        names.m_uiTypeCode = kTextsChunkCode;
        // Names lie end to end, each closed by a zero byte. With the final empty name, "a" and
        // "bc" take six bytes: a, 0, b, c, 0, 0. An empty list still gives a chunk, holding the
        // one closing zero.
        for (const std::string& name : links.m_Names)
        {
            names.m_Data.insert(names.m_Data.end(), name.begin(), name.end());
            names.m_Data.push_back(0);
        }
        if (links.m_bEndWithEmptyName)
            names.m_Data.push_back(0);
        chunks.push_back(std::move(names));
    }
    return chunks;
}

// Values and times go to separate arrays, each with one leading entry before the keys: the plain
// value in the data, the length in the times. Two keys thus give three data words and three times.
OvPackAttribute OvPackMdlRateChunk(const OvPackMdlRate& rate)
{
    OvPackAttribute chunk;
    chunk.m_Name = OV_MDL_RATE_CHUNK;
    chunk.m_uiTypeCode = rate.m_uiTypeCode;
    AppendWord(chunk.m_Data, rate.m_fPlainValue);
    // A plain rate ends here with its single word; keys and size knobs have no effect on it.
    if (!rate.m_bAnimated)
        return chunk;
    chunk.m_bAnimated = true;
    for (float fValue : rate.m_KeyValues)
        AppendWord(chunk.m_Data, fValue);
    // Cuts or zero-fills after the keys are in: with two keys, a setting of 2 leaves 8 bytes and
    // drops the last key value.
    if (rate.m_uiDataWords)
        chunk.m_Data.resize(size_t(*rate.m_uiDataWords) * 4, 0);
    chunk.m_Times.push_back(rate.m_fLength);
    chunk.m_Times.insert(chunk.m_Times.end(), rate.m_KeyTimes.begin(), rate.m_KeyTimes.end());
    // Resizes the times alone, so the stored n can differ from the amount of value data.
    if (rate.m_uiStoredN)
        chunk.m_Times.resize(*rate.m_uiStoredN, 0.0f);
    return chunk;
}

OvPackHeader OvPackMdlSystemHeader(const std::string& name, const OvDefMdlParticleSystemNodeHeaderRecord& record)
{
    return HeaderOf("OVSH", "OVSD", name, record);
}

OvPackHeader OvPackMdlEmitterHeader(const std::string& name, const OvDefMdlEmitterHeaderRecord& record,
                                    const OvPackMdlLinks& links, const std::optional<OvPackMdlRate>& rate)
{
    OvPackHeader header = HeaderOf("MEMH", "MEMD", name, record);
    if (rate)
        header.m_Attributes.push_back(OvPackMdlRateChunk(*rate));
    // The link chunks come after the rate, the count ahead of the names.
    for (OvPackAttribute& chunk : OvPackMdlLinkChunks(links))
        header.m_Attributes.push_back(std::move(chunk));
    return header;
}

OvPackHeader OvPackMdlParticleHeader(const std::string& name, const OvDefMdlParticleHeaderRecord& record,
                                     const OvPackMdlParticleExtras& extras)
{
    OvPackHeader header = HeaderOf("MPAH", "MPAD", name, record);
    for (uint32_t i = 0; i < OV_MDL_RAMP_COUNT; ++i)
    {
        // Without a ramp the slot keeps the bytes the caller's record had there.
        if (!extras.m_aRamps[i])
            continue;
        const OvPackMdlRamp& ramp = *extras.m_aRamps[i];
        // Slots are 8 bytes apart, so ramp 3 sits 24 bytes past the first.
        const uint32_t uiSlot = OV_MDL_RAMP_SLOT_OFFSET + i * 8;
        // A fixed target replaces the whole ramp: no data block is written, and the keys and
        // limits are ignored.
        if (ramp.m_uiSlotTarget)
        {
            header.m_ExtraPointers.emplace_back(uiSlot, OvPackRef::At(*ramp.m_uiSlotTarget));
            continue;
        }
        OvPackHeaderData data;
        data.m_Label = "mdlramp:" + name + ":" + std::to_string(i);
        data.m_uiAlign = 4;
        // Five words come before the keys, the first and last of them zero, and each key adds two
        // more: a ramp of two keys takes 20 + 16 = 36 bytes.
        AppendWord(data.m_Bytes, uint32_t(0));
        AppendWord(data.m_Bytes, ramp.m_uiStoredCount.value_or(uint32_t(ramp.m_Keys.size())));
        AppendWord(data.m_Bytes, ramp.m_fMin);
        AppendWord(data.m_Bytes, ramp.m_fMax);
        AppendWord(data.m_Bytes, uint32_t(0));
        for (const auto& key : ramp.m_Keys)
        {
            AppendWord(data.m_Bytes, key.first);
            AppendWord(data.m_Bytes, key.second);
        }
        // The pointer must be made first, as it reads the label that the move below takes away.
        header.m_ExtraPointers.emplace_back(uiSlot, OvPackRef(data.m_Label));
        header.m_ExtraData.push_back(std::move(data));
    }
    // Unlike the link names, this block gets no closing empty name, so its end has to come from a
    // stored count. With no names the slot stays as the record had it.
    if (!extras.m_KeptNames.empty())
    {
        OvPackHeaderData names;
        names.m_Label = "mdlnames:" + name;
        names.m_uiAlign = 1;
        for (const std::string& text : extras.m_KeptNames)
        {
            names.m_Bytes.insert(names.m_Bytes.end(), text.begin(), text.end());
            names.m_Bytes.push_back(0);
        }
        header.m_ExtraPointers.emplace_back(OV_MDL_NAME_BLOCK_SLOT_OFFSET, OvPackRef(names.m_Label));
        header.m_ExtraData.push_back(std::move(names));
    }
    return header;
}

OvPackHeader OvPackMdlFieldHeader(const std::string& name, const OvDefMdlParticleFieldHeaderRecord& record,
                                  const OvPackMdlLinks& links)
{
    OvPackHeader header = HeaderOf("MPFH", "MPFD", name, record);
    header.m_Attributes = OvPackMdlLinkChunks(links);
    return header;
}

uint32_t OvPackAddMdlSystem(OvImageWriter& rWriter, const OvPackMdlSystem& system)
{
    // Added first to obtain the index that the members below need.
    const uint32_t uiSystem = rWriter.AddHeader(OvPackMdlSystemHeader(system.m_Name, system.m_Record));
    const int32_t iParent = int32_t(uiSystem);
    for (const OvPackMdlSystem::Emitter& emitter : system.m_Emitters)
    {
        // The input is const, so the parent is set in a copy; a parent index the caller put in a
        // member's record is overridden. The system's own parent is left as given.
        OvDefMdlEmitterHeaderRecord record = emitter.m_Record;
        record.m_Base.m_iParentIndex = iParent;
        rWriter.AddHeader(OvPackMdlEmitterHeader(emitter.m_Name, record, emitter.m_Links, emitter.m_Rate));
    }
    for (const OvPackMdlSystem::Shape& shape : system.m_Shapes)
    {
        OvDefMdlParticleHeaderRecord record = shape.m_Record;
        record.m_Base.m_iParentIndex = iParent;
        rWriter.AddHeader(OvPackMdlParticleHeader(shape.m_Name, record, shape.m_Extras));
    }
    for (const OvPackMdlSystem::Field& field : system.m_Fields)
    {
        OvDefMdlParticleFieldHeaderRecord record = field.m_Record;
        record.m_Base.m_iParentIndex = iParent;
        rWriter.AddHeader(OvPackMdlFieldHeader(field.m_Name, record, field.m_Links));
    }
    return uiSystem;
}
