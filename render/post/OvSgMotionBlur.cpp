/*
 * Builds the frame's blur as a list of passes and then runs that list. Draw hands the target size
 * and frame time to Plan, which picks a planner by BlurType. The planners fetch pooled targets and
 * append operations, and RunOps carries them out in list order through the blit manager. The
 * expansion and shake planners share two pooled sources that swap roles from pass to pass, while
 * feedback keeps its own history target between frames. m_uiRestart ties them together: whichever
 * planner leaves the history stale sets it, and feedback then seeds the history afresh.
 */
#include "render/post/OvSgMotionBlur.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefMotionBlur::s_Rtti(OV_CLASS_KIND_NODE, "OvDefMotionBlur", &OvDefNode::s_Rtti, OvMakeClassId("OXMB"), 0,
                                sizeof(OvDefMotionBlur), &OvSfxManager::s_pInstance, &OvNewObject<OvDefMotionBlur>);
OV_RTTI OvSgMotionBlur::s_Rtti(OV_CLASS_KIND_NODE, "OvSgMotionBlur", &OvSgNode::s_Rtti, OvMakeClassId("OXMb"), 0,
                               sizeof(OvSgMotionBlur), &OvSfxManager::s_pInstance, &OvNewObject<OvSgMotionBlur>);

namespace
{
// Channel mask with just the alpha bit set, so fills and masked blits leave the colour channels as
// they are.
constexpr uint32_t kAlphaOnly = 0x8u;

// The clamp has to come before the shift: 300 becomes 255 and gives 0xFFFFFFFF, while unclamped it
// would lose its top bit and give alpha 0x2C. White(128) is 0x80FFFFFF.
uint32_t White(uint32_t uiAlpha)
{
    return (std::min(uiAlpha, 255u) << 24) | 0x00FFFFFFu;
}

// Truncates, so 0.5 gives 127. A negative or NaN factor fails the comparison and gives 0, which
// avoids an undefined float to unsigned conversion. A factor of 2 gives 510, which White then
// limits to 255.
uint32_t AlphaOf(float fFactor)
{
    const float f = 255.0f * fFactor;
    return f > 0.0f ? uint32_t(f) : 0u;
}

// Without an effects manager the switch counts as off.
bool BlurSwitchOn()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    return pSfx && pSfx->m_uiEnableBlur != 0;
}

OvMotionBlurOp Copy(OvNodeBase* pTarget)
{
    OvMotionBlurOp op;
    op.m_eKind = OvMotionBlurOp::COPY_SCREEN;
    op.m_pTarget = pTarget;
    return op;
}

// Rectangles are copied into the operation, so callers may pass loop locals that are gone by the
// time RunOps reads the list. A null rectangle leaves its flag false, and RunOps then passes null
// on to the blit.
OvMotionBlurOp Blit(OvNodeBase* pSource, OvNodeBase* pTarget, uint32_t uiColour, const OvBlitRect* pSourceRect = nullptr,
                    const OvBlitRect* pDestRect = nullptr)
{
    OvMotionBlurOp op;
    op.m_eKind = OvMotionBlurOp::BLIT;
    op.m_pSource = pSource;
    op.m_pTarget = pTarget;
    op.m_uiColour = uiColour;
    if (pSourceRect)
    {
        op.m_bSourceRect = true;
        op.m_SourceRect = *pSourceRect;
    }
    if (pDestRect)
    {
        op.m_bDestRect = true;
        op.m_DestRect = *pDestRect;
    }
    return op;
}

// Half a pixel of the render size in virtual units (0 for an unknown size).
OvBlitRect HalfPixel(uint32_t uiWidth, uint32_t uiHeight)
{
    // Callers use just the first two members, as an offset. For a width of 1280, x is
    // OV_SFX_SCREEN / 2560.
    return OvBlitRect{uiWidth ? OV_SFX_SCREEN / float(uiWidth) * 0.5f : 0.0f,
                      uiHeight ? OV_SFX_SCREEN / float(uiHeight) * 0.5f : 0.0f, 0.0f, 0.0f};
}

// The two pooled sources of types 1 and 2 (categories 0 and 1) at the render size
// reduced by the start level; false when the pool has either missing.
bool SourceTargets(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevel, OvNodeBase*& rpS1, OvNodeBase*& rpS2)
{
    // Both targets get the same reduced size: 1280 by 720 at level 1 gives 640 by 360. The clamp
    // also keeps the shift count below the width of the type.
    const uint32_t uiShift = std::min(uiLevel, OvSgMotionBlur::MAX_START_LEVEL);
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    rpS1 = pBackEnd->GetScreenTarget(0, uiWidth >> uiShift, uiHeight >> uiShift, 0);
    rpS2 = pBackEnd->GetScreenTarget(1, uiWidth >> uiShift, uiHeight >> uiShift, 0);
    return rpS1 && rpS2;
}

// Has no target because it draws onto the current frame. With the source rectangle left unset,
// RunOps maps the whole texture.
OvMotionBlurOp Composite(OvNodeBase* pSource, uint32_t uiColour, const OvBlitRect& rect)
{
    OvMotionBlurOp op;
    op.m_eKind = OvMotionBlurOp::COMPOSITE;
    op.m_pSource = pSource;
    op.m_uiColour = uiColour;
    op.m_bDestRect = true;
    op.m_DestRect = rect;
    return op;
}
}  // namespace

void OvDefMotionBlur::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
}

OvSgNode* OvDefMotionBlur::NewInstance() const
{
    return new OvSgMotionBlur;
}

// Handed out by reference so that PlanFeedback can flip the one value all instances share. It
// starts at 0, the phase that negates the displacement.
uint32_t& OvSgMotionBlur::JitterToggle()
{
    static uint32_t s_uiToggle = 0;
    return s_uiToggle;
}

OvSgMotionBlur::OvSgMotionBlur() = default;

OvSgMotionBlur::~OvSgMotionBlur()
{
    OvNodeBase::Release(m_pMask);
}

void OvSgMotionBlur::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // The icons belong to the class record, so they are set even when there is no attribute root
    // to fill.
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
    if (!pRoot)
        return;
    const OvAttributeType u32 = MakeAttributeType(ATTR_TYPE_U32);
    const OvAttributeType f32 = MakeAttributeType(ATTR_TYPE_F32);
    // The level actually used is clamped to MAX_START_LEVEL in the planners, not here.
    const OvAttributeType level = MakeAttributeType(0x200005u, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("BlurType", u32, &BlurType);
    pRoot->AddAttribute("BlurFactor", f32, &BlurFactor);
    pRoot->AddAttribute("StartLevel", level, &StartLevel);
    pRoot->AddAttribute("ExpansionStartLevel", level, &ExpansionStartLevel);
    pRoot->AddAttribute("InteraxialDisplacementX", f32, &InteraxialDisplacementX);
    pRoot->AddAttribute("InteraxialDisplacementY", f32, &InteraxialDisplacementY);
    pRoot->AddAttribute("ExpansionBlurFactor", f32, &ExpansionBlurFactor);
    pRoot->AddAttribute("ExpansionBlurCount", u32, &ExpansionBlurCount);
    pRoot->AddAttribute("ExpansionOffsetU", f32, &ExpansionOffsetU);
    pRoot->AddAttribute("ExpansionOffsetV", f32, &ExpansionOffsetV);
    pRoot->AddAttribute("ExpansionStepU", f32, &ExpansionStepU);
    pRoot->AddAttribute("ExpansionStepV", f32, &ExpansionStepV);
    pRoot->AddAttribute("Radius", f32, &Radius);
    pRoot->AddAttribute("BlurShakeLength", f32, &BlurShakeLength);
    pRoot->AddAttribute("BlurShakeSpeed", f32, &BlurShakeSpeed);
    pRoot->AddAttribute("blurMaskUidStr", MakeAttributeType(ATTR_TYPE_STRING), &blurMaskUidStr);
}

// Triggering again during a shake restarts it at full strength. With "Radius" at 0, PlanShake
// stops at its first test.
int OvSgMotionBlur::Trigger(OvMessage* pMessage)
{
    OvSgScreenEffect::Trigger(pMessage);
    m_fShakeRadius = Radius;
    m_fShakeTime = 0.0f;
    return 1;
}

// A negative length has no end time, so such a shake runs straight from the reset without a
// Trigger. Clearing the mask pointer after the release keeps the destructor from releasing it
// twice and makes GetMaskTexture look the name up again.
int OvSgMotionBlur::Reset(OvMessage* pMessage)
{
    OvSgScreenEffect::Reset(pMessage);
    m_fShakeRadius = BlurShakeLength < 0.0f ? Radius : 0.0f;
    m_fShakeTime = 0.0f;
    OvNodeBase::Release(m_pMask);
    m_pMask = nullptr;
    return 1;
}

// A failed lookup leaves the pointer null, so the next call tries again. Once a texture is held, a
// changed name has no effect until Reset.
OvNodeBase* OvSgMotionBlur::GetMaskTexture()
{
    if (m_pMask || blurMaskUidStr.IsEmpty())
        return m_pMask;
    if (OvTextureManager* pTextures = OvTextureManager::Get())
        m_pMask = pTextures->FindDefNodeByName(blurMaskUidStr.GetCString());
    return m_pMask;
}

void OvSgMotionBlur::Render()
{
    const OvSfxManager* pSfx = OvSfxManager::Get();
    if (OvSfxSkipSubmission(OV_SKIP_SWITCH | OV_SKIP_TEXTURES_OFF, pSfx ? &pSfx->m_uiEnableBlur : nullptr))
        return;
    GetMaskTexture();
    OvSfxSubmit(this, OV_QUEUE_PRE_POST_PROC);
}

// The switch is tested again because the queued entry is drawn later than it was submitted. When
// it is off, Plan does not run, so shake time and jitter phase stand still. Without an application
// the frame time is 0.
void OvSgMotionBlur::Draw(void*)
{
    if (!BlurSwitchOn() || OvSfxIsSuppressed(OvSfxDrawnWindow()))
        return;
    const OvApplicationInterface* pApp = OvGetApplication();
    RunOps(Plan(OvWindowManager::GetCurrentTargetWidth(), OvWindowManager::GetCurrentTargetHeight(),
             pApp ? pApp->GetFrameTime() : 0.0f));
}

// Call it once per drawn frame: a second call would flip the jitter again, advance the shake twice
// and find the restart flag already used up. An unknown type gives an empty list.
std::vector<OvMotionBlurOp> OvSgMotionBlur::Plan(uint32_t uiWidth, uint32_t uiHeight, float fDelta)
{
    std::vector<OvMotionBlurOp> ops;
    switch (BlurType)
    {
    case 0:
        PlanFeedback(ops, uiWidth, uiHeight);
        break;
    case 1:
        PlanExpansion(ops, uiWidth, uiHeight);
        break;
    case 2:
        PlanShake(ops, uiWidth, uiHeight, fDelta);
        break;
    default:
        break;
    }
    return ops;
}

// Draws the history over the frame, then stores the result as the new history, so older pictures
// fade geometrically. At factor 0.5 the last result weighs about a half, the one before it a
// quarter. A factor below 0.01 requests a restart, so that switching the blur on later does not
// show an old picture.
void OvSgMotionBlur::PlanFeedback(std::vector<OvMotionBlurOp>& rOps, uint32_t uiWidth, uint32_t uiHeight)
{
    const float f = BlurFactor;
    if (f < 0.01f)
    {
        m_uiRestart = 1;
        return;
    }
    if (f >= 1.0f)
        return;
    const uint32_t uiShift = std::min(StartLevel, MAX_START_LEVEL);
    OvNodeBase* pHistory = OvGetRenderBackEnd()->GetScreenTarget(2, uiWidth >> uiShift, uiHeight >> uiShift, 0);
    if (!pHistory)
        return;
    // The first pass after a restart blends the frame with itself, as the history holds nothing
    // usable yet.
    if (m_uiRestart)
    {
        rOps.push_back(Copy(pHistory));
        m_uiRestart = 0;
    }
    float dx = InteraxialDisplacementX;
    float dy = InteraxialDisplacementY;
    uint32_t& ruiToggle = JitterToggle();
    // A displacement of 2 thus alternates between -2 and +2 from one feedback pass to the next.
    if (ruiToggle == 0)
    {
        dx = -dx;
        dy = -dy;
    }
    ruiToggle = ruiToggle == 0 ? 1u : 0u;
    const OvBlitRect half = HalfPixel(uiWidth, uiHeight);
    const float hx = half.x;
    const float hy = half.y;
    OvMotionBlurOp composite =
        Composite(pHistory, White(AlphaOf(f)), OvBlitRect{dx - hx, dy - hy, OV_SFX_SCREEN, OV_SFX_SCREEN});
    // A screen copy holds the picture's bottom row first; drawn from the top of its
    // rows down, the history lands the right way up.
    composite.m_bSourceRect = true;
    composite.m_SourceRect = OvBlitRect{0.0f, 1.0f, 1.0f, -1.0f};
    rOps.push_back(composite);
    // This copy must follow the composite: it stores the blurred picture, and without that the
    // trail would be one frame long.
    rOps.push_back(Copy(pHistory));
}

void OvSgMotionBlur::PlanExpansion(std::vector<OvMotionBlurOp>& rOps, uint32_t uiWidth, uint32_t uiHeight)
{
    const float f = ExpansionBlurFactor;
    if (f < 0.01f)
        return;
    // The feedback history goes stale while this type draws. The flag is set before the targets
    // are fetched, so it holds even if the frame is skipped.
    m_uiRestart = 1;
    OvNodeBase* pS1 = nullptr;
    OvNodeBase* pS2 = nullptr;
    if (!SourceTargets(uiWidth, uiHeight, ExpansionStartLevel, pS1, pS2))
        return;
    pS1->SetName("Motion Blur, source 1");
    pS2->SetName("Motion Blur, source 2");
    rOps.push_back(Copy(pS1));
    rOps.push_back(Blit(pS1, pS2, 0xFFFFFFFFu));
    float u = ExpansionOffsetU;
    float v = ExpansionOffsetV;
    const uint32_t n = ExpansionBlurCount;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Insetting by u on both sides takes 2u off the width and keeps the rectangle centred.
        // With the default U values the insets run 5.5, 9.1, 12.7, 16.3 and 19.9, and each is
        // stretched over the whole target at about half strength.
        const OvBlitRect inner{u, v, OV_SFX_SCREEN - 2.0f * u, OV_SFX_SCREEN - 2.0f * v};
        rOps.push_back(Blit(pS1, pS2, White(128), &inner));
        // Feeds the result back as the next pass's source. The last pass skips it because the
        // composite reads pS2.
        if (i + 1 < n)
            rOps.push_back(Blit(pS2, pS1, 0xFFFFFFFFu));
        u += ExpansionStepU;
        v += ExpansionStepV;
    }
    const OvBlitRect half = HalfPixel(uiWidth, uiHeight);
    const float hx = half.x;
    const float hy = half.y;
    // The mask goes into the alpha of pS2 before the composite, which blends by that alpha, so the
    // blur fades where the mask is low.
    if (OvNodeBase* pMask = GetMaskTexture())
    {
        OvMotionBlurOp mask;
        mask.m_eKind = OvMotionBlurOp::MASK;
        mask.m_pSource = pMask;
        mask.m_pTarget = pS2;
        mask.m_bDestRect = true;
        // Starting at the far corner with negative sizes mirrors both axes, which amounts to the
        // half turn.
        mask.m_DestRect = OvBlitRect{OV_SFX_SCREEN + hx, OV_SFX_SCREEN + hy, -OV_SFX_SCREEN, -OV_SFX_SCREEN};
        rOps.push_back(mask);
    }
    rOps.push_back(Composite(pS2, White(AlphaOf(f)), OvBlitRect{-hx, -hy, OV_SFX_SCREEN, OV_SFX_SCREEN}));
}

void OvSgMotionBlur::PlanShake(std::vector<OvMotionBlurOp>& rOps, uint32_t uiWidth, uint32_t uiHeight, float fDelta)
{
    const float L = BlurShakeLength;
    // A length of 0 or less never times out. Once stopped, the radius stays 0 until Trigger, or
    // Reset with a negative length, sets it again.
    if (m_fShakeRadius <= 0.0f || (L > 0.0f && L < m_fShakeTime))
    {
        m_fShakeRadius = 0.0f;
        return;
    }
    m_uiRestart = 1;
    OvNodeBase* pS1 = nullptr;
    OvNodeBase* pS2 = nullptr;
    if (!SourceTargets(uiWidth, uiHeight, ExpansionStartLevel, pS1, pS2))
        return;
    rOps.push_back(Copy(pS1));
    rOps.push_back(Blit(pS1, pS2, 0xFFFFFFFFu));
    const uint32_t n = std::min(ExpansionBlurCount, SHAKE_ENTRIES);
    const OvBlitRect whole{0.0f, 0.0f, OV_SFX_SCREEN, OV_SFX_SCREEN};
    for (uint32_t i = 0; i < n; ++i)
    {
        // Angle 0 shifts the copy by (0, radius), angle 1.5 by about (0.997, 0.071) times the
        // radius.
        const float a = m_afShakeAngles[i];
        const OvBlitRect dest{std::sin(a) * m_fShakeRadius, std::cos(a) * m_fShakeRadius, OV_SFX_SCREEN,
                              OV_SFX_SCREEN};
        // The sign of the speed sets the direction, so some copies circle against the others.
        // Entry 1 turns by -1.5 x 0.2 = -0.3 radians a second at BlurShakeSpeed 1.
        m_afShakeAngles[i] += m_afShakeSpeeds[i] * m_afShakeFactors[i] * BlurShakeSpeed * fDelta;
        // The new radius applies from the next pass on. With "Radius" 10, length 1, count 5 and
        // time 0.5 it is 0.5 x 10 / 5 = 1. The count cannot be 0 inside this loop.
        if (L > 0.0f)
            m_fShakeRadius = (1.0f - m_fShakeTime / L) * Radius / float(ExpansionBlurCount);
        // Overwrites the attribute, which here serves as the composite's strength: a radius of 2
        // gives full alpha, 0.4 gives 102. The picture therefore fades only once the radius drops
        // below 1.
        ExpansionBlurFactor = std::min(m_fShakeRadius, 1.0f);
        rOps.push_back(Blit(pS1, pS2, White(128), &whole, &dest));
        if (i + 1 < n)
            rOps.push_back(Blit(pS2, pS1, 0xFFFFFFFFu));
    }
    m_fShakeTime += fDelta;
    const OvBlitRect half = HalfPixel(uiWidth, uiHeight);
    const float hx = half.x;
    const float hy = half.y;
    rOps.push_back(
        Composite(pS2, White(AlphaOf(ExpansionBlurFactor)), OvBlitRect{-hx, -hy, OV_SFX_SCREEN, OV_SFX_SCREEN}));
}

// Runs nothing unless both the blit manager and its material are there. The state Plan advanced
// stays advanced either way.
void OvSgMotionBlur::RunOps(const std::vector<OvMotionBlurOp>& rOps)
{
    OvBlitManager* pBlits = OvBlitManager::Get();
    auto* pMaterial = pBlits ? dynamic_cast<OvDefMaterialNode*>(pBlits->GetMaterial(1)) : nullptr;
    if (!pBlits || !pMaterial)
        return;
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    for (const OvMotionBlurOp& op : rOps)
    {
        switch (op.m_eKind)
        {
        case OvMotionBlurOp::COPY_SCREEN:
            // The back buffer's alpha holds what earlier blends left there; the copy
            // is drawn back by its alpha, so it is made opaque as the executor's copy is.
            pBackEnd->CopyScreenToTexture(op.m_pTarget);
            pBackEnd->FillTextureChannels(op.m_pTarget, kAlphaOnly, 0xFFFFFFFFu);
            break;
        case OvMotionBlurOp::BLIT:
            pBlits->CopyTexture(op.m_pTarget, op.m_pSource, op.m_bSourceRect ? &op.m_SourceRect : nullptr,
                                op.m_bDestRect ? &op.m_DestRect : nullptr, OvRGBA::FromWord(op.m_uiColour));
            break;
        case OvMotionBlurOp::MASK:
            pBlits->BlitTextureMasked(op.m_pSource, op.m_pTarget, kAlphaOnly, OV_BLEND_MULTIPLY,
                                      OvRGBA(255, 255, 255, 255),
                                      OvVector3(op.m_DestRect.x, op.m_DestRect.y, 0.0f), op.m_DestRect.w,
                                      op.m_DestRect.h, 0);
            break;
        case OvMotionBlurOp::COMPOSITE:
            pMaterial->SetTexture(dynamic_cast<OvDefTextureNode*>(op.m_pSource));
            // The material belongs to the blit manager and is shared, so the states this draw
            // relies on are set again for each composite.
            pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
            pMaterial->m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
            OvSfxSetBlend(pMaterial, OV_BLEND_OVER);
            pBlits->DrawMaterialQuad(pMaterial, OvRGBA::FromWord(op.m_uiColour),
                                     OvVector3(op.m_DestRect.x, op.m_DestRect.y, 0.0f), op.m_DestRect.w,
                                     op.m_DestRect.h,
                                     op.m_bSourceRect ? op.m_SourceRect : OvBlitRect{0.0f, 0.0f, 1.0f, 1.0f});
            // Keeps the shared material from pointing at a pooled target after the draw.
            pMaterial->SetTexture(nullptr);
            break;
        }
    }
}
