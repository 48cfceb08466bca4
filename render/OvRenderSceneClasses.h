#pragma once
// The render scene's smaller placed kinds and the PVS volume classes in one
// include: locators, instance definitions and PVS markers with their chunk
// headers (all owned by the entity manager), and the PVS volume definition, its
// chunk header and its cell resource (owned by the PVS manager). Each class lives
// in its own file; this header gathers them with the stored sizes the image
// binder compares.
//
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

// Stored sizes the image binder compares.
inline constexpr uint32_t OV_PLACED_HEADER_STORED_SIZE = 176;      // locator, instance, PVS marker headers
inline constexpr uint32_t OV_PLACED_DEF_STORED_SIZE = 304;         // their definitions
inline constexpr uint32_t OV_PVS_VOLUME_HEADER_STORED_SIZE = 192;
inline constexpr uint32_t OV_PVS_VOLUME_DEF_STORED_SIZE = 320;
inline constexpr uint32_t OV_PVS_VOLUME_RES_STORED_SIZE = 160;

#include "render/OvDefInstanceNode.h"
#include "render/OvDefLocatorNode.h"
#include "render/OvDefPvsNode.h"
#include "render/OvDefPvsVolumeHeader.h"
#include "render/OvDefPvsVolumeNode.h"
#include "render/OvResPvsVolume.h"
#include "render/OvSgLocatorNode.h"
