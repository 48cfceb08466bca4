#pragma once
// OvPackAnim: writes animation data for the image writer, and lists it.
//   Streams: an 'OADH' anim-stream chunk (times, flags, channel map, an optional
//   "RigChannelNames" chunk with the stream channels' names and the locator names)
//   that owns an 'OARN' data block with one record per stream channel, its curves
//   and their 8- or 16-byte keys.
//   Rigs: an 'OVAD' rig chunk with the animator's placement, control channel,
//   channels (name, parent, bind pose, flags), extras and group count.
// Knobs make deliberately broken data: a curve's stored channel word or key
// count, a record array beyond the block, a parent after its child (any parent
// can be given), an unterminated name.
//
// Labels in the image: "anim<i>:map", "rig<i>:bind", "rig<i>:links",
// "rig<i>:names", "rig<i>:name:<j>" (i the header index). In a stream's data
// block: "records", "curves:<r>", "keys:<r>:<c>".
// Ownership: plain values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "tools/pack/OvImageWriter.h"

struct OvPackAnimKey
{
    float m_fTime = 0.0f;
    float m_fValue = 0.0f;
    uint32_t m_uiFlags = 0;      // 16-byte keys: the way to the next key
};

struct OvPackAnimCurve
{
    uint16_t m_uiChannelWord = 0;
    bool m_bStep = false;        // mode 5
    uint32_t m_uiFormat = 0;     // 0: 8-byte keys, 1: 16-byte keys, others as given
    std::vector<OvPackAnimKey> m_Keys;
    // Knob: store this key count instead of the list's length (the keys stay).
    bool m_bSetKeyCount = false;
    uint16_t m_uiKeyCount = 0;

    // A curve on a word from (time, value) pairs.
    static OvPackAnimCurve FromPairs(uint16_t uiWord, const std::vector<std::pair<float, float>>& keys,
                                     bool bStep = false);
};

struct OvPackAnimChannel
{
    std::vector<OvPackAnimCurve> m_Curves;
    // Appends the four rotation curves (words 0-3) that share the key times.
    void AddRotation(const std::vector<float>& times, const std::vector<OvQuaternion>& rotations);
};

struct OvPackAnimStreamInput
{
    std::string m_Name = "Stream";
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiBaseFlags = 0x40080381u;
    uint32_t m_uiExtFlags = 0x1Fu;
    float m_fStartTime = 0.0f;
    float m_fEndTime = 1.0f;
    float m_fDuration = 1.0f;
    float m_fLoopTime = 0.0f;
    uint32_t m_uiFlags = 0;                 // bit 0 PlayLooped, bit 1 AutoPlay
    std::vector<uint16_t> m_ChannelMap;     // empty: 0xFFFF for every channel
    std::vector<OvPackAnimChannel> m_Channels;
    // "RigChannelNames": written when either list is not empty; the names of the
    // stream channels in order, then the locator names.
    std::vector<std::string> m_ChannelNames;
    std::vector<std::string> m_LocatorNames;
    std::vector<OvPackAttribute> m_Attributes;   // further chunks
    // Knobs.
    bool m_bRecordsBeyondBlock = false;      // the record array's slot points past the block
    bool m_bSetRecordCount = false;          // store m_uiRecordCount in the resource
    uint32_t m_uiRecordCount = 0;
    bool m_bSetCount = false;                // store m_uiCount in the header (AnimStreamTotal); the
                                             // map keeps the channels' length
    uint32_t m_uiCount = 0;
};

// Adds the stream's data block and chunk; the header's index in *puiHeader.
bool OvPackAddAnimStream(OvImageWriter& rWriter, const OvPackAnimStreamInput& input, uint32_t* puiHeader,
                         std::string& rError);

struct OvPackRigChannel
{
    std::string m_Name;
    bool m_bHasName = true;
    int32_t m_iParent = -1;
    uint32_t m_uiFlags = 0;                  // bit 16 bone, bit 18 special
    OvMatrix44 m_Bind;                       // the bind pose in the animator's model space
};

struct OvPackRigInput
{
    std::string m_Name = "Rig";
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiBaseFlags = 0x40080381u;
    uint32_t m_uiExtFlags = 0x1Fu;
    int32_t m_iControlChannel = -1;
    uint32_t m_uiTransformFlags = 2;
    OvMatrix44 m_LocalToWorld;
    std::vector<OvPackRigChannel> m_Channels;
    std::vector<OvPackRigChannel> m_Extras;   // their bind poses are not stored
    uint16_t m_uiGroupCount = 0;
    std::vector<OvPackAttribute> m_Attributes;
    // Knob: the name of this channel (an index over channels and extras) is left
    // unterminated at the end of the image.
    int32_t m_iUnterminatedName = -1;
};

// Adds the rig chunk; the header's index in *puiHeader.
bool OvPackAddRig(OvImageWriter& rWriter, const OvPackRigInput& input, uint32_t* puiHeader, std::string& rError);

// Lists the anim-stream and rig chunks of an image file's bytes (stored
// offsets, no loading); false when it holds none.
bool OvPackDumpAnimation(const std::vector<uint8_t>& file, std::string& rOut);
