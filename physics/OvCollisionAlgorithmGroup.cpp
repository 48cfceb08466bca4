/*
 * Reduces a pair that holds a group to one pair per child, dressing the group object up as each
 * child in turn and passing it to the algorithm the collision world finds for that child. The
 * group object carries this temporary state through the loop, so its matrix and override are saved
 * before the first child.
 */
#include "physics/OvCollisionAlgorithmGroup.h"

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollisionWorld.h"

void OvCollisionAlgorithmGroup::ProcessCollision(OvCollisionObject* pFirst, OvCollisionObject* pSecond,
                                                 OvCollisionWorld* pWorld)
{
    if (!pFirst || !pSecond || !pWorld)
        return;
    // When both objects hold groups, the first one is expanded here.
    OvCollisionObject* pGroupObject = pSecond;
    OvCollisionObject* pOtherObject = pFirst;
    const OvCollShape* pFirstShape = pFirst->GetShape();
    if (pFirstShape && pFirstShape->GetKind() == OV_COLL_SHAPE_GROUP)
    {
        pGroupObject = pFirst;
        pOtherObject = pSecond;
    }
    OvCollShape* pGroupShape = pGroupObject->GetShape();
    if (!pGroupShape || pGroupShape->GetKind() != OV_COLL_SHAPE_GROUP)
        return;
    const auto* pGroup = static_cast<const OvCollShapeGroup*>(pGroupShape);

    const OvMatrix44 saved = pGroupObject->GetWorldMatrix();
    OvCollShape* pSavedOverride = pGroupObject->GetShapeOverride();
    for (uint32_t i = 0; i < pGroup->GetChildCount(); ++i)
    {
        const OvCollShapeGroup::Entry& rEntry = pGroup->GetEntry(i);
        OvCollShape* pChild = rEntry.pShape;
        // The other object's shape is read afresh: with the same object in both
        // roles it is the child in place.
        OvCollisionAlgorithm* pAlgorithm = pWorld->FindAlgorithm(pChild, pOtherObject->GetShape());
        if (!pAlgorithm)
            continue;
        OvCollisionObject* pSavedOwner = pChild->GetOwner();
        pChild->SetOwner(pGroupObject);
        pGroupObject->SetShapeOverride(pChild);
        // Built from the saved matrix, because the object still stands where the previous child
        // put it.
        pGroupObject->SetTransform(rEntry.mLocal * saved, false);
        // The group object goes in first even when it arrived as pSecond.
        pAlgorithm->ProcessCollision(pGroupObject, pOtherObject, pWorld);
        // In a nested call the saved override is the outer group's child, not null.
        pGroupObject->SetShapeOverride(pSavedOverride);
        pChild->SetOwner(pSavedOwner);
    }
    pGroupObject->SetTransform(saved, false);
}
