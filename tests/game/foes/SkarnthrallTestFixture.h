#pragma once
// The Skarnthrall's and the Diver's scene: the enemy-kind scene with the eight
// controller states of their chains, a "lua_dialogue" node below the kind, and
// recording lightning arcs behind the foe code's lightning driver. The tests
// read the controller's queue of requests and move the states' phases by hand.
#include <string>
#include <vector>

#include "FoeKindTestFixture.h"
#include "core/OvRandom.h"
#include "game/foes/SkarnthrallActor.h"
#include "game/foes/SkarnthrallActorBehaviours.h"

// An arc: a transform node that records its resets; its "definition" is the
// end joint the driver writes.
class TestArc : public OvSgTransformNode
{
public:
    int Reset(OvMessage* pMessage) override
    {
        FoeLog().push_back(std::string("Reset ") + GetNameOrDefault());
        return OvSgTransformNode::Reset(pMessage);
    }
    bool IsOn() const { return (m_uiBaseFlags & Bnf_Enabled) != 0; }

    OvSgNode* m_pStart = nullptr;   // not counted: the tests keep the nodes
    OvSgNode* m_pEnd = nullptr;
    int32_t m_iEndBone = -1;
};

class RecordingLightningDriver : public FoeLightningDriver
{
public:
    bool IsLightning(const OvSgNode* pNode) const override { return dynamic_cast<const TestArc*>(pNode) != nullptr; }
    void SetStartNode(OvSgNode* pArc, OvSgNode* pNode) override { static_cast<TestArc*>(pArc)->m_pStart = pNode; }
    void SetEndNode(OvSgNode* pArc, OvSgNode* pNode) override { static_cast<TestArc*>(pArc)->m_pEnd = pNode; }
    void SetEndEntityBone(OvSgNode* pArc, int32_t iJoint) override
    {
        static_cast<TestArc*>(pArc)->m_iEndBone = iJoint;
    }
};

// A plod that sounds (Enabled) once triggered.
class PlodSound : public RecordingSound
{
public:
    int Trigger(OvMessage* pMessage) override
    {
        m_uiBaseFlags |= Bnf_Enabled;
        return RecordingSound::Trigger(pMessage);
    }
};

template <class T>
class TouchKillerTest : public FoeKindTest<T>
{
protected:
    using Base = FoeKindTest<T>;
    TouchKillerTest()
    {
        // In child order, so each partial name finds its own state first.
        Base::AnimStates({"Thrall_IntoWalk", "Thrall_WalkToIdle", "Thrall_WalkToWalkAttack", "Thrall_WalkAttack",
                          "Thrall_WalkAttackToIdle", "Thrall_WalkAttackToIdleQuick", "Thrall_Search", "Thrall_Death"});
        m_pPreviousLightning = FoeSetLightningDriver(&m_Lightning);
        m_pDialogueNode = Base::template Add<OvSgNode>(Base::m_pKind, "Dialogue", "lua_dialogue");
        OvRandom::Engine().Seed(7);
    }
    ~TouchKillerTest() override { FoeSetLightningDriver(m_pPreviousLightning); }

    TestArc* Arc(const char* pcName) { return Base::template Add<TestArc>(Base::m_pKindModel, pcName); }
    // The queued requests, oldest first, as "<name after its first '_'> now|then".
    std::vector<std::string> Queue() const
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; const OvAnimControllerRequest* pRequest = Base::m_pKindController->GetPending(i); ++i)
        {
            const std::string name = pRequest->m_pState->m_pDef->GetNameOrDefault();
            out.push_back(name.substr(name.find('_')) + (pRequest->m_uiMode == 0 ? " now" : " then"));
        }
        return out;
    }
    // Drops the queue; its instances keep their requested marks (still
    // queued, as the states see them) until a test moves their phases.
    void Drain() { Base::m_pKindController->StopAllStates(0); }
    OvVector3 Facing() const { return Base::m_pKind->m_vMoveDirection; }
    // The player stands at the position, both buffers.
    void PlayerAt(const OvVector3& p) { Base::PlaceModel(Base::m_pModel, p); }
    // The victim's rig: an animator of n joints below the player's model.
    void VictimRig(uint32_t n)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < n; ++i)
            names.push_back("Bone" + std::to_string(i));
        OvSgAnimatorNode* pAnimator = Base::NewRiggedAnimator(names);
        Base::m_pModel->AddChild(pAnimator);
        Base::m_Scene.push_back(pAnimator);
    }
    // The sight-danger sensor full of the actor.
    void Danger(OvSgActorNode* pActor) { Base::SenseKind(OV_SENSOR_SIGHT_DANGER, 1.0f, pActor); }

    RecordingLightningDriver m_Lightning;
    FoeLightningDriver* m_pPreviousLightning = nullptr;
    OvSgNode* m_pDialogueNode = nullptr;
};

using SkarnthrallTest = TouchKillerTest<Starwake_SgSkarnthrallActorNode>;
using DiverTest = TouchKillerTest<Starwake_SgDiverActorNode>;
