#pragma once
// The scene fixture of the prop tests: the script test application (files from
// memory), the opened script manager (message lines and script callbacks), an
// unpaused clock with a settable frame delta, a seeded random generator, a
// scene root updated by each frame, the default window with its camera, and a
// game double standing in for the adventure-game manager: an actor list, the
// player, bodies that belong to actors, and a record of the kills and
// behaviour changes asked for. "PropRecord" is a script function that records
// its argument.
//
// Ownership: the fixture holds one reference on each node it made and unlinks
// the scene at the end. Thread: the test's thread. Errors: none.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actor/OvSgActorNode.h"
#include "core/OvMatrix44.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "game/OvPropGameServices.h"
#include "script/OvScriptTestApp.h"
#include "script/OvSgLuaScriptNode.h"

class OvLuaScriptManager;
class OvSgCameraNode;
class OvSgEntityNode;
class OvSgWindowNodeBase;

// The texts PropRecord received, in order.
extern std::vector<std::string> g_PropRecords;

class FakePropGame : public OvPropGameServices
{
public:
    OvSgNode* GetFirstInstance() override { return m_pFirst; }
    OvSgActorNode* GetPlayerActor() override { return m_pPlayer; }
    OvSgActorNode* FindActorByBody(OvSgBodyNode* pBody) override
    {
        auto it = m_Bodies.find(pBody);
        return it == m_Bodies.end() ? nullptr : it->second;
    }
    void KillActor(OvSgActorNode* pActor, const char* pcDamage) override
    {
        m_Calls.push_back(std::string("Kill ") + pActor->GetNameOrDefault() + " " + pcDamage);
    }
    void SetActorBehaviour(OvSgActorNode* pActor, const char* pcName) override
    {
        m_Calls.push_back(std::string("SetBehaviour ") + (pActor ? pActor->GetNameOrDefault() : "null") + " " +
                          pcName);
    }

    OvSgNode* m_pFirst = nullptr;
    OvSgActorNode* m_pPlayer = nullptr;
    std::map<OvSgBodyNode*, OvSgActorNode*> m_Bodies;
    std::vector<std::string> m_Calls;
};

class PropSceneFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A node of the class, linked under the parent when one is given, held by the fixture.
    template <class T>
    T* MakeNode(const char* pcName, OvSgNode* pParent)
    {
        T* pNode = new T;
        Hold(pNode);
        pNode->SetName(pcName);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    // A definition of the class, held by the fixture.
    template <class T>
    T* MakeDef(const char* pcName)
    {
        T* pDef = new T;
        Hold(pDef);
        pDef->SetName(pcName);
        return pDef;
    }
    void Hold(OvNodeBase* pNode)
    {
        pNode->AddRef();
        m_Nodes.push_back(pNode);
    }
    template <class T>
    T* Adopt(T* pNode)
    {
        m_Nodes.push_back(pNode);
        return pNode;
    }
    // An entity under the root with the given local matrix.
    OvSgEntityNode* MakeEntity(const char* pcName, const OvMatrix44& local = OvMatrix44::Identity);
    // A plain transform node under the root, placed in both world-matrix copies.
    OvSgTransformNode* MakeMarker(const char* pcName, const OvMatrix44& world);
    // Places a transform node: local matrix and both world-matrix copies.
    static void Place(OvSgTransformNode* pNode, const OvMatrix44& world);
    // An actor whose transform node stands at the position, appended to the
    // game's instance list.
    OvSgActorNode* MakeActor(const char* pcName, uint32_t uiRelationship, const OvVector3& position);
    // Makes the actor the player under the given behaviour id (-1: none).
    void MakePlayer(OvSgActorNode* pActor, int32_t iBehaviour);
    // A script instance of the text under the root, run once.
    OvSgLuaScriptNode* MakeScript(const char* pcName, const char* pcText);
    // The default window with an active camera at the world matrix.
    OvSgCameraNode* MakeDefaultCamera(const OvMatrix44& world);
    // The reset and post-reset traversals' calls on one prop.
    static void ResetProp(OvSgNode* pProp);
    // Frames in the window manager's order: the update walk, the world matrices
    // of the nodes that moved, the late updates, then the frame-buffer flip.
    void Frames(int iCount = 1);
    // The script manager's message lines, without empty ones.
    std::vector<std::string> Lines() const;
    void ClearLines();
    void SetFrameTime(float fSeconds) { m_App.m_fFrameTime = fSeconds; }
    void SetPaused(bool bPaused, int32_t iStepFrames = 0);

    OvScriptTestApp m_App;
    OvLuaScriptManager* m_pLua = nullptr;
    OvSgNode* m_pRoot = nullptr;
    FakePropGame m_Game;
    OvPropGameServices* m_pSavedGame = nullptr;
    OvSgWindowNodeBase* m_pWindow = nullptr;
    std::vector<OvSgActorNode*> m_Actors;
    std::vector<OvNodeBase*> m_Nodes;
};

OvMatrix44 Translation(float x, float y, float z);
OvMatrix44 RotationY(float fDegrees, const OvVector3& at = OvVector3());
void ExpectMatrixNear(const OvMatrix44& a, const OvMatrix44& b, float fTolerance = 1e-4f);
