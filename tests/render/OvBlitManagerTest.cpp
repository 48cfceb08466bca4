// The platform-independent blit manager: material life, the repeated two-way blit
// and the class record of the base.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/OvTestTextureCreate.h"
#include "core/OvTestApplication.h"
#include "render/OvBlitManager.h"
#include "runtime/OvTextureCreateInterface.h"

namespace
{
// A platform part that records BlitTexture, makes plain nodes as materials and
// records which materials had their stages released.
class RecordingBlitManager : public OvBlitManagerBase
{
public:
    // The fields stand in the argument order of BlitTexture, because the brace list in push_back
    // fills them by position. Texture and target share a type, as do width and height, so swapping
    // two of them would still compile and record wrong values.
    struct Call
    {
        OvNodeBase* m_pTexture;
        OvNodeBase* m_pTarget;
        uint32_t m_uiBlend;
        OvRGBA m_Colour;
        OvVector3 m_Position;
        float m_fWidth;
        float m_fHeight;
        int m_bClear;
    };
    // Two references go on each node so that the test can still read its count after the manager
    // has dropped its own: 2 while the manager holds it, 1 afterwards.
    OvNodeBase* CreateBlitMaterial() override
    {
        auto* pMaterial = new OvNodeBase;
        pMaterial->AddRef();   // the test's
        pMaterial->AddRef();   // handed to the manager
        m_Made.push_back(pMaterial);
        return pMaterial;
    }
    // The order of the calls is kept, so m_Emptied can be compared with m_Made as a whole.
    void ReleaseMaterialStages(OvNodeBase* pMaterial) override { m_Emptied.push_back(pMaterial); }
    // The extent is read from plain fields, which lets a test choose a size and look for it in the
    // recorded calls.
    void Get2DExtent(float& rfWidth, float& rfHeight) const override
    {
        rfWidth = m_fExtentWidth;
        rfHeight = m_fExtentHeight;
    }
    void BlitTexture(OvNodeBase* pTexture, OvNodeBase* pTarget, uint32_t uiBlend, OvRGBA colour,
                     const OvVector3& position, float fWidth, float fHeight, int bClear) override
    {
        m_Calls.push_back({pTexture, pTarget, uiBlend, colour, position, fWidth, fHeight, bClear});
    }
    // The remaining draws leave no trace, so m_Calls holds nothing but BlitTexture calls.
    void FillTarget(OvNodeBase*, uint32_t, OvRGBA) override {}
    void FillScreen(uint32_t, OvRGBA) override {}
    void DrawRect(OvRGBA, const OvVector3&, float, float) override {}
    void DrawTextureToBackBuffer(OvNodeBase*) override {}
    void DrawQuadRect(OvRGBA, const OvVector3&, float, float) override {}
    void CopyTexture(OvNodeBase*, OvNodeBase*, const OvBlitRect*, const OvBlitRect*, OvRGBA) override {}
    void BlitTextureRegion(OvNodeBase*, OvNodeBase*, uint32_t, OvRGBA, const OvVector3&, float, float,
                           const OvBlitRect&, int, uint32_t) override
    {
    }
    void DrawRectUV(OvRGBA, const OvVector3&, float, float, const OvBlitRect&) override {}
    void DrawWithMaterial(OvNodeBase*, OvNodeBase*, OvRGBA, const OvVector3&, float, float, int) override {}

    std::vector<Call> m_Calls;
    // The list grows over repeated CreateRuntimeData calls; a second run's materials start at
    // index 2.
    std::vector<OvNodeBase*> m_Made;
    std::vector<OvNodeBase*> m_Emptied;
    float m_fExtentWidth = 1000.0f;
    float m_fExtentHeight = 1000.0f;
};

// A texture stand-in whose texel offset is its own.
class OffsetTextures : public OvTestTextureCreate
{
public:
    // The x offset tells the textures apart: 1 for a name starting with A, 2 for others. The first
    // letter is read directly, so a texture needs its name before it gets here.
    OvVector4 GetTexelOffset(OvNodeBase* pTexture) override
    {
        return OvVector4(pTexture->GetName()[0] == 'A' ? 1.0f : 2.0f, 0.5f, 0.0f, 0.0f);
    }
};

class BlitManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // Both nodes are members of the fixture, not heap objects, so they are marked static
        // before a manager sees them.
        for (OvNodeBase* p : {&m_A, &m_B})
            p->m_uiExtFlags |= Bnf_Static;
        m_A.SetName("A");
        m_B.SetName("B");
    }
    // Members are built in this order and destroyed in reverse, so the application exists before
    // the textures and nodes and outlasts them.
    OvTestApplication m_App;
    OffsetTextures m_Textures;
    OvNodeBase m_A;
    OvNodeBase m_B;
};
}  // namespace

TEST_F(BlitManagerTest, MaterialsLiveFromCreateRuntimeDataToDeleteRuntimeDataWithTheirStagesEmptied)
{
    // Declared outside the block because the nodes are examined after the manager has been
    // destroyed at its closing brace.
    std::vector<OvNodeBase*> made;
    {
        RecordingBlitManager manager;
        EXPECT_EQ(manager.GetMaterial(0), nullptr);
        ASSERT_EQ(manager.CreateRuntimeData(), 1);
        made = manager.m_Made;
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(manager.GetMaterial(0), made[0]);
        EXPECT_EQ(manager.GetMaterial(1), made[1]);
        EXPECT_EQ(manager.GetMaterial(2), nullptr);
        EXPECT_EQ(made[0]->GetRefCount(), 2) << "the test's reference and the manager's";

        manager.DeleteRuntimeData();
        EXPECT_EQ(manager.m_Emptied, made) << "both materials' stages are emptied, first then second";
        EXPECT_EQ(manager.GetMaterial(0), nullptr);
        EXPECT_EQ(manager.GetMaterial(1), nullptr);
        EXPECT_EQ(made[0]->GetRefCount(), 1);
        EXPECT_EQ(made[1]->GetRefCount(), 1);

        // Made again, they are released when the manager goes.
        ASSERT_EQ(manager.CreateRuntimeData(), 1);
        // m_Made still lists the first pair, so the new pair is copied from index 2, and before
        // the manager takes the vector with it.
        made.insert(made.end(), manager.m_Made.begin() + 2, manager.m_Made.end());
    }
    ASSERT_EQ(made.size(), 4u);
    // A count of 1 shows that the manager's destructor gave up its reference without a call to
    // DeleteRuntimeData.
    EXPECT_EQ(made[2]->GetRefCount(), 1);
    EXPECT_EQ(made[3]->GetRefCount(), 1);
    for (OvNodeBase* p : made)
        OvNodeBase::Release(p);
    m_App.FlushDeferred();
}

TEST_F(BlitManagerTest, PingPongBlitCopiesBothWaysEachPassOverTheExtent)
{
    RecordingBlitManager manager;
    // Width and height differ from each other and from the default of 1000, so a swapped or
    // ignored extent would show.
    manager.m_fExtentWidth = 800.0f;
    manager.m_fExtentHeight = 600.0f;
    // Two passes make four blits: A to B, B to A, A to B, B to A.
    manager.PingPongBlit(&m_A, &m_B, 2);
    ASSERT_EQ(manager.m_Calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const RecordingBlitManager::Call& call = manager.m_Calls[i];
        // Even calls go from A into B, odd ones back again.
        const bool bIntoB = i % 2 == 0;
        EXPECT_EQ(call.m_pTexture, bIntoB ? &m_A : &m_B) << i;
        EXPECT_EQ(call.m_pTarget, bIntoB ? &m_B : &m_A) << i;
        EXPECT_EQ(call.m_uiBlend, 1u);
        EXPECT_EQ(call.m_Colour, OvRGBA(255, 255, 255, 255));
        EXPECT_FLOAT_EQ(call.m_Position.x, bIntoB ? 2.0f : 1.0f) << "the destination's offset";
        EXPECT_FLOAT_EQ(call.m_Position.y, 0.5f);
        EXPECT_FLOAT_EQ(call.m_fWidth, 800.0f);
        EXPECT_FLOAT_EQ(call.m_fHeight, 600.0f);
        EXPECT_EQ(call.m_bClear, 0);
    }
}

// Zero and negative counts both mean no pass; -3 must not wrap round to a huge unsigned number. A
// null on either side stops the blit before the first draw.
TEST_F(BlitManagerTest, PingPongBlitWithoutPassesOrTexturesDrawsNothing)
{
    RecordingBlitManager manager;
    manager.PingPongBlit(&m_A, &m_B, 0);
    manager.PingPongBlit(&m_A, &m_B, -3);
    manager.PingPongBlit(nullptr, &m_B, 2);
    manager.PingPongBlit(&m_A, nullptr, 2);
    EXPECT_TRUE(manager.m_Calls.empty());
}

TEST_F(BlitManagerTest, TheBaseClassRecordMakesNoObjectAndKnowsNoMaterialStages)
{
    // The record has no factory, which is why creating a node from the class header on the next
    // line yields null.
    EXPECT_EQ(OvBlitManagerBase::s_Rtti.GetFactory(), nullptr);
    EXPECT_EQ(CreateNodeOfClass(OvBlitManagerBase::s_Rtti.GetHeader(), 1), nullptr);
    EXPECT_EQ(OvBlitManagerBase::s_Rtti.GetClassId(), OvMakeClassId("OBMB"));
    // Without the OpenGL layer no material has stages.
    EXPECT_EQ(OvGetMaterialStageAccess().GetStageTexture(&m_A, 0), nullptr);
}
