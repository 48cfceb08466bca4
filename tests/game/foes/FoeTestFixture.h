#pragma once
// The foe tests' scene, built in code: a test-only foe kind (an actor that
// embeds a FoeWeapon) under its model node, with the foe's nodes beside it as
// a kind's scene has them, an adventure-game manager made in place (episode,
// pursue delay, player), a test application whose frame time and active camera
// the test sets, recording sound nodes and a recording swoosh driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actor/OvActorIds.h"
#include "actor/OvActorPathTestFixture.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvDefTransformNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMemoryFile.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeActorBehaviours.h"
#include "game/foes/FoeEffects.h"
#include "game/foes/FoeWeapon.h"
#include "logic/OvSplineNode.h"
#include "platform/OvPlayerInputOptions.h"

// Every call the recording doubles see, in order.
inline std::vector<std::string>& FoeLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// An application with an active camera, serving files (scripts) from memory.
class FoeTestApp : public OvTestApplication
{
public:
    OvSgTransformNode* GetActiveCamera() override { return m_pCamera; }
    OvFile* OpenFile(const char* pcName, int) override
    {
        auto it = m_Files.find(pcName ? pcName : "");
        return it == m_Files.end() ? nullptr : new OvMemoryFile(it->second);
    }
    OvSgTransformNode* m_pCamera = nullptr;
    std::map<std::string, std::string> m_Files;
};

// The test-only kind: an actor with its foe part, as every kind embeds it.
class TestFoeActor : public OvSgActorNode
{
public:
    TestFoeActor() : m_Part(120.0f, 100.0f)
    {
        m_Part.SetOwner(this);
        m_pWeapon = &m_Part;
    }
    ~TestFoeActor() override { m_pWeapon = nullptr; }
    FoeWeapon m_Part;
};

// A sound node that records its triggers and stops by name.
class RecordingSound : public OvSgAudioNode
{
public:
    int Trigger(OvMessage*) override
    {
        FoeLog().push_back(std::string("Trigger ") + GetNameOrDefault());
        return 1;
    }
    int StopTrigger(OvMessage*) override
    {
        FoeLog().push_back(std::string("Stop ") + GetNameOrDefault());
        return 1;
    }
};

// A transform node that records its triggers, resets and links (the explosion).
class RecordingNode : public OvSgTransformNode
{
public:
    int Reset(OvMessage* pMessage) override
    {
        FoeLog().push_back(std::string("Reset ") + GetNameOrDefault());
        return OvSgTransformNode::Reset(pMessage);
    }
    void PostReset() override
    {
        FoeLog().push_back(std::string("Link ") + GetNameOrDefault());
        OvSgTransformNode::PostReset();
    }
    int Trigger(OvMessage* pMessage) override
    {
        FoeLog().push_back(std::string("Trigger ") + GetNameOrDefault());
        return OvSgTransformNode::Trigger(pMessage);
    }
};

// The laser's definition: its instances are plain transform nodes under the
// parent; it can be told to make none.
class TestLaserDef : public OvDefTransformNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        if (m_bRefuse)
            return nullptr;
        auto* pInstance = new OvSgTransformNode;
        pInstance->AddRef();
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 0);
        ++m_iMade;
        return pInstance;
    }
    bool m_bRefuse = false;
    int m_iMade = 0;
};

// Answers that ambient dialogue may speak, so unforced events go out.
class OpenDialogueServices : public OvActorGameServices
{
public:
    bool CanPlayAmbientDialogue() override { return true; }
};

// Sight: 8 m, 120 degrees, full after 0.3 s; the danger sensors reach the distance.
inline void FoeShortSight(OvDefActorNode* pDef, float fDangerDistance)
{
    for (OvActorSensorParams& rSensor : pDef->m_aSensors)
    {
        rSensor.Distance = 8.0f;
        rSensor.FovX = 120.0f;
        rSensor.WarmUp = 0.3f;
    }
    pDef->m_aSensors[OV_SENSOR_SIGHT_DANGER].Distance = fDangerDistance;
}

inline void RecordSoundCopy(OvSgNode* pSound, const OvVector3& position)
{
    FoeLog().push_back(std::string("Copy ") + pSound->GetNameOrDefault());
}

// Swooshes are transform nodes named "Swoosh..."; lengths and colours recorded.
class RecordingSwooshDriver : public FoeSwooshDriver
{
public:
    bool IsSwoosh(const OvSgNode* pNode) const override
    {
        return pNode->GetName() && std::string(pNode->GetName()).rfind("Swoosh", 0) == 0 && const_cast<OvSgNode*>(pNode)->GetTransformNode();
    }
    void SetLength(OvSgNode* pSwoosh, float fLength) override { m_fLength[Index(pSwoosh)] = fLength; }
    void SetStartColour(OvSgNode* pSwoosh, const OvVector4& c) override { m_Start[Index(pSwoosh)] = c; }
    void SetEndColour(OvSgNode* pSwoosh, const OvVector4& c) override { m_End[Index(pSwoosh)] = c; }
    void SetPulseStartColour(OvSgNode* pSwoosh, const OvVector4& c) override { m_Pulse[Index(pSwoosh)] = c; }
    int Index(const OvSgNode* pSwoosh) const { return std::string(pSwoosh->GetNameOrDefault()) == "SwooshA" ? 0 : 1; }

    float m_fLength[2] = {-1.0f, -1.0f};
    OvVector4 m_Start[2], m_End[2], m_Pulse[2];
};

// PATROL and PURSUE of the test kind: they log their steps; the pause ends
// after m_iPauseFrames calls; MoveTowards walks the model along the offset
// when m_bWalk is set.
struct FoeKindSteps
{
    int m_iPauseFrames = 2;
    bool m_bWalk = false;
    float m_fWalkSpeed = 3.0f;   // m/s
    int m_iFireEvery = 0;        // PURSUE fires every n frames (0 never)
};
inline FoeKindSteps& KindSteps()
{
    static FoeKindSteps s_Steps;
    return s_Steps;
}

inline void WalkAlong(OvActorStateBase& rState, const OvVector3& offset)
{
    OvSgActorNode* pActor = rState.GetActor();
    OvSgTransformNode* pModel = pActor ? pActor->GetTransformNode() : nullptr;
    if (!KindSteps().m_bWalk || !pModel)
        return;
    OvVector3 step = offset;
    step.y = 0.0f;
    const float fMax = KindSteps().m_fWalkSpeed * OvSgNode::GetClockDeltaTime();
    const float fLength = step.Length();
    if (fLength > fMax)
        step = step * (fMax / fLength);
    OvMatrix44& rLocal = *pModel->GetLocalMatrixForWrite();
    rLocal.SetTranslation(rLocal.GetTranslation() + step);
    pModel->UpdateWorldMatrix();
}

class TestPatrol : public FoeActorBehaviour_PATROL
{
public:
    OvActorStateBase* Clone() const override { return new TestPatrol; }
    void MoveTowards(const OvVector3& offset) override
    {
        FoeLog().push_back("Move");
        WalkAlong(*this, offset);
    }
    void UpdatePause() override
    {
        FoeLog().push_back("Pause");
        if (++m_iPaused >= KindSteps().m_iPauseFrames)
        {
            m_iPaused = 0;
            EndPause();
        }
    }
    void UpdateSuspicion(float fRemaining, uint32_t bStarting) override
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "Suspicion %.2f %u", double(fRemaining), bStarting);
        FoeLog().push_back(ac);
    }
    int m_iPaused = 0;
};

class TestPursue : public FoeActorBehaviour_PURSUE
{
public:
    OvActorStateBase* Clone() const override { return new TestPursue; }
    void MoveTowards(const OvVector3& offset) override
    {
        FoeLog().push_back("Chase");
        WalkAlong(*this, offset);
        if (KindSteps().m_iFireEvery && ++m_iFrames % KindSteps().m_iFireEvery == 0)
            GetWeapon()->FireAt(nullptr);
    }
    void UpdateNoPath() override { FoeLog().push_back("NoPath"); }
    int m_iFrames = 0;
};

// The kinds' ATTACK: nothing but its id.
class TestAttack : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(TestAttack, "TestAttack")
public:
    TestAttack() { m_iId = OV_ACTOR_BEHAVIOUR_ATTACK; }
};

class FoeTest : public OvActorPathTest
{
protected:
    FoeTest()
    {
        m_FoeApp.m_fFrameTime = 0.1f;
        FoeLog().clear();
        KindSteps() = FoeKindSteps{};
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        m_pGame = std::make_unique<OvAdventureGameManager>();
        g_pAdventureGameManagerSlot = m_pGame.get();
        m_pGame->m_iEpisode = 2;
        m_pPreviousCopyPlayer = FoeSetSoundCopyPlayer(&RecordSoundCopy);
        for (OvActorSensorParams& rSensor : m_pDef->m_aSensors)
        {
            rSensor.Distance = 20.0f;
            rSensor.FovX = 60.0f;
            rSensor.FovY = 60.0f;
            rSensor.WarmUp = 1.0f;
            rSensor.CoolDown = 1.0f;
        }
        m_pFoeModel = Keep(new OvSgTransformNode);
        m_pFoeModel->SetName("FoeModel");
        m_pFoe = Keep(new TestFoeActor);
        m_pFoe->SetName("Foe");
        m_pFoe->m_uiRelationshipToHumanPlayer = 1;
        m_pFoeModel->AddChild(m_pFoe);
        m_pFoe->SetDefinition(m_pDef);
        m_pFoe->SetTransformNode(m_pFoeModel);
        m_pFoe->BindSensorParams();
        m_pFoe->BuildStateMachines();
        m_pFoe->m_BehaviourMachine.RegisterState(new FoeActorBehaviour_DEFAULT);
        m_pFoe->m_BehaviourMachine.RegisterState(new TestPatrol);
        m_pFoe->m_BehaviourMachine.RegisterState(new TestPursue);
        m_pFoe->m_BehaviourMachine.RegisterState(new TestAttack);
        m_pActor->BindSensorParams();
        m_pGame->AddSgNode(m_pFoe);
        m_pGame->AddSgNode(m_pActor);
        m_pPreviousScriptGame = OvGetScriptGameServices().m_pAdventureGame;
        OvGetScriptGameServices().m_pAdventureGame = &m_pGame->ScriptView();
    }
    ~FoeTest() override
    {
        OvGetScriptGameServices().m_pAdventureGame = m_pPreviousScriptGame;
        OvSetActorGameServices(nullptr);
        FoeSetSoundCopyPlayer(m_pPreviousCopyPlayer);
        FoeSetSwooshDriver(m_pPreviousDriver);
        m_pGame->SetPlayer(nullptr);
        m_pFoe->m_BehaviourMachine.Teardown();
        m_pFoe->m_Part.Reset();
        m_pFoeModel->RemoveFromTree(1, 0);
        for (OvSgNode* pNode : m_Scene)
            pNode->RemoveFromTree(1, 0);
        // The actors are listed by the manager made here: they go while it lives.
        if (m_pDialogue)
            m_pDialogue->RemoveFromTree(1, 0);
        m_pDialogue = nullptr;
        for (OvNodeBase* pActor : {static_cast<OvNodeBase*>(m_pFoe), static_cast<OvNodeBase*>(m_pActor)})
        {
            m_Kept.erase(std::find(m_Kept.begin(), m_Kept.end(), pActor));
            OvNodeBase::Release(pActor);
        }
        m_FoeApp.FlushDeferred();
        g_pAdventureGameManagerSlot = m_pSavedSlot;
    }
    // A node (kept) under the parent, with name and tag, placed at the position
    // looking along +Z.
    template <class T = OvSgTransformNode>
    T* Add(OvSgNode* pParent, const char* pcName, const char* pcTag = nullptr,
           const OvVector3& position = OvVector3())
    {
        T* pNode = Keep(new T);
        if (pcName)
            pNode->SetName(pcName);
        if (pcTag)
            pNode->SetTag(pcTag);
        if (auto* pTransform = pNode->GetTransformNode())
        {
            pTransform->GetLocalMatrixForWrite()->SetTranslation(position);
            pTransform->m_LocalToWorld.m[3][3] = 1.0f;
        }
        pParent->AddChild(pNode);
        m_Scene.push_back(pNode);
        return pNode;
    }
    // A grid nav mesh of n x n metres under both actors.
    void NavFloor(int n)
    {
        OvCollisionObject* pFloor = AddMesh(OvNavGridWithout(n, [](int, int) { return false; }));
        m_pFoe->m_Physics.m_Results.m_pFloorObject = pFloor;
        m_pActor->m_Physics.m_Results.m_pFloorObject = pFloor;
    }
    // Places a model at the position looking along the direction, both buffers.
    static void PlaceModel(OvSgTransformNode* pModel, const OvVector3& position,
                           const OvVector3& forward = OvVector3(0, 0, 1))
    {
        const OvVector3 up(0, 1, 0);
        OvMatrix44& rLocal = *pModel->GetLocalMatrixForWrite();
        rLocal = OvMatrix44(up.Cross(forward), up, forward, position);
        pModel->UpdateWorldMatricesTree(0);
    }
    // A route spline (kept, not in a tree) through the points.
    OvSgSplineNode* Route(const std::vector<OvVector3>& points)
    {
        auto* pRoute = Keep(new OvSgSplineNode);
        for (const OvVector3& p : points)
        {
            auto* pPoint = new OvSgSplineElementNode;
            pPoint->GetLocalMatrixForWrite()->SetTranslation(p);
            pRoute->AddChild(pPoint);
        }
        pRoute->Rebuild();
        m_Scene.push_back(pRoute);
        return pRoute;
    }
    // The foe's weapon nodes beside it under its model: the laser (with its
    // ricochet, hit and pass-by sounds and explosion), the muzzle at (0, 1, 0)
    // looking along +Z and the shoot sound.
    void BuildWeapon()
    {
        m_pLaserDef = Keep(new TestLaserDef);
        m_pLaser = static_cast<OvSgTransformNode*>(m_pLaserDef->CreateInstance(0, "Laser0", m_pFoeModel, 0));
        m_Kept.push_back(m_pLaser);
        m_Scene.push_back(m_pLaser);
        m_pLaser->SetTag("Laser");
        m_pRicochet = Add<RecordingSound>(m_pLaser, "Bolt_Audio_Ricochet");
        m_pHit = Add<RecordingSound>(m_pLaser, "Bolt_Audio_Hit");
        m_pPassBy = Add<RecordingSound>(m_pLaser, "Bolt_Audio_Miss");
        m_pExplosion = Add<RecordingNode>(m_pLaser, "Explosion", "LaserExplosionEntity");
        m_pMuzzle = Add(m_pFoeModel, "Muzzle", "LaserLoc", OvVector3(0, 1, 0));
        m_pShoot = Add<RecordingSound>(m_pFoeModel, "Foe_Audio_Shoot");
        EndFrame();
    }
    void InstallSwooshDriver() { m_pPreviousDriver = FoeSetSwooshDriver(&m_Swooshes); }
    // World matrices of the scenes this test built, both buffers.
    void Commit()
    {
        m_pFoeModel->UpdateWorldMatricesTree(0);
        m_pModel->UpdateWorldMatricesTree(0);
    }
    // The frame end: the other buffer takes this frame's world matrices.
    void EndFrame()
    {
        Commit();
        OvFlipFrameBufferIndex();
        Commit();
    }
    // The sensor i of the foe at the fraction of full, detecting the actor.
    void Sense(uint32_t i, float fFraction, OvSgActorNode* pDetected)
    {
        m_pFoe->m_AIManager.m_aSensors[i].m_fValue = fFraction;
        m_pFoe->m_AIManager.m_aSensors[i].m_pDetected = pDetected;
    }
    void ClearSensors()
    {
        for (uint32_t i = 0; i < OV_SENSOR_COUNT; ++i)
            Sense(i, 0.0f, nullptr);
    }
    int32_t Behaviour() const { return m_pFoe->m_BehaviourMachine.GetTopId(); }
    void SetBehaviour(int32_t iId) { m_pFoe->m_BehaviourMachine.ChangeState(iId, 1, 0); }
    void Step() { m_pFoe->m_BehaviourMachine.Step(); }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(FoeLog());
        return log;
    }

    TestLaserDef* m_pLaserDef = nullptr;
    OvSgTransformNode* m_pLaser = nullptr;
    RecordingSound* m_pRicochet = nullptr;
    RecordingSound* m_pHit = nullptr;
    RecordingSound* m_pPassBy = nullptr;
    RecordingNode* m_pExplosion = nullptr;
    OvSgTransformNode* m_pMuzzle = nullptr;
    RecordingSound* m_pShoot = nullptr;
    FoeTestApp m_FoeApp;
    std::unique_ptr<OvAdventureGameManager> m_pGame;
    OvNodeBase* m_pSavedSlot = nullptr;
    FoeSoundCopyPlayer m_pPreviousCopyPlayer = nullptr;
    OvScriptAdventureGame* m_pPreviousScriptGame = nullptr;
    FoeSwooshDriver* m_pPreviousDriver = nullptr;
    RecordingSwooshDriver m_Swooshes;
    OvSgTransformNode* m_pFoeModel = nullptr;
    TestFoeActor* m_pFoe = nullptr;
    std::vector<OvSgNode*> m_Scene;
};
