/*
 * Turns elapsed time into an eased fraction for one motion. Setup picks the curve and restarts the
 * clock, then each Evaluate adds its delta and maps elapsed over duration through Ease. The
 * accelerating curve goes round Ease there and uses a factor worked out once in Setup. Setup has
 * to come first, because Evaluate divides by the duration it stores.
 */
#include "game/PropInterpolator.h"

#include <cmath>
#include <strings.h>

#include "script/OvLuaScriptManager.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

struct CurveName
{
    const char* pcName;
    int32_t iKind;
};
constexpr CurveName kCurves[] = {{"lerp", PROP_INTERP_LERP},
                                 {"acc", PROP_INTERP_ACC},
                                 {"sine", PROP_INTERP_SINE},
                                 {"sine_top", PROP_INTERP_SINE_TOP},
                                 {"sine_bottom", PROP_INTERP_SINE_BOTTOM}};
}  // namespace

void PropInterpolator::Setup(const char* pcName, float fTime, const char* pcOwner)
{
    // Stays -1 when nothing matches; a null name matches nothing and so also ends in the linear
    // fallback.
    int32_t iKind = -1;
    for (const CurveName& curve : kCurves)
    {
        if (pcName && strcasecmp(pcName, curve.pcName) == 0)
            iKind = curve.iKind;
    }
    if (iKind < 0)
    {
        if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
            pScripts->PrintMessage("OvSgPropNode Unknown interpolation: \"%s\" (%s)\n", pcName ? pcName : "",
                                   pcOwner ? pcOwner : "NoName");
        iKind = PROP_INTERP_LERP;
    }
    m_iKind = iKind;
    // For 2 seconds the factor is 1 / 4 = 0.25; after 1 second Evaluate gives 1 * 1 * 0.25 = 0.25,
    // the same as u squared at u = 0.5.
    if (iKind == PROP_INTERP_ACC)
        m_fAcceleration = 1.0f / (fTime * fTime);
    m_fDuration = fTime;
    m_fElapsed = 0.0f;
}

float PropInterpolator::Ease(int32_t iKind, float u)
{
    switch (iKind)
    {
    case PROP_INTERP_SINE:
        return (std::sin(u * kPi - kHalfPi) + 1.0f) * 0.5f;
    case PROP_INTERP_SINE_TOP:
        return std::sin(u * kHalfPi);
    case PROP_INTERP_SINE_BOTTOM:
        // Runs from sin(-90 degrees) + 1 = 0 at u = 0 through about 0.29 at u = 0.5 towards 1.
        return std::sin((1.0f - u) * -kHalfPi) + 1.0f;
    case PROP_INTERP_ACC:
        return u * u;
    default:
        return u;
    }
}

float PropInterpolator::Evaluate(float fDelta)
{
    m_fElapsed += fDelta;
    const float u = m_fElapsed / m_fDuration;
    // An overshooting last step ends here too, so the curves are not evaluated beyond their range.
    if (u >= 1.0f)
        return 1.0f;
    if (m_iKind == PROP_INTERP_ACC)
        return m_fElapsed * m_fElapsed * m_fAcceleration;
    return Ease(m_iKind, u);
}
