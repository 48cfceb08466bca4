/*
 * Gives script node values their methods: triggering, flag switches, searches, reparenting,
 * attribute writes, the world position and the camera cut. At the end of the code, registration
 * functions store the target routines under their script names, and static OvLuaClassMethods
 * objects pair those functions with class names. The searches walk parent, child and sibling links
 * and hand back plain pointers, except the partial-name search, whose result carries a reference.
 * The attribute setters share one path: look the name up along the class chain, bind the attribute
 * to the node, then write through its value pointer according to its type code. Failed searches
 * mostly print a message, while a setter that finds no usable attribute returns silently.
 */
#include "script/OvLuaNodeMethods.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvCString.h"
#include "core/OvNodeBase.h"
#include "core/OvNodeSearch.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "runtime/OvDefFileNode.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"
#include "script/OvScriptPropServices.h"
#include "script/lang/lua.h"

namespace
{
// Classes are matched by these names through the type records, so this code needs no actor, prop
// or item headers. As arrays with static storage they can also serve as template arguments, as
// kTransformClass does in the registrations below.
constexpr char kActorClass[] = "OvSgActorNode";
constexpr char kPropClass[] = "OvSgPropNode";
constexpr char kInventoryItemClass[] = "OvSgInventoryItemNode";
constexpr char kCollectableItemClass[] = "OvSgCollectableItemNode";
constexpr char kTransformClass[] = "OvSgTransformNode";
constexpr char kEntityClass[] = "OvSgEntityNode";

// Attribute kind flags the setters leave alone.
constexpr uint32_t kSetterRefusedFlags = ATTR_ABSOLUTE | ATTR_READ_ONLY;

// Without a script manager the message is dropped, so targets can report a failure without
// checking for one first.
template <class... Args>
void PrintMessage(const char* pcFormat, Args... args)
{
    if (OvLuaScriptManager* pManager = OvLuaScriptManager::Get())
        pManager->PrintMessage(pcFormat, args...);
}

// Case matters here, unlike in TagEqualsNoCase. LuaFindRelativeByTag uses both, one for each half
// of its search, so swapping them changes which nodes scripts find.
bool TagEqualsExactly(const OvNodeBase* pNode, const char* pcTag)
{
    return std::strcmp(pNode->GetTagOrDefault(), pcTag) == 0;
}

bool TagEqualsNoCase(const OvNodeBase* pNode, const char* pcTag)
{
    return StringCompareNoCase(pNode->GetTagOrDefault(), pcTag) == 0;
}

// Whether pcPart occurs in pcText, letters compared without case.
bool ContainsIgnoringCase(const char* pcText, const char* pcPart)
{
    const size_t uiPart = std::strlen(pcPart);
    // Tries a match at each start position: for "Door_01" and "OOR" the compare at offset 0 fails
    // and the one at offset 1 succeeds.
    for (const char* pc = pcText; *pc; ++pc)
    {
        if (StringCompareNoCaseN(pc, pcPart, uiPart) == 0)
            return true;
    }
    return false;
}

// The downward step of the relative search under a node: its first child, then
// the class search from that child's next sibling, then from its first child.
OvSgNode* FindBelow(OvSgNode* pNode, const char* pcClass)
{
    OvSgNode* pChild = pNode->GetFirstChild();
    if (!pChild)
        return nullptr;
    if (LuaNodeIsKindOf(pChild, pcClass))
        return pChild;
    // The sibling branch goes first, so a match in or under a later child wins over one under the
    // first child. A null sibling or child is fine, as the search then has nothing to visit.
    if (OvSgNode* pHit = LuaFindDescendantOfClass(pChild->GetNextSibling(), pcClass))
        return pHit;
    return LuaFindDescendantOfClass(pChild->GetFirstChild(), pcClass);
}

// A node is moved below itself when the new parent is the node or lies below it.
bool IsSelfOrBelow(const OvSgNode* pCandidate, const OvSgNode* pNode)
{
    // Climbs from the candidate to the root, so the cost is the candidate's depth and not the size
    // of the subtree under pNode.
    for (const OvSgNode* p = pCandidate; p; p = p->GetParent())
    {
        if (p == pNode)
            return true;
    }
    return false;
}

// Float to integer conversions of the setters. The number comes from a script,
// so values outside the target range saturate instead of being undefined.
int32_t ToSigned(float f)
{
    // NaN fails both range tests below and would reach the cast, where the result is undefined.
    if (std::isnan(f))
        return 0;
    // The bound is 2^31 because a float cannot hold INT32_MAX exactly. The largest float below it,
    // 2147483520, still converts without overflow.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

uint32_t ToUnsigned(float f)
{
    // Written as a negated test so that NaN lands here together with zero and the negatives.
    // Fractions are cut off further down, so 0.75 also becomes 0.
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(f);
}

uint8_t ToColourByte(float f)
{
    const float fScaled = f * 255.0f;
    if (!(fScaled > 0.0f))
        return 0;
    if (fScaled >= 255.0f)
        return 255;
    return uint8_t(fScaled);
}

// The attribute a setter may write, bound to the node; null when there is none.
OvAttribute* FindSettableAttribute(OvNodeBase* pNode, const char* pcName)
{
    // The attribute belongs to the class's type record, not to the node, so it has to be bound
    // before each write. Callers should use m_pValue at once, since binding the same attribute to
    // another node redirects it.
    OvAttribute* pAttribute = LuaFindNodeAttribute(pNode, pcName);
    if (!pAttribute || pAttribute->HasFlag(kSetterRefusedFlags))
        return nullptr;
    // The inner cast selects the OvDummyBaseClass part of the node before the type is lost.
    // Casting straight to void* would skip any pointer adjustment between the two classes.
    pAttribute->BindToObject(static_cast<void*>(static_cast<OvDummyBaseClass*>(pNode)));
    return pAttribute->m_pValue ? pAttribute : nullptr;
}

// Leaves byte 3 alone, so a three-component write keeps the alpha already stored; LuaSetAttrF4
// writes that byte itself.
void StoreColourBytes(void* pValue, float fRed, float fGreen, float fBlue)
{
    // Stored blue, green, red, alpha.
    uint8_t* pBytes = static_cast<uint8_t*>(pValue);
    pBytes[0] = ToColourByte(fBlue);
    pBytes[1] = ToColourByte(fGreen);
    pBytes[2] = ToColourByte(fRed);
}

// --- Targets of the node methods --------------------------------------------------------

void NodeGc(OvLuaNodeValue value)
{
    // Gives the reference back once and forgets the node, so a second call (from a
    // script or from the collector) finds no node and does nothing.
    LuaReleaseBoundNode(value.m_pState, value.m_iIndex);
}

// Compares engine addresses, so two separate script values that refer to the same node count as
// equal.
bool NodeEq(OvNodeBase* pA, OvNodeBase* pB)
{
    return pA == pB;
}

// Waits by polling: the trigger fires on the first call alone, and as long as Bnf_Enabled stays
// set the coroutine yields and tests the flag again when resumed. Without the first-call test each
// resume would trigger the node anew. If the flag is already clear after the trigger, the script
// carries on without yielding.
void NodeTriggerAndWait(lua_State* pState, OvNodeBase* pNode)
{
    if (lua_isfirstcall(pState))
        pNode->Trigger(nullptr);
    if (pNode->m_uiBaseFlags & Bnf_Enabled)
        lua_yield2(pState);
}

void NodeTrigger(OvNodeBase* pNode)
{
    pNode->Trigger(nullptr);
}

void NodeStopTrigger(OvNodeBase* pNode)
{
    pNode->StopTrigger(nullptr);
}

// Touches the render bit alone, so a hidden node keeps its enabled and update bits and goes on
// updating if it did before.
void NodeHide(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

void NodeSleep(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
}

void NodeShow(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags |= Bnf_ActiveRender;
}

void NodeWake(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags |= Bnf_ActiveUpdate;
}

// Needs both bits: after Show on a disabled node the result is still 0, and it becomes 1 once
// EnableNode has set the other bit.
int32_t NodeIsShown(OvNodeBase* pNode)
{
    const uint32_t uiMask = Bnf_Enabled | Bnf_ActiveRender;
    return (pNode->m_uiBaseFlags & uiMask) == uiMask ? 1 : 0;
}

// Same rule as NodeIsShown with the update bit: Wake alone does not make a disabled node count as
// awake.
int32_t NodeIsAwake(OvNodeBase* pNode)
{
    const uint32_t uiMask = Bnf_Enabled | Bnf_ActiveUpdate;
    return (pNode->m_uiBaseFlags & uiMask) == uiMask ? 1 : 0;
}

int32_t NodeIsEnabled(OvNodeBase* pNode)
{
    return (pNode->m_uiBaseFlags & Bnf_Enabled) ? 1 : 0;
}

// Comes down to a world matrix update on the node.
void NodeSyncDataFromDef(OvNodeBase* pNode)
{
    pNode->UpdateWorldMatrix();
}

// TriggerAndWait polls this same bit, so disabling a node also releases a script that is waiting
// on it.
void NodeDisable(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags &= ~Bnf_Enabled;
}

void NodeEnable(OvNodeBase* pNode)
{
    pNode->m_uiBaseFlags |= Bnf_Enabled;
}

void NodeResetProjectBlindData(OvNodeBase* pNode)
{
    if (OvScriptProjects* pProjects = OvGetScriptPropServices().m_pProjects)
        pProjects->ResetProjectNodes(pNode);
}

// Nodes that are not definition-file nodes are ignored without a message, and so is the call when
// the light service is absent.
void SetPlsVolumes(OvNodeBase* pNode, int32_t bEnabled)
{
    if (!pNode->IsKindOf(&OvDefFileNode::s_Rtti))
        return;
    if (OvScriptLights* pLights = OvGetScriptPropServices().m_pLights)
        pLights->SetPlsVolumesEnabled(pNode, bEnabled);
}

void NodeEnablePlsVolumes(OvNodeBase* pNode)
{
    SetPlsVolumes(pNode, 1);
}

void NodeDisablePlsVolumes(OvNodeBase* pNode)
{
    SetPlsVolumes(pNode, 0);
}

// --- Targets of the scene-node methods -------------------------------------------------

OvSgNode* FindRelativeOrReport(OvSgNode* pNode, const char* pcClass, const char* pcMessage)
{
    // pcMessage must contain exactly one %s, which receives the name of the node the search
    // started from, not the class that was sought.
    OvSgNode* pHit = LuaFindRelativeOfClass(pNode, pcClass);
    if (!pHit)
        PrintMessage(pcMessage, pNode->GetNameOrDefault());
    return pHit;
}

OvSgNode* SgFindActor(OvSgNode* pNode)
{
    return FindRelativeOrReport(pNode, kActorClass, "FindActor error: failed to find actor (%s)\n");
}

OvSgNode* SgFindProp(OvSgNode* pNode)
{
    return FindRelativeOrReport(pNode, kPropClass, "FindProp error: failed to find prop (%s)\n");
}

OvSgNode* SgFindInventoryItem(OvSgNode* pNode)
{
    return FindRelativeOrReport(pNode, kInventoryItemClass,
                                "FindInventoryItem error: failed to find inventory item (%s)\n");
}

OvSgNode* SgFindCollectableItem(OvSgNode* pNode)
{
    return FindRelativeOrReport(pNode, kCollectableItemClass,
                                "FindCollectableItem error: failed to find collectable item (%s)\n");
}

// The search begins with the ancestors, so when the parent is itself a transform node it is the
// answer, ahead of siblings and children.
OvSgNode* SgFindTransform(OvSgNode* pNode)
{
    return FindRelativeOrReport(pNode, kTransformClass, "FindTransform error: failed to find transform node (%s)\n");
}

OvSgNode* SgFindNodeByTag(OvSgNode* pNode, const char* pcTag)
{
    OvSgNode* pHit = LuaFindRelativeByTag(pNode, pcTag);
    if (!pHit)
        PrintMessage("FindNodeByTag error: failed to find node by tag: %s (%s)\n", pcTag, pNode->GetNameOrDefault());
    return pHit;
}

// Starts at the parent, so an entity gets the entity above it and not itself. The nearest match
// wins, and finding none prints nothing, unlike the find methods.
OvSgNode* SgGetAncestorEntity(OvSgNode* pNode)
{
    for (OvSgNode* pUp = pNode->GetParent(); pUp; pUp = pUp->GetParent())
    {
        if (LuaNodeIsKindOf(pUp, kEntityClass))
            return pUp;
    }
    return nullptr;
}

void SgSetNodeParent(OvSgNode* pChild, OvSgNode* pParent)
{
    // Linking a node under itself or under one of its own descendants would
    // make the tree a cycle: every walk would loop and the nodes would keep each
    // other alive for ever.
    if (IsSelfOrBelow(pParent, pChild))
    {
        PrintMessage("SetNodeParent error: %s cannot be moved below itself (%s)\n", pParent->GetNameOrDefault(),
                     pChild->GetNameOrDefault());
        return;
    }
    // The tree's own reference may be the last one, so this temporary one keeps the child alive
    // between leaving the old parent and joining the new one.
    pChild->AddRef();
    pChild->RemoveFromTree(0, 1);
    // The child goes in ahead of the new parent's existing children, which also makes it the first
    // one that sibling-order searches meet.
    pParent->AddChildFirst(pChild);
    // Drops the temporary reference, which is safe to do just after the new parent has linked the
    // child.
    OvNodeBase::Release(pChild);
}

OvLuaCountedRef<OvSgNode> SgFindChildNodeByPartialName(OvSgNode* pNode, const char* pcPart)
{
    OvLuaCountedRef<OvSgNode> result;
    // An empty part names no particular child, so it skips the loop and is reported as not found.
    if (*pcPart)
    {
        // Looks at direct children alone, in sibling order, and stops at the first hit; deeper
        // descendants are not considered.
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        {
            if (ContainsIgnoringCase(pChild->GetNameOrDefault(), pcPart))
            {
                // The returned holder carries this added reference, so the AddRef and the counted
                // return type have to stay together.
                pChild->AddRef();
                result.m_pNode = pChild;
                return result;
            }
        }
    }
    PrintMessage("FindChildNodeByPartialName error: unable to find - %s\n", pcPart);
    return result;
}
}  // namespace

// --- Method forms -------------------------------------------------------------------------

bool OvLuaMethodDetail::GetNodeOfClass(lua_State* pState, int iIndex, const char* pcClass, OvNodeBase** ppNode)
{
    OvNodeBase* pNode = nullptr;
    // The kind test also rejects a null node. The output is written on success alone, and callers
    // that need just the yes or no may pass a null ppNode.
    if (!LuaGetBoundNode(pState, iIndex, &pNode) || !LuaNodeIsKindOf(pNode, pcClass))
        return false;
    if (ppNode)
        *ppNode = pNode;
    return true;
}

bool OvLuaMethodDetail::IsNodeValue(lua_State* pState, int iIndex)
{
    if (lua_type(pState, iIndex) != LUA_TUSERDATA)
        return false;
    iIndex = lua_absindex(pState, iIndex);
    // A userdata is recognised as a node value by its environment table, which must be the very
    // table that the binding class keeps as its identity.
    lua_getfenv(pState, iIndex);
    g_OrvaneObjectBindingClass.PushIdentityTable(pState);
    // The identity table is on top with the environment beneath it. The type test keeps anything
    // but a real table from counting as an identity, and raw equality bypasses metamethods.
    const bool bNode = lua_type(pState, -1) == LUA_TTABLE && lua_rawequal(pState, -1, -2);
    lua_pop(pState, 2);
    return bNode;
}

// --- Searches -----------------------------------------------------------------------------

bool LuaNodeIsKindOf(const OvNodeBase* pNode, const char* pcClass)
{
    // Null gives false, so callers can test a lookup result directly.
    return pNode && OV_RTTI::IsKindOfByName(pNode->GetClassRtti(), pcClass) != 0;
}

OvSgNode* LuaFindDescendantOfClass(OvSgNode* pFirst, const char* pcClass)
{
    // The node, then the whole search from its next sibling, then from its first
    // child; kept on an explicit stack so long sibling chains cannot exhaust the
    // call stack.
    std::vector<OvSgNode*> pending;
    if (pFirst)
        pending.push_back(pFirst);
    while (!pending.empty())
    {
        OvSgNode* pNode = pending.back();
        pending.pop_back();
        if (LuaNodeIsKindOf(pNode, pcClass))
            return pNode;
        // The child is pushed before the sibling so that the sibling is popped first. For siblings
        // A, B, C with children A1 and B1 the visit order is A, B, C, B1, A1. Swapping the pushes
        // would change which of several matches is returned.
        if (OvSgNode* pChild = pNode->GetFirstChild())
            pending.push_back(pChild);
        if (OvSgNode* pNext = pNode->GetNextSibling())
            pending.push_back(pNext);
    }
    return nullptr;
}

OvSgNode* LuaFindRelativeOfClass(OvSgNode* pNode, const char* pcClass)
{
    // Works outwards from the parent, testing each ancestor and then its direct children. The
    // child loop does not leave out pNode, so a node of the wanted class can be its own result
    // when no earlier sibling matches.
    for (OvSgNode* pUp = pNode->GetParent(); pUp; pUp = pUp->GetParent())
    {
        if (LuaNodeIsKindOf(pUp, pcClass))
            return pUp;
        for (OvSgNode* pChild = pUp->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        {
            if (LuaNodeIsKindOf(pChild, pcClass))
                return pChild;
        }
    }
    // Descendants are tried after the whole ancestor chain has failed, so a distant ancestor beats
    // a direct child.
    if (OvSgNode* pHit = FindBelow(pNode, pcClass))
        return pHit;
    if (OvSgNode* pParent = pNode->GetParent())
    {
        for (OvSgNode* pSibling = pParent->GetFirstChild(); pSibling; pSibling = pSibling->GetNextSibling())
        {
            // The subtree of pNode was searched just above. The siblings themselves were tested on
            // the way up, so what remains is what lies below them.
            if (pSibling == pNode)
                continue;
            if (OvSgNode* pHit = FindBelow(pSibling, pcClass))
                return pHit;
        }
    }
    return nullptr;
}

OvSgNode* LuaFindRelativeByTag(OvSgNode* pNode, const char* pcTag)
{
    OvSgNode* pParent = pNode->GetParent();
    // Both halves of the search start from the parent, so a root node finds nothing, even when a
    // node below it has the tag.
    if (!pParent || !pcTag)
        return nullptr;
    // First half: looks beneath each child of the parent, pNode included. The first grandchild is
    // compared without case, then its later siblings and its own children are searched.
    for (OvSgNode* pSibling = pParent->GetFirstChild(); pSibling; pSibling = pSibling->GetNextSibling())
    {
        OvSgNode* pChild = pSibling->GetFirstChild();
        if (!pChild)
            continue;
        if (TagEqualsNoCase(pChild, pcTag))
            return pChild;
        if (OvSgNode* pHit = FindNodeByTag(pChild->GetNextSibling(), pcTag))
            return pHit;
        if (OvSgNode* pHit = FindNodeByTag(pChild->GetFirstChild(), pcTag))
            return pHit;
    }
    // Second half: the ancestors and their direct children, compared with case. A tag given as
    // "door" can match a first grandchild tagged "Door" above, but not an ancestor tagged that
    // way.
    for (OvSgNode* pUp = pParent; pUp; pUp = pUp->GetParent())
    {
        if (TagEqualsExactly(pUp, pcTag))
            return pUp;
        for (OvSgNode* pChild = pUp->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        {
            if (TagEqualsExactly(pChild, pcTag))
                return pChild;
        }
    }
    return nullptr;
}

OvAttribute* LuaFindNodeAttribute(OvNodeBase* pNode, const char* pcName)
{
    if (!pNode || !pcName)
        return nullptr;
    // Goes from the node's own class towards its bases, so an attribute of a derived class hides
    // one of the same name further up.
    for (OV_RTTI* pRecord = pNode->GetRtti(); pRecord; pRecord = pRecord->GetParent())
    {
        OvAttribute* pRoot = &pRecord->m_RootAttribute;
        if (pRoot->IsNamed(pcName))
            return pRoot;
        for (int32_t i = 0; i < pRoot->GetChildCount(); ++i)
        {
            if (OvAttribute* pHit = OvAttribute::FindByName(pRoot->GetChild(i), pcName))
                return pHit;
        }
    }
    return nullptr;
}

// --- Attribute setters ----------------------------------------------------------------------

void LuaSetAttr(OvNodeBase* pNode, const char* pcName, float fValue)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    if (!pAttribute)
        return;
    void* pValue = pAttribute->m_pValue;
    switch (pAttribute->GetTypeCode())
    {
        case ATTR_TYPE_F32:
            *static_cast<float*>(pValue) = fValue;
            break;
        case ATTR_TYPE_S32:
            *static_cast<int32_t*>(pValue) = ToSigned(fValue);
            break;
        case ATTR_TYPE_U32:
        {
            const uint32_t uiValue = ToUnsigned(fValue);
            uint32_t* puiField = static_cast<uint32_t*>(pValue);
            // An index of -1 means the attribute owns the whole word; 0 to 31 means it owns one
            // bit and its neighbours must survive. With bit 3 and a field of 0x10, the value 1
            // gives 0x18 and 0 gives 0x10 again. The number was truncated first, so 0.5 clears the
            // bit. Other indices write nothing.
            const int32_t iBit = pAttribute->m_iBitIndex;
            if (iBit == -1)
                *puiField = uiValue;
            else if (iBit >= 0 && iBit < 32)
            {
                *puiField &= ~(1u << iBit);
                if (uiValue != 0)
                    *puiField |= 1u << iBit;
            }
            break;
        }
        default:
            break;
    }
}

void LuaSetAttrVector(OvNodeBase* pNode, const char* pcName, const OvVector3& value)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    if (!pAttribute)
        return;
    float* pf = static_cast<float*>(pAttribute->m_pValue);
    switch (pAttribute->GetTypeCode())
    {
        // The cases fall through from the widest type to the narrowest. A VECTOR3 field is stored
        // as four floats, with the last one zeroed; a VECTOR4 keeps its fourth component, and a
        // VECTOR2 takes x and y and drops z.
        case ATTR_TYPE_VECTOR3:
            pf[3] = 0.0f;
            [[fallthrough]];
        case ATTR_TYPE_VECTOR4:
            pf[2] = value.z;
            [[fallthrough]];
        case ATTR_TYPE_VECTOR2:
            pf[0] = value.x;
            pf[1] = value.y;
            break;
        default:
            break;
    }
}

void LuaSetAttrNodePointer(OvNodeBase* pNode, const char* pcName, OvNodeBase* pValue)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    // The type test keeps a node pointer from being stored into a field of another kind.
    if (pAttribute && pAttribute->GetTypeCode() == ATTR_TYPE_NODE_POINTER)
        pAttribute->SetNodeValue(pValue);
}

void LuaSetAttrF2(OvNodeBase* pNode, const char* pcName, float fA, float fB)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    if (!pAttribute)
        return;
    const uint32_t uiType = pAttribute->GetTypeCode();
    // Wider vectors keep their remaining components: writing 8 and 9 to (1, 2, 3) leaves (8, 9,
    // 3).
    if (uiType == ATTR_TYPE_VECTOR2 || uiType == ATTR_TYPE_VECTOR3 || uiType == ATTR_TYPE_VECTOR4)
    {
        float* pf = static_cast<float*>(pAttribute->m_pValue);
        pf[0] = fA;
        pf[1] = fB;
    }
}

void LuaSetAttrF3(OvNodeBase* pNode, const char* pcName, float fA, float fB, float fC)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    if (!pAttribute)
        return;
    float* pf = static_cast<float*>(pAttribute->m_pValue);
    switch (pAttribute->GetTypeCode())
    {
        // Of the float types, VECTOR3 alone has its fourth float cleared; VECTOR4 and FRGBA keep
        // theirs.
        case ATTR_TYPE_VECTOR3:
            pf[3] = 0.0f;
            [[fallthrough]];
        case ATTR_TYPE_VECTOR4:
        case ATTR_TYPE_FRGBA:
            pf[0] = fA;
            pf[1] = fB;
            pf[2] = fC;
            break;
        // Byte colours are scaled while float colours are stored as given: (1, 0.5, 0) becomes the
        // bytes 0, 127, 255 in blue, green, red order.
        case ATTR_TYPE_RGBA:
            StoreColourBytes(pAttribute->m_pValue, fA, fB, fC);
            break;
        default:
            break;
    }
}

void LuaSetAttrF4(OvNodeBase* pNode, const char* pcName, float fA, float fB, float fC, float fD)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    if (!pAttribute)
        return;
    switch (pAttribute->GetTypeCode())
    {
        // VECTOR3 is not accepted here, so a four-value write to such an attribute changes
        // nothing.
        case ATTR_TYPE_VECTOR4:
        case ATTR_TYPE_FRGBA:
        {
            float* pf = static_cast<float*>(pAttribute->m_pValue);
            pf[0] = fA;
            pf[1] = fB;
            pf[2] = fC;
            pf[3] = fD;
            break;
        }
        case ATTR_TYPE_RGBA:
            StoreColourBytes(pAttribute->m_pValue, fA, fB, fC);
            static_cast<uint8_t*>(pAttribute->m_pValue)[3] = ToColourByte(fD);
            break;
        default:
            break;
    }
}

void LuaSetAttrString(OvNodeBase* pNode, const char* pcName, const char* pcValue)
{
    OvAttribute* pAttribute = FindSettableAttribute(pNode, pcName);
    if (pAttribute && pAttribute->GetTypeCode() == ATTR_TYPE_STRING)
        pAttribute->SetStringValue(pcValue);
}

// --- Transform and camera methods -----------------------------------------------------------

namespace
{
constexpr char kCameraClass[] = "OvSgCameraNode";

// The translation row of this frame's world matrix.
OvVector3 TransformGetWorldPosition(OvSgTransformNode* pNode)
{
    return pNode->WorldMatrix().GetTranslation();
}

void CameraCutTo(OvSgNode* pCamera)
{
    // The camera is queued with the window service, and without that service the call does
    // nothing.
    if (OvScriptWindows* pWindows = OvGetScriptGameServices().m_pWindows)
        pWindows->QueuePlayerViewCamera(pCamera);
}

void RegisterTransformMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<kTransformClass>(pState, "GetWorldPosition", &TransformGetWorldPosition);
}

void RegisterCameraMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<kCameraClass>(pState, "CutTo", &CameraCutTo);
}

// Built during static initialisation, each object ties one class name to the function that
// registers its methods. Methods for a further class need an object of their own here.
const OvLuaClassMethods g_NodeBaseMethods(OV_SCRIPT_NODE_BASE_CLASS, &RegisterNodeMethods);
const OvLuaClassMethods g_SgNodeMethods(OV_SCRIPT_SG_NODE_CLASS, &RegisterSgNodeMethods);
const OvLuaClassMethods g_TransformMethods(kTransformClass, &RegisterTransformMethods);
const OvLuaClassMethods g_CameraMethods(kCameraClass, &RegisterCameraMethods);
}  // namespace

// --- Registrations ----------------------------------------------------------------------------

void RegisterNodeMethods(lua_State* pState)
{
    // Takes the script value itself and not a node pointer, because it has to clear the node held
    // inside that value.
    OvLuaRegisterFunction(pState, "__gc", &NodeGc);
    // The == operator and IsEqual share one target, so they cannot disagree about two node values.
    OvLuaRegisterFunction(pState, "__eq", &NodeEq);
    OvLuaRegisterFunction(pState, "IsEqual", &NodeEq);
    OvLuaRegisterMethod(pState, "GetName", &OvNodeBase::GetNameOrDefault);
    OvLuaRegisterMethod(pState, "GetTag", &OvNodeBase::GetTagOrDefault);
    OvLuaRegisterFunction(pState, "TriggerAndWait", &NodeTriggerAndWait);
    OvLuaRegisterFunction(pState, "Trigger", &NodeTrigger);
    OvLuaRegisterFunction(pState, "StopTrigger", &NodeStopTrigger);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS>(pState, "Hide", &NodeHide);
    OvLuaRegisterFunction(pState, "Sleep", &NodeSleep);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS>(pState, "Show", &NodeShow);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS>(pState, "Wake", &NodeWake);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS, true>(pState, "IsShown", &NodeIsShown);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS, true>(pState, "IsAwake", &NodeIsAwake);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS, true>(pState, "IsEnabled", &NodeIsEnabled);
    OvLuaRegisterFunction(pState, "SyncDataFromDef", &NodeSyncDataFromDef);
    OvLuaRegisterFunction(pState, "SetAttr", &LuaSetAttr);
    OvLuaRegisterFunction(pState, "SetAttrVector", &LuaSetAttrVector);
    OvLuaRegisterFunction(pState, "SetAttrNodePointer", &LuaSetAttrNodePointer);
    OvLuaRegisterFunction(pState, "SetAttrF2", &LuaSetAttrF2);
    OvLuaRegisterFunction(pState, "SetAttrF3", &LuaSetAttrF3);
    OvLuaRegisterFunction(pState, "SetAttrF4", &LuaSetAttrF4);
    OvLuaRegisterFunction(pState, "SetAttrString", &LuaSetAttrString);
    OvLuaRegisterFunction(pState, "DisableNode", &NodeDisable);
    OvLuaRegisterMemberForm<OV_SCRIPT_NODE_BASE_CLASS>(pState, "EnableNode", &NodeEnable);
    OvLuaRegisterFunction(pState, "ResetProjectBlindData", &NodeResetProjectBlindData);
    OvLuaRegisterFunction(pState, "EnablePlsVolumes", &NodeEnablePlsVolumes);
    OvLuaRegisterFunction(pState, "DisablePlsVolumes", &NodeDisablePlsVolumes);
}

void RegisterSgNodeMethods(lua_State* pState)
{
    // These targets take scene nodes because they follow parent, child and sibling links. The
    // quoted names are what scripts call, so renaming one breaks the scripts that use it.
    OvLuaRegisterFunction(pState, "FindActor", &SgFindActor);
    OvLuaRegisterFunction(pState, "FindProp", &SgFindProp);
    OvLuaRegisterFunction(pState, "FindInventoryItem", &SgFindInventoryItem);
    OvLuaRegisterFunction(pState, "FindCollectableItem", &SgFindCollectableItem);
    OvLuaRegisterFunction(pState, "FindTransform", &SgFindTransform);
    OvLuaRegisterFunction(pState, "FindNodeByTag", &SgFindNodeByTag);
    OvLuaRegisterFunction(pState, "GetAncestorEntity", &SgGetAncestorEntity);
    OvLuaRegisterFunction(pState, "SetNodeParent", &SgSetNodeParent);
    OvLuaRegisterFunction(pState, "FindChildNodeByPartialName", &SgFindChildNodeByPartialName);
}
