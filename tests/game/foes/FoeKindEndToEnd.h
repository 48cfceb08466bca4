#pragma once
// The enemy kinds met end to end: a kind fixture (FoeKindTest or one built on
// it) whose kind starts after its reset and link and then runs frame by frame
// through its real Update, controller and late update while the player walks.
#include "FoeKindTestFixture.h"
#include "render/gl/OvWindowManagerBase.h"

template <class Fixture>
class KindEndToEndTest : public Fixture
{
protected:
    using Base = Fixture;
    // The kind starts in the behaviour after its reset and link, sensing.
    void Start(int32_t iBehaviour, OvSgSplineNode* pRoute = nullptr)
    {
        auto* pKind = Base::m_pKind;
        pKind->Current_ActorType = 1;
        pKind->Start_Behaviour = iBehaviour;
        pKind->m_Physics.m_Results.m_pFloorObject = Base::m_pFoe->m_Physics.m_Results.m_pFloorObject;
        Base::m_pGame->AddSgNode(pKind);
        Base::m_pGame->RemoveSgNode(Base::m_pFoe);
        Base::m_pGame->SetPlayer(Base::m_pActor);
        Base::EndFrame();
        pKind->Reset(nullptr);
        pKind->SaveGame_Behaviour = iBehaviour;
        if (pRoute)
            OvActorAIManager::SetNode(pKind->m_AIManager.CurrentSpline, pRoute);
        pKind->m_AIManager.ActiveSensors = 1;
        pKind->PostReset();
    }
    // One frame: the player steps towards the point at 1 m/s, then the kind's
    // update, its controller, the late updates and the frame end.
    void Frame(bool bPlayerWalks, const OvVector3& towards)
    {
        if (bPlayerWalks)
        {
            const OvVector3 at = Base::m_pModel->WorldMatrix().GetTranslation();
            const OvVector3 to = towards - at;
            if (to.Length() > 0.1f)
                Base::PlaceModel(Base::m_pModel, at + to * (0.1f / to.Length()), to);
        }
        Base::m_pKind->Update();
        Base::m_pKindController->Update();
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            pWindows->RunLateUpdates();
        else
            Base::m_pKind->LateUpdate();
        Base::EndFrame();
        Base::m_pKindModel->UpdateWorldMatricesTree(0);
        Base::m_pKindModel->CommitWorldMatrix();
    }
};

