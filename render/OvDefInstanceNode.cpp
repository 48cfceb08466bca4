/*
 * Lets one definition stand in for another that is found by name. CreateInstance strips the prefix
 * from the definition's own name, cuts the last underscore part to get the target's name, and has
 * the target build the node. The result is then renamed, placed with this definition's transform
 * and flagged together with its subtree. If no target is found, nothing is made and a base flag is
 * cleared.
 */
#include "render/OvDefInstanceNode.h"

#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "render/OvRenderSceneClasses.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefInstanceHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefInstanceHeader", &OvChunkHeaderBase::s_Rtti,
                                    OvMakeClassId("OIDH"), 0, OV_DEF_PLACED_HEADER_STORED_SIZE,
                                    &OvEntityManager::s_pInstance, &OvNewObject<OvDefInstanceHeader>);
OV_RTTI OvDefInstanceNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefInstanceNode", &OvDefTransformNode::s_Rtti,
                                  OvMakeClassId("OIDN"), 0, OV_PLACED_DEF_STORED_SIZE, &OvEntityManager::s_pInstance,
                                  &OvNewObject<OvDefInstanceNode>);

namespace
{
const bool g_bInstanceHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefInstanceHeader::s_Rtti, &OvReadPlacedHeaderRecord), true);

constexpr const char* kInstancePrefix = "OV_INSTANCE_";

// Sets the flag on every node of the chain that starts at pFirst (next-sibling
// links) and of their subtrees.
void MarkChain(OvSgNode* pFirst)
{
    // An explicit stack replaces recursion, so long sibling chains and deep trees do not use up
    // the call stack. A null start marks nothing.
    std::vector<OvSgNode*> stack;
    if (pFirst)
        stack.push_back(pFirst);
    while (!stack.empty())
    {
        OvSgNode* pNode = stack.back();
        stack.pop_back();
        pNode->m_uiExtFlags |= OV_EXT_MADE_BY_INSTANCE;
        if (OvSgNode* pNext = pNode->GetNextSibling())
            stack.push_back(pNext);
        if (OvSgNode* pChild = pNode->GetFirstChild())
            stack.push_back(pChild);
    }
}
}  // namespace

OvDefInstanceHeader::OvDefInstanceHeader()
{
    InitPlacedHeader(s_Rtti, OvDefInstanceNode::s_Rtti);
}

OvDefNode* OvDefInstanceHeader::CreateDefNode()
{
    auto* pDef = new OvDefInstanceNode;
    ListAndPlace(pDef);
    pDef->OnLoaded();
    return pDef;
}

void OvDefInstanceNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_LOCATOR_ICON;
    s_Rtti.m_pcIcon2 = OV_LOCATOR_ICON;
}

// Removes the prefix wherever it occurs, not just at the front: "OV_INSTANCE_Tree_01" gives
// "Tree_01" and "A_OV_INSTANCE_B" gives "A_B". A null name gives an empty string. Text joined by a
// removal is not scanned again.
std::string OvDefInstanceNode::StripInstancePrefix(const char* pcName)
{
    std::string stripped;
    const size_t uiPrefix = std::strlen(kInstancePrefix);
    for (const char* pc = pcName ? pcName : ""; *pc;)
    {
        if (std::strncmp(pc, kInstancePrefix, uiPrefix) == 0)
        {
            pc += uiPrefix;
            continue;
        }
        stripped.push_back(*pc++);
    }
    return stripped;
}

// Cuts at the last underscore, so "Big_Tree_01" gives "Big_Tree". An empty name, one without an
// underscore, or one whose only underscore comes first, such as "_01", gives false and leaves
// rTarget unchanged.
bool OvDefInstanceNode::TargetName(const std::string& stripped, std::string& rTarget)
{
    // The scan from the end stops at the first character without looking at it.
    for (size_t i = stripped.size(); i-- > 1;)
    {
        if (stripped[i] == '_')
        {
            rTarget = stripped.substr(0, i);
            return true;
        }
    }
    return false;
}

OvSgNode* OvDefInstanceNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    // The target is derived from the definition's own name; pcName only passes through to the
    // target and is replaced by the stripped name below.
    const std::string stripped = StripInstancePrefix(GetName());
    std::string target;
    if (!TargetName(stripped, target))
        return nullptr;
    // The target's name is shorter than this definition's, so a chain of instance
    // definitions always ends.
    OvDefNode* pTarget = OvFindDefNodeByName(target.c_str());
    if (!pTarget)
    {
        m_uiBaseFlags &= ~OV_INSTANCE_TARGET_FOUND;
        return nullptr;
    }
    OvSgNode* pInstance = pTarget->CreateInstance(uiId, pcName, pParent, bWithChildren);
    // Gives back the reference from the lookup, which is needed only until the target has built
    // the instance.
    OvNodeBase::Release(pTarget);
    if (!pInstance)
        return nullptr;

    // When the target is itself an instance definition, it has already applied its own name and
    // transform, so the outermost definition's values win.
    pInstance->SetName(stripped.c_str());
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pInstance))
    {
        *pTransform->GetLocalMatrixForWrite() = m_LocalToWorld;
        pTransform->m_iAnimatorControlChannelIndex = m_iAnimatorControlChannelIndex;
        // The separate rotation and translation are taken from the same matrix, with row 3 as the
        // translation, so they agree with the local matrix written above.
        pTransform->Rotation = m_LocalToWorld.GetEulerDegrees();
        pTransform->Translate = m_LocalToWorld.GetRow(3);
    }
    pInstance->m_uiExtFlags |= OV_EXT_MADE_BY_INSTANCE;
    MarkChain(pInstance->GetFirstChild());
    MarkChain(pInstance->GetNextSibling());
    // Raised only once an instance exists, not as soon as the lookup succeeds.
    m_uiBaseFlags |= OV_INSTANCE_TARGET_FOUND;
    return pInstance;
}
