/*
 * Keeps a collision object's identity, activation state and broad-phase flag, and passes work that
 * needs shapes or the broad phase to one process-wide services pointer. That pointer is tested
 * before each use, so objects can be created, changed and destroyed while none is installed.
 */
#include "physics/OvCollisionObject.h"

#include "core/OvSpinLock.h"

namespace
{
OvCollisionObjectServices* s_pServices = nullptr;
OvSpinLock s_GlobalLock;
}  // namespace

OvCollisionObjectServices* SetCollisionObjectServices(OvCollisionObjectServices* pServices)
{
    OvCollisionObjectServices* pOld = s_pServices;
    s_pServices = pServices;
    return pOld;
}

OvCollisionObjectServices* GetCollisionObjectServices()
{
    return s_pServices;
}

OvSpinLock& OvCollisionObject::GetGlobalLock()
{
    return s_GlobalLock;
}

OvCollisionObject::OvCollisionObject() : OvSAPObject(OV_SAP_TYPE_COLLISION_OBJECT)
{
    if (s_pServices)
    {
        m_usObjectId = uint16_t(s_pServices->AllocateObjectId());
        m_bHasObjectId = true;
    }
}

// By now the derived parts are gone, so a derived OnBroadPhaseChanged is not called. The handle
// goes before the own shape is deleted.
OvCollisionObject::~OvCollisionObject()
{
    if (s_pServices)
    {
        // An object without an id still holds 0 in the field, and freeing that could release
        // another object's id.
        if (m_bHasObjectId)
            s_pServices->FreeObjectId(m_usObjectId);
        // No broad-phase handle may outlive the object it points at; the world's
        // lists are the owner's to leave.
        s_pServices->SetInBroadPhase(this, false);
        if (m_pOwnShape)
            s_pServices->DeleteShape(m_pOwnShape);
    }
    m_pOwnShape = nullptr;
}

uint32_t OvCollisionObject::GetActivationState() const
{
    // The initial flags 0x15 give 0x10 after the mask and state 2 after the shift.
    return (m_uiCollisionFlags & OV_COLLISION_ACTIVATION_MASK) >> OV_COLLISION_ACTIVATION_SHIFT;
}

bool OvCollisionObject::IsInactive() const
{
    const uint32_t uiState = GetActivationState();
    return uiState == 0 || uiState == 4;
}

void OvCollisionObject::SetBroadPhaseEnabled(bool bEnabled)
{
    // An unchanged value causes no second attach and no repeated notification.
    if (bEnabled == IsBroadPhaseEnabled())
        return;
    if (bEnabled)
        m_uiCollisionFlags |= OV_COLLISION_ENABLED;
    else
        m_uiCollisionFlags &= ~OV_COLLISION_ENABLED;
    if (s_pServices)
        s_pServices->SetInBroadPhase(this, bEnabled);
}

uint32_t OvCollisionObject::SetActivationState(uint32_t uiState)
{
    const uint32_t uiStored = uiState & 31u;
    // Compared before the flags are rewritten, and on the cut value: 37 is stored as 5, so it
    // keeps the timer of an object already in state 5.
    if (uiStored != GetActivationState())
        m_uiDeactivation = 0;
    m_uiCollisionFlags =
        (m_uiCollisionFlags & ~OV_COLLISION_ACTIVATION_MASK) | (uiStored << OV_COLLISION_ACTIVATION_SHIFT);
    return uiStored;
}

void OvCollisionObject::DebugDraw(bool bBox, const uint32_t* puiColour)
{
    if (s_pServices && GetShape())
        s_pServices->DrawBoundsAndShape(this, bBox, puiColour);
}
