/*
 * Drives movie nodes without real video, checking their state bits, the manager's enabled flag and
 * the two nodes a movie triggers. The fixture registers FinishNode and StopNode with the test
 * application, so a definition that holds just their names can find them. One test uses the node
 * that OvDefMovieNode creates, the next walks OvSgMovieNodeBase from request through update, stop
 * and finish, and the last loads a definition from a packed image.
 */
#include <gtest/gtest.h>

#include "anim/OvDefMovieNode.h"
#include "anim/OvMovieManager.h"
#include "anim/OvSgMovieNode.h"
#include "tools/pack/OvPackCutScene.h"

#include "OvAnimTestFixture.h"

class OvMovieNodeTest : public OvAnimImageTest
{
protected:
    OvMovieNodeTest()
    {
        m_pManager = OvMovieManager::Get();
        m_pDef = new OvDefMovieNode;
        m_pDef->AddRef();
        m_pFinish = new OvSgNode;
        m_pFinish->AddRef();
        m_pFinish->SetName("FinishNode");
        m_pStop = new OvSgNode;
        m_pStop->AddRef();
        m_pStop->SetName("StopNode");
        m_App.AddNamedNode(m_pFinish);
        m_App.AddNamedNode(m_pStop);
    }
    ~OvMovieNodeTest() override
    {
        // Restored here because the first test clears the flag and ends without setting it again.
        if (m_pManager)
            m_pManager->m_uiBaseFlags |= Bnf_Enabled;
        // The definition drops its runtime data while both targets are still referenced here,
        // because it can hold references to them.
        m_pDef->DeleteRuntimeData();
        OvNodeBase::Release(m_pDef);
        OvNodeBase::Release(m_pFinish);
        OvNodeBase::Release(m_pStop);
        OvTestDrainManagers(m_App, {m_pManager});
    }
    void SetManagerEnabled(bool bOn)
    {
        if (bOn)
            m_pManager->m_uiBaseFlags |= Bnf_Enabled;
        else
            m_pManager->m_uiBaseFlags &= ~Bnf_Enabled;
    }

    OvMovieManager* m_pManager = nullptr;
    OvDefMovieNode* m_pDef = nullptr;
    OvSgNode* m_pFinish = nullptr;
    OvSgNode* m_pStop = nullptr;
};

TEST_F(OvMovieNodeTest, ThePlatformInstanceNeverPlays)
{
    ASSERT_NE(m_pManager, nullptr);
    EXPECT_STREQ(m_pManager->GetName(), "OvMovieManager");
    m_pDef->m_MovieFileName = "Movies/Intro.mov";
    OvSgNode* pNode = m_pDef->CreateInstance(0, nullptr, nullptr, 0);
    auto* pMovie = dynamic_cast<OvSgMovieNode*>(pNode);
    ASSERT_NE(pMovie, nullptr);
    // The base class reports 0 for a disabled manager, but this node still reports 1, so its
    // answer does not come from the flag.
    SetManagerEnabled(false);
    EXPECT_EQ(pMovie->RequestPlay(), 0);
    EXPECT_EQ(pMovie->IsMovieSystemEnabled(), 1);
    EXPECT_EQ(pMovie->CheckFinished(), 0);
    EXPECT_EQ(pMovie->StopPlayback(), 1);
    EXPECT_EQ(pMovie->IsPlaying(), 0);
    pMovie->DeleteRuntimeData();
    OvNodeBase::Release(pNode);
}

// The base behaviour, which a platform player would build on.
TEST_F(OvMovieNodeTest, TheBaseOperationsKeepTheirBookkeeping)
{
    OvSgMovieNodeBase movie;
    movie.AddRef();
    movie.SetDefinition(m_pDef);
    m_pDef->SetFinishTargetName("FinishNode");
    m_pDef->SetStopTargetName("StopNode");

    EXPECT_EQ(movie.RequestPlay(), 0);  // no movie file name
    m_pDef->m_MovieFileName = "Movies/Intro.mov";
    EXPECT_EQ(movie.RequestPlay(), 1);
    EXPECT_EQ(movie.m_uiMovieState, OV_MOVIE_PLAY_REQUESTED);

    SetManagerEnabled(false);
    movie.Update();
    EXPECT_EQ(movie.m_uiMovieState & OV_MOVIE_UPDATED, 0u);
    EXPECT_EQ(movie.IsMovieSystemEnabled(), 0);
    EXPECT_EQ(movie.StopPlayback(), 0);
    EXPECT_EQ(movie.CheckFinished(), 0);

    SetManagerEnabled(true);
    movie.Update();
    EXPECT_NE(movie.m_uiMovieState & OV_MOVIE_UPDATED, 0u);
    // Nothing in this test plays a movie, so the bit is set by hand.
    movie.m_uiMovieState |= OV_MOVIE_PLAYING;
    EXPECT_EQ(movie.IsPlaying(), 1);
    // Assigned, not or-ed, so the later comparison with exactly Bnf_TriggerMask also shows that
    // triggering replaced the old flags.
    m_pFinish->m_uiBaseFlags = Bnf_Paused;
    EXPECT_EQ(movie.CheckFinished(), 1);
    EXPECT_EQ(m_pFinish->m_uiBaseFlags, Bnf_Paused);  // still playing: nothing triggered
    // Set so that StopPlayback has something to clear: it removes the trigger bits from the stop
    // target, whereas CheckFinished sets them on the finish target.
    m_pStop->m_uiBaseFlags |= Bnf_TriggerMask;
    EXPECT_EQ(movie.StopPlayback(), 1);
    EXPECT_EQ(movie.IsPlaying(), 0);
    EXPECT_EQ(m_pStop->m_uiBaseFlags & Bnf_TriggerMask, 0u);
    EXPECT_EQ(movie.CheckFinished(), 1);
    EXPECT_EQ(m_pFinish->m_uiBaseFlags, Bnf_TriggerMask);
    EXPECT_EQ(m_pDef->m_FinishTarget, m_pFinish);
    EXPECT_EQ(m_pDef->m_StopTarget, m_pStop);

    // The runtime data lets go of the finish target and both names; the
    // definition's destruction of the stop target too.
    const int32_t iStopCount = m_pStop->GetRefCount();
    m_pDef->DeleteRuntimeData();
    EXPECT_EQ(m_pDef->m_FinishTarget, nullptr);
    EXPECT_TRUE(m_pDef->m_FinishTargetName.IsEmpty());
    EXPECT_TRUE(m_pDef->m_StopTargetName.IsEmpty());
    EXPECT_EQ(m_pFinish->GetRefCount(), 1);  // the test's
    // The movie lets go first, so that the Release below can drop the last reference and destroy
    // the definition.
    movie.SetDefinition(nullptr);
    OvNodeBase::Release(m_pDef);
    // A fresh definition takes its place because the fixture's destructor still calls
    // DeleteRuntimeData on m_pDef and releases it.
    m_pDef = new OvDefMovieNode;
    m_pDef->AddRef();
    m_App.FlushDeferred();
    EXPECT_EQ(m_pStop->GetRefCount(), iStopCount - 1);
}

TEST_F(OvMovieNodeTest, MovieChunksLoadAndInstantiate)
{
    OvImageWriter writer;
    const uint32_t uiHeader = writer.AddHeader(OvPackMovieHeader("Intro"));
    OvDefFileNode* pRoot = Load(writer);
    ASSERT_NE(pRoot, nullptr) << m_Message;
    auto* pDef = DefinitionOf<OvDefMovieNode>(pRoot, uiHeader);
    ASSERT_NE(pDef, nullptr);
    EXPECT_STREQ(pDef->GetName(), "Intro");
    OvSgNode* pNode = pDef->CreateInstance(0, nullptr, nullptr, 0);
    EXPECT_NE(dynamic_cast<OvSgMovieNode*>(pNode), nullptr);
    pNode->DeleteRuntimeData();
    OvNodeBase::Release(pNode);
}
