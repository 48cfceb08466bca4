/*
 * Checks the animator: reading a rig from an image, the bind pose of a new instance, channel
 * overrides, root motion, the manager's rewind and the channel names listed for the editor. Rigs
 * come either from a packed image, which exercises the reader and its error messages, or from an
 * OvAnimatorRig filled in code. Matrices are compared with results worked out separately in the
 * test, such as a general inverse. Animated data is kept in two banks picked by FrameBufferIndex,
 * so tests either fill both banks or read the current index first. Translation sits in row 3, and
 * a child's matrix is multiplied on the left of its parent's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvSgEntityNode.h"

#include "OvAnimTestFixture.h"

namespace
{
OvMatrix44 Translation(float x, float y, float z)
{
    OvMatrix44 m = OvMatrix44::Identity;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}

OvMatrix44 RotationY(float fRadians, const OvVector3& t = OvVector3())
{
    OvQuaternion q;
    q.SetFromAxisAngle(OvVector3(0, 1, 0), fRadians);
    OvMatrix44 m = q.ToMatrix44();
    // The translation is set after the conversion, so it is not turned by the rotation: t is the
    // final position.
    m.SetTranslation(t);
    return m;
}

// A general 4x4 inverse by cofactors, independent of the engine's affine inverse.
OvMatrix44 CofactorInverse(const OvMatrix44& a)
{
    double m[16], inv[16];
    // The 4x4 array is flattened row by row, so m[12] to m[14] hold the translation.
    for (int i = 0; i < 16; ++i)
        m[i] = a.m[i / 4][i % 4];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of m. inv already holds the transposed cofactors, so the
    // matching factors are found in its first column, at 0, 4, 8 and 12.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    OvMatrix44 out;
    for (int i = 0; i < 16; ++i)
        out.m[i / 4][i % 4] = float(inv[i] / det);
    return out;
}

// EXPECT lets the loop go on after a mismatch, so one failure lists each wrong element with its
// row and column.
void ExpectNear(const OvMatrix44& a, const OvMatrix44& b, float fTolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], fTolerance) << "row " << r << " column " << c;
}

OvPackRigChannel Channel(const std::string& name, int32_t iParent, const OvMatrix44& bind, uint32_t uiFlags = 0)
{
    OvPackRigChannel channel;
    channel.m_Name = name;
    channel.m_iParent = iParent;
    channel.m_Bind = bind;
    channel.m_uiFlags = uiFlags;
    return channel;
}

// Hips, Ground, distance, Other; an extra marker entry; two groups.
OvPackRigInput FourChannelRig()
{
    OvPackRigInput input;
    input.m_Name = "Hero";
    // Lies beyond the four channels on purpose or not, the number is just carried through: the
    // definition and later the instance are expected to report the same 5.
    input.m_iControlChannel = 5;
    input.m_uiTransformFlags = 0x12;
    input.m_LocalToWorld = Translation(1, 2, 3);
    input.m_Channels = {Channel("Rig|Hips", -1, Translation(0, 1, 0), OV_LINK_BONE),
                        Channel("Ground", 0, RotationY(0.5f, OvVector3(0, -1, 0))),
                        Channel("distance", 0, Translation(0, 0, 2), OV_LINK_SPECIAL),
                        Channel("Other", 2, RotationY(-1.0f, OvVector3(1, 0, 0)), OV_LINK_BONE)};
    input.m_Extras = {Channel("Marker", -1, OvMatrix44::Identity, OV_LINK_BONE)};
    input.m_uiGroupCount = 2;
    return input;
}

// A rig made in code.
OvAnimatorRig CodeRig(std::vector<std::string> names, std::vector<OvMatrix44> binds, std::vector<int32_t> parents)
{
    OvAnimatorRig rig;
    rig.m_BindMatrices = binds;
    rig.m_uiChannelCount = uint32_t(binds.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        rig.m_Links.push_back(OvAnimatorLink{0, parents[i]});
        rig.m_Names.push_back(names[i]);
        rig.m_HasName.push_back(1);
    }
    return rig;
}

// Owns one reference to each node and definition in its lists and gives it back at the end. Keep
// adds that reference to a node made with new, whereas Instance adds none, because CreateInstance
// hands over a node that already has one.
class OvAnimatorTest : public OvAnimImageTest
{
protected:
    ~OvAnimatorTest() override
    {
        // Nodes go before definitions, so that an instance can still reach its rig while it is
        // taken down. Each node leaves the tree and drops its runtime data before its reference is
        // released.
        for (OvSgNode* pNode : m_Nodes)
        {
            pNode->RemoveFromTree(1, 0);
            pNode->DeleteRuntimeData();
            OvNodeBase::Release(pNode);
        }
        for (OvDefNode* pDef : m_Defs)
            OvNodeBase::Release(pDef);
    }
    template <class T>
    T* Keep(T* pNode)
    {
        pNode->AddRef();
        m_Nodes.push_back(pNode);
        return pNode;
    }
    OvDefAnimatorNode* CodeDefinition(const OvAnimatorRig& rig)
    {
        auto* pDef = new OvDefAnimatorNode;
        pDef->AddRef();
        m_Defs.push_back(pDef);
        // The rig is passed in after the definition is already in m_Defs, so it is released
        // whatever happens next.
        pDef->SetRig(rig);
        return pDef;
    }
    OvSgAnimatorNode* Instance(OvDefAnimatorNode* pDef, OvSgNode* pParent = nullptr)
    {
        auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(pDef->CreateInstance(0, nullptr, pParent, 0));
        m_Nodes.push_back(pAnimator);
        return pAnimator;
    }
    std::vector<OvSgNode*> m_Nodes;
    std::vector<OvDefNode*> m_Defs;
};
}  // namespace

TEST_F(OvAnimatorTest, TheRigReaderTakesChannelsByNameAndComputesInverses)
{
    OvDefAnimatorNode* pDef = LoadRig(FourChannelRig());
    ASSERT_NE(pDef, nullptr) << m_Message;
    // "Rig|Hips" is recognised as the hip although a path stands in front of the name.
    EXPECT_EQ(pDef->m_iHipChannel, 0);
    EXPECT_EQ(pDef->m_iDistanceChannel, 2);
    // The channel called "Ground" has index 1, yet 3 is expected: the index follows from the
    // distance channel at 2, not from the name.
    EXPECT_EQ(pDef->m_iGroundChannel, 3) << "the channel after the distance channel";
    EXPECT_EQ(pDef->m_bRigMarker, 1u);
    EXPECT_EQ(pDef->GetChannelCount(), 4u);
    EXPECT_EQ(pDef->GetExtraCount(), 1u);
    EXPECT_EQ(pDef->GetGroupCount(), 2u);
    // The total is 4 and so leaves out the extra entry, although names can be read past it, as
    // index 4 shows below.
    EXPECT_EQ(pDef->m_uiChannelTotal, 4u);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 5);
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags, 0x12u);
    ExpectNear(pDef->m_LocalToWorld, Translation(1, 2, 3));
    EXPECT_STREQ(pDef->GetChannelName(4), "Marker");
    EXPECT_EQ(pDef->GetLink(3)->m_iParent, 2);
    EXPECT_EQ(pDef->GetLink(2)->m_uiFlags, OV_LINK_SPECIAL);

    const OvPackRigInput input = FourChannelRig();
    for (uint32_t j = 0; j < 4; ++j)
    {
        SCOPED_TRACE(j);
        const OvMatrix44& b = pDef->GetBindMatrices()[j];
        ExpectNear(b, input.m_Channels[j].m_Bind);
        // Two separate checks: the product must be the identity, and the inverse must equal the
        // one computed by cofactors, which does not share the engine's method.
        ExpectNear(b * pDef->GetInverseBindMatrices()[j], OvMatrix44::Identity);
        ExpectNear(pDef->GetInverseBindMatrices()[j], CofactorInverse(b));
        const int32_t p = input.m_Channels[j].m_iParent;
        // A root's relative inverse is its plain inverse bind matrix. For a child it undoes the
        // bind matrix taken relative to the parent. Channel 2 at (0, 0, 2) under channel 0 at (0,
        // 1, 0) is at (0, -1, 2) relative to it, so the expected translation is (0, 1, -2).
        const OvMatrix44 expected =
            p < 0 ? CofactorInverse(b) : CofactorInverse(CofactorInverse(input.m_Channels[p].m_Bind) * b);
        ExpectNear(pDef->GetRelativeInverseMatrices()[j], expected);
    }
}

TEST_F(OvAnimatorTest, AHipInsideAPathIsNotTheHip)
{
    OvPackRigInput input;
    // "Hip" appears in the middle part of the path while the last part is "Twist", and just the
    // last part counts. The index therefore stays at -1 and the marker at 0.
    input.m_Channels = {Channel("Bone|LeftHip|Twist", -1, OvMatrix44::Identity)};
    OvDefAnimatorNode* pDef = LoadRig(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    EXPECT_EQ(pDef->m_iHipChannel, -1);
    EXPECT_EQ(pDef->m_bRigMarker, 0u);
}

TEST_F(OvAnimatorTest, ABadRigRefusesTheImageNamingTheChannel)
{
    struct Case
    {
        const char* pcName;
        // A plain function pointer is enough because the lambdas capture nothing. Each one breaks
        // a single thing in a rig that is otherwise good, so the message can be tied to that
        // change.
        void (*pfnBreak)(OvPackRigInput&);
        const char* pcMessage;
    };
    const std::vector<Case> cases = {
        {"a parent after its child", [](OvPackRigInput& r) { r.m_Channels[1].m_iParent = 3; },
         "channel 1 (\"Ground\") names parent 3, which does not come before it"},
        {"a channel its own parent", [](OvPackRigInput& r) { r.m_Channels[2].m_iParent = 2; },
         "channel 2 (\"distance\") names parent 2"},
        {"a parent below -1", [](OvPackRigInput& r) { r.m_Channels[0].m_iParent = -2; }, "names parent -2"},
        {"an unterminated name", [](OvPackRigInput& r) { r.m_iUnterminatedName = 4; },
         "the name of channel 4 does not lie inside the image"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Built anew for each row, so that the damage from one row does not reach the next.
        OvPackRigInput input = FourChannelRig();
        c.pfnBreak(input);
        EXPECT_EQ(LoadRig(input), nullptr);
        EXPECT_NE(m_Message.find(c.pcMessage), std::string::npos) << m_Message;
        EXPECT_NE(m_Message.find(".Epc"), std::string::npos) << m_Message;
    }
}

TEST_F(OvAnimatorTest, ANewInstanceStartsAtTheBindPoseAndResetReturnsThere)
{
    OvDefAnimatorNode* pDef = LoadRig(FourChannelRig());
    ASSERT_NE(pDef, nullptr) << m_Message;
    OvSgAnimatorNode* pAnimator = Instance(pDef);
    ASSERT_NE(pAnimator, nullptr);
    for (int b = 0; b < 2; ++b)
    {
        ASSERT_EQ(pAnimator->m_aModelMatrices[b].size(), 4u);
        // States cover the four channels plus the one extra, while matrices exist for the four
        // channels alone.
        ASSERT_EQ(pAnimator->m_aStates[b].size(), 5u) << "channels and extras";
        for (uint32_t j = 0; j < 4; ++j)
        {
            ExpectNear(pAnimator->m_aModelMatrices[b][j], pDef->GetBindMatrices()[j]);
            ExpectNear(pAnimator->m_aLocalMatrices[b][j], pDef->GetBindMatrices()[j]);
        }
        const OvAnimChannelState zero{};
        // The bytes are compared, so flags and unused words must be zero as well, not just the
        // values that have accessors.
        for (const OvAnimChannelState& state : pAnimator->m_aStates[b])
            EXPECT_EQ(std::memcmp(&state, &zero, sizeof zero), 0);
    }
    for (uint32_t j = 0; j < 4; ++j)
    {
        ExpectNear(pAnimator->m_OffsetMatrices[j], OvMatrix44::Identity);
        const OvAnimChannelOverride zero{};
        EXPECT_EQ(std::memcmp(&pAnimator->m_Overrides[j], &zero, sizeof zero), 0);
    }
    EXPECT_EQ(pAnimator->m_iAnimatorControlChannelIndex, 5) << "placed by InitInstance";
    EXPECT_EQ(pAnimator->m_Groups.size(), 2u);

    // Animate, then reset.
    int iPlayer = 0;
    // The pointer leads to a local int and not to a player. It serves as an entry to count, and
    // Reset is expected to empty the group.
    pAnimator->m_Groups[1].Append(static_cast<void*>(&iPlayer));
    for (int b = 0; b < 2; ++b)
    {
        pAnimator->m_aModelMatrices[b][1] = Translation(9, 9, 9);
        // Index 4 is the extra's state, so Reset has to clear the states past the last channel
        // too.
        pAnimator->m_aStates[b][4].SetFloat(8, 3.0f);
    }
    pAnimator->Reset(nullptr);
    for (int b = 0; b < 2; ++b)
    {
        ExpectNear(pAnimator->m_aModelMatrices[b][1], pDef->GetBindMatrices()[1]);
        EXPECT_EQ(pAnimator->m_aStates[b][4].GetFloat(8), 0.0f);
    }
    EXPECT_EQ(pAnimator->m_Groups[1].m_uiCount, 0u);
    // A capacity of 0 shows that Reset gives up the list's storage and does not just set the count
    // back.
    EXPECT_EQ(pAnimator->m_Groups[1].m_uiCapacity, 0u);
}

TEST_F(OvAnimatorTest, AnInstanceWithoutADefinitionLeavesTheTraversals)
{
    auto* pAnimator = Keep(new OvSgAnimatorNode);
    // The bits are set first so that the node takes part in the update. After one UpdateTree call
    // bit 0x400 appears in the other flag word, which was checked to be clear before.
    pAnimator->m_uiBaseFlags |= 0x181u;
    EXPECT_EQ(pAnimator->m_uiExtFlags & 0x400u, 0u);
    pAnimator->UpdateTree(0x101u);
    EXPECT_EQ(pAnimator->m_uiExtFlags & 0x400u, 0x400u);
}

TEST_F(OvAnimatorTest, ATransformNodeOnAChannelFollowsTheRealAnimator)
{
    OvDefAnimatorNode* pDef = CodeDefinition(
        CodeRig({"Root", "Spine", "Head"}, {Translation(0, 1, 0), Translation(0, 2, 0), RotationY(1.0f, OvVector3(0, 3, 1))},
                {-1, 0, 1}));
    auto* pRoot = Keep(new OvSgTransformNode);
    pRoot->m_LocalToWorld = Translation(10, 0, 0);
    // Both banks get the same matrix, so the result does not depend on which one is current.
    pRoot->m_WorldMatrix[0] = pRoot->m_WorldMatrix[1] = pRoot->m_LocalToWorld;
    OvSgAnimatorNode* pAnimator = Instance(pDef, pRoot);
    // Written by hand because no update has computed the instance's world matrix from its parent
    // yet.
    pAnimator->m_WorldMatrix[0] = pAnimator->m_WorldMatrix[1] = Translation(10, 0, 0);
    auto* pNode = Keep(new OvSgTransformNode);
    pAnimator->AddChild(pNode);
    // Attaches the node to "Head", the third channel.
    pNode->m_iAnimatorControlChannelIndex = 2;
    pNode->m_uiBaseFlags |= Bnf_ActiveRender;
    // Set again before each further UpdateWorldMatrix call in this test, so that each call starts
    // from the same request.
    pNode->m_uiExtFlags |= 0x10000000u;

    pNode->UpdateWorldMatrix();
    const uint32_t b = FrameBufferIndex.load() & 1u;
    // Bind matrices are in model space, so the head's position is not added to that of "Spine".
    // Moving (0, 3, 1) by (10, 0, 0) gives (10, 3, 1) as the node's world position.
    ExpectNear(pNode->m_WorldMatrix[b], pDef->GetBindMatrices()[2] * Translation(10, 0, 0));
    EXPECT_NE(pNode->m_uiBaseFlags & Bnf_ActiveRender, 0u);

    // A state with bit 18 carries the visibility.
    pAnimator->m_aStates[b][2].Flags() = OV_STATE_VISIBILITY;
    // With the visibility bit set in the flags, a word of 0 takes Bnf_ActiveRender from the node
    // and a word of 1 gives it back.
    pAnimator->m_aStates[b][2].m_auiWords[OV_STATE_WORD_VISIBILITY] = 0;
    pNode->m_uiExtFlags |= 0x10000000u;
    pNode->UpdateWorldMatrix();
    EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    pAnimator->m_aStates[b][2].m_auiWords[OV_STATE_WORD_VISIBILITY] = 1;
    pNode->m_uiExtFlags |= 0x10000000u;
    pNode->UpdateWorldMatrix();
    EXPECT_NE(pNode->m_uiBaseFlags & Bnf_ActiveRender, 0u);

    // The other views read the same banks.
    EXPECT_EQ(pAnimator->GetBoneCount(), 3u);
    ExpectNear(pAnimator->GetInverseBindMatrices()[2], pDef->GetInverseBindMatrices()[2]);
    ExpectNear(pAnimator->GetBoneWorldMatrices(b)[2], pDef->GetBindMatrices()[2] * Translation(10, 0, 0));
    pAnimator->m_aStates[b][1].SetFloat(OV_STATE_WORD_MORPH_WEIGHT, 0.25f);
    EXPECT_EQ(pAnimator->GetChannelWeight(b, 1), 0.25f);
    // Index 3 is one past the last channel. The weight is then 0, and the sample below is a null
    // pointer.
    EXPECT_EQ(pAnimator->GetChannelWeight(b, 3), 0.0f);
    // Two bits are set but the sample is expected to report just 0x4000, the bit of word 14, from
    // which the field of view is read.
    pAnimator->m_aStates[b][1].Flags() = 0x100000u | 0x4000u;
    pAnimator->m_aStates[b][1].SetFloat(14, 0.7f);
    const OvCameraChannelSample* pSample = pAnimator->GetChannelSample(b, 1);
    ASSERT_NE(pSample, nullptr);
    EXPECT_EQ(pSample->m_uiFlags, 0x4000u);
    EXPECT_EQ(pSample->m_fFov, 0.7f);
    EXPECT_EQ(pAnimator->GetChannelSample(b, 3), nullptr);
}

TEST_F(OvAnimatorTest, OverridesAreStoredInTheParentsSpace)
{
    OvDefAnimatorNode* pDef = CodeDefinition(CodeRig({"A", "B"}, {OvMatrix44::Identity, OvMatrix44::Identity}, {-1, 0}));
    const OvMatrix44 m = RotationY(0.3f, OvVector3(1, 2, 3));

    // A parent that is no transform node: unchanged.
    auto* pPlain = Keep(new OvSgNode);
    OvSgAnimatorNode* pLoose = Instance(pDef, pPlain);
    pLoose->SetChannelMatrix(1, 1.0f, 0.5f, 0.25f, m, true);
    OvAnimChannelState expected{};
    expected.SetFromMatrix(m);
    // 44 bytes are the eleven words of rotation, scale and translation. Without a transform parent
    // nothing is multiplied, so they must match bit for bit.
    EXPECT_EQ(std::memcmp(pLoose->m_Overrides[1].m_auiWords, expected.m_auiWords, 44), 0);
    EXPECT_EQ(pLoose->m_Overrides[1].m_fRotationWeight, 1.0f);
    EXPECT_EQ(pLoose->m_Overrides[1].m_fTranslationWeight, 0.5f);
    EXPECT_EQ(pLoose->m_Overrides[1].m_fScaleWeight, 0.25f);

    // Under a transform parent: M x W^-1.
    auto* pParent = Keep(new OvSgTransformNode);
    const OvMatrix44 w = RotationY(1.2f, OvVector3(4, 0, -2));
    pParent->m_WorldMatrix[0] = pParent->m_WorldMatrix[1] = w;
    // The override is given in world space and stored as M x W^-1, so multiplying the stored
    // matrix by the parent's W gives M again. Both sides invert W by different methods, which is
    // why the words are compared with a tolerance here.
    OvSgAnimatorNode* pAnimator = Instance(pDef, pParent);
    pAnimator->SetChannelMatrix(0, 1.0f, 1.0f, 1.0f, m, true);
    OvAnimChannelState local{};
    local.SetFromMatrix(m * CofactorInverse(w));
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(pAnimator->m_Overrides[0].GetState().GetFloat(i), local.GetFloat(i), 1e-5f) << i;

    // Indices outside the channels do nothing; clearing leaves the identity with weights 0.
    pAnimator->SetChannelMatrix(2, 1.0f, 1.0f, 1.0f, m, false);
    pAnimator->SetChannelMatrix(-1, 1.0f, 1.0f, 1.0f, m, false);
    pAnimator->ClearChannelMatrix(7);
    pAnimator->ClearChannelMatrix(0);
    const OvAnimChannelState cleared = pAnimator->m_Overrides[0].GetState();
    const OvQuaternion q = cleared.GetRotation();
    // A default OvQuaternion is the identity. Together with scale 1 and translation 0 it means
    // that a cleared slot holds a usable transform, not zeros.
    EXPECT_EQ(q, OvQuaternion());
    EXPECT_EQ(cleared.GetScale().x, 1.0f);
    EXPECT_EQ(cleared.GetScale().z, 1.0f);
    EXPECT_EQ(cleared.GetTranslation().y, 0.0f);
    EXPECT_EQ(pAnimator->m_Overrides[0].m_fRotationWeight, 0.0f);
    EXPECT_EQ(pAnimator->m_Overrides[0].m_fTranslationWeight, 0.0f);
    EXPECT_EQ(pAnimator->m_Overrides[0].m_fScaleWeight, 0.0f);
}

TEST(OvAnimChannelStateTest, SetFromMatrixTakesRotationScaleAndTranslation)
{
    OvQuaternion q;
    // The axis has length 1, since 0.2304 + 0.36 + 0.4096 = 1, so it needs no normalising.
    q.SetFromAxisAngle(OvVector3(0.48f, 0.6f, 0.64f), 0.9f);
    OvMatrix44 m = q.ToMatrix44();
    const float afScale[3] = {2, 3, 4};
    // Each row is multiplied by its own factor. SetFromMatrix should find the scale again as the
    // row lengths 2, 3 and 4, and the rotation from the rows once that scale is divided out.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= afScale[r];
    m.SetTranslation(OvVector3(5, 6, 7));
    OvAnimChannelState state{};
    // Old contents are put in on purpose: SetFromMatrix must set word 11 and the flags to 0 and
    // not just write the words it computes.
    state.m_auiWords[11] = 9;
    state.Flags() = 0xFFu;
    state.SetFromMatrix(m);
    EXPECT_NEAR(std::fabs(state.GetRotation().Dot(q)), 1.0f, 1e-5f) << "q or -q";
    EXPECT_NEAR(state.GetScale().x, 2.0f, 1e-5f);
    EXPECT_NEAR(state.GetScale().y, 3.0f, 1e-5f);
    EXPECT_NEAR(state.GetScale().z, 4.0f, 1e-5f);
    EXPECT_EQ(state.GetTranslation().y, 6.0f);
    EXPECT_EQ(state.m_auiWords[11], 0u);
    EXPECT_EQ(state.GetFlags(), 0u);

    // A zero row: the rows are converted as they are.
    OvMatrix44 flat = OvMatrix44::Identity;
    flat.m[0][0] = 2.0f;
    // A row of length 0 cannot be normalised. The rotation is then taken from all the rows without
    // dividing, so even the first row keeps its length of 2, and the z scale is 0.
    flat.m[2][2] = 0.0f;
    OvAnimChannelState s{};
    s.SetFromMatrix(flat);
    OvQuaternion raw;
    raw.SetFromRows(flat.m);
    EXPECT_EQ(s.GetRotation(), raw);
    EXPECT_EQ(s.GetScale().z, 0.0f);
}

TEST_F(OvAnimatorTest, RootMotionTurnsAndMovesTheEntityAbove)
{
    OvDefAnimatorNode* pDef = CodeDefinition(
        CodeRig({"Hips", "distance", "Toe"}, {OvMatrix44::Identity, OvMatrix44::Identity, OvMatrix44::Identity},
                {-1, 0, 0}));
    OvDefAnimatorNode* pNoDistance =
        CodeDefinition(CodeRig({"Hips"}, {OvMatrix44::Identity}, {-1}));
    struct Case
    {
        const char* pcName;
        // With a node in between, the entity is no longer the direct parent and has to be found by
        // going further up the tree.
        bool bBetween;      // a plain transform node between entity and animator
        bool bDistance;
        bool bMoves;
    };
    for (const Case& c : std::vector<Case>{{"parent entity", false, true, true},
                                           {"entity further up", true, true, true},
                                           {"no distance channel", false, false, false}})
    {
        SCOPED_TRACE(c.pcName);
        auto* pEntity = Keep(new OvSgEntityNode);
        pEntity->m_LocalToWorld = Translation(1, 2, 3);
        OvSgNode* pParent = pEntity;
        if (c.bBetween)
        {
            auto* pMiddle = Keep(new OvSgTransformNode);
            pEntity->AddChild(pMiddle);
            pParent = pMiddle;
        }
        OvSgAnimatorNode* pAnimator = Instance(c.bDistance ? pDef : pNoDistance, pParent);
        // Root motion reaches the entity through this setting. The last row has it on as well, so
        // there it is the lack of a distance channel that keeps the entity still.
        pAnimator->MoveParentEntity = 1;
        pAnimator->m_RootRotation.SetFromAxisAngle(OvVector3(0, 1, 0), 1.5707964f);
        // A large value in the first delta would show up at once in the position if it were
        // applied.
        pAnimator->m_RootDelta[0] = OvVector3(5, 5, 5);
        pAnimator->m_RootDelta[1] = OvVector3(0, 0, 1);
        pAnimator->ApplyRootMotion();
        const OvMatrix44& l = pEntity->m_LocalToWorld;
        if (!c.bMoves)
        {
            ExpectNear(l, Translation(1, 2, 3));
            continue;
        }
        const OvMatrix44 turned = pAnimator->m_RootRotation.ToMatrix44();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(l.m[r][k], turned.m[r][k], 1e-6f);
        // The second delta through the new 3x3 part; the first is not applied.
        EXPECT_NEAR(l.m[3][0], 1.0f + turned.m[2][0], 1e-6f);
        EXPECT_NEAR(l.m[3][1], 2.0f + turned.m[2][1], 1e-6f);
        EXPECT_NEAR(l.m[3][2], 3.0f + turned.m[2][2], 1e-6f);
        EXPECT_EQ(l.m[3][3], 1.0f);
    }
}

TEST_F(OvAnimatorTest, TheManagerPausesAndRewindsOnlyStreams)
{
    OvAnimationManager* pManager = OvAnimationManager::Get();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->m_iPriority, -973);
    EXPECT_GT(pManager->m_iPriority, -974);
    EXPECT_LT(pManager->m_iPriority, -971);
    // A nonzero argument counts as paused: 5 comes back as 1, not as 5.
    EXPECT_EQ(pManager->SetPaused(5), 1);
    EXPECT_EQ(pManager->IsPaused(), 1);
    EXPECT_EQ(pManager->SetPaused(0), 0);
    EXPECT_EQ(pManager->Open(), 1);
    EXPECT_STREQ(OvAnimationManager::s_Rtti.m_pcIcon, "Icons/OvAnimatorNode.bmp");
    EXPECT_EQ(OvAnimationManager::s_Rtti.m_iClassFlagA, 30);
    EXPECT_STREQ(OvAnimationManager::s_Rtti.m_pcCategory, "Animation");

    OvDefAnimatorNode* pDef = CodeDefinition(CodeRig({"A"}, {OvMatrix44::Identity}, {-1}));
    Instance(pDef);  // listed with the manager, passed over
    auto* pStream = Keep(new OvSgAnimStreamNode);
    // The stream was made with new and not by a definition, so it has to be put on the manager's
    // list by hand before the rewind can reach it.
    pManager->AddSgNode(pStream);
    pStream->m_uiFlags |= OV_STREAM_PLAYING;
    pStream->LocalTime = 1.5f;
    pManager->PauseAndRewindStreams();
    EXPECT_EQ(pManager->IsPaused(), 1);
    EXPECT_EQ(pStream->m_uiFlags & OV_STREAM_PLAYING, 0u);
    EXPECT_EQ(pStream->LocalTime, 0.0f);
    // The pause is lifted and the stream taken off the list before the fixture releases the node,
    // so the manager does not go on to a later test with either.
    pManager->SetPaused(0);
    pManager->RemoveSgNode(pStream);
}

TEST_F(OvAnimatorTest, TheEditorListNamesEachChannelWithItsType)
{
    // The second name uses a slash and a backslash where the first uses a bar, and all three
    // separators are cut off in the list.
    OvAnimatorRig rig = CodeRig({"Root|Hips", "a/b\\Eye", "x"}, {OvMatrix44::Identity, OvMatrix44::Identity,
                                                                 OvMatrix44::Identity},
                                {-1, 0, 0});
    rig.m_Links[0].m_uiFlags = OV_LINK_BONE;
    // With both flags set the expected letter is D, so OV_LINK_SPECIAL is asked for before
    // OV_LINK_BONE, which gives B. A link with neither flag gets T.
    rig.m_Links[1].m_uiFlags = OV_LINK_SPECIAL | OV_LINK_BONE;
    // The text "x" is still stored, yet the entry reads "NoName": the flag decides, not the
    // string.
    rig.m_HasName[2] = 0;
    // An extra needs a link, a name and a name flag, appended after those of the channels, plus
    // the count below.
    rig.m_Links.push_back(OvAnimatorLink{OV_LINK_BONE, -1});
    rig.m_Names.push_back("Extra");
    rig.m_HasName.push_back(1);
    rig.m_uiExtraCount = 1;
    OvDefAnimatorNode* pDef = CodeDefinition(rig);
    pDef->FillEditorEnums();
    // The list is found under the class's static s_Rtti, so it belongs to the class and not to
    // this one definition.
    OvAttribute* pList = OvAttribute::FindByName(&OvDefAnimatorNode::s_Rtti.m_RootAttribute, "ChannelNames");
    ASSERT_NE(pList, nullptr);
    // Three entries for four links: extras are left out. The number after the slash is the last
    // channel index, 2, and not the count.
    ASSERT_EQ(pList->m_EnumNames.GetCount(), 3);
    EXPECT_STREQ(pList->m_EnumNames[0].GetCString(), "(0/2) Hips (B)");
    EXPECT_STREQ(pList->m_EnumNames[1].GetCString(), "(1/2) Eye (D)");
    EXPECT_STREQ(pList->m_EnumNames[2].GetCString(), "(2/2) NoName (T)");
}
