/*
 * Checks that the definition holds a counted reference to its animation node, exposes it as a node
 * pointer attribute and returns null from CreateInstance.
 */
#include <gtest/gtest.h>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvTestApplication.h"
#include "game/foes/OvDefActorLookHeresAnAnimStreamForYou.h"

TEST(OvDefActorLookHeresAnAnimStreamForYouTest, KeepsItsAnimationAliveAndMakesNoInstance)
{
    OvTestBuildAndNumberClasses();
    OvTestApplication app;
    EXPECT_EQ(OvDefActorLookHeresAnAnimStreamForYou::s_Rtti.GetClassId(), OvMakeClassId("DHAF"));
    auto* pDef = new OvDefActorLookHeresAnAnimStreamForYou;
    pDef->AddRef();
    auto* pStream = new OvDefNode;
    pStream->AddRef();
    pDef->SetAnimation(pStream);
    EXPECT_EQ(pStream->GetRefCount(), 2);
    EXPECT_EQ(pDef->CreateInstance(0, nullptr, nullptr, 1), nullptr);

    OvAttribute* pAnimation =
        OvAttribute::FindByName(&OvDefActorLookHeresAnAnimStreamForYou::s_Rtti.m_RootAttribute, "Animation");
    ASSERT_NE(pAnimation, nullptr);
    EXPECT_EQ(pAnimation->GetTypeCode(), ATTR_TYPE_NODE_POINTER);

    OvNodeBase::Release(pDef);
    // Deletion is deferred: the definition gives up its reference to the stream when the queue is
    // flushed, so the count is back at 1 after this call.
    app.FlushDeferred();
    EXPECT_EQ(pStream->GetRefCount(), 1) << "released with the definition";
    OvNodeBase::Release(pStream);
}
