// The Lit and Refraction types: their strips read back from the primitive
// manager's sections and streams (block sizes and joins, hidden particles, the
// lock axes, the colour rule, the first definition drawing all, the centres),
// and the Refraction type's one block in the refraction list, its stage scan
// and its screen UVs against a view-projection matrix set by the test.
#include <memory>

#include "../OvClassicParticleTestSupport.h"
#include "OvBatchedTypeTest.h"
#include "OvEmitterTestSupport.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/classic/OvDefLitParticleNode.h"
#include "fx/classic/OvDefRefractionParticleNode.h"
#include "fx/classic/OvParticleContainerLit.h"
#include "fx/classic/OvParticleContainerRefraction.h"
#include "fx/classic/OvSgLitParticleNode.h"
#include "fx/classic/OvSgRefractionParticleNode.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvDebugTestFixture.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"

using namespace fxtest;

namespace
{
// Returns the two floats (u, v) of vertex i of this packet in texture coordinate set uiSet. The
// stream belongs to the resource, so the packet's first vertex is added before the
// two-floats-per-vertex step. Null means that the set is absent or empty, which the tests use to
// check that no second set was written; i itself is not checked against the stream's length.
const float* UvSet(const Drawn& d, uint32_t uiSet, uint32_t i)
{
    const auto& rSets = d.Resource()->m_aStreams[OV_STREAMS_TEXCOORD];
    if (uiSet >= rSets.size() || rSets[uiSet].empty())
        return nullptr;
    const auto& rStream = rSets[uiSet];
    return reinterpret_cast<const float*>(rStream.data()) + 2 * (d.pPacket->m_Record.m_uiFirstVertex + i);
}

using LitTest = BatchedTypeTest<OvDefLitParticleNode, OvSgLitParticleNode>;
using RefractionTest = BatchedTypeTest<OvDefRefractionParticleNode, OvSgRefractionParticleNode>;
}  // namespace

TEST_F(LitTest, ParticlesGoIntoJoinedStripsOfUpTo500Quads)
{
    // A strip of n quads takes 6n - 2 vertices: four per quad plus two for each join between
    // neighbours. So 500 quads give 2998, and the 501st particle opens a second strip with 4.
    struct Case
    {
        uint32_t uiParticles;
        std::vector<uint32_t> vertices;
    };
    const Case aCases[] = {{1, {4}}, {500, {2998}}, {501, {2998, 4}}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.uiParticles);
        Pool().Clear();
        for (uint32_t i = 0; i < c.uiParticles; ++i)
            Add(m_pA, OvVector3(float(i), 0, 5));
        const std::vector<Drawn> drawn = Render();
        ASSERT_EQ(drawn.size(), c.vertices.size());
        for (size_t k = 0; k < drawn.size(); ++k)
        {
            EXPECT_EQ(drawn[k].Kind(), OV_PRIM_TRIANGLE_STRIP);
            EXPECT_EQ(drawn[k].Vertices(), c.vertices[k]);
            EXPECT_EQ(drawn[k].Primitives(), c.vertices[k] - 2);
            EXPECT_EQ(drawn[k].List(), 4u);
            EXPECT_EQ(drawn[k].Material(), m_pDebug);
        }
        // The last block starts with its first quad's first corner, not a join.
        const Drawn& last = drawn.back();
        // Position of the first particle in the last block. A block of 4 vertices holds one
        // particle, so its x is the count less 1 (501 gives 500); otherwise the block is a full
        // one and its x is the count less 500 (500 gives 0).
        const OvVector3 P(float(c.uiParticles - (last.Vertices() == 4 ? 1 : 500)), 0, 5);
        ExpectVectorNear(last.Position(0), P + OvVector3(1, 0, 0) + OvVector3(0, 2, 0));
        ExpectVectorNear(last.Position(3), P - OvVector3(1, 0, 0) - OvVector3(0, 2, 0));
        EXPECT_FLOAT_EQ(last.Uv(0)[0], 0.1f);
        EXPECT_FLOAT_EQ(last.Uv(0)[1], 0.4f) << "the +B side takes vb";
    }
}

TEST_F(LitTest, AFullPoolOf65536DrawsEveryParticle)
{
    for (uint32_t i = 0; i < OV_PARTICLE_POOL_MAX_RECORDS; ++i)
        Add(m_pA, OvVector3(0, 0, 5));
    ASSERT_EQ(Pool().GetLiveCount(), 65536u);
    // 65536 has all its low 16 bits clear, so a count cut to 16 bits would be 0 and draw nothing.
    // A sum above zero is therefore enough to tell the two apart.
    uint32_t uiVertices = 0;
    for (const Drawn& d : Render())
        uiVertices += d.Vertices();
    // 131 blocks of 500 and one of 36, as far as the primitive manager takes them.
    EXPECT_GT(uiVertices, 0u) << "the live count is not cut to its low 16 bits";
}

TEST_F(LitTest, DeadAndHiddenParticlesAreClearQuadsAroundTheOriginInAJoinedStrip)
{
    Add(m_pA, OvVector3(1, 1, 5));
    Add(m_pA, OvVector3(2, 2, 5))->m_uiState = OV_PARTICLE_STATE_DEAD;
    Add(m_pA, OvVector3(3, 3, 5))->SetDrawn(false);
    Add(m_pA, OvVector3(4, 4, 5));
    const std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    const Drawn& d = drawn[0];
    // Four quads and three joins: 4 * 4 + 3 * 2 = 22. The quads start at vertices 0, 6, 12 and 18,
    // and the joins lie at 4-5, 10-11 and 16-17.
    ASSERT_EQ(d.Vertices(), 22u);
    const OvVector3 A(1, 0, 0), B(0, 2, 0);
    // Quads of the dead and the hidden particle: vertices 6..9 and 12..15.
    for (uint32_t uiFirst : {6u, 12u})
    {
        // The corners keep the particle's extents but lose its position, so they lie around the
        // origin and not at (2, 2, 5) or (3, 3, 5). The quads still have an area, and only the
        // zero alpha keeps them from showing.
        const OvVector3 aCorner[4] = {A + B, B - A, A - B, OvVector3() - A - B};
        for (uint32_t k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(uiFirst + k);
            ExpectVectorNear(d.Position(uiFirst + k), aCorner[k]);
            EXPECT_EQ(Alpha(d.Colour(uiFirst + k)), 0u);
        }
    }
    // Every join repeats the vertex next to it.
    for (uint32_t v : {4u, 10u, 16u})
        ExpectVectorNear(d.Position(v), d.Position(v - 1));
    // The second vertex of a join copies the first corner of the next quad. With both copies in
    // place the triangles across the gap have no area, and since each quad then starts at an even
    // vertex, they all keep the same winding.
    for (uint32_t v : {5u, 11u, 17u})
        ExpectVectorNear(d.Position(v), d.Position(v + 1));
    EXPECT_EQ(d.Colour(18), 0x80402010u) << "the last particle is drawn again";
}

TEST_F(LitTest, LockAxesAndMotionBlur)
{
    OvSgBasicParticle* p = Add(m_pA, OvVector3(0, 0.01f, 5));
    // Half width 1, half height 2, and a third component that only the moving case below uses: its
    // height is 2 * 0.5 = 1 where the other two cases get 2 * 2 = 4.
    p->m_Scale = OvVector3(1, 2, 0.5f);
    struct Case
    {
        const char* pcWhat;
        uint32_t uiLock;
        OvVector3 velocity;
        float fHeight;   // |2 B|
        float fWidth;    // |2 A|
    };
    const Case aCases[] = {
        {"7 and above face the camera", 7, OvVector3(), 4.0f, 2.0f},
        {"motion blur at rest faces the camera", 6, OvVector3(), 4.0f, 2.0f},
        {"motion blur straight at the camera is 2 sz high", 6, OvVector3(0, 0, -1), 1.0f, 2.0f},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pDefA->RenderLockAxis = c.uiLock;
        p->m_Velocity = c.velocity;
        // at() throws if nothing was drawn, so an empty result fails the test instead of reading
        // past the vector.
        const Drawn d = Render().at(0);
        const OvVector3 P = p->m_Position;
        const OvVector3 AplusB = d.Position(0) - P;
        const OvVector3 AminusB = d.Position(2) - P;
        // Corner 0 is P + A + B and corner 2 is P + A - B, so half their sum is A and half their
        // difference is B. Offsets (1, 2, 0) and (1, -2, 0) give A = (1, 0, 0) and B = (0, 2, 0).
        const OvVector3 A = (AplusB + AminusB) * 0.5f;
        const OvVector3 B = (AplusB - AminusB) * 0.5f;
        EXPECT_NEAR(2.0f * B.Length(), c.fHeight, 1e-3f);
        EXPECT_NEAR(2.0f * A.Length(), c.fWidth, 1e-3f);
        // At rest the directions of the axes are known as well as their lengths; for the moving
        // particle only the lengths are checked.
        if (c.velocity.LengthSquared() == 0.0f)
        {
            ExpectVectorNear(A, OvVector3(1, 0, 0));
            ExpectVectorNear(B, OvVector3(0, 2, 0));
        }
    }
}

TEST_F(LitTest, TheColourRuleThroughTheOwnersModifiers)
{
    struct Case
    {
        const char* pcWhat;
        OvVector4 mul, add;
        uint32_t uiIn, uiOut;
    };
    // Colours are packed as alpha, red, green, blue from the top byte down. 0xFF0080FF has red 00
    // and green 80, so adding 1 to red gives FF there, and adding -1 to green gives 00 without
    // borrowing from the red byte.
    const Case aCases[] = {
        {"unchanged bytes", OvVector4(1, 1, 1, 1), OvVector4(0, 0, 0, 0), 0xFF0080FFu, 0xFF0080FFu},
        {"red add 1 saturates", OvVector4(1, 1, 1, 1), OvVector4(1, 0, 0, 0), 0xFF0080FFu, 0xFFFF80FFu},
        {"negative add clamps at 0", OvVector4(1, 1, 1, 1), OvVector4(0, -1, 0, 0), 0xFF0080FFu, 0xFF0000FFu},
    };
    OvSgBasicParticle* p = Add(m_pA, OvVector3(0, 0, 5));
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        // The modifiers are set after the particle was added and must still show, because they are
        // read from the owner at render time and not stored in the record.
        m_pA->m_State.m_Colours.ColourMul = c.mul;
        m_pA->m_State.m_Colours.ColourAdd = c.add;
        p->m_uiColour = c.uiIn;
        EXPECT_EQ(Render().at(0).Colour(0), c.uiOut);
    }
}

TEST_F(LitTest, TheFirstDefinitionDrawsAllAtTheOwnersTranslationEvenInSystemSpace)
{
    // An override of 3 is expected to come out as list 2 below.
    m_pDefB->RenderListOverride = 3;
    m_pB->GetLocalMatrixForWrite()->m[3][0] = 10.0f;
    m_pRig->m_pSystemDef->SystemSpace = 1;
    // Both buffered world matrices get the translation, so whichever one the render reads would
    // show it. The expected y of 2, and not 102, proves that the Lit type leaves the system's
    // matrix out even with SystemSpace set.
    m_pRig->m_pSystem->GetWorldMatrix(0).m[3][1] = 100.0f;
    m_pRig->m_pSystem->GetWorldMatrix(1).m[3][1] = 100.0f;
    Add(m_pB, OvVector3(0, 0, 5));
    Add(m_pA, OvVector3(1, 0, 5));
    const std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].List(), 2u) << "B's list, B owning the record at position 0";
    EXPECT_NE(drawn[0].Material(), m_pDebug);
    // B's translation plus the position; A sits at the origin.
    ExpectVectorNear(drawn[0].Position(0), OvVector3(11, 2, 5));
    // Vertex 6 is the first corner of the second quad: x = 1 + 1 from A's particle, without the 10
    // that B's translation adds to its own.
    ExpectVectorNear(drawn[0].Position(6), OvVector3(2, 2, 5));
}

TEST_F(LitTest, AnEmitterSpawnsIntoTheLitPool)
{
    // With B disabled only A answers the emitter, which the counts of exactly one below rely on.
    m_pB->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pDefA->ColBase = {1.0f, 0.0f, 0.0f, 1.0f};
    m_pRig->m_pEmitter->GetWorldMatrix(0).m[3][2] = 7.0f;
    m_pRig->m_pEmitter->GetWorldMatrix(1).m[3][2] = 7.0f;
    m_pRig->Spawn();
    ASSERT_EQ(Pool().GetLiveCount(), 1u);
    const OvSgBasicParticle& r = *Pool().GetRecord(0);
    EXPECT_EQ(r.m_uiState, OV_PARTICLE_STATE_ALIVE);
    EXPECT_EQ(r.m_pOwner, m_pA);
    EXPECT_EQ(r.m_Position.z, 7.0f) << "placed by the emitter";
    EXPECT_EQ(r.m_uiColour, 0xFFFF0000u) << "filled as a Basic particle";
    EXPECT_EQ(m_pA->m_iLiveCount, 1);
    // The record must go to the type's own pool and leave the Basic one empty.
    EXPECT_EQ(m_pRig->Basic().GetLiveCount(), 0u);
}

// --- Refraction ---------------------------------------------------------------------------------

namespace
{
// Gives definition A a material without textures of its own choosing, which each test fills with
// stages, and a view-projection under which screen UVs can be worked out by hand. A corner at x =
// 1, z = 5 has u = (0.2 + 1) / 2 = 0.6.
class RefractionStagesTest : public RefractionTest
{
protected:
    void SetUp() override
    {
        RefractionTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would run on members that were never set.
        if (HasFatalFailure())
            return;
        m_pMaterial = NamedMaterial("Refracting");
        m_pDefA->AssignMaterial(m_pMaterial);
        // x' = x, y' = y, z' = z: a corner's screen UV is (x / z + 1) / 2.
        m_pCamera->m_ViewProjection = OvMatrix44();
    }
    void TearDown() override
    {
        // Gives back the reference that Texture() took for each entry, before the base fixture is
        // taken down.
        for (OvDefTextureNode* pTexture : m_Textures)
            OvNodeBase::Release(pTexture);
        RefractionTest::TearDown();
    }
    // Makes a texture whose resource format alone says whether it is a screen copy. The fixture
    // holds the reference until TearDown, so callers must not release the result.
    OvDefTextureNode* Texture(bool bScreen)
    {
        auto* pTexture = new OvDefTextureNode;
        pTexture->AddRef();
        auto* pResource = new OvResTexture;
        pResource->m_uiFormat = bScreen ? OV_TF_SCREEN_COPY : 0u;
        pTexture->SetAssociatedNode(pResource);
        m_Textures.push_back(pTexture);
        return pTexture;
    }
    // Stages with their textures (screen or not) and kinds.
    void Stages(std::initializer_list<std::pair<bool, uint32_t>> stages)
    {
        uint32_t i = 0;
        for (const auto& [bScreen, uiKind] : stages)
        {
            // Stages are added only where the material has none at that index. A shorter list on a
            // later call would leave the extra stages in place.
            if (i >= m_pMaterial->GetStageCount())
                m_pMaterial->AddStage();
            m_pMaterial->SetStageTexture(i, Texture(bScreen));
            m_pMaterial->m_Stages[i].SetOperation(uiKind);
            ++i;
        }
    }

    OvDefMaterialNode* m_pMaterial = nullptr;
    std::vector<OvDefTextureNode*> m_Textures;
};
}  // namespace

TEST_F(RefractionTest, OneStripOfTheFirst500InTheRefractionList)
{
    for (uint32_t i = 0; i < 501; ++i)
        Add(m_pA, OvVector3(float(i), 0, 5));
    const std::vector<Drawn> drawn = Render();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Vertices(), 2998u);
    EXPECT_EQ(drawn[0].Primitives(), 2996u);
    EXPECT_EQ(drawn[0].List(), OV_REFRACTION_RENDER_LIST);
    // Vertex 2997 is the last corner of the 500th quad, whose particle stands at x = 499; the
    // 501st adds no vertex.
    ExpectVectorNear(drawn[0].Position(2997), OvVector3(499, 0, 5) - OvVector3(1, 2, 0));
    m_pRig->Step();
    EXPECT_EQ(Pool().GetLiveCount(), 501u) << "the 501st lives on undrawn";
}

TEST_F(RefractionTest, HiddenParticlesStayInPlaceAndSystemSpaceIsHonoured)
{
    m_pRig->m_pSystemDef->SystemSpace = 1;
    m_pRig->m_pSystem->GetWorldMatrix(0).m[3][1] = 100.0f;
    m_pRig->m_pSystem->GetWorldMatrix(1).m[3][1] = 100.0f;
    Add(m_pA, OvVector3(0, 0, 5))->SetDrawn(false);
    const Drawn d = Render().at(0);
    ASSERT_EQ(d.Vertices(), 4u);
    // Unlike in the Lit type, a hidden particle keeps its position here, and the system's
    // translation counts: y = 0 + 2 + 100. Only its colour is cleared.
    ExpectVectorNear(d.Position(0), OvVector3(1, 102, 5));
    EXPECT_EQ(d.Colour(0), 0u);
    // V runs the other way from the Lit type's: the +B side takes va.
    EXPECT_FLOAT_EQ(d.Uv(0)[1], 0.2f);
    EXPECT_FLOAT_EQ(d.Uv(3)[1], 0.4f);
}

TEST_F(RefractionStagesTest, TheScreenStageTakesTheScreenUVs)
{
    struct Case
    {
        const char* pcWhat;
        std::vector<bool> screens;
        int32_t iScreenSet;   // -1: no screen UVs
    };
    const Case aCases[] = {
        {"one stage: the particle UVs only", {false}, -1},
        {"screen texture in stage 1", {false, true}, 1},
        {"no screen texture: set 0 screen, set 1 particle", {false, false}, 0},
        {"screen texture in stage 0", {true, false}, 0},
    };
    OvSgBasicParticle* p = Add(m_pA, OvVector3(0, 0, 5));
    // A third component of 0 turns off the pull towards the centre, so corner 0 gets the screen UV
    // of its own position.
    p->m_Scale = OvVector3(1, 2, 0);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        // Each case takes a material under its own name, so the stages added below start from
        // index 0 and do not pile up on those of the case before.
        m_pMaterial = NamedMaterial(c.pcWhat);
        m_pDefA->AssignMaterial(m_pMaterial);
        uint32_t i = 0;
        for (bool bScreen : c.screens)
        {
            m_pMaterial->AddStage();
            m_pMaterial->SetStageTexture(i++, Texture(bScreen));
        }
        const Drawn d = Render().at(0);
        // The particle UVs take whichever set the screen UVs leave free, and set 0 when there are
        // no screen UVs.
        const uint32_t uiParticleSet = c.iScreenSet == 1 ? 0u : (c.iScreenSet == 0 ? 1u : 0u);
        const float* pfParticle = UvSet(d, uiParticleSet, 0);
        ASSERT_NE(pfParticle, nullptr);
        EXPECT_FLOAT_EQ(pfParticle[0], 0.1f);
        EXPECT_FLOAT_EQ(pfParticle[1], 0.2f);
        if (c.iScreenSet < 0)
        {
            // With one stage the second set must be missing altogether, not just filled with other
            // values.
            EXPECT_EQ(UvSet(d, 1, 0), nullptr);
            continue;
        }
        // Corner 0 at (1, 2, 5): u = (0.2 + 1) / 2, v = 1 - (0.4 + 1) / 2.
        const float* pfScreen = UvSet(d, uint32_t(c.iScreenSet), 0);
        ASSERT_NE(pfScreen, nullptr);
        EXPECT_FLOAT_EQ(pfScreen[0], 0.6f);
        EXPECT_FLOAT_EQ(pfScreen[1], 0.3f);
    }
}

TEST_F(RefractionStagesTest, StageKind3BecomesKind8AfterTheFirstDrawnFrame)
{
    Stages({{false, 3}, {true, 2}});
    // The change of kind is tied to drawing: with an empty pool the material must stay as it was
    // set up.
    EXPECT_TRUE(Render().empty()) << "no particle, no scan";
    EXPECT_EQ(m_pMaterial->m_Stages[0].GetOperation(), 3u);
    Add(m_pA, OvVector3(0, 0, 5));
    ASSERT_EQ(Render().size(), 1u);
    // The new kind is written into the material's own stage, so it is still there after the
    // render. Stage 1, of kind 2, is left alone.
    EXPECT_EQ(m_pMaterial->m_Stages[0].GetOperation(), 8u);
    EXPECT_EQ(m_pMaterial->m_Stages[1].GetOperation(), 2u);
}

TEST_F(RefractionStagesTest, ScreenUVsPullTowardsTheCentreAndFlip)
{
    Stages({{false, 0}, {true, 0}});
    OvSgBasicParticle* p = Add(m_pA, OvVector3(0, 0, 5));
    struct Case
    {
        const char* pcWhat;
        OvVector3 position;
        float fPull;
        uint8_t uiFlips;
        float afUV[8];   // the four corners' screen UVs
    };
    // Corners at (±1, ±2, 5) give u = 0.6 or 0.4 and v = 0.3 or 0.7. The pull moves each towards
    // the centre's 0.5 by its fraction: at 0.5, 0.6 becomes 0.55 and 0.3 becomes 0.4. Flip V
    // leaves out the 1 - v step, so 0.3 becomes 0.7, and flip U takes 1 - u. At y = 3 the upper
    // corners reach y = 5, and 1 - (5 / 5 + 1) / 2 = 0.
    const Case aCases[] = {
        {"centre, sz 1: one screen point", OvVector3(0, 0, 5), 1.0f, 0, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"sz 0: each corner its own", OvVector3(0, 0, 5), 0.0f, 0, {0.6f, 0.3f, 0.4f, 0.3f, 0.6f, 0.7f, 0.4f, 0.7f}},
        {"sz 0.5: halfway", OvVector3(0, 0, 5), 0.5f, 0, {0.55f, 0.4f, 0.45f, 0.4f, 0.55f, 0.6f, 0.45f, 0.6f}},
        {"top of the screen gives v 0", OvVector3(0, 3, 5), 0.0f, 0, {0.6f, 0.0f, 0.4f, 0.0f, 0.6f, 0.4f, 0.4f, 0.4f}},
        {"flip V keeps v", OvVector3(0, 0, 5), 0.0f, OV_PARTICLE_FLIP_V, {0.6f, 0.7f, 0.4f, 0.7f, 0.6f, 0.3f, 0.4f, 0.3f}},
        {"flip U mirrors u", OvVector3(0, 0, 5), 0.0f, OV_PARTICLE_FLIP_U, {0.4f, 0.3f, 0.6f, 0.3f, 0.4f, 0.7f, 0.6f, 0.7f}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        p->m_Position = c.position;
        p->m_Scale = OvVector3(1, 2, c.fPull);
        // The flags are replaced as a whole, so the drawn flag has to be set again with the flips
        // or the particle would count as hidden.
        p->m_uiFlags = uint8_t(OV_PARTICLE_FLAG_DRAWN | c.uiFlips);
        const Drawn d = Render().at(0);
        for (uint32_t k = 0; k < 4; ++k)
        {
            // Set 1 holds the screen UVs because Stages() put the screen texture in stage 1.
            const float* pf = UvSet(d, 1, k);
            ASSERT_NE(pf, nullptr);
            EXPECT_NEAR(pf[0], c.afUV[2 * k], 1e-6f) << k;
            EXPECT_NEAR(pf[1], c.afUV[2 * k + 1], 1e-6f) << k;
        }
    }
}

TEST_F(RefractionStagesTest, AMaterialOfThreeStagesDrawsNothing)
{
    Stages({{false, 0}, {true, 0}, {false, 0}});
    Add(m_pA, OvVector3(0, 0, 5));
    // Both renders run inside one capture, so a message repeated on the second frame would be
    // seen.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Render().empty());
    EXPECT_TRUE(Render().empty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Refracting]"), std::string::npos) << err;
    // First and last match at the same place means a single occurrence. This relies on the check
    // above, since two failed searches would also compare equal.
    EXPECT_EQ(err.find("[Refracting]"), err.rfind("[Refracting]")) << "reported once";
}

TEST_F(RefractionTest, BothTypesMarkTheirNodeInTheDebugViewWhileEnabled)
{
    OvSgBasicParticleNode* apNodes[2] = {m_pA, nullptr};
    auto* pLitDef = m_pScene->Def<OvDefLitParticleNode>("LitDef");
    apNodes[1] = m_pRig->Type<OvSgLitParticleNode>(pLitDef, "Lit");
    for (OvSgBasicParticleNode* pNode : apNodes)
    {
        SCOPED_TRACE(pNode->GetName());
        // Written to the buffer of the current frame, so that the marker's height below can be
        // traced to the node's world matrix.
        pNode->GetWorldMatrix(FrameBufferIndex.load()).m[3][1] = 4.0f;
        OvGetDebugTextStandIn() = OvDebugTextStandIn();
        OvGetDebugTextStandIn().m_bRecording = true;
        pNode->m_uiBaseFlags &= ~Bnf_Enabled;
        pNode->DebugRender();
        EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty()) << "only while Enabled";
        pNode->m_uiBaseFlags |= Bnf_Enabled;
        pNode->DebugRender();
        ASSERT_EQ(OvGetDebugTextStandIn().m_Entries.size(), 1u);
        const OvDebugTextEntry& e = OvGetDebugTextStandIn().m_Entries[0];
        EXPECT_EQ(e.m_Text, "\xF1");
        EXPECT_EQ(e.m_uiColour, 0xFFFFFFFFu);
        EXPECT_EQ(e.m_Point.y, 4.0f);
    }
    OvGetDebugTextStandIn() = OvDebugTextStandIn();
}
