/*
 * Bounds a convex shape by transforming each vertex to world space; a shape with no vertices keeps
 * the empty box.
 */
#include "physics/OvCollShapeConvex.h"

#include "core/OvMatrix44.h"
#include "physics/OvCollisionCache.h"

void OvCollShapeConvex::ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const
{
    rBounds.SetEmpty();
    const uint32_t uiCount = GetVertexCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvVector3 v;
        GetVertex(i, v);
        rBounds.GrowFirst(TransformPoint(v, world));
    }
    rBounds.CopyFirstToSecond();
}
