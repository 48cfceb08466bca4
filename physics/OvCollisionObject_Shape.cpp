// The shape side of the collision object (declared in physics/OvCollisionObject.h):
// defined here because it needs the shapes, the collision cache and the broad phase.
#include "physics/OvCollisionObject.h"

#include "physics/OvCollShape.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvSAPBroadPhase.h"

void OvCollisionObject::SetShape(OvCollShape* pShape)
{
    // The object owns its shape, so a different previous one is deleted; passing the current shape
    // again keeps it and only refreshes what depends on it.
    if (m_pOwnShape && m_pOwnShape != pShape)
        delete m_pOwnShape;
    m_pOwnShape = pShape;
    if (!pShape)
        return;
    pShape->SetOwner(this);
    // A copy, because SetTransform takes its matrix by reference and assigns it to this same
    // member.
    const OvMatrix44 current = m_WorldMatrix;
    SetTransform(current, true);
    OnShapeChanged();
}

void OvCollisionObject::SetTransform(const OvMatrix44& matrix, bool bUpdate)
{
    m_WorldMatrix = matrix;
    OvCollShape* pShape = GetShape();
    if (pShape)
    {
        pShape->ComputeOwnBounds(m_WorldMatrix);
        pShape->SetWorldCentre(TransformPoint(pShape->GetLocalOffset(), m_WorldMatrix));
    }
    // Without bUpdate the shape's bounds and centre follow the matrix, but the broad-phase handle
    // and the collision matrix stay behind. The group ray test uses this to place children for a
    // moment.
    if (!bUpdate)
        return;
    if (pShape && m_pWorld && m_iHandle != -1)
        m_pWorld->GetBroadPhase()->UpdateHandle(pShape->GetBounds(), m_iHandle);
    UpdateCollisionMatrix();
}

void OvCollisionObject::UpdateCollisionMatrix()
{
    const OvCollShape* pShape = GetShape();
    if (!pShape)
        return;
    m_CollisionMatrix = m_WorldMatrix;
    m_CollisionMatrix.SetRow(3, TransformPoint(pShape->GetLocalOffset(), m_WorldMatrix));
}
