/*
 * Drives an entity's Render from the window's admission test, through frustum and distance culling
 * and the walk over the section tree, to the entries in the display list queues. On the way it
 * checks shader constants, light sampling, shadows, the potentially visible set and the debug
 * boxes. Submitted sections are read from the fixture's m_Submitted and m_SubmittedBy, and
 * constants from the lists on the entity and on its packet. The entity's own constants are built
 * once per clock frame, so a changed input shows on the same entity only after m_uiFrameCount has
 * moved on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/OvTestFrameServices.h"
#include "render/OvEntityTestFixture.h"

namespace
{


// The four floats of register r in a list, or empty.
std::vector<float> Register(const OvShaderConstantList& list, uint32_t r)
{
    for (const FrameLinkRecord* p = list.m_pHead; p; p = p->m_pNext)
    {
        if (r >= p->m_uiFirstRegister && r < p->m_uiFirstRegister + p->m_uiRegisterCount)
        {
            // The data holds four floats per register, starting at the record's first one. In a
            // record of 13 registers from 30, register 42 begins at float 4 x (42 - 30) = 48.
            const float* pf = p->m_pfData + 4 * (r - p->m_uiFirstRegister);
            return {pf[0], pf[1], pf[2], pf[3]};
        }
    }
    return {};
}

// Light-sample volumes that answer for points whose y passes a test, installed
// as the entity renderer's sampler while the object lives.
class YVolume
{
public:
    explicit YVolume(std::function<bool(float)> test) : m_Test(std::move(test))
    {
        // The installed function captures this, so the object has to stay alive and in place while
        // it serves as the sampler.
        OvSetLightSampleVolumeSampler([this](const OvVector3& point, OvShLightingBlock& rBlock) {
            // Noted before the test is asked, so refused points appear in the list too.
            m_Attempts.push_back(point.y);
            if (!m_Test(point.y))
                return 0;
            rBlock.m_uiFlags = 1;
            // The direction has length 2, so a reader that normalises it can be told from one that
            // passes it on as it is.
            rBlock.m_aSpare[1] = OvVector4(0.0f, -2.0f, 0.0f, 0.0f);
            return 1;
        });
    }
    // Removes the sampler and does not bring back an earlier one, so two of these objects must not
    // overlap in time.
    ~YVolume() { OvSetLightSampleVolumeSampler(nullptr); }
    std::function<bool(float)> m_Test;
    std::vector<float> m_Attempts;
};
}  // namespace

class EntityRenderTest : public OvEntityTest
{
protected:
    void SetUp() override
    {
        OvEntityTest::SetUp();
        // Has to follow the base SetUp, which provides the window.
        m_pWindow->m_uiBaseFlags &= ~Bnf_ResetPending;
    }
    // One leaf section of class c with a packet, boxed around x.
    static OvTestSection Leaf(float x, uint8_t uiClass = 0, OvNodeBase* pMaterial = nullptr)
    {
        OvTestSection s;
        s.m_Min = OvVector3(x - 1, -1, -1);
        s.m_Max = OvVector3(x + 1, 1, 1);
        s.m_uiClass = uiClass;
        // A null material still fills a slot, and it is the slot that gives the section a packet
        // to submit.
        s.m_Materials = {pMaterial};
        return s;
    }
    size_t SubmittedCount() const { return m_Submitted.size(); }
};

// A class bit in the window's flags asks for a matching bit in the definition: 0x80 for
// reflections, 0x100 for render targets, 0x4000 for shadow casting. 0x200 works the other way
// round and drops definitions that carry OV_DEF_EXCLUDE_CUBE_ENV. With several bits set each must
// be met, so 0x4080 refuses an entity that has the shadow bit alone.
TEST_F(EntityRenderTest, TheWindowMaskAdmitsOnlyEntitiesWithTheWindowsClasses)
{
    const struct
    {
        uint32_t m_uiWindowFlags;
        uint32_t m_uiDefFlags;
        const char* m_pcName;
        bool m_bDrawn;
    } cases[] = {
        {0, 0, "Rock", true},
        {0x80, 0, "Rock", false},
        {0x80, OV_DEF_REFLECTION_RENDER, "Rock", true},
        {0x100, 0, "Rock", false},
        {0x100, OV_DRNF_ALLOW_RENDER_TARGET, "Rock", true},
        {0x200, 0, "Rock", true},
        {0x200, OV_DEF_EXCLUDE_CUBE_ENV, "Rock", false},
        {0x4000, 0, "Rock", false},
        {0x4000, OV_DRNF_ALLOW_SHADOW_CAST, "Rock", true},
        {0x4000, OV_DRNF_ALLOW_SHADOW_CAST, "RockOV_ENTITY_SolbakOV_AREA_Episode1_Act2_Area03", false},
        {0x4080, OV_DRNF_ALLOW_SHADOW_CAST, "Rock", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_uiWindowFlags << " " << c.m_uiDefFlags << " " << c.m_pcName);
        // The name belongs to the case because one name is refused in a shadow window even though
        // its flags would admit it.
        OvDefEntityNode* pDef = MakeDefinition({Leaf(0)}, OvVector3(-1, -1, -1), OvVector3(1, 1, 1), c.m_pcName);
        pDef->m_uiRenderFlags |= c.m_uiDefFlags;
        OvSgEntityNode* pEntity = MakeEntity(pDef);
        m_pWindow->m_uiFlags = c.m_uiWindowFlags;
        m_Submitted.clear();
        pEntity->Render();
        EXPECT_EQ(!m_Submitted.empty(), c.m_bDrawn);
    }
}

// A plane keeps the points where ax + by + cz + d is at least 0, and the answer is 0 for outside,
// 2 for inside and 3 for straddling. For the box from -1 to 1 and the plane (1, 0, 0, d), the
// farthest corner gives 1 + d and the nearest -1 + d. With d = 5 both are positive, so 2; with d =
// 0 they are 1 and -1, so 3; with d = -5 even the farthest is -4, so 0.
TEST_F(EntityRenderTest, TheFrustumTestUsesTheFarthestAndNearestCornerOfEachPlane)
{
    const OvBoundingBox box(OvVector3(-1, -1, -1), OvVector3(1, 1, 1));
    const struct
    {
        float m_afPlane[4];
        int m_iResult;
    } cases[] = {
        {{1, 0, 0, 5}, 2},     // x >= -5: wholly inside
        {{1, 0, 0, 0}, 3},     // x >= 0: straddles
        {{1, 0, 0, -5}, 0},    // x >= 5: outside
        {{-1, 0, 0, 1}, 2},    // x <= 1: touching the plane counts as inside
        {{0, -1, 0, -1.5f}, 0},
    };
    for (const auto& c : cases)
    {
        OvPlaneSet planes;
        planes.AddPlane(c.m_afPlane[0], c.m_afPlane[1], c.m_afPlane[2], c.m_afPlane[3]);
        EXPECT_EQ(OvClassifyEntityBox(box, &planes, false), c.m_iResult);
        EXPECT_EQ(OvClassifyEntityBox(box, &planes, true), 2) << "culling off";
    }
    EXPECT_EQ(OvClassifyEntityBox(box, nullptr, false), 2) << "no planes";

    OvTestPlaneCamera* pCamera = MakeCamera();
    // The plane x >= 5 leaves the entity's box wholly outside. The second render changes nothing
    // but the culling flag on m_pCameras, and the answer goes from 0 to 2.
    pCamera->m_TestPlanes.AddPlane(1, 0, 0, -5);
    OvSgEntityNode* pEntity = MakeEntity(MakeDefinition({Leaf(0)}));
    pEntity->Render();
    EXPECT_EQ(pEntity->GetFrustumResult(), 0u);
    EXPECT_TRUE(m_Submitted.empty());
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    pEntity->Render();
    EXPECT_EQ(pEntity->GetFrustumResult(), 2u);
    EXPECT_EQ(SubmittedCount(), 1u);
}

TEST_F(EntityRenderTest, DistanceClassesCullLeavesFarFromTheCamera)
{
    // Sections at x = 0 and x = 50 in classes 0 and 1; the limit of class 1 at
    // level 1 (row 1, column 3) is 100 (10 units).
    m_Services.m_CullTable = {0, 0, 0, 0, 0, 0, 0, 100.0f};
    // Row 1, column 3 is index 1 x 4 + 3 = 7, the last of the eight entries, and the limits are
    // squared distances. The far section's box starts at x = 49, well past 10 units. Row 2 would
    // start at index 8, just behind the table, so no limit is found there.
    const struct
    {
        int32_t m_iLevel;
        uint8_t m_uiFarClass;
        bool m_bFarDrawn;
    } cases[] = {
        {1, 1, false},
        {1, 0, true},    // class 0 is never distance-culled
        {-1, 1, true},   // level -1 culls nothing
        {2, 1, true},    // row 2 lies past the table: nothing culled
    };
    MakeCamera();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_iLevel << " " << int(c.m_uiFarClass));
        m_Services.m_iCullLevel = c.m_iLevel;
        // The near section is of class 1 as well, so when it stays and the far one goes, distance
        // decides and not the class. That gives 1 submission when the far section is culled and 2
        // otherwise.
        OvSgEntityNode* pEntity = MakeEntity(MakeDefinition({Leaf(0, 1), Leaf(50, c.m_uiFarClass)},
                                                            OvVector3(-1, -1, -1), OvVector3(51, 1, 1)));
        m_Submitted.clear();
        pEntity->Render();
        EXPECT_EQ(SubmittedCount(), c.m_bFarDrawn ? 2u : 1u);
    }
}

TEST_F(EntityRenderTest, AnAnimatedEntityStraddlingAPlaneCountsAsWhollyInsideWithDistanceClasses)
{
    m_Services.m_CullTable = {0, 0, 0, 0, 0, 0, 0, 100.0f};
    m_Services.m_iCullLevel = 1;
    OvTestPlaneCamera* pCamera = MakeCamera();
    pCamera->m_TestPlanes.AddPlane(1, 0, 0, 0.5f);   // x >= -0.5 cuts the entity box
    // Section 0 lies outside the plane, section 1 is far and of class 1.
    OvDefEntityNode* pDef =
        MakeDefinition({Leaf(-5), Leaf(50, 1), Leaf(3)}, OvVector3(-6, -1, -1), OvVector3(51, 1, 1));
    // For an animated entity the straddling answer skips the plane tests on sections, but the
    // distance limits still hold. Section 0 lies around x = -5, outside the plane, and is
    // submitted; section 1 at x = 50 falls to the limit of its class; section 2 is submitted.
    pDef->GetResource()->m_uiResourceFlags |= OV_RES_ENTITY_ANIMATED;
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    pEntity->Render();
    EXPECT_EQ(pEntity->GetFrustumResult(), 3u) << "the flags keep the test's answer";
    ASSERT_EQ(SubmittedCount(), 2u);
    EXPECT_EQ(m_Submitted[0], pDef->GetResource()->GetSection(0)) << "no section is tested against the planes";
    EXPECT_EQ(m_Submitted[1], pDef->GetResource()->GetSection(2));
}

TEST_F(EntityRenderTest, ThePartlyInsideWalkAcceptsChildrenOfWhollyInsideParentsAndDropsHiddenSubtrees)
{
    OvTestPlaneCamera* pCamera = MakeCamera();
    pCamera->m_TestPlanes.AddPlane(1, 0, 0, 0);   // x >= 0
    // 0 (straddles) -> {1 (inside) -> 3 (outside, packet), 2 (outside) -> 4 (inside, packet)}
    std::vector<OvTestSection> sections(5);
    auto box = [](OvTestSection& s, float x0, float x1) {
        s.m_Min = OvVector3(x0, -1, -1);
        s.m_Max = OvVector3(x1, 1, 1);
    };
    box(sections[0], -10, 10);
    sections[0].m_iFirstChild = 1;
    box(sections[1], 1, 5);
    sections[1].m_iNextSibling = 2;
    sections[1].m_iFirstChild = 3;
    box(sections[2], -5, -2);
    sections[2].m_iFirstChild = 4;
    box(sections[3], -5, -1);
    sections[3].m_Materials = {nullptr};
    box(sections[4], 1, 2);
    sections[4].m_Materials = {nullptr};
    OvDefEntityNode* pDef = MakeDefinition(sections, OvVector3(-10, -1, -1), OvVector3(10, 1, 1));
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    pEntity->Render();
    EXPECT_EQ(pEntity->GetFrustumResult(), 3u);
    // Section 0 straddles, so its children are tested. Section 1 is inside, so section 3 below it
    // is taken untested although its own box lies outside. Section 2 is outside, so the walk never
    // reaches section 4, although that box is inside.
    EXPECT_EQ(m_Submitted, std::vector<OvEntitySection*>{pDef->GetResource()->GetSection(3)});
}

TEST_F(EntityRenderTest, DeepAndWideSectionTreesStillDraw)
{
    // A chain of 300 sections, each with a leaf sibling waiting on the walk's stack.
    constexpr int16_t kDepth = 300;
    OvTestPlaneCamera* pCamera = MakeCamera();
    pCamera->m_TestPlanes.AddPlane(1, 0, 0, 5);   // x >= -5
    std::vector<OvTestSection> sections(2 * kDepth + 1);
    for (OvTestSection& s : sections)
    {
        s.m_Min = OvVector3(-1, -1, -1);
        s.m_Max = OvVector3(1, 1, 1);
    }
    sections[0].m_Min.x = -10;   // the root straddles; everything below is inside
    // Chain section i points down to i + 1 and sideways to 300 + i, so sections 1 to 299 get the
    // siblings 301 to 599. These 299 leaves and the end of the chain, section 300, have packets,
    // which makes the 300 submissions expected. The root gets no sibling: 300 + 0 would name the
    // end of the chain.
    for (int16_t i = 0; i < kDepth; ++i)
    {
        sections[i].m_iFirstChild = int16_t(i + 1);
        if (i > 0)
        {
            sections[i].m_iNextSibling = int16_t(kDepth + i);
            sections[kDepth + i].m_Materials = {nullptr};
        }
    }
    sections[kDepth].m_Materials = {nullptr};
    OvDefEntityNode* pDef = MakeDefinition(sections, OvVector3(-10, -1, -1), OvVector3(1, 1, 1));
    MakeEntity(pDef)->Render();
    EXPECT_EQ(SubmittedCount(), size_t(kDepth));
}

TEST_F(EntityRenderTest, TwoWindowsInOneFrameBuildTheFrameConstantsOnceAndTwoPackets)
{
    OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
    pDef->m_uiRenderFlags |= OV_DEF_REFLECTION_RENDER;
    pDef->m_uiBaseFlags |= Bnf_RuntimeLit;
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    pEntity->m_uiBaseFlags |= Bnf_RuntimeLit | Bnf_NoLightSample;
    OvFogBlock fog;
    fog.FogNear = 1.0f;
    fog.FogFar = 11.0f;
    OvGetLightStacks().m_FogStack.push_back(&fog);

    pEntity->Render();
    OvEntityRenderPacket* pFirst = pEntity->m_pCurrentPacket;
    // The address of the head record identifies the list. Finding the same pointer after the
    // second window shows that the list was kept, and not rebuilt with equal values.
    const FrameLinkRecord* pWorld = pEntity->m_aListB[0].m_pHead;
    // The window changes but the frame count does not. Registers 1 to 4 go into a new packet for
    // this window, while the entity's list at registers 5 and 42 is reused and the lighting is not
    // selected again.
    m_pWindow->m_uiFlags = 0x80;   // the reflection window of the same frame
    pEntity->Render();
    EXPECT_NE(pEntity->m_pCurrentPacket, pFirst);
    EXPECT_EQ(pEntity->m_aListB[0].m_pHead, pWorld);
    EXPECT_EQ(OvTestRegisterBlocks(pEntity->m_aListB[0]), (std::vector<OvTestRegisterBlock>{{5, 4}, {42, 1}}));
    EXPECT_EQ(OvGetEntityLightingStandIn().m_iSelectCalls, 1);
    EXPECT_EQ(OvTestRegisterBlocks(pFirst->m_Constants), (std::vector<OvTestRegisterBlock>{{1, 4}}));
    EXPECT_EQ(OvTestRegisterBlocks(pEntity->m_pCurrentPacket->m_Constants), (std::vector<OvTestRegisterBlock>{{1, 4}}));

    // Nothing but the count changes before the next render, so it alone makes the entity treat its
    // lists as out of date.
    m_pClock->m_uiFrameCount++;
    pEntity->Render();
    EXPECT_EQ(OvGetEntityLightingStandIn().m_iSelectCalls, 2) << "a new clock frame builds them again";
}

TEST_F(EntityRenderTest, RegistersGoToTheirListsAndContiguousRangesMerge)
{
    OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
    pDef->m_uiRenderFlags |= OV_DRNF_ALLOW_SHADOW_RECEIVE;
    OvEntityLightingStandIn& lighting = OvGetEntityLightingStandIn();
    FakeEntityShadows shadows;
    OvSgTransformNode sun;
    sun.m_uiExtFlags |= Bnf_Static;
    lighting.m_pScatteringLight = &sun;
    OvFogBlock fog;
    fog.FogNear = 2.0f;
    fog.FogFar = 6.0f;
    fog.FogMin = 0.25f;
    fog.FogMax = 0.75f;
    fog.FogColour = OvfRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    OvScatterBlock scatter;
    scatter.RaylieghHeight = 2.0f;
    scatter.MieHeight = 4.0f;
    scatter.SunIntensity = 9.0f;
    scatter.RaylieghScatter = OvVector3(1, 1, 1);
    OvGetLightStacks().m_FogStack.push_back(&fog);
    OvGetLightStacks().m_ScatterStack.push_back(&scatter);
    OvGetEntityOverlayStandIn().m_fUnlitValue = 0.5f;

    OvSgEntityNode* pEntity = MakeEntity(pDef);
    pEntity->Render();
    const OvEntityConstantSet& set = pEntity->m_aConstantSets[0];
    EXPECT_EQ(OvTestRegisterBlocks(pEntity->m_pCurrentPacket->m_Constants), (std::vector<OvTestRegisterBlock>{{1, 4}}));
    // A block is a first register and a count, so {30, 13} below covers the shadow registers 30 to
    // 41 together with the fog register 42. Registers 3 and 2 are neighbours too, but they come in
    // descending order and stay two blocks.
    EXPECT_EQ(OvTestRegisterBlocks(set.m_ListA), (std::vector<OvTestRegisterBlock>{{3, 1}, {2, 1}}));
    EXPECT_EQ(OvTestRegisterBlocks(pEntity->m_aListB[0]), (std::vector<OvTestRegisterBlock>{{5, 4}, {30, 13}, {84, 5}}))
        << "30..41 and 42 lie side by side in registers and in memory";
    EXPECT_EQ(Register(set.m_ListA, 3), (std::vector<float>{0, 0, 0, 0.5f}));
    // The fog register holds near, minimum, 1 / (far - near) and maximum - minimum. Here that is
    // 2, 0.25, 1 / (6 - 2) = 0.25 and 0.75 - 0.25 = 0.5.
    EXPECT_EQ(Register(pEntity->m_aListB[0], 42), (std::vector<float>{2.0f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(Register(set.m_ListA, 2), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // SunIntensity travels in the fourth float of the first scattering register.
    EXPECT_EQ(Register(pEntity->m_aListB[0], 84)[3], 9.0f);
    EXPECT_EQ(Register(pEntity->m_aListB[0], 86), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_EQ(set.m_uiFlags, OV_CONSTANTS_FOG | OV_CONSTANTS_SCATTERING | OV_CONSTANTS_SHADOW_RECEIVER);
}

// With near equal to far, 1 / (far - near) would divide by zero, so the register is not written at
// all. With minimum equal to maximum it is written with a difference of 0, but the fog flag stays
// clear because the fog would not vary with distance.
TEST_F(EntityRenderTest, FogConstantsFollowTheTopFogRecord)
{
    const struct
    {
        float m_af[4];
        uint32_t m_uiDefFlags;
        std::vector<float> m_Expected;
        bool m_bFogFlag;
    } cases[] = {
        {{0, 10, 1, 3}, 0, {0, 1, 0.1f, 2}, true},
        {{0, 10, 3, 3}, 0, {0, 3, 0.1f, 0}, false},
        {{5, 5, 1, 3}, 0, {}, false},                // f1 = f0: nothing
        {{0, 10, 1, 3}, OV_DEF_NO_FOG, {}, false},   // definition bit 1: nothing
    };
    for (const auto& c : cases)
    {
        OvFogBlock fog;
        fog.FogNear = c.m_af[0];
        fog.FogFar = c.m_af[1];
        fog.FogMin = c.m_af[2];
        fog.FogMax = c.m_af[3];
        // Replaces the whole stack and does not push, because the entry of the pass before points
        // to a record that has left scope.
        OvGetLightStacks().m_FogStack = {&fog};
        OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
        pDef->m_uiRenderFlags |= c.m_uiDefFlags;
        OvSgEntityNode* pEntity = MakeEntity(pDef);
        pEntity->Render();
        EXPECT_EQ(Register(pEntity->m_aListB[0], 42), c.m_Expected);
        EXPECT_EQ((pEntity->m_aConstantSets[0].m_uiFlags & OV_CONSTANTS_FOG) != 0, c.m_bFogFlag);
    }
}

// The point is tried at its own height and then at offsets of 0.5, 1, -0.5 and -1, and the first
// answer ends the search. For y >= 0.8 the heights 0 and 0.5 fail and 1 succeeds, so three
// attempts are noted. These values are exact as floats, so the lists can be compared directly.
TEST_F(EntityRenderTest, ALightSamplePointJustOutsideAVolumeIsFoundByTheRetries)
{
    const struct
    {
        std::function<bool(float)> m_Test;
        std::vector<float> m_Attempts;
        bool m_bFound;
    } cases[] = {
        {[](float y) { return y >= 0.3f; }, {0.0f, 0.5f}, true},
        {[](float y) { return y >= 0.8f; }, {0.0f, 0.5f, 1.0f}, true},
        {[](float y) { return y <= -0.7f; }, {0.0f, 0.5f, 1.0f, -0.5f, -1.0f}, true},
        {[](float) { return false; }, {0.0f, 0.5f, 1.0f, -0.5f, -1.0f}, false},
    };
    for (const auto& c : cases)
    {
        // Made anew for each case, so the list of attempts starts empty and the sampler asks this
        // case's test.
        YVolume volume(c.m_Test);
        OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
        pDef->m_uiBaseFlags |= Bnf_RuntimeLit;
        OvSgEntityNode* pEntity = MakeEntity(pDef);
        pEntity->m_uiBaseFlags |= Bnf_RuntimeLit;
        pEntity->Render();
        EXPECT_EQ(volume.m_Attempts, c.m_Attempts);
        EXPECT_EQ((pEntity->m_ShLighting.m_uiFlags & OV_LIGHT_SAMPLE_FOUND) != 0, c.m_bFound);
    }
}

TEST_F(EntityRenderTest, AFullConstantPoolOrArenaDropsOnlyWhatNeededIt)
{
    // The pool has a single constant block. The packet's registers 1 to 4 take it, so the world
    // matrix that comes later finds none and its list stays empty.
    OvTestFrameServices oneBlock(256 * 1024, 1);
    OvSetRenderFrameServices(&oneBlock);
    oneBlock.m_pCurrentWindow = m_pWindow;
    // Begun after the services were exchanged, so the pass is made with the services that the
    // render below uses.
    ASSERT_NE(m_pWindow->BeginRenderPass(7, 0, 1.0f, 0, 0), nullptr);
    OvSgEntityNode* pEntity = MakeEntity(MakeDefinition({Leaf(0)}));
    pEntity->Render();
    EXPECT_EQ(OvTestRegisterBlocks(pEntity->m_pCurrentPacket->m_Constants), (std::vector<OvTestRegisterBlock>{{1, 4}}));
    EXPECT_EQ(pEntity->m_aListB[0].m_pHead, nullptr) << "the world matrix found no block";
    EXPECT_EQ(SubmittedCount(), 1u) << "the entity is still drawn";
    EXPECT_EQ(Queue(0).size(), 1u);

    OvTestFrameServices tiny(1);
    OvSetRenderFrameServices(&tiny);
    tiny.m_pCurrentWindow = m_pWindow;
    // Takes 16 bytes at a time until the arena refuses, so the next render starts without room for
    // a packet.
    while (tiny.AllocateFrameMemory(0, 16))
    {
    }
    m_Submitted.clear();
    pEntity->Render();
    EXPECT_TRUE(m_Submitted.empty()) << "no packet, no submission";
    // The passes lie in the two arenas that go away with this test.
    m_pWindow->DiscardPasses(0);
    m_pWindow->DiscardPasses(1);
    // The fixture's services must be back in place before the two local ones leave scope, or the
    // renderer would keep a pointer to a destroyed object.
    OvSetRenderFrameServices(&m_Services);
}

TEST_F(EntityRenderTest, SectionEntriesGoToTheirQueueOrTheOverrideAndBloomSectionsFollowTheBloomSwitch)
{
    // Saves the bloom setting, which is shared beyond this test, and restores it in the
    // destructor. A failing ASSERT returns from the test early, and the setting is put back on
    // that path too.
    struct BloomSwitch
    {
        uint32_t m_uiSaved = OvGetDisplayListEffectsStandIn().m_uiEnableBloom;
        ~BloomSwitch() { OvGetDisplayListEffectsStandIn().m_uiEnableBloom = m_uiSaved; }
        void Set(uint32_t ui) { OvGetDisplayListEffectsStandIn().m_uiEnableBloom = ui; }
    } bloomSwitch;
    OvTestSection opaque = Leaf(0, 0, &m_Stone);
    OvTestSection bloom = Leaf(0, 0, &m_Moss);
    bloom.m_uiQueue = RenderList_Bloom;
    OvDefEntityNode* pDef = MakeDefinition({opaque, bloom});
    // Links the second section behind the first, so that a walk along siblings comes to both.
    pDef->GetResource()->GetSection(0)->m_iNextSibling = 1;
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    bloomSwitch.Set(0);
    pEntity->Render();
    ASSERT_EQ(Queue(RenderList_Default_Opaque).size(), 1u);
    ASSERT_EQ(Queue(RenderList_Bloom).size(), 1u);
    const OvDisplayListEntry* pOpaque = Queue(RenderList_Default_Opaque)[0];
    EXPECT_EQ(pOpaque->m_pPacket, pDef->GetResource()->GetSection(0));
    EXPECT_EQ(Queue(RenderList_Bloom)[0]->m_pPacket, pDef->GetResource()->GetSection(1));
    EXPECT_EQ(pOpaque->m_pMaterial, nullptr) << "no override: each packet draws with its own material";
    EXPECT_EQ(pOpaque->m_pResource, pDef->GetResource());
    EXPECT_EQ(pOpaque->m_pConstantSets, pEntity->m_aListB);

    // With the switch on, the bloom section leaves a copy in the bloom queue and
    // is itself drawn with the opaque geometry.
    bloomSwitch.Set(1);
    pEntity->Render();
    // The queues are not cleared between renders, so the counts add up. The opaque queue had 1
    // entry and gains the opaque section and the bloom section, which makes 3; the bloom queue had
    // 1 and gains the copy, which makes 2.
    EXPECT_EQ(Queue(RenderList_Default_Opaque).size(), 3u);
    EXPECT_EQ(Queue(RenderList_Bloom).size(), 2u);

    bloomSwitch.Set(0);
    // The override is the number of the wanted list plus one. It moves the opaque section to the
    // alpha queue, while the bloom section stays in its own.
    pEntity->RenderListOverride = 1 + RenderList_Default_Alpha;
    pEntity->m_fSortBias = 2.5f;
    pEntity->Render();
    ASSERT_EQ(Queue(RenderList_Default_Alpha).size(), 1u);
    EXPECT_FLOAT_EQ(Queue(RenderList_Default_Alpha)[0]->m_fSortKey, 20.0f)
        << "queue 3 sorts: (squared distance 0 + the node's bias) x 8";
    EXPECT_EQ(Queue(RenderList_Bloom).size(), 3u) << "the bloom list is never redirected";

    // Bit 10 of the default render state becomes bit 20 of every entry; the
    // window share bit follows the window's classes.
    OvGetDefaultRenderState()->m_uiFlags = OV_DEFAULT_STATE_ENTRY_BIT;
    pDef->m_uiRenderFlags |= OV_DEF_REFLECTION_RENDER;
    // A new entity is needed: pEntity still has its override, which would send the entry to the
    // alpha queue and not to the opaque one read below.
    OvSgEntityNode* pMirrored = MakeEntity(pDef);
    m_pWindow->m_uiFlags = 0x80;
    pMirrored->Render();
    EXPECT_NE(pMirrored->m_uiRenderFlags & OV_RNF_WINDOW_SHARE, 0u);
    // Earlier entries were made before the default state's flag was set, so only the newest is
    // looked at. 0x100000 is bit 20 with no other bit.
    EXPECT_EQ(Queue(RenderList_Default_Opaque).back()->m_uiFlags, 0x100000u);
    m_pWindow->m_uiFlags = 0;
    pMirrored->Render();
    EXPECT_EQ(pMirrored->m_uiRenderFlags & OV_RNF_WINDOW_SHARE, 0u);
}

TEST_F(EntityRenderTest, ShadowCastersHighAboveTheFocusAreLeftOutOfShadowMaps)
{
    FakeEntityShadows shadows;
    OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
    pDef->m_uiRenderFlags |= OV_DRNF_ALLOW_SHADOW_CAST;
    pDef->GetResource()->GetSection(0)->m_uiFlags = OV_SECTION_SHADOW_CASTER;
    // The two entities share a definition and differ in height alone, 20 against 5, so height
    // decides which one the shadow map leaves out.
    OvSgEntityNode* pHigh = MakeEntity(pDef, OvVector3(0, 20, 0));
    OvSgEntityNode* pLow = MakeEntity(pDef, OvVector3(0, 5, 0));
    m_pWindow->m_uiFlags = OV_WINDOW_SHADOW_MAP;
    shadows.m_fClipHeight = 10.0f;
    // The focus holds for the frame whose number it carries, which is the current one here. The
    // second half of the test sets that number one frame back.
    shadows.m_Focus = OvEntityShadowFocus{pLow, m_pClock->m_uiFrameCount, 2.0f};
    pHigh->Render();
    pLow->Render();
    EXPECT_EQ(m_SubmittedBy, std::vector<OvSgEntityNode*>{pLow});
    EXPECT_EQ(Queue(0).size(), 1u) << "the caster section reaches the list";

    shadows.m_Focus.m_uiFrame = m_pClock->m_uiFrameCount - 1;   // no focus this frame: no cut
    m_SubmittedBy.clear();
    pHigh->Render();
    EXPECT_EQ(m_SubmittedBy, std::vector<OvSgEntityNode*>{pHigh});
}

TEST_F(EntityRenderTest, TheShadowFocusHandsItsNormalisedSampleDirectionToTheShadowManager)
{
    // Held by pointer so that it can be removed in the middle of the test, which also uninstalls
    // the sampler.
    auto pVolume = std::make_unique<YVolume>([](float) { return true; });
    FakeEntityShadows shadows;
    OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
    OvSgEntityNode* pFocus = MakeEntity(pDef);
    pFocus->m_uiBaseFlags |= Bnf_RuntimeLit;
    shadows.m_Focus = OvEntityShadowFocus{pFocus, m_pClock->m_uiFrameCount, 0.0f};
    pFocus->Render();
    // The volume answers with (0, -2, 0), and dividing by its length of 2 gives -1.
    EXPECT_FLOAT_EQ(shadows.m_Direction.y, -1.0f);
    EXPECT_FLOAT_EQ(shadows.m_Direction.w, 0.0f);

    // Another entity with a sample leaves the direction alone; a proxy entity lends its sample.
    shadows.m_Direction = OvVector3();
    pVolume.reset();
    // No volume answers any more at this point, so a sample found on this entity must have come
    // from its proxy.
    OvSgEntityNode* pBorrower = MakeEntity(pDef);
    pBorrower->m_uiBaseFlags |= Bnf_RuntimeLit;
    pFocus->AddRef();
    pBorrower->SHLightingProxy = pFocus;
    pBorrower->Render();
    EXPECT_NE(pBorrower->m_ShLighting.m_uiFlags & OV_LIGHT_SAMPLE_FOUND, 0u);
    EXPECT_FLOAT_EQ(shadows.m_Direction.y, 0.0f);
}

TEST_F(EntityRenderTest, APotentiallyVisibleSetThatAnswersReplacesTheFrustumWalk)
{
    OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
    // One entry makes the array non-empty. It can be null because the gatherer installed below
    // never looks at the entries.
    pDef->m_PvsData.Append(static_cast<void*>(nullptr));
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    int iAnswer = 1;
    int iCalls = 0;
    // An answer of 1 means that the set has dealt with the entity, so the frustum walk is skipped;
    // 0 hands the decision back to the frustum. Both counters are captured by reference, so a
    // later change to iAnswer acts on the next render.
    OvSetPvsGatherer([&](OvResEntityBase* pFirst, OvSgEntityNode* pFor) {
        ++iCalls;
        EXPECT_EQ(pFirst, pDef->GetResource());
        EXPECT_EQ(pFor, pEntity);
        return iAnswer;
    });
    m_pPvs->m_uiBaseFlags &= ~Bnf_Enabled;
    pEntity->Render();
    EXPECT_EQ(iCalls, 0) << "gathering is off while the PVS manager is disabled";
    EXPECT_EQ(SubmittedCount(), 1u);
    m_pPvs->m_uiBaseFlags |= Bnf_Enabled;
    m_Submitted.clear();
    pEntity->Render();
    EXPECT_EQ(iCalls, 1);
    EXPECT_TRUE(m_Submitted.empty()) << "the set submitted what it saw";
    iAnswer = 0;
    // The list was cleared before the previous render and that one added nothing, so the single
    // submission comes from this call.
    pEntity->Render();
    EXPECT_EQ(SubmittedCount(), 1u) << "outside every cell the frustum decides";
    GrowArrayFree(&pDef->m_PvsData);
}

TEST_F(EntityRenderTest, DebugBoxesFollowTheOverlaysModeAndFilters)
{
    // 0 -> {1 -> 3, 2}; classes 0, 1, 1, 2.
    std::vector<OvTestSection> sections(4);
    sections[0].m_iFirstChild = 1;
    sections[1].m_iNextSibling = 2;
    sections[1].m_iFirstChild = 3;
    sections[1].m_uiClass = 1;
    sections[2].m_uiClass = 1;
    sections[3].m_uiClass = 2;
    OvSgEntityNode* pEntity = MakeEntity(MakeDefinition(sections));
    OvEntityOverlayStandIn& overlay = OvGetEntityOverlayStandIn();
    const uint32_t uiGrey = 0xFF808080u, uiDepth1 = 0xFF000080u, uiDepth2 = 0xFF001070u;  // blue 112, green 16
    // Mode -2 draws nothing and -1 draws one box in m_uiEntityBoxColour. The positive modes draw
    // section boxes depth first: mode 3 visits sections 0, 1, 3, 2, hence grey, depth 1, depth 2
    // and depth 1 again, while mode 1 yields two boxes.
    const struct
    {
        int32_t m_iMode, m_iClassFilter, m_iSectionFilter;
        std::vector<uint32_t> m_Colours;
    } cases[] = {
        {-2, -1, -1, {}},
        {-1, -1, -1, {0xFF123456u}},
        {3, -1, -1, {uiGrey, uiDepth1, uiDepth2, uiDepth1}},
        {1, -1, -1, {uiGrey, uiDepth1}},
        {3, -1, 2, {uiDepth1}},
        {3, 1, -1, {0xFF008000u, 0xFF008000u}},   // class colour of class 1
    };
    overlay.m_uiEntityBoxColour = 0xFF123456u;
    for (const auto& c : cases)
    {
        overlay.m_iEntityBoxMode = c.m_iMode;
        // A filter of -1 lets everything through. Section filter 2 leaves one box, still in the
        // colour of depth 1. Class filter 1 leaves sections 1 and 2 and colours them by class
        // instead of depth.
        overlay.m_iCullClassFilter = c.m_iClassFilter;
        overlay.m_iSectionFilter = c.m_iSectionFilter;
        overlay.m_DrawnBoxColours.clear();
        pEntity->Render();
        EXPECT_EQ(overlay.m_DrawnBoxColours, c.m_Colours) << c.m_iMode << " " << c.m_iClassFilter;
    }
}

namespace
{
// Joins the floats of the twelve shadow registers in ascending order, 48 when all are present. A
// register that the list lacks adds nothing, so an empty result means that none was set.
std::vector<float> ShadowRegisters(const OvShaderConstantList& list)
{
    std::vector<float> values;
    for (uint32_t r = OV_REG_SHADOW; r < OV_REG_SHADOW + 12; ++r)
    {
        const std::vector<float> one = Register(list, r);
        values.insert(values.end(), one.begin(), one.end());
    }
    return values;
}
}  // namespace

TEST_F(EntityRenderTest, ReceiversTakeTheLiveShadowManagersCascadeMatrices)
{
    OvDefEntityNode* pDef = MakeDefinition({Leaf(0)});
    pDef->m_uiRenderFlags |= OV_DRNF_ALLOW_SHADOW_RECEIVE;
    OvSgEntityNode* pEntity = MakeEntity(pDef, OvVector3(1, 2, 3));
    OvMatrix44 aLive[OV_ENTITY_SHADOW_RECEIVER_MATRICES];
    // Each matrix gets its own x, 0.5, 1.5 and 2.5, so two matrices in the wrong order would show
    // in the comparison.
    for (uint32_t k = 0; k < OV_ENTITY_SHADOW_RECEIVER_MATRICES; ++k)
        aLive[k].SetTranslation(OvVector3(float(k) + 0.5f, -2.0f, 7.0f));

    // Without a shadow manager nothing is received.
    pEntity->Render();
    EXPECT_EQ(pEntity->m_aConstantSets[0].m_uiFlags & OV_CONSTANTS_SHADOW_RECEIVER, 0u);
    EXPECT_TRUE(ShadowRegisters(pEntity->m_aListB[0]).empty());

    // Registers 30, 34 and 38: the receiver's world matrix times each live cascade matrix.
    std::vector<float> expected;
    for (uint32_t k = 0; k < OV_ENTITY_SHADOW_RECEIVER_MATRICES; ++k)
    {
        // The order of the factors matters: the world matrix stands on the left. The 16 floats of
        // a product fill four registers, which is why the three products start four registers
        // apart.
        const OvMatrix44 product = pEntity->WorldMatrix() * aLive[k];
        expected.insert(expected.end(), &product.m[0][0], &product.m[0][0] + 16);
    }
    // Created only now, so the render above ran without a shadow manager.
    FakeEntityShadows shadows;
    for (uint32_t k = 0; k < OV_ENTITY_SHADOW_RECEIVER_MATRICES; ++k)
        shadows.m_aMatrices[k] = aLive[k];
    // The constants of this frame were already built without shadows, and the entity would keep
    // them if the count stayed the same.
    m_pClock->m_uiFrameCount++;
    pEntity->Render();
    EXPECT_EQ(ShadowRegisters(pEntity->m_aListB[0]), expected);
    EXPECT_NE(pEntity->m_aConstantSets[0].m_uiFlags & OV_CONSTANTS_SHADOW_RECEIVER, 0u);

    // The live manager without a map turns receiving off.
    shadows.m_bMap = false;
    m_pClock->m_uiFrameCount++;
    pEntity->Render();
    EXPECT_EQ(pEntity->m_aConstantSets[0].m_uiFlags & OV_CONSTANTS_SHADOW_RECEIVER, 0u);
    EXPECT_TRUE(ShadowRegisters(pEntity->m_aListB[0]).empty());
}
