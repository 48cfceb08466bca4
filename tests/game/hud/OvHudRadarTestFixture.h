#pragma once
// The radar tests' world, built in code (RadarWorld): an adventure-game
// manager made in place with a follow camera controller holding a camera, a
// sneaking player actor on a transform node, foe actors and venom vines (under
// entities) listed by the manager, a radar definition and its instance, and
// for the unit tests (HudRadarTest) a recording debug-draw manager installed as
// the instance, which keeps every AddPrimsColoursUV call. Positions are written
// straight into both copies of the world matrices (or one copy, for the frame
// tests).
//
// Ownership: the fixture holds one reference on every node it made and takes
// them out of the manager's list before the manager goes. Thread: the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actor/OvSgActorNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "core/OvVector4.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "game/OvSgPropVineNode.h"
#include "game/hud/OvSgHudRadar.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvDebugManager.h"
#include "world/OvSgCameraNode.h"

// One AddPrimsColoursUV call as submitted.
struct RadarCall
{
    OvDefMaterialNode* m_pMaterial = nullptr;
    uint32_t m_uiKind = 0;
    OvVector4 m_aPoints[6];
    uint32_t m_auiColours[6] = {};
    float m_afUvs[12] = {};
    uint32_t m_uiIndices = 0;
    uint32_t m_uiVertices = 0;
    uint32_t m_uiPrimitives = 0;
    uint32_t m_uiListCode = 0;

    // The marker's centre c: the middle of the centre row (its height is 0 by default).
    float CentreX() const { return (m_aPoints[2].x + m_aPoints[3].x) * 0.5f; }
    float CentreY() const { return (m_aPoints[2].y + m_aPoints[3].y) * 0.5f; }
    // The marker size m: from the centre row to the top row (one size by default)
    // when the window is square.
    float Size() const
    {
        const float dx = (m_aPoints[0].x + m_aPoints[1].x) * 0.5f - CentreX();
        const float dy = (m_aPoints[0].y + m_aPoints[1].y) * 0.5f - CentreY();
        return std::sqrt(dx * dx + dy * dy);
    }
    uint32_t Alpha() const { return m_auiColours[0] >> 24; }
    uint32_t Rgb() const { return m_auiColours[0] & 0x00FFFFFFu; }
};

class RecordingDebugManager : public OvDebugManager
{
public:
    void AddPrimsColoursUV(OvDefMaterialNode** ppMaterial, uint32_t uiKind, const OvVector4* pPoints,
                           const uint32_t* puiColours, const float* pfUvs, uint32_t uiIndices, uint32_t uiVertices,
                           uint32_t uiPrimitives, uint32_t uiListCode) override
    {
        RadarCall call;
        call.m_pMaterial = ppMaterial ? *ppMaterial : nullptr;
        call.m_uiKind = uiKind;
        for (uint32_t i = 0; i < 6 && i < uiVertices; ++i)
        {
            call.m_aPoints[i] = pPoints[i];
            call.m_auiColours[i] = puiColours[i];
            call.m_afUvs[2 * i] = pfUvs[2 * i];
            call.m_afUvs[2 * i + 1] = pfUvs[2 * i + 1];
        }
        call.m_uiIndices = uiIndices;
        call.m_uiVertices = uiVertices;
        call.m_uiPrimitives = uiPrimitives;
        call.m_uiListCode = uiListCode;
        m_Calls.push_back(call);
    }
    std::vector<RadarCall> m_Calls;
};

// The world; SetUpWorld after the application exists, TearDownWorld before it goes.
class RadarWorld
{
public:
    // With bRecord the recording debug manager stands in for the real one; the
    // radar instance hangs under pRadarParent when one is given.
    void SetUpWorld(bool bRecord, OvSgNode* pRadarParent)
    {
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        m_pGame = std::make_unique<OvAdventureGameManager>();
        m_pGame->m_uiExtFlags |= Bnf_Static;
        g_pAdventureGameManagerSlot = m_pGame.get();
        if (bRecord)
        {
            m_Debug.m_uiExtFlags |= Bnf_Static;
            m_pSavedDebug = OvDebugManager::s_pInstance;
            OvDebugManager::s_pInstance = &m_Debug;
            m_bRecording = true;
        }

        m_pCamera = Keep(new OvSgCameraNode);
        m_pGame->m_pCameraController = Keep(new OvSgAdventureGame_CameraController);
        m_pGame->m_pCameraController->AddRef();   // the manager's own reference
        m_pGame->m_pCameraController->SetCamera(m_pCamera);
        m_pPlayerPlace = Keep(new OvSgTransformNode);
        m_pPlayer = Keep(new OvSgActorNode);
        m_pPlayer->SetTransformNode(m_pPlayerPlace);
        m_pPlayer->m_AIManager.Stealth = 1;
        m_pGame->AddSgNode(m_pPlayer);
        m_pGame->SetPlayer(m_pPlayer);
        // The camera 5 m behind the player, looking along +z: s is +x, f is +z.
        Place(m_pCamera, OvVector3(0, 2, -5));
        Place(m_pPlayerPlace, OvVector3(0, 0, 0));

        m_pDefinition = Keep(new OvDefHudRadar);
        m_pRadar = static_cast<OvSgHudRadar*>(m_pDefinition->CreateInstance(0, "Radar", pRadarParent, 0));
        m_Kept.push_back(m_pRadar);
    }
    void TearDownWorld()
    {
        if (!m_pGame)
            return;
        m_pGame->SetPlayer(nullptr);
        OvNodeBase::Release(m_pGame->m_pCameraController);
        m_pGame->m_pCameraController = nullptr;
        m_pRadar->RemoveFromTree(1, 0);
        m_pDefinition->Reset(nullptr);
        for (OvSgNode* pNode : m_Listed)
            m_pGame->RemoveSgNode(pNode);
        m_pGame->RemoveSgNode(m_pPlayer);
        m_pGame->RemoveSgNode(m_pRadar);
        for (OvSgNode* pEntity : m_Entities)
            pEntity->RemoveFromTree(1, 0);
        for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it)
            OvNodeBase::Release(*it);
        m_Kept.clear();
        if (m_bRecording)
            OvDebugManager::s_pInstance = m_pSavedDebug;
        g_pAdventureGameManagerSlot = m_pSavedSlot;
        m_pGame.reset();
    }

    template <class T>
    T* Keep(T* pNode)
    {
        pNode->AddRef();
        m_Kept.push_back(pNode);
        return pNode;
    }
    // Both world-matrix copies (or only copy iOnly) at the position.
    static void Place(OvSgTransformNode* pNode, const OvVector3& at, int iOnly = -1)
    {
        for (uint32_t i = 0; i < 2; ++i)
            if (iOnly < 0 || uint32_t(iOnly) == i)
                pNode->GetWorldMatrix(i).SetTranslation(at);
    }
    // A foe actor (relationship 1) on a transform node at the position, listed.
    OvSgActorNode* AddFoe(const OvVector3& at, uint32_t uiAlert = 0)
    {
        auto* pPlace = Keep(new OvSgTransformNode);
        Place(pPlace, at);
        auto* pFoe = Keep(new OvSgActorNode);
        pFoe->SetTransformNode(pPlace);
        pFoe->m_uiRelationshipToHumanPlayer = 1;
        pFoe->m_AIManager.m_uiAlertLevel = uiAlert;
        m_pGame->AddSgNode(pFoe);
        m_Listed.push_back(pFoe);
        return pFoe;
    }
    // A venom vine under an entity at the position, listed.
    OvSgPropVineNode* AddVine(const OvVector3& at, uint32_t uiState)
    {
        auto* pEntity = Keep(new OvSgEntityNode);
        Place(pEntity, at);
        auto* pVine = Keep(new OvSgPropVineNode);
        pEntity->AddChild(pVine);
        pVine->m_uiState = uiState;
        m_pGame->AddSgNode(pVine);
        m_Listed.push_back(pVine);
        m_Entities.push_back(pEntity);
        return pVine;
    }
    // One render of the radar; the calls it made (recording only).
    const std::vector<RadarCall>& Render()
    {
        m_Debug.m_Calls.clear();
        m_pRadar->Render();
        return m_Debug.m_Calls;
    }

    std::unique_ptr<OvAdventureGameManager> m_pGame;
    OvNodeBase* m_pSavedSlot = nullptr;
    RecordingDebugManager m_Debug;
    OvNodeBase* m_pSavedDebug = nullptr;
    bool m_bRecording = false;
    std::vector<OvNodeBase*> m_Kept;
    std::vector<OvSgNode*> m_Listed;
    std::vector<OvSgNode*> m_Entities;
    OvSgCameraNode* m_pCamera = nullptr;
    OvSgTransformNode* m_pPlayerPlace = nullptr;
    OvSgActorNode* m_pPlayer = nullptr;
    OvDefHudRadar* m_pDefinition = nullptr;
    OvSgHudRadar* m_pRadar = nullptr;
};

class HudRadarTest : public ::testing::Test, public RadarWorld
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    HudRadarTest() { SetUpWorld(true, nullptr); }
    ~HudRadarTest() override
    {
        TearDownWorld();
        m_App.FlushDeferred();
    }

    OvTestApplication m_App;
};
