#include "logic/OvTriggerPush.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/OvVector3.h"

bool OvTriggerPushesInto(const OvVector3& at, const OvVector3& walk, const OvVector3& half, float fReach)
{
    if (at.y < -half.y - fReach || at.y > half.y + fReach)
        return false;
    const float fLength = std::hypot(walk.x, walk.z);
    if (!(fLength > 1.0e-4f))
        return false;
    const float afWalk[2] = {walk.x / fLength, walk.z / fLength};
    const float afAt[2] = {at.x, at.z};
    const float afHalf[2] = {half.x, half.z};
    // How far outside each pair of sides the walker stands (below 0: inside).
    const float fOutX = std::abs(at.x) - half.x;
    const float fOutZ = std::abs(at.z) - half.z;
    const float fGapX = std::max(fOutX, 0.0f), fGapZ = std::max(fOutZ, 0.0f);
    if (fGapX * fGapX + fGapZ * fGapZ > fReach * fReach)
        return false;
    if (fOutX <= 0.0f && fOutZ <= 0.0f)
    {
        const int i = fOutX > fOutZ ? 0 : 1;
        return (afAt[i] < 0.0f ? afWalk[i] : -afWalk[i]) >= OV_TRIGGER_PUSH_MIN_COS;
    }
    // The line along the walk against the box's two slabs: it enters the box
    // through the side of the slab it enters last, and must not have left
    // another slab before that.
    float fEnter = 0.0f, fLeave = std::numeric_limits<float>::max(), fFaceCos = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        if (std::abs(afWalk[i]) < 1.0e-6f)
        {
            if (std::abs(afAt[i]) > afHalf[i])
                return false;
            continue;
        }
        float fNear = (-afHalf[i] - afAt[i]) / afWalk[i];
        float fFar = (afHalf[i] - afAt[i]) / afWalk[i];
        if (fNear > fFar)
            std::swap(fNear, fFar);
        if (fNear > fEnter)
        {
            fEnter = fNear;
            fFaceCos = std::abs(afWalk[i]);
        }
        fLeave = std::min(fLeave, fFar);
    }
    return fEnter <= fLeave && fFaceCos >= OV_TRIGGER_PUSH_MIN_COS;
}
