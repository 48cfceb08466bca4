/*
 * Builds and maintains the polygon graph laid over a collision mesh's triangles. CreateRuntimeData
 * loads the collision data and then runs BuildPolygons, which links triangles across shared edges
 * and measures distances and clearances. Each polygon has live links, which the queries read, and
 * a saved copy in the blocking table. Blocking cuts the live links only, so unblocking or a full
 * reset can restore them from the saved ones.
 */
#include "actor/OvResNavMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "actor/OvNavMeshManager.h"
#include "actor/OvNavMeshRecords.h"
#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvResNavMesh::s_Rtti(OV_CLASS_KIND_NODE, "OvResNavMesh", &OvNodeBase::s_Rtti, OvMakeClassId("ONRN"), 0,
                             OV_RES_NAV_MESH_STORED_SIZE, &OvNavMeshManager::s_pInstance,
                             &OvNewObject<OvResNavMesh>);

namespace
{
// The comma expression registers the record reader during static initialisation; the constant
// exists only to make that call happen.
const bool g_bNavMeshRegistered =
    (OvRegisterImageRecordFunction(&OvResNavMesh::s_Rtti, &OvResNavMesh::ReadImageRecord), true);

float SafeDistance(const OvVector3& a, const OvVector3& b)
{
    // The limit on the square corresponds to a distance of about 1.19e-7; anything nearer counts
    // as coincident.
    const float fSquared = (a - b).LengthSquared();
    return fSquared < OV_NAV_SAFE_LENGTH_SQUARED ? 0.0f : std::sqrt(fSquared);
}

// Writes v into the first free slot of the three; skipped when all are taken.
void PutInFirstFreeSlot(int32_t* piSlots, int32_t v)
{
    for (int k = 0; k < 3; ++k)
    {
        if (piSlots[k] == -1)
        {
            piSlots[k] = v;
            return;
        }
    }
}

// The first slot of the saved three that names p, or -1.
int SlotSaving(const NavBlockEntry& entry, int32_t p)
{
    for (int k = 0; k < 3; ++k)
        if (entry.m_aiSaved[k] == p)
            return k;
    return -1;
}
}  // namespace

bool OvResNavMesh::ReadImageRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                   OvImageCheck& rCheck)
{
    // The whole 256-byte record must lie in the block; the two slots behind the mesh
    // are never read, so whatever they hold is ignored.
    OvResNavMeshRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("navigation mesh at %u: its %u-byte record runs past the block's %u bytes", uiOffset,
                           OV_RES_NAV_MESH_STORED_SIZE, block.GetSize());
    return OvCollObject_Mesh::ReadImageRecord(pObject, block, uiOffset, rCheck);
}

OvResNavMesh::~OvResNavMesh()
{
    delete m_pSearchRecord;
}

int OvResNavMesh::CreateRuntimeData()
{
    // The triangles must exist before Prepare reads them. The old search record is deleted so that
    // a repeated call does not leak it; a visibility mesh gets a record but no polygons.
    OvCollObject_Mesh::CreateRuntimeData();
    delete m_pSearchRecord;
    m_pSearchRecord = new NavSearchRecord;
    if (!IsVisibilityMesh())
        Prepare();
    return 1;
}

void OvResNavMesh::DeleteRuntimeData()
{
    // A hole must never unblock through a mesh that is gone.
    OvNavMeshManager::ForgetMeshInHoles(this);
    OvCollObject_Mesh::DeleteRuntimeData();
    m_Polygons.clear();
    m_Polygons.shrink_to_fit();
    delete m_pSearchRecord;
    // Null makes IsPolygonBlocked answer false and lets a later BuildPolygons make a new record.
    m_pSearchRecord = nullptr;
}

bool OvResNavMesh::TrianglePasses(int32_t iPolygon, uint32_t uiMask) const
{
    // One shared bit is enough: with OV_NAV_WALK_MASK, 0x0200 passes and 0x0100 does not. Flags of
    // 0 fail even against all ones, so the callers here skip this test for OV_NAV_ANY_MASK.
    return (GetSurfaceFlags(uint32_t(iPolygon)) & uiMask) != 0;
}

// --- Build ---------------------------------------------------------------------------------

void OvResNavMesh::BuildPolygons()
{
    // The passes depend on each other: centres first, then links, then the distances between
    // linked centres, and last the clearances, which need the finished links.
    const uint32_t n = GetTriangleCount();
    if (!m_pSearchRecord)
        m_pSearchRecord = new NavSearchRecord;
    m_pSearchRecord->m_Blocks.resize(n);
    m_Polygons.assign(n, NavPolygon());
    for (uint32_t i = 0; i < n; ++i)
    {
        const OvCollMeshTriangle* t = GetTriangle(i);
        const OvVector3 a = t->GetVertex(0), b = t->GetVertex(1), c = t->GetVertex(2);
        NavPolygon& p = m_Polygons[i];
        p.m_vCentre = OvVector3((a.x + b.x + c.x) * OV_NAV_CENTRE_WEIGHT, (a.y + b.y + c.y) * OV_NAV_CENTRE_WEIGHT,
                                (a.z + b.z + c.z) * OV_NAV_CENTRE_WEIGHT);
        p.m_vNormal = OvVector3(t->m_afNormal[0], t->m_afNormal[1], t->m_afNormal[2]);
    }

    // Open edges by ordered vertex pair, with the polygon that opened them. A match
    // closes the entry, so a third triangle on the edge opens a new one.
    std::map<std::pair<uint32_t, uint32_t>, int32_t> edges;
    for (uint32_t i = 0; i < n; ++i)
    {
        const OvCollMeshTriangle* t = GetTriangle(i);
        static constexpr int kEdge[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (const auto& e : kEdge)
        {
            uint32_t a = t->m_auiVertex[e[0]], b = t->m_auiVertex[e[1]];
            // Neighbouring triangles usually run along a shared edge in opposite directions, so
            // the pair is sorted. With triangles (0,1,2) and (2,1,3), triangle 0 opens edge (1,2)
            // and the first edge of triangle 1 closes it. Each lands in the other's slot 0, so a
            // slot number is not an edge number.
            if (b < a)
                std::swap(a, b);
            auto [it, bNew] = edges.emplace(std::make_pair(a, b), int32_t(i));
            if (bNew)
                continue;
            // The polygon is read before the erase, which invalidates the iterator.
            const int32_t j = it->second;
            edges.erase(it);
            PutInFirstFreeSlot(m_Polygons[size_t(j)].m_aiNeighbour, int32_t(i));
            PutInFirstFreeSlot(m_Polygons[i].m_aiNeighbour, j);
        }
    }

    for (uint32_t i = 0; i < n; ++i)
    {
        NavPolygon& p = m_Polygons[i];
        NavBlockEntry& entry = m_pSearchRecord->m_Blocks[i];
        for (int k = 0; k < 3; ++k)
        {
            // The saved slots must be taken before any block cuts the live ones; they are what
            // blocking and unblocking work from.
            entry.m_aiSaved[k] = p.m_aiNeighbour[k];
            p.m_afNeighbourDistance[k] =
                p.m_aiNeighbour[k] == -1 ? 0.0f
                                         : SafeDistance(p.m_vCentre, m_Polygons[size_t(p.m_aiNeighbour[k])].m_vCentre);
        }
        entry.m_uiBlockCount = 0;
    }
    // The boundary polygons depend on the mask only: found once for every polygon.
    std::vector<OvVector3> boundary;
    for (uint32_t q = 0; q < n; ++q)
        if (IsBoundaryPolygon(int32_t(q), OV_NAV_WALK_MASK))
            boundary.push_back(m_Polygons[q].m_vCentre);
    for (uint32_t j = 0; j < n; ++j)
        m_Polygons[j].m_fClearance = ComputeClearance(int32_t(j), OV_NAV_WALK_MASK, boundary);
}

bool OvResNavMesh::HasFullPassingRing(int32_t p, uint32_t uiMask) const
{
    for (int32_t q : m_Polygons[size_t(p)].m_aiNeighbour)
    {
        // The -1 test comes first, as TrianglePasses needs a real index. The polygon's own
        // triangle is not examined.
        if (q == -1 || (uiMask != OV_NAV_ANY_MASK && !TrianglePasses(q, uiMask)))
            return false;
    }
    return true;
}

bool OvResNavMesh::IsBoundaryPolygon(int32_t q, uint32_t uiMask) const
{
    if (!HasFullPassingRing(q, uiMask))
        return true;
    // The check above has ruled out -1 in these slots, so each neighbour can be used as an index.
    // A gap counts both at the polygon itself and at its direct neighbours.
    for (int32_t r : m_Polygons[size_t(q)].m_aiNeighbour)
        if (!HasFullPassingRing(r, uiMask))
            return true;
    return false;
}

float OvResNavMesh::ComputeClearance(int32_t p, uint32_t uiMask, const std::vector<OvVector3>& boundary) const
{
    if (p == -1)
        return 0.0f;
    if (uiMask != OV_NAV_ANY_MASK && !TrianglePasses(p, uiMask))
        return 0.0f;
    if (IsBoundaryPolygon(p, uiMask))
        return 0.0f;
    const OvCollMeshTriangle* t = GetTriangle(uint32_t(p));
    const OvVector3 v[3] = {t->GetVertex(0), t->GetVertex(1), t->GetVertex(2)};
    // Squares are compared and one root is taken at the end. If the mesh has no boundary polygon,
    // as with a closed passing surface, this start value remains and the clearance is about
    // 5.8e18.
    float fBest = 3.4028235e37f;
    for (const OvVector3& centre : boundary)
        for (const OvVector3& corner : v)
            fBest = std::min(fBest, (centre - corner).LengthSquared());
    return std::sqrt(fBest);
}

// --- Queries -------------------------------------------------------------------------------

float OvResNavMesh::GetCentreDistance(int32_t iA, int32_t iB) const
{
    const float fSquared = (m_Polygons[size_t(iA)].m_vCentre - m_Polygons[size_t(iB)].m_vCentre).LengthSquared();
    if (fSquared < OV_NAV_SAFE_LENGTH_SQUARED)
        return 0.0f;
    // The result lies slightly under the true distance: 2.0 gives 1.9999, and anything below
    // 0.0001 gives 0. Neither index is checked.
    const float f = std::sqrt(fSquared) - 0.0001f;
    return f < 0.0f ? 0.0f : f;
}

int32_t OvResNavMesh::FindNearestPolygon(const OvVector3& point) const
{
    int32_t iBest = -1;
    float fBest = 0.0f;
    for (uint32_t i = 0; i < m_Polygons.size(); ++i)
    {
        const float f = (m_Polygons[i].m_vCentre - point).LengthSquared();
        // Nearness is to centres, so a point inside a large triangle may get a smaller one beside
        // it. The strict comparison keeps the lowest index on a tie; an empty mesh gives -1.
        if (iBest == -1 || f < fBest)
        {
            iBest = int32_t(i);
            fBest = f;
        }
    }
    return iBest;
}

bool OvResNavMesh::HasMissingNeighbour(uint32_t uiPolygon) const
{
    if (!IsValid(uiPolygon))
        return false;
    // These are the live links, so a blocked neighbour counts as missing too.
    for (int32_t q : m_Polygons[uiPolygon].m_aiNeighbour)
        if (q == -1)
            return true;
    return false;
}

bool OvResNavMesh::IsPolygonBlocked(uint32_t uiPolygon) const
{
    return m_pSearchRecord && uiPolygon < m_pSearchRecord->m_Blocks.size() &&
           m_pSearchRecord->m_Blocks[uiPolygon].m_uiBlockCount != 0;
}

bool OvResNavMesh::IsNearBoundary(uint32_t uiPolygon, uint32_t uiMask) const
{
    if (!IsValid(uiPolygon))
        return false;
    // The polygon's own triangle is not tested.
    return IsBoundaryPolygon(int32_t(uiPolygon), uiMask);
}

float OvResNavMesh::GetPolygonClearance(uint32_t uiPolygon, uint32_t uiMask) const
{
    // The value comes from the build with OV_NAV_WALK_MASK; later blocks do not change it.
    return IsValid(uiPolygon) ? m_Polygons[uiPolygon].m_fClearance : 0.0f;
}

// --- Blocking ------------------------------------------------------------------------------

uint32_t OvResNavMesh::BlockPolygon(int32_t p)
{
    NavBlockEntry& entry = m_pSearchRecord->m_Blocks[size_t(p)];
    // Only the first block cuts links; further ones just raise the count, so overlapping holes can
    // share a polygon.
    if (entry.m_uiBlockCount == 0)
    {
        for (int k = 0; k < 3; ++k)
        {
            const int32_t q = entry.m_aiSaved[k];
            if (q == -1)
                continue;
            m_Polygons[size_t(p)].m_aiNeighbour[k] = -1;
            // A link is stored on both sides, often in different slots, so the neighbour's slot is
            // found through its saved links. Blocking 4 beside 5 clears 5's slot for 4 as well.
            const int kBack = SlotSaving(m_pSearchRecord->m_Blocks[size_t(q)], p);
            if (kBack != -1)
                m_Polygons[size_t(q)].m_aiNeighbour[kBack] = -1;
        }
    }
    return ++entry.m_uiBlockCount;
}

uint32_t OvResNavMesh::UnblockPolygon(int32_t p)
{
    NavBlockEntry& entry = m_pSearchRecord->m_Blocks[size_t(p)];
    // Other holes still block the polygon, so its links stay cut.
    if (entry.m_uiBlockCount > 1)
        return --entry.m_uiBlockCount;
    entry.m_uiBlockCount = 0;
    for (int k = 0; k < 3; ++k)
    {
        const int32_t q = entry.m_aiSaved[k];
        // A link returns only when both ends are free. With 4 and 5 both blocked, freeing 4 leaves
        // their link cut; freeing 5 later restores both sides.
        if (q == -1 || m_pSearchRecord->m_Blocks[size_t(q)].m_uiBlockCount != 0)
            continue;
        m_Polygons[size_t(p)].m_aiNeighbour[k] = q;
        const int kBack = SlotSaving(m_pSearchRecord->m_Blocks[size_t(q)], p);
        if (kBack != -1)
            m_Polygons[size_t(q)].m_aiNeighbour[kBack] = p;
    }
    return 0;
}

void OvResNavMesh::RestoreAllLinks()
{
    if (!m_pSearchRecord || m_pSearchRecord->m_Blocks.empty() || GetTriangleCount() == 0)
        return;
    // The smaller size bounds the loop, so both arrays stay in range if they differ.
    const size_t n = std::min(m_Polygons.size(), m_pSearchRecord->m_Blocks.size());
    for (size_t i = 0; i < n; ++i)
    {
        NavBlockEntry& entry = m_pSearchRecord->m_Blocks[i];
        // Counts drop to 0 whatever blocks were held. A later UnblockPolygon on such a polygon
        // stays at 0 and does not wrap.
        entry.m_uiBlockCount = 0;
        for (int k = 0; k < 3; ++k)
            m_Polygons[i].m_aiNeighbour[k] = entry.m_aiSaved[k];
    }
}
