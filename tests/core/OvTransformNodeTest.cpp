// Transform nodes: class records and stored sizes, attribute tables, new
// instances, composition from the manipulators, inheritance and its switching,
// parents, world matrices over frames, reset and removal.
#include "core/OvSgTransformNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "OvTransformTestDoubles.h"
#include "core/OvAttribute.h"
#include "core/OvDefTransformNode.h"
#include "core/OvDefTransformNodeRecord.h"
#include "core/OvSgTransformNodeRecord.h"

namespace
{
// Builds small trees of transform definitions and scene nodes and checks what their matrices,
// flags and links hold after each step. A definition's placement is split into manipulators when
// an instance is made; the manipulators are composed back into the local matrix, and that is
// combined with the parent's world matrix while the node inherits. World matrices exist in two
// copies selected by FrameBufferIndex, so many checks read both. Tests often write flags or fields
// directly and then call the hook that must react to them. Where UpdateWorldMatrix is called by
// hand, the parent goes first, because the child reads the parent's result.
class OvTransformNodeTest : public OvTransformTestBase
{
};

// --- Class records and attributes ---------------------------------------------------------

TEST_F(OvTransformNodeTest, ClassRecordsMatchTheStoredLayouts)
{
    struct Row
    {
        const OV_RTTI* pRecord;
        const char* pcName;
        OvClassId cId;
        const OV_RTTI* pParent;
        // Expected object size in bytes as reported by the class header. It is a written number
        // rather than a sizeof, so a layout change cannot adjust the expectation along with
        // itself.
        uint32_t uiSize;
    };
    const Row rows[] = {
        {&OvDefTransformNode::s_Rtti, "OvDefTransformNode", OvMakeClassId("ODTN"), &OvDefNode::s_Rtti, 304},
        {&OvSgTransformNode::s_Rtti, "OvSgTransformNode", OvMakeClassId("OSTn"), &OvSgNode::s_Rtti, 656},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pcName);
        EXPECT_STREQ(row.pRecord->GetName(), row.pcName);
        EXPECT_EQ(row.pRecord->GetClassId(), row.cId);
        EXPECT_EQ(row.pRecord->GetParent(), row.pParent);
        EXPECT_EQ(row.pRecord->GetHeader()->m_uiObjectSize, row.uiSize);
        EXPECT_EQ(row.pRecord->GetHeader()->m_uiVersion, 0u);
        EXPECT_EQ(row.pRecord->GetKind(), OV_CLASS_KIND_NODE);
        EXPECT_EQ(row.pRecord->GetManagerSlot(), nullptr);
        EXPECT_EQ(row.pRecord->m_iClassFlagC, 1);
    }
    // The record structs must have the same sizes as the class headers report above, so a member
    // added to a record makes this fail until both sides agree.
    EXPECT_EQ(sizeof(OvDefTransformNodeRecord), 304u);
    EXPECT_EQ(sizeof(OvSgTransformNodeRecord), 656u);
}

TEST_F(OvTransformNodeTest, ConstructionValues)
{
    OvDefTransformNode* pDef = MakeDef<OvDefTransformNode>("Def");
    // A new definition already inherits, so tests that need a node standing on its own have to
    // clear the flag.
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags, OV_DTF_INHERIT_TRANSFORM);
    ExpectNear(pDef->m_LocalToWorld, OvMatrix44::Identity, 0.0f);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, -1);
    EXPECT_EQ(pDef->m_iSecondChannelIndex, -1);
    EXPECT_EQ(pDef->GetTransformNode(), pDef);
    EXPECT_EQ(pDef->GetLocalMatrix(), &pDef->m_LocalToWorld);

    OvSgTransformNode* pNode = Make("Node");
    const uint32_t uiChanged = Bnf_TransformNode | Bnf_WorldChangedLastFrame | Bnf_WorldChanged;
    // Comparing the masked value with the mask itself requires all three bits; a plain non-zero
    // test would pass with one of them set.
    EXPECT_EQ(pNode->m_uiExtFlags & uiChanged, uiChanged);
    EXPECT_EQ(pNode->m_uiLinkFlags & OV_SG_FRAME_STAMP_MASK, 0u);
    // 0x1000 is 1 << 12, the bit that the instance attribute table binds to InheretTransform, so a
    // new node inherits. The saved copy starts equal to it, meaning no switch is outstanding.
    EXPECT_EQ(pNode->m_uiTransformFlags, 0x1000u);
    EXPECT_EQ(pNode->m_uiSavedTransformFlags, 0x1000u);
    ExpectNear(pNode->Scale, OvVector3(1, 1, 1), 0.0f);
    EXPECT_EQ(pNode->m_fLodNear, -1.0f);
    EXPECT_EQ(pNode->m_fLodFar, -1.0f);
    EXPECT_EQ(pNode->m_iAnimatorControlChannelIndex, -1);
    EXPECT_EQ(pNode->m_iTransformReserved, -1);
    EXPECT_EQ(pNode->m_uiWorldMatrixState, 0u);
    EXPECT_EQ(pNode->GetTransformNode(), pNode);
    EXPECT_EQ(pNode->GetLocalMatrix(), &pNode->m_LocalToWorld);
}

// Name, kind word, bit index and bound field of every declared attribute, in order.
struct AttributeRow
{
    const char* pcName;
    uint32_t uiKind;
    // Bit number inside the bound field, or -1 for an attribute that is not tied to a single bit.
    int32_t iBit;
    const void* pField;  // address inside the prototype, null for none
};

// Compares a record's root attribute children with the rows by position, so moving a declaration
// fails even when its content is unchanged. Masks and value limits are not compared here; the
// callers check the ones they need.
void ExpectAttributes(const OV_RTTI& record, const std::vector<AttributeRow>& rows)
{
    const OvAttribute& root = record.m_RootAttribute;
    // A fatal check leaves this helper at once, so the loop below never asks for a child beyond
    // the declared count. The calling test itself still continues.
    ASSERT_EQ(root.GetChildCount(), int32_t(rows.size()));
    // Offsets are measured from the prototype the tree was declared on.
    const char* pcBase = static_cast<const char*>(static_cast<const void*>(record.m_pPrototype));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const OvAttribute* pAttr = root.GetChild(int32_t(i));
        SCOPED_TRACE(rows[i].pcName);
        EXPECT_TRUE(pAttr->IsNamed(rows[i].pcName));
        EXPECT_EQ(pAttr->GetKind(), rows[i].uiKind);
        EXPECT_EQ(pAttr->m_iBitIndex, rows[i].iBit);
        // Group headings such as "Transform Flags" have no field behind them; their rows carry
        // null and the offset check is skipped.
        if (rows[i].pField)
        {
            EXPECT_EQ(pAttr->m_iOffset, static_cast<const char*>(rows[i].pField) - pcBase);
        }
    }
}

TEST_F(OvTransformNodeTest, DefinitionAttributeTable)
{
    // Field addresses are taken from the prototype itself, the same object ExpectAttributes
    // subtracts as its base, so the differences are offsets within the class.
    auto* pProto = static_cast<OvDefTransformNode*>(OvDefTransformNode::s_Rtti.m_pPrototype);
    ASSERT_NE(pProto, nullptr);
    const uint32_t* pFlags = &pProto->m_uiOvDefTransformFlags;
    // The whole flag word and its single bits are separate attributes over the same address, told
    // apart by bit index: InheretTransform is bit 1 here but bit 12 on the instance.
    ExpectAttributes(OvDefTransformNode::s_Rtti,
                     {{"m_LocalToWorld", 0x2000D, -1, &pProto->m_LocalToWorld},
                      {"vRowX", 0x10010, -1, &pProto->m_LocalToWorld.m[0][0]},
                      {"vRowY", 0x10010, -1, &pProto->m_LocalToWorld.m[1][0]},
                      {"vRowZ", 0x10010, -1, &pProto->m_LocalToWorld.m[2][0]},
                      {"vTran", 0x10010, -1, &pProto->m_LocalToWorld.m[3][0]},
                      {"m_iAnimatorControlChannelIndex", 6, -1, &pProto->m_iAnimatorControlChannelIndex},
                      {"Transform Flags", 0x900, -1, nullptr},
                      {"m_uiOvDefTransformFlags", 0x20005, -1, pFlags},
                      {"FaceCamera", 0x10405, 0, pFlags},
                      {"ChildrenFaceCamera", 0x10405, 4, pFlags},
                      {"InheretTransform", 0x10405, 1, pFlags},
                      {"HasLod", 0x50405, 2, pFlags},
                      {"IsALod", 0x50405, 3, pFlags},
                      {"Active", 5, 3, &pProto->Active}});
    // The lower limit has to admit -1, because that is the channel index a new definition starts
    // with.
    const OvAttribute* pChannel = OvDefTransformNode::s_Rtti.m_RootAttribute.FindChild("m_iAnimatorControlChannelIndex");
    EXPECT_EQ(int32_t(pChannel->m_Type.m_Min), -1);
}

TEST_F(OvTransformNodeTest, InstanceAttributeTable)
{
    auto* p = static_cast<OvSgTransformNode*>(OvSgTransformNode::s_Rtti.m_pPrototype);
    ASSERT_NE(p, nullptr);
    // Pointers to rows of four floats, so m[3][0] is the first translation element and the table
    // below can name matrix cells directly.
    float(*m)[4] = p->m_LocalToWorld.m;
    // The world matrix attributes are bound to copy 0; copy 1 has no attributes of its own.
    float(*w)[4] = p->m_WorldMatrix[0].m;
    const uint32_t* pFlags = &p->m_uiTransformFlags;
    ExpectAttributes(OvSgTransformNode::s_Rtti,
                     {{"m_LocalToWorld", 0x42000D, -1, m},
                      {"Local Matrix", 0x900, -1, nullptr},
                      {"xi", 0x30007, -1, &m[0][0]}, {"xj", 0x30007, -1, &m[0][1]},
                      {"xk", 0x30007, -1, &m[0][2]}, {"xw", 0x30007, -1, &m[0][3]},
                      {"vRowX", 0x10010, -1, &m[0][0]},
                      {"yi", 0x30007, -1, &m[1][0]}, {"yj", 0x30007, -1, &m[1][1]},
                      {"yk", 0x30007, -1, &m[1][2]}, {"yw", 0x30007, -1, &m[1][3]},
                      {"vRowY", 0x10010, -1, &m[1][0]},
                      {"zi", 0x30007, -1, &m[2][0]}, {"zj", 0x30007, -1, &m[2][1]},
                      {"zk", 0x30007, -1, &m[2][2]}, {"zw", 0x30007, -1, &m[2][3]},
                      {"vRowZ", 0x10010, -1, &m[2][0]},
                      {"TransX", 0x30007, -1, &m[3][0]}, {"TransY", 0x30007, -1, &m[3][1]},
                      {"TransZ", 0x30007, -1, &m[3][2]},
                      {"vTrans", 0x10010, -1, &m[3][0]},
                      {"Local Matrix Manipulators", 0x900, -1, nullptr},
                      {"Translate", 15, -1, &p->Translate},
                      {"Rotation", 15, -1, &p->Rotation},
                      {"Scale", 15, -1, &p->Scale},
                      {"Shear", 15, -1, &p->Shear},
                      {"World Matrix", 0x900, -1, nullptr},
                      {"vWorldRowX", 0x50010, -1, &w[0][0]}, {"vWorldRowY", 0x50010, -1, &w[1][0]},
                      {"vWorldRowZ", 0x50010, -1, &w[2][0]}, {"vWorldTrans", 0x50010, -1, &w[3][0]},
                      {"m_iAnimatorControlChannelIndex", 0x400006, -1, &p->m_iAnimatorControlChannelIndex},
                      {"FaceCameraOverride", 5, 0, &p->FaceCameraOverride},
                      {"ChildrenFaceCameraOverride", 5, 0, &p->ChildrenFaceCameraOverride},
                      {"Transform Flags", 0x900, -1, nullptr},
                      {"m_uiTransformFlags", 0x420005, -1, pFlags},
                      {"InheretTransform", 0x10405, 12, pFlags},
                      {"HasLod", 0x50405, 15, pFlags},
                      {"IsALod", 0x50405, 16, pFlags},
                      {"Active", 5, 3, &p->Active}});
    const OvAttribute& root = OvSgTransformNode::s_Rtti.m_RootAttribute;
    // The row list compares the bit index, 0 for this attribute, but not the mask, so the mask is
    // checked separately.
    EXPECT_EQ(root.FindChild("FaceCameraOverride")->m_uiMask, 0x10u);
    EXPECT_EQ(int32_t(root.FindChild("m_iAnimatorControlChannelIndex")->m_Type.m_Min), -1);
}

// --- A new instance -------------------------------------------------------------------------

TEST_F(OvTransformNodeTest, NewInstanceTakesManipulatorsAndWorldCopiesFromTheDefinition)
{
    OvTestTransformDef* pDef = MakeDef("Crate");
    OvMatrix44 placement = Euler(0, 30, 0);
    // Multiplying the three upper rows by 2 applies the scale before the rotation. Splitting the
    // matrix must therefore give Scale (2, 2, 2) and leave the 30 degree rotation as it was.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            placement.m[r][c] *= 2.0f;
    placement.SetTranslation(OvVector3(1, 2, 3));
    pDef->m_LocalToWorld = placement;
    pDef->m_iAnimatorControlChannelIndex = 4;

    OvSgTransformNode* pNode = Hold(pDef->CreateInstance(0, nullptr, nullptr, 0));
    ASSERT_NE(pNode, nullptr);
    // Rotation, scale and translation are worked out from the matrix and compared with the default
    // tolerance; the matrices further down are plain copies and must match exactly.
    ExpectNear(pNode->Rotation, OvVector3(0, 30, 0));
    ExpectNear(pNode->Scale, OvVector3(2, 2, 2));
    ExpectNear(pNode->Translate, OvVector3(1, 2, 3));
    ExpectNear(pNode->Shear, OvVector3(0, 0, 0), 0.0f);
    ExpectNear(pNode->m_LocalToWorld, placement, 0.0f);
    // Both world copies hold the placement from the start, so a reader of either buffer finds it
    // before the first update has run.
    ExpectNear(pNode->GetWorldMatrix(0), placement, 0.0f);
    ExpectNear(pNode->GetWorldMatrix(1), placement, 0.0f);
    EXPECT_EQ(pNode->m_iAnimatorControlChannelIndex, 4);
    EXPECT_NE(pNode->m_uiExtFlags & Bnf_WorldChanged, 0u);
    // The initial placement is what a reset returns to.
    ExpectNear(pNode->m_SavedLocalToWorld, placement, 0.0f);
    EXPECT_EQ(pNode->m_iSavedChannel, 4);

    // Composing the freshly split manipulators must give the placement back. If it did not, the
    // first edit of an untouched node would make it jump.
    pNode->ApplyManipulators();
    ExpectNear(pNode->m_LocalToWorld, placement);
}

namespace
{
// A child definition that notes where its parent's local matrix stands when its
// instance is made (as a collision definition places its body there).
class PlacementWitnessDef : public OvTestTransformDef
{
public:
    // Takes the parent's position before handing over to the base class, so the recorded value is
    // the state the parent was in when it asked for its child.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        // Without a parent, or under one that yields no transform node, the member keeps its
        // initial value.
        if (OvSgTransformNode* pPlace = pParent ? pParent->GetTransformNode() : nullptr)
            m_ParentAtCreation = pPlace->GetLocalMatrix()->GetTranslation();
        return OvTestTransformDef::CreateInstance(uiId, pcName, pParent, bWithChildren);
    }
    // The start value differs from the expected (4, 5, 6), so the test also fails if the child
    // instance is never requested.
    OvVector3 m_ParentAtCreation{-1.0f, -1.0f, -1.0f};
};
}  // namespace

TEST_F(OvTransformNodeTest, ChildInstancesAreMadeAfterTheParentTookItsPlacement)
{
    OvTestTransformDef* pDef = MakeDef("Crate");
    pDef->m_LocalToWorld.SetTranslation(OvVector3(4, 5, 6));
    auto* pChildDef = MakeDef<PlacementWitnessDef>("CrateBody");
    pDef->AddChild(pChildDef);

    // The last argument asks for child instances too, which is what reaches the witness
    // definition; the other tests pass 0.
    OvSgTransformNode* pNode = Hold(pDef->CreateInstance(0, nullptr, nullptr, 1));
    ASSERT_NE(pNode, nullptr);
    ExpectNear(pChildDef->m_ParentAtCreation, OvVector3(4, 5, 6), 0.0f);
    ExpectNear(pNode->Translate, OvVector3(4, 5, 6), 0.0f);
    pChildDef->RemoveFromTree(0, 0);
}

TEST_F(OvTransformNodeTest, NewInstanceTakesOverridesAndInheritanceFromDefinitionFlags)
{
    struct Case
    {
        uint32_t uiDefFlags;
        uint16_t uiFace, uiChildrenFace;
        bool bInherits;
    };
    // Definition flags and the result expected from them. 0x1F sets bits 0 to 4, which covers
    // FaceCamera (0), InheretTransform (1) and ChildrenFaceCamera (4), so both overrides and
    // inheritance come out set. FaceCamera alone leaves inheritance off.
    const Case cases[] = {
        {0x00, 0, 0, false},
        {OV_DTF_INHERIT_TRANSFORM, 0, 0, true},
        {OV_DTF_FACE_CAMERA, 1, 0, false},
        {OV_DTF_CHILDREN_FACE_CAMERA | OV_DTF_INHERIT_TRANSFORM, 0, 1, true},
        {0x1F, 1, 1, true},
    };
    OvTestTransformDef* pDef = MakeDef("Flags");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiDefFlags);
        // One definition serves all cases; every instance must take its values from the flags as
        // they stand at its own creation.
        pDef->m_uiOvDefTransformFlags = c.uiDefFlags;
        OvSgTransformNode* pNode = Hold(pDef->CreateInstance(0, nullptr, nullptr, 0));
        EXPECT_EQ(pNode->FaceCameraOverride, c.uiFace);
        EXPECT_EQ(pNode->ChildrenFaceCameraOverride, c.uiChildrenFace);
        EXPECT_EQ(pNode->InheritsTransform(), c.bInherits);
    }
}

TEST_F(OvTransformNodeTest, LevelOfDetailDefinitionStartsHidden)
{
    OvDefTransformNode* pDef = MakeDef<OvDefTransformNode>("Lod");
    EXPECT_EQ(pDef->OnLoaded(), 1);
    EXPECT_NE(pDef->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    // Setting the flag does not hide anything by itself. OnLoaded turns it into a cleared
    // Bnf_ActiveRender, and it returns 1 with or without the flag.
    pDef->m_uiOvDefTransformFlags |= OV_DTF_IS_A_LOD;
    EXPECT_EQ(pDef->OnLoaded(), 1);
    EXPECT_EQ(pDef->m_uiBaseFlags & Bnf_ActiveRender, 0u);
}

TEST_F(OvTransformNodeTest, SyncFromDefinitionTakesThePlacementAgain)
{
    OvTestTransformDef* pDef = MakeDef("Sync");
    pDef->m_LocalToWorld = Translation(4, 5, 6);
    pDef->m_iAnimatorControlChannelIndex = 2;
    OvSgTransformNode* pNode = Hold(pDef->CreateInstance(0, nullptr, nullptr, 0));
    // The instance is moved away from its definition in matrix, manipulators and channel, so the
    // sync has to write back all three.
    pNode->Translate = OvVector3(9, 9, 9);
    pNode->ApplyManipulators();
    pNode->m_iAnimatorControlChannelIndex = 7;

    pNode->SyncFromDefinition();
    ExpectNear(pNode->m_LocalToWorld, Translation(4, 5, 6), 0.0f);
    // The manipulators must be split again from the restored matrix; left at (9, 9, 9), they would
    // undo the sync at the next ApplyManipulators.
    ExpectNear(pNode->Translate, OvVector3(4, 5, 6), 0.0f);
    EXPECT_EQ(pNode->m_iAnimatorControlChannelIndex, 2);
}

// --- Composition and inheritance --------------------------------------------------------------

TEST_F(OvTransformNodeTest, ComposeLocalMatrixIsScaleThenRotationThenTranslation)
{
    OvSgTransformNode* pNode = Make("Node");
    pNode->Scale = OvVector3(2, 1, 1);
    pNode->Rotation = OvVector3(0, 0, 90);
    pNode->Translate = OvVector3(5, 0, 0);
    OvMatrix44 local;
    pNode->ComposeLocalMatrix(local);
    // Traced: (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees about Z to (0, -2, 0), then
    // moved to (5, -2, 0). Rotating before scaling would give (5, -1, 0), so the result pins down
    // the order as well as the turning direction.
    ExpectNear(TransformPoint(OvVector3(1, 0, 0), local), OvVector3(5, -2, 0));
    EXPECT_EQ(local.m[3][3], 1.0f);
}

TEST_F(OvTransformNodeTest, ChildWorldFollowsItsParentOnlyWhileInheriting)
{
    OvSgTransformNode* pParent = Make("Parent");
    OvSgTransformNode* pChild = Make("Child", pParent);
    *pParent->GetLocalMatrixForWrite() = Translation(10, 0, 0);
    *pChild->GetLocalMatrixForWrite() = Translation(1, 0, 0);
    // The parent's world matrix has to be current first; the child's update reads it to get 10 + 1
    // = 11.
    pParent->UpdateWorldMatrix();
    pChild->UpdateWorldMatrix();
    ExpectNear(pChild->GetWorldPosition(), OvVector3(11, 0, 0));
    EXPECT_EQ(pChild->m_uiWorldMatrixState, OV_WMS_COMPUTED | OV_WMS_INHERITED);

    // Clearing the bit directly leaves the local matrix alone, so the node drops to its local
    // position (1, 0, 0). Keeping the pose takes the switching code tested next.
    pChild->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    pChild->UpdateWorldMatrix();
    ExpectNear(pChild->GetWorldPosition(), OvVector3(1, 0, 0));
    EXPECT_EQ(pChild->m_uiWorldMatrixState, OV_WMS_COMPUTED);
}

TEST_F(OvTransformNodeTest, SwitchingInheritanceKeepsTheWorldPose)
{
    OvSgTransformNode* pParent = Make("Parent");
    OvSgTransformNode* pChild = Make("Child", pParent);
    pParent->Rotation = OvVector3(0, 90, 0);
    pParent->Translate = OvVector3(10, 0, 0);
    pParent->ApplyManipulators();
    pChild->Translate = OvVector3(1, 2, 0);
    pChild->ApplyManipulators();
    // Copies, not references: both matrices are rewritten by the switches below.
    const OvMatrix44 world = pChild->WorldMatrix();
    const OvMatrix44 local = pChild->m_LocalToWorld;

    pChild->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    // This call has to notice that the inherit bit was changed behind its back and rewrite the
    // local matrix to match.
    pChild->OnAttributesChanged(0);
    // Without a parent contribution local and world are the same, so the local matrix must take
    // over the former world matrix.
    ExpectNear(pChild->m_LocalToWorld, world);
    ExpectNear(pChild->WorldMatrix(), world);
    ExpectNear(pChild->GetWorldMatrix(1), world);

    pChild->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    pChild->OnAttributesChanged(0);
    // Switching back has to take the parent's rotation and offset out again, which returns the
    // original local matrix and, by a new split, the original manipulators.
    ExpectNear(pChild->m_LocalToWorld, local);
    ExpectNear(pChild->WorldMatrix(), world);
    ExpectNear(pChild->Translate, OvVector3(1, 2, 0));
}

TEST_F(OvTransformNodeTest, SwitchingReportsWhetherAnythingChanged)
{
    OvSgTransformNode* pNode = Make("Node");
    // The node inherits from construction, so there is nothing to switch and the call returns 0.
    EXPECT_EQ(pNode->EnableInheritTransform(0), 0);
    EXPECT_EQ(pNode->DisableInheritTransform(0), 1);
    EXPECT_FALSE(pNode->InheritsTransform());
    EXPECT_EQ(pNode->DisableInheritTransform(0), 0);
    // Inheritance is already off, yet with a non-zero argument the call goes ahead and reports 1
    // where the line above got 0.
    EXPECT_EQ(pNode->DisableInheritTransform(1), 1);
    EXPECT_EQ(pNode->EnableInheritTransform(0), 1);
    EXPECT_TRUE(pNode->InheritsTransform());
}

TEST_F(OvTransformNodeTest, AttributeChangesRefreshInheritingDescendants)
{
    OvSgTransformNode* pRoot = Make("Root");
    OvSgTransformNode* pChild = Make("Child", pRoot);
    OvSgTransformNode* pGrandChild = Make("GrandChild", pChild);
    OvSgTransformNode* pLoose = Make("Loose", pRoot);
    // A child that does not inherit marks where the refresh has to stop.
    pLoose->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    *pChild->GetLocalMatrixForWrite() = Translation(0, 1, 0);
    *pGrandChild->GetLocalMatrixForWrite() = Translation(0, 0, 1);
    *pLoose->GetLocalMatrixForWrite() = Translation(0, 0, 5);

    pRoot->Translate = OvVector3(3, 0, 0);
    // Only the root is told about the change; its descendants get no update call of their own, so
    // this one has to reach the grandchild and fill both world copies.
    pRoot->OnAttributesChanged(0);
    for (uint32_t uiBuffer : {0u, 1u})
    {
        ExpectNear(pChild->GetWorldMatrix(uiBuffer).GetTranslation(), OvVector3(3, 1, 0));
        ExpectNear(pGrandChild->GetWorldMatrix(uiBuffer).GetTranslation(), OvVector3(3, 1, 1));
        // The loose node is skipped altogether: even its own local offset (0, 0, 5) has not
        // reached its world matrix yet.
        ExpectNear(pLoose->GetWorldMatrix(uiBuffer).GetTranslation(), OvVector3(0, 0, 0));
    }
}

TEST_F(OvTransformNodeTest, ManipulatorScaleIsRaisedToTheMinimum)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fIn, fOut;
    };
    // The limit is 1e-7 and is itself accepted. Negative values are raised to it rather than
    // mirrored, so -3 becomes 1e-7. NaN fails every ordered comparison, so the limiting test has
    // to be one that also replaces it.
    const Case cases[] = {{2.0f, 2.0f}, {1e-7f, 1e-7f}, {1e-8f, 1e-7f}, {0.0f, 1e-7f}, {-3.0f, 1e-7f}, {fNaN, 1e-7f}};
    OvSgTransformNode* pNode = Make("Node");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fIn);
        // X and Z go through ApplyManipulators here and Y through OnAttributesChanged below, so
        // both entry points must apply the limit. The other axes stay at 1 to show that they are
        // handled separately.
        pNode->Scale = OvVector3(c.fIn, 1.0f, c.fIn);
        pNode->ApplyManipulators();
        EXPECT_EQ(pNode->Scale.x, c.fOut);
        EXPECT_EQ(pNode->Scale.y, 1.0f);
        EXPECT_EQ(pNode->Scale.z, c.fOut);
        // With no rotation or shear the first matrix element is the X scale, which shows that the
        // raised value, not the input, was composed.
        EXPECT_FLOAT_EQ(pNode->m_LocalToWorld.m[0][0], c.fOut);

        pNode->Scale = OvVector3(1.0f, c.fIn, 1.0f);
        pNode->OnAttributesChanged(0);
        EXPECT_EQ(pNode->Scale.y, c.fOut);
    }
}

TEST_F(OvTransformNodeTest, PlainParentSwitchesInheritanceOffButSceneParentDoesNot)
{
    OvSgTransformNode* pTop = Make("Top");
    OvSgNode* pPlain = Make<OvSgNode>("Plain", pTop);
    OvSgTransformNode* pUnderPlain = Make("UnderPlain", pPlain);
    // A parent that is not a transform node turns inheritance off, but the nearest transform above
    // it is still remembered as the ancestor.
    EXPECT_FALSE(pUnderPlain->InheritsTransform());
    EXPECT_EQ(pUnderPlain->GetTransformAncestor(), pTop);

    OvTestScene* pScene = Make<OvTestScene>("Scene");
    OvSgTransformNode* pUnderScene = Make("UnderScene", pScene);
    EXPECT_TRUE(pUnderScene->InheritsTransform());
    EXPECT_EQ(pUnderScene->GetTransformAncestor(), nullptr);

    OvSgTransformNode* pUnderTransform = Make("UnderTransform", pTop);
    EXPECT_TRUE(pUnderTransform->InheritsTransform());
    // The direct parent already supplies the world matrix, so no separate ancestor is kept.
    EXPECT_EQ(pUnderTransform->GetTransformAncestor(), nullptr);
}

TEST_F(OvTransformNodeTest, TransformAncestorPlacesTheNodeOnlyWhileStillAbove)
{
    OvSgTransformNode* pTop = Make("Top");
    OvSgNode* pPlain = Make<OvSgNode>("Plain", pTop);
    OvSgTransformNode* pNode = Make("Node", pPlain);
    *pTop->GetLocalMatrixForWrite() = Translation(10, 0, 0);
    pTop->UpdateWorldMatrix();
    *pNode->GetLocalMatrixForWrite() = Translation(1, 0, 0);
    // Inheritance switched on again under the plain parent: the ancestor places it.
    pNode->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    pNode->UpdateWorldMatrix();
    ExpectNear(pNode->GetWorldPosition(), OvVector3(11, 0, 0));

    // The plain parent leaves the ancestor: the kept pointer no longer counts.
    pPlain->RemoveFromTree(0, 0);
    // Without this bit the update could copy the other world copy instead of computing, and the
    // lost ancestor would not show.
    pNode->m_uiExtFlags |= Bnf_WorldChanged;
    pNode->UpdateWorldMatrix();
    ExpectNear(pNode->GetWorldPosition(), OvVector3(1, 0, 0));
}

// --- World matrices over frames -----------------------------------------------------------------

TEST_F(OvTransformNodeTest, MovedParentIsRightInBothCopiesAfterTwoFramesAndThenLeavesTheList)
{
    OvTestScene* pScene = Make<OvTestScene>("Scene");
    m_App.m_SceneRoots.push_back(pScene);
    OvSgTransformNode* pParent = Make("Parent", pScene);
    OvSgTransformNode* pChild = Make("Child", pParent);
    OvTestEntity* pEntity = Make<OvTestEntity>("Entity", pScene);
    *pChild->GetLocalMatrixForWrite() = Translation(1, 0, 0);
    // New nodes start with their changed bits set. These frames let that work settle, so the dirty
    // list is empty before the real move.
    for (int i = 0; i < 4; ++i)
        m_App.RunFrame();
    ASSERT_TRUE(m_App.m_DirtyTransforms.empty());
    EXPECT_GT(pEntity->m_iSectionBoundsCalls, 0);
    // Cleared so that the later checks count only calls caused by the moves below.
    pEntity->m_iSectionBoundsCalls = 0;

    auto listed = [this](OvSgNode* pNode) {
        return std::find(m_App.m_DirtyTransforms.begin(), m_App.m_DirtyTransforms.end(), pNode) !=
               m_App.m_DirtyTransforms.end();
    };
    *pParent->GetLocalMatrixForWrite() = Translation(10, 0, 0);
    // Read before the frame runs, because the index names the copy that this frame writes and may
    // have moved on afterwards.
    const uint32_t uiMoveFrame = FrameBufferIndex.load();
    m_App.RunFrame();
    EXPECT_TRUE(listed(pParent));
    // The child's own matrix was not touched; it is listed because its parent moved.
    EXPECT_TRUE(listed(pChild));
    ExpectNear(pParent->GetWorldMatrix(uiMoveFrame).GetTranslation(), OvVector3(10, 0, 0));
    ExpectNear(pChild->GetWorldMatrix(uiMoveFrame).GetTranslation(), OvVector3(11, 0, 0));
    // One frame updates one copy, so the other still shows the child at 1 instead of 11. That is
    // why a move has to stay listed for a second frame.
    ExpectNear(pChild->GetWorldMatrix(uiMoveFrame ^ 1u).GetTranslation(), OvVector3(1, 0, 0));

    m_App.RunFrame();
    EXPECT_TRUE(listed(pParent));
    for (uint32_t uiBuffer : {0u, 1u})
    {
        ExpectNear(pParent->GetWorldMatrix(uiBuffer).GetTranslation(), OvVector3(10, 0, 0));
        ExpectNear(pChild->GetWorldMatrix(uiBuffer).GetTranslation(), OvVector3(11, 0, 0));
    }

    // Two further frames give each copy a turn; neither may change, and the parent must stay off
    // the list.
    for (int i = 0; i < 2; ++i)
    {
        const OvMatrix44 before[2] = {pParent->GetWorldMatrix(0), pParent->GetWorldMatrix(1)};
        m_App.RunFrame();
        EXPECT_FALSE(listed(pParent));
        ExpectNear(pParent->GetWorldMatrix(0), before[0], 0.0f);
        ExpectNear(pParent->GetWorldMatrix(1), before[1], 0.0f);
    }
    // Moving the parent does not make the entity, which hangs beside it under the scene, compute
    // its world matrix.
    EXPECT_EQ(pEntity->m_iSectionBoundsCalls, 0);

    // Entities run their section-bounds hook whenever their world matrix is computed.
    *pEntity->GetLocalMatrixForWrite() = Translation(0, 3, 0);
    m_App.RunFrame();
    EXPECT_EQ(pEntity->m_iSectionBoundsCalls, 1);
    m_App.m_SceneRoots.clear();
}

TEST_F(OvTransformNodeTest, UnchangedNodeCopiesTheOtherWorldCopy)
{
    OvSgTransformNode* pNode = Make("Node");
    // A new node has both bits set and would compute from its local matrix; clearing them selects
    // the copying path.
    pNode->m_uiExtFlags &= ~(Bnf_WorldChanged | Bnf_WorldChangedLastFrame);
    // The planted value differs from the local matrix, so it can only appear in the current copy
    // by being copied. The state word staying 0 confirms that nothing was computed.
    pNode->GetWorldMatrix(FrameBufferIndex.load() ^ 1u) = Translation(7, 0, 0);
    pNode->UpdateWorldMatrix();
    ExpectNear(pNode->WorldMatrix(), Translation(7, 0, 0), 0.0f);
    EXPECT_EQ(pNode->m_uiWorldMatrixState, 0u);
}

// --- Reset and removal ---------------------------------------------------------------------------

TEST_F(OvTransformNodeTest, ResetReturnsAMovedNodeAsFirstChildWithItsCapturedState)
{
    OvSgTransformNode* pHome = Make("Home");
    // Being added before the node, the sibling holds the first place, so finding the node there
    // after the reset shows that it was linked in at the front.
    Make("Sibling", pHome);
    OvSgTransformNode* pNode = Make("Node", pHome);
    OvSgTransformNode* pAway = Make("Away");
    *pHome->GetLocalMatrixForWrite() = Translation(0, 0, 4);
    pHome->UpdateWorldMatrix();
    pHome->CommitWorldMatrix();
    *pNode->GetLocalMatrixForWrite() = Translation(1, 0, 0);
    pNode->m_iAnimatorControlChannelIndex = -1;
    ASSERT_EQ(pNode->CaptureResetData(), 1);

    pNode->RemoveFromTree(0, 1);
    pAway->AddChild(pNode);
    // From here on the captured values are overwritten, the stamp bits set and the changed bit
    // cleared, so Reset cannot pass by leaving things as they are.
    pNode->Translate = OvVector3(8, 8, 8);
    pNode->ApplyManipulators();
    pNode->m_iAnimatorControlChannelIndex = 5;
    // Assigning the whole word also drops the inherit bit, which the reset has to bring back.
    pNode->m_uiTransformFlags = OV_TF_LOD_LEVEL;
    pNode->m_uiLinkFlags |= OV_SG_FRAME_STAMP_MASK;
    pNode->m_uiExtFlags &= ~Bnf_WorldChanged;

    EXPECT_EQ(pNode->Reset(nullptr), 1);
    EXPECT_EQ(pNode->GetParent(), pHome);
    EXPECT_EQ(pHome->GetFirstChild(), pNode);
    EXPECT_EQ(pAway->GetFirstChild(), nullptr);
    ExpectNear(pNode->m_LocalToWorld, Translation(1, 0, 0), 0.0f);
    EXPECT_EQ(pNode->m_iAnimatorControlChannelIndex, -1);
    EXPECT_EQ(pNode->m_uiTransformFlags, OV_TF_INHERIT_TRANSFORM);
    EXPECT_EQ(pNode->m_uiLinkFlags & OV_SG_FRAME_STAMP_MASK, 0u);
    EXPECT_NE(pNode->m_uiExtFlags & Bnf_WorldChanged, 0u);
    EXPECT_NE(pNode->m_uiBaseFlags & Bnf_ResetPending, 0u);
    // The manipulators are not part of the captured state.
    ExpectNear(pNode->Translate, OvVector3(8, 8, 8), 0.0f);

    // The world copies combine Home's (0, 0, 4) with the restored local (1, 0, 0). Composing from
    // the manipulators, still at (8, 8, 8), would wrongly give (8, 8, 12).
    pNode->PostReset();
    for (uint32_t uiBuffer : {0u, 1u})
        ExpectNear(pNode->GetWorldMatrix(uiBuffer).GetTranslation(), OvVector3(1, 0, 4));
}

TEST_F(OvTransformNodeTest, ResetOfANodeUnderItsSavedParentOnlyRestoresState)
{
    OvSgTransformNode* pHome = Make("Home");
    Make("First", pHome);
    OvSgTransformNode* pNode = Make("Node", pHome);
    pNode->CaptureResetData();
    pNode->Reset(nullptr);
    // The node is already where it belongs, so it is not relinked and keeps its place behind the
    // first child; moving it to the front is reserved for a node that comes back from elsewhere.
    EXPECT_NE(pHome->GetFirstChild(), pNode);
    EXPECT_EQ(pNode->GetParent(), pHome);
}

TEST_F(OvTransformNodeTest, SavedParentOutlivesItsTree)
{
    // The node is the only one left holding its saved parent: a reset still finds it.
    OvSgTransformNode* pNode = Make("Node");
    {
        // Made with a plain new instead of Make, so that the fixture does not hold it as well and
        // the node's saved-parent reference is what keeps it alive.
        OvSgTransformNode* pHome = new OvSgTransformNode;
        pHome->SetName("Home");
        pHome->AddChild(pNode);
        pNode->CaptureResetData();
        pNode->RemoveFromTree(0, 1);
        OvSgTransformNode* pAway = Make("Away");
        pAway->AddChild(pNode);
        // Carries out the postponed work now, so a parent that nobody held would be gone before
        // the checks below use it.
        m_App.FlushDeferred();
        EXPECT_EQ(pNode->GetSavedParent(), pHome);
        pNode->Reset(nullptr);
        EXPECT_EQ(pNode->GetParent(), pHome);
    }
}

TEST_F(OvTransformNodeTest, RemovalReleasesTheLevelListAndForgetsTheAnimator)
{
    OvTestAnimator* pAnimator = Make<OvTestAnimator>("Animator");
    OvSgTransformNode* pOwner = Make("Owner", pAnimator);
    OvSgTransformNode* pLevel = Make("Level");
    pLevel->m_uiTransformFlags |= OV_TF_LOD_LEVEL;
    pOwner->AddChild(pLevel);
    pOwner->FindAnimatorNode();
    ASSERT_EQ(pOwner->GetAnimator(), pAnimator);
    ASSERT_EQ(pOwner->GetFirstLod(), pLevel);
    // Taken while the owner's level list still holds its reference, as the baseline for the check
    // after removal.
    const int32_t iLevelRefs = pLevel->GetRefCount();

    pOwner->RemoveFromTree(0, 1);
    EXPECT_EQ(pOwner->GetFirstLod(), nullptr);
    EXPECT_EQ(pOwner->GetCurrentLod(), nullptr);
    EXPECT_EQ(pOwner->GetAnimator(), nullptr);
    // Exactly one reference goes, the one held by the level list; the level remains a child of the
    // owner.
    EXPECT_EQ(pLevel->GetRefCount(), iLevelRefs - 1);
    EXPECT_EQ(pLevel->GetParent(), pOwner);  // not recursive: the children stay
}

TEST_F(OvTransformNodeTest, CreateRuntimeDataSetsInheritanceAndClearsTheStamp)
{
    OvSgTransformNode* pNode = Make("Node");
    pNode->m_uiTransformFlags = 0;
    // A second link bit is set beside the stamp to show that clearing the stamp leaves its
    // neighbours alone.
    pNode->m_uiLinkFlags |= OV_SG_FRAME_STAMP_MASK | OV_SG_LINKED;
    EXPECT_EQ(pNode->CreateRuntimeData(), 1);
    EXPECT_EQ(pNode->m_uiTransformFlags, OV_TF_INHERIT_TRANSFORM);
    // Compares the complete word, so it would also catch a lost OV_SG_LINKED or an extra bit.
    EXPECT_EQ(pNode->m_uiLinkFlags, OV_SG_LINKED);
}
}  // namespace
