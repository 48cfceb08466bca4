#include "render/OvRenderSceneClasses.h"

#include "render/OvPvsRecords.h"

// The stored records and the sizes the class records carry must agree.
static_assert(OV_PLACED_HEADER_STORED_SIZE == OV_DEF_PLACED_HEADER_STORED_SIZE);
static_assert(OV_PVS_VOLUME_HEADER_STORED_SIZE == OV_DEF_PVS_VOLUME_HEADER_STORED_SIZE);
static_assert(OV_PVS_VOLUME_RES_STORED_SIZE == OV_RES_PVS_VOLUME_STORED_SIZE);
