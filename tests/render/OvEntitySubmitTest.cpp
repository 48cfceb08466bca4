/*
 * Checks what submitting one entity section puts into the display queues of the current render
 * pass: which queues get an entry or a copy, the sort keys, the constant registers and the morph
 * weights. The fixture installs two replacements: submit services whose answers a test sets and
 * which record the calls, and frame services that can run out of memory or link records. A test
 * builds an entity, sets flags on its node, definition or section, calls the submit and reads the
 * queues back. Queues live as long as the pass, so tests empty them between cases.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <map>
#include <vector>

#include "render/OvTestMaterial.h"
#include "render/OvTestFrameServices.h"
#include "core/OV_RTTI.h"
#include "render/OvEntityTestFixture.h"
#include "render/OvSectionSubmitServices.h"

namespace
{
// Submit services whose answers a test sets; they record what the submit asked.
class RecordingSubmitServices : public OvSectionSubmitServices
{
public:
    uint32_t GetShaderCodeState(const OvNodeBase* pMaterial) const override
    {
        // The null check matters because m_pCodedMaterial is null by default: without it, a null
        // material would compare equal and get the set code.
        return pMaterial && pMaterial == m_pCodedMaterial ? m_uiShaderCode : 0u;
    }
    int AttachScreenTarget(OvNodeBase* pMaterial) const override
    {
        // The interface is const, so the recording vectors are mutable.
        m_Attached.push_back(pMaterial);
        return 1;
    }
    OvNodeBase* MakeDepthOnlyClone(OvNodeBase* pMaterial) const override
    {
        m_Cloned.push_back(pMaterial);
        // Each request gets the same node. Null stands for a pool with nothing left to give, in
        // which case the submit must do without the depth-only copy.
        return m_pClone;
    }
    uint32_t GetBloomSwitch() const override { return m_uiBloom; }
    int32_t GetLevelFilter() const override { return m_iLevelFilter; }
    void ShadowEntityHook(OvDisplayListEntry* pEntry) const override { m_Hooked.push_back(pEntry); }

    OvNodeBase* m_pCodedMaterial = nullptr;
    uint32_t m_uiShaderCode = 0;
    OvNodeBase* m_pClone = nullptr;
    uint32_t m_uiBloom = 0;
    int32_t m_iLevelFilter = -1;
    mutable std::vector<OvNodeBase*> m_Attached;
    mutable std::vector<OvNodeBase*> m_Cloned;
    mutable std::vector<OvDisplayListEntry*> m_Hooked;
};

// Frame services that refuse frame memory or link records once a test's budget
// is spent (-1: no limit).
class BudgetFrameServices : public OvTestFrameServices
{
public:
    BudgetFrameServices() : OvTestFrameServices(256 * 1024) {}
    void* AllocateFrameMemory(uint32_t uiBank, size_t uiBytes) override
    {
        // Zero is tested before the count is lowered, so a budget of 2 grants exactly two calls
        // and refuses the third. A value of -1 passes both tests unchanged and never runs out.
        if (m_iMemoryLeft == 0)
            return nullptr;
        if (m_iMemoryLeft > 0)
            --m_iMemoryLeft;
        return OvTestFrameServices::AllocateFrameMemory(uiBank, uiBytes);
    }
    FrameLinkRecord* AllocateLinkRecord(uint32_t uiBank) override
    {
        if (m_iRecordsLeft == 0)
            return nullptr;
        if (m_iRecordsLeft > 0)
            --m_iRecordsLeft;
        return OvTestFrameServices::AllocateLinkRecord(uiBank);
    }
    int m_iMemoryLeft = -1;
    int m_iRecordsLeft = -1;
};

// The floats of registers [r, r + n) in a list, or empty when a register is missing.
std::vector<float> Registers(const OvShaderConstantList& list, uint32_t r, uint32_t n)
{
    std::vector<float> values;
    for (uint32_t k = r; k < r + n; ++k)
    {
        // The search restarts at the head for each register, because the records are in the order
        // they were added, not in register order: a block at 50 can follow one at 52.
        const FrameLinkRecord* p = list.m_pHead;
        while (p && !(k >= p->m_uiFirstRegister && k < p->m_uiFirstRegister + p->m_uiRegisterCount))
            p = p->m_pNext;
        if (!p)
            return {};
        // A register is four floats. In a record that starts at 52, register 53 begins at float 4
        // * (53 - 52) = 4.
        const float* pf = p->m_pfData + 4 * (k - p->m_uiFirstRegister);
        values.insert(values.end(), pf, pf + 4);
    }
    return values;
}
}  // namespace

// An animator whose channel weights a test sets, per frame buffer.
class OvSubmitTestAnimator : public OvSgTransformNode, public OvAnimatorMorphWeights
{
    OV_DECLARE_NODE_CLASS(OvSubmitTestAnimator)

public:
    // The count comes from buffer 0 alone, so a test has to give both buffers the same length.
    uint32_t GetMorphChannelCount() const override { return uint32_t(m_Weights[0].size()); }
    float GetChannelWeight(uint32_t uiBuffer, uint32_t uiChannel) const override
    {
        // Only the lowest bit selects the buffer, so a running frame number works as well as 0 or
        // 1. A channel past the end weighs 0.
        const std::vector<float>& rWeights = m_Weights[uiBuffer & 1u];
        return uiChannel < rWeights.size() ? rWeights[uiChannel] : 0.0f;
    }
    std::vector<float> m_Weights[2];
};
OV_RTTI OvSubmitTestAnimator::s_Rtti(OV_CLASS_KIND_NODE, "OvSubmitTestAnimator", &OvSgTransformNode::s_Rtti,
                                     OvMakeClassId("OAMS"), 0, sizeof(OvSubmitTestAnimator), nullptr,
                                     &OvNewObject<OvSubmitTestAnimator>);

class EntitySubmitTest : public OvEntityTest
{
protected:
    void SetUp() override
    {
        OvEntityTest::SetUp();
        m_pWindow->m_uiBaseFlags &= ~Bnf_ResetPending;
        for (OvTestMaterial* p : {&m_Clone, &m_Glass})
            p->m_uiExtFlags |= Bnf_Static;
        m_Clone.SetName("Clone");
        m_Glass.SetName("Glass");
        // The submit code keeps a pointer to this fixture member, so TearDown has to clear it
        // before the fixture is destroyed.
        OvSetSectionSubmitServices(&m_Submit);
        // The test's own frame memory, with a pass of its own.
        OvSetRenderFrameServices(&m_Budget);
        m_Budget.m_pCurrentWindow = m_pWindow;
        // The pass is begun after the budget services are installed, so that the pass and its
        // entries use the services whose limits the tests control.
        ASSERT_NE(m_pWindow->BeginRenderPass(7, 0, 1.0f, 0, 0), nullptr);
    }
    void TearDown() override
    {
        // The passes of both buffers go first, while the services they were made with are still
        // installed. The base fixture's services are then put back before its own TearDown runs.
        m_pWindow->DiscardPasses(0);
        m_pWindow->DiscardPasses(1);
        m_Budget.m_pCurrentWindow = nullptr;
        OvSetRenderFrameServices(&m_Services);
        OvSetSectionSubmitServices(nullptr);
        OvEntityTest::TearDown();
    }

    // An entity with one section (queue, extra submit bits, packet material) that
    // shares the window's class unless told otherwise.
    OvSgEntityNode* MakeOne(uint32_t uiQueue, uint16_t uiSubmitBits = 0, OvNodeBase* pMaterial = nullptr,
                            const OvVector3& at = OvVector3())
    {
        OvTestSection s;
        // The box is symmetric about the node, so its centre is the position passed in and the
        // sort distance follows from that position directly.
        s.m_Min = OvVector3(-1, -1, -1);
        s.m_Max = OvVector3(1, 1, 1);
        s.m_Materials = {pMaterial ? pMaterial : &m_Stone};
        s.m_uiQueue = uiQueue;
        OvDefEntityNode* pDef = MakeDefinition({s});
        // The bits are added to the section of the finished resource, on top of what the
        // definition set there.
        pDef->GetResource()->GetSection(0)->m_uiSubmitFlags |= uiSubmitBits;
        OvSgEntityNode* pEntity = MakeEntity(pDef, at);
        // Submit skips Render, which would otherwise set this bit from the window's class, so it
        // is set by hand. Without it a section gives effect copies but no entry of its own.
        pEntity->m_uiRenderFlags |= OV_RNF_WINDOW_SHARE;
        return pEntity;
    }
    static OvEntitySection* SectionOf(OvSgEntityNode* pEntity) { return pEntity->GetFirstResource()->GetSection(0); }
    static void Submit(OvSgEntityNode* pEntity)
    {
        OvResEntityBase* pResource = pEntity->GetFirstResource();
        OvSgEntityNode::SubmitSection(pResource->GetSection(0), pResource, pEntity);
    }
    // Queue -> entry count of every non-empty queue of the newest pass.
    std::map<uint32_t, size_t> Layout() const
    {
        // Only queues with entries become keys. Comparing the whole map therefore also proves that
        // nothing went into other queues.
        std::map<uint32_t, size_t> layout;
        for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
            if (!Queue(q).empty())
                layout[q] = Queue(q).size();
        return layout;
    }

    RecordingSubmitServices m_Submit;
    BudgetFrameServices m_Budget;
    OvTestMaterial m_Clone;
    OvTestMaterial m_Glass;
};

// A distance key is 8 * (squared distance + node bias), less a small section bias. At distance 10
// that is 8 * 100 = 800, and a node bias of 2 gives 8 * 102 = 816. Submit bit 2 and the layer
// queue each subtract 1, giving 799. An opaque section with a layer uses the layer plus the node
// bias instead, so layer 3 with bias 0.5 gives 3.5.
TEST_F(EntitySubmitTest, TheQueuesAndKeysFollowTheSectionTheNodeAndTheSwitches)
{
    MakeCamera();   // at the origin; every entity's box is centred 10 away: squared distance 100
    using K = std::map<uint32_t, std::vector<float>>;   // queue -> the sort keys of its entries, in order
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiQueue = 0;             // the section's own queue
        uint16_t m_uiSubmitBits = 0;        // further section submit flags
        uint32_t m_uiDefLayer = 0;          // definition render flags bits 9..12
        int32_t m_iOverride = 0;            // "RenderListOverride"
        float m_fAlpha = 1.0f;              // ColourMul alpha
        float m_fSortBias = 0.0f;
        uint32_t m_uiEnableBloom = 0;
        uint32_t m_uiEnableAccumulate = 0;
        uint32_t m_uiEnableGlow = 0;
        uint32_t m_uiBloomSwitch = 0;       // the effects manager's
        uint32_t m_uiWindowFlags = kNormalRenderWindow;
        uint32_t m_uiSectionFlags = 0;
        bool m_bShare = true;               // the node shares a class with the window
        K m_Expected;
    };
    // An override n names queue n - 1: 2 means queue 1 and 35 means queue 34. Zero, negative
    // values and 36 leave the section's queue alone. Override 34 does not move the entry but adds
    // a copy in queue 33. With the bloom switch on, an entry meant for queue 1 goes to queue 0 and
    // leaves a copy with key 0 in queue 1.
    const Case cases[] = {
        // Queue choice and RenderListOverride.
        {.m_pcName = "opaque, sorted by distance", .m_Expected = K{{0, {800}}}},
        {.m_pcName = "bloom section, switch off", .m_uiQueue = 1, .m_Expected = K{{1, {800}}}},
        {.m_pcName = "override 2 on a bloom section changes nothing", .m_uiQueue = 1, .m_iOverride = 2,
         .m_Expected = K{{1, {800}}}},
        {.m_pcName = "bloom section, switch on: a copy stays, the entry goes to 0", .m_uiQueue = 1,
         .m_uiBloomSwitch = 1, .m_Expected = K{{0, {800}}, {1, {0}}}},
        {.m_pcName = "override 2 on an opaque section, switch on", .m_iOverride = 2, .m_uiBloomSwitch = 1,
         .m_Expected = K{{0, {800}}, {1, {0}}}},
        {.m_pcName = "override 2 on an opaque section, switch off", .m_iOverride = 2, .m_Expected = K{{1, {800}}}},
        {.m_pcName = "override 34: own queue and a glow copy", .m_iOverride = 34,
         .m_Expected = K{{0, {800}}, {33, {0}}}},
        {.m_pcName = "override 25 leaves an accumulate section", .m_uiQueue = 24, .m_iOverride = 25,
         .m_Expected = K{{24, {0}}}},
        {.m_pcName = "override 35", .m_iOverride = 35, .m_Expected = K{{34, {800}}}},
        {.m_pcName = "override 36 names no queue", .m_uiQueue = 3, .m_iOverride = 36, .m_Expected = K{{3, {800}}}},
        {.m_pcName = "a negative override", .m_uiQueue = 3, .m_iOverride = -1, .m_Expected = K{{3, {800}}}},
        {.m_pcName = "a queue past the table appends nothing of its own", .m_uiQueue = 200, .m_uiEnableGlow = 1,
         .m_Expected = K{{33, {0}}}},
        // Effect copies: taken before the key, they carry 0.
        {.m_pcName = "submit bit 1, switch on", .m_uiSubmitBits = 0x2, .m_uiBloomSwitch = 1,
         .m_Expected = K{{0, {800}}, {1, {0}}}},
        {.m_pcName = "submit bit 1, switch off", .m_uiSubmitBits = 0x2, .m_Expected = K{{0, {800}}}},
        {.m_pcName = "EnableBloom, switch on", .m_uiQueue = 3, .m_uiEnableBloom = 1, .m_uiBloomSwitch = 1,
         .m_Expected = K{{1, {0}}, {3, {800}}}},
        {.m_pcName = "submit bit 3", .m_uiSubmitBits = 0x8, .m_Expected = K{{0, {800}}, {24, {0}}}},
        {.m_pcName = "EnableAccumulate", .m_uiEnableAccumulate = 1, .m_Expected = K{{0, {800}}, {24, {0}}}},
        {.m_pcName = "submit bit 4", .m_uiSubmitBits = 0x10, .m_Expected = K{{0, {800}}, {33, {0}}}},
        {.m_pcName = "EnableGlow", .m_uiEnableGlow = 1, .m_Expected = K{{0, {800}}, {33, {0}}}},
        {.m_pcName = "every copy of a sorted section", .m_uiQueue = 3, .m_uiSubmitBits = 0x2 | 0x8 | 0x10,
         .m_uiBloomSwitch = 1, .m_Expected = K{{1, {0}}, {3, {800}}, {24, {0}}, {33, {0}}}},
        // Translucency: the entry in queue 34 and, from queues 0, 3 and 23, a depth-only
        // copy ahead of it keyed 7 larger less the bias.
        {.m_pcName = "translucent alpha section with submit layer 2", .m_uiQueue = 3, .m_uiSubmitBits = 2 << 13,
         .m_fAlpha = 0.5f, .m_Expected = K{{34, {803, 798}}}},
        {.m_pcName = "translucent opaque section", .m_fAlpha = 0.5f, .m_Expected = K{{34, {807, 800}}}},
        {.m_pcName = "translucent layer section", .m_uiQueue = 23, .m_fAlpha = 0.5f,
         .m_Expected = K{{34, {805, 799}}}},
        {.m_pcName = "translucent reflection section: no depth copy", .m_uiQueue = 2, .m_fAlpha = 0.5f,
         .m_Expected = K{{34, {800}}}},
        {.m_pcName = "translucent with a glow copy", .m_fAlpha = 0.5f, .m_uiEnableGlow = 1,
         .m_Expected = K{{33, {0}}, {34, {807, 800}}}},
        // Keys.
        {.m_pcName = "the node's sort bias joins the distance", .m_fSortBias = 2.0f, .m_Expected = K{{0, {816}}}},
        {.m_pcName = "submit bit 2 only biases", .m_uiSubmitBits = 0x4, .m_Expected = K{{0, {799}}}},
        {.m_pcName = "the layer queue adds one", .m_uiQueue = 23, .m_Expected = K{{23, {799}}}},
        {.m_pcName = "an opaque submit layer sorts by layer", .m_uiSubmitBits = 3 << 13, .m_fSortBias = 0.5f,
         .m_Expected = K{{0, {3.5f}}}},
        {.m_pcName = "an opaque definition layer sorts by layer", .m_uiQueue = 3, .m_uiDefLayer = 2,
         .m_Expected = K{{3, {2}}}},
        {.m_pcName = "an unsorted queue keeps 0", .m_uiQueue = 2, .m_Expected = K{{2, {0}}}},
        // Windows.
        {.m_pcName = "shadow window, unmarked section: nothing, not even copies", .m_uiSubmitBits = 0x1A,
         .m_iOverride = 34, .m_fAlpha = 0.5f, .m_uiEnableBloom = 1, .m_uiEnableAccumulate = 1, .m_uiEnableGlow = 1,
         .m_uiBloomSwitch = 1, .m_uiWindowFlags = 0x4400, .m_Expected = K{}},
        {.m_pcName = "shadow window, marked section", .m_uiWindowFlags = 0x4400,
         .m_uiSectionFlags = OV_SECTION_SHADOW_CASTER, .m_Expected = K{{0, {800}}}},
        {.m_pcName = "not sharing the window's class: copies only", .m_uiEnableGlow = 1, .m_bShare = false,
         .m_Expected = K{{33, {0}}}},
    };
    // A clone is on offer in each case, so a missing depth-only copy comes from the section's
    // queue, not from an empty pool.
    m_Submit.m_pClone = &m_Clone;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        // Entries of the previous case would otherwise be counted again, since all cases share one
        // pass.
        m_pWindow->GetNewestPass()->EmptyAllQueues();
        m_pWindow->m_uiFlags = c.m_uiWindowFlags;
        m_Submit.m_uiBloom = c.m_uiBloomSwitch;
        OvSgEntityNode* pEntity = MakeOne(c.m_uiQueue, c.m_uiSubmitBits, nullptr, OvVector3(0, 0, 10));
        // The layer field starts at bit 9, so layer 2 sets 2 << 9 = 0x400.
        pEntity->GetEntityDefinition()->m_uiRenderFlags |= c.m_uiDefLayer << 9;
        SectionOf(pEntity)->m_uiFlags = c.m_uiSectionFlags;
        pEntity->RenderListOverride = c.m_iOverride;
        pEntity->m_fSortBias = c.m_fSortBias;
        pEntity->m_State.m_Colours.ColourMul.w = c.m_fAlpha;
        pEntity->m_State.m_Colours.EnableBloom = c.m_uiEnableBloom;
        pEntity->m_State.m_Colours.EnableAccumulate = c.m_uiEnableAccumulate;
        pEntity->m_State.m_Colours.EnableGlow = c.m_uiEnableGlow;
        if (!c.m_bShare)
            pEntity->m_uiRenderFlags &= ~OV_RNF_WINDOW_SHARE;
        Submit(pEntity);
        K keys;
        for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
            for (const OvDisplayListEntry* pEntry : Queue(q))
                keys[q].push_back(pEntry->m_fSortKey);
        EXPECT_EQ(keys, c.m_Expected);
    }
}

TEST_F(EntitySubmitTest, TheSortDistanceIsTakenToTheSectionBoxWhenTheNodeKeepsOneBoxPerSection)
{
    MakeCamera();
    OvTestSection offCentre;
    offCentre.m_Min = OvVector3(3, -1, -1);
    offCentre.m_Max = OvVector3(5, 1, 1);
    offCentre.m_Materials = {&m_Stone};
    OvSgEntityNode* pSplit = MakeEntity(MakeDefinition({offCentre}));
    pSplit->m_uiRenderFlags |= OV_RNF_WINDOW_SHARE;
    Submit(pSplit);
    // This flag makes the distance go to the section's own box. Its x range 3 to 5 is centred at
    // 4, so the key becomes 8 * 4 * 4 = 128. Before the flag is set, the whole entity's box is
    // used and the key is 0.
    pSplit->m_uiBaseFlags |= 0x08000000u;
    Submit(pSplit);
    ASSERT_EQ(Queue(0).size(), 2u);
    EXPECT_FLOAT_EQ(Queue(0)[0]->m_fSortKey, 0.0f) << "the entity box is centred on the camera";
    EXPECT_FLOAT_EQ(Queue(0)[1]->m_fSortKey, 128.0f) << "the section box is centred 4 away";
}

TEST_F(EntitySubmitTest, TranslucentGeometryGetsADepthOnlyCopyFromThePoolKeyedSevenAheadLessTheBias)
{
    m_Submit.m_pClone = &m_Clone;
    MakeCamera();
    // The submit layer of 2 acts as a bias here because the entity is translucent. The entry gets
    // 800 - 2 = 798, and the copy gets 798 + 7 - 2 = 803.
    OvSgEntityNode* pEntity = MakeOne(3, 2 << 13, &m_Glass, OvVector3(0, 0, 10));
    // The section's material and the node's override differ, so the test can tell which of the two
    // is cloned for depth and which one the visible entry draws with.
    pEntity->m_pMaterialOverride = &m_Moss;
    pEntity->m_State.m_Colours.ColourMul = OvVector4(1.0f, 0.5f, 0.25f, 0.5f);
    Submit(pEntity);
    const std::vector<OvDisplayListEntry*> entries = Queue(RenderList_PostAlpha);
    ASSERT_EQ(entries.size(), 2u);
    const OvDisplayListEntry* pCopy = entries[0];
    const OvDisplayListEntry* pEntry = entries[1];
    EXPECT_EQ(m_Submit.m_Cloned, std::vector<OvNodeBase*>{&m_Glass}) << "the section's material is copied";
    EXPECT_EQ(pCopy->m_pMaterial, &m_Clone);
    EXPECT_EQ(pEntry->m_pMaterial, &m_Moss) << "the entry keeps the node's override";
    EXPECT_FLOAT_EQ(pEntry->m_fSortKey, 800.0f - 2.0f);
    EXPECT_FLOAT_EQ(pCopy->m_fSortKey, pEntry->m_fSortKey + 7.0f - 2.0f);
    EXPECT_EQ(pCopy->m_pPacket, pEntry->m_pPacket);
    EXPECT_EQ(pCopy->m_VertexConstants.m_pHead, pEntry->m_VertexConstants.m_pHead) << "the copy shares the blocks";
    EXPECT_FLOAT_EQ(pEntry->m_afColourMul[3], 0.5f);

    // An empty pool: the entry alone.
    m_pWindow->GetNewestPass()->EmptyAllQueues();
    // With no clone available, translucency still moves the entry to its queue; only the
    // depth-only copy is dropped.
    m_Submit.m_pClone = nullptr;
    Submit(pEntity);
    ASSERT_EQ(Queue(RenderList_PostAlpha).size(), 1u);
    EXPECT_EQ(Queue(RenderList_PostAlpha)[0]->m_pMaterial, &m_Moss);
}

TEST_F(EntitySubmitTest, AScreenRefractionMaterialGivesOnlyACopyInThePrePostProcessQueue)
{
    m_Submit.m_pCodedMaterial = &m_Glass;
    const struct
    {
        uint32_t m_uiCode;
        bool m_bRefraction;
    } cases[] = {{23, true}, {23 | 0x80 | 0x100, true}, {22, false}, {0x57, false}};
    // Bits 0x80 and 0x100 do not affect the match, but 0x40 does: 0x57 is 23 with 0x40 added and
    // is not treated as refraction.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_uiCode);
        m_pWindow->GetNewestPass()->EmptyAllQueues();
        m_Submit.m_Attached.clear();
        m_Submit.m_uiShaderCode = c.m_uiCode;
        OvSgEntityNode* pEntity = MakeOne(0, 0, &m_Glass);
        // Glow and half alpha are set to show what refraction replaces. The glow copy is still
        // made, but neither the section's own queue nor the translucent queue receives an entry.
        pEntity->m_State.m_Colours.EnableGlow = 1;
        pEntity->m_State.m_Colours.ColourMul.w = 0.5f;
        Submit(pEntity);
        if (c.m_bRefraction)
        {
            EXPECT_EQ(Layout(), (std::map<uint32_t, size_t>{{RenderList_Glow, 1}, {RenderList_PrePostProc, 1}}));
            EXPECT_EQ(m_Submit.m_Attached, std::vector<OvNodeBase*>{&m_Glass});
            EXPECT_EQ(Queue(RenderList_PrePostProc)[0]->m_pPacket, SectionOf(pEntity));
        }
        else
        {
            EXPECT_EQ(Queue(RenderList_PrePostProc).size(), 0u);
            EXPECT_TRUE(m_Submit.m_Attached.empty());
        }
    }

    // With material overrides the base material of the packet's slot is the one tested.
    m_pWindow->GetNewestPass()->EmptyAllQueues();
    // The packet's own material is Glass, while only Lava has code 23. The section can therefore
    // count as refraction only if the lookup goes through the entity's override set.
    m_Submit.m_uiShaderCode = 23;
    m_Submit.m_pCodedMaterial = &m_Lava;
    OvSgEntityNode* pEntity = MakeOne(0, 0, &m_Glass);
    ASSERT_FALSE(pEntity->m_OverrideSets.empty());
    OvMaterialOverrideEntry& rOverride = pEntity->m_OverrideSets[0][0];
    OvNodeBase* pSaved = rOverride.m_pMaterial;
    rOverride.m_pMaterial = &m_Lava;
    Submit(pEntity);
    // The original pointer goes back right after the submit, before any check, so the entity is
    // later destroyed with the material it started with.
    rOverride.m_pMaterial = pSaved;
    EXPECT_EQ(Layout(), (std::map<uint32_t, size_t>{{RenderList_PrePostProc, 1}}));
}

TEST_F(EntitySubmitTest, CameraBlocksMergeWhereContiguousAndTheEntryCarriesWhatTheDrawReads)
{
    // Each matrix element gets its own value, so a swapped row or column shows up. World matrix 1
    // is filled with -1, which would reveal a read from the wrong buffer.
    OvTestPlaneCamera* pCamera = MakeCamera();
    for (int i = 0; i < 16; ++i)
    {
        pCamera->m_ViewProjection.m[i / 4][i % 4] = float(i + 1);
        pCamera->GetWorldMatrix(0).m[i / 4][i % 4] = float(100 + i);
        pCamera->GetWorldMatrix(1).m[i / 4][i % 4] = -1.0f;
    }
    OvGetDefaultRenderState()->m_uiFlags = OV_DEFAULT_STATE_ENTRY_BIT;
    OvSgEntityNode* pEntity = MakeOne(0);
    pEntity->m_pMaterialOverride = &m_Moss;
    pEntity->m_State.m_Colours.ColourAdd = OvVector4(0.1f, 0.2f, 0.3f, 0.4f);
    pEntity->Render();   // makes the view's render block; the window's class sets the share bit
    // The default render state outlives the test, so it is reset before the first assertion that
    // could leave the function early.
    OvGetDefaultRenderState()->m_uiFlags = 0;
    ASSERT_EQ(Queue(0).size(), 1u);
    const OvDisplayListEntry* pEntry = Queue(0)[0];

    // Registers 52, 53 and 54 join into one record because they follow each other. The view
    // projection block ends at 48, so a gap separates the two and they stay apart.
    EXPECT_EQ(OvTestRegisterBlocks(pEntry->m_VertexConstants), (std::vector<OvTestRegisterBlock>{{45, 4}, {52, 3}}));
    std::vector<float> viewProjection(16);
    std::vector<float> worldRows(12);
    for (int i = 0; i < 16; ++i)
        viewProjection[i] = float(i + 1);
    // Only the first three rows of the world matrix are sent, so floats 100 to 111 are expected
    // and the last row is left out.
    for (int i = 0; i < 12; ++i)
        worldRows[i] = float(100 + i);
    EXPECT_EQ(Registers(pEntry->m_VertexConstants, 45, 4), viewProjection);
    EXPECT_EQ(Registers(pEntry->m_VertexConstants, 52, 3), worldRows) << "bank W's world matrix";
    EXPECT_EQ(pEntry->m_Constants.m_pHead, nullptr) << "no fragment blocks of its own";

    EXPECT_EQ(pEntry->m_uiFlags, OV_ENTRY_DEFAULT_STATE_BIT);
    EXPECT_EQ(pEntry->m_pPacket, SectionOf(pEntity));
    EXPECT_EQ(pEntry->m_pResource, pEntity->GetFirstResource());
    EXPECT_EQ(pEntry->m_pNode, nullptr) << "no node Draw after the section";
    EXPECT_EQ(pEntry->m_pMaterial, &m_Moss);
    EXPECT_FLOAT_EQ(pEntry->m_afColourAdd[2], 0.3f);
    // From here on the entry is shown to point into the entity rather than hold copies, so the
    // entity and its render block must stay alive until the pass has been drawn.
    EXPECT_EQ(pEntry->m_pInstance, pEntity);
    EXPECT_EQ(pEntry->m_pRenderBlock, pEntity->m_pCurrentPacket);
    EXPECT_EQ(pEntry->m_pBlockVertex, &pEntity->m_pCurrentPacket->m_Constants);
    EXPECT_EQ(pEntry->m_pBlockFragment, &pEntity->m_pCurrentPacket->m_FragmentConstants);
    EXPECT_EQ(pEntry->m_pInstanceRecord, &pEntity->m_aConstantSets[0]);
    EXPECT_EQ(pEntry->m_pInstanceRecord->m_pOwner, pEntity);
    EXPECT_EQ(pEntry->m_pRecordVertex, &pEntity->m_aListB[0]);
    EXPECT_EQ(pEntry->m_pRecordFragment, &pEntity->m_aConstantSets[0].m_ListA);
    EXPECT_EQ(pEntry->m_pConstantSets, pEntity->m_aListB);
    EXPECT_EQ(OvTestRegisterBlocks(*pEntry->m_pBlockVertex), (std::vector<OvTestRegisterBlock>{{1, 4}}));
    EXPECT_EQ(pEntry->m_pfMorphWeights, nullptr);
}

TEST_F(EntitySubmitTest, UpToEightMorphChannelsAreChosenByTheSizeOfTheirWeight)
{
    struct Case
    {
        const char* m_pcName;
        std::vector<float> m_Weights;           // the animator's channels
        int32_t m_iFirst;                       // the resource's first morph channel
        uint16_t m_uiCount;                     // and its channel count
        std::vector<uint8_t> m_Chosen;          // morph bytes, relative to the first
        std::vector<float> m_Register50;        // empty: no block
    };
    // In the first case the range starts at channel 1, so the weight 9 before it is ignored. Nine
    // channels exceed 0.0001 in size, and the smallest of them, 0.1 at relative index 7, is
    // dropped to leave eight. The order is by absolute value, so -0.9 comes first, and the sign is
    // kept. With a first channel of -2, relative index 2 is the animator's channel 0.
    const Case cases[] = {
        {"nine above the threshold give eight",
         {9, 0.5f, -0.9f, 0.3f, 0.0001f, 0.8f, -0.2f, 0.7f, 0.1f, 0.6f, -0.4f},
         1,
         10,
         {1, 4, 6, 8, 0, 9, 2, 5},
         {}},
        {"three give one register, zeros after", {0.0f, 0.25f, -0.5f, 0.125f}, 0, 4, {2, 1, 3},
         {-0.5f, 0.25f, 0.125f, 0.0f}},
        {"equal weights: the later channel first", {0.5f, -0.5f, 0.5f}, 0, 3, {2, 1, 0}, {0.5f, -0.5f, 0.5f, 0.0f}},
        {"exactly 0.0001 does not qualify", {0.0001f, -0.0001f, 0.0f}, 0, 3, {}, {}},
        {"channels the animator lacks take no part", {0.0f, 0.0f, 0.5f}, 1, 6, {1}, {0.5f, 0.0f, 0.0f, 0.0f}},
        {"a negative first channel", {0.75f, 0.5f}, -2, 4, {2, 3}, {0.75f, 0.5f, 0.0f, 0.0f}},
    };
    OvSubmitTestAnimator* pAnimator = Keep(new OvSubmitTestAnimator);
    pAnimator->AddRef();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        m_pWindow->GetNewestPass()->EmptyAllQueues();
        pAnimator->m_Weights[0] = c.m_Weights;
        // If the submit read this buffer, each channel would weigh 1 and the choice would differ
        // from the expected one.
        pAnimator->m_Weights[1] = std::vector<float>(c.m_Weights.size(), 1.0f);   // the other bank
        OvTestSection s;
        s.m_Materials = {&m_Stone};
        OvDefEntityNode* pDef = MakeDefinition({s});
        OvResEntityBase* pResource = pDef->GetResource();
        pResource->m_uiResourceFlags |= OV_RES_ENTITY_MORPH;
        pResource->m_iFirstMorphChannel = c.m_iFirst;
        pResource->m_uiMorphChannelCount = c.m_uiCount;
        OvSgEntityNode* pEntity = MakeEntity(pDef, OvVector3(), pAnimator);
        pEntity->m_uiRenderFlags |= OV_RNF_WINDOW_SHARE;
        Submit(pEntity);
        ASSERT_EQ(Queue(0).size(), 1u);
        const OvDisplayListEntry* pEntry = Queue(0)[0];
        // The number of chosen channels is packed into the entry's flags. Only that many index
        // bytes are compared, as the test expects nothing of the rest.
        const uint32_t uiCount = (pEntry->m_uiFlags & OV_ENTRY_MORPH_COUNT_MASK) >> OV_ENTRY_MORPH_COUNT_SHIFT;
        EXPECT_EQ(uiCount, c.m_Chosen.size());
        EXPECT_EQ(std::vector<uint8_t>(pEntry->m_aucIndices, pEntry->m_aucIndices + uiCount), c.m_Chosen);
        if (c.m_Chosen.size() > 4)
        {
            EXPECT_EQ(OvTestRegisterBlocks(pEntry->m_VertexConstants), (std::vector<OvTestRegisterBlock>{{45, 4}, {52, 3}, {50, 2}}));
            const std::vector<float> weights = Registers(pEntry->m_VertexConstants, 50, 2);
            ASSERT_EQ(weights.size(), 8u);
            for (size_t i = 0; i < 8; ++i)
                EXPECT_FLOAT_EQ(weights[i], c.m_Weights[c.m_iFirst + c.m_Chosen[i]]) << i;
            // The weights are not stored twice: the entry points at the data of the last vertex
            // block, which is the one at register 50.
            EXPECT_EQ(pEntry->m_pfMorphWeights, pEntry->m_VertexConstants.m_pTail->m_pfData);
        }
        else if (!c.m_Register50.empty())
        {
            // Up to four weights need one register, and unused places are filled with zero. More
            // than four take two registers.
            EXPECT_EQ(OvTestRegisterBlocks(pEntry->m_VertexConstants), (std::vector<OvTestRegisterBlock>{{45, 4}, {52, 3}, {50, 1}}));
            EXPECT_EQ(Registers(pEntry->m_VertexConstants, 50, 1), c.m_Register50);
            ASSERT_NE(pEntry->m_pfMorphWeights, nullptr);
            EXPECT_EQ(pEntry->m_pfMorphWeights[0], c.m_Register50[0]);
        }
        else
        {
            EXPECT_EQ(OvTestRegisterBlocks(pEntry->m_VertexConstants), (std::vector<OvTestRegisterBlock>{{45, 4}, {52, 3}}));
            EXPECT_EQ(pEntry->m_pfMorphWeights, nullptr);
        }
    }

    // Without the resource's morph flag, or without an animator, nothing.
    m_pWindow->GetNewestPass()->EmptyAllQueues();
    pAnimator->m_Weights[0] = {0.5f, 0.5f};
    OvTestSection s;
    s.m_Materials = {&m_Stone};
    OvDefEntityNode* pUnflaggedDef = MakeDefinition({s});
    pUnflaggedDef->GetResource()->m_uiMorphChannelCount = 2;
    OvDefEntityNode* pMorphDef = MakeDefinition({s});
    pMorphDef->GetResource()->m_uiMorphChannelCount = 2;
    pMorphDef->GetResource()->m_uiResourceFlags |= OV_RES_ENTITY_MORPH;
    // The first entity has an animator but no morph flag on its resource; the second has the flag
    // but no animator. Each lacks one condition and must end up with the two camera blocks only.
    for (OvSgEntityNode* p : {MakeEntity(pUnflaggedDef, OvVector3(), pAnimator), MakeEntity(pMorphDef)})
    {
        p->m_uiRenderFlags |= OV_RNF_WINDOW_SHARE;
        Submit(p);
    }
    ASSERT_EQ(Queue(0).size(), 2u);
    for (const OvDisplayListEntry* pEntry : Queue(0))
    {
        EXPECT_EQ(pEntry->m_uiFlags & OV_ENTRY_MORPH_COUNT_MASK, 0u);
        EXPECT_EQ(OvTestRegisterBlocks(pEntry->m_VertexConstants).size(), 2u);
    }
}

TEST_F(EntitySubmitTest, WhatFrameMemoryOrLinkRecordsCannotHoldIsLeftOut)
{
    MakeCamera();
    using B = std::vector<OvTestRegisterBlock>;
    // Memory runs out in the order of the allocations. With 3 granted, the entry, 45 and 52 fit,
    // so the second block is one register long instead of three. Link records are counted after
    // merging, so two of them are enough for all four pieces of data.
    const struct
    {
        const char* m_pcName;
        int m_iMemory;     // allocations granted: the entry, then the data of 45, 52, 53, 54
        int m_iRecords;
        bool m_bAppended;
        B m_Blocks;
    } cases[] = {
        {"no memory: nothing", 0, -1, false, B{}},
        {"the entry only", 1, -1, true, B{}},
        {"the entry and 45", 2, -1, true, B{{45, 4}}},
        {"53 and 54 left out", 3, -1, true, B{{45, 4}, {52, 1}}},
        {"no link record", -1, 0, true, B{}},
        {"one link record", -1, 1, true, B{{45, 4}}},
        {"two link records", -1, 2, true, B{{45, 4}, {52, 3}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        m_pWindow->GetNewestPass()->EmptyAllQueues();
        OvSgEntityNode* pEntity = MakeOne(0);
        // The budget is set after the entity is built, so only the submit is charged. It is lifted
        // again before the checks.
        m_Budget.m_iMemoryLeft = c.m_iMemory;
        m_Budget.m_iRecordsLeft = c.m_iRecords;
        Submit(pEntity);
        m_Budget.m_iMemoryLeft = m_Budget.m_iRecordsLeft = -1;
        ASSERT_EQ(Queue(0).size(), c.m_bAppended ? 1u : 0u);
        if (c.m_bAppended)
        {
            EXPECT_EQ(OvTestRegisterBlocks(Queue(0)[0]->m_VertexConstants), c.m_Blocks);
        }
    }

    // A copy that does not fit ends the submit; what was appended stays.
    m_pWindow->GetNewestPass()->EmptyAllQueues();
    m_Submit.m_uiBloom = 1;
    OvSgEntityNode* pEntity = MakeOne(0, 0x2 | 0x10);
    // The sixth allocation pays for the bloom copy and the glow copy is refused. The section's own
    // entry would have been appended after the copies, so queue 0 stays empty even though its
    // memory was already granted.
    m_Budget.m_iMemoryLeft = 5 + 1;   // entry, four blocks, the bloom copy
    Submit(pEntity);
    m_Budget.m_iMemoryLeft = -1;
    EXPECT_EQ(Layout(), (std::map<uint32_t, size_t>{{RenderList_Bloom, 1}}));
}

TEST_F(EntitySubmitTest, TheLevelFilterAndTheShadowHeightCutDropSectionsAndTheShadowHookSeesEntries)
{
    m_Submit.m_iLevelFilter = 3;
    OvSgEntityNode* pEntity = MakeOne(0);
    // The low nibble is compared with the filter: 0x23 gives 3 and passes, while 0x02 gives 2 and
    // is dropped. The high nibble plays no part.
    SectionOf(pEntity)->m_uiCullClass = 0x23;   // level 3 in the low nibble
    Submit(pEntity);
    SectionOf(pEntity)->m_uiCullClass = 0x02;
    Submit(pEntity);
    EXPECT_EQ(Queue(0).size(), 1u);
    // Back to -1, meaning no filter; the casters below do not set a cull class and should not
    // depend on it.
    m_Submit.m_iLevelFilter = -1;

    // The fake is held by pointer so that it can be destroyed halfway through, to test a submit
    // without a shadow manager. The reference must not be used after that.
    auto pShadows = std::make_unique<FakeEntityShadows>();
    FakeEntityShadows& shadows = *pShadows;
    m_pWindow->m_uiFlags = OV_WINDOW_SHADOW_MAP;
    // A section is cut when its height above the reference is more than 10. With the reference at
    // 2, height 20 is 18 above and goes, while height 12 is exactly 10 above and stays.
    shadows.m_fClipHeight = 10.0f;
    shadows.m_Focus.m_fHeight = 2.0f;
    const struct
    {
        const char* m_pcName;
        float m_fHeight;
        bool m_bAnimated;
        bool m_bFocusThisFrame;
        bool m_bKept;
    } cases[] = {
        {"18 above the reference", 20.0f, false, true, false},
        {"exactly at the distance", 12.0f, false, true, true},
        {"below the distance", 5.0f, false, true, true},
        {"animated resources are not cut", 20.0f, true, true, true},
        {"no reference this frame", 20.0f, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        m_pWindow->GetNewestPass()->EmptyAllQueues();
        OvSgEntityNode* pCaster = MakeOne(0, 0, nullptr, OvVector3(0, c.m_fHeight, 0));
        SectionOf(pCaster)->m_uiFlags = OV_SECTION_SHADOW_CASTER;
        if (c.m_bAnimated)
            pCaster->GetFirstResource()->m_uiResourceFlags |= OV_RES_ENTITY_ANIMATED;
        shadows.m_Focus.m_pNode = pCaster;
        // A reference recorded one frame earlier counts as out of date, and then no cut is made.
        shadows.m_Focus.m_uiFrame = m_pClock->m_uiFrameCount - (c.m_bFocusThisFrame ? 0 : 1);
        Submit(pCaster);
        EXPECT_EQ(Queue(0).size(), c.m_bKept ? 1u : 0u);
    }
    m_pWindow->m_uiFlags = kNormalRenderWindow;

    // The shadow manager's hook, for definitions that take part in projected shadows.
    m_pWindow->GetNewestPass()->EmptyAllQueues();
    OvSgEntityNode* pPlain = MakeOne(0);
    OvSgEntityNode* pCasting = MakeOne(0);
    pCasting->GetEntityDefinition()->m_uiRenderFlags |= OV_DEF_PROJECTED_SHADOW_CAST;
    // The shadow manager exists at this point, but its registration bit is not set yet, so even a
    // casting definition does not reach the hook.
    Submit(pCasting);
    EXPECT_TRUE(m_Submit.m_Hooked.empty()) << "the hook is off";
    shadows.m_uiRegistration = 0x20;
    Submit(pPlain);
    Submit(pCasting);
    // Of the two submits only the casting one is reported. It came last, so its entry is at the
    // back of the queue, behind the plain one.
    ASSERT_EQ(m_Submit.m_Hooked.size(), 1u);
    EXPECT_EQ(m_Submit.m_Hooked[0], Queue(0).back());
    pShadows.reset();
    Submit(pCasting);
    EXPECT_EQ(m_Submit.m_Hooked.size(), 1u) << "no shadow manager, no hook";
}
