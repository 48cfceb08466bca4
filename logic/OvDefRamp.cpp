/*
 * Maps an input to an output in fixed steps: input range, offset and scale, optional mirroring,
 * the kind's curve, then inversion, scale, clamp and range for the output. Evaluate drives the
 * steps and calls the virtual Curve. It does not call ApplyInfinity itself, so a Curve override
 * that wants the range handling has to do so.
 */
#include "logic/OvDefRamp.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "logic/OvRampManager.h"
#include "logic/OvSgRamp.h"

OV_RTTI OvDefRamp::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRamp", &OvDefNode::s_Rtti, OvMakeClassId("ORRD"), 0, 288,
                          &OvRampManager::s_pInstance, &OvNewObject<OvDefRamp>);

OvDefRamp::OvDefRamp() = default;

OvDefRamp::~OvDefRamp() = default;

void OvDefRamp::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvRampNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvRampNode.bmp";
    pRoot->AddAttribute("m_AttrString", MakeAttributeType(ATTR_TYPE_STRING), &m_AttrString);
    pRoot->AddAttribute("m_transitionTime", MakeAttributeType(ATTR_TYPE_F32), &m_transitionTime);
    const struct
    {
        const char* pcName;
        float* pfField;
    } aFloats[] = {{"InputMin", &InputMin},   {"InputMax", &InputMax}, {"OutputMin", &OutputMin},
                   {"OutputMax", &OutputMax}, {"OffsetX", &OffsetX},   {"OffsetY", &OffsetY},
                   {"ScaleX", &ScaleX},       {"ScaleY", &ScaleY}};
    for (const auto& row : aFloats)
        pRoot->AddAttribute(row.pcName, MakeAttributeType(ATTR_TYPE_F32), row.pfField);
    pRoot->AddAttribute("PreInf", MakeAttributeType(ATTR_TYPE_U32), &PreInf);
    pRoot->AddAttribute("PostInf", MakeAttributeType(ATTR_TYPE_U32), &PostInf);
    pRoot->AddAttribute("InvertX", MakeAttributeType(0x405u), &InvertX);
    pRoot->AddAttribute("InvertY", MakeAttributeType(0x405u), &InvertY);
    pRoot->AddAttribute("ClampOutput", MakeAttributeType(0x405u), &ClampOutput);
}

OvSgNode* OvDefRamp::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgRamp* pInstance = new OvSgRamp;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->AttributeName = m_AttrString;
    pInstance->TransitionTime = m_transitionTime;
    return pInstance;
}

float OvDefRamp::ApplyInfinity(float t)
{
    if (t >= 0.0f && t <= 1.0f)
        return t;
    if (std::isnan(t))
        return 0.0f;
    const bool bBelow = t < 0.0f;
    uint32_t uiMode = bBelow ? PreInf : PostInf;
    // InvertX has mirrored u in Evaluate, so an input below the start arrives here above 1; the
    // swap keeps PreInf on the input's low side.
    if (InvertX)
        uiMode = bBelow ? PostInf : PreInf;
    if (uiMode >= 3)
        return t;
    // An infinite t is held even in the repeat modes, since infinity minus its floor is NaN.
    if (uiMode == 0 || std::isinf(t))
        return bBelow ? 0.0f : 1.0f;
    // Repeat by whole units; the remainder keeps large inputs in range too.
    const float fWrapped = t - std::floor(t);
    // -0.25 wraps to 0.75. A tiny negative t can round up to 1, which stands for the start here
    // and becomes 0.
    if (bBelow)
        return fWrapped >= 1.0f ? 0.0f : fWrapped;
    // 2.25 wraps to 0.25, while a whole number such as 2 lands on the end of the curve, 1.
    return fWrapped == 0.0f ? 1.0f : fWrapped;
}

float OvDefRamp::Evaluate(float x, int bSkipInputMapping, int bSkipOutputMapping)
{
    const float t = bSkipInputMapping ? x : (x - InputMin) / (InputMax - InputMin);
    // With InputMin 10, InputMax 20, ScaleX 2 and no offset, x = 15 gives t = 0.5 and u = 0.25. A
    // zero ScaleX gives 0 instead of a division.
    float u = ScaleX != 0.0f ? (t - OffsetX) / ScaleX : 0.0f;
    if (InvertX)
        u = 1.0f - u;
    float v = Curve(u);
    if (InvertY)
        v = 1.0f - v;
    v = v * ScaleY + OffsetY;
    // Clamped before the output range is applied, so the result stays between OutputMin and
    // OutputMax: v = 0.25 on the range 2 to 6 gives 3.
    if (ClampOutput)
        v = std::max(std::min(v, 1.0f), 0.0f);
    if (!bSkipOutputMapping)
        v = v * OutputMax + (1.0f - v) * OutputMin;
    return v;
}
