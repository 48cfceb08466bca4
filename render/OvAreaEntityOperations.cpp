/*
 * Free functions that answer bounds questions about an entity and mark its override materials as
 * changed. The two ways to a box differ: OvEntityGetBounds hands out the stored first record and
 * may add one, while OvEntityContainsPoint has the entity fill a local box and adds nothing
 * itself.
 */
#include "render/OvAreaEntityOperations.h"

#include "core/OvBoundingBox.h"
#include "core/OvVector3.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSgEntityNode.h"

// A coordinate that is not a number fails its comparisons, so such a point is never inside.
bool OvBoundsHoldPoint(const OvBoundingBox& box, const OvVector3& point)
{
    return box.vMin2.x <= point.x && point.x <= box.vMax2.x && box.vMin2.y <= point.y && point.y <= box.vMax2.y &&
           box.vMin2.z <= point.z && point.z <= box.vMax2.z;
}

OvBoundingBox* OvEntityGetBounds(OvSgEntityNode* pEntity)
{
    if (!pEntity)
        return nullptr;
    // This changes the entity on first use. Since boundaries count as inside, the all-zero record
    // holds exactly one point, the origin.
    if (pEntity->GetSectionBoxCount() == 0)
        pEntity->AddSectionBox(OvBoundingBox(OvVector3(), OvVector3()));
    return pEntity->GetSectionBox(0);
}

int OvEntityContainsPoint(OvSgEntityNode* pEntity, const OvVector3& point)
{
    if (!pEntity)
        return 0;
    OvBoundingBox box;
    if (!pEntity->GetBoundingBox(box))
        return 0;
    return OvBoundsHoldPoint(box, point) ? 1 : 0;
}

void OvEntityInvalidateOverrideMaterials(OvSgEntityNode* pEntity)
{
    if (!pEntity)
        return;
    for (OvMaterialOverrideSet& rSet : pEntity->m_OverrideSets)
    {
        for (OvMaterialOverrideEntry& rEntry : rSet)
        {
            if (!rEntry.m_pMaterial)
                continue;
            // The run-time bits exist only on OvEntityMaterial, hence the cast; the ext flag below
            // is set on a material of any class.
            if (auto* pMaterial = dynamic_cast<OvEntityMaterial*>(rEntry.m_pMaterial))
                pMaterial->GetRuntimeFlagsWord() |= OV_MATERIAL_RUNTIME_OVERRIDE_BITS;
            rEntry.m_pMaterial->m_uiExtFlags |= OV_MATERIAL_EXT_PARAMETERS_CHANGED;
        }
    }
}
