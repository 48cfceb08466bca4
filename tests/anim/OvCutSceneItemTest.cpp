/*
 * Drives cut-scene items through build, start and stop and checks what each step leaves on a small
 * level around one animator. A test writes a cut-scene file with Write, loads or starts it by name
 * through the manager, then reads the item's saved state beside the live nodes. The build records
 * and prepares the transforms, the start moves the actors' entity under the root, and the stop
 * undoes this from what was saved. Tests that loop over cases repair the level and release the
 * loaded cut-scenes before the next pass, because the nodes are shared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "anim/OvAnimationManager.h"
#include "core/OvAttributeChunk.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvDefEntityNode.h"
#include "render/OvResEntity.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvThreadManager.h"

#include "OvCutSceneTestKit.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace
{
OvMatrix44 Translation(float x, float y, float z)
{
    OvMatrix44 m = OvMatrix44::Identity;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}
}  // namespace

TEST_F(OvCutSceneSceneTest, BuildingPreparesTheAnimatorsParentAndAnimatedTransforms)
{
    // The flags are first put in the state opposite to the one the build must leave, so each check
    // below sees a real change.
    m_pEntity->m_uiBaseFlags &= ~Bnf_TriggerMask;
    m_pEntity->m_uiExtFlags |= Bnf_DisableUpdate | Bnf_DisableRender;
    m_pEntity->m_LocalToWorld = Translation(1, 2, 3);
    m_pBone->m_LocalToWorld = Translation(4, 5, 6);
    m_pBone->m_uiBaseFlags &= ~(Bnf_ActiveRender | Bnf_ActiveUpdate);
    m_pBone->m_uiExtFlags |= Bnf_DisableUpdate;
    // Taken after the trigger bits were cleared. The saved flags must equal this value, which
    // shows that the build saves before it sets those bits.
    const uint32_t uiEntityFlags = m_pEntity->m_uiBaseFlags;

    OvDefAnimationCutSceneNode* pCutScene = Load({Stream("Hero_Anim_Walk", 2.0f)});
    ASSERT_EQ(pCutScene->GetItemCount(), 1u);
    OvCutSceneItem* pItem = pCutScene->GetItem(0);
    ASSERT_NE(pItem->m_Instance, nullptr);
    // Building makes the instance but leaves it outside the tree; only the start attaches it to
    // the animator.
    EXPECT_EQ(pItem->m_Instance->GetParent(), nullptr);
    EXPECT_EQ(pItem->m_Target, m_pAnimator);

    // The order matters: the m_Saved lists run parallel to m_SceneNodes, so index 0 is the entity
    // and index 1 the bone.
    ASSERT_THAT(pItem->m_SceneNodes, ElementsAre(m_pEntity, m_pBone));
    EXPECT_EQ(pItem->m_SavedBaseFlags[0], uiEntityFlags);
    EXPECT_EQ(m_pEntity->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_EQ(m_pEntity->m_uiExtFlags & (Bnf_DisableUpdate | Bnf_DisableRender), 0u);
    // Not geometry-flagged: the entity keeps its place.
    EXPECT_EQ(m_pEntity->m_LocalToWorld.GetTranslation().y, 2.0f);
    // The saved matrix holds the bone's x of 4 while the live one reads 0 two lines down, so the
    // matrix is saved before the bone is reset.
    EXPECT_EQ(pItem->m_SavedLocalMatrices[1].GetTranslation().x, 4.0f);
    EXPECT_EQ(pItem->m_SavedInherit[1], 1);
    EXPECT_EQ(m_pBone->m_LocalToWorld.GetTranslation().x, 0.0f);
    EXPECT_EQ(m_pBone->m_uiBaseFlags & 0x180u, 0x180u);
    EXPECT_EQ(m_pBone->m_uiExtFlags & Bnf_DisableUpdate, 0u);
    EXPECT_THAT(pItem->m_Actors, ElementsAre(m_pActor));
}

TEST_F(OvCutSceneSceneTest, AGeometryFlaggedEntityGoesToIdentity)
{
    auto* pDef = new OvDefEntityNode;
    pDef->AddRef();
    m_Defs.push_back(pDef);
    auto* pResource = new OvResEntity;
    pResource->m_uiResourceFlags = 0x2u;
    // The geometry flag is reached through the entity's definition and that definition's
    // associated resource, so both links must stand before the load.
    pDef->SetAssociatedNode(pResource);
    m_pEntity->SetDefinition(pDef);
    m_pEntity->m_LocalToWorld = Translation(1, 2, 3);
    EXPECT_TRUE(m_pEntity->IsGeometryFlagged());
    Load({Stream("Hero_Anim_Walk", 2.0f)});
    // The build moves y from 2 to 0 here, where the unflagged entity of the test above keeps its
    // 2.
    EXPECT_EQ(m_pEntity->m_LocalToWorld.GetTranslation().y, 0.0f);
    // Both links are taken down again before the fixture tears down the level.
    pDef->SetAssociatedNode(nullptr);
    m_pEntity->SetDefinition(nullptr);
}

TEST_F(OvCutSceneSceneTest, StartTakesTheActorsOutAndAttachesTheInstance)
{
    ASSERT_TRUE(m_pManager->LoadCutScene(Write({Stream("Hero_Anim_Walk", 2.0f)}).c_str(), m_pRoot));
    // Write has already advanced the counter, so the file just written carries the number before
    // it: with the counter now at 5, the name is cut4.Epc.
    m_Name = (m_Folder / ("cut" + std::to_string(m_iImage - 1) + ".Epc")).string();
    // Cleared after the load, so only the start can have set the bit that is checked below.
    m_pEntity->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    // A frame time other than zero, so that the zero expected after the start cannot be a
    // leftover.
    OvClockManager::Get()->m_fFrameTime = 0.5f;

    ASSERT_EQ(m_pManager->StartCutScene(m_Name.c_str(), nullptr), 1);
    OvCutSceneItem* pItem = Find(m_Name)->GetItem(0);
    EXPECT_EQ(OvClockManager::Get()->m_fFrameTime, 0.0f);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 1);
    // The item remembers the parent the entity was taken from; the stop uses it to hang the entity
    // back under m_pAnchor.
    EXPECT_THAT(pItem->m_ActorAnchors, ElementsAre(m_pAnchor));
    EXPECT_TRUE(m_pEntity->InheritsTransform());  // a root was given at the build
    // The start was given a null root, so the root passed to LoadCutScene is the one used.
    EXPECT_EQ(m_pEntity->GetParent(), m_pRoot);
    EXPECT_EQ(m_pRoot->GetFirstChild(), m_pEntity);
    // The stream that was already playing beside the actor is switched off for the run and comes
    // back on with the stop.
    EXPECT_EQ(m_pPlaying->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_THAT(m_pActor->m_Messages, ElementsAre("StartActiveCutScene"));
    EXPECT_EQ(m_pActor->m_uiBaseFlags & Bnf_Enabled, 0u);
    // The instance is the animator's last child.
    OvSgNode* pLast = m_pAnimator->GetFirstChild();
    while (pLast && pLast->GetNextSibling())
        pLast = pLast->GetNextSibling();
    EXPECT_EQ(pLast, pItem->m_Instance);

    ASSERT_EQ(m_pManager->StopCutScene(m_Name.c_str(), 0), 1);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);
    EXPECT_THAT(m_pActor->m_Messages, ElementsAre("StartActiveCutScene", "EndActiveCutScene"));
    EXPECT_NE(m_pActor->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(m_pEntity->GetParent(), m_pAnchor);
    EXPECT_NE(m_pPlaying->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pItem->m_Instance->GetParent(), nullptr);
    // The stop drops the cut-scene's root, yet the cut-scene itself stays loaded and can still be
    // found by name.
    EXPECT_EQ(Find(m_Name)->m_Root, nullptr);
    EXPECT_THAT(Messages().back(), Pair("ResetSidToIgnore", 0u));
}

// The anchors of a run are those of that run: a replay returns the actors as the
// first play does.
TEST_F(OvCutSceneSceneTest, AReplayReturnsTheActorsAgain)
{
    const std::string name = Write({Stream("Hero_Anim_Walk", 2.0f)});
    ASSERT_TRUE(m_pManager->LoadCutScene(name.c_str(), m_pRoot));
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        SCOPED_TRACE(iRun);
        ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 1);
        // Neither start passes a root, and the second one follows a stop, yet the entity must go
        // under the root of the load both times.
        EXPECT_EQ(m_pEntity->GetParent(), m_pRoot);
        // Still one anchor in the second run: the list is made anew for each start, where
        // appending would give two.
        EXPECT_EQ(Find(name)->GetItem(0)->m_ActorAnchors.size(), 1u);
        ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 0), 1);
        EXPECT_EQ(m_pEntity->GetParent(), m_pAnchor);
        EXPECT_NE(m_pActor->m_uiBaseFlags & Bnf_Enabled, 0u);
    }
}

TEST_F(OvCutSceneSceneTest, TwoStartsStartTwiceAndOneStopEndsOnce)
{
    const std::string name = Write({Stream("Hero_Anim_Walk", 2.0f)});
    // Nothing was loaded beforehand, so the start has to bring the file in itself.
    ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 1);
    ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 1);
    ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 0), 1);
    EXPECT_THAT(m_pActor->m_Messages, ElementsAre("StartActiveCutScene", "StartActiveCutScene", "EndActiveCutScene"));

    // The flag goes down with any stop, even while another cut-scene runs; a name
    // that is not loaded still resets the ignore list but leaves the flag.
    const std::string other = Write({Node(OvPackCutSceneKind::Camera, "OV_FORCEEXPORT_Cam")});
    ASSERT_EQ(m_pManager->StartCutScene(other.c_str(), m_pRoot), 1);
    ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 1);
    // Counting first shows that the failed stop adds exactly one message, since an earlier stop
    // has already sent the same one.
    const size_t uiMessages = Messages().size();
    EXPECT_EQ(m_pManager->StopCutScene("NotLoaded.Epc", 1), 0);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 1);
    ASSERT_EQ(Messages().size(), uiMessages + 1);
    EXPECT_THAT(Messages().back(), Pair("ResetSidToIgnore", 0u));
    ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 0), 1);
    EXPECT_EQ(OvAnimationManager::Get()->m_bCutScene, 0);
    // The exported item hung as the root's first child until its stop.
    EXPECT_EQ(m_pRoot->GetFirstChild()->GetDefinition()->GetName(), std::string("OV_FORCEEXPORT_Cam"));
    // The camera item was the root's only child, because the stream cut-scene was never given a
    // root to move its entity to.
    ASSERT_EQ(m_pManager->StopCutScene(other.c_str(), 0), 1);
    EXPECT_EQ(m_pRoot->GetFirstChild(), nullptr);
}

// How the end leaves the animated transforms and what it restores.
TEST_F(OvCutSceneSceneTest, EndSettlesOrResetsAndRestoresBySetting)
{
    // One row gives the conditions of a stop and the state expected of the bone. A settled bone
    // ends with channel -1, a reset one keeps channel 1. The inherit bit comes back after a reset
    // even in episode 1, but after a settle it stays off in episodes 1 and 2 and when the act is
    // ending.
    struct Case
    {
        const char* pcName;
        int bReset;
        bool bHomeAboveBone;   // the actor's home node lies above the bone
        int iEpisode;
        bool bActEnding;
        int32_t iChannel;      // the bone's channel afterwards
        bool bInherit;         // the bone's InheretTransform afterwards
    };
    const Case cases[] = {
        {"settle, restored", 0, false, 3, false, -1, true},
        {"settle, episode 1 keeps the bit", 0, false, 1, false, -1, false},
        {"settle, episode 2 keeps the bit", 0, false, 2, false, -1, false},
        {"reset flag", 1, false, 1, false, 1, true},
        {"under the actor's home", 0, true, 1, false, 1, true},
        {"act ending restores nothing", 0, false, 3, true, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // At rest both nodes lie above the bone. The start moves the entity under m_pRoot, out of
        // the level, so during the run only m_pEntity is still an ancestor and counts as a home
        // above the bone.
        m_pActor->SetHome(c.bHomeAboveBone ? static_cast<OvSgNode*>(m_pEntity) : m_pLevel);
        m_Game.m_iEpisode = c.iEpisode;
        m_Game.m_bActEnding = c.bActEnding;
        m_pActor->m_Messages.clear();
        const std::string name = Write({Stream("Hero_Anim_Walk", 2.0f)});
        ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), m_pRoot), 1);
        m_pBone->WorldMatrix() = Translation(7, 8, 9);
        ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), c.bReset), 1);
        EXPECT_EQ(m_pBone->m_iAnimatorControlChannelIndex, c.iChannel);
        EXPECT_EQ(m_pBone->InheritsTransform(), c.bInherit);
        // An ending act skips the end message, the enabling of the actor and the return to the
        // anchor, but the instance is still detached from the animator.
        if (c.bActEnding)
        {
            EXPECT_THAT(m_pActor->m_Messages, ElementsAre("StartActiveCutScene"));
            EXPECT_EQ(m_pActor->m_uiBaseFlags & Bnf_Enabled, 0u);
            EXPECT_EQ(m_pEntity->GetParent(), m_pRoot);
            EXPECT_EQ(Find(name)->GetItem(0)->m_Instance->GetParent(), nullptr);
        }
        else
        {
            EXPECT_EQ(m_pEntity->GetParent(), m_pAnchor);
        }
        // Put the level back for the next case.
        m_Game.m_bActEnding = false;
        if (m_pEntity->GetParent() != m_pAnchor)
        {
            // The extra reference is held across the move, so the entity cannot go away between
            // leaving one parent and joining the other.
            m_pEntity->AddRef();
            m_pEntity->RemoveFromTree(0, 0);
            m_pAnchor->AddChild(m_pEntity);
            OvNodeBase::Release(m_pEntity);
        }
        m_pActor->m_uiBaseFlags |= Bnf_Enabled;
        // A settled case leaves channel -1 and perhaps no inherit bit; without these two lines the
        // next case would start from that bone.
        m_pBone->m_iAnimatorControlChannelIndex = 1;
        m_pBone->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
        m_pManager->ReleaseLoadedCutScenes();
    }
}

TEST_F(OvCutSceneSceneTest, StartClearsANonMarkerAnimatorOnly)
{
    for (bool bMarker : {false, true})
    {
        SCOPED_TRACE(bMarker ? "marker rig" : "plain rig");
        m_pRig->m_bRigMarker = bMarker ? 1u : 0u;
        m_pBone->m_iSavedChannel = 5;  // differs from its channel: a plain rig resets it
        const std::string name = Write({Stream("Hero_Anim_Walk", 2.0f)});
        ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 1);
        // On a plain rig the start puts the saved channel 5 in place of 1, while a marker rig is
        // left alone and keeps 1.
        EXPECT_EQ(m_pBone->m_iAnimatorControlChannelIndex, bMarker ? 1 : 5);
        ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 1), 1);
        m_pBone->m_iSavedChannel = 1;
        m_pBone->m_iAnimatorControlChannelIndex = 1;
        m_pManager->ReleaseLoadedCutScenes();
    }
}

// Props keyed to the cut-scene stop where its streams stop.
TEST_F(OvCutSceneSceneTest, AnimatedAttributesFollowStreamsOfEqualLength)
{
    OvThreadManager* pThreads = OvThreadManager::Get();
    ASSERT_NE(pThreads, nullptr);
    OvPackCutSceneNode prop = Node(OvPackCutSceneKind::Generic, "Prop");
    // The last argument is the length: 2 matches the stream's duration of 2, while the 3 of the
    // other prop does not.
    prop.m_Attributes.push_back(OvPackAttribute::AnimatedFloat("m_fLevel", {0.0f, 0.0f, 1.0f}, {0.0f, 2.0f}, 2.0f));
    OvPackCutSceneNode other = Node(OvPackCutSceneKind::Generic, "Other");
    other.m_Attributes.push_back(OvPackAttribute::AnimatedFloat("m_fLevel", {0.0f, 0.0f, 1.0f}, {0.0f, 3.0f}, 3.0f));
    const std::string name = Write({Stream("Hero_Anim_Walk", 2.0f), prop, other});
    ASSERT_EQ(m_pManager->StartCutScene(name.c_str(), nullptr), 1);
    OvDefAnimationCutSceneNode* pCutScene = Find(name);
    std::vector<OvAttributeAnim*> anims;
    // The nodes were written in the order stream, prop, other, so definitions 1 and 2 are the two
    // props.
    for (uint32_t i = 1; i < 3; ++i)
    {
        OvDefNode* pDef = pCutScene->m_File->GetDefinitionAt(i);
        ASSERT_NE(pDef->m_pAttributeChunks, nullptr);
        anims.push_back(pDef->m_pAttributeChunks->GetAnim());
        ASSERT_NE(anims.back(), nullptr);
        pThreads->RegisterDefNode(pDef);
    }
    // The stop must hand this time to the animation of equal length; the longer one stays at 0.
    pCutScene->GetItem(0)->m_Instance->LocalTime = 1.25f;
    ASSERT_EQ(m_pManager->StopCutScene(name.c_str(), 0), 1);
    EXPECT_EQ(anims[0]->m_fTime, 1.25f);
    EXPECT_EQ(anims[1]->m_fTime, 0.0f);
    // Unregistered while the cut-scene is still loaded, because the fixture's destructor releases
    // the loaded cut-scenes.
    for (uint32_t i = 1; i < 3; ++i)
        pThreads->UnregisterDefNode(pCutScene->m_File->GetDefinitionAt(i));
}
