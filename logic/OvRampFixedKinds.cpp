/*
 * Registers the linear, sine and random ramp kinds with the ramp manager and computes the sine and
 * random curves. A random definition creates its own instance class, whose GetDampedValue can turn
 * the independent random values into a walk. That walk lives in m_fAccumulator, which each damped
 * call moves and Reset puts back to the middle.
 */
#include "logic/OvRampFixedKinds.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvRandom.h"
#include "logic/OvRampManager.h"

OV_RTTI OvDefRampLinear::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampLinear", &OvDefRamp::s_Rtti, OvMakeClassId("ORLL"), 0,
                                288, &OvRampManager::s_pInstance, &OvNewObject<OvDefRampLinear>);
OV_RTTI OvDefRampRandom::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampRandom", &OvDefRamp::s_Rtti, OvMakeClassId("ORRN"), 0,
                                288, &OvRampManager::s_pInstance, &OvNewObject<OvDefRampRandom>);
OV_RTTI OvSgRampRandom::s_Rtti(OV_CLASS_KIND_NODE, "OvSgRampRandom", &OvSgRamp::s_Rtti, OvMakeClassId("ORRn"), 0,
                               304, &OvRampManager::s_pInstance, &OvNewObject<OvSgRampRandom>);
OV_RTTI OvDefRampSinWave::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRampSinWave", &OvDefRamp::s_Rtti, OvMakeClassId("ORSW"),
                                 0, 288, &OvRampManager::s_pInstance, &OvNewObject<OvDefRampSinWave>);

namespace
{
const char g_acIcon[] = "Icons/OvRampNode.bmp";

void SetIcon(OV_RTTI& rRecord)
{
    rRecord.m_pcIcon = g_acIcon;
    rRecord.m_pcIcon2 = g_acIcon;
}
}  // namespace

void OvDefRampLinear::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

void OvDefRampSinWave::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

float OvDefRampSinWave::Curve(float t)
{
    const float s = ApplyInfinity(t);
    // The sine's -1 to 1 is moved into 0 to 1. With frequency 1 and phase 0, s = 0 gives 0.5, s =
    // 0.25 gives 1 and s = 0.75 gives 0.
    return (std::sin((s * m_fFrequency + m_fPhase) * 6.2831855f) + 1.0f) * 0.5f;
}

void OvDefRampRandom::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
}

float OvDefRampRandom::Curve(float t)
{
    // The results run from 0 to 0.999 in steps of 0.001, so 1 is not reached. Two calls with the
    // same t can differ.
    return float(OvRandom::Engine().Next() % 1000u) * 0.001f;
}

OvSgNode* OvDefRampRandom::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgRampRandom* pInstance = new OvSgRampRandom;
    // This reference is the one handed to the caller, and it is already held while Instantiate
    // works on the node.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}

void OvSgRampRandom::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcon(s_Rtti);
    pRoot->AddAttribute("DampenRandom", MakeAttributeType(0x405u), &DampenRandom);
    pRoot->AddAttribute("AccumMultiplier", MakeAttributeType(ATTR_TYPE_F32), &AccumMultiplier);
}

int OvSgRampRandom::Reset(OvMessage* pMessage)
{
    // Done before the base reset, which returns early when AttributeName is empty; the walk
    // restarts in that case too.
    m_fAccumulator = 0.5f;
    return OvSgRamp::Reset(pMessage);
}

float OvSgRampRandom::GetDampedValue(float x, int bSkipInputMapping, int bSkipOutputMapping)
{
    if (!DampenRandom)
        return GetValue(x, bSkipInputMapping, bSkipOutputMapping);
    // Output mapping is held back here because the walk runs in 0 to 1; the last line applies it
    // to the result instead.
    const float d = GetValue(x, bSkipInputMapping, 1);
    // The value becomes a signed step around 0.5. With a multiplier of 1 and the accumulator at
    // 0.5, d = 0.7 steps by 0.4 to 0.9; a following d = 0.8 would reach 1.5 and is held at 1.
    const float w = std::clamp((2.0f * d - 1.0f) * AccumMultiplier + m_fAccumulator, 0.0f, 1.0f);
    m_fAccumulator = w;
    if (bSkipOutputMapping)
        return w;
    const OvDefRamp* pDef = GetRampDef();
    // With OutputMin 10 and OutputMax 20, w = 0.25 gives 12.5.
    return pDef ? w * pDef->OutputMax + (1.0f - w) * pDef->OutputMin : w;
}
