#pragma once
// The stored layout of the audio chunk ('OAUH', 192 bytes) for the image writer:
// the transform flags, the placement and the animator channel behind the 104-byte
// base; the audio settings go in as attribute chunks ("AudioFilename",
// "Streaming", "Category", "MinRadius", "MaxRadius", "m_uiFlags", ...).
// Ownership: plain values. Thread: any. Errors: none.
#include <string>
#include <vector>

#include "audio/OvDefAudioHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

// A new chunk record: the base's defaults, transform flags 1, channel -1, identity matrix.
OvDefAudioHeaderRecord OvPackDefaultAudioHeaderRecord();
// The header description of an audio chunk with its attribute chunks. Knobs: a
// positive iCutBytes drops that many bytes from the record's end (a short header);
// bBadSize stores an object size beyond the image.
OvPackHeader OvPackAudioHeader(const std::string& name, const OvDefAudioHeaderRecord& record,
                               std::vector<OvPackAttribute> attributes, int iCutBytes = 0, bool bBadSize = false);
