#pragma once
// The class shells of the render scene's smaller placed kinds: locators, instance
// placers and PVS markers with their chunk headers (all owned by the entity
// manager), and the PVS volume definition, its chunk header and its cell resource
// (owned by the PVS manager). This file gives each its class record, factory and
// construction defaults; what the classes do is added by their own work later.
//
// Ownership: nodes are reference counted as every node; headers belong to their
// image. Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvDefNode.h"
#include "core/OvDefTransformNode.h"
#include "core/OvResNode.h"
#include "core/OvSgTransformNode.h"

// Stored sizes the image binder compares.
inline constexpr uint32_t OV_PLACED_HEADER_STORED_SIZE = 176;      // locator, instance, PVS marker headers
inline constexpr uint32_t OV_PLACED_DEF_STORED_SIZE = 304;         // their definitions
inline constexpr uint32_t OV_PVS_VOLUME_HEADER_STORED_SIZE = 192;
inline constexpr uint32_t OV_PVS_VOLUME_DEF_STORED_SIZE = 320;
inline constexpr uint32_t OV_PVS_VOLUME_RES_STORED_SIZE = 160;

// A header class with its class record, id and stored size.
#define OV_DECLARE_SHELL_HEADER(ClassName)                          \
    class ClassName : public OvChunkHeaderBase                      \
    {                                                               \
    public:                                                         \
        static OV_RTTI s_Rtti;                                      \
        ClassName();                                                \
        ClassName* CreateNew() override { return new ClassName; }   \
        OV_RTTI* GetClassRtti() const override { return &s_Rtti; }  \
        OV_RTTI* GetRtti() const override { return &s_Rtti; }       \
    };

OV_DECLARE_SHELL_HEADER(OvDefLocatorHeader)
OV_DECLARE_SHELL_HEADER(OvDefInstanceHeader)
OV_DECLARE_SHELL_HEADER(OvDefPvsHeader)
OV_DECLARE_SHELL_HEADER(OvDefPvsVolumeHeader)

#undef OV_DECLARE_SHELL_HEADER

class OvDefLocatorNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefLocatorNode)
};

class OvSgLocatorNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgLocatorNode)
};

class OvDefInstanceNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefInstanceNode)
};

class OvDefPvsNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefPvsNode)
};

class OvDefPvsVolumeNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefPvsVolumeNode)
};

// The cell data of a PVS volume. Its class record's parent is the node base's
// (the resource-node base has no record of its own).
class OvResPvsVolume : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvResPvsVolume)
};
