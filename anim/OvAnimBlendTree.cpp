/*
 * Plays several animation clips at once, mixed by weights that run down a tree. Definitions hold
 * the authored values and create the instances; PostReset then links them: clips to their streams,
 * blends to their variable, the root to a flat list of its clips. Evaluate passes the weights from
 * the root through the blends to the clips, and Advance steps the clips by those weights. Evaluate
 * also sets the blend factor that GetDuration reads, so it has to run before both if they are to
 * follow the current variable value.
 */
#include "anim/OvAnimBlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvAnimationStateMachine.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDefNodeRecord.h"

// The class name also becomes the registered name string, so renaming a class changes the name in
// its record.
#define OV_ANIM_CLASS(Class, Parent, Id, Size)                                                                  \
    OV_RTTI Class::s_Rtti(OV_CLASS_KIND_NODE, #Class, &Parent::s_Rtti, OvMakeClassId(Id), 0, Size,            \
                          &OvAnimationManager::s_pInstance, &OvNewObject<Class>)

// Definitions have the definition record's size, instances the scene node's.
OV_ANIM_CLASS(OvDefAnimBlendTreeNode, OvDefNode, "ODNB", OV_DEF_NODE_STORED_SIZE);
OV_ANIM_CLASS(OvAnimBlendTreeNode, OvSgNode, "OINB", 240);
OV_ANIM_CLASS(OvDefAnimBlendTreeRoot, OvDefAnimBlendTreeNode, "ODBR", OV_DEF_NODE_STORED_SIZE);
OV_ANIM_CLASS(OvAnimBlendTreeRoot, OvAnimBlendTreeNode, "OIBR", 240);
OV_ANIM_CLASS(OvDefAnimClip, OvDefAnimBlendTreeNode, "ODCN", OV_DEF_NODE_STORED_SIZE);
OV_ANIM_CLASS(OvAnimClip, OvAnimBlendTreeNode, "OICN", 240);
OV_ANIM_CLASS(OvDefAnimBlend2, OvDefAnimBlendTreeNode, "DBL2", OV_DEF_NODE_STORED_SIZE);
OV_ANIM_CLASS(OvAnimBlend2, OvAnimBlendTreeNode, "IBL2", 240);
OV_ANIM_CLASS(OvDefAnimTreeVariable, OvDefNode, "ODTV", OV_DEF_NODE_STORED_SIZE);
OV_ANIM_CLASS(OvAnimTreeVariable, OvSgNode, "OITV", 240);

namespace
{
void SetIcons(OV_RTTI& rRecord, const char* pcIcon)
{
    rRecord.m_pcIcon = pcIcon;
    rRecord.m_pcIcon2 = pcIcon;
}

// The reference added here belongs to the caller of CreateInstance, who has to release it.
template <class T>
T* Instantiated(OvDefNode* pDef, T* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent, int bChildren)
{
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bChildren, 1);
    pInstance->AddRef();
    return pInstance;
}

// The clips below n, by the rule "the later children's subtrees (last first), then
// n itself"; each clip once, at its first appearance.
void CollectClips(OvSgNode* pNode, std::vector<OvAnimClip*>& rClips)
{
    std::vector<OvSgNode*> children;
    // The children are gathered first because they are visited backwards while the walk here goes
    // forwards. A blend with the clips A and B gives B, A. The siblings of the starting node are
    // not visited.
    for (OvSgNode* p = pNode->GetFirstChild(); p; p = p->GetNextSibling())
        children.push_back(p);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        CollectClips(*it, rClips);
    if (auto* pClip = dynamic_cast<OvAnimClip*>(pNode))
    {
        if (std::find(rClips.begin(), rClips.end(), pClip) == rClips.end())
            rClips.push_back(pClip);
    }
}

// A dynamic_cast of null gives null, so callers can pass GetFirstChild() or GetNextSibling()
// without testing it first.
OvAnimBlendTreeNode* TreeNode(OvSgNode* pNode)
{
    return dynamic_cast<OvAnimBlendTreeNode*>(pNode);
}
}  // namespace

// --- Bases ------------------------------------------------------------------------------------------

int OvDefAnimBlendTreeNode::HitTest(float x, float y)
{
    return (GetX() <= x && x <= GetX() + GetWidth() && GetY() <= y && y <= GetY() + GetHeight()) ? 1 : 0;
}

void OvDefAnimBlendTreeNode::MoveBy(float dx, float dy)
{
    X += dx;
    Y += dy;
}

void OvDefAnimBlendTreeNode::HoldNode(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    // The new node is counted before the old one is released, so setting the same node again
    // cannot free it. The field is changed before the release, so code run by that release does
    // not find the old pointer.
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}

void OvAnimBlendTreeNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The test is for this exact class: an instance of a derived class that gets here declares
    // nothing. The other DeclareAttributes functions keep the same rule.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("Weight", 0x50007u, &Weight);
}

// --- Roots --------------------------------------------------------------------------------------------

void OvDefAnimBlendTreeRoot::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons(s_Rtti, "Icons/OvACState.bmp");
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("X", 0x20007u, &X);
    decl.Add("Y", 0x20007u, &Y);
    decl.Add("DefaultState", 0x405u, &DefaultState);
    decl.Add("SynchroniseClips", 0x405u, &SynchroniseClips);
}

OvSgNode* OvDefAnimBlendTreeRoot::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    return Instantiated(this, new OvAnimBlendTreeRoot, uiId, pcName, pParent, 1);
}

float OvDefAnimBlendTreeRoot::GetWidth()
{
    return 5.0f * float(std::strlen(GetNameOrDefault()));
}

void OvAnimBlendTreeRoot::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (pRoot && GetRtti() == &s_Rtti)
        SetIcons(s_Rtti, "Icons/OvACState.bmp");
}

int OvAnimBlendTreeRoot::Reset(OvMessage* pMessage)
{
    // The list holds plain pointers without references; it is emptied here and filled anew by
    // PostReset.
    m_Clips.clear();
    m_Clips.shrink_to_fit();
    return 1;
}

void OvAnimBlendTreeRoot::PostReset()
{
    m_Clips.clear();
    // Only the first child's subtree is collected, the same child that Start, Stop, GetDuration
    // and Evaluate work on.
    if (OvSgNode* pFirst = GetFirstChild())
        CollectClips(pFirst, m_Clips);
}

bool OvAnimBlendTreeRoot::IsSynchronised() const
{
    const auto* pDef = dynamic_cast<const OvDefAnimBlendTreeRoot*>(GetDefinition());
    return pDef && pDef->SynchroniseClips;
}

void OvAnimBlendTreeRoot::Start()
{
    if (OvAnimBlendTreeNode* pFirst = TreeNode(GetFirstChild()))
        pFirst->Start();
}

void OvAnimBlendTreeRoot::Stop()
{
    if (OvAnimBlendTreeNode* pFirst = TreeNode(GetFirstChild()))
        pFirst->Stop();
}

float OvAnimBlendTreeRoot::GetDuration()
{
    OvAnimBlendTreeNode* pFirst = TreeNode(GetFirstChild());
    return pFirst ? pFirst->GetDuration() : 0.0f;
}

void OvAnimBlendTreeRoot::SyncToDuration(float fDuration)
{
    // A duration that is not positive would give infinite or undefined speeds.
    if (!IsSynchronised() || m_Clips.empty() || !(fDuration > 0.0f))
        return;
    // Each clip is scaled so that they all take fDuration for one pass. With fDuration 1.6 a clip
    // of 2 seconds runs at 2 / 1.6 = 1.25 and a clip of 1 second at 0.625. A stream without a
    // definition gets 0 and stands still.
    const float k = 1.0f / fDuration;
    for (OvAnimClip* pClip : m_Clips)
    {
        if (OvSgAnimStreamNode* pStream = pClip->GetStream())
        {
            const OvDefAnimStreamNode* pDef = pClip->GetStreamDefinition();
            pStream->LocalTimeScale = (pDef ? pDef->m_fDuration : 0.0f) * k;
        }
    }
}

void OvAnimBlendTreeRoot::Advance()
{
    for (OvAnimClip* pClip : m_Clips)
    {
        // The time is set before the clip's update, so that this update already works from it. The
        // flag is cleared after the loop, since each clip needs the new time.
        if (m_bResync)
            pClip->SetTime(LocalTime);
        pClip->Update();
    }
    m_bResync = 0;
}

void OvAnimBlendTreeRoot::SetClipSpeed(float fSpeed)
{
    // Writes the same field as SyncToDuration, so whichever of the two ran last decides the speed.
    for (OvAnimClip* pClip : m_Clips)
    {
        if (OvSgAnimStreamNode* pStream = pClip->GetStream())
            pStream->LocalTimeScale = fSpeed;
    }
}

void OvAnimBlendTreeRoot::SetTime(float fTime)
{
    // The clips do not change yet; they take the new time at the next Advance.
    LocalTime = fTime;
    m_bResync = 1;
}

void OvAnimBlendTreeRoot::Evaluate(OvAnimationStateMachine* pMachine)
{
    LocalTime += GetDeltaTime();
    if (OvAnimBlendTreeNode* pFirst = TreeNode(GetFirstChild()))
    {
        pFirst->Weight = Weight;
        pFirst->Evaluate(pMachine);
    }
}

// --- Clips ---------------------------------------------------------------------------------------------

OvDefAnimClip::~OvDefAnimClip()
{
    SetStream(nullptr);
}

void OvDefAnimClip::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons(s_Rtti, "Icons/OvACStateAnim.bmp");
    const OvAttributeDeclarer decl{pRoot};
    if (OvAttribute* pStream = decl.Add("Stream", ATTR_TYPE_NODE_POINTER, &Stream))
        pStream->AddEnumName("OvDefAnimStreamNode");
}

OvSgNode* OvDefAnimClip::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    return Instantiated(this, new OvAnimClip, uiId, pcName, pParent, 0);
}

OvAnimClip::~OvAnimClip()
{
    OvNodeBase::Release(m_pStream);
}

void OvAnimClip::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (pRoot && GetRtti() == &s_Rtti)
        SetIcons(s_Rtti, "Icons/OvACStateAnim.bmp");
}

const OvDefAnimStreamNode* OvAnimClip::GetStreamDefinition() const
{
    return m_pStream ? m_pStream->GetStreamDefinition() : nullptr;
}

void OvAnimClip::PostReset()
{
    const auto* pDef = dynamic_cast<const OvDefAnimClip*>(GetDefinition());
    auto* pStreamDef = pDef ? dynamic_cast<OvDefAnimStreamNode*>(pDef->Stream) : nullptr;
    // A clip without a stream definition makes no new stream, and the other methods accept a clip
    // that has none.
    if (!pStreamDef)
        return;
    auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(pStreamDef->CreateInstance(0, nullptr, nullptr, 1));
    OvNodeBase::Release(m_pStream);
    m_pStream = pStream;   // the creation's reference
    OvSgNode* pParent = GetParent();
    if (!pStream || !pParent)
        return;
    // The parent itself may be the animator, so it is tested before the search for one goes on
    // from it.
    auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(pParent);
    if (!pAnimator)
        pAnimator = dynamic_cast<OvSgAnimatorNode*>(FindParentOfClass(pParent, &OvSgAnimatorNode::s_Rtti));
    if (pAnimator)
        pStream->AttachToAnimator(pAnimator);
}

void OvAnimClip::Update()
{
    if (!m_pStream)
        return;
    m_pStream->m_uiFlags |= OV_STREAM_PLAYING;
    // A clip with next to no weight still moves its time on, so it is at the right place when its
    // weight rises again; only the full stream update is left out.
    if (Weight > OV_CLIP_WEIGHT_EPSILON)
        m_pStream->Update();
    else
        m_pStream->AdvanceTime();
}

float OvAnimClip::GetDuration()
{
    const OvDefAnimStreamNode* pDef = GetStreamDefinition();
    return pDef ? pDef->m_fDuration : 0.0f;
}

void OvAnimClip::SetTime(float fTime)
{
    // The tree's time starts at 0, the stream's at the definition's start time: time 1.2 with a
    // start of 0.5 gives 1.7. A definition is found only through m_pStream, so the pointer is not
    // null here.
    if (const OvDefAnimStreamNode* pDef = GetStreamDefinition())
        m_pStream->LocalTime = fTime + pDef->m_fStartTime;
}

void OvAnimClip::Evaluate(OvAnimationStateMachine* pMachine)
{
    if (m_pStream)
        m_pStream->m_fStreamWeight = Weight;
}

// --- Two-way blends ------------------------------------------------------------------------------------

OvDefAnimBlend2::~OvDefAnimBlend2()
{
    SetVariable(nullptr);
}

void OvDefAnimBlend2::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    if (OvAttribute* pVariable = decl.Add("Variable", ATTR_TYPE_NODE_POINTER, &Variable))
        pVariable->AddEnumName("OvDefAnimTreeVariable");
    decl.Add("RangeStart", 0x7u, &RangeStart);
    decl.Add("RangeEnd", 0x7u, &RangeEnd);
}

OvSgNode* OvDefAnimBlend2::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    return Instantiated(this, new OvAnimBlend2, uiId, pcName, pParent, 1);
}

OvAnimBlend2::~OvAnimBlend2()
{
    SetVariable(nullptr);
}

void OvAnimBlend2::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (pRoot && GetRtti() == &s_Rtti)
        SetIcons(s_Rtti, "Icons/OvACStateAnim.bmp");
}

void OvAnimBlend2::SetVariable(OvAnimTreeVariable* pVariable)
{
    if (pVariable)
        pVariable->AddRef();
    OvAnimTreeVariable* pOld = m_pVariable;
    m_pVariable = pVariable;
    OvNodeBase::Release(pOld);
}

void OvAnimBlend2::PostReset()
{
    OvSgNode* pParent = GetParent();
    if (!pParent)
        return;
    auto* pMachine = dynamic_cast<OvAnimationStateMachine*>(pParent);
    if (!pMachine)
        pMachine = dynamic_cast<OvAnimationStateMachine*>(
            FindParentOfClass(pParent, &OvAnimationStateMachine::s_Rtti));
    if (!pMachine)
        return;
    const auto* pDef = dynamic_cast<const OvDefAnimBlend2*>(GetDefinition());
    OvAnimTreeVariable* pFound = nullptr;
    // The variable is looked for among the machine's direct children and matched by its
    // definition, so each machine's blends read that machine's own value. Without a match the
    // pointer becomes null, and Evaluate works with 0.
    for (OvSgNode* p = pMachine->GetFirstChild(); p && !pFound && pDef; p = p->GetNextSibling())
    {
        auto* pVariable = dynamic_cast<OvAnimTreeVariable*>(p);
        if (pVariable && pVariable->GetDefinition() == pDef->Variable)
            pFound = pVariable;
    }
    SetVariable(pFound);
}

void OvAnimBlend2::Start()
{
    // A blend works with its first two children, the same pair that GetDuration and Evaluate read;
    // further ones are left alone.
    if (OvSgNode* pFirst = GetFirstChild())
    {
        pFirst->m_uiBaseFlags |= Bnf_ActiveUpdate;
        if (OvSgNode* pSecond = pFirst->GetNextSibling())
            pSecond->m_uiBaseFlags |= Bnf_ActiveUpdate;
    }
}

void OvAnimBlend2::Stop()
{
    if (OvSgNode* pFirst = GetFirstChild())
    {
        pFirst->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
        if (OvSgNode* pSecond = pFirst->GetNextSibling())
            pSecond->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    }
}

float OvAnimBlend2::GetDuration()
{
    OvAnimBlendTreeNode* pFirst = TreeNode(GetFirstChild());
    if (!pFirst)
        return 0.0f;
    OvAnimBlendTreeNode* pSecond = TreeNode(pFirst->GetNextSibling());
    const float d1 = pFirst->GetDuration();
    if (!pSecond)
        return d1;
    // Mixed like the weights: durations of 1 and 2 seconds with a factor of 0.25 give 1.25. A lone
    // child's duration counts in full, whatever the factor.
    return d1 + (pSecond->GetDuration() - d1) * m_fBlendFactor;
}

void OvAnimBlend2::Evaluate(OvAnimationStateMachine* pMachine)
{
    const auto* pDef = dynamic_cast<const OvDefAnimBlend2*>(GetDefinition());
    const float v = m_pVariable ? m_pVariable->Value : 0.0f;
    const float a = pDef ? pDef->RangeStart : 0.0f;
    const float b = pDef ? pDef->RangeEnd : 0.0f;
    // The division is reached only when a <= v < b, so b - a is above zero; equal ends make a
    // plain step from 0 to 1 at that value. With a range of 0 to 4, a value of 1 gives 0.25.
    m_fBlendFactor = v < a ? 0.0f : v >= b ? 1.0f : (v - a) / (b - a);
    OvAnimBlendTreeNode* pFirst = TreeNode(GetFirstChild());
    if (!pFirst)
        return;
    // The two shares add up to this node's weight, so nested blends keep the total: a factor of
    // 0.25 and a Weight of 0.8 give 0.6 and 0.2. The weight must be set before the child's
    // Evaluate, which passes it on.
    pFirst->Weight = (1.0f - m_fBlendFactor) * Weight;
    pFirst->Evaluate(pMachine);
    if (OvAnimBlendTreeNode* pSecond = TreeNode(pFirst->GetNextSibling()))
    {
        pSecond->Weight = m_fBlendFactor * Weight;
        pSecond->Evaluate(pMachine);
    }
}

// --- Tree variables ------------------------------------------------------------------------------------

void OvDefAnimTreeVariable::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("DefaultValue", 0x7u, &DefaultValue);
    // The limits are only declared here. OvAnimBlend2::Evaluate reads Value without them and keeps
    // its factor within 0 to 1 by its own range.
    decl.Add("LowerLimit", 0x7u, &LowerLimit);
    decl.Add("UpperLimit", 0x7u, &UpperLimit);
}

OvSgNode* OvDefAnimTreeVariable::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    auto* pVariable = Instantiated(this, new OvAnimTreeVariable, uiId, pcName, pParent, 1);
    // Each instance starts from the default and then has a Value of its own, so changing one does
    // not touch another.
    pVariable->Value = DefaultValue;
    return pVariable;
}

void OvAnimTreeVariable::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("Value", 0x7u, &Value);
}
