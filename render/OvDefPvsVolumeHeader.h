#pragma once
// OvDefPvsVolumeHeader: the PVS volume chunk ('OVPH', 192 bytes) from which an
// OvDefPvsVolumeNode is made: the volume's box, grid region and cell size. Read
// from a definition image (its stored record is OvDefPvsVolumeHeaderRecord) or
// made with the chunk's defaults.
//
// Ownership: a header belongs to its image and keeps a plain link to the
// definition made from it. Thread: main thread (CreateDefNode).
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvVector3.h"

struct OvDefPvsVolumeHeaderRecord;

class OvDefPvsVolumeHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // Class id 'OVPH', size 192; box and grid minimum 1000000, maximum -1000000.
    OvDefPvsVolumeHeader();
    OvDefPvsVolumeHeader* CreateNew() override { return new OvDefPvsVolumeHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Makes the volume: listed by the PVS manager's class list and its volume list,
    // named, flagged, linked, attribute chunks bound, the five vectors copied (w 0).
    OvDefNode* CreateDefNode() override;

    // The fields of a stored record (the base's words are read by the loader).
    void ReadStoredSettings(const OvDefPvsVolumeHeaderRecord& record);

    OvVector3 m_BoxMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 m_BoxMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_GridMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 m_GridMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_CellSize;
};
