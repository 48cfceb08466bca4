#pragma once
// OvRayCastTriangleCallBack: the segment test of the ray casts against the triangles
// a mesh shape's walk reports. Each triangle is intersected in the mesh's own frame
// (the segment is taken there through the inverse of the owner object's world
// matrix) and the nearest hit is kept in the caller's result, brought back to world
// space. The hit normal is the plane normal rotated by the owner's matrix and is not
// normalised again, so a scaled owner shows in its length.
// Ownership: lives on the caller's stack for one walk; result and mesh object are
// not owned and must outlive it. Thread: main thread. Errors: none; triangles that
// are parallel, missed, facing away (with culling) or behind the best hit are skipped.
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "physics/OvTriangleCallBack.h"

class OvCollisionObject;
struct OvRayResult;

class OvRayCastTriangleCallBack : public OvTriangleCallBack
{
public:
    OvRayCastTriangleCallBack(bool bCullBackFaces, const OvVector3& start, const OvVector3& delta,
                              OvRayResult* pResult, const OvCollisionObject* pMeshObject);
    ~OvRayCastTriangleCallBack() override;

    void ProcessTriangle(OvCollMeshTriangle* pTriangle) override;

    // Inverse of an affine matrix: the 3x3 block by cofactors over the determinant,
    // translation row -(t x that inverse), fourth column (0, 0, 0, 1).
    static OvMatrix44 InverseAffine(const OvMatrix44& m);

    bool m_bCullBackFaces;
    OvVector3 m_vStart;                       // world
    OvVector3 m_vDelta;                       // world, end - start
    OvRayResult* m_pResult;
    const OvCollisionObject* m_pMeshObject;   // null: the triangles are in world space
};
