#pragma once
// OvDefPvsVolumeNode: a potentially-visible-set volume ('OVPN'). It lays a regular
// grid over a box and says, through its cell resource (OvResPvsVolume, its
// associated node), which sections of its owning entity definition can be seen
// from each cell towards each axis direction. Each frame the entity's gathering
// clears the volume's visible-section set and asks it to mark the sections seen
// from the camera's cell (MarkVisibleSections); bit i of the set stands for the
// section whose PVS number is i + 1.
//
// A volume whose ext flag 0x400 is set, or whose cell data is unusable, never
// reports a cell.
//
// Ownership: reference counted; listed by the PVS manager from its header's
// CreateDefNode to its DeleteRuntimeData. It holds a counted reference on its
// owner and is listed (uncounted) in the owner's PVS list; it leaves that list
// when it lets the owner go, so the owner never lists a destroyed volume.
// Thread: main thread. Errors: none reported here; see OvResPvsVolume.
#include <cstdint>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvVector3.h"

class OvBoundingBox;
class OvDefEntityNode;
class OvResPvsVolume;
class OvSgCameraNode;
struct OvPvsCell;

// Ext flag of a volume that lookups skip.
inline constexpr uint32_t OV_PVS_VOLUME_SKIP = 0x400u;

class OvDefPvsVolumeNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefPvsVolumeNode)

public:
    // Box and grid minimum 1000000, maximum -1000000, cell size (1, 1, 1), an empty
    // set and no owner.
    OvDefPvsVolumeNode();
    // Lets the owner go and leaves the manager's list.
    ~OvDefPvsVolumeNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Leaves the PVS manager's list and lets the owner go; then the definition's part.
    void DeleteRuntimeData() override;

    // 1 when the camera stands in a cell: that cell's face sets for the directions
    // the camera looks towards (face normal . view direction >= 0) are ORed into the
    // visible-section set. 0 when the PVS manager is disabled or there is no cell.
    int MarkVisibleSections(OvSgCameraNode* pCamera);
    // The debug lookup: 1 with the cell's box, its grid position and the number of
    // bits set in the visible-section set, and a "Plane Visible:%s" line per face
    // taken; 0 with an empty box and cell index -1. Does not ask the manager.
    int DebugFindCell(OvSgCameraNode* pCamera, OvBoundingBox& rBox, int32_t& riCellIndex, uint32_t& ruiVisibleCount);

    // The visible-section set.
    void ResizeVisibleSet(uint32_t uiWords);
    void ClearVisibleSet();
    uint32_t GetSetWordCount() const { return uint32_t(m_VisibleSet.size()); }
    const std::vector<uint32_t>& GetVisibleSet() const { return m_VisibleSet; }
    // Whether bit uiBit is set; a bit beyond the set answers false and sets *pbBeyond.
    bool IsSectionBitSet(uint32_t uiBit, bool* pbBeyond) const;

    // Takes the owner (counted) and joins its PVS list; a previous owner is let go.
    void SetOwner(OvDefEntityNode* pOwner);
    OvDefEntityNode* GetOwner() const { return m_pOwner; }
    OvResPvsVolume* GetVolumeResource() const;

    // Set once a section number beyond the set was reported for this volume.
    bool m_bBeyondSetReported = false;

    // --- Fields ------------------------------------------------------------------------
    uint32_t m_uiWord = 0;             // not used
    uint32_t m_uiZero = 0;
    OvVector3 m_BoxMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 m_BoxMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_GridMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 m_GridMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_CellSize{1.0f, 1.0f, 1.0f};

private:
    // The cell lookup shared by marking and the debug lookup: the grid position and
    // the cell, or false.
    bool FindCell(const OvSgCameraNode* pCamera, uint32_t& ruiPosition, const OvPvsCell*& rpCell) const;
    // Columns (x) and layers (z) of the grid, unrounded.
    float ColumnCount() const;
    float LayerCount() const;
    void ForgetOwner();

    std::vector<uint32_t> m_VisibleSet;
    OvDefEntityNode* m_pOwner = nullptr;   // counted
};
