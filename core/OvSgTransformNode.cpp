// OvSgTransformNode: construction, attributes, tree links, reset, the
// manipulators and the switching of inheritance. The world-matrix computation is
// in OvSgTransformNode_Matrix.cpp; facing the camera, levels of detail and the
// view tests in OvSgTransformNode_View.cpp.
#include "core/OvSgTransformNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNodeRecord.h"
#include "core/OvString.h"
#include "core/OvTransformNeighbours.h"

// The parent record given here is the link that HasClassIdOnChain climbs from this class to
// OvSgNode.
OV_RTTI OvSgTransformNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTransformNode", &OvSgNode::s_Rtti, OvMakeClassId("OSTn"),
                                  0, OV_SG_TRANSFORM_NODE_STORED_SIZE, nullptr, &OvNewObject<OvSgTransformNode>);

namespace
{
// Keeps a node alive for the length of a call that may drop its last link.
class ScopedRef
{
public:
    // A null node is accepted and takes no reference.
    explicit ScopedRef(OvNodeBase* pNode) : m_pNode(pNode)
    {
        if (m_pNode)
            m_pNode->AddRef();
    }
    ~ScopedRef() { OvNodeBase::Release(m_pNode); }
    // A copy would release a reference it never took.
    ScopedRef(const ScopedRef&) = delete;
    ScopedRef& operator=(const ScopedRef&) = delete;

private:
    OvNodeBase* m_pNode;
};

// The short name: everything up to and including the last '|', '\' or '/' removed.
const char* ShortName(const char* pcName)
{
    if (!pcName)
        return "NoName";
    // Without a separator the whole name is returned, and a name that ends in one gives an empty
    // string: "car|wheel" becomes "wheel", "car/" becomes "". The result points into pcName and
    // lives no longer than that string.
    const char* pcShort = pcName;
    for (const char* pc = pcName; *pc; ++pc)
    {
        if (*pc == '|' || *pc == '\\' || *pc == '/')
            pcShort = pc + 1;
    }
    return pcShort;
}
}  // namespace

OvSgTransformNode::OvSgTransformNode()
{
    // With both changed flags set, the first UpdateTree visit that passes the mask puts the new
    // node on the dirty list even under an unchanged parent, so both frame copies of its world
    // matrix are asked for.
    m_uiExtFlags |= Bnf_TransformNode | Bnf_WorldChangedLastFrame | Bnf_WorldChanged;
    m_uiLinkFlags &= ~OV_SG_FRAME_STAMP_MASK;
}

OvSgTransformNode::~OvSgTransformNode()
{
    m_pCurrentLod = nullptr;
    // Each level holds the next one, so dropping the first can release the whole list; a level
    // that something else still holds lives on.
    OvSetCountedLink(m_pFirstLod, static_cast<OvSgTransformNode*>(nullptr));
    OvSetCountedLink(m_pSavedParent, static_cast<OvSgNode*>(nullptr));
}

bool OvSgTransformNode::HasClassIdOnChain(const OvNodeBase* pNode, OvClassId cClassId)
{
    if (!pNode)
        return false;
    // The node's own class is tested first, then its ancestors; a node without a class record
    // answers false.
    for (const OV_RTTI* pRecord = pNode->GetRtti(); pRecord; pRecord = pRecord->GetParent())
    {
        if (pRecord->GetClassId() == cClassId)
            return true;
    }
    return false;
}

// --- Attributes ---------------------------------------------------------------------

void OvSgTransformNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Set before the early return, so a call on a derived instance, or one without a root, still
    // marks this class's record.
    s_Rtti.m_iClassFlagC = 1;
    // A derived class that declares nothing of its own inherits this operation;
    // its root must not get these attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;

    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount = 1, int32_t iBit = -1,
                           uint32_t uiMask = 0xFFFFFFFFu) {
        return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, uiMask, nullptr);
    };
    auto group = [&](const char* pcName) { declare(pcName, ATTR_KIND_GROUP_HEADER, nullptr, -1); };
    auto channel = [&](const char* pcName, uint32_t uiKind, int32_t* piField) {
        // The lowest value is -1 because that is the channel index of a node bound to no channel.
        // A refused attribute is skipped.
        if (OvAttribute* pAttr = declare(pcName, uiKind, piField))
            pAttr->m_Type.m_Min = uint32_t(-1);
    };

    declare("m_LocalToWorld", 0x42000Du, &m_LocalToWorld);
    group("Local Matrix");
    // Each row as its entries (editor), then as one four-float view.
    static const char* const s_apcEntries[4][5] = {{"xi", "xj", "xk", "xw", "vRowX"},
                                                   {"yi", "yj", "yk", "yw", "vRowY"},
                                                   {"zi", "zj", "zk", "zw", "vRowZ"},
                                                   {"TransX", "TransY", "TransZ", nullptr, "vTrans"}};
    for (int iRow = 0; iRow < 4; ++iRow)
    {
        for (int iColumn = 0; iColumn < 4; ++iColumn)
        {
            // The fourth entry of the translation row has no name and gets no attribute of its
            // own; only the four-float view of that row covers it.
            if (s_apcEntries[iRow][iColumn])
                declare(s_apcEntries[iRow][iColumn], 0x30007u, &m_LocalToWorld.m[iRow][iColumn]);
        }
        declare(s_apcEntries[iRow][4], 0x10010u, &m_LocalToWorld.m[iRow][0]);
    }
    group("Local Matrix Manipulators");
    declare("Translate", ATTR_TYPE_VECTOR3, &Translate);
    declare("Rotation", ATTR_TYPE_VECTOR3, &Rotation);
    declare("Scale", ATTR_TYPE_VECTOR3, &Scale);
    declare("Shear", ATTR_TYPE_VECTOR3, &Shear);
    group("World Matrix");
    declare("vWorldRowX", 0x50010u, &m_WorldMatrix[0].m[0][0]);
    declare("vWorldRowY", 0x50010u, &m_WorldMatrix[0].m[1][0]);
    declare("vWorldRowZ", 0x50010u, &m_WorldMatrix[0].m[2][0]);
    declare("vWorldTrans", 0x50010u, &m_WorldMatrix[0].m[3][0]);
    channel("m_iAnimatorControlChannelIndex", 0x400006u, &m_iAnimatorControlChannelIndex);
    declare("FaceCameraOverride", ATTR_TYPE_U32, &FaceCameraOverride, 1, 0, 0x10u);
    declare("ChildrenFaceCameraOverride", ATTR_TYPE_U32, &ChildrenFaceCameraOverride, 1, 0, 0x10u);
    group("Transform Flags");
    declare("m_uiTransformFlags", 0x420005u, &m_uiTransformFlags);
    // The last argument is a bit number in m_uiTransformFlags and must stay in step with the OV_TF
    // constants: 12 is 0x1000, 15 is 0x8000 and 16 is 0x10000.
    declare("InheretTransform", ATTR_KIND_FLAG_BIT, &m_uiTransformFlags, 1, 12);
    // The bits the entity set-up writes and AddChild reads.
    declare("HasLod", 0x50405u, &m_uiTransformFlags, 1, 15);
    declare("IsALod", 0x50405u, &m_uiTransformFlags, 1, 16);
    declare("Active", ATTR_TYPE_U32, &Active, 1, 3);
}

// --- Life cycle ------------------------------------------------------------------------

int OvSgTransformNode::CreateRuntimeData()
{
    m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    m_uiLinkFlags &= ~OV_SG_FRAME_STAMP_MASK;
    return OvSgNode::CreateRuntimeData();
}

void OvSgTransformNode::SyncFromDefinition()
{
    OvSgNode::SyncFromDefinition();
    OvDefNode* pDefinition = GetDefinition();
    if (!pDefinition || !OV_RTTI::IsKindOfByName(pDefinition->GetRtti(), "OvDefTransformNode"))
        return;
    // The qualified call runs this class's own InitInstance, not an override in a derived
    // definition.
    if (OvDefTransformNode* pTransformDef = dynamic_cast<OvDefTransformNode*>(pDefinition))
        pTransformDef->OvDefTransformNode::InitInstance(this, pTransformDef->m_iAnimatorControlChannelIndex);
}

int32_t OvSgTransformNode::GetDefinitionChannel() const
{
    OvDefNode* pDefinition = GetDefinition();
    if (!pDefinition || !OV_RTTI::IsKindOfByName(pDefinition->GetRtti(), "OvDefTransformNode"))
        return -1;
    const OvDefTransformNode* pTransformDef = dynamic_cast<const OvDefTransformNode*>(pDefinition);
    return pTransformDef ? pTransformDef->m_iAnimatorControlChannelIndex : -1;
}

int OvSgTransformNode::CaptureResetData()
{
    // The saved parent is counted: Reset links the node under it again, however
    // long after the capture that is.
    OvSetCountedLink(m_pSavedParent, GetParent());
    // Reset writes these values back unconditionally. Without a capture it would write the member
    // defaults instead, channel -1 and OV_TF_DEFAULT, and would leave the node under its present
    // parent.
    m_iSavedChannel = m_iAnimatorControlChannelIndex;
    m_uiSavedTransformFlags = m_uiTransformFlags;
    m_SavedLocalToWorld = m_LocalToWorld;
    return 1;
}

int OvSgTransformNode::Reset(OvMessage* pMessage)
{
    // Held for the whole reset: leaving the tree may drop the node's last link.
    ScopedRef hold(this);
    // Only a node that now hangs under a different parent is moved. One that is out of the tree,
    // or has no captured parent, stays where it is.
    if (GetParent() && m_pSavedParent && GetParent() != m_pSavedParent)
    {
        OvSgNode* pSavedParent = m_pSavedParent;
        // The saved parent is kept in a local with its own reference, so it outlives anything the
        // removal does to m_pSavedParent or to the tree.
        ScopedRef holdParent(pSavedParent);
        RemoveFromTree(0, 1);
        pSavedParent->AddChildFirst(this);
    }
    OvSgNode::Reset(pMessage);
    // The world matrix is only marked here; PostReset computes it, once the ancestors have been
    // reset as well.
    MarkWorldChanged();
    m_LocalToWorld = m_SavedLocalToWorld;
    m_iAnimatorControlChannelIndex = m_iSavedChannel;
    // Restored after the move, so that an inherit bit cleared by SetParent on the way comes back
    // as it was captured.
    m_uiTransformFlags = m_uiSavedTransformFlags;
    m_uiLinkFlags &= ~OV_SG_FRAME_STAMP_MASK;
    return 1;
}

void OvSgTransformNode::PostReset()
{
    // The animator has to be known before the matrix is computed, because a node bound to a
    // channel takes its parent space from that channel. The commit then makes both frame copies
    // equal.
    if (m_iAnimatorControlChannelIndex != -1)
        FindAnimatorNode();
    UpdateWorldMatrix();
    CommitWorldMatrix();
}

// --- Tree links ---------------------------------------------------------------------------

void OvSgTransformNode::SetParent(OvSgNode* pParent)
{
    OvSgNode::SetParent(pParent);
    // Stays null under no parent, a transform node or a scene, and also when the climb below finds
    // no transform. The inherit bit is not touched in the first three cases, so moving a node back
    // under a transform does not switch inheritance on again.
    m_pTransformAncestor = nullptr;
    if (!pParent || (pParent->m_uiExtFlags & Bnf_TransformNode) || HasClassIdOnChain(pParent, OV_CLASS_ID_SCENE))
        return;
    // Under any other plain node the node places itself in the world alone, but
    // remembers the transform above for the channel and world-matrix searches.
    m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    // Reached by a parent that is a transform by type but does not carry Bnf_TransformNode.
    if (OvSgTransformNode* pTransform = dynamic_cast<OvSgTransformNode*>(pParent))
    {
        m_pTransformAncestor = pTransform;
        return;
    }
    for (OvSgNode* pUp = pParent->GetParent(); pUp; pUp = pUp->GetParent())
    {
        if (OvSgTransformNode* pTransform = dynamic_cast<OvSgTransformNode*>(pUp))
        {
            m_pTransformAncestor = pTransform;
            return;
        }
    }
}

void OvSgTransformNode::AddChild(OvSgNode* pChild)
{
    OvSgNode::AddChild(pChild);
    // Only a child this node accepted joins the level list.
    if (pChild && pChild->GetParent() == this && (pChild->m_uiExtFlags & Bnf_TransformNode))
    {
        OvSgTransformNode* pLevel = dynamic_cast<OvSgTransformNode*>(pChild);
        if (pLevel && pLevel->IsLodLevel())
            InsertLodNode(pLevel);
    }
}

void OvSgTransformNode::AddChildFirst(OvSgNode* pChild)
{
    // Being first among the children does not make a level first in the level list: InsertLodNode
    // sorts by far distance, as it does for AddChild.
    OvSgNode::AddChildFirst(pChild);
    if (pChild && pChild->GetParent() == this && (pChild->m_uiExtFlags & Bnf_TransformNode))
    {
        OvSgTransformNode* pLevel = dynamic_cast<OvSgTransformNode*>(pChild);
        if (pLevel && pLevel->IsLodLevel())
            InsertLodNode(pLevel);
    }
}

int OvSgTransformNode::RemoveFromTree(int bRecursive, int bNotify)
{
    // The base removal may drop the last link to this node while its code is still running.
    ScopedRef hold(this);
    // Cleared before the list is released, since it holds no reference and could be left pointing
    // to a destroyed level.
    m_pCurrentLod = nullptr;
    OvSetCountedLink(m_pFirstLod, static_cast<OvSgTransformNode*>(nullptr));
    return OvSgNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgTransformNode::OnRemovingFromTree()
{
    // The pointer holds no reference, so it must not outlive the tree link. Clearing it also lets
    // FindAnimatorNode search again, as that does nothing while an animator is kept.
    m_pAnimator = nullptr;
}

OvMatrix44* OvSgTransformNode::GetLocalMatrixForWrite()
{
    // The mark is set when the pointer is handed out, not when it is written through. A caller
    // that keeps the pointer and writes later has to ask for it again.
    MarkWorldChanged();
    return &m_LocalToWorld;
}

// --- Manipulators and inheritance ------------------------------------------------------------

void OvSgTransformNode::ClampScale()
{
    // "Not at least the minimum" also catches not-a-number.
    float* apfComponents[3] = {&Scale.x, &Scale.y, &Scale.z};
    for (float* pf : apfComponents)
    {
        // Zero and negative values are raised too, so -2 becomes 1e-7 and a node cannot be
        // mirrored by its scale. A zero would give a matrix that AffineInverse counts as singular.
        if (!(*pf >= OV_MIN_MANIPULATOR_SCALE))
            *pf = OV_MIN_MANIPULATOR_SCALE;
    }
}

// Shear takes no part. With Scale (2, 1, 1), no rotation and Translate (5, 0, 0), the local point
// (1, 0, 0) lands at 2 + 5 = 7 on the x axis.
void OvSgTransformNode::ComposeLocalMatrix(OvMatrix44& rOut) const
{
    OvMatrix44 rotation;
    rotation.SetRotationEulerDegrees(Rotation);
    const float afScale[3] = {Scale.x, Scale.y, Scale.z};
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        // With row vectors, scaling row i by component i is the product S x R, a scale along the
        // node's own axes. Scaling the columns instead would stretch a rotated node along its
        // parent's axes.
        for (int iColumn = 0; iColumn < 4; ++iColumn)
            rotation.m[iRow][iColumn] *= afScale[iRow];
    }
    OvMatrix44 translation;
    translation.SetTranslation(Translate);
    rOut = rotation * translation;
    // Written outright, so the translation row holds exactly Translate and 1 whatever the product
    // gave.
    rOut.m[3][0] = Translate.x;
    rOut.m[3][1] = Translate.y;
    rOut.m[3][2] = Translate.z;
    rOut.m[3][3] = 1.0f;
}

void OvSgTransformNode::ApplyManipulators()
{
    // The local matrix is rebuilt from the manipulators alone, so anything written to it directly
    // is lost. Children are not refreshed here; they learn of the change from the flag in
    // UpdateTree.
    ClampScale();
    ComposeLocalMatrix(*GetLocalMatrixForWrite());
    UpdateWorldMatrix();
    CommitWorldMatrix();
}

void OvSgTransformNode::OnAttributesChanged(int iReason)
{
    OvSgNode::OnAttributesChanged(iReason);
    // An edited InheretTransform keeps the node where it is in the world.
    if (m_uiWorldMatrixState & OV_WMS_COMPUTED)
    {
        // The state word still tells how the last world matrix was computed, while the flag
        // already holds the edited value; a difference means the edit switched inheritance.
        const bool bWasInherited = (m_uiWorldMatrixState & OV_WMS_INHERITED) != 0;
        if (InheritsTransform() != bWasInherited)
        {
            // Force is needed because the flag already has its new value, and an unforced call
            // would return 0 without converting the matrix.
            if (InheritsTransform())
                EnableInheritTransform(1);
            else
                DisableInheritTransform(1);
        }
    }
    ClampScale();
    ComposeLocalMatrix(*GetLocalMatrixForWrite());
    UpdateWorldMatrix();
    CommitWorldMatrix();
    // Comes after this node's own update, because the children compute their matrices from its new
    // world matrix.
    UpdateInheritingChildren();
}

void OvSgTransformNode::UpdateInheritingChildren()
{
    for (OvSgNode* pChild = GetFirstChild(); pChild;)
    {
        ScopedRef hold(pChild);
        OvSgTransformNode* pTransform = dynamic_cast<OvSgTransformNode*>(pChild);
        // A child that does not inherit ends the descent on its branch, as its world matrix does
        // not depend on this node.
        if (pTransform && pTransform->InheritsTransform())
        {
            pTransform->MarkWorldChanged();
            pTransform->UpdateWorldMatrix();
            pTransform->CommitWorldMatrix();
            pTransform->UpdateInheritingChildren();
        }
        // The next sibling is read while the child is still held; the reference is dropped only at
        // the end of the loop body.
        pChild = pChild->GetNextSibling();
    }
}

int OvSgTransformNode::DisableInheritTransform(int bForce)
{
    if (!InheritsTransform() && !bForce)
        return 0;
    OvMatrix44& rLocal = *GetLocalMatrixForWrite();
    m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    // Without inheritance the local matrix is the world matrix. A node at 2 under a parent at 10
    // has world position 12, and 12 becomes its local position.
    rLocal = WorldMatrix();
    // Read back so that a later ComposeLocalMatrix, which knows only the manipulators, starts from
    // the new placement.
    Translate = rLocal.GetTranslation();
    Rotation = rLocal.GetEulerDegrees();
    return 1;
}

int OvSgTransformNode::EnableInheritTransform(int bForce)
{
    if (InheritsTransform() && !bForce)
        return 0;
    OvMatrix44& rLocal = *GetLocalMatrixForWrite();
    // Must come before the conversion, since WorldToLocalMatrix leaves the matrix unchanged for a
    // node that does not inherit.
    m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    // Until now the local matrix was a world placement, so it serves as the input. A node at 12
    // whose parent space lies at 10 gets the local position 2.
    WorldToLocalMatrix(rLocal);
    Translate = rLocal.GetTranslation();
    Rotation = rLocal.GetEulerDegrees();
    return 1;
}

// --- Debug text -------------------------------------------------------------------------------

void OvSgTransformNode::DebugRender()
{
    const OvVector3 position = GetWorldPosition();
    const OV_RTTI* pRecord = GetRtti();
    OvString text;
    // A missing class record or class name gives empty text before the colon, and a missing node
    // name shows as NoName.
    text.Format("(%s:%s), \n%2.4f, %2.4f, %2.4f", pRecord && pRecord->GetName() ? pRecord->GetName() : "",
                ShortName(GetName()), double(position.x), double(position.y), double(position.z));
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->DrawWorldText(OV_TRANSFORM_DEBUG_TEXT_COLOUR, position, text.GetCString(), 1.0f);
}
