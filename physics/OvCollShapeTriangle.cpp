/*
 * Presents one mesh triangle to the convex code as a shape, reading its corners through the record
 * on each call.
 */
#include "physics/OvCollShapeTriangle.h"

#include "physics/OvCollMeshTriangle.h"

OvCollShapeTriangle::OvCollShapeTriangle(const OvCollMeshTriangle* pTriangle) : m_pTriangle(pTriangle)
{
}

void OvCollShapeTriangle::GetLocalInertia(float fMass, OvVector3& rOut) const
{
    rOut = OvVector3();
}

void OvCollShapeTriangle::GetVertex(uint32_t uiIndex, OvVector3& rOut) const
{
    // Without a record, or with an index above 2, rOut keeps its old value.
    if (m_pTriangle && uiIndex < 3)
        rOut = m_pTriangle->GetVertex(uiIndex);
}

void OvCollShapeTriangle::LocalSupport(const OvVector3& d, OvVector3& rOut) const
{
    if (!m_pTriangle)
    {
        rOut = OvVector3();
        return;
    }
    const OvVector3 v0 = m_pTriangle->GetVertex(0);
    const OvVector3 v1 = m_pTriangle->GetVertex(1);
    const OvVector3 v2 = m_pTriangle->GetVertex(2);
    const float p0 = d.Dot(v0);
    const float p1 = d.Dot(v1);
    const float p2 = d.Dot(v2);
    // The corner furthest along d wins: products 2, 5, 5 choose corner 1, and 4, 4, 4 choose
    // corner 0.
    uint32_t uiChosen;
    if (p1 > p0)
        uiChosen = p1 >= p2 ? 1 : 2;
    else
        uiChosen = p0 >= p2 ? 0 : 2;
    rOut = uiChosen == 0 ? v0 : (uiChosen == 1 ? v1 : v2);
}
