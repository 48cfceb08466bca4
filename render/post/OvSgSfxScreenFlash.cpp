/*
 * Covers the window with one colour whose alpha follows an envelope over the definition's flash
 * length. Trigger and Reset set the starting state, Update works out the current alpha and
 * advances the elapsed time, and Render packs colour and alpha into one word for the window quad.
 * The settings are read from the definition on each Update, so a change to them shows in a flash
 * already running.
 */
#include "render/post/OvSgSfxScreenFlash.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/debug/OvPrimManager.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxScreenFlash::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxScreenFlash", &OvDefNode::s_Rtti,
                                    OvMakeClassId("OXSF"), 0, sizeof(OvDefSfxScreenFlash),
                                    &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxScreenFlash>);
OV_RTTI OvSgSfxScreenFlash::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxScreenFlash", &OvSgNode::s_Rtti,
                                   OvMakeClassId("OXSf"), 0, sizeof(OvSgSfxScreenFlash), &OvSfxManager::s_pInstance,
                                   &OvNewObject<OvSgSfxScreenFlash>);

namespace
{
constexpr float kPi = 3.1415927f;
constexpr uint32_t kFadeSine = 1;

// Clamps before converting, because turning an out-of-range float into an integer is undefined.
// The negated comparison also sends NaN to 0. An input of 0.5 gives 127.5 and is cut to 127.
uint32_t ToByte(float fValue)
{
    const float fScaled = fValue * 255.0f;
    if (!(fScaled > 0.0f))
        return 0;
    return fScaled >= 255.0f ? 255u : uint32_t(fScaled);
}
}  // namespace

void OvDefSfxScreenFlash::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // Set before the root is tested, so a call with a null root still fills in the icons.
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
    if (!pRoot)
        return;
    pRoot->AddAttribute("FlashLength", MakeAttributeType(ATTR_TYPE_F32), &FlashLength);
    pRoot->AddAttribute("Colour", MakeAttributeType(0x511u), &Colour);
    pRoot->AddAttribute("ColourAlpha", MakeAttributeType(ATTR_TYPE_F32), &Colour.a);
    pRoot->AddAttribute("FadeStrategy", MakeAttributeType(ATTR_TYPE_U32), &FadeStrategy);
}

OvSgNode* OvDefSfxScreenFlash::NewInstance() const
{
    return new OvSgSfxScreenFlash;
}

void OvSgSfxScreenFlash::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcIcon = "Icons/OvSfx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvSfx.bmp";
}

const OvDefSfxScreenFlash* OvSgSfxScreenFlash::Definition() const
{
    return dynamic_cast<const OvDefSfxScreenFlash*>(GetDefinition());
}

int OvSgSfxScreenFlash::Trigger(OvMessage* pMessage)
{
    const OvDefSfxScreenFlash* pDef = Definition();
    if (!pDef)
        return 1;
    // Colour and peak alpha are stored at once, so a Render that comes before the next Update
    // already has something to show.
    m_fElapsed = 0.0f;
    m_fRed = pDef->Colour.r;
    m_fGreen = pDef->Colour.g;
    m_fBlue = pDef->Colour.b;
    m_fAlpha = pDef->Colour.a;
    return OvSgScreenEffect::Trigger(pMessage);
}

int OvSgSfxScreenFlash::Reset(OvMessage* pMessage)
{
    OvSgScreenEffect::Reset(pMessage);
    m_fElapsed = 0.0f;
    m_fRed = m_fGreen = m_fBlue = 1.0f;
    m_fAlpha = 0.0f;
    return 1;
}

void OvSgSfxScreenFlash::Update()
{
    const OvDefSfxScreenFlash* pDef = Definition();
    if (!pDef)
        return;
    const float fDelta = GetDeltaTime();
    // The comparison is strict: at exactly the full length the envelope is still computed, with t
    // = 1. A length of 0 passes here on the first frame, skips the division below, and is ended on
    // a later frame once the elapsed time is above 0.
    if (m_fElapsed > pDef->FlashLength)
    {
        m_fAlpha = 0.0f;
        return;
    }
    if (pDef->FlashLength != 0.0f)
    {
        const float t = m_fElapsed / pDef->FlashLength;
        // For a length of 2 and 0.5 elapsed, t is 0.25: the linear fade gives 0.75 and the sine
        // about 0.71. At t = 1 the sine may land a hair below 0, which ToByte clamps.
        const float fEnvelope = pDef->FadeStrategy == kFadeSine ? std::sin(t * kPi) : 1.0f - t;
        m_fRed = pDef->Colour.r;
        m_fGreen = pDef->Colour.g;
        m_fBlue = pDef->Colour.b;
        m_fAlpha = fEnvelope * pDef->Colour.a;
    }
    m_fElapsed += fDelta;
}

uint32_t OvSgSfxScreenFlash::GetColourWord() const
{
    // Alpha sits in the top byte, then red, green and blue. White at alpha 0.5 gives 0x7FFFFFFF.
    return (ToByte(m_fAlpha) << 24) | (ToByte(m_fRed) << 16) | (ToByte(m_fGreen) << 8) | ToByte(m_fBlue);
}

void OvSgSfxScreenFlash::Render()
{
    // NaN compares unequal to 0, so it needs a test of its own.
    if (!Definition() || m_fAlpha == 0.0f || std::isnan(m_fAlpha))
        return;
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    const uint32_t uiColour = GetColourWord();
    pPrims->DrawWindowQuad(&uiColour, nullptr, OV_QUEUE_PRE_POST_PROC);
}
