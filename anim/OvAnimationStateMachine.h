#pragma once
// Animation state machines and transitions:
//   OvDefAnimStateMachine ('OASM'): the definition; its children are the tree
//     roots, tree variables and transition definitions.
//   OvAnimationStateMachine ('OSMM'): the instance, below a character's animator.
//     Linking (PostReset) lists its tree roots as states, starts the default state
//     (the last root whose definition has DefaultState) and makes a transition per
//     transition definition. Each time the update traversal reaches it, it drives
//     its current state (a tree or a transition) itself; its children are never
//     traversed.
//   OvDefAnimTransition ('ODTR') / OvAnimTransition ('OITR'): a timed cross-fade
//     from a start tree to an end tree; on completion the end tree becomes current.
//
// Ownership: counted nodes of the animation manager. The state list holds plain
// pointers to the machine's own children; the machine owns its transitions (each
// holds a reference on its definition). Reset and destruction release what
// linking built. Thread: main thread. Errors: nothing is reported.
#include <cstdint>
#include <vector>

#include "anim/OvAnimBlendTree.h"

class OvDebugTextSink;

class OvDefAnimStateMachine : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimStateMachine)

public:
    // Icons and the "Add State" menu entry.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefAnimTransition : public OvDefAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimTransition)

public:
    ~OvDefAnimTransition() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int HitTest(float x, float y) override { return 0; }
    void MoveBy(float dx, float dy) override {}
    void SetStates(OvNodeBase* pStart, OvNodeBase* pEnd);

    float BlendTime = 0.25f;            // seconds
    OvNodeBase* StartState = nullptr;   // an OvDefAnimBlendTreeRoot, counted
    OvNodeBase* EndState = nullptr;
    uint32_t SynchroniseStates = 0;
};

class OvAnimTransition : public OvAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvAnimTransition)

public:
    void Start() override;
    void Stop() override;
    float GetDuration() override;
    void SyncToDuration(float fDuration) override;
    void Advance() override;
    void SetClipSpeed(float fSpeed) override;
    void SetTime(float fTime) override {}
    void Evaluate(OvAnimationStateMachine* pMachine) override;

    const OvDefAnimTransition* GetTransitionDefinition() const;
    bool IsResolved() const { return m_pStart && m_pEnd; }

    float m_fFraction = 0.0f;
    OvAnimBlendTreeRoot* m_pStart = nullptr;   // not counted: states of the machine
    OvAnimBlendTreeRoot* m_pEnd = nullptr;
};

class OvAnimationStateMachine : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvAnimationStateMachine)

public:
    ~OvAnimationStateMachine() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Stops the current state, drops the states and destroys the transitions,
    // then the scene-node reset.
    int Reset(OvMessage* pMessage) override;
    // States, the default state and the transitions.
    void PostReset() override;
    // Both drop what linking built before the children may go.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    void DeleteRuntimeData() override;
    void Update() override {}
    // Drives the current state (not the children), then the following siblings.
    void UpdateTree(uint32_t uiMask) override;
    // The current tree or transition as debug text; the flag stays set.
    void DebugRender() override;

    // Makes the transition made from the definition of that name current and
    // starts it. Refused (0) unless the current state is its start tree and both
    // of its trees are resolved.
    int StartTransition(const char* pcName);

    OvAnimBlendTreeNode* GetCurrentState() const { return m_pCurrent; }
    void SetCurrentState(OvAnimBlendTreeNode* pState) { m_pCurrent = pState; }
    const std::vector<OvAnimBlendTreeRoot*>& GetStates() const { return m_States; }
    uint32_t GetTransitionCount() const { return uint32_t(m_Transitions.size()); }
    OvAnimTransition* GetTransition(uint32_t i) const { return i < m_Transitions.size() ? m_Transitions[i] : nullptr; }

    // Where the debug text goes: the overlay manager by default; tests install
    // their own (null: back to the overlay).
    static void SetDebugTextSink(OvDebugTextSink* pSink);

private:
    void Unlink();

    OvAnimBlendTreeNode* m_pCurrent = nullptr;      // not counted
    std::vector<OvAnimBlendTreeRoot*> m_States;     // not counted
    std::vector<OvAnimTransition*> m_Transitions;   // owned
};
