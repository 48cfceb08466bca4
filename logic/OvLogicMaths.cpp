/*
 * Inverts the 3x3 block of a row-vector matrix, builds the affine inverse on top of it, and
 * normalises vectors without dividing by a tiny length. OvInverseAffine takes the block from
 * OvInvertBlock and carries the translation through it with OvTimesBlock.
 */
#include "logic/OvLogicMaths.h"

#include <cmath>

bool OvInvertBlock(const OvMatrix44& m, float (&inv)[3][3])
{
    const float (*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    // Expansion along the first row; the same three cofactors then fill the first column of the
    // inverse. A diagonal of 2, 4, 5 gives c00 = 20 and fDet = 40, so inv[0][0] is 0.5.
    const float fDet = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A NaN compares unequal to 0, so it takes the isfinite test to refuse it.
    if (fDet == 0.0f || !std::isfinite(fDet))
        return false;
    const float f = 1.0f / fDet;
    inv[0][0] = c00 * f;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
    inv[1][0] = c01 * f;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
    inv[2][0] = c02 * f;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
    return true;
}

OvVector3 OvTimesBlock(const OvVector3& v, const float (&m)[3][3])
{
    return OvVector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                     v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

OvMatrix44 OvInverseAffine(const OvMatrix44& m)
{
    OvMatrix44 inverse;
    float inv[3][3];
    if (!OvInvertBlock(m, inv))
        return inverse;
    for (int r = 0; r < 3; ++r)
        inverse.SetRow(r, OvVector3(inv[r][0], inv[r][1], inv[r][2]));
    // From p' = p x B + t follows p = p' x inv - t x inv. With a uniform scale of 2 and a
    // translation of 6 along X this stores -3.
    inverse.SetTranslation(-OvTimesBlock(m.GetTranslation(), inv));
    return inverse;
}

OvVector3 OvNormalisedOrSame(const OvVector3& v)
{
    const float fLength = v.Length();
    return fLength > 1.1920929e-7f ? v * (1.0f / fLength) : v;
}

OvVector3 OvNormalisedOrZero(const OvVector3& v)
{
    const float fLength = v.Length();
    return fLength > 1.1920929e-7f ? v * (1.0f / fLength) : OvVector3(0.0f, 0.0f, 0.0f);
}
