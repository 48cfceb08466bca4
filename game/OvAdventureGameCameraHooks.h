#pragma once
// What the actor camera and the near-camera fade read of an actor that the actor
// node does not offer yet, and the fade's two measures.
//
// Stand-in: the size value compared with 1.5 and the collision centre height
// (OvActorPhysics::GetCentreHeight) come with the actor's physics body; until
// then the size is the height of the actor's "CamLookat" (1.75 for a standing
// actor) and the centre height half of it.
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
