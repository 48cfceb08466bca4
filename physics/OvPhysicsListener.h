#pragma once
// OvPhysicsListener: what the physics manager tells the objects that follow the
// simulation (the actor's physics object): bodies added and removed, each
// sub-step before and after, and each frame's physics before and after.
// Every operation is empty by default; a listener replaces those it needs.
//
// Ownership: owners append themselves to OvPhysicsManager::m_Listeners; the
// manager never removes or deletes a listener.
// Thread: main thread. OnObjectAdded and OnObjectRemoved run under the manager's
// mutex and must not add or remove objects.
// Errors: none.
class OvSgBodyNode;

class OvPhysicsListener
{
public:
    virtual ~OvPhysicsListener() = default;

    virtual void OnObjectAdded(OvSgBodyNode* pBody) {}
    virtual void OnObjectRemoved(OvSgBodyNode* pBody) {}
    // fStep: the sub-step's length in seconds.
    virtual void OnBeforeSubStep(float fStep) {}
    virtual void OnAfterSubStep(float fStep) {}
    virtual void OnAfterFrameStep() {}
    virtual void OnBeforeFrameStep() {}
};
