/*
 * Converts quaternions to and from rotation rows, builds them from an axis and angle, and blends
 * two in place. ToRotationRows and SetFromRows share one sign convention, so a sign changed in one
 * must change in the other. Both blends may negate their target, because q and -q describe the
 * same rotation.
 */
#include "core/OvQuaternion.h"

#include <algorithm>
#include <cmath>

#include "core/OvMatrix44.h"

void OvQuaternion::ToRotationRows(float (*m)[4]) const
{
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y + w * z);
    m[0][2] = 2.0f * (x * z - w * y);

    m[1][0] = 2.0f * (x * y - w * z);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z + w * x);

    m[2][0] = 2.0f * (x * z + w * y);
    m[2][1] = 2.0f * (y * z - w * x);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

OvMatrix44 OvQuaternion::ToMatrix44() const
{
    // Starts from the identity because ToRotation leaves the fourth row and column untouched.
    OvMatrix44 out = OvMatrix44::Identity;
    ToRotation(out);
    return out;
}

void OvQuaternion::SetFromRows(const float (*m)[4])
{
    // For a rotation t is 4w² - 1, so t >= 0 keeps s, which is 2w, at 1 or more and the division
    // below well conditioned.
    const float t = m[0][0] + m[1][1] + m[2][2];
    if (t >= 0.0f)
    {
        float s = std::sqrt(t + 1.0f);
        w = s * 0.5f;
        s = 0.5f / s;
        x = (m[1][2] - m[2][1]) * s;
        y = (m[2][0] - m[0][2]) * s;
        z = (m[0][1] - m[1][0]) * s;
    }
    else if (m[2][2] > std::max(m[0][0], m[1][1]))
    {
        // With a negative trace the largest diagonal entry picks the largest component as divisor.
        // A half turn about z has diagonal -1, -1, 1: s = 2, z = 1, w = 0.
        float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
        z = s * 0.5f;
        s = 0.5f / s;
        x = (m[0][2] + m[2][0]) * s;
        y = (m[1][2] + m[2][1]) * s;
        w = (m[0][1] - m[1][0]) * s;
    }
    else if (m[0][0] >= m[1][1])
    {
        float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
        x = s * 0.5f;
        s = 0.5f / s;
        y = (m[0][1] + m[1][0]) * s;
        z = (m[0][2] + m[2][0]) * s;
        w = (m[1][2] - m[2][1]) * s;
    }
    else
    {
        float s = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f);
        y = s * 0.5f;
        s = 0.5f / s;
        z = (m[1][2] + m[2][1]) * s;
        x = (m[0][1] + m[1][0]) * s;
        w = (m[2][0] - m[0][2]) * s;
    }
}

void OvQuaternion::SetFromAxisAngle(const OvVector3& axis, float angleRadians)
{
    const float h = angleRadians * 0.5f;
    const float s = std::sin(h);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    w = std::cos(h);
}

void OvQuaternion::Slerp(const OvQuaternion& other, float t)
{
    OvQuaternion to = other;
    float d = Dot(to);
    // Take the shorter arc; a NaN dot product takes this branch too.
    if (!(d >= 0.0f))
    {
        to = -to;
        d = -d;
    }
    float w0;
    float w1;
    // Near d = 1 sinTheta approaches zero, and rounding past 1 would make acos NaN; both go to the
    // linear weights. At d = 0, t = 0.5 each weight is 0.7071.
    if (d < 0.999999f)
    {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        w0 = std::sin((1.0f - t) * theta) / sinTheta;
        w1 = std::sin(t * theta) / sinTheta;
    }
    else
    {
        w0 = 1.0f - t;
        w1 = t;
    }
    x = w0 * x + w1 * to.x;
    y = w0 * y + w1 * to.y;
    z = w0 * z + w1 * to.z;
    w = w0 * w + w1 * to.w;
}

void OvQuaternion::Nlerp(const OvQuaternion& target, float t)
{
    OvQuaternion to = target;
    if (!(Dot(to) >= 0.0f))
        to = -to;
    x += (to.x - x) * t;
    y += (to.y - y) * t;
    z += (to.z - z) * t;
    w += (to.w - w) * t;
    // 2^-46: below it the result counts as zero and keeps its length.
    const float fLengthSq = Dot(*this);
    // Unit inputs with t in 0..1 stay at 0.5 or above, since the flip rules out opposite
    // quaternions.
    if (fLengthSq >= 1.4210855e-14f)
    {
        const float fLength = std::sqrt(fLengthSq);
        x /= fLength;
        y /= fLength;
        z /= fLength;
        w /= fLength;
    }
}
