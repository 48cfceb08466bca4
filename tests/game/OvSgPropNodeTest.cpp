/*
 * Checks how a prop drives the entity it hangs on: finding it, tweening it, riding on the camera,
 * playing animation streams, calling back into scripts and obeying the paused clock. A typical
 * test builds a small scene with the fixture's helpers, resets the prop, gives it an order such as
 * Move or PlayAnim, then runs Frames or calls Update and reads the entity's matrix, the prop's
 * state and the reported Lines. Script callbacks are seen through PropRecord, which appends to
 * g_PropRecords. The expected numbers rest on a frame of 0.1 s, so a tween of 0.2 s takes two
 * frames.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "game/OvSgPropNode.h"
#include "game/OvSgPropSharkNode.h"
#include "game/OvSgPropVineNode.h"
#include "game/OvSgPropVisEyeNode.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgFolderNode.h"

#include "OvPropTestFixture.h"

namespace
{
class OvSgPropNodeTest : public PropSceneFixture
{
protected:
    // A prop under a new entity at the given place, reset.
    OvSgPropNode* PropOnEntity(const OvMatrix44& place = OvMatrix44::Identity)
    {
        m_pEntity = MakeEntity("crate", place);
        OvSgPropNode* pProp = MakeNode<OvSgPropNode>("CrateProp", m_pEntity);
        // The reset comes last, so that it runs with the prop already hanging under its entity.
        ResetProp(pProp);
        return pProp;
    }
    // The entity made by the latest PropOnEntity call, null until then. Tests read its local
    // matrix because that is where the prop's motion shows.
    OvSgEntityNode* m_pEntity = nullptr;
};
}  // namespace

TEST_F(OvSgPropNodeTest, APropDrivesTheEntityAboveItOrUnderOneFolderAndNothingElse)
{
    // Where the prop hangs: right under an entity, under a folder inside an entity, or under a
    // plain transform that is no entity at all.
    enum Placement
    {
        Direct,
        InFolder,
        UnderTransform
    };
    for (Placement placement : {Direct, InFolder, UnderTransform})
    {
        // Starting at x = 1 and aiming at x = 5 keeps the rest place apart from the target, so an
        // entity found at 5 has really been moved.
        OvSgTransformNode* pParent = placement == UnderTransform ? MakeMarker("frame", Translation(1, 0, 0))
                                                                 : MakeEntity("crate", Translation(1, 0, 0));
        OvSgNode* pHolder = pParent;
        if (placement == InFolder)
            pHolder = MakeNode<OvSgFolderNode>("folder", pParent);
        auto* pProp = MakeNode<OvSgPropNode>("prop", pHolder);
        ResetProp(pProp);
        OvSgTransformNode* pTarget = MakeMarker("target", Translation(5, 0, 0));

        if (placement == UnderTransform)
        {
            // With no entity to drive, the base matrix stays identity instead of taking the
            // parent's x = 1, and Move starts no tween and reports nothing. The single line
            // counted below comes from the teleport.
            EXPECT_EQ(pProp->GetRenderEntity(), nullptr);
            ExpectMatrixNear(*pProp->GetBaseMatrix(), OvMatrix44::Identity);
            pProp->Move(pTarget, 1.0f, "lerp");
            EXPECT_FALSE(pProp->IsMoving());
            pProp->TeleportToOrigin();
            ASSERT_EQ(Lines().size(), 1u);
            EXPECT_EQ(Lines()[0], "Prop TeleportToOrigin no entity (prop)\n");
            ClearLines();
        }
        else
        {
            EXPECT_EQ(pProp->GetRenderEntity(), pParent) << placement;
            pProp->Move(pTarget, 0.2f, "lerp");
            // The 0.2 s tween ends with the second frame of 0.1 s, so the entity is read just as
            // it arrives.
            Frames(2);
            EXPECT_NEAR(pParent->GetLocalMatrix()->GetTranslation().x, 5.0f, 1e-4f) << placement;
        }
        // Both trees are taken down so that the next placement, which reuses the same names,
        // starts from an empty scene.
        pParent->RemoveFromTree(1, 0);
        pTarget->RemoveFromTree(1, 0);
    }
}

TEST_F(OvSgPropNodeTest, AnAttachedPropRidesOnTheDefaultCameraKeepingItsRestRotation)
{
    // The camera is turned by 30 degrees and the entity by 90. The matrix expected further down is
    // 90 degrees at (3, 4, 5), so only the camera's position is taken over; inheriting its
    // rotation as well would give 120.
    MakeDefaultCamera(RotationY(30.0f, OvVector3(3, 4, 5)));
    OvSgPropNode* pProp = PropOnEntity(RotationY(90.0f, OvVector3(1, 1, 1)));
    // The flag takes effect at a reset, and PropOnEntity has already done one without it, hence
    // the second reset after setting it.
    pProp->m_uiFlags = OV_PROP_ATTACH_TO_CAMERA;
    ResetProp(pProp);
    EXPECT_EQ(pProp->m_iState, PROP_STATE_ON_CAMERA);
    EXPECT_EQ(pProp->m_uiFlagsSave, OV_PROP_ATTACH_TO_CAMERA);

    pProp->Update();
    EXPECT_EQ(OvWindowManagerBase::Get()->m_LateUpdateList.m_uiCount, 1u) << "placed after the post-update phase";
    // Update has only queued the placement; running the late updates is what writes the entity's
    // matrix.
    OvWindowManagerBase::Get()->RunLateUpdates();
    ExpectMatrixNear(*m_pEntity->GetLocalMatrix(), RotationY(90.0f, OvVector3(3, 4, 5)));
    EXPECT_NEAR(m_pEntity->WorldMatrix().GetTranslation().z, 5.0f, 1e-5f) << "world matrices recomputed at once";

    // Detach, then a tween: attaching during it does nothing; detaching while idle does nothing.
    pProp->DetachFromCamera();
    EXPECT_EQ(pProp->m_iState, PROP_STATE_IDLE);
    EXPECT_EQ(pProp->m_uiFlagsSave, 0u);
    pProp->DetachFromCamera();
    EXPECT_EQ(pProp->m_iState, PROP_STATE_IDLE);
    // No frame runs after this call, so the 1 s tween is still under way when the attach is tried.
    pProp->MoveToOrigin(1.0f, "lerp");
    pProp->AttachToCamera();
    EXPECT_EQ(pProp->m_iState, PROP_STATE_MOVING);
    EXPECT_EQ(pProp->m_uiFlagsSave, 0u);
}

TEST_F(OvSgPropNodeTest, ACallbackSetOnceFiresOnceAndClearCallbacksDropsIt)
{
    OvSgLuaScriptNode* pScript = MakeScript("director", "global function Done() PropRecord('done') end\n");
    OvSgPropNode* pProp = PropOnEntity();
    OvSgTransformNode* pTarget = MakeMarker("target", Translation(0, 2, 0));
    // Later counts are compared with this one, so the test does not depend on how many others hold
    // the script.
    const int32_t iBefore = pScript->GetRefCount();
    pProp->SetCallback(pScript, "Done");
    EXPECT_EQ(pScript->GetRefCount(), iBefore + 1) << "the prop keeps the script node alive";

    pProp->Move(pTarget, 0.25f, "lerp");
    // The tween needs three frames (0.1, 0.2, 0.3 against 0.25). The fourth shows that a finished
    // tween does not call again.
    Frames(4);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"done"});
    EXPECT_EQ(pScript->GetRefCount(), iBefore);
    pProp->Move(pTarget, 0.25f, "lerp");
    Frames(4);
    EXPECT_EQ(g_PropRecords.size(), 1u) << "a second move calls nothing";

    pProp->SetCallback(pScript, "Done");
    // Dropping a callback that never fired has to release the script too, or the prop would keep
    // it alive for nothing.
    pProp->ClearCallbacks();
    EXPECT_EQ(pScript->GetRefCount(), iBefore);
    pProp->MoveToOrigin(0.1f, "lerp");
    Frames(2);
    EXPECT_EQ(g_PropRecords.size(), 1u);
}

TEST_F(OvSgPropNodeTest, AnimationStreamsEndByTheirDefinitionAndLoopingOnesNever)
{
    OvSgLuaScriptNode* pScript = MakeScript("director", "global function Anim() PropRecord('anim') end\n");
    OvSgPropNode* pProp = PropOnEntity();
    auto* pAnimator = MakeNode<OvSgAnimatorNode>("animator", m_pEntity);
    auto* pDef = MakeDef<OvDefAnimStreamNode>("OV_ANIMATOR_Lid_Open");
    // The stream ends once its local time minus the start time reaches the duration: 2.99 - 1 =
    // 1.99 is below 2 and plays on, 3.0 - 1 = 2 ends it.
    pDef->m_fStartTime = 1.0f;
    pDef->m_fDuration = 2.0f;

    pProp->SetCallback(pScript, "Anim");
    pProp->PlayAnim(pDef, 1.5f, 0.25f);
    OvSgAnimStreamNode* pStream = pProp->m_pAnimHandle;
    ASSERT_NE(pStream, nullptr);
    EXPECT_EQ(pStream->LocalTimeScale, 1.5f);
    auto* pQueue = pAnimator->GetQueue(1);
    ASSERT_EQ(pQueue->GetCount(), 1u) << "queue 1";
    EXPECT_EQ(pQueue->GetFirst()->m_uiBehaviour, uint32_t(OV_QUEUE_OVER));
    EXPECT_EQ(pQueue->GetFirst()->m_fBlendIn, 0.25f);
    EXPECT_EQ(pQueue->GetFirst()->m_fBlendOut, 0.0f);
    EXPECT_EQ(pQueue->GetFirst()->m_fPlayLength, -1.0f);

    // Looping is switched off by hand, since it would keep the stream from ending. Update is then
    // called directly, so the local time stays where the test puts it.
    pStream->m_uiFlags &= ~OV_STREAM_LOOPING;
    pStream->LocalTime = 2.99f;
    pProp->Update();
    EXPECT_TRUE(g_PropRecords.empty()) << "local time - StartTime still below Duration";
    pStream->LocalTime = 3.0f;
    pProp->Update();
    EXPECT_EQ(pProp->m_pAnimHandle, nullptr);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"anim"});

    // A looping stream never ends; PlayAnim over a held stream fires the callback first.
    pProp->SetCallback(pScript, "Anim");
    // The callback had to be set again before this call, because the stream that ended has used up
    // the first one.
    pProp->PlayAnim(pDef, 1.0f, 0.0f);
    pProp->m_pAnimHandle->m_uiFlags |= OV_STREAM_LOOPING;
    pProp->m_pAnimHandle->LocalTime = 100.0f;
    pProp->Update();
    EXPECT_EQ(g_PropRecords.size(), 1u);
    // The looping stream is still held, so starting another one counts as its end and takes the
    // records from 1 to 2.
    pProp->PlayAnim(pDef, 1.0f, 0.0f);
    EXPECT_EQ(g_PropRecords.size(), 2u);
}

TEST_F(OvSgPropNodeTest, PlayAnimReportsItsBadArgumentsInOrder)
{
    OvSgPropNode* pProp = PropOnEntity();
    auto* pDef = MakeDef<OvDefAnimStreamNode>("OV_ANIMATOR_Lid_Open");
    // The blend time is negative here as well, yet only the missing definition is reported: the
    // first failed check ends the call.
    pProp->PlayAnim(nullptr, 1.0f, -1.0f);
    pProp->PlayAnim(pDef, 1.0f, -0.5f);
    // Good arguments get as far as the animator lookup, which fails because this scene has none.
    // The second call would have failed there too, but its blend time was checked first.
    pProp->PlayAnim(pDef, 1.0f, 0.0f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OvSgPropNode PlayAnim animation definition is nil (CrateProp)\n",
                                                 "OvSgPropNode PlayAnim animation blend time is negative (CrateProp)\n",
                                                 "OvSgPropNode PlayAnim cannot find animator (CrateProp)\n"}));
    EXPECT_EQ(pProp->m_pAnimHandle, nullptr);
}

TEST_F(OvSgPropNodeTest, APausedClockFreezesTheEntityExceptOnASingleStep)
{
    OvSgPropNode* pProp = PropOnEntity();
    OvSgTransformNode* pTarget = MakeMarker("target", Translation(10, 0, 0));
    pProp->Move(pTarget, 1.0f, "lerp");
    Frames(1);
    const float fAfterOne = m_pEntity->GetLocalMatrix()->GetTranslation().x;
    EXPECT_NEAR(fAfterOne, 1.0f, 1e-4f);

    SetPaused(true);
    // The bob is a second source of motion, started during the pause. As neither it nor the tween
    // may advance, x is compared exactly.
    pProp->WaterBob(1.0f);
    Frames(3);
    EXPECT_EQ(m_pEntity->GetLocalMatrix()->GetTranslation().x, fAfterOne);
    EXPECT_NEAR(pProp->m_MoveInterp.m_fElapsed, 0.1f, 1e-6f);

    // The second argument lets one frame through: the elapsed time goes from 0.1 to 0.2 s, so x
    // becomes 10 * 0.2 = 2.
    SetPaused(true, 1);
    Frames(1);
    EXPECT_NEAR(m_pEntity->GetLocalMatrix()->GetTranslation().x, 2.0f, 1e-4f);
}

TEST_F(OvSgPropNodeTest, DefinitionsMakeInstancesOfTheirOwnPropClass)
{
    // Pairs a definition with the type record its instances must carry. The records are compared
    // by address, so an instance of the base class would not pass for a shark.
    struct Case
    {
        OvDefNode* pDef;
        OV_RTTI* pInstanceRecord;
    };
    const Case cases[] = {{MakeDef<OvDefPropNode>("prop"), &OvSgPropNode::s_Rtti},
                          {MakeDef<OvDefPropSharkNode>("shark"), &OvSgPropSharkNode::s_Rtti},
                          {MakeDef<OvDefPropVineNode>("vine"), &OvSgPropVineNode::s_Rtti},
                          {MakeDef<OvDefPropVisEyeNode>("eye"), &OvSgPropVisEyeNode::s_Rtti}};
    for (const Case& c : cases)
    {
        OvSgNode* pInstance = Adopt(c.pDef->CreateInstance(0, "made", m_pRoot, 0));
        ASSERT_NE(pInstance, nullptr) << c.pInstanceRecord->GetName();
        EXPECT_EQ(pInstance->GetRtti(), c.pInstanceRecord);
        EXPECT_EQ(pInstance->GetDefinition(), c.pDef);
        EXPECT_EQ(pInstance->GetParent(), m_pRoot);
        EXPECT_TRUE(OV_RTTI::IsKindOfByName(pInstance->GetRtti(), "OvSgPropNode"));
    }
}

TEST_F(OvSgPropNodeTest, ScriptsReachThePropsThroughTheirMethodTables)
{
    OvSgPropNode* pProp = PropOnEntity();
    OvSgEntityNode* pSharkMesh = MakeEntity("shark_mesh");
    auto* pShark = MakeNode<OvSgPropSharkNode>("Shark", pSharkMesh);
    auto* pEye = MakeNode<OvSgPropVisEyeNode>("Eye", MakeEntity("eye_mesh"));
    ResetProp(pShark);
    ResetProp(pEye);
    OvSgTransformNode* pTarget = MakeMarker("target", Translation(0, 0, 80));
    OvSgLuaScriptNode* pRecorder = MakeScript("recorder", "global function Done() PropRecord('done') end\n");
    // The nodes must be registered by name before the driver script is made, because its
    // FindNodeByName calls run while it loads; the checks after it need no frame.
    for (OvNodeBase* pNode : std::initializer_list<OvNodeBase*>{pProp, pShark, pEye, pTarget, pRecorder})
        m_App.AddNamedNode(pNode);

    MakeScript("driver", "local prop = FindNodeByName('CrateProp')\n"
                         "prop:SetCallback(FindNodeByName('recorder'), 'Done')\n"
                         "prop:Move(FindNodeByName('target'), 0.2, 'lerp')\n"
                         "FindNodeByName('Shark'):Charge(FindNodeByName('target'))\n"
                         "FindNodeByName('Eye'):SetLevel(1)\n");
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Lines().empty()) << Lines().front();
    EXPECT_TRUE(pProp->IsMoving());
    EXPECT_EQ(pShark->m_iSharkState, SHARK_STATE_CHARGE);
    EXPECT_EQ(pEye->Current_Level, 1u);
    // The 0.2 s move ends in the second frame; the third is spare.
    Frames(3);
    EXPECT_EQ(g_PropRecords, std::vector<std::string>{"done"});
}
