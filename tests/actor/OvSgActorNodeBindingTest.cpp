// The actor's binding to the scene around it (entities, actor camera, rig
// channels), its focus highlight, its inventory screen and objectives, the
// references it releases, the hooks lower folders call it through, and the
// attribute rules scripts and writers meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/OvTestMaterial.h"
#include "actor/OvActorIds.h"
#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvAttribute.h"
#include "core/OvfRGBA.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "script/OvLuaNodeMethods.h"
#include "world/OvDefCameraNode.h"
#include "world/OvSgCameraNode.h"

#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"

// An interactable as the focus highlight reads it: the definition's
// "HighlightColour" and the instance's "OnlyGlowTopEntity" bit.
class TestInteractableDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(TestInteractableDef)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // Adds the attribute only while the object's class is exactly this one. A derived class
        // returns its own RTTI and would skip the block.
        if (GetRtti() == &s_Rtti)
            pRoot->AddAttribute("HighlightColour", MakeAttributeType(ATTR_TYPE_FRGBA), &HighlightColour);
    }
    // Each component differs from the others, so the highlight test can tell which one arrives
    // where: y must come out as 0.4, and w follows the alpha that each case sets.
    OvfRGBA HighlightColour{0.2f, 0.4f, 0.6f, 1.0f};
};
OV_RTTI TestInteractableDef::s_Rtti(OV_CLASS_KIND_NODE, "TestInteractableDef", &OvDefNode::s_Rtti,
                                    OvMakeClassId("QTID"), 0, 0, nullptr, &OvNewObject<TestInteractableDef>);

class TestInteractable : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestInteractable)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        if (GetRtti() == &s_Rtti)
            pRoot->AddAttribute("OnlyGlowTopEntity", MakeAttributeType(ATTR_KIND_FLAG_BIT), &m_uiFlags, 1, 2);
    }
    // The highlight test writes 0x4 here, bit 2, to make only the top entity glow, and 0 to let
    // the entities below glow too.
    uint32_t m_uiFlags = 0;
};
OV_RTTI TestInteractable::s_Rtti(OV_CLASS_KIND_NODE, "TestInteractable", &OvSgNode::s_Rtti, OvMakeClassId("QTIS"),
                                 0, 0, nullptr, &OvNewObject<TestInteractable>);

namespace
{
// Builds small scene trees around an actor. The helpers link each node under a parent and record
// it in m_Linked, and the destructor unlinks them again; nodes that the actor makes itself, such
// as its camera, are not recorded and must be removed by the test.
class OvSgActorNodeBindingTest : public OvActorTest
{
protected:
    // An actor of the fixture's definition linked under the parent, not yet initialised.
    OvSgActorNode* ActorUnder(OvSgNode* pParent, const char* pcName = "Hero")
    {
        auto* pActor = Keep(new OvSgActorNode);
        pActor->SetDefinition(m_pDef);
        pActor->SetName(pcName);
        pParent->AddChild(pActor);
        m_Linked.push_back(pActor);
        return pActor;
    }
    // An animator whose rig channels carry these names, under the parent.
    OvSgAnimatorNode* AnimatorUnder(OvSgNode* pParent, const std::vector<std::string>& names)
    {
        OvAnimatorRig rig;
        rig.m_uiChannelCount = uint32_t(names.size());
        rig.m_BindMatrices.assign(names.size(), OvMatrix44::Identity);
        // The link, name and flag arrays run in parallel, one entry for each channel. A channel's
        // index is therefore the position of its name in the list, which is what the tests compare
        // against.
        for (size_t i = 0; i < names.size(); ++i)
        {
            rig.m_Links.push_back(OvAnimatorLink{0, -1});
            rig.m_Names.push_back(names[i]);
            rig.m_HasName.push_back(1);
        }
        auto* pRig = Keep(new OvDefAnimatorNode);
        pRig->SetRig(rig);
        auto* pAnimator = Keep(new OvSgAnimatorNode);
        pAnimator->SetDefinition(pRig);
        pParent->AddChild(pAnimator);
        m_Linked.push_back(pAnimator);
        return pAnimator;
    }
    // For node types that need no definition. The same linking and recording as the helpers above.
    template <class T>
    T* NodeUnder(OvSgNode* pParent)
    {
        T* pNode = Keep(new T);
        pParent->AddChild(pNode);
        m_Linked.push_back(pNode);
        return pNode;
    }
    // Unlinks in reverse order of recording, so a model recorded before its children comes off
    // after them. This body runs before the base fixture is destroyed.
    ~OvSgActorNodeBindingTest() override
    {
        for (auto it = m_Linked.rbegin(); it != m_Linked.rend(); ++it)
            (*it)->RemoveFromTree(1, 0);
    }
    // Plain pointers without a reference of their own; the nodes must be kept alive elsewhere
    // until the destructor has run.
    std::vector<OvSgNode*> m_Linked;
};

TEST_F(OvSgActorNodeBindingTest, HeadNeckAndTorsoAreFoundByTheLeafOfTheirRigNames)
{
    struct Case
    {
        std::vector<std::string> names;
        int32_t iHead, iNeck, iTorso;
    };
    // The leaf is what follows the last |, / or \, so Root|Spine|Head gives the head at channel 0,
    // while Head.001 and a trailing dot match nothing. Names with the OV_ENTITY_ prefix serve when
    // no plain name exists. In the last row the plain Head at channel 2 wins over the prefixed one
    // at channel 1, and OV_ENTITY_Torso is not taken. A value of -1 means not found.
    const Case cases[] = {
        {{"Root|Spine|Head"}, 0, -1, -1},
        {{"Hips", "Rig/Head"}, 1, -1, -1},
        {{"Rig\\Head", "Rig\\Neck", "Rig\\Torso"}, 0, 1, 2},
        {{"Head.001", "Neck."}, -1, -1, -1},
        {{"OV_ENTITY_Head", "OV_ENTITY_Neck", "OV_ENTITY_torso"}, 0, 1, 2},
        {{"OV_ENTITY_Torso", "OV_ENTITY_Head", "Head"}, 2, -1, -1},
    };
    for (const Case& c : cases)
    {
        auto* pModel = Keep(new OvSgTransformNode);
        AnimatorUnder(pModel, c.names);
        OvSgActorNode* pActor = ActorUnder(pModel);
        ASSERT_EQ(pActor->Init(), 1);
        EXPECT_EQ(pActor->m_iHeadChannel, c.iHead) << c.names[0];
        EXPECT_EQ(pActor->m_iNeckChannel, c.iNeck) << c.names[0];
        EXPECT_EQ(pActor->m_iTorsoChannel, c.iTorso) << c.names[0];
        m_Linked.push_back(pModel);
    }
}

// The entity list is the transform node and the entities below it, each held;
// a second bind keeps everything found and looks only for what is missing.
TEST_F(OvSgActorNodeBindingTest, ASecondBindKeepsWhatTheFirstFound)
{
    auto* pModel = Keep(new OvSgTransformNode);
    m_Linked.push_back(pModel);
    auto* pEntity = NodeUnder<OvSgEntityNode>(pModel);
    // A render node that is not an entity stays out of the list, but the search still goes through
    // it and finds the entity below.
    auto* pRender = NodeUnder<OvSgRenderNode>(pModel);
    auto* pInner = NodeUnder<OvSgEntityNode>(pRender);
    AnimatorUnder(pModel, {"Spine", "Neck"});
    OvSgActorNode* pActor = ActorUnder(pModel);
    // Counted after linking and before Init, so the later difference of one is the reference taken
    // by the entity list.
    const int32_t iEntityRefs = pEntity->GetRefCount();
    const int32_t iInnerRefs = pInner->GetRefCount();
    ASSERT_EQ(pActor->Init(), 1);

    ASSERT_EQ(pActor->m_Entities.GetCount(), 3u);
    // The list holds untyped pointers, so the test converts to the node base first. Going straight
    // from the derived type to void* could give a different address when a class has several
    // bases.
    EXPECT_EQ(pActor->m_Entities.Get(0), static_cast<void*>(static_cast<OvNodeBase*>(pModel)));
    // The order of the two entities behind the transform node is left open; either may come first.
    for (OvSgEntityNode* p : {pEntity, pInner})
    {
        const void* pItem = static_cast<OvNodeBase*>(p);
        EXPECT_TRUE(pActor->m_Entities.Get(1) == pItem || pActor->m_Entities.Get(2) == pItem);
    }
    EXPECT_EQ(pEntity->GetRefCount(), iEntityRefs + 1);
    EXPECT_EQ(pInner->GetRefCount(), iInnerRefs + 1);
    EXPECT_EQ(pActor->m_iHeadChannel, -1);
    EXPECT_EQ(pActor->m_iNeckChannel, 1);
    OvSgCameraNode* pCamera = pActor->m_pActorCamera;
    ASSERT_NE(pCamera, nullptr);

    // Found values stay; only the missing head is looked for again.
    pActor->m_iNeckChannel = 7;
    // Channel 7 does not exist in this two-channel rig. If it survives the second bind, the neck
    // was not looked up again, since a fresh search would give 1.
    pActor->m_iHeadChannel = -1;
    pActor->BindParts();
    EXPECT_EQ(pActor->m_pTransformNode, pModel);
    EXPECT_EQ(pActor->m_pActorCamera, pCamera);
    EXPECT_EQ(pActor->m_iNeckChannel, 7);
    // The list is not filled a second time, and the unchanged reference count below shows that no
    // extra reference was taken either.
    EXPECT_EQ(pActor->m_Entities.GetCount(), 3u);
    EXPECT_EQ(pEntity->GetRefCount(), iEntityRefs + 1);
    // Init created the camera, so it is not in m_Linked and has to be taken off by hand.
    pCamera->RemoveFromTree(1, 0);
}

TEST_F(OvSgActorNodeBindingTest, TheActorCameraIsMadeUnderTheActorAndAgainAfterAReset)
{
    auto* pModel = Keep(new OvSgTransformNode);
    m_Linked.push_back(pModel);
    OvSgActorNode* pActor = ActorUnder(pModel, "Rovan");
    ASSERT_EQ(pActor->Init(), 1);
    OvSgCameraNode* pCamera = pActor->m_pActorCamera;
    ASSERT_NE(pCamera, nullptr);
    // The name is the actor's own name followed by a fixed suffix, so the actor must be named
    // before Init runs.
    EXPECT_STREQ(pCamera->GetName(), "Rovan_ActorCameraNode");
    EXPECT_EQ(pCamera->GetParent(), pActor);
    EXPECT_TRUE(pCamera->InheritsTransform());
    auto* pCameraDef = dynamic_cast<OvDefCameraNode*>(pCamera->GetDefinition());
    ASSERT_NE(pCameraDef, nullptr);
    // The camera's definition is linked under the actor's definition just as the camera is linked
    // under the actor. Both links have to be undone together.
    EXPECT_EQ(m_pDef->GetFirstChildDef(), pCameraDef);
    EXPECT_EQ(pCameraDef->NearZ, 1.0f);
    EXPECT_EQ(pCameraDef->FarZ, 2.5f);
    EXPECT_EQ(pCameraDef->HorizFov, 60.0f);
    // Row 3 of the matrix holds the translation, which places the camera 0.857 up and 1 back along
    // z.
    const OvVector3 translation = pCameraDef->m_LocalToWorld.GetRow(3);
    EXPECT_EQ(translation.x, 0.0f);
    EXPECT_EQ(translation.y, 0.857f);
    EXPECT_EQ(translation.z, -1.0f);

    pCamera->AddRef();   // watch it past the reset
    pActor->Reset(nullptr);
    EXPECT_EQ(pActor->m_pActorCamera, nullptr);
    EXPECT_EQ(pActor->GetFirstChild(), nullptr);
    EXPECT_EQ(m_pDef->GetFirstChildDef(), nullptr);
    // Only the test's reference is left, so the actor's pointer and the tree have both let go of
    // the camera.
    EXPECT_EQ(pCamera->GetRefCount(), 1);
    OvNodeBase::Release(pCamera);

    // After a reset, Link alone is enough to make the camera again; Init is not called a second
    // time.
    pActor->Link();
    ASSERT_NE(pActor->m_pActorCamera, nullptr);
    EXPECT_EQ(pActor->m_pActorCamera->GetParent(), pActor);
    EXPECT_STREQ(pActor->m_pActorCamera->GetName(), "Rovan_ActorCameraNode");
    pActor->m_pActorCamera->RemoveFromTree(1, 0);
    // The definition belongs to the fixture, so the camera definition that Link just hung under it
    // is removed as well.
    m_pDef->GetFirstChildDef()->RemoveFromTree(1, 0);
}

TEST_F(OvSgActorNodeBindingTest, GetTransformNodeFallsBackToTheParentThenAnAncestor)
{
    auto* pTop = Keep(new OvSgTransformNode);
    m_Linked.push_back(pTop);
    // Not a transform node, so an actor below it cannot use its direct parent and the search has
    // to climb on to pTop.
    auto* pPlain = NodeUnder<OvSgNode>(pTop);
    auto* pLoose = Keep(new OvSgActorNode);
    // With neither a bound node nor a parent there is nothing to fall back to, and callers must
    // expect null.
    EXPECT_EQ(pLoose->GetTransformNode(), nullptr);
    auto* pUnderPlain = ActorUnder(pPlain);
    EXPECT_EQ(pUnderPlain->GetTransformNode(), pTop);
    auto* pUnderTop = ActorUnder(pTop);
    EXPECT_EQ(pUnderTop->GetTransformNode(), pTop);
    auto* pBound = Keep(new OvSgTransformNode);
    pUnderTop->SetTransformNode(pBound);
    // A bound node takes precedence over the parent, although pTop would serve as well.
    EXPECT_EQ(pUnderTop->GetTransformNode(), pBound);
    pUnderTop->SetTransformNode(nullptr);
}

// The focus renderable glows in the object's colour, its materials marked; the
// entities below it too unless the object glows only its top entity.
TEST_F(OvSgActorNodeBindingTest, HighlightFocusObjectMarksTheRenderableForGlow)
{
    OvEntityManager manager;
    OvNodeBase* pSaved = OvEntityManager::s_pInstance;
    // The local manager takes the place of the global one for this test. The old one is put back
    // at the end, before the local object goes out of scope.
    OvEntityManager::s_pInstance = &manager;
    OvTestMaterial stone;
    stone.m_uiExtFlags |= Bnf_Static;
    OvDefEntityNode* pEntityDef = manager.CreateEntityDefinition(0, 1);
    OvResEntityBase* pResource = pEntityDef->GetResource();
    pResource->SetSections(std::vector<OvEntitySection>(1, OvEntitySection::MakeInitial()));
    pResource->AddPacket(0, &stone);

    auto* pObjectDef = Keep(new TestInteractableDef);
    auto* pObject = Keep(new TestInteractable);
    pObject->SetDefinition(pObjectDef);
    struct Case
    {
        // Written to the alpha of the highlight colour. At 0 nothing glows, even though the entity
        // is shown.
        float fAlpha;
        uint32_t uiBaseFlags;
        bool bOnlyTop;
        bool bTopGlows, bChildGlows;
    };
    // Both bits are required: the last case sets Bnf_Enabled alone and gets no glow, on the top
    // entity or on its child.
    const uint32_t uiShown = Bnf_Enabled | Bnf_ActiveRender;
    for (const Case& c : {Case{1.0f, uiShown, false, true, true}, Case{0.5f, uiShown, true, true, false},
                          Case{0.0f, uiShown, false, false, false}, Case{1.0f, Bnf_Enabled, false, false, false}})
    {
        // The material is shared by all the cases, so the marks of the previous one are cleared
        // first. Otherwise a case without glow would still find them set.
        stone.m_uiRuntimeFlags = 0;
        stone.m_uiBaseFlags &= ~0x20u;
        stone.m_uiExtFlags &= ~0x80000000u;
        OvSgEntityNode* pTop = pEntityDef->InstantiateEntity(0, "Top", nullptr, 0);
        auto* pChild = Keep(new OvSgEntityNode);
        pTop->AddChild(pChild);
        // Replaces just the two shown bits with those of the case and leaves the entity's other
        // flags as they were.
        pTop->m_uiBaseFlags = (pTop->m_uiBaseFlags & ~uiShown) | c.uiBaseFlags;
        pObjectDef->HighlightColour.a = c.fAlpha;
        pObject->m_uiFlags = c.bOnlyTop ? 0x4u : 0u;
        m_pActor->SetFocusObject(pObject);
        // The focus object supplies the colour and the only-top bit, while this separate link
        // names the entity that gets marked. The counted link takes a reference, which is given
        // back after the checks.
        OvSetCountedLink(m_pActor->m_pFocusRenderable, static_cast<OvNodeBase*>(pTop));

        m_pActor->HighlightFocusObject();
        // A glowing entity is moved to render list 34, and 0 means no override. The child follows
        // the top entity unless the object limits the glow, as in the second case.
        EXPECT_EQ(pTop->RenderListOverride, c.bTopGlows ? 34 : 0) << c.fAlpha << c.bOnlyTop;
        EXPECT_EQ(pTop->m_State.m_Colours.GlowColourMul.y, c.bTopGlows ? 0.4f : 1.0f);
        EXPECT_EQ(pChild->RenderListOverride, c.bChildGlows ? 34 : 0) << c.fAlpha << c.bOnlyTop;
        EXPECT_EQ(pChild->m_State.m_Colours.GlowColourMul.w, c.bChildGlows ? c.fAlpha : 1.0f);
        // The whole word is compared, so a glow sets 0x40 and no other runtime flag. The two masks
        // below check just one bit each, because those words also carry other flags.
        EXPECT_EQ(stone.m_uiRuntimeFlags, c.bTopGlows ? 0x40u : 0u);
        EXPECT_EQ(stone.m_uiBaseFlags & 0x20u, c.bTopGlows ? 0x20u : 0u);
        EXPECT_EQ(stone.m_uiExtFlags & 0x80000000u, c.bTopGlows ? 0x80000000u : 0u);

        // The actor's reference goes first, then the child comes off, and only then is the top
        // entity torn down and released.
        OvSetCountedLink(m_pActor->m_pFocusRenderable, static_cast<OvNodeBase*>(nullptr));
        pChild->RemoveFromTree(1, 0);
        pTop->DeleteRuntimeData();
        OvNodeBase::Release(pTop);
    }
    m_pActor->SetFocusObject(nullptr);
    OvNodeBase::Release(pEntityDef);
    // Flushed while the local manager is still installed, so pending deletions do not run against
    // the restored one.
    m_App.FlushDeferred();
    OvEntityManager::s_pInstance = pSaved;
}

TEST_F(OvSgActorNodeBindingTest, TheInventoryScreenIsReadiedAtLinkClearedAtResetAndGoesAfterTheObjectives)
{
    // The factory has to exist before the actor is constructed. The fixture's own actor, made
    // without it, has a null screen, as the end of the test shows.
    RecordingScreenFactory screens;
    auto* pActor = new OvSgActorNode;
    // The test owns this reference itself instead of going through Keep, so it decides when the
    // last release happens and can read the calls that follow.
    pActor->AddRef();
    pActor->SetDefinition(m_pDef);
    ASSERT_NE(pActor->m_Inventory, nullptr);
    ASSERT_NE(pActor->m_Objectives, nullptr);
    pActor->Link();
    // Link may run more than once. Each run asks the screen to be ready, which is why EnsureInit
    // appears twice.
    pActor->Link();
    pActor->Reset(nullptr);
    auto* pItem = Keep(new OvSgNode);
    pActor->RemoveInventoryItem(pItem);
    EXPECT_TRUE(pActor->IsInventoryItem(pItem));
    EXPECT_TRUE(pActor->IsUsingInventoryItem(pItem));
    OvNodeBase::Release(pActor);   // the last release runs DeleteRuntimeData
    m_App.FlushDeferred();
    // The first Clear comes from the reset and the second from the teardown. The objectives are
    // destroyed before the inventory screen, and the recorded order fixes that.
    EXPECT_EQ(screens.Calls(), (std::vector<std::string>{"EnsureInit", "EnsureInit", "Clear", "RemoveItem", "Clear",
                                                         "~Objectives", "~Inventory"}));
    // Without a factory there is no screen, and the queries answer no.
    EXPECT_EQ(m_pActor->m_Inventory, nullptr);
    EXPECT_FALSE(m_pActor->IsInventoryItem(pItem));
    // Linking has to work without a screen too, so the code must test the pointer before it uses
    // it.
    m_pActor->Link();
}

// Every node the actor holds gets its reference back when the actor goes, and
// a reset lets go of the speech and callback nodes but keeps the dialogue sound.
TEST_F(OvSgActorNodeBindingTest, TheActorReleasesEveryNodeItHolds)
{
    auto* pActor = new OvSgActorNode;
    pActor->AddRef();
    std::vector<OvNodeBase*> held;
    // Stands in for a setter: it writes the field directly and adds the reference the field would
    // own, plus one for the test. Two means the field still holds the node, one means it let go.
    // The auto parameters let one lambda serve fields of different node types.
    auto hold = [&held](auto*& rpField, auto* pNode) {
        pNode->AddRef();   // the test's
        pNode->AddRef();   // the field's
        rpField = pNode;
        held.push_back(pNode);
    };
    hold(pActor->m_pSpeechAudio, new OvSgNode);
    hold(pActor->m_pExpression, new OvDefAsyncFileHandle);
    hold(pActor->m_pPrevExpression, new OvDefAsyncFileHandle);
    hold(pActor->m_pCallbackNode, new OvSgNode);
    hold(pActor->m_pDialogAudioDef, new OvDefNode);
    pActor->Reset(nullptr);
    // Index 4 is the dialogue sound definition, the one that keeps its count of 2 through the
    // reset. The order of the hold calls above decides this index.
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->GetRefCount(), i == 4 ? 2 : 1) << i;
    EXPECT_EQ(pActor->m_pDialogAudioDef, held[4]);

    // These fields are filled only after the reset, so the checks on them concern the teardown
    // alone.
    hold(pActor->m_pWaitStream, new OvSgAnimStreamNode);
    hold(pActor->m_pFocusRenderable, new OvSgRenderNode);
    hold(pActor->m_pFocusObject, new OvSgNode);
    auto* pModel = Keep(new OvSgTransformNode);
    pModel->AddChild(pActor);
    pActor->BindParts();
    ASSERT_EQ(pActor->m_Entities.GetCount(), 1u);
    EXPECT_EQ(pModel->GetRefCount(), 4);   // the test, the actor's parent link, the transform node and the list
    // Takes away the parent link first, leaving the actor's bound node and entity list for
    // DeleteRuntimeData to release.
    pActor->RemoveFromTree(1, 0);
    pActor->DeleteRuntimeData();
    OvNodeBase::Release(pActor);
    m_App.FlushDeferred();
    EXPECT_EQ(pModel->GetRefCount(), 1);
    // Covers the nodes dropped at the reset and those dropped at the teardown. A count of 2 would
    // be a leaked reference, and 0 would mean one release too many.
    for (OvNodeBase* p : held)
    {
        EXPECT_EQ(p->GetRefCount(), 1);
        OvNodeBase::Release(p);
    }
    m_App.FlushDeferred();
}

// The input node hands its record to an actor with a controller, the script
// globals reach the cut-scene hooks, and an animator stops calling a removed actor.
TEST_F(OvSgActorNodeBindingTest, LowerFoldersReachTheActorThroughTheirInterfaces)
{
    // Goes up to the plain node type first and then casts across to the interface, the way code
    // that knows only a scene node has to reach it.
    auto* pTarget = dynamic_cast<OvThirdPersonControlTarget*>(static_cast<OvSgNode*>(m_pActor));
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(pTarget->GetAnimationControllerLink(), 1u);
    ThirdPersonInputState state{};
    state.move[0] = 0.5f;
    // The first component arrives unchanged, but the fourth is 0 in the actor although 9 is passed
    // in, so the record is not copied as it stands.
    state.move[3] = 9.0f;
    pTarget->TakeInputState(&state);
    EXPECT_EQ(m_pActor->m_ControlInput.move[0], 0.5f);
    EXPECT_EQ(m_pActor->m_ControlInput.move[3], 0.0f);
    // Without a controller the link reads 0, which tells the input side that this actor takes no
    // input.
    m_pActor->SetAnimController(nullptr);
    EXPECT_EQ(pTarget->GetAnimationControllerLink(), 0u);

    RecordingGameServices services;
    // The services object lives on the stack and is reached through a global pointer, so the
    // pointer is cleared again further down, before the object goes away.
    OvSetActorGameServices(&services);
    auto* pOps = dynamic_cast<OvScriptActorOps*>(static_cast<OvSgNode*>(m_pActor));
    ASSERT_NE(pOps, nullptr);
    // Set to a partly invisible value so that the change to 0 shows a cut scene making the actor
    // fully visible.
    m_pActor->m_fInvisibility = 0.5f;
    pOps->BeginCutScene();
    EXPECT_EQ(m_pActor->m_fInvisibility, 0.0f);
    pOps->EndCutScene();
    EXPECT_EQ(services.m_Calls.back(), "SetAmbientDialogueEnabled 1");
    uint32_t uiType = 5;
    EXPECT_FALSE(pOps->GetTargetInteractType(&uiType));
    OvSetActorGameServices(nullptr);

    auto* pModel = Keep(new OvSgTransformNode);
    m_Linked.push_back(pModel);
    OvSgAnimatorNode* pAnimator = AnimatorUnder(pModel, {"Head"});
    OvSgActorNode* pActor = ActorUnder(pModel);
    pAnimator->SetPostUpdateHook(pActor);
    // Read after the hook is set, so the drop of one below is the reference the animator held on
    // the actor.
    const int32_t iRefs = pActor->GetRefCount();
    pActor->OnRemovingFromTree();
    EXPECT_EQ(pAnimator->m_pPostUpdateHook, nullptr);
    EXPECT_EQ(pActor->GetRefCount(), iRefs - 1);
    // Another node's hook stays.
    pAnimator->SetPostUpdateHook(pModel);
    // The actor clears the hook only where it is itself the hook; here the model is installed and
    // must survive.
    pActor->OnRemovingFromTree();
    EXPECT_EQ(pAnimator->m_pPostUpdateHook, pModel);
    pAnimator->SetPostUpdateHook(nullptr);
}

// Every attribute scripts may not set keeps its value against a script set; an
// attribute without the flag takes it.
TEST_F(OvSgActorNodeBindingTest, ScriptsCannotSetTheLockedAttributes)
{
    // The script calls below find attributes by name, so the class's attribute tree has to be
    // built before they can mean anything.
    ASSERT_TRUE(OvSgActorNode::s_Rtti.IsAttributeTreeBuilt());
    OvSgActorNode* pActor = m_pActor;
    // The value 2 differs from each default expected below, so a write that got through would
    // show.
    for (const char* pcName : {"InCutscene", "CurrentSpeedMps", "AnimDepth", "Current_ActorType", "m_uiAlertLevel",
                               "SaveGame_Behaviour", "Current_Behaviour", "PhysicsResponse", "HeadIKBlendMultiplier"})
        LuaSetAttr(pActor, pcName, 2.0f);
    EXPECT_EQ(pActor->InCutscene, 0u);
    EXPECT_EQ(pActor->CurrentSpeedMps, 0.0f);
    EXPECT_EQ(pActor->AnimDepth, 0.0f);
    EXPECT_EQ(pActor->Current_ActorType, 0u);
    EXPECT_EQ(pActor->m_AIManager.m_uiAlertLevel, 0u);
    EXPECT_EQ(pActor->SaveGame_Behaviour, 1);
    EXPECT_EQ(pActor->Current_Behaviour, 1);
    EXPECT_EQ(pActor->m_Physics.PhysicsResponse, 1u);
    EXPECT_EQ(pActor->HeadIKBlendMultiplier, 1.0f);
    // Node attributes are set through their own script call, so the lock is checked on that path
    // as well.
    auto* pSpline = Keep(new OvSgNode);
    LuaSetAttrNodePointer(pActor, "CurrentSpline", pSpline);
    EXPECT_EQ(pActor->m_AIManager.CurrentSpline, nullptr);

    // The counterpart: an unlocked attribute takes the value, which shows that the same call does
    // write and that the refusals above come from the lock.
    LuaSetAttr(pActor, "TargetSpeedMps", 2.0f);
    EXPECT_EQ(pActor->TargetSpeedMps, 2.0f);
}

TEST_F(OvSgActorNodeBindingTest, TheStateWriteTakesExactlyTheSavedState)
{
    OvAttribute state;
    m_pActor->WriteAttributes(&state, 1);
    // The state is grouped by class name, and only this class's own section is compared.
    const OvAttribute* pSection = state.FindChild("OvSgActorNode");
    ASSERT_NE(pSection, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < pSection->GetChildCount(); ++i)
        names.push_back(pSection->GetChild(i)->m_Name.GetCString());
    // Both the set and the order are compared, so adding, removing or moving a saved attribute
    // means changing this list. The spelling of each name has to match the declared one,
    // RecieveActorCollision included.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Gravity", "StickToFloor", "Current_ActorType", "SaveGame_Behaviour", "PhysicsCollision",
                         "PhysicsResponse", "RecieveActorCollision", "CurrentSpline", "Stealth", "StealthArea",
                         "FollowerStealth", "SaveFollowDistance", "SaveTargetNode", "m_fInvisibility",
                         "m_fInvisibilityTimer", "m_bVisibilityFadeActive", "m_bVisibilityFadeStopping",
                         "m_fVisibilityFadeVisibleTime", "m_fVisibilityFadeOutTime", "m_fVisibilityFadeInvisibleTime",
                         "m_fVisibilityFadeInTime", "m_bVisibilityFadeFadingOut", "ActiveSensors"}));
}
}  // namespace

namespace
{
// A moved actor goes back to its authored placement at Link only when asked to.
TEST_F(OvSgActorNodeBindingTest, ReturnToOriginOnLoadRestoresTheAuthoredPlacement)
{
    for (uint32_t bReturn : {1u, 0u})
    {
        auto* pModel = Keep(new OvSgTransformNode);
        m_Linked.push_back(pModel);
        // This is the authored placement: the manipulator values are applied to the local matrix
        // here and stay behind as the source for a later return.
        pModel->Translate = OvVector3(1.0f, 2.0f, 3.0f);
        pModel->ApplyManipulators();
        OvSgActorNode* pActor = ActorUnder(pModel);
        // Moves the node by writing the matrix directly. Translate still holds 1, 2, 3, so the two
        // now disagree and Link decides which one wins.
        pModel->GetLocalMatrixForWrite()->SetRow(3, OvVector3(9.0f, 9.0f, 9.0f));
        pActor->ReturnToOriginOnLoad = bReturn;
        pActor->Link();
        // With the flag set, x goes back from 9 to 1. With the flag clear, Link must leave the
        // moved position alone.
        EXPECT_EQ(pModel->GetLocalMatrix()->GetRow(3).x, bReturn ? 1.0f : 9.0f);
        EXPECT_EQ(pModel->GetLocalMatrix()->GetRow(3).z, bReturn ? 3.0f : 9.0f);
    }
}
}  // namespace
