// The sneaking radar: its class records and attributes, and what one render
// submits to the debug-draw manager for the foes and vines around a sneaking
// player: sizes and alphas by distance and alert, placement on the ring,
// the six vertices, colours, who is drawn at all, and which copy of the world
// matrices each position comes from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvHudRadarTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"

namespace
{
// Walks the whole class list instead of stopping at the first hit, so the count also exposes two
// classes registered under one id. With several matches the last one in list order is returned;
// with none the result is null and the count 0.
OV_RTTI* FindRecordById(OvClassId cId, int* piMatches)
{
    OV_RTTI* pFound = nullptr;
    *piMatches = 0;
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        if (pRecord->GetClassId() == cId)
        {
            pFound = pRecord;
            ++*piMatches;
        }
    return pFound;
}
}  // namespace

// Checks the registration of both classes first, then holds the definition's attribute list
// against a table of names, defaults and limits. The table, the field addresses and the attribute
// children are matched by index, so a new or moved attribute has to change in all three places.
TEST_F(HudRadarTest, BothRecordsResolveByIdWithTheirParentsIconAndTheThirteenAttributes)
{
    struct Row
    {
        const char* pcId;
        OvClassId cId;
        OV_RTTI* pRecord;
        const char* pcParent;
    };
    // The two ids differ only in the case of their last letter, so a lookup that ignored case
    // would find two matches for each and fail the count below.
    for (const Row& row : {Row{"OAHR", OvMakeClassId("OAHR"), &OvDefHudRadar::s_Rtti, "OvDefNode"},
                           Row{"OAHr", OvMakeClassId("OAHr"), &OvSgHudRadar::s_Rtti, "OvSgNode"}})
    {
        SCOPED_TRACE(row.pcId);
        int iMatches = 0;
        EXPECT_EQ(FindRecordById(row.cId, &iMatches), row.pRecord);
        EXPECT_EQ(iMatches, 1);
        // Stops the test here on a missing parent, because the next line reads the parent's name.
        ASSERT_NE(row.pRecord->GetParent(), nullptr);
        EXPECT_STREQ(row.pRecord->GetParent()->GetName(), row.pcParent);
        EXPECT_STREQ(row.pRecord->m_pcIcon, "Icons/OvActorNode.bmp");
        EXPECT_EQ(row.pRecord->GetManagerSlot(), &g_pAdventureGameManagerSlot);
    }
    EXPECT_TRUE(OV_RTTI::IsKindOf(&OvSgHudRadar::s_Rtti, &OvSgNode::s_Rtti));
    // The scene node publishes no attributes of its own; the tuning values belong to the
    // definition.
    EXPECT_EQ(OvSgHudRadar::s_Rtti.m_RootAttribute.GetChildCount(), 0);

    // One expected attribute. For a flag, fDefault holds 0 or 1 and the two limits are unused, as
    // the loop skips them.
    struct Attribute
    {
        const char* pcName;
        float fDefault;
        bool bFlag;
        float fMin, fMax;
    };
    const Attribute expected[] = {
        {"RangeInner", 4.0f, false, 0.1f, 10000.0f},       {"RangeOutter", 40.0f, false, 0.1f, 10000.0f},
        {"ScaleWithDist", 1.0f, true, 0, 0},               {"DotSizeMin", 24.0f, false, 0.1f, 1000.0f},
        {"DotSizeMax", 96.0f, false, 0.1f, 1000.0f},       {"FadeWithDist", 1.0f, true, 0, 0},
        {"AlphaMul", 0.66f, false, 0.0f, 1.0f},            {"AlphaMin", 0.06125f, false, 0.01f, 1.0f},
        {"AlphaMax", 0.9f, false, 0.01f, 1.0f},            {"AlertScaleBoost", 0.25f, false, 0.0f, 1.0f},
        {"DotDrawTopHeight", 1.0f, false, -2.0f, 2.0f},    {"DotDrawCentreHeight", 0.0f, false, -2.0f, 2.0f},
        {"DotDrawBtmHeight", -2.0f, false, -2.0f, 2.0f},
    };
    OvAttribute& rRoot = OvDefHudRadar::s_Rtti.m_RootAttribute;
    // Fatal on purpose: the loop below indexes the children and both arrays up to 12, so a wrong
    // count must not reach it.
    ASSERT_EQ(rRoot.GetChildCount(), 13);
    OvDefHudRadar fresh;
    fresh.m_uiExtFlags |= Bnf_Static;
    // Addresses in the same order as the expected table. They are untyped because the flags are
    // 32-bit integers and the rest are floats; bFlag decides which cast is used to read them.
    const void* apFields[] = {&fresh.m_fRangeInner,        &fresh.m_fRangeOutter,       &fresh.m_bScaleWithDist,
                              &fresh.m_fDotSizeMin,        &fresh.m_fDotSizeMax,        &fresh.m_bFadeWithDist,
                              &fresh.m_fAlphaMul,          &fresh.m_fAlphaMin,          &fresh.m_fAlphaMax,
                              &fresh.m_fAlertScaleBoost,   &fresh.m_fDotDrawTopHeight,  &fresh.m_fDotDrawCentreHeight,
                              &fresh.m_fDotDrawBtmHeight};
    for (int i = 0; i < 13; ++i)
    {
        const Attribute& a = expected[i];
        const OvAttribute* pAttribute = rRoot.GetChild(i);
        SCOPED_TRACE(a.pcName);
        EXPECT_STREQ(pAttribute->m_Name.GetCString(), a.pcName);
        if (a.bFlag)
        {
            EXPECT_EQ(*static_cast<const uint32_t*>(apFields[i]), uint32_t(a.fDefault));
            EXPECT_EQ(GetAttributeTypeCode(pAttribute->m_Type.m_uiKind), ATTR_TYPE_U32);
            continue;
        }
        // Exact comparison works here because nothing is calculated: the field and the table
        // should both hold the nearest float to the same decimal, even for 0.06125.
        EXPECT_EQ(*static_cast<const float*>(apFields[i]), a.fDefault);
        EXPECT_EQ(pAttribute->m_Type.m_uiKind, ATTR_TYPE_F32);
        EXPECT_EQ(pAttribute->m_Type.GetMinFloat(), a.fMin);
        EXPECT_EQ(pAttribute->m_Type.GetMaxFloat(), a.fMax);
    }
}

// Writes a changed definition to XML text, parses that text and reads it into a second definition.
// Each changed value differs from its default, so an attribute lost on the way shows up as the
// default in the copy. The numbers, such as 2.5 and -1.5, are exact in binary, which lets the
// checks demand equality after the trip through text.
TEST_F(HudRadarTest, TheAttributesSurviveTheAttributeXml)
{
    m_pDefinition->m_fRangeInner = 2.5f;
    m_pDefinition->m_fRangeOutter = 30.0f;
    m_pDefinition->m_bScaleWithDist = 0;
    m_pDefinition->m_bFadeWithDist = 0;
    m_pDefinition->m_fAlphaMul = 0.5f;
    m_pDefinition->m_fDotDrawBtmHeight = -1.5f;
    OvAttribute tree;
    tree.SetName("Node");
    m_pDefinition->WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    EXPECT_NE(file.Text().find("<RangeOutter>"), std::string::npos) << file.Text();
    // The parser gets a new file made from the text, so it reads from the start and does not
    // depend on where writing left the first one.
    OvMemoryFile readBack(file.Text());
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);

    OvDefHudRadar copy;
    copy.m_uiExtFlags |= Bnf_Static;
    copy.ReadAttributes(&document.GetRoot());
    EXPECT_EQ(copy.m_fRangeInner, 2.5f);
    EXPECT_EQ(copy.m_fRangeOutter, 30.0f);
    EXPECT_EQ(copy.m_bScaleWithDist, 0u);
    EXPECT_EQ(copy.m_bFadeWithDist, 0u);
    EXPECT_EQ(copy.m_fAlphaMul, 0.5f);
    EXPECT_EQ(copy.m_fDotDrawBtmHeight, -1.5f);
    // An attribute that was left alone still has to arrive with its default.
    EXPECT_EQ(copy.m_fDotSizeMax, 96.0f);
}

TEST_F(HudRadarTest, SizeAndAlphaFollowDistanceAlertAndTheSwitches)
{
    // One row of the table. uiAlpha is the byte after cutting off the fraction: 0.66 * 255 = 168.3
    // gives 168, and AlphaMin's 0.06125 * 255 = 15.6 gives 15 at the outer range. fSize and
    // uiAlpha are ignored when bDrawn is false.
    struct Case
    {
        const char* pcWhat;
        float fDistance;
        uint32_t uiAlert;
        float fInner;
        bool bSwitches;
        bool bDrawn;
        float fSize;
        uint32_t uiAlpha;
    };
    // The outer range itself still draws, and 40.01 does not. The row with inner equal to outer
    // covers a range of zero width, where a plain division by outer minus inner would divide by
    // zero. With both switches off the size stays at DotSizeMin and the alpha at the full
    // AlphaMul, whatever the distance.
    const Case cases[] = {
        {"near", 3.0f, 0, 4.0f, true, true, 96.0f, 168},
        {"half way", 22.0f, 0, 4.0f, true, true, 24.0f, 42},
        {"half way, alert 1", 22.0f, 1, 4.0f, true, true, 72.0f, 126},
        {"half way, alert 2", 22.0f, 2, 4.0f, true, true, 48.0f, 84},
        {"at the outer range", 40.0f, 0, 4.0f, true, true, 24.0f, 15},
        {"past the outer range", 40.01f, 0, 4.0f, true, false, 0, 0},
        {"inner equals outer", 39.0f, 0, 40.0f, true, true, 96.0f, 168},
        {"switches off", 3.0f, 0, 4.0f, false, true, 24.0f, 168},
        {"switches off, far", 30.0f, 0, 4.0f, false, true, 24.0f, 168},
    };
    // Out-of-range tuning from a file: the alpha stays a byte.
    OvVector4 aPoints[6];
    uint32_t auiColours[6];
    float afUvs[12];
    // Both values are negative, so an alpha that was converted without a lower limit could spill
    // out of its byte; the top eight bits of the colour have to be 0 instead.
    m_pDefinition->m_fAlphaMin = -1.0f;
    m_pDefinition->m_fAlphaMul = -1.0f;
    ASSERT_TRUE(m_pDefinition->BuildMarker(0.0f, 3.0f, OV_RADAR_GREEN, 1.0f, aPoints, auiColours, afUvs));
    EXPECT_EQ(auiColours[0] >> 24, 0u);
    // The defaults go back in before the table runs, since its alphas are worked out from them.
    m_pDefinition->m_fAlphaMin = 0.06125f;
    m_pDefinition->m_fAlphaMul = 0.66f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pDefinition->m_fRangeInner = c.fInner;
        m_pDefinition->m_bScaleWithDist = c.bSwitches ? 1 : 0;
        m_pDefinition->m_bFadeWithDist = c.bSwitches ? 1 : 0;
        OvSgActorNode* pFoe = AddFoe(OvVector3(0, 0, c.fDistance), c.uiAlert);
        const std::vector<RadarCall>& calls = Render();
        if (!c.bDrawn)
        {
            EXPECT_TRUE(calls.empty());
        }
        else if (calls.size() == 1)
        {
            EXPECT_NEAR(calls[0].Size(), c.fSize, 0.01f);
            EXPECT_EQ(calls[0].Alpha(), c.uiAlpha);
        }
        else
        {
            ADD_FAILURE() << calls.size() << " calls";
        }
        // Foes from earlier rows stay in the scene; disabling each one keeps the next render down
        // to a single marker.
        pFoe->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

// The ring is centred on (500, 500) with a radius of 400, so a foe ahead lands at y = 500 - 400 =
// 100 and one behind at y = 900. Distances of 3 and 10 both end up on the ring: the position shows
// the bearing alone, and distance shows in size and alpha.
TEST_F(HudRadarTest, MarkersSitOnTheRingAtTheFoesBearing)
{
    struct Case
    {
        const char* pcWhat;
        OvVector3 at;
        float fX, fY;
    };
    // s is +x and f is +z (camera behind the player looking along +z).
    const Case cases[] = {
        {"ahead along f", OvVector3(0, 0, 3), 500.0f, 100.0f},
        {"along s", OvVector3(3, 0, 0), 100.0f, 500.0f},
        {"behind", OvVector3(0, 0, -10), 500.0f, 900.0f},
        {"height is dropped", OvVector3(0, 7, 3), 500.0f, 100.0f},
        {"on the player", OvVector3(0, 0, 0), 500.0f, 500.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        OvSgActorNode* pFoe = AddFoe(c.at);
        const std::vector<RadarCall>& calls = Render();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NEAR(calls[0].CentreX(), c.fX, 0.01f);
        EXPECT_NEAR(calls[0].CentreY(), c.fY, 0.01f);
        pFoe->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    // r = 0: full size, and the unnormalised (zero) direction puts every vertex on the centre.
    AddFoe(OvVector3(0, 0, 0));
    // at(0) throws when nothing was drawn, which fails the test instead of reading past the end of
    // an empty list.
    const RadarCall call = Render().at(0);
    EXPECT_EQ(call.Alpha(), 168u);
    for (const OvVector4& p : call.m_aPoints)
    {
        EXPECT_EQ(p.x, 500.0f);
        EXPECT_EQ(p.y, 500.0f);
    }
}

// Calls BuildMarker directly, which lets the test choose the aspect. The factor 720 / 1280 =
// 0.5625 applies to screen x whichever way the marker faces, turning 96 into 54.
TEST_F(HudRadarTest, TheWindowsAspectNarrowsTheMarkerAlongTheSide)
{
    OvVector4 aPoints[6];
    uint32_t auiColours[6];
    float afUvs[12];
    // Ahead at distance 3 in a 1280 x 720 window: m = 96, w = 54.
    ASSERT_TRUE(m_pDefinition->BuildMarker(0.0f, 3.0f, OV_RADAR_GREEN, 720.0f / 1280.0f, aPoints, auiColours, afUvs));
    // Points 2 and 3 are the two ends of the centre row, so their gap is twice the half width.
    // Point 0 is in the top row, one marker size further out along the bearing.
    EXPECT_NEAR(aPoints[3].x - aPoints[2].x, 2.0f * 54.0f, 0.001f);
    EXPECT_NEAR(aPoints[2].y - aPoints[0].y, 96.0f, 0.001f);
    // Along s the side axis is the screen's y, which keeps the full size.
    ASSERT_TRUE(m_pDefinition->BuildMarker(3.0f, 0.0f, OV_RADAR_GREEN, 720.0f / 1280.0f, aPoints, auiColours, afUvs));
    EXPECT_NEAR(aPoints[2].y - aPoints[3].y, 2.0f * 96.0f, 0.001f);
    // For a foe to the side the outward direction runs along screen x, so here it is the step
    // between rows that shrinks to 54.
    EXPECT_NEAR(aPoints[2].x - aPoints[0].x, 54.0f, 0.001f);
}

// Pins the exact geometry, texture coordinates and colours of one marker at full size, straight
// ahead. Six strip vertices give 6 - 2 = 4 triangles, two between each pair of neighbouring rows.
TEST_F(HudRadarTest, EachMarkerIsOneStripOfSixVerticesInThreeRows)
{
    AddFoe(OvVector3(0, 0, 3));
    const std::vector<RadarCall>& calls = Render();
    ASSERT_EQ(calls.size(), 1u);
    const RadarCall& call = calls[0];
    EXPECT_EQ(call.m_uiKind, OV_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(call.m_uiIndices, 6u);
    EXPECT_EQ(call.m_uiVertices, 6u);
    EXPECT_EQ(call.m_uiPrimitives, 4u);
    EXPECT_EQ(call.m_uiListCode, OV_PRIM_LIST_OVERLAY);
    EXPECT_EQ(call.m_pMaterial, m_pDefinition->PeekMaterial());
    // c = (500, 100), m = w = 96, p = (96, 0), q = (0, -96); rows at h = 1, 0, -2.
    const float afExpected[6][2] = {{404, 4}, {596, 4}, {404, 100}, {596, 100}, {404, 292}, {596, 292}};
    // The middle row sits at 0.5 in the texture although it is not midway between the outer rows,
    // so the lower half of the texture is stretched over twice the length of the upper half.
    const float afUvs[12] = {1, 1, 0, 1, 1, 0.5f, 0, 0.5f, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(call.m_aPoints[i].x, afExpected[i][0], 0.001f);
        EXPECT_NEAR(call.m_aPoints[i].y, afExpected[i][1], 0.001f);
        EXPECT_EQ(call.m_afUvs[2 * i], afUvs[2 * i]);
        EXPECT_EQ(call.m_afUvs[2 * i + 1], afUvs[2 * i + 1]);
    }
    // Alpha 168 on the top and centre rows; the bottom row keeps 168 & 0x40 = 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(call.m_auiColours[i], 0xA800FF00u) << i;
    EXPECT_EQ(call.m_auiColours[4], 0x0000FF00u);
    EXPECT_EQ(call.m_auiColours[5], 0x0000FF00u);

    // Alpha 127 (AlphaMul 0.5 at full factor): the bottom row keeps 64.
    m_pDefinition->m_fAlphaMul = 0.5f;
    const RadarCall half = Render().at(0);
    EXPECT_EQ(half.Alpha(), 127u);
    EXPECT_EQ(half.m_auiColours[4] >> 24, 0x40u);
    EXPECT_EQ(half.m_auiColours[5] >> 24, 0x40u);
}

// Alert 1 is yellow and alert 2 red, while vines use a different table: states 3 and 5 are red, 4
// is yellow and the others listed are green.
TEST_F(HudRadarTest, FoesAreColouredByAlertAndVinesByState)
{
    struct Case
    {
        bool bVine;
        uint32_t uiValue;
        uint32_t uiRgb;
    };
    const Case cases[] = {
        {false, 0, 0x00FF00}, {false, 1, 0xFFFF00}, {false, 2, 0xFF0000}, {true, 0, 0x00FF00},
        {true, 1, 0x00FF00},  {true, 2, 0x00FF00},  {true, 3, 0xFF0000},  {true, 4, 0xFFFF00},
        {true, 5, 0xFF0000},  {true, 6, 0x00FF00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.bVine ? "vine state " : "foe alert ") + std::to_string(c.uiValue));
        // The cast gives both arms of the conditional a common type, as a foe and a vine are
        // different node classes.
        OvSgNode* pNode = c.bVine ? static_cast<OvSgNode*>(AddVine(OvVector3(1, 0, 5), c.uiValue))
                                  : AddFoe(OvVector3(1, 0, 5), c.uiValue);
        const std::vector<RadarCall>& calls = Render();
        ASSERT_EQ(calls.size(), 1u);
        // The alpha byte is masked off because the bottom row carries a different alpha from the
        // other two; the colour itself must be the same in all six vertices.
        for (uint32_t uiColour : calls[0].m_auiColours)
            EXPECT_EQ(uiColour & 0x00FFFFFFu, c.uiRgb);
        pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

// Takes away one condition at a time and puts it back before the next, so each empty render has a
// single cause.
TEST_F(HudRadarTest, NothingIsDrawnWithoutACameraAPlayerOrWhileThePlayerDoesNotSneak)
{
    AddFoe(OvVector3(0, 0, 3));
    AddVine(OvVector3(0, 0, 5), 0);
    // Establishes that both the foe and the vine are drawn to begin with; without this the empty
    // results below would prove nothing.
    ASSERT_EQ(Render().size(), 2u);

    m_pPlayer->m_AIManager.Stealth = 0;
    EXPECT_TRUE(Render().empty());
    m_pPlayer->m_AIManager.Stealth = 1;

    m_pGame->m_pCameraController->SetCamera(nullptr);
    EXPECT_TRUE(Render().empty());
    m_pGame->m_pCameraController->SetCamera(m_pCamera);

    m_pGame->SetPlayer(nullptr);
    EXPECT_TRUE(Render().empty());
    m_pGame->SetPlayer(m_pPlayer);

    // A camera straight above the player gives no horizontal direction.
    Place(m_pCamera, OvVector3(0, 8, 0));
    EXPECT_TRUE(Render().empty());
    Place(m_pCamera, OvVector3(0, 2, -5));
    // Both markers return once the camera is behind the player again, so none of the earlier steps
    // left the radar switched off.
    EXPECT_EQ(Render().size(), 2u);
}

// Breaks one requirement at a time on a foe, then on a vine. Each case first sees its marker drawn
// and then sees it vanish, which ties the change to that one requirement.
TEST_F(HudRadarTest, OnlyEnabledUpdatingFoesAndVinesWithTheirNodesAreDrawn)
{
    struct Case
    {
        const char* pcWhat;
        // The lambdas capture nothing, so they convert to plain function pointers and fit in the
        // table.
        void (*pfnBreak)(OvSgActorNode* pFoe, OvSgTransformNode* pPlace);
    };
    const Case foeCases[] = {
        {"actor disabled", [](OvSgActorNode* p, OvSgTransformNode*) { p->m_uiBaseFlags &= ~Bnf_Enabled; }},
        {"actor not updating", [](OvSgActorNode* p, OvSgTransformNode*) { p->m_uiBaseFlags &= ~Bnf_ActiveUpdate; }},
        {"transform disabled", [](OvSgActorNode*, OvSgTransformNode* t) { t->m_uiBaseFlags &= ~Bnf_Enabled; }},
        {"transform not updating",
         [](OvSgActorNode*, OvSgTransformNode* t) { t->m_uiBaseFlags &= ~Bnf_ActiveUpdate; }},
        {"no transform", [](OvSgActorNode* p, OvSgTransformNode*) { p->SetTransformNode(nullptr); }},
        {"a friend", [](OvSgActorNode* p, OvSgTransformNode*) { p->m_uiRelationshipToHumanPlayer = 0; }},
    };
    for (const Case& c : foeCases)
    {
        SCOPED_TRACE(c.pcWhat);
        OvSgActorNode* pFoe = AddFoe(OvVector3(0, 0, 3));
        ASSERT_EQ(Render().size(), 1u);
        // The transform is fetched as an argument before the case runs, so the case that detaches
        // it still receives a valid call.
        c.pfnBreak(pFoe, pFoe->GetTransformNode());
        EXPECT_TRUE(Render().empty());
        pFoe->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    // The player itself is no foe.
    m_pPlayer->m_uiRelationshipToHumanPlayer = 0;
    EXPECT_TRUE(Render().empty());

    OvSgPropVineNode* pVine = AddVine(OvVector3(0, 0, 5), 0);
    ASSERT_EQ(Render().size(), 1u);
    OvSgNode* pEntity = pVine->GetParent();
    // A vine depends on two nodes, its own and its parent entity, and each must have both flags.
    // The flag is restored before the next check, so one missing flag never hides another.
    for (uint32_t uiFlag : {Bnf_Enabled, Bnf_ActiveUpdate})
    {
        pEntity->m_uiBaseFlags &= ~uiFlag;
        EXPECT_TRUE(Render().empty()) << "entity flag " << uiFlag;
        pEntity->m_uiBaseFlags |= uiFlag;
        pVine->m_uiBaseFlags &= ~uiFlag;
        EXPECT_TRUE(Render().empty()) << "vine flag " << uiFlag;
        pVine->m_uiBaseFlags |= uiFlag;
    }
    ASSERT_EQ(Render().size(), 1u);
    // A vine taken off its entity has no render entity.
    pVine->AddRef();
    // The reference taken just above keeps the vine alive while it is out of the tree. It is given
    // back after the vine has its parent again.
    pVine->RemoveFromTree(0, 0);
    EXPECT_TRUE(Render().empty());
    pEntity->AddChild(pVine);
    OvNodeBase::Release(pVine);
}

// The world matrices exist in two copies, and each object gets different positions in them so that
// reading the wrong copy changes the picture. Foes and the player are expected from the other
// copy, the camera and vines from this frame's.
TEST_F(HudRadarTest, TheCameraAndVinesComeFromOneCopyThePlayerAndFoesFromTheOther)
{
    const uint32_t uiThis = FrameBufferIndex.load() & 1u, uiOther = OtherFrameBufferIndex.load() & 1u;
    // Camera: behind the player in this frame's copy, in front of it in the other.
    Place(m_pCamera, OvVector3(0, 2, 5), int(uiOther));
    // Player: at the origin in the other copy, far away in this frame's.
    Place(m_pPlayerPlace, OvVector3(500, 0, 0), int(uiThis));
    // Foe: 3 m ahead in the other copy, 22 m in this frame's.
    OvSgActorNode* pFoe = AddFoe(OvVector3(0, 0, 3));
    Place(pFoe->GetTransformNode(), OvVector3(0, 0, 22), int(uiThis));
    // Each wrong read would show: the player's position in this frame's copy is 500 away and
    // beyond the outer range, the camera's other position would turn the foe to y = 900, and the
    // foe's own position at 22 would shrink the marker to 24.
    const RadarCall foe = Render().at(0);
    EXPECT_NEAR(foe.CentreY(), 100.0f, 0.01f);   // ahead: the camera of this frame, the player of the other
    EXPECT_NEAR(foe.Size(), 96.0f, 0.01f);      // 3 m: the foe of the other copy
    pFoe->m_uiBaseFlags &= ~Bnf_Enabled;

    // Vine: 3 m ahead in this frame's copy, 22 m in the other.
    OvSgPropVineNode* pVine = AddVine(OvVector3(0, 0, 22), 0);
    // The vine's position is that of its parent entity, so the parent is moved. The player still
    // has to come from the other copy, or the distance would again be about 500.
    Place(static_cast<OvSgTransformNode*>(pVine->GetParent()), OvVector3(0, 0, 3), int(uiThis));
    const RadarCall vine = Render().at(0);
    EXPECT_NEAR(vine.Size(), 96.0f, 0.01f);
}

// Follows the definition's cached material through first use, repeated renders and Reset. A
// material manager made for this test takes the place of the global one, so its list holds no
// materials from other tests.
TEST_F(HudRadarTest, TheMaterialIsMadeOnceKeptAndRemadeAfterReset)
{
    OvNodeBase* pSavedMaterials = OvMaterialManager::s_pInstance;
    auto* pMaterials = new OvMaterialManager;
    // The global slot is a plain pointer, so the test holds its own reference and releases it at
    // the end.
    pMaterials->AddRef();
    OvMaterialManager::s_pInstance = pMaterials;
    AddFoe(OvVector3(0, 0, 3));

    ASSERT_EQ(Render().size(), 1u);
    OvDefMaterialNode* pFirst = m_pDefinition->PeekMaterial();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(m_Debug.m_Calls[0].m_pMaterial, pFirst);
    const uint32_t uiState = pFirst->m_BasicState_m_uiState;
    EXPECT_NE(uiState & 0x8u, 0u);
    EXPECT_EQ(uiState & 0x10u, 0u);
    EXPECT_EQ((uiState >> 17) & 0x1Fu, 3u);
    const OvDefNode* pListHead = pMaterials->m_pDefNodes;
    // Later renders must hand out the same material; making one each time would add to the
    // manager's list with every frame.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Render().at(0).m_pMaterial, pFirst);
    EXPECT_EQ(pMaterials->m_pDefNodes, pListHead);   // no further material made

    // While this reference is held the first material's memory cannot be reused. Otherwise the new
    // material might get the same address, and the comparison below would fail although it had
    // been remade.
    pFirst->AddRef();   // keep it to compare
    // Reset drops the material and leaves the pending flag set; the next render then makes a new
    // one without any other call.
    EXPECT_EQ(m_pDefinition->Reset(nullptr), 1);
    EXPECT_EQ(m_pDefinition->PeekMaterial(), nullptr);
    EXPECT_NE(m_pDefinition->m_uiBaseFlags & Bnf_ResetPending, 0u);
    ASSERT_EQ(Render().size(), 1u);
    EXPECT_NE(m_pDefinition->PeekMaterial(), nullptr);
    EXPECT_NE(m_pDefinition->PeekMaterial(), pFirst);
    OvNodeBase::Release(pFirst);

    // The order matters: the definition lets go of its material first, the global pointer goes
    // back to the saved manager, and then the temporary manager is emptied and released.
    m_pDefinition->Reset(nullptr);
    OvMaterialManager::s_pInstance = pSavedMaterials;
    pMaterials->DeleteMaterials();
    OvNodeBase::Release(pMaterials);
}
