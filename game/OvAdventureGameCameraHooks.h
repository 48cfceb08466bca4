#pragma once
// What the actor camera and the near-camera fade read of an actor, and the
// fade's two measures. The centre height is the top of the actor's collision
// cylinder above its origin (OvActorPhysics::GetBodyTopHeight: 1.9 m standing,
// 0.9 m in the stealth size).
//
// Stand-in value: nothing defines the actor size compared with 1.5, so the size
// is the height of its "CamLookat" (1.75 for a standing actor), the one measure
// of its height the actor carries.
//
// Ownership: nothing is kept. Thread: main thread. Errors: none.
class OvSgActorNode;
class OvVector3;

float AgGetCameraSizeValue(const OvSgActorNode* pActor);
float AgGetActorCentreHeight(const OvSgActorNode* pActor);

// The distance from a world point to the actor's vertical segment, from its
// origin up to its centre height (measured in the actor's own space); 0 when
// the point lies on the segment.
float AgCameraDistanceToActor(OvSgActorNode* pActor, const OvVector3& cameraPosition);
// The fade of a distance between the inner (0) and the outer (1) radius.
float AgCameraFadeAlpha(float fDistance, float fInner, float fOuter);
