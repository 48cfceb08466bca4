#pragma once
// Stored layouts of the render scene's records for the image writer: the entity
// chunk ('OEDH', 336 bytes) and the entity's mesh resource data block ('OVER'):
// the resource record of each level of detail (384 bytes), its sections (96
// bytes each), their packets (40 bytes each, chained), bone palettes and vertex
// streams. The builder lays out every record and pointer slot; tests break the
// result on purpose by changing the records (counts, links) or by adding their
// own m_Customise step after the layout.
//
// Labels in the data block: "level:<k>" (level 0 is the object), "sections:<k>",
// "packet:<k>:<s>:<p>", "palette:<k>:<s>", "streams:<k>:<list>",
// "stream:<k>:<list>:<j>".
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <string>
#include <vector>

#include "render/OvEntityRecords.h"
#include "tools/pack/OvImageWriter.h"

// The entity chunk of a definition named name (class 'OEDH', definition 'OVDE').
OvPackHeader OvPackEntityHeader(const std::string& name, const OvDefEntityHeaderRecord& record);
// A new chunk record with the chunk's defaults (the base's words as a new header
// has them, identity matrix, level-of-detail index -1 and distances -1.0, fog and
// scattering defaults).
OvDefEntityHeaderRecord OvPackDefaultEntityHeaderRecord();

// The defaults the entity, area and cube-map chunks share: level-of-detail index
// -1 and distances -1.0, and no scattering (heights and intensity -1.0, depth
// multiplier 1.0).
template <class Record>
void OvPackDefaultLodAndScatter(Record& rRecord)
{
    rRecord.m_iLodIndex = -1;
    for (float& rDistance : rRecord.m_afLodDistances)
        rDistance = -1.0f;
    rRecord.m_Scatter.m_fRaylieghHeight = -1.0f;
    rRecord.m_Scatter.m_fMieHeight = -1.0f;
    rRecord.m_Scatter.m_fSunIntensity = -1.0f;
    rRecord.m_Scatter.m_fDepthMultiplier = 1.0f;
}

struct OvPackEntitySection
{
    OvEntitySectionRecord m_Record{};          // links and fields; slots are the builder's
    std::vector<OvEntityPacketRecord> m_Packets;
    std::vector<uint8_t> m_Palette;            // its length is stored unless m_bKeepPaletteLength
    bool m_bKeepPaletteLength = false;
};

struct OvPackEntityLevel
{
    OvResEntityRecord m_Record{};              // counts of sections and streams are set by the builder
    std::vector<OvPackEntitySection> m_Sections;
    std::vector<std::vector<uint8_t>> m_aStreams[OV_STREAM_LIST_COUNT];
    bool m_bKeepCounts = false;                // store the record's section and stream counts as given
};

// A section with a box, its links, a queue and a distance class, all else zero.
OvPackEntitySection OvPackMakeSection(const float (&afMin)[3], const float (&afMax)[3], int16_t iNextSibling,
                                      int16_t iFirstChild);
// A packet of triangles over [first index, first index + 3 x count).
OvEntityPacketRecord OvPackMakePacket(uint16_t uiFirstIndex, uint16_t uiTriangles, int32_t iMaterial = -1);

// The data block of a resource chain: level 0 is the object, each further level
// a full record behind it, linked through the next-level slots.
OvPackDataBlock OvPackEntityResource(const std::vector<OvPackEntityLevel>& levels);
