#pragma once
// ActorStateMachine: a stack of actor states (OvActorStateBase) with one
// registered prototype and one pool of idle instances per id. An actor owns two:
// the action machine (41 ids) and the behaviour machine (27 ids). The top state
// is the current one; a busy top defers change requests into a single pending
// request, carried out in the frame in which it stops being busy.
//
// Ids outside 0 .. count - 1 are treated like ids without a prototype: scripts
// and saves pass behaviour ids through, so they are checked here.
//
// States change their own machine from inside Enter, Update and Exit; every
// operation leaves the stack, the pools and the pending request consistent
// when it is re-entered that way.
//
// Ownership: the machine owns its prototypes and the clones it made, and
// destroys them in its teardown (when the actor goes). Thread: main thread.
// Errors: none; refused requests answer 0.
#include <cstddef>
#include <cstdint>
#include <vector>



#include "actor/OvActorStateBase.h"

class OvSgActorNode;

enum OvActorPendingKind : int32_t
{
    OV_ACTOR_PENDING_NONE = -1,
    OV_ACTOR_PENDING_PUSH = 2,
    OV_ACTOR_PENDING_FINISH = 3,
    OV_ACTOR_PENDING_REPLACE = 4,
};

class ActorStateMachine
{
public:
    ActorStateMachine() = default;
    ~ActorStateMachine() { Teardown(); }
    ActorStateMachine(const ActorStateMachine&) = delete;
    ActorStateMachine& operator=(const ActorStateMachine&) = delete;

    // Owner := actor; pools and prototypes sized to uiIdCount, keeping the
    // entries registered before (new entries empty); pending request cancelled.
    void Build(OvSgActorNode* pOwner, uint32_t uiIdCount);
    // The first state offered for an id wins; a later one, or one whose id is
    // out of range, is destroyed. Null does nothing.
    void RegisterState(OvActorStateBase* pState);
    // Modes: 0 clear then push, 1 replace the top, 2 push. 1 when carried out
    // now, else 0. With bForce a busy top does not defer a mode-1 or mode-2 request.
    int ChangeState(int32_t iId, int32_t iMode, int32_t bForce = 0);
    // Empties the stack (each state reset, stopped, exited, popped and pooled,
    // the one below resumed) and resets every pooled instance.
    void Clear();
    // The per-frame step: Update on the top; a busy top that stops being busy
    // lets the pending request through.
    void Step();
    // One debug text line "%s [%d]:%s" per state from the bottom, starting at
    // (fX, rfY) and moving rfY down 22 a line, each followed by the state's
    // DrawDebug.
    void DrawDebugList(const char* pcTitle, float fX, float& rfY);
    // Ends the top on behalf of OvActorStateBase::Finish.
    void FinishTop();
    // The id's most recently pooled instance, else a clone of its prototype.
    OvActorStateBase* TakeState(int32_t iId);
    // Clears the stack and destroys every state (the actor's teardown).
    void Teardown();

    OvSgActorNode* GetOwner() const { return m_pOwner; }
    OvActorStateBase* GetTop() const { return m_Stack.m_pHead; }
    OvActorStateBase* GetBottom() const { return m_Stack.m_pTail; }
    uint32_t GetDepth() const { return m_Stack.m_uiCount; }
    // The top's id, or -1 for an empty stack.
    int32_t GetTopId() const;
    uint32_t GetIdCount() const { return uint32_t(m_Prototypes.size()); }
    OvActorStateBase* GetPrototype(int32_t iId) const { return HasId(iId) ? m_Prototypes[size_t(iId)] : nullptr; }
    const Ov_TLinkedList<OvActorStateBase>& GetPool(int32_t iId) const { return m_Pools[size_t(iId)]; }
    int32_t GetPendingKind() const { return m_iPendingKind; }
    int32_t GetPendingId() const { return m_iPendingId; }

private:
    bool HasId(int32_t iId) const { return iId >= 0 && size_t(iId) < m_Prototypes.size(); }
    void Cancel() { m_iPendingKind = m_iPendingId = -1; }
    void Push(OvActorStateBase* pState) { m_Stack.PushFront(pState); }
    void Pool(OvActorStateBase* pState);
    // Pops the top after its Exit with the state below, pools it and resumes the
    // new top with its id.
    void PopTop();
    // Replaces the top with a state of iId (taken): Exit, pop, push, Enter, pool.
    void ReplaceTop(int32_t iId);
    // Pushes a state of iId over the top and enters it.
    void PushNew(int32_t iId);
    void Store(int32_t iKind, int32_t iId)
    {
        m_iPendingKind = iKind;
        m_iPendingId = iId;
    }

    OvSgActorNode* m_pOwner = nullptr;
    std::vector<Ov_TLinkedList<OvActorStateBase>> m_Pools;
    std::vector<OvActorStateBase*> m_Prototypes;
    Ov_TLinkedList<OvActorStateBase> m_Stack;
    int32_t m_iPendingKind = -1;
    int32_t m_iPendingId = -1;
};
