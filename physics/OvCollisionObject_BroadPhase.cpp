// The broad-phase side of the collision object (declared in
// physics/OvCollisionObject.h): attaching to and detaching from the world's broad
// phase, and the drawing of DebugDraw. Defined here because it needs the world,
// the broad phase and the shapes; the object's own file reaches it through the
// services the collision cache installs.
#include "core/OvBoundingBox.h"
#include "physics/OvCollisionObject.h"
#include "core/OvSpinLock.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvSAPBroadPhase.h"

void OvCollisionObject::SetInBroadPhase(bool bOn)
{
    OvCollisionWorld* pWorld = nullptr;
    {
        OvSpinLockGuard guard(GetGlobalLock());
        pWorld = m_pWorld;
        if (!pWorld)
            return;
        OvSAPBroadPhase* pBroadPhase = pWorld->GetBroadPhase();
        if (!bOn)
        {
            if (m_iHandle != -1)
            {
                pBroadPhase->RemoveHandle(m_iHandle);
                m_iHandle = -1;
            }
        }
        else if (m_iHandle == -1)
        {
            const OvCollShape* pShape = GetShape();
            m_iHandle = pBroadPhase->AddHandle(pShape ? pShape->GetBounds() : nullptr, this);
        }
    }
    // Told outside the lock, so the hook may attach or detach other objects.
    OnBroadPhaseChanged(pWorld, bOn && m_iHandle != -1);
}

void OvCollisionObject::DrawBoundsAndShape(bool bBox, const uint32_t* puiColour) const
{
    const OvCollShape* pShape = GetShape();
    if (!pShape)
        return;
    if (bBox)
    {
        OvRGBA colour(0, 255, 0, 255);
        if (pShape->GetCollisionMask() == 0)
            colour = OvRGBA(255, 255, 0, 255);
        else if (IsStatic())
            colour = OvRGBA(255, 128, 0, 255);
        else if (IsInactive())
            colour = OvRGBA(255, 0, 0, 255);
        const OvCollisionBounds* pBounds = pShape->GetBounds();
        OvBoundingBox box;
        box.vMin = pBounds->vMin;
        box.vMax = pBounds->vMax;
        box.vMin2 = pBounds->vMin2;
        box.vMax2 = pBounds->vMax2;
        DrawDebugBox(box, colour.GetWord(), 1.0f);
    }
    const uint32_t uiOwnColour = m_DebugColour.GetWord();
    pShape->DebugDraw(m_WorldMatrix, puiColour ? puiColour : &uiOwnColour);
}
