/*
 * Runs SelectEntityLights on a small entity and checks which lights it picks and what it writes
 * for the shaders. Lights pushed on the runtime stack become candidates that are filtered by
 * permission and reach, sorted by score and written as eight-float records, while mood lights and
 * the entity's sampled block feed the spherical harmonics. The results are read from the entity's
 * vertex and pixel constant lists and from a packed flags word. The light stacks and those lists
 * keep their contents between selections, so tests that select repeatedly reset what they read.
 * The sort and the harmonic projection are also checked alone against independent references.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "OvLightTestFixture.h"

namespace
{
constexpr uint32_t kDirectional = LightType_Directional;
constexpr uint32_t kPoint = LightType_Point;
constexpr uint32_t kSpot = LightType_Spot;

// The floats of the registers of a list, by register number.
std::vector<float> Registers(const OvShaderConstantList& list, uint32_t uiFirst, uint32_t uiCount)
{
    // Records are copied in list order, so a later record for the same register overwrites an
    // earlier one. The result is empty when no register in the range is present.
    std::vector<float> out;
    for (const FrameLinkRecord* p = list.m_pHead; p; p = p->m_pNext)
    {
        for (uint32_t r = 0; r < p->m_uiRegisterCount; ++r)
        {
            const uint32_t uiRegister = p->m_uiFirstRegister + r;
            if (uiRegister >= uiFirst && uiRegister < uiFirst + uiCount)
            {
                // The output grows just far enough to hold this register, and gaps below it are
                // filled with zeros. With uiFirst 10, register 12 makes it 12 floats long and
                // fills floats 8 to 11.
                if (out.size() < size_t(uiRegister - uiFirst + 1) * 4)
                    out.resize(size_t(uiRegister - uiFirst + 1) * 4);
                std::copy(p->m_pfData + 4 * r, p->m_pfData + 4 * r + 4, out.begin() + 4 * (uiRegister - uiFirst));
            }
        }
    }
    return out;
}

// Both light slots holding the black directional light that stands for "no light".
const std::vector<float> kNoLights = {0, 0, 0, 0, 0, 0, 1, -1000000.0f, 0, 0, 0, 0, 0, 0, 1, -1000000.0f};

// Extracts one of the five-bit counters in the flags word. Shift 0 counts directional lights, 5
// points, 10 spots, and 20 the lights written to the vertex slots. One directional and one point
// light, both written, set these fields to 1 + (1 << 5) + (2 << 20) = 0x200021.
uint32_t Field(uint32_t uiFlags, uint32_t uiShift)
{
    return (uiFlags >> uiShift) & 0x1Fu;
}
}  // namespace

// Gives each test a runtime-lit entity of radius 1 at the origin and short accessors for buffer 0,
// the one that Select fills. In the pixel list register 3 is the ambient colour, 4 to 7 the two
// light records, 12 to 18 the packed harmonics and 20 to 22 the spot data. The vertex list has the
// light records at 10 to 13.
class LightSelectionTest : public OvLightTest
{
protected:
    void SetUp() override
    {
        OvLightTest::SetUp();
        // An entity whose bounding sphere has radius 1 around the origin.
        m_pEntity = MakeEntity(MakeDefinition({}, OvVector3(-1, 0, 0), OvVector3(1, 0, 0)));
        m_pEntity->m_uiBaseFlags |= Bnf_RuntimeLit;
    }

    void Select() { SelectEntityLights(*m_pLights, m_pEntity, 0); }
    const OvShaderConstantList& Pixel() const { return m_pEntity->m_aConstantSets[0].m_ListA; }
    const OvShaderConstantList& Vertex() const { return m_pEntity->m_aListB[0]; }
    uint32_t Flags() const { return m_pEntity->m_aConstantSets[0].m_uiFlags; }
    void Push(OvSgLightNode* pLight) { OvLightManager::GetRuntimeLightStack().Push(pLight); }
    void PushMood(OvSgLightNode* pLight) { OvLightManager::GetMoodLightStack().Push(pLight); }
    // The vertex records' colours, in written order.
    std::vector<float> WrittenRed() const
    {
        const std::vector<float> v = Registers(Vertex(), 10, 4);
        std::vector<float> reds;
        // Both slots are filled even when fewer lights were chosen, so the count in the flags
        // decides how many reds are real. Without it an unused slot would add a red of 0.
        const size_t uiWritten = (Flags() >> 20) & 0x1Fu;
        for (size_t i = 0; i < v.size() && i / 8 < uiWritten; i += 8)
            reds.push_back(v[i]);
        return reds;
    }

    OvSgEntityNode* m_pEntity = nullptr;
};

TEST_F(LightSelectionTest, TheEntityBoxIsTheExpectedSphere)
{
    OvBoundingBox box;
    m_pEntity->GetBoundingBox(box);
    EXPECT_EQ(box.vMin2.x, -1.0f);
    EXPECT_EQ(box.vMax2.x, 1.0f);
}

TEST_F(LightSelectionTest, RenderFlagBit13TakesOnlyAmbientAndTheSampledBlock)
{
    Push(MakeRuntimeLight(kPoint, OvVector3(0.5f, 0, 0)));
    PushMood(MakeLight(MakeLightDef(kDirectional | OV_LIGHT_MOOD_ENTITY)));
    // The point light lies inside the entity's sphere and would otherwise be chosen, so its
    // absence below is due to this flag alone.
    m_pEntity->m_uiRenderFlags |= OV_RNF_NO_DYNAMIC_LIGHTS;
    Select();
    EXPECT_EQ(OvTestRegisterBlocks(Pixel()), (std::vector<OvTestRegisterBlock>{{3, 1}, {4, 4}}));
    EXPECT_EQ(Registers(Pixel(), 3, 1), (std::vector<float>{0, 0, 0, 1.0f}));
    EXPECT_EQ(Registers(Vertex(), 10, 4), kNoLights) << "both light slots carry no light";
    EXPECT_EQ(Flags(), 0u);

    // This clears the pixel list and the flags but not the vertex list, which is not read again in
    // this test.
    m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
    m_pEntity->m_ShLighting.m_uiFlags = OV_LIGHT_SAMPLE_VALID;
    m_pEntity->m_ShLighting.m_aCoefficients[3] = OvVector4(2, 3, 4, 5);
    Select();
    EXPECT_EQ(OvTestRegisterBlocks(Pixel()), (std::vector<OvTestRegisterBlock>{{12, 7}, {3, 1}, {4, 4}}));
    EXPECT_EQ(Registers(Pixel(), 12, 1)[0], 2.0f) << "c3 red leads the packed red register";
    EXPECT_EQ(Flags(), 1u << 28);
}

TEST_F(LightSelectionTest, CandidatesAreOrderedByScoreStablyAndSpotsAreLimitedToTwo)
{
    // m_Positions[i] places m_Lights[i], so the two vectors must have the same length.
    struct Case
    {
        const char* m_pcName;
        std::vector<std::pair<uint32_t, OvVector4>> m_Lights;  // type, colour; placed at x = 2
        std::vector<OvVector3> m_Positions;
        std::vector<float> m_ExpectedReds;
        uint32_t m_uiDirectional, m_uiPoint, m_uiSpot;
    };
    // Records are written in ascending order of score. The equal-score case swaps red and green
    // between two lights at the same distance, which leaves the score the same. In the spot case
    // the light at x = 500 is out of reach but still uses one of the two spot places, so the one
    // at x = 3 is passed over although it is near.
    const Case cases[] = {
        {"point then directional: the directional goes first",
         {{kPoint, OvVector4(0.5f, 0, 0, 1)}, {kDirectional, OvVector4(0.25f, 0, 0, 1)}},
         {OvVector3(2, 0, 0), OvVector3()},
         {0.25f, 0.5f},
         1, 1, 0},
        {"brighter point at the same distance is written second",
         {{kPoint, OvVector4(0.9f, 0.9f, 0.9f, 1)}, {kPoint, OvVector4(0.3f, 0.3f, 0.3f, 1)}},
         {OvVector3(2, 0, 0), OvVector3(-2, 0, 0)},
         {0.3f, 0.9f},
         0, 2, 0},
        {"equal scores keep stack order",
         {{kPoint, OvVector4(0.6f, 0.3f, 0, 1)}, {kPoint, OvVector4(0.3f, 0.6f, 0, 1)}},
         {OvVector3(0, 2, 0), OvVector3(0, -2, 0)},
         {0.6f, 0.3f},
         0, 2, 0},
        {"the third spot is never a candidate, even after one out of range",
         {{kSpot, OvVector4(0.1f, 0, 0, 1)}, {kSpot, OvVector4(0.2f, 0, 0, 1)}, {kSpot, OvVector4(0.3f, 0, 0, 1)}},
         {OvVector3(500, 0, 0), OvVector3(2, 0, 0), OvVector3(3, 0, 0)},
         {0.2f},
         0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        // The stack is shared and the constant lists grow with each selection, so lights or
        // records from the case before would mix with this one.
        OvGetLightStacks() = OvLightStacks();
        m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
        m_pEntity->m_aListB[0] = OvShaderConstantList{nullptr, nullptr};
        for (size_t i = 0; i < c.m_Lights.size(); ++i)
            Push(MakeRuntimeLight(c.m_Lights[i].first, c.m_Positions[i], c.m_Lights[i].second));
        Select();
        EXPECT_EQ(WrittenRed(), c.m_ExpectedReds);
        EXPECT_EQ(Field(Flags(), 0), c.m_uiDirectional);
        EXPECT_EQ(Field(Flags(), 5), c.m_uiPoint);
        EXPECT_EQ(Field(Flags(), 10), c.m_uiSpot);
        EXPECT_EQ(Field(Flags(), 20), c.m_ExpectedReds.size());
        EXPECT_EQ(m_pEntity->m_State.m_uiLighting, Flags()) << "the influencing-lights word copies the flags";
    }
}

TEST_F(LightSelectionTest, TheCandidateTableAndTheVertexLightLimitBoundWhatIsWritten)
{
    std::vector<OvSgLightNode*> lights;
    for (int i = 0; i < 60; ++i)
    {
        lights.push_back(MakeRuntimeLight(kPoint, OvVector3(0, 0, 0.01f * float(i + 1))));
        Push(lights.back());
    }
    struct Case
    {
        uint32_t m_uiMax;
        uint32_t m_uiWritten;
    };
    // A limit of 8 still gives 2 because there are two vertex slots. The limits 1 and 0 are below
    // that and take effect themselves.
    for (const Case& c : {Case{8, 2}, Case{1, 1}, Case{0, 0}})
    {
        SCOPED_TRACE(c.m_uiMax);
        m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
        m_pEntity->m_aListB[0] = OvShaderConstantList{nullptr, nullptr};
        m_pLights->m_uiMaxDynamicVertexLightsPerEntity = c.m_uiMax;
        Select();
        EXPECT_EQ(Field(Flags(), 20), c.m_uiWritten);
        // The count ends up as the number of lights written, not the number that entered the
        // table.
        EXPECT_EQ(m_pLights->CandidateCount, c.m_uiWritten);
        const std::vector<float> records = Registers(Vertex(), 10, 4);
        ASSERT_EQ(records.size(), 16u) << "both slots are always written";
        for (uint32_t j = 0; j < 2; ++j)
            EXPECT_EQ(records[8 * j] != 0.0f, j < c.m_uiWritten) << "slot " << j;
    }
    // The 50th light is marked with the entity and the 51st is not, which places the table's end
    // at 50 entries. The marks are not cleared between the passes above.
    EXPECT_EQ(lights[49]->m_pLastLitEntity, m_pEntity);
    EXPECT_EQ(lights[50]->m_pLastLitEntity, nullptr) << "the 51st light found the table full";
}

TEST_F(LightSelectionTest, APointLightAtTheReachStaysAndJustBeyondIsDropped)
{
    // Entity radius 1 + light radius 3: the reach is 4.
    OvSgLightNode* pAt = MakeRuntimeLight(kPoint, OvVector3(4, 0, 0), OvVector4(1, 1, 1, 1), 3.0f);
    OvSgLightNode* pBeyond = MakeRuntimeLight(kPoint, OvVector3(4.001f, 0, 0), OvVector4(1, 1, 1, 1), 3.0f);
    Push(pAt);
    Push(pBeyond);
    Select();
    EXPECT_EQ(Field(Flags(), 20), 1u);
    // A distance equal to the reach still counts as inside, and 4 / 4 gives a normalised distance
    // of exactly 1.
    EXPECT_EQ(m_pLights->SelectedLights[0]->m_pLight, pAt);
    EXPECT_EQ(m_pLights->SelectedLights[0]->m_fNormalisedDistance, 1.0f);
}

TEST_F(LightSelectionTest, RecordsCarryDirectionsPositionsAndSpotCones)
{
    // A directional light with w 0 in its axis row, and a spot with equal zero cones.
    OvSgLightNode* pSun = MakeRuntimeLight(kDirectional, OvVector3(), OvVector4(0.5f, 0.25f, 0.125f, 1), 10.0f,
                                           OvVector3(0, -1, 0));
    OvDefLightNode* pSpotDef = MakeLightDef(kSpot | OV_LIGHT_ALLOW_RUNTIME_ENTITY, OvVector4(1, 0, 0, 1), 8.0f);
    pSpotDef->m_fInnerConeAngle = pSpotDef->m_fOuterConeAngle = 0.0f;
    OvSgLightNode* pSpot = MakeLight(pSpotDef, OvVector3(0, 3, 0), OvVector3(0, -1, 0));
    Push(pSun);
    Push(pSpot);
    Select();
    // Each record is a colour with w 0, then a vector with one more number. The directional light
    // stores its direction and -1000000, while the spot stores its position and the inverse of its
    // radius, 1 / 8 = 0.125.
    const std::vector<float> expected = {0.5f, 0.25f, 0.125f, 0, 0, -1, 0, -1000000.0f,  //
                                         1, 0, 0, 0, 0, 3, 0, 0.125f};
    EXPECT_EQ(Registers(Vertex(), 10, 4), expected);
    EXPECT_EQ(Registers(Pixel(), 4, 4), expected) << "the pixel list carries the same records";
    const std::vector<float> spot = Registers(Pixel(), 20, 3);
    ASSERT_EQ(spot.size(), 12u);
    EXPECT_EQ(spot[1], -1.0f);
    // Floats 8 and 9 are the first two of register 22. With both cone angles at zero they must
    // still come out as plain ones.
    EXPECT_EQ(spot[8], 1.0f);
    EXPECT_EQ(spot[9], 1.0f);
    EXPECT_EQ(Field(Flags(), 0), 1u);
    EXPECT_EQ(Field(Flags(), 10), 1u);
    // Registers 20 to 22 are written here because a spot was chosen; selections without one leave
    // this block out.
    EXPECT_EQ(OvTestRegisterBlocks(Pixel()),
              (std::vector<OvTestRegisterBlock>{{3, 1}, {4, 4}, {20, 3}}));
    EXPECT_EQ(OvTestRegisterBlocks(Vertex()), (std::vector<OvTestRegisterBlock>{{10, 4}}));
}

TEST_F(LightSelectionTest, AmbientLightsOnlyAddToTheAmbientConstant)
{
    Push(MakeRuntimeLight(LightType_Ambient, OvVector3(), OvVector4(0.2f, 0.3f, 0.4f, 1)));
    Push(MakeRuntimeLight(LightType_Ambient, OvVector3(), OvVector4(0.1f, 0.1f, 0.1f, 1)));
    m_pEntity->m_AmbientMultiplier = OvVector4(2, 1, 0.5f, 1);
    m_pEntity->m_State.m_uiLighting = 0x55u;
    Select();
    const std::vector<float> ambient = Registers(Pixel(), 3, 1);
    ASSERT_EQ(ambient.size(), 4u);
    // The two lights add up to (0.3, 0.4, 0.5), and the entity's multiplier (2, 1, 0.5) turns that
    // into (0.6, 0.4, 0.25).
    EXPECT_FLOAT_EQ(ambient[0], 0.6f);
    EXPECT_FLOAT_EQ(ambient[1], 0.4f);
    EXPECT_FLOAT_EQ(ambient[2], 0.25f);
    EXPECT_EQ(ambient[3], 1.0f);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(m_pEntity->m_State.m_uiLighting, 0x55u) << "without candidates the word keeps its value";
}

// The light registers are shared by every draw: an entity that chooses no light must overwrite them, or it
// is drawn with the lights of the entity drawn before it.
TEST_F(LightSelectionTest, AnEntityOutOfRangeCarriesNoLightOfTheEntityBefore)
{
    // This entity is centred at x = 100 with radius 1, so the light at 0.5 with radius 3 is far
    // beyond the reach of 4.
    OvSgEntityNode* pFar = MakeEntity(MakeDefinition({}, OvVector3(99, 0, 0), OvVector3(101, 0, 0)));
    pFar->m_uiBaseFlags |= Bnf_RuntimeLit;
    Push(MakeRuntimeLight(kPoint, OvVector3(0.5f, 0, 0), OvVector4(1, 0.5f, 0.25f, 1), 3.0f));
    Select();
    ASSERT_EQ(Field(Flags(), 20), 1u);
    EXPECT_EQ(Registers(Vertex(), 10, 1), (std::vector<float>{1, 0.5f, 0.25f, 0}));

    SelectEntityLights(*m_pLights, pFar, 0);
    EXPECT_EQ(pFar->m_aConstantSets[0].m_uiFlags, 0u);
    EXPECT_EQ(Registers(pFar->m_aListB[0], 10, 4), kNoLights);
    EXPECT_EQ(Registers(pFar->m_aConstantSets[0].m_ListA, 4, 4), kNoLights);
}

TEST_F(LightSelectionTest, ADegenerateBoxWritesNothing)
{
    // Equal corners give a sphere of radius 0. Unlike an entity that is merely out of range, which
    // gets two black records, this one gets no records, even with a light at the same point.
    OvSgEntityNode* pFlat = MakeEntity(MakeDefinition({}, OvVector3(1, 1, 1), OvVector3(1, 1, 1)));
    Push(MakeRuntimeLight(kPoint, OvVector3(1, 1, 1)));
    SelectEntityLights(*m_pLights, pFlat, 0);
    EXPECT_EQ(pFlat->m_aConstantSets[0].m_ListA.m_pHead, nullptr);
    EXPECT_EQ(pFlat->m_aListB[0].m_pHead, nullptr);
    EXPECT_EQ(pFlat->m_aConstantSets[0].m_uiFlags, 0u);
}

TEST_F(LightSelectionTest, PermissionsFollowTheAreaFlagAndTheExclusionBits)
{
    struct Case
    {
        uint32_t m_uiFlags;
        bool m_bAreaEntity;
        uint32_t m_uiWritten;
    };
    // Bnf_NoLightSample on the entity decides which permission is looked at: the area flag when it
    // is set, the entity flag when it is not. Bits 17 and 18 each shut the light out even though
    // the entity permission is present.
    const Case cases[] = {
        {OV_LIGHT_ALLOW_RUNTIME_ENTITY, false, 1},
        {OV_LIGHT_ALLOW_RUNTIME_ENTITY, true, 0},
        {OV_LIGHT_ALLOW_RUNTIME_AREA, true, 1},
        {OV_LIGHT_ALLOW_RUNTIME_AREA, false, 0},
        {OV_LIGHT_ALLOW_RUNTIME_ENTITY | (1u << 17), false, 0},
        {OV_LIGHT_ALLOW_RUNTIME_ENTITY | (1u << 18), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_uiFlags);
        OvGetLightStacks() = OvLightStacks();
        m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
        // Replaces this one bit and leaves the others, so the entity stays marked as runtime lit.
        m_pEntity->m_uiBaseFlags = (m_pEntity->m_uiBaseFlags & ~Bnf_NoLightSample) |
                                   (c.m_bAreaEntity ? Bnf_NoLightSample : 0u);
        Push(MakeLight(MakeLightDef(kPoint | c.m_uiFlags), OvVector3(1, 0, 0)));
        Select();
        EXPECT_EQ(Field(Flags(), 20), c.m_uiWritten);
    }
}

TEST_F(LightSelectionTest, TheMergeSortMatchesAStableSort)
{
    std::mt19937 random(7);
    for (int iRound = 0; iRound < 40; ++iRound)
    {
        const uint32_t uiCount = 1 + random() % 50;
        LightCandidate records[50];
        std::vector<std::pair<float, int>> reference;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            // With six possible scores and up to 50 records, ties are frequent, so a sort that is
            // not stable would show up as a wrong order.
            records[i].m_fScore = float(random() % 6) * 10000.0f;
            records[i].m_pNext = i + 1 < uiCount ? &records[i + 1] : nullptr;
            reference.emplace_back(records[i].m_fScore, int(i));
        }
        std::stable_sort(reference.begin(), reference.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int> order;
        for (LightCandidate* p = SortLightCandidates(&records[0]); p; p = p->m_pNext)
            order.push_back(int(p - records));
        // The sort relinks the records without moving them, so subtracting the array's start gives
        // the original index. The length must match before the loop below indexes both sequences.
        ASSERT_EQ(order.size(), uiCount);
        for (uint32_t i = 0; i < uiCount; ++i)
            EXPECT_EQ(order[i], reference[i].second) << "round " << iRound << " place " << i;
    }
}

TEST_F(LightSelectionTest, MoodLightsAndTheSampledBlockFormTheShSum)
{
    m_pLights->SetShLightScale(2.0f);
    // A directional mood light weighs 1, a point at distance 2 with reach 1 + 3 weighs 1/2 - 1/4.
    OvSgLightNode* pSun = MakeLight(MakeLightDef(kDirectional | OV_LIGHT_MOOD_ENTITY, OvVector4(0.5f, 0.5f, 0.5f, 1)),
                                    OvVector3(), OvVector3(0, 1, 0));
    OvSgLightNode* pLamp =
        MakeLight(MakeLightDef(kPoint | OV_LIGHT_MOOD_AREA, OvVector4(1, 0, 0, 1), 3.0f), OvVector3(2, 0, 0));
    OvSgLightNode* pFar =
        MakeLight(MakeLightDef(kPoint | OV_LIGHT_MOOD_AREA, OvVector4(1, 1, 1, 1), 3.0f), OvVector3(9, 0, 0));
    for (OvSgLightNode* p : {pSun, pLamp, pFar})
        PushMood(p);
    LightSampleBlock expected;
    // The sun's colour 0.5 times scale 2 gives 1, and its alpha 1 gives 2. The lamp's weight of
    // 1/4 times 2 gives 0.5, and its direction runs from the entity towards the lamp. The light at
    // distance 9 is outside its reach of 4 and adds nothing.
    AddLightToSh(expected, OvVector3(0, 1, 0), OvVector4(1, 1, 1, 2));
    AddLightToSh(expected, OvVector3(1, 0, 0), OvVector4(0.5f, 0, 0, 0.5f));
    Select();
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FLOAT_EQ(m_pLights->ShAccumulator.m_aCoefficients[i].x, expected.m_aCoefficients[i].x) << i;
        EXPECT_FLOAT_EQ(m_pLights->ShAccumulator.m_aCoefficients[i].y, expected.m_aCoefficients[i].y) << i;
    }
    // Seven registers of four floats each make 28.
    float afPacked[28];
    PackShLightingConstants(expected, afPacked);
    const std::vector<float> sh = Registers(Pixel(), 12, 7);
    ASSERT_EQ(sh.size(), 28u);
    for (int i = 0; i < 28; ++i)
        EXPECT_FLOAT_EQ(sh[i], afPacked[i]) << i;
    EXPECT_EQ(Flags() & (1u << 28), 1u << 28);

    // Switched off, SH comes back on as soon as an entity has a sampled block.
    m_pLights->m_uiEnableSphericalHarmonics = 0;
    m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
    Select();
    EXPECT_EQ(OvTestRegisterBlocks(Pixel()), (std::vector<OvTestRegisterBlock>{{3, 1}, {4, 4}}));
    m_pEntity->m_ShLighting.m_uiFlags = OV_LIGHT_SAMPLE_VALID;
    Select();
    EXPECT_EQ(m_pLights->m_uiEnableSphericalHarmonics, 1u);
}

TEST_F(LightSelectionTest, InViewerModeTheDefaultLightStandsAtTheActiveCamera)
{
    ASSERT_EQ(m_pLights->CreateRuntimeData(), 1);
    OvTestPlaneCamera* pCamera = MakeCamera();
    pCamera->WorldMatrix().SetTranslation(OvVector3(5, 6, 7));
    // This reference is given back by the Release at the end of the test.
    pCamera->AddRef();
    m_pCameras->m_pActiveCamera = pCamera;

    // Without viewer mode the light exists and stays off.
    Select();
    EXPECT_EQ(Field(Flags(), 20), 0u);

    m_pLights->m_bViewerOrTool = 1;
    m_pLights->DefaultLightOff = 0;
    m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
    Select();
    EXPECT_EQ(Field(Flags(), 5), 1u);
    // The vertex list was not reset, so it also holds the black records of the first selection.
    // Registers lets the later records win, and floats 4 to 6 are then the position of the camera.
    const std::vector<float> record = Registers(Vertex(), 10, 2);
    ASSERT_EQ(record.size(), 8u);
    EXPECT_EQ(record[4], 5.0f);
    EXPECT_EQ(record[5], 6.0f);
    EXPECT_EQ(record[6], 7.0f);
    EXPECT_EQ(OvLightManager::GetRuntimeLightStack().End(), 1u) << "the enclosing render node pops it";

    // An entity with its own sampled block is not lit by it.
    OvGetLightStacks() = OvLightStacks();
    m_pEntity->m_aConstantSets[0] = OvEntityConstantSet();
    m_pEntity->m_ShLighting.m_uiFlags = OV_LIGHT_SAMPLE_VALID;
    Select();
    EXPECT_EQ(Field(Flags(), 20), 0u);
    // The manager's pointer is cleared before the release, so it cannot be left pointing at a
    // camera that is gone.
    m_pCameras->m_pActiveCamera = nullptr;
    OvNodeBase::Release(pCamera);
}

// --- Spherical harmonics ------------------------------------------------------------------

namespace
{
double Factorial(int n)
{
    return n <= 1 ? 1.0 : n * Factorial(n - 1);
}

// The squared normalisation of the real SH basis function (l, m), and the
// clamped-cosine convolution weight of band l: the irradiance of one direction.
double BasisWeight(int l, int m)
{
    const double kPi = 3.14159265358979323846;
    const double k2 = (2 * l + 1) / (4 * kPi) * Factorial(l - std::abs(m)) / Factorial(l + std::abs(m)) *
                      (m != 0 ? 2.0 : 1.0);
    // These are the weights for bands 0 to 2, so l must not exceed 2. For l = 0 and m = 0 the
    // result is 1 / (4 pi) * pi * 16 / 17 = 4 / 17, about 0.235.
    const double a[3] = {kPi, 2 * kPi / 3, kPi / 4};
    // The engine scales the whole set by 16/17.
    return k2 * a[l] * 16.0 / 17.0;
}
}  // namespace

TEST(LightShTest, AddLightToShMatchesTheOrderTwoIrradianceBasis)
{
    // All three directions have unit length, as the basis requires. The last one has no zero
    // component, so all nine coefficients depend on it, and its negative y also tests the signs.
    const OvVector3 dirs[] = {OvVector3(0, 0, 1), OvVector3(0.6f, 0.8f, 0), OvVector3(0.48f, -0.6f, 0.64f)};
    for (const OvVector3& d : dirs)
    {
        LightSampleBlock block;
        // The colour channels differ so that a swapped or shared channel would be noticed.
        AddLightToSh(block, d, OvVector4(1.0f, 2.0f, 0.5f, 1.0f));
        EXPECT_EQ(block.m_uiFlags & OV_LIGHT_SAMPLE_VALID, OV_LIGHT_SAMPLE_VALID);
        const double x = d.x, y = d.y, z = d.z;
        // Each basis function is K * P_l^|m| * (its angle factor); in Cartesian form
        // P11 -> x or y, P21 = 3 xz or 3 yz, P22 = 3 (x^2 - y^2) or 6 xy, and
        // P20 = (3z^2 - 1) / 2, of which the engine keeps the 3z^2 part.
        const double expected[9] = {BasisWeight(0, 0),
                                    BasisWeight(1, 1) * y,
                                    BasisWeight(1, 0) * z,
                                    BasisWeight(1, 1) * x,
                                    BasisWeight(2, 2) * 36 * x * y,
                                    BasisWeight(2, 1) * 9 * y * z,
                                    BasisWeight(2, 0) * 3 * z * z / 4,
                                    BasisWeight(2, 1) * 9 * x * z,
                                    BasisWeight(2, 2) * 9 * (x * x - y * y)};
        // In the irradiance sum a basis function appears once for the light's direction and once
        // for the receiving one, so its constants are squared: 6 xy gives 36 and 3 xz gives 9. The
        // tolerance for y is doubled along with its colour value of 2.
        for (int i = 0; i < 9; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(block.m_aCoefficients[i].x, expected[i] * 1.0, 2e-6);
            EXPECT_NEAR(block.m_aCoefficients[i].y, expected[i] * 2.0, 4e-6);
            EXPECT_NEAR(block.m_aCoefficients[i].z, expected[i] * 0.5, 2e-6);
            EXPECT_NEAR(block.m_aCoefficients[i].w, expected[i] * 1.0, 2e-6);
        }
    }
}
