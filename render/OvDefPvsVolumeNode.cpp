/*
 * Finds the grid cell the camera stands in and collects the sections visible from it. FindCell
 * turns the camera position into a grid position and looks up its cell; MarkVisibleSections then
 * merges the bit words of the faces the camera looks towards into the volume's set, and
 * DebugFindCell reports the same lookup. The set must be sized with ResizeVisibleSet before
 * marking can record anything, and cleared between gatherings, since marking only adds bits. The
 * volume and its owning entity refer to each other, so SetOwner and ForgetOwner change both sides
 * together.
 */
#include "render/OvDefPvsVolumeNode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvPVSManager.h"
#include "render/OvRenderSceneClasses.h"
#include "render/OvResPvsVolume.h"
#include "world/OvSgCameraNode.h"

OV_RTTI OvDefPvsVolumeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPvsVolumeNode", &OvDefNode::s_Rtti,
                                   OvMakeClassId("OVPN"), 0, OV_PVS_VOLUME_DEF_STORED_SIZE,
                                   &OvPVSManager::s_pInstance, &OvNewObject<OvDefPvsVolumeNode>);

namespace
{
constexpr uint32_t kDebugBlue = 0xFF0000FFu;   // 0xAARRGGBB

// The view direction of the camera's volume: the normal of its plane 4 (in the
// camera's own volume the plane facing along the view). A volume with fewer planes
// has no such plane; its stale slot must not choose faces, so the direction is
// zero, which takes every face.
OvVector3 ViewDirection(const OvSgCameraNode* pCamera)
{
    if (pCamera->m_Frustum.m_uiPlaneCount < 5)
        return OvVector3(0.0f, 0.0f, 0.0f);
    const OvVector4& plane = pCamera->m_Frustum.m_aPlanes[4];
    return OvVector3(plane.x, plane.y, plane.z);
}

// Faces at right angles to the view count as taken. With v = (1, 0, 0), a normal (1, 0, 0) gives 1
// and (0, 1, 0) gives 0, so both are taken, while (-1, 0, 0) gives -1 and is left out. A zero v
// gives 0 for each face.
bool FaceTaken(uint32_t uiFace, const OvVector3& v)
{
    const float* n = OvPvsFaceNormals[uiFace];
    return n[0] * v.x + n[1] * v.y + n[2] * v.z >= 0.0f;
}
}  // namespace

OvDefPvsVolumeNode::OvDefPvsVolumeNode() = default;

OvDefPvsVolumeNode::~OvDefPvsVolumeNode()
{
    // DeleteRuntimeData may already have done this; ForgetOwner then finds no owner and returns at
    // once.
    ForgetOwner();
    if (OvPVSManager* pManager = OvPVSManager::Get())
        pManager->RemoveVolume(this);
}

void OvDefPvsVolumeNode::DeleteRuntimeData()
{
    if (OvPVSManager* pManager = OvPVSManager::Get())
        pManager->RemoveVolume(this);
    ForgetOwner();
    OvDefNode::DeleteRuntimeData();
}

void OvDefPvsVolumeNode::ResizeVisibleSet(uint32_t uiWords)
{
    // Resizing also drops the bits gathered so far. A word holds 32 sections, so 70 sections need
    // 3 words.
    m_VisibleSet.assign(uiWords, 0u);
}

void OvDefPvsVolumeNode::ClearVisibleSet()
{
    std::fill(m_VisibleSet.begin(), m_VisibleSet.end(), 0u);
}

bool OvDefPvsVolumeNode::IsSectionBitSet(uint32_t uiBit, bool* pbBeyond) const
{
    // Bit 37 is bit 5 of word 1, so it needs a set of at least 2 words. *pbBeyond is only ever set
    // to true here; the caller must start it at false.
    if (uiBit / 32 >= m_VisibleSet.size())
    {
        if (pbBeyond)
            *pbBeyond = true;
        return false;
    }
    return (m_VisibleSet[uiBit / 32] >> (uiBit % 32)) & 1u;
}

OvResPvsVolume* OvDefPvsVolumeNode::GetVolumeResource() const
{
    // Null when there is no associated node or it is of another type.
    return dynamic_cast<OvResPvsVolume*>(m_pAssociatedNode);
}

void OvDefPvsVolumeNode::SetOwner(OvDefEntityNode* pOwner)
{
    // Stops the same owner from being counted and listed twice.
    if (pOwner == m_pOwner)
        return;
    // The new owner is counted before the old one is released, so it survives even if the old one
    // held its last other reference.
    if (pOwner)
        pOwner->AddRef();
    ForgetOwner();
    m_pOwner = pOwner;
    if (pOwner)
        pOwner->m_PvsData.Append(static_cast<void*>(this));
}

void OvDefPvsVolumeNode::ForgetOwner()
{
    OvDefEntityNode* pOwner = m_pOwner;
    if (!pOwner)
        return;
    // Cleared first, so that a call coming back here during the release below returns at once.
    m_pOwner = nullptr;
    OvPtrArray& rList = pOwner->m_PvsData;
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.m_ppItems[i] == this)
        {
            rList.RemoveAt(i);
            break;
        }
    }
    // Must stay last: it may destroy the owner, and rList is a member of the owner.
    OvNodeBase::Release(pOwner);
}

float OvDefPvsVolumeNode::ColumnCount() const
{
    // Left unrounded: a box 10 wide with cells of 4 gives 2.5, and FindCell uses that fraction in
    // its row and layer strides.
    return std::fabs(m_BoxMax.x - m_BoxMin.x) / m_CellSize.x;
}

float OvDefPvsVolumeNode::LayerCount() const
{
    return std::fabs(m_BoxMax.z - m_BoxMin.z) / m_CellSize.z;
}

bool OvDefPvsVolumeNode::FindCell(const OvSgCameraNode* pCamera, uint32_t& ruiPosition, const OvPvsCell*& rpCell) const
{
    if (!pCamera || (m_uiExtFlags & OV_PVS_VOLUME_SKIP))
        return false;
    const OvResPvsVolume* pResource = GetVolumeResource();
    if (!pResource || !pResource->IsUsable())
        return false;
    const OvVector3 p = pCamera->GetWorldPosition();
    // The comparisons are strict, so a camera exactly on a boundary is outside. The default grid,
    // with its minimum above its maximum, accepts no position.
    if (!(m_GridMin.x < p.x && p.x < m_GridMax.x && m_GridMin.y < p.y && p.y < m_GridMax.y && m_GridMin.z < p.z &&
          p.z < m_GridMax.z))
        return false;
    const float nx = ColumnCount();
    const float nz = LayerCount();
    const float fx = std::floor((p.x - m_GridMin.x) / m_CellSize.x);
    const float fy = std::floor((p.y - m_GridMin.y) / m_CellSize.y);
    const float fz = std::floor((p.z - m_GridMin.z) / m_CellSize.z);
    // x runs fastest, then z, then y. With 4 columns and 2 layers, cell x 3, y 1, z 1 lies at 1 *
    // 8 + 1 * 4 + 3 = 15.
    float fPosition = fy * (nx * nz) + fz * nx + fx;
    if (fPosition < 0.0f)
        fPosition = 0.0f;
    // Compared as a float first: a position past the table (or not a number, from
    // a zero cell size) must not reach the conversion.
    if (!(fPosition < float(pResource->GetGridCount())))
        return false;
    const uint32_t uiPosition = uint32_t(fPosition);
    if (uiPosition >= pResource->GetGridCount())
        return false;
    // A negative entry marks a grid position without a cell. The outputs are written only once a
    // cell is found, so a failed lookup leaves them unchanged.
    const int16_t iEntry = pResource->GetGridEntry(uiPosition);
    const OvPvsCell* pCell = iEntry < 0 ? nullptr : pResource->GetCell(uint32_t(iEntry));
    if (!pCell)
        return false;
    ruiPosition = uiPosition;
    rpCell = pCell;
    return true;
}

int OvDefPvsVolumeNode::MarkVisibleSections(OvSgCameraNode* pCamera)
{
    const OvPVSManager* pManager = OvPVSManager::Get();
    if (!pManager || !pManager->IsGatheringEnabled())
        return 0;
    uint32_t uiPosition = 0;
    const OvPvsCell* pCell = nullptr;
    if (!FindCell(pCamera, uiPosition, pCell))
        return 0;
    const OvVector3 v = ViewDirection(pCamera);
    for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
    {
        if (!FaceTaken(f, v))
            continue;
        const std::vector<uint32_t>& words = pCell->m_aFaces[f].m_Words;
        // The face's words and the set can differ in length; the shorter one limits the merge,
        // which keeps it inside both. With an unsized set nothing is marked, yet the result is
        // still 1.
        const size_t uiCount = std::min(words.size(), m_VisibleSet.size());
        for (size_t i = 0; i < uiCount; ++i)
            m_VisibleSet[i] |= words[i];
    }
    return 1;
}

int OvDefPvsVolumeNode::DebugFindCell(OvSgCameraNode* pCamera, OvBoundingBox& rBox, int32_t& riCellIndex,
                                      uint32_t& ruiVisibleCount)
{
    // Set before the lookup so that a failure returns them this way; ruiVisibleCount is not
    // touched on failure.
    rBox.SetEmpty();
    riCellIndex = -1;
    uint32_t uiPosition = 0;
    const OvPvsCell* pCell = nullptr;
    if (!FindCell(pCamera, uiPosition, pCell))
        return 0;
    riCellIndex = int32_t(uiPosition);
    const float nx = ColumnCount();
    const float fLayer = nx * LayerCount();
    const float t = float(uiPosition);
    // Undoes FindCell's formula. Position 15 with 4 columns and 2 layers gives y = floor(15 / 8) =
    // 1, remainder 7, z = floor(7 / 4) = 1 and x = 3. The tests against 0 avoid dividing by the
    // size of a flat box.
    const float y = fLayer > 0.0f ? std::floor(t / fLayer) : 0.0f;
    const float r = t - y * fLayer;
    const float z = nx > 0.0f ? std::floor(r / nx) : 0.0f;
    const float x = std::floor(r - nx * z);
    const OvVector3 corner(x * m_CellSize.x + m_GridMin.x, y * m_CellSize.y + m_GridMin.y,
                           z * m_CellSize.z + m_GridMin.z);
    rBox = OvBoundingBox(corner, corner + OvVector3(m_CellSize.x, m_CellSize.y, m_CellSize.z));
    // Counts the set as earlier marking left it, not the bits of the cell just found.
    uint32_t uiBits = 0;
    for (uint32_t uiWord : m_VisibleSet)
        uiBits += uint32_t(std::popcount(uiWord));
    ruiVisibleCount = uiBits;

    const OvVector3 v = ViewDirection(pCamera);
    float fTextY = 700.0f;
    for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
    {
        if (!FaceTaken(f, v))
            continue;
        char acText[64];
        std::snprintf(acText, sizeof(acText), "Plane Visible:%s", OvPvsFaceNames[f]);
        OvDrawDebugScreenText(kDebugBlue, 10.0f, fTextY, acText);
        fTextY += 15.0f;
    }
    return 1;
}
