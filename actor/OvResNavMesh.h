#pragma once
// OvResNavMesh ('ONRN'): a navigation mesh - a collision mesh whose triangles also
// form a polygon graph. Polygon i belongs to triangle i: its centre, normal, up to
// three neighbours found through shared vertex-index pairs, the distances to
// them and a clearance. A blocking table lets nav-mesh holes cut polygons out of
// the graph (counted blocks) and restore them; the search record also holds the
// polygon path the path search writes (OvResNavMesh_Path.cpp).
//
// Its class record names the node base as parent, so the kind test does not take
// it for a plain collision mesh; the debug view finds it through the collision
// mesh's overridable navigation queries instead.
//
// Ownership: made by its class from the stored 256-byte record (the collision
// mesh's 240 bytes, two null slots); owns its polygon array and search record,
// made by CreateRuntimeData and freed by DeleteRuntimeData. Holes keep a plain
// pointer to it and are told to forget it when its runtime data goes.
// Thread: main thread. Queries, the search and its process-wide working set are
// not re-entrant.
// Errors: nothing is reported; queries on a mesh without runtime data and
// polygon indices outside the mesh are the caller's to avoid (IsPolygonBlocked,
// IsNearBoundary and GetPolygonClearance answer false or 0 for them).
#include <cstdint>
#include <vector>

#include "core/OvVector3.h"
#include "physics/OvCollObject_Mesh.h"

class OvImageBlockView;
class OvImageCheck;

// The surface mask of the path queries, the clearance and the debug layers.
inline constexpr uint32_t OV_NAV_WALK_MASK = 0xEE80u;
// A mask that tests no material.
inline constexpr uint32_t OV_NAV_ANY_MASK = 0xFFFFFFFFu;
// Squared distances below this count as zero.
inline constexpr float OV_NAV_SAFE_LENGTH_SQUARED = 1.4210855e-14f;
// The centre's weight, a little less than one third.
inline constexpr float OV_NAV_CENTRE_WEIGHT = 0.333333f;

struct NavPolygon
{
    OvVector3 m_vCentre;
    OvVector3 m_vNormal;
    int32_t m_aiNeighbour[3] = {-1, -1, -1};       // live links; -1 none; slot order = discovery order
    float m_afNeighbourDistance[3] = {0, 0, 0};   // centre to neighbour centre; 0 for none
    float m_fClearance = 0.0f;
};

struct NavBlockEntry
{
    int32_t m_aiSaved[3] = {-1, -1, -1};   // the neighbour slots as built
    uint32_t m_uiBlockCount = 0;           // holes blocking the polygon; 0 free
};

struct NavSearchRecord
{
    std::vector<int32_t> m_PolygonPath;    // start first, goal last
    std::vector<NavBlockEntry> m_Blocks;   // one a polygon
};

// The caller's output of a path query.
struct NavPathPoints
{
    std::vector<OvVector3> m_Points;
    float m_fLength = 0.0f;   // written only with NAV_PATH_LENGTH

    // Sum of the distances between consecutive points (0 below two points).
    void ComputeLength();
};

inline constexpr uint32_t NAV_PATH_STRAIGHTEN = 1;
inline constexpr uint32_t NAV_PATH_PORTALS = 2;
inline constexpr uint32_t NAV_PATH_LENGTH = 4;

class OvResNavMesh;
// The cost of stepping from polygon p to the polygon in its neighbour slot k.
using NavCostCallback = float (*)(OvResNavMesh* pMesh, int32_t iPolygon, int32_t iSlot, uint32_t uiMask);

class OvResNavMesh : public OvCollObject_Mesh
{
    OV_DECLARE_NODE_CLASS(OvResNavMesh)
public:
    OvResNavMesh() = default;
    ~OvResNavMesh() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // The collision mesh's runtime data, an empty search record, then Prepare
    // unless the name holds "OV_PVS" (any case). Always 1.
    int CreateRuntimeData() override;
    // The collision mesh's release, then the polygons and the search record; holes
    // listing this mesh forget it first.
    void DeleteRuntimeData() override;

    virtual float GetCentreDistance(int32_t iA, int32_t iB) const;
    virtual const NavPolygon* GetPolygons() const { return m_Polygons.empty() ? nullptr : m_Polygons.data(); }
    virtual void FindPath(const OvVector3& start, const OvVector3& goal, NavPathPoints& rOut, uint32_t uiFlags,
                          const OvVector3* pRay, uint32_t uiObjectMask, uint32_t uiMask, NavCostCallback pfnCost);
    virtual void FindPolygonPath(int32_t iStart, int32_t iGoal, NavPathPoints& rOut, uint32_t uiFlags,
                                 uint32_t uiMask, NavCostCallback pfnCost);
    virtual int32_t FindNearestPolygon(const OvVector3& point) const;
    virtual void Prepare() { BuildPolygons(); }
    virtual void BuildPolygons();

    // Navigation queries (also those of the collision mesh's debug view).
    bool IsNavigationMesh() const override { return true; }
    bool HasMissingNeighbour(uint32_t uiPolygon) const override;
    bool IsPolygonBlocked(uint32_t uiPolygon) const override;
    bool IsNearBoundary(uint32_t uiPolygon, uint32_t uiMask) const override;
    float GetPolygonClearance(uint32_t uiPolygon, uint32_t uiMask = OV_NAV_WALK_MASK) const override;

    // Counted blocks; each answers the new block count.
    uint32_t BlockPolygon(int32_t iPolygon);
    uint32_t UnblockPolygon(int32_t iPolygon);
    // Every polygon free and linked as built (the manager's reset).
    void RestoreAllLinks();

    // Polygon i's triangle passes the mask: no material, or a shared bit.
    bool TrianglePasses(int32_t iPolygon, uint32_t uiMask) const;
    uint32_t GetPolygonCount() const { return uint32_t(m_Polygons.size()); }
    NavSearchRecord* GetSearchRecord() const { return m_pSearchRecord; }
    // The polygons in order, from start to goal (1, the next polygon, ...).
    void PolygonPathToPoints(NavPathPoints& rOut, const std::vector<int32_t>& path, uint32_t uiFlags) const;

    // The loader's record function of 'ONRN' (checks, or reads the stored mesh).
    static bool ReadImageRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                OvImageCheck& rCheck);

private:
    // The distance from the polygon's corners to the nearest boundary centre (the
    // centres of the mask's boundary polygons); 0 within two rings of the boundary.
    float ComputeClearance(int32_t iPolygon, uint32_t uiMask, const std::vector<OvVector3>& boundary) const;
    // Slots and (with a mask) the neighbours' triangles all there and passing.
    bool HasFullPassingRing(int32_t iPolygon, uint32_t uiMask) const;
    bool IsBoundaryPolygon(int32_t iPolygon, uint32_t uiMask) const;
    // Polygon p for the point, found by a short ray; -1 when none.
    int32_t LocatePolygon(const OvVector3& point, const OvVector3& ray, uint32_t uiObjectMask, uint32_t uiMask);
    bool IsValid(uint32_t uiPolygon) const { return uiPolygon < m_Polygons.size(); }

    std::vector<NavPolygon> m_Polygons;          // one a triangle; empty before the build
    NavSearchRecord* m_pSearchRecord = nullptr;   // owned
};

// The closest points of segment p1 + s d1 and p2 + t d2, s and t clamped to [0, 1].
void NavClosestPointsOfSegments(const OvVector3& p1, const OvVector3& d1, const OvVector3& p2, const OvVector3& d2,
                                OvVector3& rOn1, OvVector3& rOn2);
// True when segment a-x comes within sqrt(1e-7) of an edge of the triangle.
bool SegmentTouchesTriangleEdges(const OvVector3& a, const OvVector3& x, const OvCollMeshTriangle& triangle);
