#pragma once
// OvActorStateBase: one state of an actor's action or behaviour machine
// (ActorStateMachine). A state is the top of its machine's stack while it runs;
// a state pushed over it suspends it and popping that one resumes it. The
// machine calls the virtual operations; a state ends itself with Finish.
//
// Ownership: the machine owns every state registered with it and every clone it
// made; states are recycled through the machine's per-id pools, never freed
// while the actor lives. The link points towards the bottom of the stack (next)
// and the top (prev). Thread: main thread. Errors: none.
#include <cstdint>

#include "core/Ov_TLinkedList.h"

class ActorStateMachine;
class OvSgActorNode;

enum OvActorStateMode : int32_t
{
    OV_ACTOR_STATE_ACTIVE = 1,
    OV_ACTOR_STATE_BUSY = 2,
    OV_ACTOR_STATE_FINISHED = 3,
};

class OvActorStateBase : public Ov_TLinkedList_Item<OvActorStateBase>
{
public:
    OvActorStateBase() = default;
    OvActorStateBase(const OvActorStateBase&) = delete;
    OvActorStateBase& operator=(const OvActorStateBase&) = delete;
    // A state never unlinks itself: the machine does.
    virtual ~OvActorStateBase() { m_pOwner = nullptr; }

    // A fresh default instance of the same class (own id, no owner, mode 1).
    virtual OvActorStateBase* Clone() const = 0;
    // Forgets per-use data (animation handles).
    virtual void Reset() {}
    // The state has just become the top; pPrevious was the top before, or null.
    virtual void Enter(OvActorStateBase* pPrevious) { m_iMode = OV_ACTOR_STATE_ACTIVE; }
    // The machine asks the top to end; a state that needs time sets busy instead.
    virtual void Stop() { m_iMode = OV_ACTOR_STATE_FINISHED; }
    // The state leaves the top for good; pNext replaces it or is exposed, or null.
    virtual void Exit(OvActorStateBase* pNext) { m_iMode = OV_ACTOR_STATE_FINISHED; }
    // The state above, of id iPoppedId, was popped.
    virtual void Resume(int32_t iPoppedId) {}
    // A mode-1 or mode-2 change to iId was asked for while this state is the top.
    virtual void OnChangeRequest(int32_t iId) {}
    virtual void Update() {}
    virtual void DrawDebug() {}
    virtual const char* GetName() const { return "OvActorStateBase"; }

    // Ends the owner machine's current top (normally this state). The caller may
    // be pooled when this returns.
    void Finish();

    // The actor of the owner machine, or null.
    OvSgActorNode* GetActor() const;
    // The state directly below this one on the stack, or null.
    OvActorStateBase* GetBelow() const { return m_pNextItem; }
    bool IsBusy() const { return m_iMode == OV_ACTOR_STATE_BUSY; }

    // The frame clock as the states read it: frozen while paused, except in the
    // frame a single step lets run; the frame delta in seconds.
    static bool IsClockFrozen();
    static float GetFrameTime();

    int32_t m_iId = -1;
    ActorStateMachine* m_pOwner = nullptr;
    int32_t m_iMode = OV_ACTOR_STATE_ACTIVE;
};

// The Clone and GetName of a concrete state class.
#define OV_ACTOR_STATE_CLASS(ClassName, Name)                                 \
public:                                                                       \
    OvActorStateBase* Clone() const override { return new ClassName; }       \
    const char* GetName() const override { return Name; }
