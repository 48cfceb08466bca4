#pragma once
// The light chunk ('OLDH', 208 bytes) for the image writer: a record with the
// class defaults and the header description that carries it (with attribute
// chunks and animated values when the caller adds them to the header); and the
// light template chunk.
// Ownership: plain values. Thread: any. Errors: none.
#include <string>

#include "render/light/OvDefLightHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

// A new light record: the base's defaults, transform flags 0, channel -1, the
// identity placement, white, radius 1, cones 45 and 90, the flags given.
OvDefLightHeaderRecord OvPackDefaultLightRecord(uint32_t uiLightFlags);
// The same placed at a translation.
OvDefLightHeaderRecord OvPackLightRecordAt(uint32_t uiLightFlags, float fX, float fY, float fZ);

OvPackHeader OvPackLightHeader(const std::string& name, const OvDefLightHeaderRecord& record);

// A light template chunk ('OLLH', definition 'OLLD'): the generic template chunk
// with the class id whose manager is searched and the source light definition's
// name, stored as a relocated string.
OvPackHeader OvPackLightTemplateHeader(const std::string& name, OvClassId cManagerTypeId, const std::string& source);
