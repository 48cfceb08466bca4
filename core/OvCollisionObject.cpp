#include "core/OvCollisionObject.h"

uint32_t OvCollisionObject::GetGroup() const
{
    return (m_uiCollisionFlags & OV_COLLISION_GROUP_MASK) >> OV_COLLISION_GROUP_SHIFT;
}

int OvCollisionObject::IsGroupZeroOrFour() const
{
    const uint32_t uiGroup = GetGroup();
    return (uiGroup == 0 || uiGroup == 4) ? 1 : 0;
}

uint32_t OvCollisionObject::SetGroup(uint32_t uiGroup)
{
    const uint32_t uiStored = uiGroup & 31u;
    // Compared as stored: a value that names the current group keeps the object's
    // broad-phase entry valid, so its handle must stay.
    if (uiStored != GetGroup())
        m_uiBroadPhaseHandle = 0;
    m_uiCollisionFlags = (m_uiCollisionFlags & ~OV_COLLISION_GROUP_MASK) | (uiStored << OV_COLLISION_GROUP_SHIFT);
    return uiStored;
}
