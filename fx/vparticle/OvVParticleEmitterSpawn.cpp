// The V-particle emitters' spawn: the start state of the rows a style has just
// allocated, written step by step over all of them (positions, start
// rotations, directions, speeds, emitter velocity, rotation speeds, axes), each
// step taking its draws from the manager's table in that order.
#include <algorithm>
#include <cmath>

#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"

namespace
{
// Shortest length that is still divided by; TINY_SQUARED is its square, for tests on squared
// lengths that skip the square root.
constexpr float TINY = 1.1920929e-7f;
constexpr float TINY_SQUARED = 1.4210855e-14f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

using Row = OvVParticleRow;

// Leaves w out, because in velocity rows that component is the rotation speed and not part of the
// vector.
float Length3(const Row& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// x, y, z scaled to length 1 when longer than the guard, else zero (w kept).
Row Unit3(Row v)
{
    const float l = Length3(v);
    if (l > TINY)
        return {v.x / l, v.y / l, v.z / l, v.w};
    return {0.0f, 0.0f, 0.0f, v.w};
}

// The order of the operands sets the sign: (0, 1, 0) x (0, 0, 1) gives (1, 0, 0), so up x facing
// yields the sideways axis.
Row Cross3(const Row& a, const Row& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// p x m on the full 4 x 4 (row vectors).
Row Transform4(const Row& p, const OvMatrix44& m)
{
    Row o;
    // Indexing from x relies on x, y, z and w lying one after another in the row. The translation
    // sits in row 3 of the matrix, so it counts only as far as p.w does: (0, 0, 0, 1) comes out as
    // row 3 itself.
    float* po = &o.x;
    for (int j = 0; j < 4; ++j)
        po[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + p.w * m.m[3][j];
    return o;
}

// d x the upper 3 x 3 of m; w kept.
Row Turn3(const Row& d, const OvMatrix44& m)
{
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2], d.w};
}

// The upper 3 x 3 of m with its columns made orthonormal in the order x, y, z.
// A column too short to scale is left as it is and nothing is projected onto
// it, so a matrix scaled to zero along an axis still gives finite directions.
OvMatrix44 Orthonormalised(const OvMatrix44& m)
{
    // c[j] is column j of m, turned round so that each column can be handled as one vector.
    float c[3][3];
    bool abLong[3] = {false, false, false};
    for (int j = 0; j < 3; ++j)
    {
        for (int i = 0; i < 3; ++i)
            c[j][i] = m.m[i][j];
        for (int k = 0; k < j; ++k)
        {
            if (!abLong[k])
                continue;
            // Column k already has length 1 here, so the dot product is the projection itself.
            // With column 0 at (1, 0, 0), a column 1 of (3, 4, 0) gives d = 3, is cut to (0, 4, 0)
            // and then scaled to (0, 1, 0).
            const float d = c[j][0] * c[k][0] + c[j][1] * c[k][1] + c[j][2] * c[k][2];
            for (int i = 0; i < 3; ++i)
                c[j][i] -= d * c[k][i];
        }
        const float l = std::sqrt(c[j][0] * c[j][0] + c[j][1] * c[j][1] + c[j][2] * c[j][2]);
        if (l > TINY)
        {
            abLong[j] = true;
            for (int i = 0; i < 3; ++i)
                c[j][i] /= l;
        }
    }
    // Only the upper 3 x 3 is written; that is all Turn3 reads, so the result must not be used to
    // move points.
    OvMatrix44 o;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            o.m[i][j] = c[j][i];
    return o;
}

// A point of the box between lo and hi: x takes the third draw, z the first.
Row BoxPoint(const OvVector4& lo, const OvVector4& hi, float r0, float r1, float r2)
{
    // Linear between the bounds without clamping, and lo may exceed hi: from -1 to 1 a draw of
    // 0.75 gives 0.5. The w of the bounds is ignored and comes out 0, so a caller that wants a
    // point must set it to 1.
    return {lo.x + r2 * (hi.x - lo.x), lo.y + r1 * (hi.y - lo.y), lo.z + r0 * (hi.z - lo.z), 0.0f};
}

// Particle j of n: its placed point moved j / n of the way back to where the
// emitter was last frame (m), so one call's particles spread along the path.
Row AlongPath(const Row& p, uint32_t j, uint32_t n, const OvVector4& m)
{
    // Runs from 0 up to (n - 1) / n: four particles get 0, 0.25, 0.5 and 0.75. The first stays at
    // the current place and none lands on last frame's, which the previous call started from. n is
    // at least 1 because both spawns return early on a zero count.
    const float t = float(j) / float(n);
    return {p.x + t * m.x, p.y + t * m.y, p.z + t * m.z, p.w};
}

Row MatrixRow(const OvMatrix44& m, int i)
{
    return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]};
}

// Negates w as well, which reaches the pool when SpawnAxes writes whole rows.
Row Negated(const Row& v)
{
    return {-v.x, -v.y, -v.z, -v.w};
}
}  // namespace

// Without a system, or with a definition of another class, the answer is false and the emitter
// spawns in world space.
bool OvSgVParticleEmitterNode::InSystemSpace() const
{
    const auto* pSystemDef =
        m_pSystem ? dynamic_cast<const OvDefVParticleSystemNode*>(m_pSystem->GetDefinition()) : nullptr;
    return pSystemDef && pSystemDef->SystemSpace;
}

const OvMatrix44& OvSgVParticleEmitterNode::SpawnMatrix() const
{
    return InSystemSpace() ? m_LocalToWorld : GetWorldMatrix(FrameBufferIndex.load());
}

// Row 3 holds the translation. An emitter that went from x = 2 to x = 5 gives -3, so AlongPath
// puts particle 1 of 3 one unit back.
OvVector4 OvSgVParticleEmitterNode::PathBack() const
{
    const OvMatrix44& now = GetWorldMatrix(FrameBufferIndex.load());
    const OvMatrix44& before = GetWorldMatrix(OtherFrameBufferIndex.load());
    return {before.m[3][0] - now.m[3][0], before.m[3][1] - now.m[3][1], before.m[3][2] - now.m[3][2], 0.0f};
}

// The start rotation lives in the w of the position row, so this has to follow the position step,
// which writes all four components. Callers have already checked the definition and the manager.
void OvSgVParticleEmitterNode::SpawnRotations(OvVParticleRow* pPositions, uint32_t uiFirst, uint32_t uiCount)
{
    const OvDefVParticleEmitterNode* pDef = GetEmitterDef();
    OvVParticleManager* pManager = OvVParticleManager::Get();
    if (!pPositions)
        return;
    // Without RandomSpawnRot no draw is taken, so the flag also shifts which table values the
    // later steps receive.
    for (uint32_t j = 0; j < uiCount; ++j)
        pPositions[uiFirst + j].w = pDef->RandomSpawnRot ? pManager->DrawFloat() : 0.0f;
}

// Expects directions, or zeros, in x, y and z of the rows. The order matters: scaling comes first,
// so that neither the emitter velocity nor the rotation speed is multiplied by the drawn speed.
void OvSgVParticleEmitterNode::SpawnSpeeds(OvVParticleRow* pVelocities, uint32_t uiFirst, uint32_t uiCount,
                                           bool bDirections)
{
    const OvDefVParticleEmitterNode* pDef = GetEmitterDef();
    OvVParticleManager* pManager = OvVParticleManager::Get();
    Row* pV = pVelocities + uiFirst;
    if (bDirections)
    {
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            // VelMin 2, VelMax 6, a draw of 0.25 and a multiplier of 2 give (2 + 1) * 2 = 6. This
            // is multiplied onto the direction, so a direction that is not of length 1 changes the
            // final speed too.
            const float s = (pDef->VelMin + pManager->DrawFloat() * (pDef->VelMax - pDef->VelMin)) * SpawnVelMultiplier;
            pV[j].x *= s;
            pV[j].y *= s;
            pV[j].z *= s;
        }
    }
    // Added after the scaling, so SpawnVelMultiplier has no effect on it, and it also reaches rows
    // that were zeroed for want of a direction.
    const OvVector4 e = m_EmitterVelocity * pDef->EmitterVelocityMul;
    if (pDef->EmitterVelocity && (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f))
    {
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            pV[j].x += e.x;
            pV[j].y += e.y;
            pV[j].z += e.z;
        }
    }
    // Written on every path, so particles without any velocity still get a rotation speed, and one
    // draw each is always used.
    for (uint32_t j = 0; j < uiCount; ++j)
        pV[j].w = pDef->RotMin + pManager->DrawFloat() * (pDef->RotMax - pDef->RotMin);
}

void OvSgVParticleEmitterNode::SpawnAxes(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool,
                                         uint32_t uiFirst, uint32_t uiCount, const OvVParticleRow* pFrames,
                                         uint32_t uiStride)
{
    // The three streams are needed together; if one is absent, nothing is written and no draw is
    // taken.
    Row* pA0 = pContainer->GetAxisStreamX(uiPool);
    Row* pA1 = pContainer->GetAxisStreamY(uiPool);
    Row* pA2 = pContainer->GetAxisStreamZ(uiPool);
    if (!pA0 || !pA1 || !pA2)
        return;
    pA0 += uiFirst;
    pA1 += uiFirst;
    pA2 += uiFirst;
    const uint32_t uiAxis = GetEmitterDef()->SpawnFaceAxis3D;
    // Writes the whole row when bAll is set; otherwise the w already in the stream survives.
    const auto put = [](Row& rOut, const Row& v, bool bAll) {
        if (bAll)
            rOut = v;
        else
            rOut = {v.x, v.y, v.z, rOut.w};
    };
    if (uiAxis == OV_VFACE_RANDOM)
    {
        OvVParticleManager* pManager = OvVParticleManager::Get();
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            const float r0 = pManager->DrawFloat();
            const float r1 = pManager->DrawFloat();
            const float r2 = pManager->DrawFloat();
            // Shifting the draws by about a half lets each component take either sign; v then
            // becomes the facing axis.
            const Row v = Unit3({r2 - 0.5f, r1 - 0.49999991f, r0 - 0.5f, 0.0f});
            const Row c = Cross3({0.0f, 1.0f, 0.0f, 0.0f}, v);
            Row a0{0.0f, 0.0f, 0.0f, 0.0f};
            Row a1{0.0f, 0.0f, 0.0f, 0.0f};
            // A facing along Y, or a zero one, has no cross product with up, and a0 and a1 then
            // stay zero. For v = (0, 0, 1) the result is a0 = (1, 0, 0) and a1 = (0, 1, 0).
            if (Length3(c) > TINY)
            {
                a0 = Unit3(c);
                a1 = Cross3(v, a0);
            }
            put(pA0[j], a0, false);
            put(pA1[j], a1, false);
            put(pA2[j], v, false);
        }
        return;
    }
    // OV_VFACE_USE_DIR and values outside the list leave the axis rows as they are. It also means
    // the default case below can only be OV_VFACE_NEG_Z.
    if (uiAxis < OV_VFACE_POS_X || uiAxis > OV_VFACE_NEG_Z)
        return;
    // The box's rows carry their fourth components; the radial frames do not.
    const bool bAll = uiStride == 0;
    for (uint32_t j = 0; j < uiCount; ++j)
    {
        // With a stride of 0 every particle reads the same three rows; with 3 each reads its own.
        const Row* pF = pFrames + j * uiStride;
        const Row& X = pF[0];
        const Row& Y = pF[1];
        const Row& Z = pF[2];
        Row a0, a1, a2;
        // a2 becomes the chosen facing axis, and the other two are swapped or negated so that a0 x
        // a1 still gives a2. For OV_VFACE_POS_X, -Z x Y = X. Changing one sign alone would mirror
        // the frame.
        switch (uiAxis)
        {
        case OV_VFACE_POS_X: a0 = Negated(Z), a1 = Y, a2 = X; break;
        case OV_VFACE_POS_Y: a0 = X, a1 = Negated(Z), a2 = Y; break;
        case OV_VFACE_POS_Z: a0 = X, a1 = Y, a2 = Z; break;
        case OV_VFACE_NEG_X: a0 = Z, a1 = Y, a2 = Negated(X); break;
        case OV_VFACE_NEG_Y: a0 = X, a1 = Z, a2 = Negated(Y); break;
        default: a0 = Negated(X), a1 = Y, a2 = Negated(Z); break;
        }
        put(pA0[j], a0, bAll);
        put(pA1[j], a1, bAll);
        put(pA2[j], a2, bAll);
    }
}

void OvSgVParticleEmitterNode::Spawn(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool, uint32_t uiFirst,
                                     uint32_t uiCount)
{
    const OvDefVParticleEmitterNode* pDef = GetEmitterDef();
    OvVParticleManager* pManager = OvVParticleManager::Get();
    if (uiCount == 0 || !pContainer || !pDef || !pManager)
        return;
    Row* pPositions = pContainer->GetPositionStream(uiPool);
    Row* pVelocities = pContainer->GetVelocityStream(uiPool);
    const OvMatrix44& W = SpawnMatrix();
    const bool bSystemSpace = InSystemSpace();
    const OvVector4 m = PathBack();

    if (pPositions)
    {
        Row* pP = pPositions + uiFirst;
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            const float r0 = pManager->DrawFloat();
            const float r1 = pManager->DrawFloat();
            const float r2 = pManager->DrawFloat();
            Row q = BoxPoint(pDef->PosMin, pDef->PosMax, r0, r1, r2);
            // BoxPoint answers w = 0, which would drop the matrix translation and leave the
            // particles around the origin.
            q.w = 1.0f;
            pP[j] = AlongPath(Transform4(q, W), j, uiCount, m);
        }
    }
    SpawnRotations(pPositions, uiFirst, uiCount);

    if (pVelocities)
    {
        Row* pV = pVelocities + uiFirst;
        // When both speeds are zero the directions would be multiplied away, so they are neither
        // drawn nor turned.
        const bool bDirections = !(pDef->VelMin == 0.0f && pDef->VelMax == 0.0f);
        if (!bDirections)
        {
            std::fill(pV, pV + uiCount, Row{0.0f, 0.0f, 0.0f, 0.0f});
        }
        else
        {
            // Scale is taken out of the matrix because the length of a fixed direction counts
            // towards the speed below.
            const OvMatrix44 O = bSystemSpace ? OvMatrix44() : Orthonormalised(W);
            for (uint32_t j = 0; j < uiCount; ++j)
            {
                const float r0 = pManager->DrawFloat();
                const float r1 = pManager->DrawFloat();
                const float r2 = pManager->DrawFloat();
                const Row d = Turn3(BoxPoint(pDef->DirMin, pDef->DirMax, r0, r1, r2), O);
                pV[j] = {d.x, d.y, d.z, pV[j].w};
            }
            // Only a direction box with some extent is normalised. With DirMin and DirMax both (0,
            // 2, 0) the length is kept, and a drawn speed of 3 gives a velocity of 6 along Y.
            const OvVector4 span = pDef->DirMax - pDef->DirMin;
            if (span.x != 0.0f || span.y != 0.0f || span.z != 0.0f || span.w != 0.0f)
            {
                for (uint32_t j = 0; j < uiCount; ++j)
                    if (Length3(pV[j]) > TINY)
                        pV[j] = Unit3(pV[j]);
            }
        }
        SpawnSpeeds(pVelocities, uiFirst, uiCount, bDirections);
    }

    // The rows are passed as they stand, scale and fourth components included.
    const Row frame[3] = {MatrixRow(W, 0), MatrixRow(W, 1), MatrixRow(W, 2)};
    SpawnAxes(pContainer, uiPool, uiFirst, uiCount, frame, 0);
}

void OvSgVParticleRadialEmitterNode::Spawn(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool,
                                           uint32_t uiFirst, uint32_t uiCount)
{
    // Needs the radial definition; any other class makes the cast null and nothing is spawned.
    const auto* pDef = dynamic_cast<const OvDefVParticleRadialEmitterNode*>(GetEmitterDef());
    OvVParticleManager* pManager = OvVParticleManager::Get();
    if (uiCount == 0 || !pContainer || !pDef || !pManager)
        return;
    Row* pPositions = pContainer->GetPositionStream(uiPool);
    Row* pVelocities = pContainer->GetVelocityStream(uiPool);
    const OvMatrix44& W = SpawnMatrix();
    const bool bSystemSpace = InSystemSpace();
    const OvVector4 m = PathBack();

    // Each particle's radial frame: T, B, N.
    m_SpawnScratch.resize(size_t(uiCount) * 3);
    // Stays valid for the whole call, since the scratch is not resized again before SpawnAxes has
    // read it.
    Row* pFrames = m_SpawnScratch.data();
    // Built before the streams are looked at, because positions, velocities and axes all use these
    // frames.
    for (uint32_t j = 0; j < uiCount; ++j)
    {
        const float r0 = pManager->DrawFloat();
        const float r1 = pManager->DrawFloat();
        const float lat = DEGREES_TO_RADIANS * (pDef->PolarLatMin + r0 * (pDef->PolarLatMax - pDef->PolarLatMin));
        const float lon = DEGREES_TO_RADIANS * (pDef->PolarLonMin + r1 * (pDef->PolarLonMax - pDef->PolarLonMin));
        // Latitude 90 with longitude 0 gives (0, 0, 1), and with longitude 90 gives (1, 0, 0).
        const Row N{std::sin(lon) * std::sin(lat), std::cos(lat), std::cos(lon) * std::sin(lat), 0.0f};
        // At latitude 0, N is (0, 1, 0) and the cross product vanishes, so T and B are zero and
        // inFrame keeps only the part along N.
        const Row T = Unit3(Cross3({0.0f, 1.0f, 0.0f, 0.0f}, N));
        pFrames[3 * j] = T;
        pFrames[3 * j + 1] = Cross3(N, T);
        pFrames[3 * j + 2] = N;
    }
    // Takes v.x along T, v.y along B and v.z along N, so (0, 0, 1) comes back as N.
    const auto inFrame = [pFrames](uint32_t j, const Row& v) {
        const Row& T = pFrames[3 * j];
        const Row& B = pFrames[3 * j + 1];
        const Row& N = pFrames[3 * j + 2];
        return Row{v.x * T.x + v.y * B.x + v.z * N.x, v.x * T.y + v.y * B.y + v.z * N.y,
                   v.x * T.z + v.y * B.z + v.z * N.z, 0.0f};
    };

    if (pPositions)
    {
        Row* pP = pPositions + uiFirst;
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            const float r0 = pManager->DrawFloat();
            const float r1 = pManager->DrawFloat();
            const float r2 = pManager->DrawFloat();
            const float r3 = pManager->DrawFloat();
            // RadiusMin 1, RadiusMax 3, a draw of 0.5 and RadiusMultipler 2 put the particle 4
            // units out along N, on top of its offset from the box.
            const float R = (pDef->RadiusMin + r0 * (pDef->RadiusMax - pDef->RadiusMin)) * RadiusMultipler;
            const Row q = BoxPoint(pDef->PosMin, pDef->PosMax, r1, r2, r3);
            const Row& N = pFrames[3 * j + 2];
            Row p = pDef->RadialPosition ? inFrame(j, q) : q;
            p = {p.x + R * N.x, p.y + R * N.y, p.z + R * N.z, 1.0f};
            pP[j] = AlongPath(Transform4(p, W), j, uiCount, m);
        }
    }
    SpawnRotations(pPositions, uiFirst, uiCount);

    if (pVelocities)
    {
        Row* pV = pVelocities + uiFirst;
        const auto squared = [](const OvVector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; };
        // Besides zero speeds, direction bounds that are both practically zero also count as no
        // direction.
        const bool bDirections = !((squared(pDef->DirMin) < TINY_SQUARED && squared(pDef->DirMax) < TINY_SQUARED) ||
                                   (pDef->VelMin == 0.0f && pDef->VelMax == 0.0f));
        if (!bDirections)
        {
            std::fill(pV, pV + uiCount, Row{0.0f, 0.0f, 0.0f, 0.0f});
        }
        else
        {
            for (uint32_t j = 0; j < uiCount; ++j)
            {
                const float r0 = pManager->DrawFloat();
                const float r1 = pManager->DrawFloat();
                const float r2 = pManager->DrawFloat();
                Row d = BoxPoint(pDef->DirMin, pDef->DirMax, r0, r1, r2);
                // Turned into the particle's own frame, so a direction of (0, 0, 1) points
                // straight out along N.
                if (pDef->RadialVelocity)
                    d = Unit3(inFrame(j, d));
                pV[j] = {d.x, d.y, d.z, pV[j].w};
            }
            // The radial emitter always normalises, after turning by the full
            // upper 3 x 3 (scale included).
            for (uint32_t j = 0; j < uiCount; ++j)
            {
                // An uneven scale bends the direction although its length is evened out: under a
                // scale of 2 along x, (1, 0, 1) becomes (2, 0, 1) and then about (0.89, 0, 0.45).
                Row d = bSystemSpace ? pV[j] : Turn3(pV[j], W);
                if (Length3(d) > TINY)
                    d = Unit3(d);
                pV[j] = {d.x, d.y, d.z, pV[j].w};
            }
        }
        SpawnSpeeds(pVelocities, uiFirst, uiCount, bDirections);
    }

    // Must stay behind the position and velocity steps: the frames are turned in place here, and
    // those steps need them still in emitter space.
    if (pDef->RadialOrientation)
    {
        if (!bSystemSpace)
            for (uint32_t i = 0; i < 3 * uiCount; ++i)
                pFrames[i] = Turn3(pFrames[i], W);
        SpawnAxes(pContainer, uiPool, uiFirst, uiCount, pFrames, 3);
    }
    else
    {
        const Row frame[3] = {MatrixRow(W, 0), MatrixRow(W, 1), MatrixRow(W, 2)};
        SpawnAxes(pContainer, uiPool, uiFirst, uiCount, frame, 0);
    }
}
