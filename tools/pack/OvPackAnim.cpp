/*
 * Turns plain descriptions of animation streams and rigs into headers, data blocks and labelled
 * pointers for an OvImageWriter, and prints the same structures back from an image's raw bytes.
 * Both add functions predict the index of their header from the writer's list, use it in their
 * labels, fill the class bytes behind the common chunk header by record offset, and end with
 * AddHeader. A stream first registers a data block, whose records, curves and keys are appended by
 * a callback that holds its own copies. The listing follows stored offsets through bounds-checked
 * reads and shares the record layouts, but no state, with the writing half.
 */
#include "tools/pack/OvPackAnim.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "anim/OvAnimRecords.h"

namespace
{
// Copies the value's raw bytes to uiOffset, so the offset needs no alignment. The width of T
// decides how many bytes are written, which is why callers cast to the exact type of the stored
// field.
template <class T>
void Put(std::vector<uint8_t>& rBytes, size_t uiOffset, T value)
{
    // Growing with zeros lets one helper both patch a record sized beforehand and append to a
    // growing key array. An offset of 8 with a 4-byte value needs 12 bytes.
    if (rBytes.size() < uiOffset + sizeof(T))
        rBytes.resize(uiOffset + sizeof(T), 0);
    std::memcpy(rBytes.data() + uiOffset, &value, sizeof(T));
}

template <class T>
std::vector<uint8_t> Bytes(const T* pData, size_t uiCount)
{
    std::vector<uint8_t> bytes(uiCount * sizeof(T));
    // An empty vector's data() may be null, and memcpy must not get a null pointer even for zero
    // bytes.
    if (uiCount)
        std::memcpy(bytes.data(), pData, bytes.size());
    return bytes;
}

// Label("curves", 2) gives "curves:2". A curve array and the slot that points at it are tied
// together only by this text, so both must build it the same way.
std::string Label(const std::string& prefix, uint32_t a)
{
    return prefix + ":" + std::to_string(a);
}

// The "RigChannelNames" value: a word, the names one after another, an empty name.
OvPackAttribute RigChannelNames(const std::vector<std::string>& names, const std::vector<std::string>& locators)
{
    OvPackAttribute attribute;
    attribute.m_Name = "RigChannelNames";
    attribute.m_uiTypeCode = 3;
    // The leading word stays zero and the names start at byte 4. The names "a" and "bc" give 4
    // zero bytes, then a, 0, b, c, 0, then the closing 0: 10 bytes in all.
    attribute.m_Data.assign(4, 0);
    // Locator names follow the channel names without a separator, so nothing in the value marks
    // where they begin.
    for (const std::vector<std::string>* pList : {&names, &locators})
    {
        for (const std::string& name : *pList)
        {
            attribute.m_Data.insert(attribute.m_Data.end(), name.begin(), name.end());
            attribute.m_Data.push_back(0);
        }
    }
    attribute.m_Data.push_back(0);
    return attribute;
}

// The header's 104 base bytes come from the writer; these are its class words.
OvPackHeader BaseHeader(OvClassId cClass, OvClassId cDefClass, const std::string& name, bool bHasTag,
                        const std::string& tag, uint32_t uiBaseFlags, uint32_t uiExtFlags)
{
    OvPackHeader header;
    header.m_cClassId = cClass;
    header.m_cDefClassId = cDefClass;
    header.m_Name = name;
    header.m_bHasTag = bHasTag;
    header.m_Tag = tag;
    header.m_uiBaseFlags = uiBaseFlags;
    header.m_uiExtFlags = uiExtFlags;
    return header;
}

// Bytes taken by one stored key. Any format other than OV_CURVE_FORMAT_KEY16 counts as 8, so a
// curve with an unknown format is still written as time and value pairs.
uint32_t KeySize(uint32_t uiFormat)
{
    return uiFormat == OV_CURVE_FORMAT_KEY16 ? 16u : 8u;
}
}  // namespace

// Keeps the pairs in the order given, without sorting by time, and gives each key zero flags. The
// format stays at its default 0, so these curves are stored with 8-byte keys.
OvPackAnimCurve OvPackAnimCurve::FromPairs(uint16_t uiWord, const std::vector<std::pair<float, float>>& keys,
                                           bool bStep)
{
    OvPackAnimCurve curve;
    curve.m_uiChannelWord = uiWord;
    curve.m_bStep = bStep;
    for (const auto& key : keys)
        curve.m_Keys.push_back(OvPackAnimKey{key.first, key.second, 0});
    return curve;
}

// Splits the quaternions into x, y, z and w curves, since a key holds a single float. Surplus
// entries in the longer list are ignored: 3 times with 2 rotations give 2 keys per curve. Four
// curves are appended on each call, even when they have no keys.
void OvPackAnimChannel::AddRotation(const std::vector<float>& times, const std::vector<OvQuaternion>& rotations)
{
    for (uint16_t w = 0; w < 4; ++w)
    {
        OvPackAnimCurve curve;
        curve.m_uiChannelWord = w;
        for (size_t k = 0; k < times.size() && k < rotations.size(); ++k)
        {
            const OvQuaternion& q = rotations[k];
            const float afValue[4] = {q.x, q.y, q.z, q.w};
            curve.m_Keys.push_back(OvPackAnimKey{times[k], afValue[w], 0});
        }
        m_Curves.push_back(curve);
    }
}

// The data block is added before the header because the header stores the block's index. The only
// failure is an unexpected index from AddHeader; by then block and header have already been handed
// to the writer, and *puiHeader is left untouched.
bool OvPackAddAnimStream(OvImageWriter& rWriter, const OvPackAnimStreamInput& input, uint32_t* puiHeader,
                         std::string& rError)
{
    // Predicts the index AddHeader will answer. It is needed this early because the map's label
    // contains it, which keeps the labels of two streams in one image apart.
    const uint32_t uiIndex = uint32_t(rWriter.m_Headers.size());

    // The data block: the resource record, then the records, curves and keys.
    OvPackDataBlock block;
    block.m_cClassId = OvMakeClassId("OARN");
    block.m_uiObjectSize = OV_RES_ANIM_STREAM_STORED_SIZE;
    block.m_bHasName = true;
    block.m_Name = input.m_Name;
    // m_Fields holds only the bytes behind the node base, so a field's place in it is its record
    // offset minus sizeof(OvNodeBaseRecord).
    block.m_Fields.assign(OV_RES_ANIM_STREAM_STORED_SIZE - sizeof(OvNodeBaseRecord), 0);
    // The knob changes just this number; the block still gets one record for each entry of
    // m_Channels.
    const uint32_t uiRecordCount =
        input.m_bSetRecordCount ? input.m_uiRecordCount : uint32_t(input.m_Channels.size());
    Put(block.m_Fields, offsetof(OvResAnimStreamRecord, m_uiRecordCount) - sizeof(OvNodeBaseRecord), uiRecordCount);
    // Copied so that the callback owns its data. The block goes to the writer together with the
    // callback, while input is a reference that need not outlive this call.
    const std::vector<OvPackAnimChannel> channels = input.m_Channels;
    const bool bBeyond = input.m_bRecordsBeyondBlock;
    block.m_Customise = [channels, bBeyond](OvPackBlock& rBlock) {
        // Without channels nothing is appended and the record slot gets no pointer.
        if (channels.empty())
            return;
        std::vector<OvDefAnimStreamRecord> records(channels.size(), OvDefAnimStreamRecord{});
        for (size_t r = 0; r < channels.size(); ++r)
            records[r].m_uiCurveCount = uint16_t(channels[r].m_Curves.size());
        // The returned position of the array is kept because the m_pCurves slots inside it are
        // addressed from it further down.
        const uint32_t uiRecords =
            rBlock.Append(records.data(), uint32_t(records.size() * sizeof(OvDefAnimStreamRecord)), 8, "records");
        // The knob aims the slot 1,048,576 bytes past the start of the records. The records
        // themselves are still stored and still get their curves.
        if (bBeyond)
            rBlock.SetPointer(offsetof(OvResAnimStreamRecord, m_pRecords), OvPackRef("records", 1 << 20));
        else
            rBlock.SetPointer(offsetof(OvResAnimStreamRecord, m_pRecords), "records");
        for (uint32_t r = 0; r < channels.size(); ++r)
        {
            const std::vector<OvPackAnimCurve>& curves = channels[r].m_Curves;
            // Such a channel keeps its record with a curve count of 0 and an m_pCurves slot that
            // no pointer is set for.
            if (curves.empty())
                continue;
            std::vector<OvAnimCurveRecord> stored(curves.size(), OvAnimCurveRecord{});
            for (size_t c = 0; c < curves.size(); ++c)
            {
                stored[c].m_uiChannelWord = curves[c].m_uiChannelWord;
                // A count set by the knob is stored as it is, while the keys below follow the
                // list: 3 keys can be announced as 10.
                stored[c].m_uiKeyCount =
                    curves[c].m_bSetKeyCount ? curves[c].m_uiKeyCount : uint16_t(curves[c].m_Keys.size());
                // Mode and format share one word. The mask cuts a format too large for its field,
                // so it cannot spill into the neighbouring bits.
                stored[c].m_uiFlags = (curves[c].m_bStep ? OV_CURVE_MODE_STEP : 0u) |
                                      ((curves[c].m_uiFormat << OV_CURVE_FORMAT_SHIFT) & OV_CURVE_FORMAT_MASK);
            }
            const uint32_t uiCurves = rBlock.Append(stored.data(), uint32_t(stored.size() * sizeof(OvAnimCurveRecord)),
                                                    8, Label("curves", r));
            // The slot lies inside the records array: its start, plus r whole records, plus the
            // field's offset in a record. The key slots below are found the same way from
            // uiCurves.
            rBlock.SetPointer(uiRecords + r * uint32_t(sizeof(OvDefAnimStreamRecord)) +
                                  uint32_t(offsetof(OvDefAnimStreamRecord, m_pCurves)),
                              Label("curves", r));
            for (uint32_t c = 0; c < curves.size(); ++c)
            {
                const OvPackAnimCurve& curve = curves[c];
                // No array and no pointer are made here, even if the knob gave the curve a key
                // count.
                if (curve.m_Keys.empty())
                    continue;
                std::vector<uint8_t> keys;
                for (const OvPackAnimKey& key : curve.m_Keys)
                {
                    // Taken once per key, because each Put lengthens the vector. The second
                    // 16-byte key starts at 16, with its value at 20, flags at 24 and a zero word
                    // at 28; the second 8-byte key starts at 8 and ends after its value at 12.
                    const size_t uiAt = keys.size();
                    Put(keys, uiAt, key.m_fTime);
                    Put(keys, uiAt + 4, key.m_fValue);
                    if (KeySize(curve.m_uiFormat) == 16)
                    {
                        Put(keys, uiAt + 8, key.m_uiFlags);
                        Put(keys, uiAt + 12, uint32_t(0));
                    }
                }
                const std::string label = "keys:" + std::to_string(r) + ":" + std::to_string(c);
                rBlock.Append(keys.data(), uint32_t(keys.size()), 8, label);
                rBlock.SetPointer(uiCurves + c * uint32_t(sizeof(OvAnimCurveRecord)) +
                                      uint32_t(offsetof(OvAnimCurveRecord, m_pKeys)),
                                  label);
            }
        }
    };
    const uint32_t uiBlock = rWriter.AddDataBlock(block);

    // The chunk header.
    OvPackHeader header = BaseHeader(OvMakeClassId("OADH"), OvMakeClassId("OADN"), input.m_Name, input.m_bHasTag, input.m_Tag, input.m_uiBaseFlags,
                                     input.m_uiExtFlags);
    header.m_iDataBlock = int32_t(uiBlock);
    const uint32_t uiCount = input.m_bSetCount ? input.m_uiCount : uint32_t(input.m_Channels.size());
    // m_Extra starts behind the common chunk header, so at() turns an offset in the full record
    // into one in m_Extra. Bytes that no Put reaches are stored as zeros.
    header.m_Extra.assign(OV_DEF_ANIM_HEADER_STORED_SIZE - OV_CHUNK_HEADER_STORED_SIZE, 0);
    auto at = [](size_t uiOffset) { return uiOffset - OV_CHUNK_HEADER_STORED_SIZE; };
    using R = OvDefAnimHeaderRecord;
    Put(header.m_Extra, at(offsetof(R, m_fStartTime)), input.m_fStartTime);
    Put(header.m_Extra, at(offsetof(R, m_fEndTime)), input.m_fEndTime);
    Put(header.m_Extra, at(offsetof(R, m_fDuration)), input.m_fDuration);
    Put(header.m_Extra, at(offsetof(R, m_fLoopTime)), input.m_fLoopTime);
    Put(header.m_Extra, at(offsetof(R, m_uiCount)), uiCount);
    Put(header.m_Extra, at(offsetof(R, m_uiFlags)), input.m_uiFlags);
    // A stored count of 0 gets neither a map nor a pointer to one.
    if (uiCount != 0)
    {
        // A stored count set by the knob leaves the map at the channels' length.
        std::vector<uint16_t> map = input.m_ChannelMap;
        // Three channels with the map {4} get {4, OV_CHANNEL_MAP_NONE, OV_CHANNEL_MAP_NONE}, and a
        // longer map is cut to 3. With the knob set to 9 and no channels, the map still has one
        // entry, so the pointer has data behind it.
        map.resize(input.m_bSetCount ? std::max<size_t>(input.m_Channels.size(), 1) : uiCount, OV_CHANNEL_MAP_NONE);
        const std::string label = "anim" + std::to_string(uiIndex) + ":map";
        header.m_ExtraData.push_back(OvPackHeaderData{label, Bytes(map.data(), map.size()), 8, {}});
        // Pointer slots are given as offsets in the whole header record, so at() is not applied
        // here.
        header.m_ExtraPointers.emplace_back(uint32_t(offsetof(R, m_pChannelMap)), label);
    }
    if (!input.m_ChannelNames.empty() || !input.m_LocatorNames.empty())
        header.m_Attributes.push_back(RigChannelNames(input.m_ChannelNames, input.m_LocatorNames));
    // The caller's attributes come after the name list and are added unchanged, so one named
    // "RigChannelNames" would stand beside it.
    header.m_Attributes.insert(header.m_Attributes.end(), input.m_Attributes.begin(), input.m_Attributes.end());
    const uint32_t uiHeader = rWriter.AddHeader(header);
    if (uiHeader != uiIndex)
    {
        rError = "anim-stream chunk: unexpected header index";
        return false;
    }
    if (puiHeader)
        *puiHeader = uiHeader;
    return true;
}

// Channels and extras share one numbering: channels come first and extras follow. The link and
// name arrays cover both, the bind matrices only the channels. Parents are stored without a check
// of range or order. As with streams, a wrong index answers false after the header has been added.
bool OvPackAddRig(OvImageWriter& rWriter, const OvPackRigInput& input, uint32_t* puiHeader, std::string& rError)
{
    const uint32_t uiIndex = uint32_t(rWriter.m_Headers.size());
    const std::string prefix = "rig" + std::to_string(uiIndex);
    OvPackHeader header = BaseHeader(OvMakeClassId("OVAD"), OvMakeClassId("OAMD"), input.m_Name, input.m_bHasTag, input.m_Tag, input.m_uiBaseFlags,
                                     input.m_uiExtFlags);
    using R = OvDefAnimatorHeaderRecord;
    header.m_Extra.assign(OV_DEF_ANIMATOR_HEADER_STORED_SIZE - OV_CHUNK_HEADER_STORED_SIZE, 0);
    auto at = [](size_t uiOffset) { return uiOffset - OV_CHUNK_HEADER_STORED_SIZE; };
    Put(header.m_Extra, at(offsetof(R, m_iControlChannel)), input.m_iControlChannel);
    Put(header.m_Extra, at(offsetof(R, m_uiTransformFlags)), input.m_uiTransformFlags);
    // Copies the 16 floats of the matrix. Unlike Put, memcpy does not grow the buffer, so m_Extra
    // must already have its full size.
    std::memcpy(header.m_Extra.data() + at(offsetof(R, m_afLocalMatrix)), input.m_LocalToWorld.m, 64);
    Put(header.m_Extra, at(offsetof(R, m_uiChannelCount)), uint32_t(input.m_Channels.size()));
    // The two 16-bit counts sit side by side and the listing reads them back as one word. The cast
    // matters: a 32-bit value would also write over the bytes behind the field.
    Put(header.m_Extra, at(offsetof(R, m_uiExtraCount)), uint16_t(input.m_Extras.size()));
    Put(header.m_Extra, at(offsetof(R, m_uiGroupCount)), input.m_uiGroupCount);

    std::vector<OvPackRigChannel> all = input.m_Channels;
    all.insert(all.end(), input.m_Extras.begin(), input.m_Extras.end());
    if (!input.m_Channels.empty())
    {
        std::vector<uint8_t> bind;
        for (const OvPackRigChannel& channel : input.m_Channels)
        {
            const size_t uiAt = bind.size();
            bind.resize(uiAt + 64);
            std::memcpy(bind.data() + uiAt, channel.m_Bind.m, 64);
        }
        header.m_ExtraData.push_back(OvPackHeaderData{prefix + ":bind", bind, 16, {}});
        header.m_ExtraPointers.emplace_back(uint32_t(offsetof(R, m_pBindMatrices)), prefix + ":bind");
    }
    if (!all.empty())
    {
        std::vector<OvAnimatorLink> links;
        // Flags come first and the parent second; the listing reads them at 8 * j and 8 * j + 4.
        for (const OvPackRigChannel& channel : all)
            links.push_back(OvAnimatorLink{channel.m_uiFlags, channel.m_iParent});
        header.m_ExtraData.push_back(OvPackHeaderData{prefix + ":links", Bytes(links.data(), links.size()), 8, {}});
        header.m_ExtraPointers.emplace_back(uint32_t(offsetof(R, m_pLinks)), prefix + ":links");

        // One 8-byte slot for each channel and extra, so entry 3 has its slot at byte 24. An entry
        // without a name keeps a zero slot, which the listing shows as "NoName".
        OvPackHeaderData names{prefix + ":names", std::vector<uint8_t>(all.size() * 8, 0), 8, {}};
        for (uint32_t j = 0; j < all.size(); ++j)
        {
            if (!all[j].m_bHasName)
                continue;
            const std::string label = prefix + ":name:" + std::to_string(j);
            // Recorded before the test for the unterminated name, so the slot refers to the label
            // wherever the text ends up.
            names.m_Pointers.emplace_back(8 * j, label);
            if (int32_t(j) == input.m_iUnterminatedName)
                continue;  // stored in the tail below
            std::vector<uint8_t> text(all[j].m_Name.begin(), all[j].m_Name.end());
            text.push_back(0);
            header.m_ExtraData.push_back(OvPackHeaderData{label, text, 1, {}});
        }
        // Added only after the loop because push_back stores a copy; pointers recorded later would
        // not reach it.
        header.m_ExtraData.push_back(names);
        header.m_ExtraPointers.emplace_back(uint32_t(offsetof(R, m_pNames)), prefix + ":names");
    }
    // The default -1 fails the first test, before the cast could turn it into a huge index.
    if (input.m_iUnterminatedName >= 0 && uint32_t(input.m_iUnterminatedName) < all.size())
    {
        const std::string label = prefix + ":name:" + std::to_string(input.m_iUnterminatedName);
        const std::string text = all[uint32_t(input.m_iUnterminatedName)].m_Name;
        // The writer has a single callback, so the new one wraps the old and runs it first. Plain
        // assignment would lose the tail text of an earlier rig or a caller's own changes. The
        // captures are copies because these locals end with this function.
        auto previous = rWriter.m_Customise;
        rWriter.m_Customise = [previous, label, text](OvPackBlock& rRoot) {
            if (previous)
                previous(rRoot);
            // Only the letters are passed, without the closing zero that the other names get.
            rRoot.AppendTail(label, std::vector<uint8_t>(text.begin(), text.end()));
        };
    }
    header.m_Attributes = input.m_Attributes;
    const uint32_t uiHeader = rWriter.AddHeader(header);
    if (uiHeader != uiIndex)
    {
        rError = "rig chunk: unexpected header index";
        return false;
    }
    if (puiHeader)
        *puiHeader = uiHeader;
    return true;
}

// --- Listing ---------------------------------------------------------------------------------

namespace
{
// Reads four bytes in host order and answers 0 unless all of them lie inside the file; in a
// 100-byte file the last readable offset is 96. Because 0 also stands for an absent slot, a cut
// file shows up as empty counts and ended lists instead of an error. Offsets are 64-bit so that
// adding a block start to a stored offset cannot wrap.
uint32_t Word(const std::vector<uint8_t>& file, uint64_t uiAt)
{
    uint32_t uiWord = 0;
    if (uiAt + 4 <= file.size())
        std::memcpy(&uiWord, file.data() + uiAt, 4);
    return uiWord;
}

// Copies the bits, since a cast would convert the integer's value instead. Outside the file the
// result is 0.
float Float(const std::vector<uint8_t>& file, uint64_t uiAt)
{
    const uint32_t uiWord = Word(file, uiAt);
    float f;
    std::memcpy(&f, &uiWord, 4);
    return f;
}

// The length is limited by the end of the file, so a name without a closing zero, such as
// OvPackAddRig can leave in the tail, stops there.
std::string Text(const std::vector<uint8_t>& file, uint64_t uiAt)
{
    if (uiAt == 0 || uiAt >= file.size())
        return "NoName";
    const char* pcStart = reinterpret_cast<const char*>(file.data() + uiAt);
    return std::string(pcStart, strnlen(pcStart, size_t(file.size() - uiAt)));
}

// Declared on its own to carry the attribute, which lets GCC and Clang check the arguments from
// parameter 3 on against the format in parameter 2.
void Line(std::string& rOut, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& rOut, const char* pcFormat, ...)
{
    // Text beyond 511 characters is cut, including a newline at its end.
    char acLine[512];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acLine, sizeof acLine, pcFormat, args);
    va_end(args);
    rOut += acLine;
}

// Goes from records to curves to keys. Slots in this block count from its own start, so uiBlock is
// added to each offset read from it.
void DumpStreamBlock(const std::vector<uint8_t>& file, uint64_t uiBlock, std::string& rOut)
{
    const uint32_t uiRecordCount = Word(file, uiBlock + offsetof(OvResAnimStreamRecord, m_uiRecordCount));
    const uint64_t uiRecords = uiBlock + Word(file, uiBlock + offsetof(OvResAnimStreamRecord, m_pRecords));
    // The stored count need not match the records, and reads past the end answer 0 without
    // stopping the loop, so the cap bounds the output.
    for (uint32_t r = 0; r < uiRecordCount && r < 4096; ++r)
    {
        const uint64_t uiRecord = uiRecords + uint64_t(r) * sizeof(OvDefAnimStreamRecord);
        const uint32_t uiCurves = Word(file, uiRecord + offsetof(OvDefAnimStreamRecord, m_uiCurveCount)) & 0xFFFFu;
        Line(rOut, "  channel %u: %u curves\n", r, uiCurves);
        const uint64_t uiCurveAt = uiBlock + Word(file, uiRecord + offsetof(OvDefAnimStreamRecord, m_pCurves));
        for (uint32_t c = 0; c < uiCurves; ++c)
        {
            const uint64_t uiCurve = uiCurveAt + uint64_t(c) * sizeof(OvAnimCurveRecord);
            // On a little-endian host the channel word is the low half and the key count the high
            // half: 0x00030002 is word 2 with 3 keys.
            const uint32_t uiWords = Word(file, uiCurve);
            const uint32_t uiFlags = Word(file, uiCurve + 4);
            const uint32_t uiKeys = uiWords >> 16;
            const uint32_t uiFormat = (uiFlags & OV_CURVE_FORMAT_MASK) >> OV_CURVE_FORMAT_SHIFT;
            Line(rOut, "    curve %u: word %u, %u keys, mode %u, format %u\n", c, uiWords & 0xFFFFu, uiKeys,
                 uiFlags & OV_CURVE_MODE_MASK, uiFormat);
            // Other formats have no key layout here, so only the curve's own line is printed.
            if (uiFormat > 1)
                continue;
            const uint64_t uiKeyAt = uiBlock + Word(file, uiCurve + 8);
            const uint32_t uiSize = KeySize(uiFormat);
            // Ends at the first key that does not fit in the file. With 8-byte keys from offset 80
            // in a 100-byte file, keys 0 and 1 end at 88 and 96, and key 2 would need 104.
            for (uint32_t k = 0; k < uiKeys && uiKeyAt + uint64_t(k + 1) * uiSize <= file.size(); ++k)
                Line(rOut, "      key %u: %g s %g flags %u\n", k, Float(file, uiKeyAt + k * uiSize),
                     Float(file, uiKeyAt + k * uiSize + 4), uiSize == 16 ? Word(file, uiKeyAt + k * uiSize + 8) : 0u);
        }
    }
}
}  // namespace

// Appends to rOut without clearing it and passes over headers of other classes. A file too short
// to hold the list's slot reads as an empty list and answers false.
bool OvPackDumpAnimation(const std::vector<uint8_t>& file, std::string& rOut)
{
    // Stored slots hold offsets from the start of their block; the image block
    // starts at 0 and its header list at the root's slot at 272.
    uint32_t uiFound = 0;
    uint64_t uiHeader = Word(file, 272);
    // Ends at a zero link or an offset outside the file; the step limit stops a list that loops
    // back on itself.
    for (uint32_t i = 0; uiHeader != 0 && uiHeader < file.size() && i < 65536; ++i)
    {
        const OvClassId cClass = Word(file, uiHeader + offsetof(OvChunkHeaderRecord, m_cClassId));
        const std::string name = Text(file, Word(file, uiHeader + offsetof(OvChunkHeaderRecord, m_pcName)));
        if (cClass == OvMakeClassId("OADH"))
        {
            ++uiFound;
            using R = OvDefAnimHeaderRecord;
            const uint32_t uiCount = Word(file, uiHeader + offsetof(R, m_uiCount));
            Line(rOut, "stream \"%s\": start %g end %g duration %g loop %g, %u channels, flags %u\n", name.c_str(),
                 Float(file, uiHeader + offsetof(R, m_fStartTime)), Float(file, uiHeader + offsetof(R, m_fEndTime)),
                 Float(file, uiHeader + offsetof(R, m_fDuration)), Float(file, uiHeader + offsetof(R, m_fLoopTime)),
                 uiCount, Word(file, uiHeader + offsetof(R, m_uiFlags)));
            const uint64_t uiMap = Word(file, uiHeader + offsetof(R, m_pChannelMap));
            std::string map = "  map:";
            // Entries are 2 bytes wide but Word reads 4, so the mask drops the following entry. A
            // zero slot prints an empty map line.
            for (uint32_t j = 0; uiMap && j < uiCount && j < 4096; ++j)
                map += " " + std::to_string(Word(file, uiMap + 2 * j) & 0xFFFFu);
            rOut += map + "\n";
            const uint32_t uiData = Word(file, uiHeader + offsetof(OvChunkHeaderRecord, m_uiDataOffset));
            if (uiData != 0)
                DumpStreamBlock(file, uiData, rOut);
        }
        else if (cClass == OvMakeClassId("OVAD"))
        {
            ++uiFound;
            using R = OvDefAnimatorHeaderRecord;
            const uint32_t uiChannels = Word(file, uiHeader + offsetof(R, m_uiChannelCount));
            // Extras are in the low half and groups in the high half: 0x00020003 is 3 extras and 2
            // groups.
            const uint32_t uiCounts = Word(file, uiHeader + offsetof(R, m_uiExtraCount));
            const uint32_t uiExtras = uiCounts & 0xFFFFu;
            Line(rOut, "rig \"%s\": %u channels, %u extras, %u groups, control channel %d\n", name.c_str(), uiChannels,
                 uiExtras, uiCounts >> 16, int32_t(Word(file, uiHeader + offsetof(R, m_iControlChannel))));
            const uint64_t uiLinks = Word(file, uiHeader + offsetof(R, m_pLinks));
            const uint64_t uiNames = Word(file, uiHeader + offsetof(R, m_pNames));
            // Follows the shared numbering, so in a rig with 5 channels the first extra is printed
            // as number 5.
            for (uint32_t j = 0; j < uiChannels + uiExtras && j < 65536; ++j)
                Line(rOut, "  %s %u \"%s\": parent %d flags 0x%x\n", j < uiChannels ? "channel" : "extra", j,
                     Text(file, Word(file, uiNames + 8 * j)).c_str(), int32_t(Word(file, uiLinks + 8 * j + 4)),
                     Word(file, uiLinks + 8 * j));
        }
        uiHeader = Word(file, uiHeader + offsetof(OvChunkHeaderRecord, m_pNextHeader));
    }
    return uiFound != 0;
}
