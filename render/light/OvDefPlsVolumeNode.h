#pragma once
// OvDefPlsVolumeNode ('OLPN'): a light-sample volume, baked lighting for a region
// of a level laid out as a regular grid whose occupied cells name one sample per
// corner (its OvResPlsVolume, the associated node, holds the grid data). The
// entity renderer samples the enabled volumes at an entity's centre
// (SamplePlsVolume, through the light manager) before choosing its lights.
// Base flag Enabled switches a volume on; ext flag 0x400 excludes it from sampling.
// OvDefPlsVolumeHeader ('OLPH'): the 192-byte chunk that makes one volume.
//
// Ownership: a counted definition listed (uncounted) in the light manager's
// PlsVolumeList from its chunk's CreateDefNode to its DeleteRuntimeData or its
// destruction, whichever comes first. Thread: main thread; the list is changed
// under the manager's m_PlsVolumeLock. Errors: none here; see OvResPlsVolume.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvDefNode.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvImageBlockView;
class OvImageCheck;
class OvResPlsVolume;
struct OvDefPlsVolumeHeaderRecord;
struct OvShLightingBlock;

// Ext flag of a volume that is never sampled.
inline constexpr uint32_t OV_PLS_VOLUME_EXCLUDED = 0x400u;

class OvDefPlsVolumeNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefPlsVolumeNode)

public:
    OvDefPlsVolumeNode() = default;
    // Leaves the light manager's list if it is still there.
    ~OvDefPlsVolumeNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Leaves PlsVolumeList (the last entry takes its place); then the definition's part.
    void DeleteRuntimeData() override;

    OvResPlsVolume* GetVolumeResource() const;

    // --- Fields, in the engine's order (fourth words 0) ---------------------------
    OvVector4 m_BoxMin{1000000.0f, 1000000.0f, 1000000.0f, 0.0f};
    OvVector4 m_BoxMax{-1000000.0f, -1000000.0f, -1000000.0f, 0.0f};
    OvVector4 m_RegionMin{1000000.0f, 1000000.0f, 1000000.0f, 0.0f};
    OvVector4 m_RegionMax{-1000000.0f, -1000000.0f, -1000000.0f, 0.0f};
    OvVector4 m_CellSize{1.0f, 1.0f, 1.0f, 0.0f};
};

class OvDefPlsVolumeHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefPlsVolumeHeader();
    OvDefPlsVolumeHeader* CreateNew() override { return new OvDefPlsVolumeHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // The volume: flags, name and tag from the chunk, listed by the light manager's
    // class list, the five vectors copied, appended to PlsVolumeList.
    OvDefNode* CreateDefNode() override;
    // The fields of a stored record (the base's words are read by the loader).
    void ReadStoredSettings(const OvDefPlsVolumeHeaderRecord& record);

    OvVector4 m_BoxMin{1000000.0f, 1000000.0f, 1000000.0f, 0.0f};
    OvVector4 m_BoxMax{-1000000.0f, -1000000.0f, -1000000.0f, 0.0f};
    OvVector4 m_RegionMin{1000000.0f, 1000000.0f, 1000000.0f, 0.0f};
    OvVector4 m_RegionMax{-1000000.0f, -1000000.0f, -1000000.0f, 0.0f};
    OvVector4 m_CellSize{1.0f, 1.0f, 1.0f, 0.0f};
};

// 1 with the trilinear blend of the eight corner samples of the occupied cell
// holding the point (valid bit set) copied into rOut; 0 (rOut untouched) when the
// volume is excluded, the point is not strictly inside the sampling region, or the
// grid cell is beyond the table or has no data. Reads only; no allocation.
int SamplePlsVolume(const OvDefPlsVolumeNode* pVolume, const OvVector3& point, OvShLightingBlock& rOut);
