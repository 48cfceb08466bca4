#pragma once
// OvSgActorRigidBodyNode: the actor's collision body, a rigid body whose step
// hooks hand over to its actor's physics object (placing it before integration,
// turning its contacts into a push-out, advancing the push after each
// sub-step). OvActorPhysicsListener: the actor's physics-manager listener, which
// starts and ends the actor's physics frame.
//
// Ownership: both are owned by the actor's OvActorPhysics, which removes them
// from the physics manager before deleting them; their owner pointer is not
// counted and is cleared by their destructors. Thread: main thread, inside the
// physics manager's step. Errors: none; without an owner every hook does nothing.
#include <string>

#include "physics/OvPhysicsListener.h"
#include "physics/OvSgRigidBodyNode.h"

class OvSgActorNode;

class OvSgActorRigidBodyNode : public OvSgRigidBodyNode
{
public:
    explicit OvSgActorRigidBodyNode(OvSgActorNode* pOwner) : m_pOwner(pOwner) {}
    ~OvSgActorRigidBodyNode() override { m_pOwner = nullptr; }

    // PrepareBodyForStep, then the body's collision off unless the actor is
    // enabled and its transform node (when it has one) enabled and render-active.
    void PreStep(float fStep) override;
    // CollectContacts.
    void OnContactManifold(OvContactManifold* pManifold) override;
    // ApplyStepPush.
    void PostStep(float fStep) override;

    OvSgActorNode* GetOwner() const { return m_pOwner; }
    // "<transform name>_ActorCollision".
    void SetName(const char* pcName) { m_Name = pcName ? pcName : "NoName"; }
    const char* GetName() const { return m_Name.c_str(); }

private:
    OvSgActorNode* m_pOwner;
    std::string m_Name = "NoName";
};

class OvActorPhysicsListener : public OvPhysicsListener
{
public:
    explicit OvActorPhysicsListener(OvSgActorNode* pOwner) : m_pOwner(pOwner) {}
    ~OvActorPhysicsListener() override { m_pOwner = nullptr; }

    // ApplyCollisionCorrection.
    void OnAfterFrameStep() override;
    // BeginPhysicsFrame.
    void OnBeforeFrameStep() override;
    // ForgetObject.
    void OnObjectRemoved(OvSgBodyNode* pBody) override;

    OvSgActorNode* GetOwner() const { return m_pOwner; }

private:
    OvSgActorNode* m_pOwner;
};
