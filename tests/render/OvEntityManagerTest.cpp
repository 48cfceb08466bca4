/*
 * Exercises the entity manager as the maker of the default render state, definitions, resources
 * and stream overrides. Open builds the default state and Close frees it, and s_pInstance names
 * the manager in use, so the test that brings its own manager has to restore the fixture's before
 * it ends. The remaining tests call the factory methods on the fixture's manager and check what
 * each argument adds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/OvEntityTestFixture.h"
#include "render/OvRenderStream.h"

using EntityManagerTest = OvEntityTest;

TEST_F(EntityManagerTest, OpenMakesTheDefaultRenderStateAndCloseFreesIt)
{
    OvEntityManager manager;
    OvEntityManager::s_pInstance = &manager;
    // The default render state is shared and does not belong to one manager. The fixture's manager
    // gives it up first, so the state checked below is the one made by the local Open.
    m_pEntities->Close();
    // Cleared beforehand, so the 2 found in y must have been written by Open.
    OvGetShaderConstantVector() = OvVector3();
    ASSERT_EQ(manager.Open(), 1);
    ASSERT_NE(OvGetDefaultRenderState(), nullptr);
    EXPECT_EQ(OvGetDefaultRenderState()->m_uiFlags, 0u);
    EXPECT_EQ(OvGetDefaultRenderState()->m_Colours.ColourMul, OvVector4::One);
    EXPECT_FLOAT_EQ(OvGetDefaultRenderState()->m_Fog.FogFar, -1.0f);
    EXPECT_FLOAT_EQ(OvGetShaderConstantVector().y, 2.0f);
    EXPECT_EQ(manager.m_uiEnableProjector, 1u);
    EXPECT_EQ(manager.m_uiReflectorUpdateFreq, 1u);
    EXPECT_EQ(manager.m_uiEnableReflectors, 0u);
    manager.Close();
    EXPECT_EQ(OvGetDefaultRenderState(), nullptr);
    // Restores the fixture: first the pointer, then Open, which makes the default render state
    // again after Close freed it.
    OvEntityManager::s_pInstance = m_pEntities.get();
    m_pEntities->Open();
}

TEST_F(EntityManagerTest, DefinitionFactoriesRegisterAndGiveResourcesOnlyWhenAsked)
{
    OvDefEntityNode* pBare = Keep(m_pEntities->CreateEntityDefinition(0, 0));
    EXPECT_EQ(pBare->GetRefCount(), 1);
    EXPECT_EQ(pBare->GetResource(), nullptr);
    EXPECT_EQ(m_pEntities->GetFirstDefNode(), nullptr);
    EXPECT_EQ(pBare->m_uiRenderFlags, 8192u);
    OvSgEntityNode* pNeverDrawn = MakeEntity(pBare);
    // Without a resource there is nothing to draw: the call submits no section and the entity has
    // no override sets.
    pNeverDrawn->Render();
    EXPECT_TRUE(m_Submitted.empty());
    EXPECT_EQ(pNeverDrawn->m_OverrideSets.size(), 0u);

    OvDefEntityNode* pFull = Keep(m_pEntities->CreateEntityDefinition(1, 1));
    EXPECT_EQ(m_pEntities->GetFirstDefNode(), pFull);
    ASSERT_NE(dynamic_cast<OvResEntity*>(pFull->GetResource()), nullptr);
    EXPECT_EQ(pFull->GetResource()->GetDefinition(), pFull);

    OvDefEntityNode* pFountain = Keep(m_pEntities->CreateRuntimeEntity(0, 1));
    EXPECT_STREQ(pFountain->GetName(), "Fountain");
    ASSERT_NE(pFountain->GetResource(), nullptr);
    EXPECT_NE(pFountain->GetResource()->m_uiResourceFlags & OV_RES_ENTITY_RUNTIME, 0u);
    pFountain->GetResource()->Prepare();
    EXPECT_EQ(pFountain->GetResource()->m_uiResourceWord & OV_RES_WORD_BUILD_GPU, 0u)
        << "a run-time resource builds no GPU data here";
}

TEST_F(EntityManagerTest, StreamOverridesBucketStreamsByKindAndRefuseKindsPastTheBuckets)
{
    OvResEntity resource;
    resource.m_uiExtFlags |= Bnf_Static;
    resource.m_iLodLevel = 2;
    resource.m_uiVertexCount = 30;
    OvRenderStreamOverride* pOverride = m_pEntities->CreateRenderStreamOverride();
    EXPECT_EQ(pOverride->GetRefCount(), 1);

    std::vector<OvRenderStreamBase*> streams;
    // The kind 0 stream is the one made with 1 as last argument, and it is the one found disabled
    // further down.
    for (uint32_t uiKind : {3u, 3u, 0u, 6u, 7u})
        streams.push_back(m_pEntities->CreateRenderStream(uiKind, &resource, uiKind == 0 ? 1u : 0u));
    // AddStream returns how many streams are held, so a refusal shows as an unchanged number: 4
    // after the fourth stream, and still 4 after kind 7 and after null.
    EXPECT_EQ(pOverride->AddStream(streams[0]), 1u);
    EXPECT_EQ(pOverride->AddStream(streams[1]), 2u);
    EXPECT_EQ(pOverride->AddStream(streams[2]), 3u);
    EXPECT_EQ(pOverride->AddStream(streams[3]), 4u);
    EXPECT_EQ(pOverride->AddStream(streams[4]), 4u) << "kind 7 names no bucket";
    EXPECT_EQ(pOverride->AddStream(nullptr), 4u);
    // The index counts within one kind, in the order of adding. The two streams of kind 3 are 0
    // and 1, and index 2 gives null instead of running on into another bucket.
    EXPECT_EQ(pOverride->GetStream(3, 0), streams[0]);
    EXPECT_EQ(pOverride->GetStream(3, 1), streams[1]);
    EXPECT_EQ(pOverride->GetStream(3, 2), nullptr);
    EXPECT_EQ(pOverride->GetStream(0, 0), streams[2]);
    EXPECT_EQ(pOverride->GetStream(6, 0), streams[3]) << "index 6 lands in the last bucket";
    EXPECT_EQ(pOverride->GetStream(7, 0), nullptr);
    EXPECT_EQ(pOverride->GetEntryCount(), 4u);
    // The level is that of the resource behind the streams, whose m_iLodLevel was set to 2.
    EXPECT_EQ(pOverride->GetLevel(3), 2);

    EXPECT_EQ(streams[2]->m_bEnabled, 0u) << "mode 1 starts disabled";
    EXPECT_EQ(streams[0]->m_bEnabled, 1u);
    EXPECT_EQ(streams[0]->m_uiVertexCount, 30u);
    EXPECT_EQ(streams[3]->m_uiElementSize, 2u);
    EXPECT_EQ(streams[0]->GetResource(), &resource);

    // The buckets do not own their streams: they outlive the override.
    OvNodeBase::Release(pOverride);
    m_App.FlushDeferred();
    EXPECT_EQ(streams[0]->GetKind(), 3u);
    // The vector also holds the kind 7 stream that the override refused, so this loop frees all
    // five.
    for (OvRenderStreamBase* p : streams)
        delete p;
}
