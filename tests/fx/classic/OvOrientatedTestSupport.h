#pragma once
// What the Orientated type tests share with the project run: reference
// quaternion arithmetic worked out from the formulas (Hamilton product, the
// rotation of a vector, the rows of a rotation under row vectors), and a render
// node definition whose instances count their renders and their lives.
#include <cmath>
#include <cstring>

#include "core/OvManagerBase.h"
#include "core/OvQuaternion.h"
#include "core/OvVector3.h"
#include "render/OvDefRenderNode.h"
#include "render/OvSgRenderNode.h"

namespace orientedtest
{
struct Q
{
    float x, y, z, w;
};

inline Q Mul(const Q& a, const Q& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Q AxisAngle(float x, float y, float z, float fDegrees)
{
    const float h = fDegrees * 0.017453292f * 0.5f;
    return {x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}
inline Q Normalised(const Q& q)
{
    const float f = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / f, q.y / f, q.z / f, q.w / f};
}
inline Q From(const OvQuaternion& q)
{
    return {q.x, q.y, q.z, q.w};
}
inline OvQuaternion To(const Q& q)
{
    return OvQuaternion(q.x, q.y, q.z, q.w);
}
// v turned by the unit quaternion q: q (v, 0) q*.
inline OvVector3 Rotate(const Q& q, const OvVector3& v)
{
    const Q r = Mul(Mul(q, {v.x, v.y, v.z, 0.0f}), {-q.x, -q.y, -q.z, q.w});
    return OvVector3(r.x, r.y, r.z);
}
inline void ExpectNear(const Q& a, const Q& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
    EXPECT_NEAR(a.w, b.w, fTolerance);
}

// A render node that counts its renders; the count of live ones is kept.
class CarriedNode : public OvSgRenderNode
{
public:
    CarriedNode() { ++Live(); }
    ~CarriedNode() override { --Live(); }
    void Render() override { ++m_iRenders; }
    static int& Live()
    {
        static int s_iLive = 0;
        return s_iLive;
    }
    int m_iRenders = 0;
};

class CarriedDef : public OvDefRenderNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        auto* pNode = new CarriedNode;
        Instantiate(pNode, uiId, pcName, pParent, bWithChildren, 0);
        pNode->AddRef();
        return pNode;
    }
};
// A manager that finds one definition by name (with a reference for the
// caller), so the application's search reaches it without a list.
class NameBook : public OvManagerBase
{
public:
    OvDefNode* FindDefNodeByName(const char* pcName) override
    {
        if (!m_pDef || !pcName || std::strcmp(pcName, m_pDef->GetName()) != 0)
            return nullptr;
        m_pDef->AddRef();
        return m_pDef;
    }
    OvDefNode* m_pDef = nullptr;
};
}  // namespace orientedtest
