#pragma once
// OvMdlParticleChunkData: what an imported-particle definition copies out of the
// definition image when it is built, so that nothing points into the image
// afterwards: the emitter's keyed "rate" channel, the particle-shape names an
// emitter or field links to ("ParticleNodeCount" / "ParticleNodeNames"), the
// particle header's ramps and its block of kept names.
//
// The copies come from attribute chunks that the loader checked on the loader
// thread (OvMdlCheckAttributeChunks); chunks made in code are read with the
// same bounds (value data against its stored size), so a short chunk gives an
// empty copy, never a read past its data.
//
// Ownership: plain values. Thread: any. Errors: checks answer false with a
// message naming the file and offset in their OvImageCheck.
#include <cstdint>
#include <string>
#include <vector>

class OvImageBlockView;
class OvImageCheck;
struct OvAttributeChunk;

// A copied "rate" channel. Animated only with n >= 2: the loop length L, the
// n - 1 key times (ascending) and the n - 1 key values.
struct OvMdlRateChannel
{
    bool m_bPresent = false;        // a "rate" chunk was found
    uint32_t m_uiTypeCode = 0;      // bits 0-5 of the chunk's flags; 7 (f32) is sampled
    bool m_bAnimated = false;
    float m_fLength = 0.0f;
    std::vector<float> m_Times;
    std::vector<float> m_Values;

    uint32_t GetKeyCount() const { return uint32_t(m_Times.size()); }
};

// The particle-shape names of an emitter or field: the stored count and the
// names of the sequence up to its empty name.
struct OvMdlParticleNames
{
    uint32_t m_uiCount = 0;
    std::vector<std::string> m_Names;
};

// One key of a ramp: the value word as stored (a colour word, an s32 alpha or a
// float, by the ramp's kind) and the normalised age.
struct OvMdlRampKey
{
    uint32_t m_uiValue = 0;
    float m_fTime = 0.0f;
};

// A copied ramp record.
struct OvMdlRamp
{
    uint32_t m_uiWord0 = 0;
    float m_fMin = 0.0f;            // size ramps: the size at fraction 0
    float m_fMax = 0.0f;            // size ramps: the size at fraction 1
    uint32_t m_uiWord16 = 0;
    std::vector<OvMdlRampKey> m_Keys;
};

// The first chunk of the list whose name equals pcName without regard to case.
const OvAttributeChunk* OvMdlFindChunk(const OvAttributeChunk* pFirst, const char* pcName);

// Copies the first "rate" chunk of the list (m_bPresent false without one).
OvMdlRateChannel OvMdlCopyRateChannel(const OvAttributeChunk* pFirst);
// Copies the count and the names of the two particle-name chunks (empty without them).
OvMdlParticleNames OvMdlCopyParticleNames(const OvAttributeChunk* pFirst);

// Loader-thread checks, on the relocated image block, of the header at uiHeader.
// The attribute chunks this family reads: "ParticleNodeCount" holds its 4-byte
// count, every name of "ParticleNodeNames" ends inside its data and the sequence
// ends with an empty name inside it, and an animated "rate" chunk with n >= 2
// holds its n value words. The generic chunk checks ran before.
bool OvMdlCheckAttributeChunks(const OvImageBlockView& block, uint32_t uiHeader, OvImageCheck& rCheck);
// The ramp whose slot is at uiSlot: null, or a record whose keys lie in the block.
// With pRamp it is copied there.
bool OvMdlReadRamp(const OvImageBlockView& block, uint32_t uiSlot, const char* pcWhat, OvImageCheck& rCheck,
                   OvMdlRamp* pRamp, bool* pbPresent);
// The name block whose slot is at uiSlot: null, or uiCount texts, each ending in
// the block. With pNames they are copied there.
bool OvMdlReadNameBlock(const OvImageBlockView& block, uint32_t uiSlot, uint32_t uiCount, OvImageCheck& rCheck,
                        std::vector<std::string>* pNames);
