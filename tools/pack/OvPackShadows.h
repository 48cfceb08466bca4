#pragma once
// The shadow-projector chunk ('OSHH', 240 bytes) for the image writer: a record
// with the values of a new header and the header description that carries it.
// The projector's quad mesh comes as an entity resource the caller adds.
// Ownership: plain values. Thread: any. Errors: none.
#include <string>

#include "render/light/OvDefShadowHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

// A new shadow-projector record: fields of view 90, near 0.01, far 1000,
// channel -1, the identity placement, render-node parameters -1 and 0.
OvDefShadowHeaderRecord OvPackDefaultShadowRecord();

// iDataBlock: the writer's data block of the projector's mesh resource, -1 none.
OvPackHeader OvPackShadowHeader(const std::string& name, const OvDefShadowHeaderRecord& record,
                                int32_t iDataBlock = -1);
