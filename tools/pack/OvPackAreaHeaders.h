#pragma once
// Chunk-header layouts of the area and cube-map classes for the image writer: the
// area chunk ('OVAH', 320 bytes) with its 64-byte portal records, and the cube
// map chunk ('OCVH', 336 bytes). Each builder takes the stored record (only the
// bytes behind the 104-byte base are used; the writer lays out the base from the
// header's own fields) and answers a header description. The portal records are
// placed in the image block and the portal data slot points at them; the count
// word is stored as the record gives it, so tests can state a count the records
// do not back. The portals' target names are "Portal %d" text attributes, which
// tests add to the header's m_Attributes.
// Ownership: plain values. Thread: any. Errors: none.
#include <string>
#include <vector>

#include "render/OvAreaRecords.h"
#include "render/OvCubeEnvRecords.h"
#include "tools/pack/OvImageWriter.h"

// A new area chunk record with the chunk's defaults (no portals).
OvDefAreaHeaderRecord OvPackDefaultAreaHeaderRecord();
// The area chunk of a definition named name (class 'OVAH', definition 'ODAN');
// with portal records, the portal data slot points at them.
OvPackHeader OvPackAreaHeader(const std::string& name, const OvDefAreaHeaderRecord& record,
                              const std::vector<OvAreaPortalRecord>& portals = {});
// A portal record from four corners (pads 0).
OvAreaPortalRecord OvPackMakePortal(const float (&afCorners)[4][3]);

// A new cube map chunk record with the chunk's defaults (identity matrix, mode 0).
OvDefCubeEnvHeaderRecord OvPackDefaultCubeEnvHeaderRecord();
// The cube map chunk of a definition named name (class 'OCVH', definition 'OCVD').
OvPackHeader OvPackCubeEnvHeader(const std::string& name, const OvDefCubeEnvHeaderRecord& record);
