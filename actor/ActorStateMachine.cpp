/*
 * Runs a stack of states whose top is the current one, taking instances from a pool per id and
 * cloning when that pool is empty. A request acts at once unless the top is busy; then a single
 * request is held until Step sees the top stop being busy. State callbacks may ask for further
 * changes, so the order of Exit, Cancel, Enter and pooling matters. Build has to make room for an
 * id before RegisterState can accept it.
 */
#include "actor/ActorStateMachine.h"

#include <cstdio>

#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"
#include "actor/OvSgActorNode.h"
#include "render/OvEntityStandIns.h"

const char* const g_apcActorBehaviourNames[OV_ACTOR_BEHAVIOUR_COUNT] = {
    "HUMANCONTROL", "DEFAULT",  "PATROL",   "GUARD",    "INVESTIGATE", "PURSUE",     "ATTACK",
    "ATTACKED",     "DEAD",     "FOLLOW",   "WAIT",     "EVADE",       "PATHFINDTO", "MOVE",
    "MOVE_AWAY",    "CUSTOM_0", "CUSTOM_1", "CUSTOM_2", "CUSTOM_3",    "CUSTOM_4",   "CUSTOM_5",
    "CUSTOM_6",     "CUSTOM_7", "CUSTOM_8", "CUSTOM_9", "FACE",        "MOVE_NEARBY"};

const char* const g_apcActorActionStateNames[OV_ACTOR_ACTION_COUNT] = {
    "OV_ACTOR_ACTION_RESTING",       "OV_ACTOR_ACTION_MOVING",        "OV_ACTOR_ACTION_STEP_LEFT",
    "OV_ACTOR_ACTION_STEP_RIGHT",    nullptr,                         nullptr,
    "OV_ACTOR_ACTION_STEP_BACK",     "OV_ACTOR_ACTION_TURN_90_L",     "OV_ACTOR_ACTION_TURN90_R",
    "OV_ACTOR_ACTION_TURN_180_L",    "OV_ACTOR_ACTION_TURN_180_R",    "OV_ACTOR_ACTION_WOBBLE_FRONT",
    nullptr,                         "OV_ACTOR_ACTION_MoveToStealth", "OV_ACTOR_ACTION_StealthToMove",
    "OV_ACTOR_ACTION_STEALTH",       "OV_ACTOR_ACTION_CLIMB_1M",      "OV_ACTOR_ACTION_DROP_1M",
    nullptr,                         nullptr,                         "OV_ACTOR_ACTION_JUMP_2M",
    nullptr,                         nullptr,                         "OV_ACTOR_ACTION_INTERACT_1M",
    nullptr,                         nullptr,                         nullptr,
    "OV_ACTOR_ACTION_DEATH",         "OvActorAction::CUSTOM_0",       "OvActorAction::CUSTOM_2"};

// Indexed by behaviour id like the short names, but with gaps: index 4 is null here and
// INVESTIGATE there, so a reader must check before printing.
const char* const g_apcActorBehaviourStateNames[OV_ACTOR_BEHAVIOUR_COUNT] = {
    "OvActorBehaviour::HUMANCONTROL", "OvActorBehaviour::DEFAULT", "OvActorBehaviour::PATROL",
    "OvActorBehaviour::GUARD",        nullptr,                     "OvActorBehaviour::PURSUE",
    "OvActorBehaviour::ATTACK",       nullptr,                     "OvActorBehaviour::DEAD",
    "OvActorBehaviour::FOLLOW",       "OvActorBehaviour::WAIT",    nullptr,
    "OvActorBehaviour::PATHFINDTO",   "OvActorBehaviour::MOVE",    "OV_ACTOR_BEHAVIOUR_MOVE_AWAY",
    nullptr,                          nullptr,                     nullptr,
    nullptr,                          nullptr,                     nullptr,
    nullptr,                          nullptr,                     nullptr,
    nullptr,                          "OvActorBehaviour::FACE",    "OvActorBehaviour::MOVE_NEARBY"};

namespace
{
constexpr uint32_t kListColour = 0xFFFFFFD0u;   // light yellow
constexpr uint32_t kBusyColour = 0xFFFF0000u;   // red
constexpr float kLineStep = 22.0f;
}  // namespace

// --- The machine ------------------------------------------------------------------------------

void ActorStateMachine::Build(OvSgActorNode* pOwner, uint32_t uiIdCount)
{
    m_pOwner = pOwner;
    // Enemy kinds register their states before the actor sizes its machines:
    // shrinking would orphan them, so existing entries stay.
    if (uiIdCount > m_Prototypes.size())
    {
        m_Prototypes.resize(uiIdCount, nullptr);
        m_Pools.resize(uiIdCount);
    }
    Cancel();
}

void ActorStateMachine::RegisterState(OvActorStateBase* pState)
{
    if (!pState)
        return;
    if (!HasId(pState->m_iId) || m_Prototypes[size_t(pState->m_iId)])
    {
        delete pState;
        return;
    }
    pState->m_pOwner = this;
    m_Prototypes[size_t(pState->m_iId)] = pState;
    // The prototype is its own first idle instance, so a clone is needed only while it is in use.
    // Teardown therefore finds it among the pooled states and needs no separate delete for
    // m_Prototypes.
    m_Pools[size_t(pState->m_iId)].PushFront(pState);
}

int32_t ActorStateMachine::GetTopId() const
{
    return m_Stack.m_pHead ? m_Stack.m_pHead->m_iId : -1;
}

OvActorStateBase* ActorStateMachine::TakeState(int32_t iId)
{
    if (!GetPrototype(iId))
        return nullptr;
    Ov_TLinkedList<OvActorStateBase>& rPool = m_Pools[size_t(iId)];
    if (OvActorStateBase* pState = rPool.m_pHead)
    {
        rPool.Unlink(pState);
        return pState;
    }
    OvActorStateBase* pClone = m_Prototypes[size_t(iId)]->Clone();
    pClone->m_pOwner = this;
    return pClone;
}

void ActorStateMachine::Pool(OvActorStateBase* pState)
{
    m_Pools[size_t(pState->m_iId)].PushFront(pState);
}

// Exit runs while the state is still on the stack, so GetBelow can find its neighbour. Pooling
// comes before Resume, so a Resume that asks for the same id gets this instance back instead of a
// clone. The stack must not be empty.
void ActorStateMachine::PopTop()
{
    OvActorStateBase* pTop = m_Stack.m_pHead;
    const int32_t iId = pTop->m_iId;
    pTop->Exit(pTop->GetBelow());
    m_Stack.Unlink(pTop);
    Pool(pTop);
    if (OvActorStateBase* pNewTop = m_Stack.m_pHead)
        pNewTop->Resume(iId);
}

// The new state is taken first so that the old one's Exit can see it. Cancel comes before Enter,
// so a request stored by Enter survives. The old state is pooled last: while Enter runs with it as
// argument, it is in no pool and cannot be handed out again. The state below gets no Resume.
void ActorStateMachine::ReplaceTop(int32_t iId)
{
    OvActorStateBase* pOld = m_Stack.m_pHead;
    OvActorStateBase* pNew = TakeState(iId);
    pOld->Exit(pNew);
    m_Stack.Unlink(pOld);
    Cancel();
    Push(pNew);
    pNew->Enter(pOld);
    Pool(pOld);
}

// The covered state gets no Exit; it stays on the stack and gets Resume when PopTop removes the
// new one. pPrevious is null on an empty stack.
void ActorStateMachine::PushNew(int32_t iId)
{
    OvActorStateBase* pPrevious = m_Stack.m_pHead;
    OvActorStateBase* pNew = TakeState(iId);
    Push(pNew);
    Cancel();
    pNew->Enter(pPrevious);
}

int ActorStateMachine::ChangeState(int32_t iId, int32_t iMode, int32_t bForce)
{
    if (!GetPrototype(iId))
        return 0;
    if (iMode == 0)
    {
        Clear();
        PushNew(iId);
        return 1;
    }
    // Every other mode tells the top first, even when the request is then
    // deferred, dropped or not a change at all.
    if (OvActorStateBase* pTop = m_Stack.m_pHead)
        pTop->OnChangeRequest(iId);
    if (iMode == 1)
    {
        // Read again, since OnChangeRequest may itself have changed the stack.
        OvActorStateBase* pTop = m_Stack.m_pHead;
        if (!pTop)
        {
            PushNew(iId);
            return 1;
        }
        pTop->Stop();
        if (pTop->IsBusy() && !bForce)
        {
            // A replace overwrites whatever is pending, while a push is stored only when nothing
            // is. With a push of 5 waiting, a replace by 7 takes its place; with a replace by 7
            // waiting, a push of 5 is dropped.
            Store(OV_ACTOR_PENDING_REPLACE, iId);
            return 0;
        }
        ReplaceTop(iId);
        return 1;
    }
    if (iMode == 2)
    {
        OvActorStateBase* pTop = m_Stack.m_pHead;
        if (pTop && pTop->IsBusy() && !bForce)
        {
            if (m_iPendingKind == OV_ACTOR_PENDING_NONE)
                Store(OV_ACTOR_PENDING_PUSH, iId);
            return 0;
        }
        PushNew(iId);
        return 1;
    }
    return 0;
}

void ActorStateMachine::FinishTop()
{
    OvActorStateBase* pTop = m_Stack.m_pHead;
    if (!pTop)
        return;
    pTop->Stop();
    if (pTop->IsBusy())
    {
        if (m_iPendingKind == OV_ACTOR_PENDING_NONE)
            Store(OV_ACTOR_PENDING_FINISH, pTop->m_iId);
        return;
    }
    Cancel();
    PopTop();
}

void ActorStateMachine::Clear()
{
    // The head is read afresh on each pass because Exit and Resume may push further states.
    // Requests they store are cancelled as well.
    while (OvActorStateBase* pTop = m_Stack.m_pHead)
    {
        pTop->Reset();
        pTop->Stop();
        Cancel();
        PopTop();
    }
    Cancel();
    for (Ov_TLinkedList<OvActorStateBase>& rPool : m_Pools)
    {
        for (OvActorStateBase* pState = rPool.m_pHead; pState; pState = pState->m_pNextItem)
            pState->Reset();
    }
}

void ActorStateMachine::Step()
{
    OvActorStateBase* pTop = m_Stack.m_pHead;
    if (!pTop)
        return;
    if (!pTop->IsBusy())
    {
        pTop->Update();
        return;
    }
    pTop->Update();
    // Update may have changed the stack. If the top is no longer busy, the held request runs in
    // this same frame: a replace by 7 stored earlier puts 7 on top now.
    pTop = m_Stack.m_pHead;
    if (pTop && pTop->IsBusy())
        return;
    const int32_t iKind = m_iPendingKind;
    const int32_t iId = m_iPendingId;
    // Cancelled before it is carried out, so a request made by the callbacks is not wiped
    // afterwards.
    Cancel();
    switch (iKind)
    {
    case 0:
    case 1:
    case OV_ACTOR_PENDING_PUSH:
        if (GetPrototype(iId))
            PushNew(iId);
        break;
    case OV_ACTOR_PENDING_FINISH:
        if (pTop)
            PopTop();
        break;
    case OV_ACTOR_PENDING_REPLACE:
        if (pTop && GetPrototype(iId))
            ReplaceTop(iId);
        break;
    default:
        break;
    }
}

void ActorStateMachine::DrawDebugList(const char* pcTitle, float fX, float& rfY)
{
    int32_t iPosition = 0;
    for (OvActorStateBase* pState = m_Stack.m_pTail; pState; pState = pState->m_pPrevItem, ++iPosition)
    {
        char acText[256];
        std::snprintf(acText, sizeof(acText), "%s [%d]:%s", pcTitle ? pcTitle : "", iPosition, pState->GetName());
        OvDrawDebugScreenText(pState->IsBusy() ? kBusyColour : kListColour, fX, rfY, acText);
        rfY -= kLineStep;
        pState->DrawDebug();
    }
}

void ActorStateMachine::Teardown()
{
    // Clear moves the stack into the pools, so emptying the pools deletes each state once. A
    // second call, as from the destructor, finds both tables empty.
    Clear();
    for (Ov_TLinkedList<OvActorStateBase>& rPool : m_Pools)
    {
        while (OvActorStateBase* pState = rPool.m_pHead)
        {
            rPool.Unlink(pState);
            delete pState;
        }
    }
    m_Pools.clear();
    m_Prototypes.clear();
}
