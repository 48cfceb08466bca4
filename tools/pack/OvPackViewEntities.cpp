/*
 * Builds reflector and render-target headers from one shared view record. The defaults are copied
 * from the projector's record, the two word packers make the update settings, and both public
 * builders go through ViewHeader, differing only in their class ids.
 */
#include "tools/pack/OvPackViewEntities.h"

#include <cstring>

#include "tools/pack/OvPackProjectors.h"
#include "tools/pack/OvPackWorldHeaders.h"

static_assert(sizeof(OvDefViewHeaderRecord) == sizeof(OvDefProjectorHeaderRecord),
              "the view chunk repeats the projector chunk's layout");

OvDefViewHeaderRecord OvPackDefaultViewRecord()
{
    const OvDefProjectorHeaderRecord projector = OvPackDefaultProjectorRecord();
    OvDefViewHeaderRecord record{};
    // The byte copy relies on the two layouts matching; the assertion above checks only their
    // sizes.
    std::memcpy(&record, &projector, sizeof(record));
    record.m_uiViewWord = 0;
    return record;
}

uint32_t OvPackReflectorFlags(bool bRefract, uint32_t uiMode, uint32_t uiRate)
{
    // Bit 1 stays clear. Refract, mode 2 and rate 30 give 1 + 8 + 960 = 0x3C9; a rate of 256 wraps
    // to 0.
    return (bRefract ? 1u : 0u) | ((uiMode & 7u) << 2) | ((uiRate & 0xFFu) << 5);
}

uint32_t OvPackRenderTargetWord(uint32_t uiMode, uint32_t uiRate)
{
    return (uiMode & 7u) | ((uiRate & 0xFFu) << 3);
}

namespace
{
OvPackHeader ViewHeader(OvClassId cClass, OvClassId cDefClass, const std::string& name,
                        const OvDefViewHeaderRecord& record, int32_t iDataBlock)
{
    // The variant with flags is needed to carry the record's own base and extension flags.
    OvPackHeader header = OvPackRecordHeaderWithFlags(cClass, cDefClass, name, record);
    header.m_iDataBlock = iDataBlock;
    return header;
}
}  // namespace

OvPackHeader OvPackReflectorHeader(const std::string& name, const OvDefViewHeaderRecord& record, int32_t iDataBlock)
{
    return ViewHeader(OvMakeClassId("ORDH"), OvMakeClassId("ORDN"), name, record, iDataBlock);
}

OvPackHeader OvPackRenderTargetHeader(const std::string& name, const OvDefViewHeaderRecord& record,
                                      int32_t iDataBlock)
{
    return ViewHeader(OvMakeClassId("OTDH"), OvMakeClassId("OTDN"), name, record, iDataBlock);
}
