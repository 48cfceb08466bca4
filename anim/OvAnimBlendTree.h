#pragma once
// Blend trees: one animation state of a character as a small tree of nodes whose
// leaves are clips (each plays one stream into the animator above) and whose inner
// nodes are two-way blends sharing their weight by a tree variable's value. Trees
// and variables are children of an animation state machine, which alone drives
// them (the scene traversal never visits them). Each element is a definition and
// an instance class:
//   OvDefAnimBlendTreeNode 'ODNB' / OvAnimBlendTreeNode 'OINB': the bases (canvas
//     position; weight and the eight tree operations).
//   OvDefAnimBlendTreeRoot 'ODBR' / OvAnimBlendTreeRoot 'OIBR': a tree (tree time,
//     clip list, SynchroniseClips, DefaultState).
//   OvDefAnimClip 'ODCN' / OvAnimClip 'OICN': a clip and its stream.
//   OvDefAnimBlend2 'DBL2' / OvAnimBlend2 'IBL2': a two-way blend by a variable.
//   OvDefAnimTreeVariable 'ODTV' / OvAnimTreeVariable 'OITV': a float "Value" that
//     scripts, ramps and set-attribute nodes write by name.
//
// Ownership: counted nodes of the animation manager. A clip holds a reference on
// its stream, a blend on its variable, definitions on their node pointers; a
// root's clip list holds plain pointers to clips of its own subtree, rebuilt at
// each linking. Thread: main thread. Errors: nothing is reported; missing links
// play as if absent (a blend without a variable blends as value 0).
#include <cstdint>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

class OvAnimationStateMachine;
class OvDefAnimStreamNode;
class OvSgAnimStreamNode;

// Weight at or below which a clip only advances its stream's time.
inline constexpr float OV_CLIP_WEIGHT_EPSILON = 1.1920929e-7f;

class OvDefAnimBlendTreeNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimBlendTreeNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Editor-canvas operations; the game never calls them.
    virtual int HitTest(float x, float y);
    virtual void MoveBy(float dx, float dy);
    virtual float GetX() { return X; }
    virtual float GetY() { return Y; }
    virtual float GetWidth() { return 0.0f; }
    virtual float GetHeight() { return 0.0f; }
    virtual int QueryCanvasFlag() { return 1; }

    float X = 0.0f;
    float Y = 0.0f;

protected:
    // Holds a reference on pNode in rpField (null clears it).
    static void HoldNode(OvNodeBase*& rpField, OvNodeBase* pNode);
};

class OvAnimBlendTreeNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvAnimBlendTreeNode)

public:
    // "Weight".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    virtual void Start() {}
    virtual void Stop() {}
    // The loop duration in seconds.
    virtual float GetDuration() { return 0.0f; }
    virtual void SyncToDuration(float fDuration) {}
    virtual void Advance() {}
    virtual void SetClipSpeed(float fSpeed) {}
    virtual void SetTime(float fTime) {}
    // Distributes the node's weight to its subtree.
    virtual void Evaluate(OvAnimationStateMachine* pMachine) {}

    float Weight = 0.0f;
};

class OvAnimClip;

class OvDefAnimBlendTreeRoot : public OvDefAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimBlendTreeRoot)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // 5 x the length of the name ("NoName" without one).
    float GetWidth() override;
    float GetHeight() override { return 10.0f; }
    int QueryCanvasFlag() override { return 0; }

    uint32_t SynchroniseClips = 0;
    uint32_t DefaultState = 0;
};

class OvAnimBlendTreeRoot : public OvAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvAnimBlendTreeRoot)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Empties the clip list; the tree time survives. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // Builds the clip list of the first child's subtree.
    void PostReset() override;
    void Start() override;
    void Stop() override;
    float GetDuration() override;
    // With SynchroniseClips every clip's stream loops in fDuration; a duration of 0
    // or less, or not a number, leaves the speeds as they are.
    void SyncToDuration(float fDuration) override;
    void Advance() override;
    void SetClipSpeed(float fSpeed) override;
    void SetTime(float fTime) override;
    void Evaluate(OvAnimationStateMachine* pMachine) override;

    float GetTreeTime() const { return LocalTime; }
    const std::vector<OvAnimClip*>& GetClips() const { return m_Clips; }
    bool IsSynchronised() const;

    std::vector<OvAnimClip*> m_Clips;   // the subtree's clips, not counted
    uint8_t m_bResync = 1;
};

class OvDefAnimClip : public OvDefAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimClip)

public:
    ~OvDefAnimClip() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    float GetWidth() override { return 50.0f; }
    float GetHeight() override { return 10.0f; }
    void SetStream(OvNodeBase* pStream) { HoldNode(Stream, pStream); }

    OvNodeBase* Stream = nullptr;   // an OvDefAnimStreamNode, counted
};

class OvAnimClip : public OvAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvAnimClip)

public:
    ~OvAnimClip() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Reset(OvMessage* pMessage) override { return 1; }
    // A new stream of the definition's Stream, attached to the animator above.
    void PostReset() override;
    // Plays the stream one frame: sampled above the weight threshold, else only timed.
    void Update() override;
    float GetDuration() override;
    void SetTime(float fTime) override;
    void Evaluate(OvAnimationStateMachine* pMachine) override;

    OvSgAnimStreamNode* GetStream() const { return m_pStream; }
    const OvDefAnimStreamNode* GetStreamDefinition() const;

private:
    OvSgAnimStreamNode* m_pStream = nullptr;   // counted
};

class OvDefAnimTreeVariable;

class OvDefAnimBlend2 : public OvDefAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimBlend2)

public:
    ~OvDefAnimBlend2() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    void MoveBy(float dx, float dy) override {}
    void SetVariable(OvNodeBase* pVariable) { HoldNode(Variable, pVariable); }

    OvNodeBase* Variable = nullptr;   // an OvDefAnimTreeVariable, counted
    float RangeStart = 0.0f;
    float RangeEnd = 0.0f;
};

class OvAnimTreeVariable;

class OvAnimBlend2 : public OvAnimBlendTreeNode
{
    OV_DECLARE_NODE_CLASS(OvAnimBlend2)

public:
    ~OvAnimBlend2() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Reset(OvMessage* pMessage) override { return 1; }
    // Binds the variable made from the definition's Variable among the machine's children.
    void PostReset() override;
    void Start() override;
    void Stop() override;
    float GetDuration() override;
    void Evaluate(OvAnimationStateMachine* pMachine) override;

    float GetBlendFactor() const { return m_fBlendFactor; }
    OvAnimTreeVariable* GetVariable() const { return m_pVariable; }

private:
    void SetVariable(OvAnimTreeVariable* pVariable);

    float m_fBlendFactor = 0.0f;
    OvAnimTreeVariable* m_pVariable = nullptr;   // counted
};

class OvDefAnimTreeVariable : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimTreeVariable)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float DefaultValue = 0.0f;
    float LowerLimit = 0.0f;    // editing tools only; values are never clamped
    float UpperLimit = 1.0f;
};

class OvAnimTreeVariable : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvAnimTreeVariable)

public:
    // "Value".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    float Value = 0.0f;
};
