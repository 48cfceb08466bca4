/*
 * Binds a texture definition to a unit and gives the vertex program its texture matrix. Bind puts
 * the resource on the unit, compares the sampler flags and mip bias with what the texture manager
 * remembers for that unit, then builds the matrix from the screen aspect, the animation or the
 * plain offset, in that order of preference. Animate steps scroll, rotation and frame in
 * m_Runtime; the frame stamp there keeps several binds in one clock frame from stepping them
 * again. Two matrix rows per unit go to the shared VertexProgramParameters.
 */
#include "render/gl/OvDefTextureNode.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvRandom.h"
#include "runtime/OvClockManager.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/OvDisplayList.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvGLResEntity.h"
#include "render/gl/OvCurrentMaterial.h"
#include "render/gl/OvWindowManager.h"

OV_RTTI OvDefTextureNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTextureNode", &OvDefNode::s_Rtti, OvMakeClassId("OVDT"), 0,
                                 OV_DEF_NODE_STORED_SIZE, &OvTextureManager::s_pInstance,
                                 &OvNewObject<OvDefTextureNode>);

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kTextureMatrixRegister = 55;
constexpr uint32_t kScreenWithOffsetUvKind = 6;

uint32_t ClockFrame()
{
    OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_uiFrameCount : 0u;
}

float ClockFrameTime()
{
    OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_fFrameTime : 0.0f;
}

// The sampler hooks of the platform; filter and wrap are fixed when the OpenGL
// texture is made, so this back-end does nothing here.
void FilterHook(OvDefTextureNode* pDef, uint32_t uiUnit, float fBias) {}
void WrapHook(OvDefTextureNode* pDef, uint32_t uiUnit) {}
void BorderHook(OvDefTextureNode* pDef, uint32_t uiUnit) {}

uint32_t FilterFields(uint32_t uiFlags)
{
    return uiFlags & OV_SAMPLER_FILTER_MASK;
}

bool HasBorderWrap(uint32_t uiFlags)
{
    // Each wrap mode is a two-bit field, at bits 6 and 8, and 3 means border: 0xC0 gives 3 and 0
    // and answers true, 0x240 gives 1 and 2 and answers false.
    return ((uiFlags >> 6) & 3u) == 3u || ((uiFlags >> 8) & 3u) == 3u;
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float* a, const float* b, float* pOut)
{
    pOut[0] = a[1] * b[2] - a[2] * b[1];
    pOut[1] = a[2] * b[0] - a[0] * b[2];
    pOut[2] = a[0] * b[1] - a[1] * b[0];
}

void NormaliseIfPositive(float* v)
{
    const float fLength = std::sqrt(Dot3(v, v));
    if (fLength > 0.0f)
    {
        v[0] /= fLength;
        v[1] /= fLength;
        v[2] /= fLength;
    }
}

// The texture matrix that turns a texture to face the camera from the drawn
// instance: the drawing window's executing pass holds its camera's world matrix
// and the record of the instance the entity draw is drawing. False when no
// instance is being drawn.
bool CameraAlignedMatrix(OvMatrix44& rOut)
{
    const OvWindowDisplayLists* pWindow = OvGetDrawingWindow();
    const WindowRenderPass* pPass = pWindow ? pWindow->m_pExecutingPass : nullptr;
    const auto* pRecord = pPass ? static_cast<const OvEntityConstantSet*>(pPass->m_pCurrentInstanceRecord) : nullptr;
    if (!pRecord || !pRecord->m_pOwner)
        return false;
    const OvMatrix44& rCamera = pPass->m_CameraWorld;
    const float* pfPosition = rCamera.m[3];
    const float* pfInstance = pRecord->m_pOwner->GetWorldMatrix(OtherFrameBufferIndex.load()).m[3];
    float d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = pfPosition[i] - pfInstance[i];
    float n[3] = {0.0f, 0.0f, 0.0f};
    const float fSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
    const float fLength3 = std::sqrt(Dot3(d, d));
    // With the camera at the instance's position n stays zero, both cross products are zero too,
    // and the first three rows of the result come out zero.
    if (fSquared > 0.0f && fLength3 > 1.1920929e-7f)
    {
        n[0] = d[0] / fLength3;
        n[1] = d[1] / fLength3;
        n[2] = d[2] / fLength3;
    }
    const float* up = rCamera.m[1];
    float s[3];
    // s is perpendicular to the view direction and the camera's up; t is that up with its part
    // along n removed. With n (0, 0, 1) and up (0, 1, 0), s is (-1, 0, 0) and t is (0, 1, 0).
    Cross(n, up, s);
    float t[3];
    Cross(s, n, t);
    NormaliseIfPositive(s);
    NormaliseIfPositive(t);
    rOut = OvMatrix44();
    for (int i = 0; i < 3; ++i)
    {
        // The halves turn a coordinate range of -1 to 1 into -0.5 to 0.5. Row 2 is kept in the
        // stored matrix but not uploaded.
        rOut.m[0][i] = 0.5f * s[i];
        rOut.m[1][i] = 0.5f * t[i];
        rOut.m[2][i] = n[i];
    }
    rOut.m[0][3] = rOut.m[1][3] = rOut.m[2][3] = 0.0f;
    rOut.m[3][0] = rOut.m[3][1] = rOut.m[3][2] = 0.0f;
    rOut.m[3][3] = 1.0f;
    return true;
}
}  // namespace

void SetTextureTransform(OvDefTextureNode* pDef, uint32_t uiUnit, const OvMatrix44& matrix)
{
    // Each unit takes two registers from 55 on: unit 0 uses 55 and 56, unit 3 uses 61 and 62. Two
    // rows suffice because the translation sits in column 3, unlike the world matrices above,
    // which hold it in row 3.
    const uint32_t uiFirst = kTextureMatrixRegister + 2 * uiUnit;
    std::memcpy(VertexProgramParameters[uiFirst], matrix.m[0], 4 * sizeof(float));
    std::memcpy(VertexProgramParameters[uiFirst + 1], matrix.m[1], 4 * sizeof(float));
    MarkVertexProgramParametersDirty(uiFirst, 2);
}

OvDefTextureNode::OvDefTextureNode() = default;

OvDefTextureNode::~OvDefTextureNode() = default;

void OvDefTextureNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    GetClassRtti()->m_pcIcon = "Icons/OvTextureNode.bmp";
    if (GetClassRtti() != &OvDefTextureNode::s_Rtti)
        return;   // the render-target classes add nothing of their own
    pRoot->AddAttribute("offset", MakeAttributeType(ATTR_TYPE_VECTOR2), &offset);
    pRoot->AddAttribute("alphaGain", MakeAttributeType(ATTR_TYPE_F32), &alphaGain);
}

void OvDefTextureNode::SetAssociatedNode(OvNodeBase* pNode)
{
    OvDefNode::SetAssociatedNode(pNode);
    if (auto* pResource = dynamic_cast<OvResTextureBase*>(pNode))
    {
        if (pResource->m_uiFormat & (OV_TF_CUBE_MAP | OV_TF_CUBE_MAP_ENABLE))
            m_uiSamplerFlags &= ~OV_SAMPLER_WRAP_MASK;
    }
}

OvResTexture* OvDefTextureNode::GetResource() const
{
    return dynamic_cast<OvResTexture*>(GetAssociatedNode());
}

int OvDefTextureNode::Upload(const void* pData, uint32_t uiDataSize, uint32_t uiRowPitch, uint32_t uiIndex)
{
    OvResTexture* pResource = GetResource();
    return pResource ? pResource->Upload(pData, uiDataSize, uiRowPitch, uiIndex) : 0;
}

int OvDefTextureNode::IsResourceReady()
{
    OvResTexture* pResource = GetResource();
    return pResource ? pResource->IsResourceReady() : 0;
}

OvTextureAnimationRecord& OvDefTextureNode::MakeAnimation()
{
    // An existing record is returned with its values kept. A new one needs scales of 1, since
    // Animate multiplies matrix rows by them and 0 would collapse the texture to one point.
    if (!m_pAnimation)
    {
        m_pAnimation = std::make_unique<OvTextureAnimationRecord>();
        m_pAnimation->m_fScaleU = 1.0f;
        m_pAnimation->m_fScaleV = 1.0f;
    }
    m_uiBaseFlags |= OV_TEXTURE_ANIMATED;
    return *m_pAnimation;
}

void OvDefTextureNode::DropAnimation()
{
    m_pAnimation.reset();
    m_uiBaseFlags &= ~OV_TEXTURE_ANIMATED;
}

bool OvDefTextureNode::WasUsedRecently() const
{
    const uint32_t uiFrame = ClockFrame();
    // A stamp of 41 answers true in frames 41 and 42 and false in 43, which allows for a caller
    // that asks before this frame's bind.
    return m_Runtime.m_uiFrameStamp == uiFrame || uiFrame == m_Runtime.m_uiFrameStamp + 1;
}

void OvDefTextureNode::Bind(uint32_t uiUnit)
{
    OvResTexture* pResource = GetResource();
    if (!pResource || uiUnit >= OV_TEXTURE_UNITS)
        return;
    if (pResource->m_uiFormat & OV_TF_FORCE_FILTER)
        m_uiSamplerFlags = (m_uiSamplerFlags & ~OV_SAMPLER_FILTER_MASK) | 0x2Au;

    OvTextureManager* pManager = OvTextureManager::Get();
    // A unit that already holds the resource is not bound again, but the sampler checks below
    // still run, since another definition of the same resource may have left different flags.
    if (!pManager || pManager->m_apUnitResource[uiUnit] != pResource)
    {
        OvResTexture::BindToUnit(this, uiUnit);
        if (pManager)
            pManager->m_apUnitResource[uiUnit] = pResource;
    }
    if (HasBorderWrap(m_uiSamplerFlags))
        BorderHook(this, uiUnit);
    if (pManager)
    {
        // The exclusive or leaves a bit set wherever this definition differs from the unit's last
        // flags, so equal flags skip the wrap hook, and the filter hook too unless the bias
        // changed.
        const uint32_t uiChanged = m_uiSamplerFlags ^ pManager->m_auiUnitSamplerFlags[uiUnit];
        const float fBias = pManager->GlobalMipMapBias + m_fMipMapBias;
        const bool bBiasChanged = fBias < pManager->m_afUnitMipMapBias[uiUnit] ||
                                  fBias > pManager->m_afUnitMipMapBias[uiUnit];
        if (bBiasChanged || FilterFields(uiChanged) != 0)
        {
            FilterHook(this, uiUnit, fBias);
            pManager->m_afUnitMipMapBias[uiUnit] = fBias;
        }
        if (uiChanged & OV_SAMPLER_WRAP_MASK)
            WrapHook(this, uiUnit);
        if (uiChanged != 0)
            pManager->m_auiUnitSamplerFlags[uiUnit] = m_uiSamplerFlags;
    }

    OvMatrix44 matrix;
    const OvCurrentMaterial& material = OvGetCurrentMaterial();
    // This case wins over animation: such a stage gets neither scroll nor offset. Row 0 is
    // multiplied by height over width, 0.5625 for a default target of 1280 by 720, and by 1 when
    // the width is 0.
    if (material.m_bPresent && uiUnit < material.m_uiStageCount &&
        material.m_auiStageUvKind[uiUnit] == kScreenWithOffsetUvKind && !(material.m_uiFlags & 0x2u))
    {
        const uint32_t uiTargetWidth = OvWindowManager::GetDefaultTargetWidth();
        const float fAspect =
            uiTargetWidth ? float(OvWindowManager::GetDefaultTargetHeight()) / float(uiTargetWidth) : 1.0f;
        for (float& f : matrix.m[0])
            f *= fAspect;
    }
    else if (m_uiBaseFlags & OV_TEXTURE_ANIMATED)
    {
        Animate(uiUnit, pResource);
        return;
    }
    else
    {
        matrix.m[0][3] = offset.x;
        matrix.m[1][3] = (m_uiSamplerFlags & OV_SAMPLER_NEGATE_V) ? -offset.y : offset.y;
    }
    m_Runtime.m_TextureMatrix = matrix;
    SetTextureTransform(this, uiUnit, matrix);
    m_Runtime.m_uiFrameStamp = ClockFrame();
}

void OvDefTextureNode::Animate(uint32_t uiUnit, OvResTexture* pResource)
{
    OvDefTextureRuntimeData& d = m_Runtime;
    const uint32_t uiFrame = ClockFrame();
    // m is 1 at the first call in a clock frame and 0 after that. The steps below are multiplied
    // by it, so a second bind rebuilds the matrix without moving the animation on.
    const float m = d.m_uiFrameStamp != uiFrame ? 1.0f : 0.0f;
    d.m_uiFrameStamp = uiFrame;
    const OvTextureAnimationRecord* pA = m_pAnimation.get();
    if (!pA)
        return;
    const OvTextureAnimationRecord& a = *pA;
    const float dt = ClockFrameTime();

    OvMatrix44 matrix;
    if (m_uiSamplerFlags & OV_SAMPLER_CAMERA_ALIGNED)
    {
        // Without an instance record the texture keeps its plain orientation.
        CameraAlignedMatrix(matrix);
    }
    else
    {
        if (a.m_fScrollSpeedU != 0.0f)
        {
            // Wrapping by one whole texture keeps the value small: 0.98 plus a step of 0.05
            // becomes 0.03. With a speed of 0 the scroll reached so far is still added to the
            // matrix.
            d.m_fScrollU += a.m_fScrollSpeedU * dt * m;
            if (d.m_fScrollU > 1.0f)
                d.m_fScrollU -= 1.0f;
            else if (d.m_fScrollU < -1.0f)
                d.m_fScrollU += 1.0f;
        }
        if (a.m_fScrollSpeedV != 0.0f)
        {
            d.m_fScrollV += a.m_fScrollSpeedV * dt * m;
            if (d.m_fScrollV > 1.0f)
                d.m_fScrollV -= 1.0f;
            else if (d.m_fScrollV < -1.0f)
                d.m_fScrollV += 1.0f;
        }
        if (a.m_fRotationSpeed != 0.0f)
        {
            // The speed counts turns: 0.25 over a frame time of 0.1 adds 0.025 turns, about 0.157
            // radians. At speed 0 the angle is kept but the matrix is left unrotated.
            d.m_fAngle += a.m_fRotationSpeed * dt * kTwoPi * m;
            if (d.m_fAngle > kTwoPi)
                d.m_fAngle -= kTwoPi;
            else if (d.m_fAngle < -kTwoPi)
                d.m_fAngle += kTwoPi;
            const float fSin = std::sin(-d.m_fAngle);
            const float fCos = std::cos(-d.m_fAngle);
            matrix.m[0][0] = fCos;
            matrix.m[0][1] = fSin;
            matrix.m[1][0] = -fSin;
            matrix.m[1][1] = fCos;
        }

        float fTileU = 0.0f;
        float fTileV = 0.0f;
        if (pResource->GetFrameCount() != 0)
        {
            const float fFirst = float(a.m_uiFirstFrame);
            const float fLast = float(a.m_uiLastFrame);
            const bool bPingPong = (a.m_uiFrameMode & 7u) == 1u;
            if ((a.m_uiFrameMode & 7u) == 2u)
            {
                d.m_fRandomTimer += a.m_fFrameRate * dt * m;
                if (d.m_fRandomTimer > 1.0f)
                {
                    d.m_fRandomTimer -= 1.0f;
                    const uint32_t uiCount = a.m_uiLastFrame >= a.m_uiFirstFrame
                                                 ? uint32_t(a.m_uiLastFrame - a.m_uiFirstFrame) + 1
                                                 : 0u;
                    const uint32_t uiPrevious = d.m_fFrame > 0.0f && d.m_fFrame < 65536.0f ? uint32_t(d.m_fFrame) : 0u;
                    d.m_fFrame = float(RandomIndex(uiCount, uiPrevious));
                }
            }
            else
            {
                d.m_fFrame += a.m_fFrameRate * dt * d.m_fDirection * m;
                // The limit is one past the last frame so that the last frame gets its full time:
                // with frames 0 to 3, 3.9 still shows frame 3 and 4.0 restarts at 0. In
                // back-and-forth mode 4.0 becomes 3 and the count runs down, so frame 2 follows
                // directly.
                if (d.m_fFrame >= fLast + 1.0f)
                {
                    if (bPingPong)
                    {
                        d.m_fDirection = -d.m_fDirection;
                        d.m_fFrame = fLast;
                    }
                    else
                    {
                        d.m_fFrame = fFirst;
                    }
                }
                if (d.m_fFrame < fFirst)
                {
                    if (bPingPong)
                    {
                        d.m_fDirection = -d.m_fDirection;
                        d.m_fFrame = fFirst + 1.0f;
                    }
                    else
                    {
                        d.m_fFrame = fLast;
                    }
                }
            }
            // Tiles of one image: the frame picks a cell; separate images pick a texture.
            if (!pResource->HasSeparateFrames() && a.m_fFrameWidth > 0.0f && pResource->m_uiWidth != 0 &&
                pResource->m_uiHeight != 0)
            {
                // Tiles 64 pixels wide in an image of 256 make 4 columns, so frame 6 lies in
                // column 2 of row 1 and fTileU is 0.5. The floor keeps the fraction of the frame
                // counter from sliding the tile.
                const float fColumns = float(pResource->m_uiWidth) / a.m_fFrameWidth;
                const float f = std::floor(d.m_fFrame);
                const float fColumn = fColumns > 0.0f ? std::floor(std::fmod(f, fColumns)) : 0.0f;
                const float fRow = fColumns > 0.0f ? std::floor(f / fColumns) : 0.0f;
                fTileU = a.m_fFrameWidth / float(pResource->m_uiWidth) * fColumn;
                fTileV = a.m_fFrameHeight / float(pResource->m_uiHeight) * fRow;
            }
        }

        matrix.m[0][3] = a.m_fPivotU + d.m_fScrollU + offset.x + fTileU;
        matrix.m[1][3] = a.m_fPivotV + d.m_fScrollV + fTileV +
                         ((m_uiSamplerFlags & OV_SAMPLER_NEGATE_V) ? -offset.y : offset.y);
        // Moves the pivot to the origin before the rotation; the pivot added above moves it back,
        // so that point stays fixed. For a quarter turn about (0.5, 0.5) row 0 starts with 0 and
        // -1 and its offset goes from 0.5 to 1.0, which maps the pivot's u to -0.5 + 1.0 = 0.5.
        for (float* row : matrix.m)
            row[3] = row[0] * -a.m_fPivotU + row[1] * -a.m_fPivotV + row[3];
    }
    // The whole row is scaled, translation included: a scale of 2 turns an offset of 0.25 into
    // 0.5. Camera-aligned textures are scaled here as well.
    for (float& f : matrix.m[0])
        f *= a.m_fScaleU;
    for (float& f : matrix.m[1])
        f *= a.m_fScaleV;
    d.m_TextureMatrix = matrix;
    SetTextureTransform(this, uiUnit, matrix);
}
