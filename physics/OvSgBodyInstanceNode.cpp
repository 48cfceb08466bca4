/*
 * Keeps static bodies in step with a moving scene node and ends the lives of the bodies the node
 * holds. An update measures how far each static body lags behind the node, turns that gap into
 * velocities over the frame time, and then places the body on the node. Teardown takes the bodies
 * out of the physics manager, clears the node pointers that lead to them, and deletes them before
 * the base class releases its own data.
 */
#include "physics/OvSgBodyInstanceNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix33.h"
#include "physics/OvSgBodyNode.h"
#include "core/OvSgTransformNodeRecord.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

// The transform node's record, then the body array (items slot, count, capacity).
static constexpr uint32_t OV_SG_BODY_INSTANCE_NODE_STORED_SIZE = OV_SG_TRANSFORM_NODE_STORED_SIZE + 16;

OV_RTTI OvSgBodyInstanceNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgBodyInstanceNode", &OvSgTransformNode::s_Rtti,
                                     OvMakeClassId("OPBN"), 0, OV_SG_BODY_INSTANCE_NODE_STORED_SIZE,
                                     &OvPhysicsManager::s_pInstance, &OvNewObject<OvSgBodyInstanceNode>);

namespace
{
// Beyond this |D[1][0]| the turn is taken as a quarter turn about z.
constexpr float kGimbalLimit = 0.99999988f;
constexpr float kHalfPi = 1.5707964f;

// Answers 0 without an application or a clock manager; OnWorldMatrixUpdated then moves the bodies
// but leaves their velocities alone.
float FrameDelta()
{
    OvApp* pApp = OvGetApp();
    auto* pClock = pApp ? dynamic_cast<OvClockManagerBase*>(pApp->GetCachedManager(OvCached_Clock)) : nullptr;
    return pClock ? pClock->m_fFrameTime : 0.0f;
}

// Orthonormalising removes scale, which would otherwise distort the sines and cosines the angles
// are read from.
OvMatrix33 RotationOf(const OvMatrix44& m)
{
    OvMatrix33 r(m.GetRow(0), m.GetRow(1), m.GetRow(2));
    OrthonormaliseRotation(r);
    return r;
}
}  // namespace

OvSgBodyInstanceNode::OvSgBodyInstanceNode() = default;

OvSgBodyInstanceNode::~OvSgBodyInstanceNode() = default;

void OvSgBodyInstanceNode::AddBody(OvSgBodyNode* pBody)
{
    m_Bodies.Append(pBody);
}

void OvSgBodyInstanceNode::DeleteRuntimeData()
{
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    for (uint32_t i = 0; i < m_Bodies.GetCount(); ++i)
    {
        OvSgBodyNode* pBody = m_Bodies[i];
        if (pPhysics)
            pPhysics->RemoveObject(pBody);
        if (!pBody)
            continue;
        // The node the body was made for must not keep it once it is gone.
        if (OvSgTransformNode* pNode = pBody->GetLinkedNode(); pNode && pNode->m_pAttachedBody == pBody)
            pNode->m_pAttachedBody = nullptr;
        // Tested apart from the linked node, which may be null or a different node.
        if (m_pAttachedBody == pBody)
            m_pAttachedBody = nullptr;
        delete pBody;
    }
    m_Bodies.Clear();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgBodyInstanceNode::DebugRender()
{
    // Null entries are skipped here as everywhere else.
    for (uint32_t i = 0; i < m_Bodies.GetCount(); ++i)
        if (m_Bodies[i])
            m_Bodies[i]->DebugDraw(true, nullptr);
}

void OvSgBodyInstanceNode::OnRemovingFromTree()
{
    if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
    {
        // The other bodies in m_Bodies stay as they are, and the attached body is neither deleted
        // nor detached.
        if (m_pAttachedBody)
            pPhysics->RemoveObject(m_pAttachedBody);
    }
    OvSgTransformNode::OnRemovingFromTree();
}

void OvSgBodyInstanceNode::OnWorldMatrixUpdated()
{
    const OvMatrix44& node = GetWorldMatrix(FrameBufferIndex.load());
    for (uint32_t i = 0; i < m_Bodies.GetCount(); ++i)
    {
        OvSgBodyNode* pBody = m_Bodies[i];
        // Dynamic bodies move themselves.
        if (!pBody || !pBody->IsStatic())
            continue;
        const float fDelta = FrameDelta();
        if (fDelta > 0.0f)
        {
            const OvMatrix44& body = pBody->GetWorldMatrix();
            // With the body at x = 2, the node at x = 2.5 and a frame of 0.02 s, this gives 25
            // units per second.
            pBody->SetLinearVelocity((node.GetTranslation() - body.GetTranslation()) * (1.0f / fDelta));

            // D = transpose(Rn) x Rw: the turn between the body's placement and the node's.
            OvMatrix33 d = RotationOf(node);
            const OvMatrix33 rw = RotationOf(body);
            OvMatrix44::TransposeRotation(d);
            OvMatrix44::MultiplyRotation(d, d, rw);
            const float s = d.m[1][0];
            OvVector3 angles;
            // Near a quarter turn the other four terms used below approach zero, so x is fixed at
            // 0 and y takes the rest of the turn. These branches also keep a sine rounded past 1
            // away from asin.
            if (s > kGimbalLimit)
                angles = OvVector3(0.0f, std::atan2(d.m[0][2], d.m[2][2]), kHalfPi);
            else if (s < -kGimbalLimit)
                angles = OvVector3(0.0f, std::atan2(d.m[0][2], d.m[2][2]), -kHalfPi);
            else
                angles = OvVector3(std::atan2(-d.m[1][2], d.m[1][1]), std::atan2(-d.m[2][0], d.m[0][0]), std::asin(s));
            pBody->SetAngularVelocity(angles * (1.0f / fDelta));
        }
        // Comes last because the velocities are measured from the body's previous matrix.
        pBody->SetTransform(node, true);
    }
}
