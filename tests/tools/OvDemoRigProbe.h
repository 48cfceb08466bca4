#pragma once
// What the demo run tests read of a foe's rig: a joint's adjustment matrix and
// its channel matrix. Kept out of the run tests' own file, whose screen-effect
// headers name a blend the animator's headers name too.
// Thread: the test's. Errors: a joint outside the rig reads the identity.
#include <cstdint>

#include "core/OvMatrix44.h"

class OvSgAnimatorNode;

OvMatrix44 OvDemoJointAdjustment(const OvSgAnimatorNode* pRig, int32_t iJoint);
// The joint's channel matrix in the frame copy, in the rig's space.
OvMatrix44 OvDemoJointChannel(const OvSgAnimatorNode* pRig, int32_t iJoint, uint32_t uiBuffer);
