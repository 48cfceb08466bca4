#pragma once
// The reflector ('ORDH') and render-target ('OTDH') chunks for the image writer:
// a record with the values of a new header and the header descriptions that
// carry it. The entity's quad mesh and its stage-0 render-target texture come
// as an entity resource the caller adds.
// Ownership: plain values. Thread: any. Errors: none.
#include <string>

#include "render/OvDefViewHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

// A new view record: the projector chunk's defaults (angles 90, near 0.01, far
// 1000, channel -1, the identity placement, fog and atmosphere off) with the word
// at byte 256 zero.
OvDefViewHeaderRecord OvPackDefaultViewRecord();

// The reflector flags word: refract bit 0, update mode bits 2-4, rate bits 5-12.
uint32_t OvPackReflectorFlags(bool bRefract, uint32_t uiMode, uint32_t uiRate);
// The render-target update word: mode bits 0-2, renders per second bits 3-10.
uint32_t OvPackRenderTargetWord(uint32_t uiMode, uint32_t uiRate);

// iDataBlock: the writer's data block of the entity's mesh resource, -1 none.
OvPackHeader OvPackReflectorHeader(const std::string& name, const OvDefViewHeaderRecord& record,
                                   int32_t iDataBlock = -1);
OvPackHeader OvPackRenderTargetHeader(const std::string& name, const OvDefViewHeaderRecord& record,
                                      int32_t iDataBlock = -1);
