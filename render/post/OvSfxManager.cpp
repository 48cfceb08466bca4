/*
 * Holds what the screen effects share: default materials, a default glow and output scaler, and
 * the bloom, glow and accumulation render targets. CreateRuntimeData builds the materials and
 * nodes, while a target is made by EnsureTarget at the first Begin call that needs it. Drawing
 * into a target goes between Begin and its matching End; both repeat the same window test, so the
 * drawn window must not change in between. Bloom and glow start from black each time, but the
 * accumulation picture is carried over, faded at Begin and smoothed at End.
 */
#include "render/post/OvSfxManager.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvMenu.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLContext.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "render/post/OvScreenEffect.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgGlow.h"
#include "render/post/OvSgOutputScaler.h"
#include "runtime/OvApp.h"

OvNodeBase* OvSfxManager::s_pInstance = nullptr;
OV_RTTI OvSfxManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvSfxManager", &OvManagerBase::s_Rtti, OvMakeClassId("OVSX"), 0,
                             0x94, &OvSfxManager::s_pInstance, &OvNewObject<OvSfxManager>);

namespace
{
constexpr uint32_t kSize = OV_SFX_DEFAULT_TEXTURE_SIZE;
constexpr uint32_t kFormatARGB8888 = 1;
constexpr uint32_t kAllChannels = 0xFu;
constexpr uint32_t kColourChannels = 0x7u;
constexpr uint32_t kSamplerBits6To9 = 0x3C0u;
const OvRGBA kOpaqueBlack(0, 0, 0, 255);

// The material state words of the defaults.
constexpr uint32_t kBaseState = 0x849C65u;
constexpr uint32_t kWriteRGB = 0x1Cu;   // write red, green, blue; alpha reference 0
constexpr uint32_t kAlways = 7;

// One alpha value per column: full in the two middle columns and 0 at both edges, so the sides of
// a strip fade out softly.
constexpr uint8_t kLightningAlpha[kSize] = {0, 17, 34, 68, 102, 136, 221, 255, 255, 221, 136, 102, 68, 34, 17, 0};
// Rows 1, 4 and 7 of the dot (rows below 8 mirror the ones above).
constexpr uint8_t kDotRow1[kSize] = {0, 0, 0, 0, 5, 11, 15, 16, 16, 15, 11, 5, 0, 0, 0, 0};
constexpr uint8_t kDotRow4[kSize] = {0, 7, 19, 42, 72, 102, 127, 136, 137, 127, 102, 73, 42, 20, 6, 0};
constexpr uint8_t kDotRow7[kSize] = {0, 17, 42, 83, 136, 193, 239, 255, 255, 240, 193, 136, 83, 42, 16, 0};

// Integer mix, rounded down: Between(16, 136, 1, 3) is (16 * 2 + 136 * 1) / 3 = 56. uiSteps must
// not be 0, and uiStep must not exceed it or the unsigned difference wraps.
uint8_t Between(uint8_t ucFrom, uint8_t ucTo, uint32_t uiStep, uint32_t uiSteps)
{
    return uint8_t((uint32_t(ucFrom) * (uiSteps - uiStep) + uint32_t(ucTo) * uiStep) / uiSteps);
}

// The negated comparison also sends NaN to 0, which a plain "less than" test would let through to
// an undefined conversion. 12.7 gives 12 and 300.0 gives 255.
uint8_t ClampChannel(float fValue)
{
    // A long frame must take the whole channel away, not a wrapped remainder.
    if (!(fValue > 0.0f))
        return 0;
    return fValue >= 255.0f ? 255 : uint8_t(fValue);
}

// Clears before it sets, so a bit named in both masks ends up set.
void SetState(OvDefMaterialNode* pMaterial, uint32_t uiSet, uint32_t uiClear)
{
    pMaterial->m_BasicState_m_uiState = (pMaterial->m_BasicState_m_uiState & ~uiClear) | uiSet;
}

// The texels live on the stack only for the duration of the call. The caller must release the
// returned texture and must expect null.
OvDefTextureNode* CreateDefaultTexture(const char* pcName, void (*pfnPixels)(OvRGBA*))
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    if (!pTextures)
        return nullptr;
    OvRGBA aTexels[kSize * kSize];
    pfnPixels(aTexels);
    return pTextures->CreateTexture(pcName, kSize, kSize, kFormatARGB8888, 0, aTexels, nullptr);
}
}  // namespace

// The amount taken off the trails in one frame, with decay given on the 0 to 255 scale. Red, green
// and blue grow with the elapsed time up to the cap, while alpha is passed on unscaled. A zero or
// negative delta counts as strength 1, so a decay.r of 10 then takes away 10 and the trails fade
// even while the clock stands still.
OvRGBA OvSfxFadeColour(float fDelta, const OvfRGBA& decay)
{
    const float fStrength = fDelta > 0.0f ? std::min(fDelta * OV_SFX_FADE_RATE, OV_SFX_FADE_CAP) : 1.0f;
    return OvRGBA(ClampChannel(fStrength * decay.r), ClampChannel(fStrength * decay.g),
                  ClampChannel(fStrength * decay.b), ClampChannel(decay.a));
}

// The shape is in alpha alone; the colour is white throughout, so a tint can come entirely from
// the drawing side.
void OvSfxLightningPixels(OvRGBA* pTexels)
{
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            pTexels[y * kSize + x] = OvRGBA(255, 255, 255, kLightningAlpha[x]);
}

// Only three rows are stored and the others are mixed from the two nearest. Row 2 lies one third
// of the way from row 1 to row 4, row 6 two thirds of the way from row 4 to row 7, and row 0 is
// empty.
void OvSfxDotPixels(OvRGBA* pTexels)
{
    for (uint32_t y = 0; y < kSize; ++y)
    {
        // With 16 rows, y = 8 reads row 7 and y = 15 reads row 0.
        const uint32_t uiRow = y < kSize / 2 ? y : kSize - 1 - y;
        for (uint32_t x = 0; x < kSize; ++x)
        {
            uint8_t uc = 0;
            if (uiRow == 0)
                uc = 0;
            else if (uiRow <= 4)
                uc = Between(kDotRow1[x], kDotRow4[x], uiRow - 1, 3);
            else
                uc = Between(kDotRow4[x], kDotRow7[x], uiRow - 4, 3);
            pTexels[y * kSize + x] = OvRGBA(uc, uc, uc, uc);
        }
    }
}

// Gives null both when no instance is registered and when the registered object is of another
// class.
OvSfxManager* OvSfxManager::Get()
{
    return dynamic_cast<OvSfxManager*>(s_pInstance);
}

OvSfxManager::OvSfxManager()
{
    SetName("OvSfxManager");
    m_iPriority = -910;
    // Addresses are published rather than values, so readers see later changes of the switches and
    // the glow node that CreateRuntimeData makes afterwards.
    m_Published = OvEffectsManagerFields{&m_uiEnableBloom, &m_uiEnableAccumulation, &m_pDefaultGlow};
    OvSetEffectsManagerFields(&m_Published);
    OvSetEffectsTargetServices(this);
    OvGLAddContextListener(&OvSfxManager::ContextReplaced, this);
}

OvSfxManager::~OvSfxManager()
{
    // The listener goes first, so a context change cannot call back into a manager that is being
    // torn down.
    OvGLRemoveContextListener(&OvSfxManager::ContextReplaced, this);
    ReleaseAll();
    // ReleaseAll does not cover the glow texture, so it is released here.
    OvSfxReleaseField(m_pGlowTexture);
    // Withdrawn only while it is still this manager's, so a manager that has published itself
    // since keeps its entry. The target services below follow the same rule.
    if (OvGetEffectsManagerFields() == &m_Published)
        OvSetEffectsManagerFields(nullptr);
    if (OvGetEffectsTargetServices() == this)
        OvSetEffectsTargetServices(nullptr);
}

// The screen targets were made at the old context's size and hold its
// pictures: they are made again, cleared, at the next frame that needs them.
void OvSfxManager::ContextReplaced(void* pUser)
{
    auto* pManager = static_cast<OvSfxManager*>(pUser);
    OvSfxReleaseField(pManager->m_pBloomTexture);
    OvSfxReleaseField(pManager->m_pAccumulateTexture);
    OvSfxReleaseField(pManager->m_pGlowTexture);
}

// The attributes and the menu are independent halves: a null root skips only the first, a null
// menu only the second. The icon and category are written to the class record in either case.
void OvSfxManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
    s_Rtti.m_pcCategory = "Sfx";
    // The exact-class test means an object of a derived class gets none of these attributes from
    // here.
    if (pRoot && GetRtti() == &s_Rtti)
    {
        // The switches carry the not-saved flag, unlike AccumulateSmoothPasses and AccumulateDecay
        // further down.
        const OvAttributeType u32 = MakeAttributeType(ATTR_TYPE_U32 | ATTR_NOT_SAVED, 0, 0xFFFFFFFFu);
        const OvAttributeType group = MakeAttributeType(ATTR_KIND_GROUP_HEADER | ATTR_NOT_SAVED);
        pRoot->AddAttribute("m_uiEnableAdaptiveGamma", u32, &m_uiEnableAdaptiveGamma);
        pRoot->AddAttribute("m_uiEnableBloom", u32, &m_uiEnableBloom);
        pRoot->AddAttribute("m_uiEnableEmotionFilter", u32, &m_uiEnableEmotionFilter);
        pRoot->AddAttribute("m_uiEnableBlur", u32, &m_uiEnableBlur);
        pRoot->AddAttribute("m_uiEnableAdaptiveBloom", u32, &m_uiEnableAdaptiveBloom);
        pRoot->AddAttribute("Accumulate Attributes", group, nullptr, 0);
        if (OvAttribute* pPasses = pRoot->AddAttribute("AccumulateSmoothPasses", MakeAttributeType(ATTR_TYPE_U32),
                                                       &AccumulateSmoothPasses))
        {
            pPasses->m_Type.m_Min = 0;
            pPasses->m_Type.m_Max = 0;
        }
        pRoot->AddAttribute("Accumulate Attributes", group, nullptr, 0);
        pRoot->AddAttribute("AccumulateDecay", MakeAttributeType(ATTR_TYPE_FRGBA), &AccumulateDecay);
    }
    if (!pMenu)
        return;
    struct Entry
    {
        const char* m_pcLabel;
        // Four letters and the terminating zero. The code must match the id in the class record of
        // the node to be made, as OXMB does for OvDefMotionBlur.
        char m_acCode[5];
    };
    static const Entry s_aWorld[] = {
        {"Add Lightning Node", "OXLS"}, {"Add Branched Lightning Node", "OXLB"}, {"Add Spline Lightning Node", "OXLP"},
        {"Add Placer Node", "OXPP"},    {"Add Lens Flare Node", "OXLF"},        {"Add Spline Strip", "OXAS"},
        {"Add Tracer", "OXTR"},         {"Add Spline Tracer", "OXST"},          {"Add Fountain", "OXFT"},
    };
    static const Entry s_aPost[] = {
        {"Add Bloom Node", "OXBB"},        {"Add Bloom Luminance Filter Node", "OXBF"},
        {"Add Motion-Blur Node", "OXMB"},  {"Add Depth-of-Field Node", "ODOD"},
        {"Add Filter Node", "OXFD"},       {"Add Screen Flash Node", "OXSF"},
        {"Add HeatHaze Node", "OXHH"},     {"Add TV Fx Node", "OXTV"},
        {"Add Car Fx Node", "OCFX"},       {"Add GammaRampNode", "OXGI"},
        {"Add FilterOverlay", "OFOD"},
    };
    static const Entry s_aUtilities[] = {{"Add ProjectionPaintNode", "OPPN"}};
    OvMenuEntry* pSfx = AddMenuEntry(pMenu->GetRoot(), "Sfx Menu", 0, 0, 0, 0, 0);
    auto AddSubMenu = [pSfx](const char* pcLabel, const Entry* pEntries, size_t uiCount) {
        OvMenuEntry* pSub = AddMenuEntry(pSfx, pcLabel, 0, 0, 0, 0, 0);
        for (size_t i = 0; i < uiCount; ++i)
            AddMenuEntry(pSub, pEntries[i].m_pcLabel, 1, 1, 1, OvMakeClassId(pEntries[i].m_acCode), 0);
    };
    AddSubMenu("World Fx", s_aWorld, std::size(s_aWorld));
    AddSubMenu("Post Processing Fx", s_aPost, std::size(s_aPost));
    AddSubMenu("Fx Utilities", s_aUtilities, std::size(s_aUtilities));
}

// Each part is built only while its field is null, so a repeated call does not build it twice.
// Without an application the glow stays null, and the result is 1 all the same.
int OvSfxManager::CreateRuntimeData()
{
    CreateDefaultMaterials();
    if (!m_pDefaultOutputScaler)
    {
        m_pDefaultOutputScaler = new OvSgOutputScaler;
        // Takes the reference that ReleaseAll later gives back.
        m_pDefaultOutputScaler->AddRef();
    }
    if (!m_pDefaultGlow)
        if (OvApp* pApp = OvGetApp())
            m_pDefaultGlow = pApp->CreateNodeByClassName(OvString("OvSgGlow"), 1);
    return 1;
}

// The lightning material, made first, marks the whole set as built, and later calls return at
// once. If a texture cannot be made, the lightning material is left without a stage and the dot
// material stays null, so users of either must allow for that.
void OvSfxManager::CreateDefaultMaterials()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    if (!pMaterials || m_pLightningMaterial)
        return;

    m_pLightningMaterial = pMaterials->CreateMaterial();
    m_pLightningMaterial->SetName("Ov_SfxDefaultMaterial_Lightning");
    m_pLightningMaterial->m_BasicState_m_uiState = kBaseState;
    // With depth writing off, a strip does not hide what is drawn later behind it.
    SetState(m_pLightningMaterial, OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST, OV_MS_DEPTH_WRITE);
    OvSfxSetBlend(m_pLightningMaterial, OV_BLEND_ADD);
    m_pLightningMaterial->m_BasicState_m_uiState1 = kWriteRGB;
    // Passing the key's own list bit keeps the material in its current program table and changes
    // only the index.
    OvSfxSetProgram(m_pLightningMaterial, m_pLightningMaterial->m_Key.GetListBit(), 3);

    if (OvDefTextureNode* pLightning = CreateDefaultTexture("Ov_SfxDefualtTexture_Lightning", &OvSfxLightningPixels))
    {
        m_pLightningMaterial->m_BasicState_m_uiState1 |= OV_MS1_BLOOM;
        m_pLightningMaterial->AddStage();
        m_pLightningMaterial->SetTexture(pLightning);
        // Drops the reference from creation now that the material has the texture; the dot texture
        // below is handled the same way.
        OvNodeBase::Release(pLightning);
    }

    if (OvDefTextureNode* pDot = CreateDefaultTexture("Ov_SfxDefaultTexture_Dot", &OvSfxDotPixels))
    {
        m_pDotMaterial = pMaterials->CreateMaterial();
        m_pDotMaterial->m_BasicState_m_uiState = kBaseState;
        SetState(m_pDotMaterial, OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST, 0);
        OvSfxSetBlend(m_pDotMaterial, OV_BLEND_ADD);
        m_pDotMaterial->m_BasicState_m_uiState1 = kWriteRGB;
        OvSfxSetProgram(m_pDotMaterial, m_pDotMaterial->m_Key.GetListBit(), 3);
        m_pDotMaterial->SetName("Ov_SfxDefaultMaterial_Dot");
        m_pDotMaterial->AddStage();
        m_pDotMaterial->SetTexture(pDot);
        OvNodeBase::Release(pDot);
    }

    m_pFadeMaterial = pMaterials->CreateMaterial();
    m_pFadeMaterial->AddStage();
    // Alpha and depth comparisons are both set to always pass, so the fade quad reaches every
    // pixel whatever its alpha or the depth buffer holds.
    m_pFadeMaterial->SetStateBits(OV_MS_ALPHA_FUNC_SHIFT, 3, kAlways);
    SetState(m_pFadeMaterial, OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST, OV_MS_DEPTH_WRITE);
    // Only a starting value: FadeAccumulateTexture switches to OV_BLEND_SUB before it draws.
    OvSfxSetBlend(m_pFadeMaterial, OV_BLEND_OVER);
    m_pFadeMaterial->SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kAlways);
    OvSfxSetProgram(m_pFadeMaterial, m_pFadeMaterial->m_Key.GetListBit(), OV_GENERAL_PROGRAM_2D);

    m_pAccumulateMaterial = pMaterials->CreateMaterial();
    m_pAccumulateMaterial->AddStage();
    SetState(m_pAccumulateMaterial, OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST, OV_MS_DEPTH_WRITE);
    OvSfxSetBlend(m_pAccumulateMaterial, OV_BLEND_ADD_NO_ALPHA);
    m_pAccumulateMaterial->SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kAlways);
    OvSfxSetProgram(m_pAccumulateMaterial, m_pAccumulateMaterial->m_Key.GetListBit(), OV_GENERAL_PROGRAM_2D);
}

void OvSfxManager::DeleteRuntimeData()
{
    ReleaseAll();
    OvManagerBase::DeleteRuntimeData();
}

// Runs from DeleteRuntimeData and again from the destructor, so it relies on OvSfxReleaseField
// leaving a released field null.
void OvSfxManager::ReleaseAll()
{
    OvSfxReleaseField(m_pBloomTexture);
    OvSfxReleaseField(m_pAccumulateTexture);
    OvSfxReleaseField(m_pFadeMaterial);
    OvSfxReleaseField(m_pAccumulateMaterial);
    OvSfxReleaseField(m_pLightningMaterial);
    OvSfxReleaseField(m_pDotMaterial);
    OvSfxReleaseField(m_pDefaultOutputScaler);
    OvSfxReleaseField(m_pDefaultGlow);
}

bool OvSfxManager::DrawnWindowTakesEffects()
{
    return !OvSfxIsSuppressed(OvSfxDrawnWindow());
}

// Keeps the present target unless it is missing, a rebuild was requested, or bCheckSize is set and
// the size no longer matches. A 1280x720 target under a 1920x1080 window is thus rebuilt with the
// check and kept without it. On failure rpTarget is null, so callers must test it.
void OvSfxManager::EnsureTarget(OvDefRenderTargetTextureNode*& rpTarget, uint32_t& ruiRecreate, bool bCheckSize,
                                const char* pcTextureName, const char* pcNodeName)
{
    const uint32_t uiWidth = OvWindowManager::GetCurrentTargetWidth();
    const uint32_t uiHeight = OvWindowManager::GetCurrentTargetHeight();
    if (rpTarget && ruiRecreate == 0)
    {
        const OvResTexture* pResource = rpTarget->GetResource();
        if (!bCheckSize || (pResource && pResource->m_uiWidth == uiWidth && pResource->m_uiHeight == uiHeight))
            return;
    }
    // The request is used up before the attempt. If creation fails, the null target is enough to
    // make the next call try again.
    ruiRecreate = 0;
    OvSfxReleaseField(rpTarget);
    OvTextureManager* pTextures = OvTextureManager::Get();
    OvDefTextureNode* pTexture =
        pTextures ? pTextures->CreateTexture(pcTextureName, uiWidth, uiHeight, OV_SFX_TARGET_FORMAT, 0, nullptr, nullptr)
                  : nullptr;
    rpTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
    if (!rpTarget)
    {
        // A texture that is not a render target cannot be used here, so its reference is given
        // back.
        if (pTexture)
            OvNodeBase::Release(pTexture);
        return;
    }
    rpTarget->SetName(pcNodeName);
    rpTarget->m_uiSamplerFlags &= ~kSamplerBits6To9;
    // The first clear matters most for accumulation, whose Begin never clears: without it the
    // trails would start from whatever the new texture happened to hold.
    rpTarget->BeginRender(1);
    rpTarget->Clear(1, kOpaqueBlack);
    rpTarget->EndRender();
}

// Leaves the target open for drawing. When the window takes no effects or the target cannot be
// made, nothing is opened, and EndScreenTarget skips its part by the same two tests.
void OvSfxManager::BeginScreenTarget(OvDefRenderTargetTextureNode*& rpTarget, uint32_t& ruiRecreate,
                                     const char* pcTextureName, const char* pcNodeName, bool bAllChannels)
{
    if (!DrawnWindowTakesEffects())
        return;
    EnsureTarget(rpTarget, ruiRecreate, true, pcTextureName, pcNodeName);
    if (!rpTarget)
        return;
    rpTarget->BeginRender(1);
    // The colour mask also limits clears, so it has to be opened before Clear for alpha to be
    // reset too.
    if (bAllChannels)
        SetGLColourMask(kAllChannels);
    rpTarget->Clear(1, kOpaqueBlack);
}

void OvSfxManager::EndScreenTarget(OvDefRenderTargetTextureNode* pTarget)
{
    if (DrawnWindowTakesEffects() && pTarget)
        pTarget->EndRender();
}

void OvSfxManager::BeginBloomTexture()
{
    BeginScreenTarget(m_pBloomTexture, m_uiRecreateBloom, "Bloom", "OvBloomTexture", false);
}

void OvSfxManager::EndBloomTexture()
{
    EndScreenTarget(m_pBloomTexture);
}

void OvSfxManager::BeginGlowTexture()
{
    BeginScreenTarget(m_pGlowTexture, m_uiRecreateGlow, "Glow", "OvGlowTexture", true);
}

void OvSfxManager::EndGlowTexture()
{
    EndScreenTarget(m_pGlowTexture);
}

// The size is not checked here, so the trails outlive a change of window size; only a requested
// rebuild or a lost target starts them afresh. The picture is dimmed instead of cleared, which is
// what leaves a trail behind moving things.
void OvSfxManager::BeginAccumulateTexture()
{
    if (m_uiEnableAccumulation == 0 || !DrawnWindowTakesEffects())
        return;
    EnsureTarget(m_pAccumulateTexture, m_uiRecreateAccumulate, false, "Accumulate", "OvAccumulateTexture");
    if (!m_pAccumulateTexture)
        return;
    m_pAccumulateTexture->BeginRender(1);
    FadeAccumulateTexture();
}

// Draws one quad that subtracts the fade colour from the open target. Without the material or the
// blit manager the old picture stays at full strength for this frame.
void OvSfxManager::FadeAccumulateTexture()
{
    OvBlitManager* pBlits = OvBlitManager::Get();
    OvTextureManager* pTextures = OvTextureManager::Get();
    if (!m_pFadeMaterial || !pBlits)
        return;
    // With a plain white texture, the quad's own colour alone decides how much is subtracted.
    m_pFadeMaterial->SetTexture(pTextures ? pTextures->GetNullWhite() : nullptr);
    OvSfxSetBlend(m_pFadeMaterial, OV_BLEND_SUB);
    m_pFadeMaterial->Apply();
    const OvRGBA colour = OvSfxFadeColour(OvSgNode::GetClockDeltaTime(), AccumulateDecay);
    // Alpha is masked out so the fade leaves the target's alpha as it was. The mask is global GL
    // state, so it is opened again after the quad for whatever draws next.
    SetGLColourMask(kColourChannels);
    // The quad is given in virtual screen units, so it covers the target at any size.
    pBlits->DrawRect(colour, OvVector3(0.0f, 0.0f, 0.0f), OV_SFX_SCREEN, OV_SFX_SCREEN);
    SetGLColourMask(kAllChannels);
}

// Tests the same conditions as BeginAccumulateTexture, so the switch must not change between the
// two or the target would be left open. The target is closed before smoothing starts to work on
// it.
void OvSfxManager::EndAccumulateTexture()
{
    if (m_uiEnableAccumulation == 0 || !DrawnWindowTakesEffects() || !m_pAccumulateTexture)
        return;
    m_pAccumulateTexture->EndRender();
    SmoothAccumulateTexture();
}

// The caller must have checked that the accumulation target exists. The scratch target is asked
// for at a quarter of its width, for example 1280 >> 2 = 320; without one the picture is left
// unsmoothed.
void OvSfxManager::SmoothAccumulateTexture()
{
    const OvResTexture* pResource = m_pAccumulateTexture->GetResource();
    const uint32_t uiWidth = pResource ? pResource->m_uiWidth : 0;
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    OvNodeBase* pScratch = pBackEnd->GetScreenTarget(OV_SFX_SMOOTH_CATEGORY, uiWidth >> 2, 0, 0);
    if (pScratch)
        pBackEnd->SmoothTexture(m_pAccumulateTexture, pScratch, AccumulateSmoothPasses);
}

// Never creates the target: if there is none, there is no trail to remove.
void OvSfxManager::ClearAccumulateTexture()
{
    // Cleared whatever the switch says: a trail left from before the switch went
    // off must not come back when it goes on again.
    if (!DrawnWindowTakesEffects() || !m_pAccumulateTexture)
        return;
    m_pAccumulateTexture->BeginRender(1);
    m_pAccumulateTexture->Clear(1, kOpaqueBlack);
    m_pAccumulateTexture->EndRender();
}

// A null node or one of another class is ignored, because the cast then yields null.
void OvSfxManager::CompositeGlowTexture(OvNodeBase* pGlowNode)
{
    if (auto* pGlow = dynamic_cast<OvSgGlow*>(pGlowNode))
        pGlow->CompositeGlowTexture();
}
