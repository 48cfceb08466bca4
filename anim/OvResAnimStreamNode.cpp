/*
 * Turns the data block of an animation stream into curve and key arrays that the node owns.
 * ReadAnimStreamRecord walks the block from records to curves to keys and, when it has an object
 * to fill, gathers copies and hands them to SetChannels, which builds the linked arrays that
 * playback reads. A curve that cannot be evaluated does not refuse the image; a note about it
 * travels through SetLoadNotes to OnLoaded, which prints it. OnLoaded has to run after both
 * setters, since it also compares the record count with the definition.
 */
#include "anim/OvResAnimStreamNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvResAnimStreamNode::s_Rtti(OV_CLASS_KIND_NODE, "OvResAnimStreamNode", &OvNodeBase::s_Rtti,
                                    OvMakeClassId("OARN"), 0, OV_RES_ANIM_STREAM_STORED_SIZE,
                                    &OvAnimationManager::s_pInstance, &OvNewObject<OvResAnimStreamNode>);

namespace
{
// Bytes of one key of a format; 0 for a format whose keys are never read.
uint32_t KeySize(uint32_t uiFlags)
{
    switch ((uiFlags & OV_CURVE_FORMAT_MASK) >> OV_CURVE_FORMAT_SHIFT)
    {
    case OV_CURVE_FORMAT_KEY8:
        return sizeof(OvAnimKey8);
    case OV_CURVE_FORMAT_KEY16:
        return sizeof(OvAnimKey16);
    default:
        return 0;
    }
}

// Why a curve is never evaluated, or null.
const char* UnusableReason(const OvAnimCurveRecord& curve)
{
    // The flags word lies inside the channel state, so the upper bound alone would let a curve on
    // that word through.
    if (curve.m_uiChannelWord == OV_CHANNEL_STATE_FLAGS_WORD || curve.m_uiChannelWord >= OV_CHANNEL_STATE_WORDS)
        return "animates no value word";
    // A count of 0 is noted only for the formats KeySize knows; for any other format no keys are
    // read, whatever the count says.
    if (curve.m_uiKeyCount == 0 && KeySize(curve.m_uiFlags) != 0)
        return "has no keys";
    return nullptr;
}

// The record of a data block: every record, curve and key array must lie inside
// the block; with an object the data is copied into it.
bool ReadAnimStreamRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                          OvImageCheck& rCheck)
{
    OvResAnimStreamRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("animation stream at %u runs past its block", uiOffset);
    const uint32_t uiCount = record.m_uiRecordCount;
    uint32_t uiRecords = 0;
    bool bNull = false;
    // The count is widened to 64 bits before the multiplication, so a huge count cannot wrap to a
    // small size that would pass the range check. A null pointer is accepted only together with a
    // count of 0.
    if (!block.ResolveRange(uiOffset + offsetof(OvResAnimStreamRecord, m_pRecords),
                            uint64_t(uiCount) * sizeof(OvDefAnimStreamRecord), &uiRecords, &bNull) ||
        (bNull && uiCount != 0))
        return rCheck.Fail("animation stream: its %u stream-channel records do not lie inside the block", uiCount);

    // Null when there is no object or it is of another class. The walk below then still checks the
    // whole block but stores nothing.
    auto* pResource = dynamic_cast<OvResAnimStreamNode*>(pObject);
    std::vector<OvAnimChannelData> channels;
    std::vector<std::string> notes;
    // The arrays of a well-formed image do not overlap, so together they fit in the block;
    // this also bounds what a bad image can make the loader copy.
    uint64_t uiTotal = 0;
    for (uint32_t r = 0; r < uiCount; ++r)
    {
        const uint32_t uiRecord = uiRecords + r * uint32_t(sizeof(OvDefAnimStreamRecord));
        OvDefAnimStreamRecord stream{};
        // The result needs no test here, because the whole record array was resolved inside the
        // block above. The same holds for the curve records further down.
        block.ReadRecord(uiRecord, stream);
        const uint32_t uiCurveCount = stream.m_uiCurveCount;
        uint32_t uiCurves = 0;
        if (!block.ResolveRange(uiRecord + offsetof(OvDefAnimStreamRecord, m_pCurves),
                                uint64_t(uiCurveCount) * sizeof(OvAnimCurveRecord), &uiCurves, &bNull) ||
            (bNull && uiCurveCount != 0))
            return rCheck.Fail("animation stream channel %u: its %u curves do not lie inside the block", r,
                               uiCurveCount);
        uiTotal += uint64_t(uiCurveCount) * sizeof(OvAnimCurveRecord);
        OvAnimChannelData channel;
        for (uint32_t c = 0; c < uiCurveCount; ++c)
        {
            const uint32_t uiCurve = uiCurves + c * uint32_t(sizeof(OvAnimCurveRecord));
            OvAnimCurveRecord curve{};
            block.ReadRecord(uiCurve, curve);
            const uint32_t uiKeySize = KeySize(curve.m_uiFlags);
            const uint64_t uiKeyBytes = uint64_t(curve.m_uiKeyCount) * uiKeySize;
            uint32_t uiKeys = 0;
            // A format without a key size skips the pointer check. That is sound because its key
            // bytes are 0, so uiKeys is not used for a copy.
            if (uiKeySize != 0 &&
                (!block.ResolveRange(uiCurve + offsetof(OvAnimCurveRecord, m_pKeys), uiKeyBytes, &uiKeys, &bNull) ||
                 (bNull && curve.m_uiKeyCount != 0)))
                return rCheck.Fail("animation stream channel %u curve %u: its %u keys do not lie inside the block", r,
                                   c, uint32_t(curve.m_uiKeyCount));
            uiTotal += uiKeyBytes;
            // Tested before this curve's keys are copied. Arrays that share bytes are counted once
            // per curve: three curves pointing at one 400-byte key array claim 1200 bytes, so a
            // block of 1000 bytes is refused.
            if (uiTotal > block.GetSize())
                return rCheck.Fail("animation stream: its curves and keys claim more bytes than the block holds");
            if (const char* pcReason = UnusableReason(curve))
            {
                char acNote[160];
                std::snprintf(acNote, sizeof acNote, "channel %u curve %u (word %u, %u keys) %s; it is never evaluated",
                              r, c, uint32_t(curve.m_uiChannelWord), uint32_t(curve.m_uiKeyCount), pcReason);
                notes.push_back(acNote);
            }
            if (!pResource)
                continue;
            OvAnimCurveData data;
            data.m_uiChannelWord = curve.m_uiChannelWord;
            data.m_uiKeyCount = curve.m_uiKeyCount;
            data.m_uiFlags = curve.m_uiFlags;
            // Keys are kept as 32-bit words: five 16-byte keys are 80 bytes and become 20 words.
            data.m_KeyWords.assign(size_t(uiKeyBytes / 4), 0u);
            if (uiKeyBytes != 0)
                std::memcpy(data.m_KeyWords.data(), block.At(uiKeys), size_t(uiKeyBytes));
            channel.m_Curves.push_back(std::move(data));
        }
        channels.push_back(std::move(channel));
    }
    if (pResource)
    {
        // Reached only after every check has passed, so a refused image leaves the node's previous
        // channels and notes untouched.
        pResource->SetChannels(channels);
        pResource->SetLoadNotes(std::move(notes), rCheck.GetFile());
    }
    return true;
}

// The comma expression exists for its side effect: initialising this constant registers the reader
// during static initialisation, with no explicit call needed.
const bool g_bAnimStreamRecordRegistered =
    (OvRegisterImageRecordFunction(&OvResAnimStreamNode::s_Rtti, &ReadAnimStreamRecord), true);
}  // namespace

// Records point into m_Curves and curves point into m_Keys. The outer vectors therefore get their
// final size first, and each inner one is filled before its address is taken; growing any of them
// afterwards would leave dangling pointers.
void OvResAnimStreamNode::SetChannels(const std::vector<OvAnimChannelData>& channels)
{
    m_Records.assign(channels.size(), OvDefAnimStream{});
    m_Curves.assign(channels.size(), {});
    m_Keys.assign(channels.size(), {});
    for (size_t r = 0; r < channels.size(); ++r)
    {
        const std::vector<OvAnimCurveData>& curves = channels[r].m_Curves;
        m_Curves[r].resize(curves.size());
        m_Keys[r].resize(curves.size());
        for (size_t c = 0; c < curves.size(); ++c)
        {
            m_Keys[r][c] = curves[c].m_KeyWords;
            // Fewer key words than the count claims: the curve keeps what it has.
            const uint32_t uiKeySize = KeySize(curves[c].m_uiFlags);
            uint32_t uiKeyCount = curves[c].m_uiKeyCount;
            // Ten claimed 8-byte keys with only 12 words give 12 * 4 / 8 = 6 keys, so readers that
            // trust the count stay inside the array.
            if (uiKeySize != 0)
                uiKeyCount = std::min<uint32_t>(uiKeyCount, uint32_t(m_Keys[r][c].size() * 4 / uiKeySize));
            OvAnimCurve& rCurve = m_Curves[r][c];
            rCurve.m_uiChannelWord = curves[c].m_uiChannelWord;
            rCurve.m_uiKeyCount = uint16_t(uiKeyCount);
            rCurve.m_uiFlags = curves[c].m_uiFlags;
            rCurve.m_pKeys = m_Keys[r][c].empty() ? nullptr : m_Keys[r][c].data();
        }
        m_Records[r].m_uiCurveCount = uint16_t(curves.size());
        m_Records[r].m_pCurves = m_Curves[r].empty() ? nullptr : m_Curves[r].data();
    }
}

void OvResAnimStreamNode::SetLoadNotes(std::vector<std::string> notes, std::string file)
{
    m_LoadNotes = std::move(notes);
    m_SourceFile = std::move(file);
}

// Without a stream definition the node's own name is printed and the count check is skipped.
// Printed notes are cleared, so another call does not repeat them.
int OvResAnimStreamNode::OnLoaded()
{
    const auto* pDef = dynamic_cast<const OvDefAnimStreamNode*>(GetDefinition());
    const char* pcStream = pDef ? pDef->GetNameOrDefault() : GetNameOrDefault();
    for (const std::string& note : m_LoadNotes)
        std::printf("Animation stream \"%s\" (%s): %s\n", pcStream, m_SourceFile.c_str(), note.c_str());
    m_LoadNotes.clear();
    if (pDef && pDef->m_uiAnimStreamTotal != GetRecordCount())
    {
        // Printed before SetChannels empties the records, because the message needs the old count.
        std::printf("Animation stream \"%s\" (%s): %u stream-channel records for %u channels; it plays nothing\n",
                    pcStream, m_SourceFile.c_str(), GetRecordCount(), pDef->m_uiAnimStreamTotal);
        SetChannels({});
    }
    return 1;
}
