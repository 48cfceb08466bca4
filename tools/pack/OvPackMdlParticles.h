#pragma once
// OvPackMdlParticles: writes the chunks of particle systems imported from a
// modelling package, for the image writer: the system ('OVSH', 176 bytes),
// emitter ('MEMH', 352), particle-shape ('MPAH', 320) and field ('MPFH', 288)
// chunk headers at the offsets of fx/imported/OvMdlParticleRecords.h; the
// emitter's and field's "ParticleNodeCount" and "ParticleNodeNames" chunks; the
// emitter's "rate" chunk with its animation record; the particle header's five
// ramp records and its name block. The writer stores the offsets and writes
// the relocation entries.
//
// The caller fills the class part of each record (OvPackDefaultMdl...Record
// gives identity matrices, transform flags 2, channel -1); base flags, ext
// flags and the parent index come from the record's base part. Knobs make
// broken images on purpose (key counts, a ramp slot at any offset, names
// without their final empty name, short "rate" data).
//
// Ownership: plain values. Thread: any. Errors: none (the image writer reports).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fx/imported/OvMdlParticleRecords.h"
#include "tools/pack/OvImageWriter.h"

// The names an emitter or field links to.
struct OvPackMdlLinks
{
    std::vector<std::string> m_Names;
    std::optional<uint32_t> m_uiCount;     // stored count; none: the number of names
    bool m_bEndWithEmptyName = true;       // knob: false leaves the sequence unended
    bool m_bCountChunk = true;             // write "ParticleNodeCount"
    bool m_bNamesChunk = true;             // write "ParticleNodeNames"
};

// The emitter's "rate" chunk.
struct OvPackMdlRate
{
    uint32_t m_uiTypeCode = 7;
    float m_fPlainValue = 0.0f;            // word 0
    bool m_bAnimated = true;
    std::vector<float> m_KeyValues;
    std::vector<float> m_KeyTimes;
    float m_fLength = 0.0f;                // L
    std::optional<uint32_t> m_uiStoredN;   // knob: the record's n; none: keys + 1
    std::optional<uint32_t> m_uiDataWords; // knob: words of value data; none: keys + 1
};

// One ramp record: keys of (value word, normalised age).
struct OvPackMdlRamp
{
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    std::vector<std::pair<uint32_t, float>> m_Keys;
    std::optional<uint32_t> m_uiStoredCount;   // knob: the stored key count
    std::optional<uint32_t> m_uiSlotTarget;    // knob: the slot points at this image offset instead
};

struct OvPackMdlParticleExtras
{
    std::optional<OvPackMdlRamp> m_aRamps[OV_MDL_RAMP_COUNT];   // colour, opacity, height, width, rotation
    std::vector<std::string> m_KeptNames;                     // the name block (count at 232 is the caller's)
};


OvPackHeader OvPackMdlSystemHeader(const std::string& name, const OvDefMdlParticleSystemNodeHeaderRecord& record);
OvPackHeader OvPackMdlEmitterHeader(const std::string& name, const OvDefMdlEmitterHeaderRecord& record,
                                    const OvPackMdlLinks& links, const std::optional<OvPackMdlRate>& rate = {});
OvPackHeader OvPackMdlParticleHeader(const std::string& name, const OvDefMdlParticleHeaderRecord& record,
                                     const OvPackMdlParticleExtras& extras = {});
OvPackHeader OvPackMdlFieldHeader(const std::string& name, const OvDefMdlParticleFieldHeaderRecord& record,
                                  const OvPackMdlLinks& links);

OvDefMdlParticleSystemNodeHeaderRecord OvPackDefaultMdlSystemRecord();
OvDefMdlEmitterHeaderRecord OvPackDefaultMdlEmitterRecord();
OvDefMdlParticleHeaderRecord OvPackDefaultMdlParticleRecord();
OvDefMdlParticleFieldHeaderRecord OvPackDefaultMdlFieldRecord();

// A whole system: its header, then its members' headers (emitters, shapes,
// fields, each in order) as its children.
struct OvPackMdlSystem
{
    struct Emitter
    {
        std::string m_Name;
        OvDefMdlEmitterHeaderRecord m_Record = OvPackDefaultMdlEmitterRecord();
        OvPackMdlLinks m_Links;
        std::optional<OvPackMdlRate> m_Rate;
    };
    struct Shape
    {
        std::string m_Name;
        OvDefMdlParticleHeaderRecord m_Record = OvPackDefaultMdlParticleRecord();
        OvPackMdlParticleExtras m_Extras;
    };
    struct Field
    {
        std::string m_Name;
        OvDefMdlParticleFieldHeaderRecord m_Record = OvPackDefaultMdlFieldRecord();
        OvPackMdlLinks m_Links;
    };
    std::string m_Name;
    OvDefMdlParticleSystemNodeHeaderRecord m_Record = OvPackDefaultMdlSystemRecord();
    std::vector<Emitter> m_Emitters;
    std::vector<Shape> m_Shapes;
    std::vector<Field> m_Fields;
};
// Adds the system's headers; answers the system header's index.
uint32_t OvPackAddMdlSystem(OvImageWriter& rWriter, const OvPackMdlSystem& system);

// The two link chunks and the "rate" chunk as attribute chunks.
std::vector<OvPackAttribute> OvPackMdlLinkChunks(const OvPackMdlLinks& links);
OvPackAttribute OvPackMdlRateChunk(const OvPackMdlRate& rate);
