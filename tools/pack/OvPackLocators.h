#pragma once
// Stored layouts of the placed chunks for the image writer: the locator chunk
// ('OODH'), the instance-definition chunk ('OIDH') and the PVS marker chunk
// ('OPVH'), 176 bytes each (transform flags or marker word, animator channel,
// matrix behind the 104-byte base).
// Ownership: plain values. Thread: any. Errors: none.
#include <string>

#include "render/OvPvsRecords.h"
#include "tools/pack/OvImageWriter.h"

// A new chunk record: the base's defaults, flags 0, channel -1, identity matrix.
OvDefPlacedHeaderRecord OvPackDefaultPlacedHeaderRecord();
// The same placed at a translation.
OvDefPlacedHeaderRecord OvPackPlacedHeaderRecordAt(float fX, float fY, float fZ);

OvPackHeader OvPackLocatorHeader(const std::string& name, const OvDefPlacedHeaderRecord& record);
OvPackHeader OvPackInstanceHeader(const std::string& name, const OvDefPlacedHeaderRecord& record);
OvPackHeader OvPackPvsMarkerHeader(const std::string& name, const OvDefPlacedHeaderRecord& record);
