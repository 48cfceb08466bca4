/*
 * Keeps the particles as parallel arrays of four-float rows: row i of every stream belongs to
 * particle i, and rows below m_uiCount are live. Code asks for a stream by logical number and a
 * map gives the buffer, so a step can write into a work stream and swap names instead of copying.
 * Forces come first, then Update, then the geometry: Update leaves the corner terms and offsets in
 * the two work streams, where WriteBatch reads them, and a force applied in between would displace
 * them. A GetStream pointer holds only until the next swap or growth.
 */
#include "fx/vparticle/OvVParticlePoolStandard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvVParticleBufferedEntityBatch.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "logic/OvDefRamp.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "world/OvCameraManager.h"

namespace
{
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr float QUARTER_PI = 0.7853982f;
constexpr float SQRT_2 = 1.4142135f;
// How far the corner normals lean towards the camera.
constexpr float NORMAL_TILT = 0.2f;
constexpr uint32_t MATERIAL_PRE_LIT = 0x4u;   // bit 2 of the state word
// Each corner normal of an oriented ring quad: the mean of the two corner axes and the normal.
constexpr float CORNER_NORMAL_SCALE = 0.33333299f;

OvVParticleRow Scaled(const OvVParticleRow& a, float f)
{
    return {a.x * f, a.y * f, a.z * f, a.w * f};
}

OvVParticleRow Normalised(float x, float y, float z, float w)
{
    const float fLength = std::sqrt(x * x + y * y + z * z + w * w);
    return fLength > 0.0f ? OvVParticleRow{x / fLength, y / fLength, z / fLength, w / fLength}
                          : OvVParticleRow{0.0f, 0.0f, 0.0f, 0.0f};
}

// The fade factor of the normalised age for "Out", "In", "InOut" and "OutIn".
float Fade(uint32_t uiMode, float t)
{
    switch (uiMode)
    {
    case OV_VFADE_OUT:
        return 1.0f - t;
    case OV_VFADE_IN:
        return t;
    case OV_VFADE_IN_OUT:
        // Climbs from 0 at birth to 1 at half life and falls back to 0; t = 0.25 gives cos(-PI /
        // 2) = 0 and so 0.5.
        return 0.5f * (std::cos(TWO_PI * t - PI) + 1.0f);
    default:
        // The reverse: 1 at birth, 0 at half life, 1 at the end. The callers filter the mode
        // first, so only OV_VFADE_OUT_IN arrives here.
        return -0.5f * std::cos(TWO_PI * t - PI) + 0.5f;
    }
}

uint32_t PackComponent(float f)
{
    const float fScaled = f * 255.0f;
    // The negated test sends NaN to 0 along with the negative values. Fractions are cut off, not
    // rounded: 0.5 gives 127.5 and so 127.
    if (!(fScaled > 0.0f))
        return 0;
    return fScaled >= 255.0f ? 255u : uint32_t(fScaled);
}

void SetListField(OvEntitySection& rSection, uint32_t uiList)
{
    rSection.m_uiSubmitFlags = uint16_t((rSection.m_uiSubmitFlags & ~(OV_SECTION_QUEUE_MASK << OV_SECTION_QUEUE_SHIFT)) |
                                        (uiList << OV_SECTION_QUEUE_SHIFT));
}

template <typename T>
T* StreamData(OvResEntity* pResource, uint32_t uiList, uint32_t uiIndex)
{
    std::vector<std::vector<uint8_t>>& rList = pResource->m_aStreams[uiList];
    return uiIndex < rList.size() && !rList[uiIndex].empty() ? reinterpret_cast<T*>(rList[uiIndex].data()) : nullptr;
}

void* AllocateOrDie(size_t uiCount, size_t uiSize)
{
    // The zeroed memory matters for a new stream table, where null marks a stream without rows. A
    // count of 0 still asks for one element, so null can mean only failure, and callers need not
    // test the result.
    void* p = std::calloc(uiCount == 0 ? 1 : uiCount, uiSize);
    if (!p)
    {
        std::fprintf(stderr, "OvVParticlePoolStandard: out of memory for %zu rows\n", uiCount);
        std::abort();
    }
    return p;
}
}  // namespace

OvVParticlePoolStandard::~OvVParticlePoolStandard()
{
    // In a destructor this call resolves to this class's Release, which frees the streams; the
    // base destructor knows nothing of them.
    Release();
}

void OvVParticlePoolStandard::Init()
{
    InitStreams(OV_VSTREAM_STANDARD_COUNT);
}

// Streams are only added: asking for fewer than the pool has leaves them all in place. The map
// goes back to the identity on each call, whatever swaps came before, so the call belongs before
// the first particles.
void OvVParticlePoolStandard::InitStreams(uint32_t uiStreams)
{
    if (m_uiStreamCount < uiStreams)
    {
        if (m_uiStreamTableCapacity < uiStreams)
        {
            auto** apTable = static_cast<OvVParticleRow**>(AllocateOrDie(uiStreams, sizeof(void*)));
            if (m_apStreams)
                std::memcpy(apTable, m_apStreams, m_uiStreamTableCapacity * sizeof(void*));
            std::free(m_apStreams);
            m_apStreams = apTable;
            m_uiStreamTableCapacity = uiStreams;
        }
        // A pool that has rows gives every added stream its rows too, so all
        // streams always hold the same number.
        for (uint32_t k = m_uiStreamCount; k < uiStreams; ++k)
        {
            if (m_uiCapacity != 0 && !m_apStreams[k])
                m_apStreams[k] = static_cast<OvVParticleRow*>(AllocateOrDie(m_uiCapacity, sizeof(OvVParticleRow)));
        }
        m_uiStreamCount = uiStreams;
    }
    if (m_StreamMap.m_uiCount < m_uiStreamCount && m_StreamMap.m_uiCapacity < m_uiStreamCount)
    {
        auto* puiItems = static_cast<uint32_t*>(AllocateOrDie(m_uiStreamCount, sizeof(uint32_t)));
        if (m_StreamMap.m_puiItems)
            std::memcpy(puiItems, m_StreamMap.m_puiItems, m_StreamMap.m_uiCount * sizeof(uint32_t));
        // Borrowed storage must not be freed here. The flag is cleared below because the new block
        // belongs to the pool and Release has to free it.
        if (!(m_StreamMap.m_uiFlags & OV_PTRARRAY_STORAGE_NOT_OWNED))
            std::free(m_StreamMap.m_puiItems);
        m_StreamMap.m_puiItems = puiItems;
        m_StreamMap.m_uiCapacity = m_uiStreamCount;
        m_StreamMap.m_uiFlags = uint16_t(m_StreamMap.m_uiFlags & ~OV_PTRARRAY_STORAGE_NOT_OWNED);
    }
    m_StreamMap.m_uiCount = m_uiStreamCount;
    for (uint32_t k = 0; k < m_uiStreamCount; ++k)
        m_StreamMap.m_puiItems[k] = k;
}

// Leaves an empty pool that needs Init before it can hold rows again. A second call, such as the
// destructor's after an earlier release, finds capacity 0 and null pointers, so nothing is freed
// twice.
void OvVParticlePoolStandard::Release()
{
    OvVParticlePoolBase::Release();
    for (uint32_t k = 0; k < m_uiStreamTableCapacity; ++k)
    {
        std::free(m_apStreams[k]);
        m_apStreams[k] = nullptr;
    }
    m_uiStreamCount = 0;
    m_uiStreamTableCapacity = 0;
    m_uiCount = 0;
    m_uiCapacity = 0;
    std::free(m_apStreams);
    m_apStreams = nullptr;
    m_uiReservedWord = 1;
    m_uiGrowStep = 1;
    if (!(m_StreamMap.m_uiFlags & OV_PTRARRAY_STORAGE_NOT_OWNED))
        std::free(m_StreamMap.m_puiItems);
    m_StreamMap.m_puiItems = nullptr;
    m_StreamMap.m_uiCount = 0;
    m_StreamMap.m_uiCapacity = 0;
}

// uiCount is the least number of rows to add, not the new total. From capacity 0 and step 1,
// Grow(10) gives 10 rows and a next step of 6, so a later Grow(3) gives 16, as long as the cap
// allows it. Only live rows are copied, and every stream's buffer is replaced.
void OvVParticlePoolStandard::Grow(uint32_t uiCount)
{
    m_uiGrowStep = std::max(m_uiGrowStep, uiCount);
    const uint32_t uiCapacity = m_uiCapacity + m_uiGrowStep;
    for (uint32_t k = 0; k < m_uiStreamCount; ++k)
    {
        auto* pRows = static_cast<OvVParticleRow*>(AllocateOrDie(uiCapacity, sizeof(OvVParticleRow)));
        if (m_apStreams[k] && m_uiCount != 0)
            std::memcpy(pRows, m_apStreams[k], size_t(m_uiCount) * sizeof(OvVParticleRow));
        std::free(m_apStreams[k]);
        m_apStreams[k] = pRows;
    }
    m_uiCapacity = uiCapacity;
    m_uiGrowStep = std::min(uiCapacity / 2 + 1, OV_VPOOL_MAX_GROW_STEP);
}

uint32_t OvVParticlePoolStandard::Allocate(uint32_t uiCount, uint32_t* puiFirst)
{
    if (m_uiCount + uiCount > m_uiCapacity)
        Grow(uiCount);
    if (puiFirst)
        *puiFirst = m_uiCount;
    // With 8 live rows and 3 asked for, *puiFirst is 8 and the answer 10. Reused rows still hold
    // what a removed particle left, so the caller has to fill them. For a count of 0 the answer is
    // not the index of a new row.
    m_uiCount += uiCount;
    return m_uiCount - 1;
}

void OvVParticlePoolStandard::Remove(uint32_t uiIndex)
{
    if (uiIndex >= m_uiCount)
        return;
    const uint32_t uiLast = m_uiCount - 1;
    if (uiIndex != uiLast)
    {
        // Works on the physical buffers, so the swaps in force do not matter. Every stream has to
        // take part, or the row would mix two particles. The last particle's index becomes
        // uiIndex, so indices do not survive a removal.
        for (uint32_t k = 0; k < m_uiStreamCount; ++k)
        {
            if (m_apStreams[k])
                m_apStreams[k][uiIndex] = m_apStreams[k][uiLast];
        }
    }
    m_uiCount = uiLast;
}

void OvVParticlePoolStandard::Reserve(uint32_t uiCount)
{
    // With the count at 0 first, Grow copies nothing. Grow adds to the old capacity: Reserve(100)
    // on 10 rows makes at least 110.
    m_uiCount = 0;
    if (m_uiCapacity < uiCount)
        Grow(uiCount);
}

OvVParticleRow* OvVParticlePoolStandard::GetStream(uint32_t uiLogical) const
{
    // Null stands for a stream the pool was not set up with or that has no rows yet, so WriteBatch
    // can ask any pool for the axis streams.
    if (uiLogical >= m_uiStreamCount || uiLogical >= m_StreamMap.m_uiCount)
        return nullptr;
    const uint32_t uiPhysical = m_StreamMap.m_puiItems[uiLogical];
    return uiPhysical < m_uiStreamCount ? m_apStreams[uiPhysical] : nullptr;
}

void OvVParticlePoolStandard::SwapStreams(uint32_t uiA, uint32_t uiB)
{
    if (uiA < m_StreamMap.m_uiCount && uiB < m_StreamMap.m_uiCount)
        std::swap(m_StreamMap.m_puiItems[uiA], m_StreamMap.m_puiItems[uiB]);
}

uint32_t OvVParticlePackColour(const OvVParticleRow& rColour)
{
    // Alpha takes the top byte, then x, y and z: {1, 0.5, 0, 1} packs to 0xFFFF7F00.
    return (PackComponent(rColour.w) << 24) | (PackComponent(rColour.x) << 16) | (PackComponent(rColour.y) << 8) |
           PackComponent(rColour.z);
}

void OvVParticlePoolStandard::SetDefaultRenderList(OvEntitySection& rSection)
{
    SetListField(rSection, OV_VPARTICLE_DEFAULT_LIST);
}

void OvVParticlePoolStandard::ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep)
{
    constexpr uint32_t NEEDED = Bnf_Enabled | Bnf_ActiveUpdate;
    if (!pForce || (pForce->m_uiBaseFlags & NEEDED) != NEEDED || !(fTimeStep > 0.0f) || m_uiCount == 0)
        return;
    pForce->Apply(GetStream(OV_VSTREAM_POSITION), GetStream(OV_VSTREAM_VELOCITY), GetStream(OV_VSTREAM_WORK1),
                  GetStream(OV_VSTREAM_WORK2), m_uiCount, fTimeStep);
    // WORK1 becomes the velocity stream, so Apply must have written a velocity there for each live
    // row, also for particles it does not affect; a row it skipped would pick up old work data.
    SwapStreams(OV_VSTREAM_VELOCITY, OV_VSTREAM_WORK1);
}

void OvVParticlePoolStandard::Update(float fTimeStep)
{
    const auto* pDef = dynamic_cast<const OvDefVParticleStyleStandard*>(GetDefinition());
    if (m_uiCount == 0 || !(fTimeStep > 0.0f))
        return;
    const float dt = fTimeStep;

    // Ageing into the work stream, which then becomes the life stream.
    {
        // In a life row x is the age, w the life and z the factor that turns the age into the
        // normalised age y, the t of the fades, ramps and tiles below. With z = 0.5, an age of 0.5
        // gives y = 0.25.
        const OvVParticleRow* pLife = GetStream(OV_VSTREAM_LIFE);
        OvVParticleRow* pOut = GetStream(OV_VSTREAM_WORK1);
        for (uint32_t i = 0; i < m_uiCount; ++i)
            pOut[i] = {pLife[i].x + dt, pLife[i].y, pLife[i].z, pLife[i].w};
        SwapStreams(OV_VSTREAM_LIFE, OV_VSTREAM_WORK1);
    }
    // Death: the last row moves into the gap and is tested in the same pass.
    for (uint32_t i = 0; i < m_uiCount;)
    {
        OvVParticleRow& rLife = GetStream(OV_VSTREAM_LIFE)[i];
        // A life of 0 or less never ends. An age equal to the life survives the pass: with life 1,
        // age 1 stays and 1.01 goes.
        if (rLife.w > 0.0f && !(rLife.w >= rLife.x))
        {
            // A pool that keeps its rows (a ring) does not shrink: go on.
            const uint32_t uiBefore = m_uiCount;
            Remove(i);
            if (m_uiCount != uiBefore)
                continue;
        }
        rLife.y = rLife.z * rLife.x;
        ++i;
    }
    if (m_uiCount == 0)
        return;
    const uint32_t n = m_uiCount;
    {
        // The move uses the velocity from before this step's growth. w moves too, since position w
        // holds the rotation that the corner terms read.
        const OvVParticleRow* pPos = GetStream(OV_VSTREAM_POSITION);
        const OvVParticleRow* pVel = GetStream(OV_VSTREAM_VELOCITY);
        OvVParticleRow* pOut = GetStream(OV_VSTREAM_WORK2);
        for (uint32_t i = 0; i < n; ++i)
            pOut[i] = {pPos[i].x + dt * pVel[i].x, pPos[i].y + dt * pVel[i].y, pPos[i].z + dt * pVel[i].z,
                       pPos[i].w + dt * pVel[i].w};
        SwapStreams(OV_VSTREAM_POSITION, OV_VSTREAM_WORK2);
    }
    OvVParticleRow* pVel = GetStream(OV_VSTREAM_VELOCITY);
    OvVParticleRow* pScale = GetStream(OV_VSTREAM_SCALE);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The w of a scale row is a growth rate for the speed: -0.5 with dt = 0.1 multiplies the
        // velocity by 0.95. That is why the scale writes below pass w through unchanged. The spin
        // in velocity w is left alone.
        const float g = 1.0f + dt * pScale[i].w;
        pVel[i].x *= g;
        pVel[i].y *= g;
        pVel[i].z *= g;
    }
    if (!pDef)
        return;

    const OvVParticleRow* pLife = GetStream(OV_VSTREAM_LIFE);
    OvVParticleRow* pColour = GetStream(OV_VSTREAM_COLOUR);
    const OvVParticleRow* pBase = GetStream(OV_VSTREAM_BASE_COLOUR);
    if (pDef->ColourLifetime)
    {
        const OvVector4& a = pDef->ColourMin;
        const OvVector4& b = pDef->ColourMax;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Blends from ColourMin at birth to ColourMax at the end, times the particle's base
            // colour: 1 to 0 with base 0.5 gives 0.375 at t = 0.25.
            const float t = pLife[i].y;
            const float s = 1.0f - t;
            pColour[i] = {(s * a.x + t * b.x) * pBase[i].x, (s * a.y + t * b.y) * pBase[i].y,
                          (s * a.z + t * b.z) * pBase[i].z, (s * a.w + t * b.w) * pBase[i].w};
        }
    }
    // A ramp replaces the whole colour, including what the blend above wrote. A fade replaces
    // alpha alone, and the ramp is then not read. Both start from the base colour, not from the
    // last frame's result, so they do not build up.
    if (pDef->AlphaFade == OV_VFADE_NONE)
    {
        if (const OvDefRampMultiPointVector4* pRamp = pDef->GetColourRamp())
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                const OvVParticleRow v = VParticleRampLookup(pRamp, pLife[i].y);
                pColour[i] = {v.x * pBase[i].x, v.y * pBase[i].y, v.z * pBase[i].z, v.w * pBase[i].w};
            }
        }
    }
    else if (pDef->AlphaFade <= OV_VFADE_OUT_IN)
    {
        for (uint32_t i = 0; i < n; ++i)
            pColour[i].w = Fade(pDef->AlphaFade, pLife[i].y) * pBase[i].w;
    }

    const OvVParticleRow* pBaseScale = GetStream(OV_VSTREAM_BASE_SCALE);
    // Ramp and fade work from the base scale and so depend on age alone; ScalePerS adds to the
    // current scale step by step. A fade beats the ramp, and the ramp beats ScalePerS.
    if (pDef->ScaleFade == OV_VFADE_NONE)
    {
        const OvVector4& g = pDef->ScalePerS;
        if (OvDefRamp* pRamp = pDef->GetScaleRamp())
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                const float f = pRamp->Curve(pLife[i].y);
                pScale[i] = {f * pBaseScale[i].x, f * pBaseScale[i].y, f * pBaseScale[i].z, pScale[i].w};
            }
        }
        else if (g.x * g.x + g.y * g.y + g.z * g.z != 0.0f)
        {
            OvVParticleRow* pOut = GetStream(OV_VSTREAM_WORK1);
            for (uint32_t i = 0; i < n; ++i)
                pOut[i] = {pScale[i].x + g.x * dt, pScale[i].y + g.y * dt, pScale[i].z + g.z * dt, pScale[i].w};
            SwapStreams(OV_VSTREAM_SCALE, OV_VSTREAM_WORK1);
            // The old pointer now leads to the buffer called WORK1, which the corner terms below
            // overwrite while they read pScale; they need the new scale instead.
            pScale = GetStream(OV_VSTREAM_SCALE);
        }
    }
    else if (pDef->ScaleFade <= OV_VFADE_OUT_IN)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float f = Fade(pDef->ScaleFade, pLife[i].y);
            pScale[i] = {f * pBaseScale[i].x, f * pBaseScale[i].y, f * pBaseScale[i].z, pScale[i].w};
        }
    }

    if (pDef->TexTilesMode == OV_VTILES_ANIMATE && pDef->TexTilesDim > 1)
    {
        OvVParticleRow* pTile = GetStream(OV_VSTREAM_TILE);
        const uint32_t m = pDef->TexTilesDim * pDef->TexTilesDim - 1;
        for (uint32_t i = 0; i < n; ++i)
        {
            // With TexTilesDim 4, m is 15 and t = 0.5 gives 7.5, so tile 7. The last tile shows
            // only from t = 1 on, where the index is held at m.
            const float t = pLife[i].y;
            const float fTile = float(m) * t;
            const uint32_t uiTile = t >= 1.0f ? m : (fTile > 0.0f ? uint32_t(fTile) : 0u);
            pTile[i] = pDef->GetTile(uiTile);
        }
    }

    const OvVector4& rOffset = pDef->PosRotOffset;
    const OvVParticleRow* pPos = GetStream(OV_VSTREAM_POSITION);
    // From here both work streams carry results for WriteBatch, so a step that uses them as
    // scratch has to come before this point.
    OvVParticleRow* pTerms = GetStream(OV_VSTREAM_WORK1);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fAngle = (rOffset.w + pPos[i].w) * TWO_PI;
        const float s = std::sin(fAngle);
        const float c = std::cos(fAngle);
        // Rotation times scale as a 2 by 2 matrix. A quarter turn with scale (2, 1) has s = 1 and
        // c = 0 and gives {0, -2, 1, 0}.
        pTerms[i] = {pScale[i].x * c, -s * pScale[i].x, s * pScale[i].y, pScale[i].y * c};
    }
    OvVParticleRow* pOffsets = GetStream(OV_VSTREAM_WORK2);
    const bool bOffset = rOffset.x * rOffset.x + rOffset.y * rOffset.y + rOffset.z * rOffset.z + rOffset.w * rOffset.w != 0.0f;
    const OvVParticleRow offset = bOffset ? OvVParticleRow{rOffset.x, rOffset.y, rOffset.z, rOffset.w}
                                          : OvVParticleRow{0.0f, 0.0f, 0.0f, 0.0f};
    // Written even when the offset is zero, because WORK2 still holds the old positions from the
    // motion swap.
    for (uint32_t i = 0; i < n; ++i)
        pOffsets[i] = offset;
}

uint32_t OvVParticlePoolStandard::BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                                                int32_t iDisplayList)
{
    return BuildBatches(pBatch, uiFirstBatch, iDisplayList, OvVQuadKind::FaceCam);
}

uint32_t OvVParticlePoolStandard::BuildBatches(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                                               int32_t iDisplayList, OvVQuadKind eKind)
{
    const uint32_t n = m_uiCount;
    if (n == 0 || !pBatch)
        return 0;
    // Rounds up: at 500 a batch, 1200 particles make batches of 500, 500 and 200. The answer is
    // the number needed; WriteBatch does not report a batch it had to skip.
    const uint32_t uiBatches = (n + OV_VPARTICLES_PER_BATCH - 1) / OV_VPARTICLES_PER_BATCH;
    for (uint32_t j = 0; j < uiBatches; ++j)
    {
        const uint32_t uiStart = OV_VPARTICLES_PER_BATCH * j;
        WriteBatch(pBatch, uiFirstBatch + j, uiStart, std::min(OV_VPARTICLES_PER_BATCH, n - uiStart), iDisplayList,
                   eKind);
    }
    return uiBatches;
}

void OvVParticlePoolStandard::WriteBatch(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiBatch, uint32_t uiStart,
                                         uint32_t uiQuads, int32_t iDisplayList, OvVQuadKind eKind)
{
    const uint32_t n = m_uiCount;
    const uint32_t q = std::min(uiQuads, OV_VPARTICLES_PER_BATCH);
    if (!pBatch || n == 0 || q == 0 || uiStart >= n)
        return;
    if (OvSgEntityNode* pInstance = pBatch->GetInstance(uiBatch))
        pInstance->m_uiBaseFlags |= Bnf_ActiveRender;
    OvDefRuntimeEntityNode* pDef = pBatch->GetDefinition(uiBatch);
    OvResEntity* pResource = pDef ? pDef->GetRuntimeResource() : nullptr;
    if (!pResource)
        return;
    const bool bFaceCam = eKind == OvVQuadKind::FaceCam;
    auto* pPositions = StreamData<OvVParticleRow>(pResource, OV_STREAMS_POSITION, 0);
    auto* pNormals = StreamData<OvVParticleRow>(pResource, OV_STREAMS_NORMAL, 0);
    auto* pSecond = StreamData<OvVParticleRow>(pResource, OV_STREAMS_NORMAL, 1);
    auto* pColours = StreamData<uint32_t>(pResource, OV_STREAMS_COLOUR, 0);
    auto* pIndices = StreamData<uint16_t>(pResource, OV_STREAMS_INDEX, 0);
    const uint32_t uiUvSets = pResource->GetUvSetCount();
    auto* pCorners = uiUvSets ? StreamData<float>(pResource, OV_STREAMS_TEXCOORD, uiUvSets - 1) : nullptr;
    // This check and the next come before the first write, so a resource that falls short keeps
    // its old data rather than being half filled. Only camera-facing quads need the corner stream,
    // which is the last UV set.
    if (!pPositions || !pNormals || !pSecond || !pColours || !pIndices || (bFaceCam && !pCorners) ||
        pResource->GetVertexCount() < 4 * q || pResource->GetIndexCount() < 6 * q)
        return;
    const OvVParticleRow* pPos = GetStream(OV_VSTREAM_POSITION);
    const OvVParticleRow* pColour = GetStream(OV_VSTREAM_COLOUR);
    const OvVParticleRow* pTile = GetStream(OV_VSTREAM_TILE);
    const OvVParticleRow* pTerms = GetStream(OV_VSTREAM_WORK1);
    const OvVParticleRow* pOffsets = GetStream(OV_VSTREAM_WORK2);
    const OvVParticleRow* pAxisA = GetStream(OV_VSTREAM_AXIS_1);
    const OvVParticleRow* pAxisB = GetStream(OV_VSTREAM_AXIS_2);
    const OvVParticleRow* pAxisN = GetStream(OV_VSTREAM_AXIS_3);
    if (!pPos || !pColour || !pTile || !pTerms || !pOffsets || (!bFaceCam && (!pAxisA || !pAxisB || !pAxisN)))
        return;
    // Particle i of the batch is row uiStart + i, running on from row 0 past the last.
    const auto row = [uiStart, n](uint32_t i) {
        // One subtraction is enough, because uiStart is below n and the callers ask for at most n
        // quads: with n = 500 and uiStart = 480, i = 30 gives 510 and so row 10.
        const uint32_t p = uiStart + i;
        return p >= n ? p - n : p;
    };

    // The camera's axes; without a camera the quads face down the z axis.
    OvMatrix44 camera;
    if (const OvCameraManager* pCameras = OvCameraManager::Get())
        if (const OvSgTransformNode* pCamera = pCameras->GetActiveTransformCamera())
            camera = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    const auto cameraRow = [&camera](int r) {
        return OvVParticleRow{camera.m[r][0], camera.m[r][1], camera.m[r][2], camera.m[r][3]};
    };
    const OvVParticleRow r0 = cameraRow(0);
    const OvVParticleRow r1 = cameraRow(1);
    const OvVParticleRow f = Scaled(cameraRow(2), -NORMAL_TILT);
    const auto combine = [&f](const OvVParticleRow& a, float fa, const OvVParticleRow& b, float fb) {
        return Normalised(a.x * fa + b.x * fb + f.x, a.y * fa + b.y * fb + f.y, a.z * fa + b.z * fb + f.z,
                          a.w * fa + b.w * fb + f.w);
    };
    // In vertex order: entry 0 leans along -r0 and +r1, entry 3 along +r0 and -r1, the directions
    // the unrotated corners take below.
    const OvVParticleRow aShared[4] = {combine(r0, -1.0f, r1, 1.0f), combine(r0, 1.0f, r1, 1.0f),
                                       combine(r0, -1.0f, r1, -1.0f), combine(r0, 1.0f, r1, -1.0f)};
    const bool bPreLit = pBatch->m_pMaterial && (pBatch->m_pMaterial->m_BasicState_m_uiState & MATERIAL_PRE_LIT) != 0;
    const bool bOwnNormals = bFaceCam && bPreLit && (pDef->m_uiBaseFlags & Bnf_RuntimeLit) != 0;
    // The cast turns a negative list into a huge number, so one comparison sends both ends of the
    // range to the default list.
    const uint32_t uiList = uint32_t(iDisplayList) <= uint32_t(OV_VPARTICLE_LAST_LIST) ? uint32_t(iDisplayList)
                                                                                       : OV_VPARTICLE_DEFAULT_LIST;
    static constexpr float CORNER_U[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    static constexpr float CORNER_V[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

    for (uint32_t i = 0; i < q; ++i)
    {
        const uint32_t p = row(i);
        const uint32_t v = 4 * i;
        const uint32_t uiColour = OvVParticlePackColour(pColour[p]);
        const OvVParticleRow& t = pTerms[p];
        const float ox = pOffsets[p].x;
        const float oy = pOffsets[p].y;
        if (bFaceCam)
        {
            OvVParticleRow aNormals[4] = {aShared[0], aShared[1], aShared[2], aShared[3]};
            if (bOwnNormals)
            {
                // Scaled by sqrt 2 so that angle 0 gives the unrotated corners
                // (+-1, +-1) and so the same lean towards the camera.
                const float fAngle = QUARTER_PI + pPos[p].w;
                const float s = SQRT_2 * std::sin(fAngle);
                const float c = SQRT_2 * std::cos(fAngle);
                aNormals[0] = combine(r0, -c, r1, s);
                aNormals[1] = combine(r0, s, r1, c);
                aNormals[2] = combine(r1, -c, r0, -s);
                aNormals[3] = combine(r1, -s, r0, c);
            }
            for (uint32_t k = 0; k < 4; ++k)
            {
                // All four vertices sit at the particle's position; how far each corner lies from
                // it goes into the corner stream. Without rotation or offset, scale (2, 1) gives
                // corner 0 the pair (-2, 1).
                pPositions[v + k] = pPos[p];
                pNormals[v + k] = aNormals[k];
                // The offset counts in half quad sizes and comes off before the turn, so it turns
                // with the quad: ox = 1 makes u run from -2 to 0, which puts the particle on an
                // edge.
                const float u = CORNER_U[k] - ox;
                const float w = CORNER_V[k] - oy;
                pCorners[2 * (v + k)] = t.x * u + t.z * w;
                pCorners[2 * (v + k) + 1] = -(t.y * u + t.w * w);
            }
        }
        else
        {
            // The quad in the plane of the first two axes, turned and scaled by
            // the corner terms and moved by the corner offset.
            const OvVParticleRow& A = pAxisA[p];
            const OvVParticleRow& B = pAxisB[p];
            const OvVParticleRow& N = pAxisN[p];
            // U and V are the half edges. With A = (1, 0, 0), B = (0, 1, 0), scale (2, 1) and no
            // rotation or offset they are (2, 0, 0) and (0, 1, 0), so corner 0 lies at the
            // position plus (2, 1, 0) and corner 3 at minus that.
            const float U[3] = {t.x * A.x + t.y * B.x, t.x * A.y + t.y * B.y, t.x * A.z + t.y * B.z};
            const float V[3] = {t.z * A.x + t.w * B.x, t.z * A.y + t.w * B.y, t.z * A.z + t.w * B.z};
            const float C[3] = {ox * U[0] + oy * V[0], ox * U[1] + oy * V[1], ox * U[2] + oy * V[2]};
            for (uint32_t k = 0; k < 4; ++k)
            {
                const float su = -CORNER_U[k];   // +U at corners 0 and 2
                const float sv = -CORNER_V[k];   // +V at corners 0 and 1
                pPositions[v + k] = {pPos[p].x + C[0] + su * U[0] + sv * V[0], pPos[p].y + C[1] + su * U[1] + sv * V[1],
                                     pPos[p].z + C[2] + su * U[2] + sv * V[2], 0.0f};
                // Axes gives all four corners the same normal. The other kind spreads them
                // outwards without normalising; U and V include the scale, so a larger quad leans
                // further from N.
                if (eKind == OvVQuadKind::Axes)
                    pNormals[v + k] = N;
                else
                    pNormals[v + k] = {(su * U[0] + sv * V[0] + N.x) * CORNER_NORMAL_SCALE,
                                       (su * U[1] + sv * V[1] + N.y) * CORNER_NORMAL_SCALE,
                                       (su * U[2] + sv * V[2] + N.z) * CORNER_NORMAL_SCALE, 0.0f};
            }
        }
        for (uint32_t k = 0; k < 4; ++k)
        {
            pSecond[v + k] = {1.0f, 0.0f, 0.0f, 1.0f};
            pColours[v + k] = uiColour;
        }
        uint16_t* pQuad = pIndices + 6 * i;
        // Both triangles share the diagonal from corner 0 to corner 3: quad 2 starts at vertex 8
        // and gets 8, 11, 9 and 8, 10, 11.
        pQuad[0] = uint16_t(v);
        pQuad[1] = uint16_t(v + 3);
        pQuad[2] = uint16_t(v + 1);
        pQuad[3] = uint16_t(v);
        pQuad[4] = uint16_t(v + 2);
        pQuad[5] = uint16_t(v + 3);
    }
    // The last set is left out because it holds the corners of camera-facing quads. Adding 1 on
    // the left, rather than subtracting on the right, keeps a count of 0 from wrapping.
    for (uint32_t uiSet = 0; uiSet + 1 < uiUvSets; ++uiSet)
    {
        auto* pUv = StreamData<float>(pResource, OV_STREAMS_TEXCOORD, uiSet);
        if (!pUv)
            continue;
        for (uint32_t i = 0; i < q; ++i)
        {
            const OvVParticleRow& r = pTile[row(i)];
            // The tile row is a rectangle with (x, y) and (z, w) as opposite corners: {0, 0, 0.5,
            // 0.5} gives (0.5, 0), (0, 0), (0.5, 0.5) and (0, 0.5) in vertex order.
            const float aCorner[8] = {r.z, r.y, r.x, r.y, r.z, r.w, r.x, r.w};
            std::memcpy(pUv + 8 * i, aCorner, sizeof(aCorner));
        }
    }
    if (OvEntitySection* pSection = pResource->GetSection(0))
    {
        if (OvEntityPacket* pPacket = pSection->m_pFirstPacket)
        {
            // Limits the draw to the quads just written, since the rest of the buffers may hold an
            // earlier frame's. 200 quads make 800 vertices and 400 triangles.
            pPacket->m_uiVertexSpan = uint16_t(4 * q);
            pPacket->m_uiPrimitiveCount = uint16_t(2 * q);
            if (pPacket->m_pMaterial != pBatch->m_pMaterial)
                OvResEntity::SetPacketMaterial(*pPacket, pBatch->m_pMaterial);
        }
        SetListField(*pSection, uiList);
    }
    // Comes last, so that this frame's vertices, indices, packet and list are all in place first.
    pDef->UploadGeometry();
}
