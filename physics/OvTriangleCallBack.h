#pragma once
// OvTriangleCallBack: what the mesh shape's triangle walk calls for every triangle it
// reports (OvCollShapeConcave::ProcessTriangles). The convex-concave algorithm and the
// ray tests implement it.
// Ownership: the caller of the walk owns the callback (usually on its stack).
// Thread: main thread. Errors: none.
struct OvCollMeshTriangle;

class OvTriangleCallBack
{
public:
    virtual ~OvTriangleCallBack() = default;
    // One triangle whose leaf box overlaps the query box and whose surface passes the mask.
    virtual void ProcessTriangle(OvCollMeshTriangle* pTriangle) = 0;
};
