#pragma once
// What the particle affectors share: small vector helpers, the class-record
// icons, and making an instance that joins its system's local list or the
// manager's global list.
//
// Ownership: none. Thread: any. Errors: none; degenerate input is left as it is
// or reported by the result.
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"

// Below this a length is too short to divide by.
inline constexpr float OV_AFFECTOR_TINY = 1.1920929e-7f;

inline float OvDot3(const OvVector3& a, const OvVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// v divided by its length when that is long enough to trust; else v unchanged.
inline OvVector3 OvNormaliseIfLong(const OvVector3& v)
{
    const float l2 = OvDot3(v, v);
    if (l2 == 0.0f)
        return v;
    const float l = std::sqrt(l2);
    return l > OV_AFFECTOR_TINY ? OvVector3(v.x / l, v.y / l, v.z / l) : v;
}

// The inverse of an affine matrix (rows 0-2 the axes, row 3 the origin); false,
// leaving rOut untouched, when its determinant is too small to trust.
inline bool OvInvertAffine(const OvMatrix44& W, OvMatrix44& rOut)
{
    const float a = W.m[0][0], b = W.m[0][1], c = W.m[0][2];
    const float d = W.m[1][0], e = W.m[1][1], f = W.m[1][2];
    const float g = W.m[2][0], h = W.m[2][1], i = W.m[2][2];
    const float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    if (!(std::fabs(det) >= OV_AFFECTOR_TINY))
        return false;
    const float r = 1.0f / det;
    rOut = OvMatrix44();
    rOut.m[0][0] = A * r;
    rOut.m[0][1] = (c * h - b * i) * r;
    rOut.m[0][2] = (b * f - c * e) * r;
    rOut.m[1][0] = B * r;
    rOut.m[1][1] = (a * i - c * g) * r;
    rOut.m[1][2] = (c * d - a * f) * r;
    rOut.m[2][0] = C * r;
    rOut.m[2][1] = (b * g - a * h) * r;
    rOut.m[2][2] = (a * e - b * d) * r;
    for (int j = 0; j < 3; ++j)
        rOut.m[3][j] = -(W.m[3][0] * rOut.m[0][j] + W.m[3][1] * rOut.m[1][j] + W.m[3][2] * rOut.m[2][j]);
    rOut.m[0][3] = rOut.m[1][3] = rOut.m[2][3] = 0.0f;
    rOut.m[3][3] = 1.0f;
    return true;
}

// Sets both icons of the class's record; answers whether the caller's own class
// declares (attributes are declared once per class, on its own record).
inline bool OvDeclareAffectorClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot,
                                   const char* pcIcon)
{
    if (pActual != &rClass)
        return false;
    rClass.m_pcIcon = pcIcon;
    rClass.m_pcIcon2 = pcIcon;
    return pRoot != nullptr;
}

// The list an affector of that system (null: global) belongs in.
inline OvPtrArray* OvAffectorList(OvSgParticleSystemNode* pSystem, OvPtrArray OvSgParticleSystemNode::*pLocal,
                                  OvPtrArray OvParticleManager::*pGlobal)
{
    OvParticleManager* pManager = OvParticleManager::Get();
    return pSystem ? &(pSystem->*pLocal) : pManager ? &(pManager->*pGlobal) : nullptr;
}

// Attaches the instance to the definition, finds its system (the parent or the
// nearest ancestor system), enters it in that system's local list or, without
// one and unless bStayOut, in the global list, and answers a counted reference.
template <class TInstance>
OvSgNode* OvInstantiateAffector(OvDefTransformNode* pDef, TInstance* pInstance, uint32_t uiId, const char* pcName,
                                OvSgNode* pParent, int bWithChildren, OvPtrArray OvSgParticleSystemNode::*pLocal,
                                OvPtrArray OvParticleManager::*pGlobal, bool bStayOut = false)
{
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    OvSgParticleSystemNode* pSystem = OvParticleManager::FindOwningSystem(pInstance);
    OvPtrArray* pList = OvAffectorList(pSystem, pLocal, pGlobal);
    if (pList && !(pSystem == nullptr && bStayOut) && !OvPtrArrayContains(*pList, pInstance))
        pList->Append(static_cast<void*>(pInstance));
    pInstance->m_pSystem = pSystem;
    pInstance->AddRef();
    return pInstance;
}
