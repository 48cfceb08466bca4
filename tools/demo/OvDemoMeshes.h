#pragma once
// Small mesh pieces the demo's parts share: a shaded box, and the entity chunk
// the level builder wrote for a mesh.
//
// Thread: any. Errors: none.
#include <cstdint>

#include "tools/pack/OvPackLevelImage.h"

// Appends a box of half sizes h around c (entity space) in the colour, its
// faces shaded as if lit from above.
void OvDemoAppendBox(OvLevelMesh& rMesh, const float (&c)[3], const float (&h)[3], OvRGBA colour);

// The entity chunk of the level's mesh of that name, -1 when there is none.
int32_t OvDemoEntityChunkOf(const OvLevelImageBuilder& rLevel, const char* pcMesh);
