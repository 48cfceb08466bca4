/*
 * Converts channel values between word form and matrices. SetFromMatrix takes a matrix apart and
 * hands the parts to the three setters, and ToMatrix multiplies them back together in the same row
 * convention. OvAnimChannelOverride has no decomposition of its own: it fills a temporary zeroed
 * channel state and copies the leading words across, so both types must keep the same layout for
 * words 0-10.
 */
#include "anim/OvAnimChannelState.h"

#include <cmath>

#include "core/OvMatrix44.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;

float Length(const float (&v)[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A vector too short to normalise stays as it is, which avoids dividing by zero.
void NormaliseIfLong(float (&v)[3])
{
    const float fLength = Length(v);
    if (fLength > kEpsilon)
    {
        for (float& f : v)
            f /= fLength;
    }
}

// Expects along to be of unit length; otherwise the part taken away would be off by the square of
// that length.
void RemovePart(float (&v)[3], const float (&along)[3])
{
    const float d = v[0] * along[0] + v[1] * along[1] + v[2] * along[2];
    for (int i = 0; i < 3; ++i)
        v[i] -= d * along[i];
}
}  // namespace

void OvAnimChannelState::SetRotation(const OvQuaternion& q)
{
    SetFloat(0, q.x);
    SetFloat(1, q.y);
    SetFloat(2, q.z);
    SetFloat(3, q.w);
}

void OvAnimChannelState::SetScale(const OvVector3& v)
{
    SetFloat(4, v.x);
    SetFloat(5, v.y);
    SetFloat(6, v.z);
}

void OvAnimChannelState::SetTranslation(const OvVector3& v)
{
    SetFloat(8, v.x);
    SetFloat(9, v.y);
    SetFloat(10, v.z);
}

void OvAnimChannelState::SetFromMatrix(const OvMatrix44& m)
{
    float rows[3][4] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = m.m[r][c];

    // The comparison is exact. With a zero row there is no full set of axes, so the raw rows go on
    // to SetFromRows.
    auto rowIsZero = [&](int r) { return rows[r][0] == 0.0f && rows[r][1] == 0.0f && rows[r][2] == 0.0f; };
    if (!rowIsZero(0) && !rowIsZero(1) && !rowIsZero(2))
    {
        // The axes are the rows (scale then rotation, as ToMatrix composes them):
        // orthonormalising them removes a non-uniform scale exactly, which the
        // columns would not.
        float axes[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axes[r][c] = rows[r][c];
        // Each axis must be normalised before it is removed from the later ones. Rows (2,0,0) and
        // (1,3,0) give (1,0,0), then (0,3,0) and finally (0,1,0).
        NormaliseIfLong(axes[0]);
        RemovePart(axes[1], axes[0]);
        NormaliseIfLong(axes[1]);
        RemovePart(axes[2], axes[0]);
        RemovePart(axes[2], axes[1]);
        NormaliseIfLong(axes[2]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r][c] = axes[r][c];
    }
    OvQuaternion q;
    q.SetFromRows(rows);
    SetRotation(q);
    // Measured on m, because the orthonormalised rows have length 1 and no longer hold the scale.
    SetScale(OvVector3(m.GetRow(0).Length(), m.GetRow(1).Length(), m.GetRow(2).Length()));
    SetTranslation(m.GetTranslation());
    // Any flag set before this call is lost, so a caller that marks the state as written has to do
    // it afterwards.
    m_auiWords[11] = 0;
    m_auiWords[OV_STATE_WORD_FLAGS] = 0;
}

OvMatrix44 OvAnimChannelState::ToMatrix() const
{
    OvMatrix44 rotation = GetRotation().ToMatrix44();
    const OvVector3 scale = GetScale();
    const float af[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.m[r][c] *= af[r];
    rotation.SetTranslation(GetTranslation());
    return rotation;
}

void OvAnimChannelOverride::Clear()
{
    // Zeroed first, because no setter touches word 7 and it is copied too.
    OvAnimChannelState state{};
    state.SetRotation(OvQuaternion());
    state.SetScale(OvVector3(1.0f, 1.0f, 1.0f));
    std::memcpy(m_auiWords, state.m_auiWords, sizeof m_auiWords);
    m_fRotationWeight = 0.0f;
    m_fTranslationWeight = 0.0f;
    m_fScaleWeight = 0.0f;
}

void OvAnimChannelOverride::SetFromMatrix(const OvMatrix44& m)
{
    // The three weights keep their values.
    OvAnimChannelState state{};
    state.SetFromMatrix(m);
    std::memcpy(m_auiWords, state.m_auiWords, sizeof m_auiWords);
}

OvAnimChannelState OvAnimChannelOverride::GetState() const
{
    OvAnimChannelState state{};
    // Words 11-19 stay zero.
    std::memcpy(state.m_auiWords, m_auiWords, sizeof m_auiWords);
    return state;
}
