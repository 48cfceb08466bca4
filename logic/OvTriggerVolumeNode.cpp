/*
 * Fires triggers when a watched node crosses the volume's shape or, under the push rule, starts to
 * walk into its box. Update only queues the volume; LateUpdate then runs a forward and, where it
 * applies, a reverse pass. Each pass goes through TestWatchedNodes, which picks the candidates, to
 * TestNode, which tests one and triggers the children and the target. Both passes share
 * m_SeenNodes, the record of where a node was seen and whether it pushed, so it must be pruned
 * before the passes and cleared at a reset.
 */
#include "logic/OvTriggerVolumeNode.h"

#include <strings.h>

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvFrameFlipCount.h"
#include "core/OvManagerBase.h"
#include "core/OvMenu.h"
#include "core/OvRGBA.h"
#include "logic/OvDebugShapeSink.h"
#include "logic/OvSgEventNode.h"
#include "logic/OvShapeBase.h"
#include "logic/OvTriggerPush.h"
#include "logic/OvTriggerVolumeManager.h"
#include "render/gl/OvWindowManagerBase.h"

OV_RTTI OvDefTriggerVolumeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTriggerVolumeNode", &OvDefTransformNode::s_Rtti,
                                       OvMakeClassId("OTVD"), 0, 336, &OvTriggerVolumeManager::s_pInstance,
                                       &OvNewObject<OvDefTriggerVolumeNode>);
OV_RTTI OvSgTriggerVolumeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTriggerVolumeNode", &OvSgTransformNode::s_Rtti,
                                      OvMakeClassId("OTVS"), 0, 704, &OvTriggerVolumeManager::s_pInstance,
                                      &OvNewObject<OvSgTriggerVolumeNode>);

namespace
{
const char g_acIcon[] = "Icons/OvTriggerNode.bmp";
// Ext flag: the world-matrix dirty flags age after the window manager's whole pass.
constexpr uint32_t kAgeAfterWorldPass = 0x80u;
// Ext flag of the nodes inside an instance node's copy.
constexpr uint32_t kInInstanceCopy = 0x00080000u;

const uint32_t kWatchCyan = OvRGBA(0, 255, 255, 255).GetWord();
const uint32_t kTargetOrange = OvRGBA(255, 128, 0, 255).GetWord();

// Holds no depth, since none of the shapes built below takes one; the push rule reads the depth
// itself.
struct ShapeSizes
{
    float fWidth;
    float fHeight;
    float fRadius;
};

// Builds the shape of the code on the stack and hands it to f; nothing for codes
// without a shape. Answers what f answered, or false.
template <class F>
bool WithShape(uint32_t uiShape, const OvMatrix44* pFrame, const ShapeSizes& sizes, F f)
{
    switch (uiShape)
    {
    case OV_TRIGGER_SHAPE_DISK:
        return f(OvShapeDisk(pFrame, sizes.fRadius));
    case OV_TRIGGER_SHAPE_CYLINDER:
        return f(OvShapeCylinder(pFrame, sizes.fRadius, sizes.fHeight));
    case OV_TRIGGER_SHAPE_PLANE:
        return f(OvShapePlane(pFrame));
    case OV_TRIGGER_SHAPE_QUAD:
        return f(OvShapePlaneQuad(pFrame, sizes.fWidth, sizes.fHeight));
    case OV_TRIGGER_SHAPE_SPHERE:
        return f(OvShapeSphere(pFrame, sizes.fRadius));
    // The attribute names NONE, AABB and OOBB have no case above: with them nothing is drawn and
    // no crossing fires. The push rule does not read the shape code, so it works with any of them.
    default:
        return false;
    }
}

void DrawShape(uint32_t uiShape, const OvMatrix44* pFrame, const ShapeSizes& sizes)
{
    // WithShape needs an answer from what it calls; the true returned here is not used.
    WithShape(uiShape, pFrame, sizes, [](const OvShapeBase& shape) {
        shape.DebugDraw();
        return true;
    });
}

// Exactly the same point: a world matrix copied whole from the other frame copy.
bool SamePlace(const OvVector3& a, const OvVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void DrawLineTo(uint32_t uiColour, const OvVector3& from, OvNodeBase* pNode)
{
    // A null node, or one that is no transform instance (a watched definition, for example), gets
    // no line.
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pNode))
        OvLogicDrawLine(uiColour, from, pTransform->GetWorldPosition());
}
}  // namespace

// --- Definition ------------------------------------------------------------------------

OvDefTriggerVolumeNode::OvDefTriggerVolumeNode() = default;

OvDefTriggerVolumeNode::~OvDefTriggerVolumeNode()
{
    SetNodeToWatch(nullptr);
}

void OvDefTriggerVolumeNode::SetNodeToWatch(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pNodeToWatch, pNode);
}

void OvDefTriggerVolumeNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    auto group = [pRoot](const char* pcName) {
        pRoot->AddAttribute(pcName, MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    };
    // Shape, side and the flags are all packed into m_uiStorage; iBit is the flag's position in
    // that word.
    auto bit = [this, pRoot](const char* pcName, int32_t iBit) {
        pRoot->AddAttribute(pcName, MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiStorage, 1, iBit);
    };
    group("Volume Shape");
    pRoot->AddAttribute("Storage", MakeAttributeType(ATTR_EDITOR_HINT | ATTR_TYPE_U32), &m_uiStorage);
    // The shape code takes the 8 bits from bit 0 and the side the 2 bits from bit 8, with the
    // flags above them. A storage word of 0x407 is therefore shape code 7, side code 0 and
    // m_bChildren (bit 10).
    OvAttribute* pShape = pRoot->AddAttribute("Shape", MakeAttributeType(0x10705u), &m_uiStorage, 8, 0);
    for (const char* pcName : {"NONE", "AABB", "DISK", "CYLINDER", "OOBB", "PLANE", "QUAD", "SPHERE"})
        pShape->AddEnumName(pcName);
    group("Parameters");
    pRoot->AddAttribute("Width", MakeAttributeType(ATTR_TYPE_F32), &m_fWidth);
    pRoot->AddAttribute("Height", MakeAttributeType(ATTR_TYPE_F32), &m_fHeight);
    pRoot->AddAttribute("Depth", MakeAttributeType(ATTR_TYPE_F32), &m_fDepth);
    pRoot->AddAttribute("Radius", MakeAttributeType(ATTR_TYPE_F32), &m_fRadius);
    group("Activation Direction");
    OvAttribute* pSide = pRoot->AddAttribute("Side", MakeAttributeType(0x10705u), &m_uiStorage, 2, 8);
    for (const char* pcName : {"FRONT", "DOUBLE (reverse N/A)", "BACK"})
        pSide->AddEnumName(pcName);
    group("Trigger Children");
    bit("m_bChildren", 10);
    bit("m_bChildrenOnReverse", 11);
    group("Watch Node");
    pRoot->AddAttribute("NodeToWatch", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pNodeToWatch);
    bit("WatchNodeType", 12);
    bit("WatchNodesParent", 13);
    if (pMenu)
    {
        OvMenuEntry* pSub = AddMenuEntry(pMenu->GetRoot(), "Add Event", 0, 0, 0, 0, 0);
        AddMenuEntry(pSub, "Add Event", 1, 1, 1, OvMakeClassId("OEvD"), 0);
    }
}

void OvDefTriggerVolumeNode::ReadAttributes(OvAttribute* pTree)
{
    OvDefTransformNode::ReadAttributes(pTree);
    OnAttributesChanged(0);
}

void OvDefTriggerVolumeNode::DebugRender()
{
    // The definition draws its plain sizes; the multipliers belong to the instance and are applied
    // in its own DebugRender.
    DrawShape(GetShape(), &m_LocalToWorld, {m_fWidth, m_fHeight, m_fRadius});
}

OvSgNode* OvDefTriggerVolumeNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    OvSgTriggerVolumeNode* pInstance = new OvSgTriggerVolumeNode;
    // This is the reference the caller receives and has to release.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    // The instance starts with the definition's watched node as its own link. A later change in
    // the definition does not reach it while that link is set, because TestWatchedNodes prefers
    // the instance's link.
    pInstance->SetNodeToWatch(m_pNodeToWatch);
    pInstance->m_uiExtFlags |= kAgeAfterWorldPass;
    pInstance->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return pInstance;
}

// --- Instance --------------------------------------------------------------------------

OvSgTriggerVolumeNode::OvSgTriggerVolumeNode() = default;

OvSgTriggerVolumeNode::~OvSgTriggerVolumeNode()
{
    SetNodeToTriggerOnReverse(nullptr);
    SetNodeToTrigger(nullptr);
    SetNodeToWatch(nullptr);
}

void OvSgTriggerVolumeNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    pRoot->AddAttribute("Parameter Modifiers", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pRoot->AddAttribute("WidthMul", MakeAttributeType(ATTR_TYPE_F32), &m_fWidthMul);
    pRoot->AddAttribute("HeightMul", MakeAttributeType(ATTR_TYPE_F32), &m_fHeightMul);
    pRoot->AddAttribute("DepthMul", MakeAttributeType(ATTR_TYPE_F32), &m_fDepthMul);
    pRoot->AddAttribute("RadiusMul", MakeAttributeType(ATTR_TYPE_F32), &m_fRadiusMul);
    pRoot->AddAttribute("FireCount", MakeAttributeType(ATTR_STATE | ATTR_NOT_SAVED | ATTR_TYPE_S32), &m_iFireCount);
    pRoot->AddAttribute("MaxFireCount", MakeAttributeType(ATTR_TYPE_S32), &m_iMaxFireCount);
    pRoot->AddAttribute("NodeToWatch", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pNodeToWatch);
    pRoot->AddAttribute("NodeToTrigger", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pNodeToTrigger);
    pRoot->AddAttribute("NodeToTriggerOnReverse", MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                        &m_pNodeToTriggerOnReverse);
}

int OvSgTriggerVolumeNode::CreateRuntimeData()
{
    OvSgTransformNode::CreateRuntimeData();
    // Cleared after the base call, so the volume starts with updates on whatever the base did to
    // the flag.
    m_uiExtFlags &= ~Bnf_DisableUpdate;
    return 1;
}

int OvSgTriggerVolumeNode::Reset(OvMessage* pMessage)
{
    // A volume that had reached MaxFireCount can fire again from here. With the seen nodes
    // forgotten, the next test starts from the previous frame's matrix copy, and a push that is
    // still held counts as a new one.
    m_iFireCount = 0;
    m_SeenNodes.clear();
    OvSgTransformNode::Reset(pMessage);
    return 1;
}

void OvSgTriggerVolumeNode::Update()
{
    m_uiExtFlags &= ~Bnf_DisableUpdate;
    // The test is put off to the late update so that it sees nodes moved during the normal update
    // pass. Without a window manager nothing is queued and the volume does not fire.
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->AppendLateUpdate(this);
}

void OvSgTriggerVolumeNode::LateUpdate()
{
    // The flags are kept from before the change below, because the active path rebuilds them from
    // this value, while the early returns leave Bnf_WorldChanged set.
    const uint32_t uiExt = m_uiExtFlags;
    m_uiExtFlags |= Bnf_WorldChanged;
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    // -1 means no limit and 0 never fires. With a limit of 1 the first firing raises the count to
    // 1, and from the next late update on the volume returns here.
    if (m_iMaxFireCount != -1 && m_iFireCount >= m_iMaxFireCount)
        return;
    m_uiExtFlags = (uiExt | Bnf_WorldChangedLastFrame) & ~Bnf_WorldChanged;
    const auto* pDef = dynamic_cast<const OvDefTriggerVolumeNode*>(GetDefinition());
    if (!pDef)
        return;
    const uint32_t uiFrame = OvFrameFlipCount();
    // Only entries of this frame and the one before are of use: at frame 10 those of 9 and 10 stay
    // and one of 8 goes. The unsigned difference stays right when the frame counter wraps round.
    // It also drops what was left over from a time when the volume was disabled.
    std::erase_if(m_SeenNodes, [uiFrame](const SeenNode& rSeen) { return uiFrame - rSeen.m_uiFrame > 1u; });
    const uint32_t uiSide = pDef->GetSide();
    // With neither a target nor the children flag there is nothing to trigger, so no node is
    // tested and the fire count does not rise.
    if (m_pNodeToTrigger || (pDef->m_uiStorage & OV_TRIGGER_CHILDREN))
        TestWatchedNodes(m_pNodeToTrigger, uiSide, (pDef->m_uiStorage & OV_TRIGGER_CHILDREN) != 0, "NoTag");
    // A double-sided volume has already answered both directions in the first pass, and a push has
    // no reverse, so neither gets a second one.
    if ((m_pNodeToTriggerOnReverse || (pDef->m_uiStorage & OV_TRIGGER_CHILDREN_ON_REVERSE)) &&
        uiSide != OV_TRIGGER_SIDE_DOUBLE && !(pDef->m_uiStorage & OV_TRIGGER_PUSH_INTO))
    {
        // The second pass looks from the opposite side. For a FRONT volume, a node coming through
        // from the back is missed by the first pass and found here as BACK, which triggers the
        // "OnReverse" children and the reverse target.
        const uint32_t uiReverse = uiSide == OV_TRIGGER_SIDE_BACK    ? OV_TRIGGER_SIDE_FRONT
                                   : uiSide == OV_TRIGGER_SIDE_FRONT ? OV_TRIGGER_SIDE_BACK
                                                                     : uiSide;
        TestWatchedNodes(m_pNodeToTriggerOnReverse, uiReverse,
                         (pDef->m_uiStorage & OV_TRIGGER_CHILDREN_ON_REVERSE) != 0, "OnReverse");
    }
}

void OvSgTriggerVolumeNode::TestWatchedNodes(OvNodeBase* pTarget, uint32_t uiSide, bool bChildren,
                                             const char* pcTag)
{
    const auto* pDef = dynamic_cast<const OvDefTriggerVolumeNode*>(GetDefinition());
    // The instance's own watched node wins; the definition's is used only when the instance has
    // none.
    OvNodeBase* pWatched = m_pNodeToWatch ? m_pNodeToWatch : (pDef ? pDef->m_pNodeToWatch : nullptr);
    if (!pWatched)
        return;
    const bool bByType = pDef && (pDef->m_uiStorage & OV_TRIGGER_WATCH_NODE_TYPE);
    auto* pManager = dynamic_cast<OvManagerBase*>(pWatched->GetManager());
    // A watched definition stands for its instances, which are looked up in its manager's list. By
    // type, an instance also counts when its definition's class is, or derives from, the class of
    // the watched one.
    if (auto* pWatchedDef = dynamic_cast<OvDefNode*>(pWatched))
    {
        if (!pManager)
            return;
        for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            const OvDefNode* pNodeDef = pNode->GetDefinition();
            if (pNodeDef && (bByType ? OV_RTTI::IsKindOf(pNodeDef->GetRtti(), pWatchedDef->GetRtti())
                                     : pNodeDef == pWatchedDef))
                TestNode(pNode, pTarget, uiSide, bChildren, pcTag);
        }
    }
    else if (auto* pWatchedSg = dynamic_cast<OvSgNode*>(pWatched))
    {
        // One particular instance is tested directly and needs no manager; only the search by type
        // below walks the list.
        if (!bByType)
        {
            TestNode(pWatchedSg, pTarget, uiSide, bChildren, pcTag);
            return;
        }
        if (!pManager)
            return;
        for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            if (OV_RTTI::IsKindOf(pNode->GetRtti(), pWatchedSg->GetRtti()))
                TestNode(pNode, pTarget, uiSide, bChildren, pcTag);
        }
    }
}

void OvSgTriggerVolumeNode::TestNode(OvSgNode* pCandidate, OvNodeBase* pTarget, uint32_t uiSide, bool bChildren,
                                     const char* pcTag)
{
    const auto* pDef = dynamic_cast<const OvDefTriggerVolumeNode*>(GetDefinition());
    // The enabled flag is asked of the candidate itself, even when its parent is the node that
    // gets tested below.
    if (!pDef || !pCandidate || !(pCandidate->m_uiBaseFlags & Bnf_Enabled))
        return;
    // With the parent flag the parent's movement is tested, and the parent is also what becomes
    // the trigger node and the instigator. A candidate without a parent fails the cast and is
    // skipped.
    OvSgNode* pTested = (pDef->m_uiStorage & OV_TRIGGER_WATCH_PARENTS) ? pCandidate->GetParent() : pCandidate;
    auto* pTransform = dynamic_cast<OvSgTransformNode*>(pTested);
    // Passed over are nodes inside an instance node's copy, the volume itself, nodes that lack any
    // bit of OV_UPDATE_MASK, and other trigger volumes, so volumes do not set each other off.
    if (!pTransform || (pTransform->m_uiExtFlags & kInInstanceCopy) || pTransform == this ||
        (pTransform->m_uiBaseFlags & OV_UPDATE_MASK) != OV_UPDATE_MASK ||
        dynamic_cast<OvSgTriggerVolumeNode*>(pTransform))
        return;

    if (pDef->m_uiStorage & OV_TRIGGER_PUSH_INTO)
    {
        // PushesInto is evaluated first and its answer handed on even when it is false: PushStarts
        // has to record the frames without a push, or the next push would not count as new.
        if (!PushStarts(pTransform, PushesInto(pTransform, *pDef)))
            return;
    }
    else
    {
        const OvVector3 current = pTransform->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
        // The movement is the segment from the previous frame's position to the current one;
        // MovementStart may move its start further back.
        const OvVector3 previous = MovementStart(
            pTransform, pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation(), current);
        const ShapeSizes sizes{m_fWidthMul * pDef->m_fWidth, m_fHeightMul * pDef->m_fHeight,
                               m_fRadiusMul * pDef->m_fRadius};
        // The segment is tested against the shape at the volume's current matrix, with the
        // definition's sizes times the instance's multipliers.
        const bool bCrossed = WithShape(pDef->GetShape(), &GetWorldMatrix(FrameBufferIndex.load()), sizes,
                                        [&](const OvShapeBase& shape) {
                                            // One-sided tests accept a single direction, so BACK
                                            // swaps the ends: a move from A to B is tested as one
                                            // from B to A. Any other side code is tested with the
                                            // last argument true, for both directions.
                                            if (uiSide == OV_TRIGGER_SIDE_FRONT)
                                                return shape.CrossesSegment(previous, current, false);
                                            if (uiSide == OV_TRIGGER_SIDE_BACK)
                                                return shape.CrossesSegment(current, previous, false);
                                            return shape.CrossesSegment(previous, current, true);
                                        });
        if (!bCrossed)
            return;
    }

    // The count and the trigger node are set before anything is triggered, so that whatever the
    // triggers run already finds the node that caused them.
    ++m_iFireCount;
    if (OvTriggerVolumeManager* pManager = OvTriggerVolumeManager::Get())
        pManager->SetTriggerNode(pTransform);
    if (bChildren)
    {
        // Only direct children are visited, and the tag comparison ignores case. The reference
        // keeps the child alive through its own Trigger, and the sibling link must be read before
        // the release, which may destroy the child.
        for (OvSgNode* pChild = GetFirstChild(); pChild;)
        {
            pChild->AddRef();
            if (strcasecmp(pChild->GetTagOrDefault(), pcTag) == 0)
            {
                // An event has to know its instigator before it is triggered.
                if (auto* pEvent = dynamic_cast<OvSgEventNode*>(pChild))
                    pEvent->SetInstigator(pTransform);
                pChild->Trigger(nullptr);
            }
            OvSgNode* pNext = pChild->GetNextSibling();
            OvNodeBase::Release(pChild);
            pChild = pNext;
        }
    }
    // The target comes after the children, and is triggered once for each node that fires.
    if (pTarget)
        pTarget->Trigger(nullptr);
}

// Answers where the tested movement begins and records what the volume saw. The forward pass
// normally writes the entry; a reverse pass in the same frame gets the stored start back, so both
// judge the same segment.
OvVector3 OvSgTriggerVolumeNode::MovementStart(const OvSgTransformNode* pNode, const OvVector3& previousCopy,
                                               const OvVector3& current)
{
    const uint32_t uiFrame = OvFrameFlipCount();
    auto it = std::find_if(m_SeenNodes.begin(), m_SeenNodes.end(),
                           [pNode](const SeenNode& rSeen) { return rSeen.m_pNode == pNode; });
    if (it == m_SeenNodes.end())
    {
        // A node seen for the first time has no earlier sighting to start from, so the previous
        // frame's copy is taken as it is.
        m_SeenNodes.push_back({pNode, uiFrame, previousCopy, current, false});
        return previousCopy;
    }
    // The other pass, or a second registration, in this frame: the same movement.
    if (it->m_uiFrame == uiFrame)
        return it->m_Start;
    // The previous-frame copy holds where the node stood when that frame ended.
    // When the node moved after this volume looked (a later late update, a
    // correction after the physics step) and moves on now, the movement starts
    // where the volume saw it, so that a crossing in between is not lost. Copies
    // that agree are a node standing still or put in place (a teleport writes
    // both): no movement, whatever the volume saw before.
    OvVector3 start = previousCopy;
    // Say the volume saw the node at x = 1 in frame 20, and the node then moved on to 2. In frame
    // 21 the copies hold 2 and 3, so the start goes back to 1 and a plane at 1.5 is still crossed.
    // Had the node stood still at 2, both copies would agree and the start would stay 2.
    if (!SamePlace(previousCopy, current) && it->m_uiFrame + 1u == uiFrame && !SamePlace(it->m_Seen, previousCopy))
        start = it->m_Seen;
    *it = {pNode, uiFrame, start, current, false};
    return start;
}

// Gathers what OvTriggerPushesInto needs, in the volume's space. False also covers a node without
// a walker and a walker that means to stand.
bool OvSgTriggerVolumeNode::PushesInto(OvSgTransformNode* pNode, const OvDefTriggerVolumeNode& rDef)
{
    // The walker is the node or, for a body carrying its actor, a child of it.
    const OvTriggerWalker* pWalker = dynamic_cast<const OvTriggerWalker*>(pNode);
    // Only direct children are searched, and the first walker found is used.
    for (OvSgNode* pChild = pNode->GetFirstChild(); pChild && !pWalker; pChild = pChild->GetNextSibling())
        pWalker = dynamic_cast<const OvTriggerWalker*>(pChild);
    OvVector3 walk;
    if (!pWalker || !pWalker->GetIntendedWalk(walk))
        return false;
    // Into the volume's own space (its axes are not scaled, as for every shape).
    const OvMatrix44& frame = GetWorldMatrix(FrameBufferIndex.load());
    // The position is taken relative to the volume's origin before it is turned into its axes; the
    // walk is a direction and is only turned.
    const OvVector3 at = RotateVectorInverse(
        pNode->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation() - frame.GetTranslation(), frame);
    // The definition's sizes serve as half sizes here: a Width of 1 with a multiplier of 1 spans x
    // from -1 to 1.
    const OvVector3 half(m_fWidthMul * rDef.m_fWidth, m_fHeightMul * rDef.m_fHeight, m_fDepthMul * rDef.m_fDepth);
    // The radius serves as the reach. With half width 1 and radius 0.3, a level walker heading
    // straight along +x at z = 0 pushes from x = -1.2 (gap 0.2), but not from -1.4 (gap 0.4).
    return OvTriggerPushesInto(at, RotateVectorInverse(walk, frame), half, m_fRadiusMul * rDef.m_fRadius);
}

// Turns a held push into a single firing: true only in the frame where the push begins. Over five
// frames of no, yes, yes, no, yes it answers true in the second and the fifth.
bool OvSgTriggerVolumeNode::PushStarts(const OvSgTransformNode* pNode, bool bPushing)
{
    const uint32_t uiFrame = OvFrameFlipCount();
    auto it = std::find_if(m_SeenNodes.begin(), m_SeenNodes.end(),
                           [pNode](const SeenNode& rSeen) { return rSeen.m_pNode == pNode; });
    if (it == m_SeenNodes.end())
    {
        // A node already pushing when first seen fires at once.
        m_SeenNodes.push_back({pNode, uiFrame, {}, {}, bPushing});
        return bPushing;
    }
    // A second registration in this frame: the same push, already answered.
    if (it->m_uiFrame == uiFrame)
        return false;
    // The earlier push counts only if it was recorded in the frame directly before this one; after
    // a gap the push is a new one.
    const bool bWas = it->m_uiFrame + 1u == uiFrame && it->m_bPushing;
    *it = {pNode, uiFrame, {}, {}, bPushing};
    return bPushing && !bWas;
}

void OvSgTriggerVolumeNode::DebugRender()
{
    const auto* pDef = dynamic_cast<const OvDefTriggerVolumeNode*>(GetDefinition());
    if (!pDef)
        return;
    const OvMatrix44& world = GetWorldMatrix(FrameBufferIndex.load());
    DrawShape(pDef->GetShape(), &world,
              {m_fWidthMul * pDef->m_fWidth, m_fHeightMul * pDef->m_fHeight, m_fRadiusMul * pDef->m_fRadius});
    const OvVector3 position = world.GetTranslation();
    // Uses the same fallback as TestWatchedNodes, so the line leads to the node that is really
    // watched.
    DrawLineTo(kWatchCyan, position, m_pNodeToWatch ? m_pNodeToWatch : pDef->m_pNodeToWatch);
    DrawLineTo(kTargetOrange, position, m_pNodeToTrigger);
    DrawLineTo(kTargetOrange, position, m_pNodeToTriggerOnReverse);
}
