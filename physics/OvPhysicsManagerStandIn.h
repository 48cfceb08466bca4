#pragma once
// STAND-IN for the physics manager until the body and step work lands: a manager
// that only holds a collision world, so that an unattached ray's cast reaches
// "the physics manager's world" through the application's cached physics
// manager pointer. The real manager replaces this class and OvGetPhysicsWorld
// then answers its embedded world.
//
// Ownership: whoever makes it (tests) puts it into the application's cached
// pointer and takes it out before destroying it. Thread: main thread.
// Errors: none; without an application or a physics manager the world is null.
#include "core/OvManagerBase.h"
#include "physics/OvCollisionWorld.h"

class OvPhysicsManagerStandIn : public OvManagerBase
{
public:
    OvCollisionWorld m_World;
};

// The collision world of the application's physics manager, or null.
OvCollisionWorld* OvGetPhysicsWorld();
