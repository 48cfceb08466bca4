#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvTestApplication.h"
#include "render/OvBlitManager.h"
#include "render/OvBlitManagerStandIns.h"
#include "runtime/OvTextureCreateInterface.h"

namespace
{
class RecordingBlitBackEnd : public OvBlitBackEnd
{
public:
    struct Call
    {
        OvNodeBase* m_pSource;
        OvNodeBase* m_pDestination;
        uint32_t m_uiBlend;
        uint32_t m_uiColour;
        OvVector4 m_TexelOffset;
        float m_fWidth;
        float m_fHeight;
        int m_bClear;
    };
    RecordingBlitBackEnd() { OvSetBlitBackEnd(this); }
    ~RecordingBlitBackEnd() override { OvSetBlitBackEnd(nullptr); }
    void BlitTexture(OvNodeBase* pSource, OvNodeBase* pDestination, uint32_t uiBlend, uint32_t uiColour,
                     const OvVector4& texelOffset, float fWidth, float fHeight, int bClear) override
    {
        m_Calls.push_back({pSource, pDestination, uiBlend, uiColour, texelOffset, fWidth, fHeight, bClear});
    }
    std::vector<Call> m_Calls;
};

// A texture stand-in whose texel offset is its own.
class OffsetTextures : public OvTextureCreateStandIn
{
public:
    OvVector4 GetTexelOffset(OvNodeBase* pTexture) override
    {
        return OvVector4(pTexture->GetName()[0] == 'A' ? 1.0f : 2.0f, 0.0f, 0.0f, 0.0f);
    }
};

class BlitManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        for (OvNodeBase* p : {&m_A, &m_B})
            p->m_uiExtFlags |= Bnf_Static;
        m_A.SetName("A");
        m_B.SetName("B");
        OvGetBlitExtentStandIn() = OvBlitExtentStandIn();
    }
    OvTestApplication m_App;
    RecordingBlitBackEnd m_BackEnd;
    OffsetTextures m_Textures;
    OvNodeBase m_A;
    OvNodeBase m_B;
};
}  // namespace

TEST_F(BlitManagerTest, BothMaterialsHaveAnEmptyStageIndexFourAndTheBlitStateWithOtherBitsKept)
{
    OvMaterialStandInNode* apMade[2] = {nullptr, nullptr};
    int iMade = 0;
    OvSetRuntimeMaterialFactory([&]() -> OvNodeBase* {
        auto* pMaterial = new OvMaterialStandInNode;
        pMaterial->m_uiShaderCodeState = 0xFFFFFFFFu;   // every other bit must survive
        pMaterial->m_uiBasicState = 0x80000001u | (5u << 11) | (9u << 17);
        pMaterial->AddRef();   // the test's
        pMaterial->AddRef();   // handed to the manager
        apMade[iMade++] = pMaterial;
        return pMaterial;
    });
    {
        OvBlitManager manager;
        ASSERT_EQ(manager.CreateRuntimeData(), 1);
        for (int i = 0; i < 2; ++i)
        {
            auto* pMaterial = dynamic_cast<OvMaterialStandInNode*>(manager.GetMaterial(i));
            ASSERT_EQ(pMaterial, apMade[i]);
            EXPECT_EQ(pMaterial->GetStageCount(), 1u);
            EXPECT_EQ(pMaterial->GetStageTexture(0), nullptr);
            EXPECT_EQ(pMaterial->m_uiShaderCodeState, (0xFFFFFFFFu & ~0x7Eu) | (4u << 1));
            EXPECT_EQ(pMaterial->m_uiBasicState, 0x80000001u | 0x8u | 0x10u | (7u << 11) | (2u << 17));
            EXPECT_EQ(pMaterial->GetRefCount(), 2) << "the factory's test reference and the manager's";
        }
        apMade[0]->SetStageTexture(0, &m_A);
        EXPECT_EQ(m_A.GetRefCount(), 1);
        manager.DeleteRuntimeData();
        EXPECT_EQ(manager.GetMaterial(0), nullptr);
        EXPECT_EQ(m_A.GetRefCount(), 0) << "the stage textures are let go";
        EXPECT_EQ(apMade[0]->GetStageCount(), 0u);
        EXPECT_EQ(apMade[1]->GetRefCount(), 1);
    }
    OvSetRuntimeMaterialFactory(nullptr);
    for (OvMaterialStandInNode* p : apMade)
        OvNodeBase::Release(p);
    m_App.FlushDeferred();
}

TEST_F(BlitManagerTest, PingPongBlitCopiesBothWaysEachPass)
{
    OvBlitManager manager;
    manager.PingPongBlit(&m_A, &m_B, 2);
    ASSERT_EQ(m_BackEnd.m_Calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const RecordingBlitBackEnd::Call& call = m_BackEnd.m_Calls[i];
        const bool bIntoB = i % 2 == 0;
        EXPECT_EQ(call.m_pSource, bIntoB ? &m_A : &m_B) << i;
        EXPECT_EQ(call.m_pDestination, bIntoB ? &m_B : &m_A) << i;
        EXPECT_EQ(call.m_uiBlend, 1u);
        EXPECT_EQ(call.m_uiColour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(call.m_TexelOffset.x, bIntoB ? 2.0f : 1.0f) << "the destination's offset";
        EXPECT_FLOAT_EQ(call.m_fWidth, 1000.0f);
        EXPECT_FLOAT_EQ(call.m_fHeight, 1000.0f);
        EXPECT_EQ(call.m_bClear, 0);
    }
}

TEST_F(BlitManagerTest, PingPongBlitWithoutPassesOrTexturesDrawsNothing)
{
    OvBlitManager manager;
    manager.PingPongBlit(&m_A, &m_B, 0);
    manager.PingPongBlit(&m_A, &m_B, -3);
    manager.PingPongBlit(nullptr, &m_B, 2);
    manager.PingPongBlit(&m_A, nullptr, 2);
    EXPECT_TRUE(m_BackEnd.m_Calls.empty());
}

TEST_F(BlitManagerTest, TheBaseClassRecordMakesNoObjectAndThePlatformClassIsTheSingleton)
{
    EXPECT_EQ(OvBlitManagerBase::s_Rtti.GetFactory(), nullptr);
    EXPECT_EQ(CreateNodeOfClass(OvBlitManagerBase::s_Rtti.GetHeader(), 1), nullptr);
    EXPECT_EQ(OvBlitManagerBase::s_Rtti.GetClassId(), OvMakeClassId("OBMB"));
    EXPECT_EQ(OvBlitManager::s_Rtti.GetClassId(), OvMakeClassId("OBLM"));
    EXPECT_EQ(OvBlitManager::s_Rtti.GetKind(), int32_t(OV_CLASS_KIND_MANAGER));
    ASSERT_NE(OvBlitManager::Get(), nullptr);
    EXPECT_STREQ(OvBlitManager::Get()->GetName(), "OvBlitManager");
    EXPECT_STREQ(OvBlitManager::s_Rtti.m_pcCategory, "Sfx");
    EXPECT_EQ(OvBlitManager::Get()->m_iPriority, -600);
}
