/*
 * Adapts the display's gamma ramp to the brightness of the picture. Draw runs one step of a
 * three-step cycle per call: render a small luminance copy of the frame, read it back as a
 * histogram and move the black, white and middle points towards the measured ones, then build a
 * ramp from those points and pass it to the window manager. The steps must stay in this order,
 * since each uses what the one before left behind. The step counter and the ramp are shared by all
 * instances, while the histogram and the points belong to each instance.
 */
#include "render/post/OvSgGammaCorrection.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvVector4.h"
#include "platform/OvInputDevice.h"
#include "render/OvRenderBackEnd.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvMaterialUserData.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefGammaCorrection::s_Rtti(OV_CLASS_KIND_NODE, "OvDefGammaCorrection", &OvDefNode::s_Rtti,
                                     OvMakeClassId("OXGI"), 0, sizeof(OvDefGammaCorrection),
                                     &OvSfxManager::s_pInstance, &OvNewObject<OvDefGammaCorrection>);
OV_RTTI OvSgGammaCorrection::s_Rtti(OV_CLASS_KIND_NODE, "OvSgGammaCorrection", &OvSgNode::s_Rtti,
                                    OvMakeClassId("OXGi"), 0, sizeof(OvSgGammaCorrection), &OvSfxManager::s_pInstance,
                                    &OvNewObject<OvSgGammaCorrection>);

namespace
{
constexpr float kInv255 = 0.003921569f;
// A measured point within 0.01 of the current one counts as reached, which keeps small changes in
// the picture from moving the ramp.
constexpr float kTolerance = 0.01f;
// Largest move of a point per adaptation at a rate of 1; the rates scale it.
constexpr float kStep = 0.05f;
constexpr uint32_t kAlphaChannel = 0x8u;
constexpr uint32_t kClearColour = 1u;
constexpr uint32_t kGraphBackground = 0x10808080u;
constexpr uint32_t kRed = 0x80800000u;
constexpr uint32_t kGreen = 0x80008000u;
constexpr uint32_t kBlue = 0x80000080u;

// The debug manager with a graph's box filled; null without one.
OvDebugManager* GraphBox(float fX0, float fY0, float fX1, float fY1)
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (pDebug)
    {
        const float afRect[4] = {fX0, fY0, fX1 - fX0, fY1 - fY0};
        pDebug->FillRectColours(afRect, kGraphBackground, kGraphBackground, kGraphBackground, kGraphBackground);
    }
    return pDebug;
}

const OvSfxManager* Sfx()
{
    return OvSfxManager::Get();
}

bool GammaSwitchOn()
{
    // Without an effects manager the switch counts as off, so the effect does nothing.
    const OvSfxManager* pSfx = Sfx();
    return pSfx && pSfx->m_uiEnableAdaptiveGamma != 0;
}
}  // namespace

void OvDefGammaCorrection::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
}

OvSgNode* OvDefGammaCorrection::NewInstance() const
{
    return new OvSgGammaCorrection;
}

void OvDefGammaCorrection::AfterInstantiate(OvSgNode* pInstance)
{
    pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

uint32_t& OvSgGammaCorrection::CycleStep()
{
    // A function static, so two instances drawn in one frame advance the same cycle by two steps.
    static uint32_t s_uiStep = 0;
    return s_uiStep;
}

uint16_t (&OvSgGammaCorrection::Ramp())[3][256]
{
    // Holds zeros until the first BuildGammaRamp; DrawRampGraph reads the same table.
    static uint16_t s_auiRamp[3][256] = {};
    return s_auiRamp;
}

OvSgGammaCorrection::OvSgGammaCorrection()
{
    SetName("OvSgGammaCorrection");
}

OvSgGammaCorrection::~OvSgGammaCorrection()
{
    OvNodeBase::Release(m_pMaterial);
}

void OvSgGammaCorrection::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
    if (!pRoot)
        return;
    pRoot->AddAttribute("MinBlackPointRange", MakeAttributeType(ATTR_TYPE_F32), &MinBlackPointRange);
    pRoot->AddAttribute("MinWhitePointRange", MakeAttributeType(ATTR_TYPE_F32), &MinWhitePointRange);
}

int OvSgGammaCorrection::CreateRuntimeData()
{
    if (!OvSgScreenEffect::CreateRuntimeData())
        return 0;
    OvDefMaterialNode* pMaterial = OvSfxCreateMaterial();
    // The replacement is created before the old material is released. If creation fails the call
    // still returns 1, and Capture then leaves early because m_pMaterial is null.
    OvNodeBase::Release(m_pMaterial);
    m_pMaterial = pMaterial;
    if (!m_pMaterial)
        return 1;
    OvSfxSetProgram(m_pMaterial, m_pMaterial->m_Key.GetListBit(), OV_GENERAL_PROGRAM_2D);
    m_pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    m_pMaterial->m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
    OvSfxSetBlend(m_pMaterial, OV_BLEND_OVER);
    // Both banks hold the capture's constants, so every capture sees the same ones:
    // texel offsets of the 64 by 64 picture and the luminance weights.
    const OvVector4 offsets(1.0f / 64.0f, 1.0f / 64.0f, 0.0f, 0.0f);
    const OvVector4 weights(0.3f, 0.59f, 0.11f, 0.0f);
    m_pMaterial->m_FragmentUserData.emplace_back(0, offsets, offsets);
    m_pMaterial->m_FragmentUserData.emplace_back(1, weights, weights);
    return 1;
}

void OvSgGammaCorrection::DeleteRuntimeData()
{
    OvNodeBase::Release(m_pMaterial);
    // Cleared so that the destructor does not release the same reference a second time.
    m_pMaterial = nullptr;
    OvSgScreenEffect::DeleteRuntimeData();
}

bool OvSgGammaCorrection::KeyHeld(uint32_t uiUsage)
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvInputDevice* pKeyboard = pWindows ? pWindows->GetDebugKeyboard() : nullptr;
    // A missing window manager or keyboard reads as a key that is not held.
    return pKeyboard && pKeyboard->IsHeld(uiUsage) != 0;
}

void OvSgGammaCorrection::Render()
{
    if (!GammaSwitchOn())
        return;
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // In a window nothing is queued, so the cycle does not advance through this node.
    if (!pWindows || pWindows->IsWindowed())
        return;
    OvSfxSubmit(this, OV_QUEUE_POST_PROC);
}

void OvSgGammaCorrection::Draw(void*)
{
    // Tested again at draw time. Returning here leaves the step untouched, so the cycle later
    // resumes where it stopped.
    if (!GammaSwitchOn() || OvSfxIsSuppressed(OvSfxDrawnWindow()))
        return;
    uint32_t& ruiStep = CycleStep();
    switch (ruiStep)
    {
    case 0:
        Capture();
        ruiStep = 1;
        break;
    case 1:
        // When the read fails the points keep their values, and the next step rebuilds the ramp
        // from them. The cycle moves on either way, so a failed read is retried only after a new
        // capture.
        if (AnalyseHistogram())
            Adapt();
        ruiStep = 2;
        break;
    default:
        BuildGammaRamp();
        ruiStep = 0;
        break;
    }
}

void OvSgGammaCorrection::Capture()
{
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    OvNodeBase* pCapture = pBackEnd->GetScreenTarget(CAPTURE_CATEGORY, CAPTURE_SIZE, 0, 0);
    auto* pLuminance =
        dynamic_cast<OvDefRenderTargetTextureNode*>(pBackEnd->GetScreenTarget(LUMINANCE_CATEGORY, CAPTURE_SIZE, 0, 0));
    auto* pCaptureTexture = dynamic_cast<OvDefTextureNode*>(pCapture);
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (!pCaptureTexture || !pLuminance || !m_pMaterial || !pBlits)
        return;
    pBackEnd->CopyScreenToTexture(pCapture);
    pBackEnd->FillTextureChannels(pCapture, kAlphaChannel, 0xFFFFFFFFu);
    m_pMaterial->SetTexture(pCaptureTexture);
    // With blending off, the target receives the program's output itself and not a mix with the
    // white it was cleared to. CreateRuntimeData turned these states on, so they have to be
    // cleared before Apply.
    m_pMaterial->m_BasicState_m_uiState &= ~(OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST);
    OvSfxSetBlend(m_pMaterial, OV_BLEND_OVER_NO_ALPHA);
    OvSfxSetProgram(m_pMaterial, OV_SHADER_CUSTOM_LIST, LUMINANCE_PROGRAM);
    pLuminance->BeginRender(0);
    pLuminance->Clear(kClearColour, OvRGBA(255, 255, 255, 255));
    m_pMaterial->Apply();
    pBlits->DrawRect(OvRGBA(0, 255, 255, 255), OvVector3(0.0f, 0.0f, 0.0f), OV_SFX_SCREEN, OV_SFX_SCREEN);
    pLuminance->EndRender();
    // Detaches the capture texture once the pass is done, so the material does not keep it set
    // between cycles.
    m_pMaterial->SetTexture(nullptr);
}

bool OvSgGammaCorrection::AnalyseHistogram()
{
    // Cleared before anything can fail, so after a failed read the debug graph shows an empty
    // histogram and not an old one.
    std::fill(std::begin(m_afHistogram), std::end(m_afHistogram), 0.0f);
    m_fMeasuredBlack = m_fMeasuredWhite = m_fMeasuredMean = 0.0f;
    auto* pLuminance = dynamic_cast<OvDefTextureNode*>(
        OvGetRenderBackEnd()->GetScreenTarget(LUMINANCE_CATEGORY, CAPTURE_SIZE, CAPTURE_SIZE, 0));
    OvResTexture* pResource = pLuminance ? pLuminance->GetResource() : nullptr;
    if (!pResource)
        return false;
    const OvTextureLock lock = pResource->Lock();
    // AnalysePixels does no bounds checks of its own: it reads 64 rows of 64 pixels at 4 bytes
    // each, so a smaller lock or a pitch below 256 bytes must be refused here.
    const bool bRead = !lock.IsEmpty() && lock.m_uiWidth >= CAPTURE_SIZE && lock.m_uiHeight >= CAPTURE_SIZE &&
                       lock.m_uiPitch >= CAPTURE_SIZE * 4;
    if (bRead)
        AnalysePixels(lock.m_pPixels, lock.m_uiPitch);
    pResource->Unlock();
    return bRead;
}

void OvSgGammaCorrection::AnalysePixels(const uint8_t* pPixels, uint32_t uiPitch)
{
    std::fill(std::begin(m_afHistogram), std::end(m_afHistogram), 0.0f);
    for (uint32_t y = 0; y < CAPTURE_SIZE; ++y)
        for (uint32_t x = 0; x < CAPTURE_SIZE; ++x)
            m_afHistogram[pPixels[size_t(y) * uiPitch + x * 4]] += 1.0f;
    float fSum = 0.0f;
    for (float f : m_afHistogram)
        fSum += f;
    // Turns counts into shares of the picture: of 4096 pixels, a bin holding 1024 becomes 0.25.
    if (fSum != 0.0f)
        for (float& f : m_afHistogram)
            f *= 1.0f / fSum;
    m_fMeasuredBlack = 0.0f;
    // Finds the darkest level at which the running share reaches m_fBlackFraction. With a fraction
    // of 0.05 and shares of 0.02 in bin 10 and 0.04 in bin 20, it stops at 20 and gives about
    // 0.078.
    float fRunning = 0.0f;
    for (uint32_t i = 0; i < 256; ++i)
    {
        fRunning += m_afHistogram[i];
        if (fRunning >= m_fBlackFraction)
        {
            m_fMeasuredBlack = float(i) * kInv255;
            break;
        }
    }
    m_fMeasuredWhite = 0.0f;
    fRunning = 0.0f;
    // The same search from the bright end. The index is signed because an unsigned one would wrap
    // past 0 and the loop condition would never fail.
    for (int i = 255; i >= 0; --i)
    {
        fRunning += m_afHistogram[i];
        if (fRunning >= m_fWhiteFraction)
        {
            m_fMeasuredWhite = float(i) * kInv255;
            break;
        }
    }
    float fMean = 0.0f;
    for (uint32_t i = 1; i < 256; ++i)
        fMean += float(i) * m_afHistogram[i];
    m_fMeasuredMean = fMean * kInv255;
    // Holding the key keeps the raw measured points by skipping the widening below.
    if (KeyHeld(KEY_J))
        return;
    // Keeps black and white a minimum distance from the mean, so a flat picture is not stretched
    // to full contrast. With a mean of 0.5, a black of 0.45 and a range of 0.2, black moves to
    // 0.3.
    if (m_fMeasuredMean - m_fMeasuredBlack < MinBlackPointRange)
        m_fMeasuredBlack = std::max(m_fMeasuredMean - MinBlackPointRange, 0.0f);
    if (m_fMeasuredWhite - m_fMeasuredMean < MinWhitePointRange)
        m_fMeasuredWhite = std::min(m_fMeasuredMean + MinWhitePointRange, 1.0f);
}

void OvSgGammaCorrection::Adapt()
{
    // Moves a point by a fixed step and not by a share of the distance. At 0.5 with a rate of 1, a
    // measured 0.8 gives 0.55, while a measured 0.505 changes nothing.
    auto walk = [](float fMeasured, float& rfCurrent, float fDown, float fUp) {
        if (fMeasured < rfCurrent - kTolerance)
            rfCurrent -= kStep * fDown;
        else if (fMeasured > rfCurrent + kTolerance)
            rfCurrent += kStep * fUp;
    };
    walk(m_fMeasuredBlack, m_fBlack, m_fFallRate, m_fRiseRate);
    walk(m_fMeasuredWhite, m_fWhite, m_fFallRate, m_fRiseRate);
    walk(m_fMeasuredMean, m_fMid, m_fMidRate, m_fMidRate);
    m_fBlack = std::clamp(m_fBlack, 0.0f, 1.0f);
    // BuildGammaRamp divides by white minus black, so m_fLowestWhite has to stay above
    // m_fHighestBlack for these limits to keep that range positive.
    m_fWhite = std::clamp(m_fWhite, m_fLowestWhite, 1.0f);
    m_fBlack = std::clamp(m_fBlack, 0.0f, m_fHighestBlack);
    // Keeping the middle between black and white holds the fraction in BuildGammaRamp's exponent
    // between 0 and 1.
    if (m_fMid < m_fBlack)
        m_fMid = m_fBlack;
    else if (m_fMid > m_fWhite)
        m_fMid = m_fWhite;
}

void OvSgGammaCorrection::BuildGammaRamp()
{
    const bool bUnchanged = KeyHeld(KEY_H) || (m_uiBaseFlags & Bnf_ActiveRender) == 0;
    uint16_t(&ramp)[3][256] = Ramp();
    const float fRange = m_fWhite - m_fBlack;
    // With black 0.1, middle 0.5, white 0.9 and strength 1 the power is 1 + 0.4 / 0.8 = 1.5. A
    // power above 1 darkens the middle tones, so brighter pictures get a stronger curve.
    const float fPower = 1.0f + m_fCurveStrength * (m_fMid - m_fBlack) / fRange;
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The straight ramp, kept when the key is held or the node is not active; its last entry
        // is 255 * 255 = 65025.
        uint16_t uiEntry = uint16_t(i * 255u);
        if (!bUnchanged)
        {
            const float x = float(i) * kInv255;
            float v;
            if (x <= m_fBlack)
                v = 0.0f;
            else if (x >= m_fWhite)
                v = 1.0f;
            else
                v = std::clamp(std::pow((x - m_fBlack) / fRange, fPower), 0.0f, 1.0f);
            // Maps 0 to 127 and 1 to 65152, so the result fits in 16 bits.
            uiEntry = uint16_t((v * 255.0f + 0.5f) * 255.0f);
        }
        ramp[0][i] = ramp[1][i] = ramp[2][i] = uiEntry;
    }
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->SetGammaRamp(ramp[0], ramp[1], ramp[2]);
}

void OvSgGammaCorrection::Update()
{
    if (GammaSwitchOn() && (m_uiBaseFlags & Bnf_ActiveRender) == 0)
        BuildGammaRamp();
}

void OvSgGammaCorrection::DebugRender()
{
    DrawHistogramGraph(48.0f, 175.0f, 148.0f, 255.0f);
    DrawRampGraph(48.0f, 310.0f, 148.0f, 390.0f);
}

void OvSgGammaCorrection::DrawHistogramGraph(float fX0, float fY0, float fX1, float fY1)
{
    OvDebugManager* pDebug = GraphBox(fX0, fY0, fX1, fY1);
    if (!pDebug)
        return;
    const float w = fX1 - fX0;
    const float h = fY1 - fY0;
    const float afMarks[3] = {m_fMeasuredBlack, m_fMeasuredWhite, m_fMeasuredMean};
    const uint32_t auiMarks[3] = {kGreen, kRed, kBlue};
    for (uint32_t m = 0; m < 3; ++m)
    {
        const float v = afMarks[m];
        // Each mark is a small triangle with its tip at the measured level. In a box from 48 to
        // 148, a level of 0.5 puts the tip at x = 98 and the base from 93 to 103.
        const OvVector4 aPoints[3] = {OvVector4(fX0 + (0.05f + 0.9f * v) * w, fY1 - 0.05f * h, 0.0f, 0.0f),
                                      OvVector4(fX0 + (0.9f * v + 0.1f) * w, fY1, 0.0f, 0.0f),
                                      OvVector4(fX0 + 0.9f * v * w, fY1, 0.0f, 0.0f)};
        const uint32_t auiColours[3] = {auiMarks[m], auiMarks[m], auiMarks[m]};
        pDebug->DrawTriangles2D(aPoints, auiColours, 3);
    }
    float fLargest = 0.0f;
    for (float f : m_afHistogram)
        fLargest = std::max(fLargest, f);
    // Scales the tallest bin to 0.9 of the box height; an empty histogram uses 1 to avoid dividing
    // by zero.
    const float s = fLargest != 0.0f ? 1.0f / fLargest : 1.0f;
    OvVector4 aLines[512];
    uint32_t auiColours[512];
    for (uint32_t i = 0; i < 256; ++i)
    {
        // The factor is 0.9 / 255, which spreads the bins over the same 5 to 95 percent of the
        // width as the tips of the marks.
        const float x = fX0 + (0.05f + 0.0035294f * float(i)) * w;
        aLines[2 * i] = OvVector4(x, fY1 - 0.05f * h, 0.0f, 0.0f);
        aLines[2 * i + 1] = OvVector4(x, fY1 - (0.9f * m_afHistogram[i] * s + 0.05f) * h, 0.0f, 0.0f);
        auiColours[2 * i] = auiColours[2 * i + 1] = kRed;
    }
    pDebug->DrawLines2D(aLines, auiColours, 512);
}

void OvSgGammaCorrection::DrawRampGraph(float fX0, float fY0, float fX1, float fY1)
{
    OvDebugManager* pDebug = GraphBox(fX0, fY0, fX1, fY1);
    if (!pDebug)
        return;
    const float w = fX1 - fX0;
    const float h = fY1 - fY0;
    const uint32_t auiChannel[3] = {kRed, kGreen, kBlue};
    const uint16_t(&ramp)[3][256] = Ramp();
    for (uint32_t c = 0; c < 3; ++c)
    {
        OvVector4 aPoints[256];
        uint32_t auiColours[256];
        for (uint32_t i = 0; i < 256; ++i)
        {
            // The shift brings a 16-bit entry down to 0..255 before scaling to the box; 65152
            // plots as 254.
            aPoints[i] = OvVector4(fX0 + float(i) * w / 255.0f, fY1 - float(ramp[c][i] >> 8) * h / 255.0f, 0.0f, 0.0f);
            auiColours[i] = auiChannel[c];
        }
        pDebug->DrawLineStrip2D(aPoints, auiColours, 256, OV_PRIM_LIST_OVERLAY);
    }
}
