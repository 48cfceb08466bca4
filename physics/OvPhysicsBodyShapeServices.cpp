/*
 * Answers a body's questions about its collision object's shape, through one shared instance
 * without data that a static constructor hooks into the body class at load.
 */
#include "physics/OvPhysicsBodyShapeServices.h"

#include "physics/OvCollShape.h"

namespace
{
// Defined ahead of the installer so that it is initialised first; statics of one file initialise
// in order of definition.
const OvPhysicsBodyShapeServices s_Services;

// Bodies made by any code that links this library find their shape services
// without a set-up call.
struct InstallAtLoad
{
    InstallAtLoad() { OvPhysicsBodyShapeServices::Install(); }
} s_InstallAtLoad;
}  // namespace

void OvPhysicsBodyShapeServices::Install()
{
    OvSgBodyNode::SetShapeServices(&s_Services);
}

OvVector3 OvPhysicsBodyShapeServices::GetShapeLocalOffset(const OvCollisionObject& object) const
{
    const OvCollShape* pShape = object.GetShape();
    if (!pShape)
        return OvVector3();
    const OvVector3& offset = pShape->GetLocalOffset();
    return OvVector3(offset.x, offset.y, offset.z);
}

bool OvPhysicsBodyShapeServices::GetShapeLocalInertia(const OvCollisionObject& object, float fMass,
                                                      OvVector3& rOut) const
{
    const OvCollShape* pShape = object.GetShape();
    // rOut is left untouched in this case, so the caller has to check the answer.
    if (!pShape)
        return false;
    pShape->GetLocalInertia(fMass, rOut);
    return true;
}

void OvPhysicsBodyShapeServices::SetTransform(OvCollisionObject& object, const OvMatrix44& matrix) const
{
    object.SetTransform(matrix, true);
}
