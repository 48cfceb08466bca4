/*
 * Builds and clears the scene in which interactables, actors, a camera and scripts meet. SetUp
 * adds to the prop scene of the base fixture: it links the interactables manager and the script
 * manager into the application and makes the game manager the actors' services. The Make helpers
 * then fill the scene, and the Candidate helpers read back an actor's focus lists. The managers
 * are reached through Get() and are not owned here, so TearDown has to undo by hand what a test
 * set on them.
 */
#include "OvInteractableTestFixture.h"

#include "actor/OvActorGameServices.h"
#include "game/OvAdventureGameManager.h"
#include "render/OvSgEntityNode.h"
#include "script/OvLuaScriptManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

void InteractableFixture::SetUp()
{
    PropSceneFixture::SetUp();
    m_pManager = OvAdventureGame_InteractablesManager::Get();
    ASSERT_NE(m_pManager, nullptr);
    m_pGame = OvAdventureGameManager::Get();
    ASSERT_NE(m_pGame, nullptr);
    m_pManager->SetScreens(&m_Screens);
    // The application walks its managers from m_pFirstManager: interactables manager, then script
    // manager, then null. The base SetUp must have run first, since it fills m_pLua.
    m_pManager->m_pNextManager = m_pLua;
    m_pLua->m_pNextManager = nullptr;
    m_App.m_pFirstManager = m_pManager;
    ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
    // Leaves the update list empty for the test, whatever the steps above put on it.
    m_App.m_UpdateList.clear();
    OvSetActorGameServices(m_pGame);
}

void InteractableFixture::TearDown()
{
    OvSetActorGameServices(nullptr);
    m_pManager->m_b2dMode = 0;
    m_pManager->m_bHighlight = 0;
    // The counted link to the camera is dropped before the base TearDown releases the scene's
    // nodes.
    if (OvCameraManager* pCameras = OvCameraManager::Get())
        OvSetCountedLink(pCameras->m_pActiveCamera, static_cast<OvNodeBase*>(nullptr));
    PropSceneFixture::TearDown();
    // m_Screens is a member of the fixture, so the manager must let go of it before the fixture is
    // destroyed.
    m_pManager->SetScreens(nullptr);
    m_pManager->m_pNextManager = nullptr;
    m_App.m_pFirstManager = nullptr;
    m_pCamera = nullptr;
}

OvDefInteractableNode* InteractableFixture::MakeInteractableDef(const char* pcName)
{
    return MakeDef<OvDefInteractableNode>(pcName);
}

OvSgInteractableNode* InteractableFixture::MakeInteractable(const char* pcName, OvSgNode* pParent,
                                                            OvDefInteractableNode* pDef)
{
    if (!pDef)
        pDef = MakeInteractableDef();
    auto* pNode = Adopt(static_cast<OvSgInteractableNode*>(pDef->CreateInstance(0, pcName, pParent, 0)));
    pNode->m_uiBaseFlags |= Bnf_Enabled | Bnf_ActiveUpdate;
    pNode->PostReset();
    return pNode;
}

OvSgActorNode* InteractableFixture::MakeGameActor(const char* pcName, const OvVector3& position, float fYaw)
{
    OvSgActorNode* pActor = MakeNode<OvSgActorNode>(pcName, nullptr);
    const std::string model = std::string(pcName) + "_model";
    pActor->SetTransformNode(MakeMarker(model.c_str(), RotationY(fYaw, position)));
    pActor->m_uiBaseFlags |= Bnf_Enabled | Bnf_ActiveUpdate | Bnf_ActiveRender;
    pActor->Current_Behaviour = 0;
    m_pGame->AddSgNode(pActor);
    return pActor;
}

OvSgCameraNode* InteractableFixture::MakeActiveCamera(const OvMatrix44& world)
{
    m_pCamera = MakeNode<OvSgCameraNode>("camera", m_pRoot);
    Place(m_pCamera, world);
    m_pCamera->Update();
    // Placed a second time so that the matrices hold exactly the given world again, whatever
    // Update did to them.
    Place(m_pCamera, world);
    OvSetCountedLink(OvCameraManager::Get()->m_pActiveCamera, static_cast<OvNodeBase*>(m_pCamera));
    return m_pCamera;
}

OvSgLuaScriptNode* InteractableFixture::MakeChildScript(const char* pcName, OvSgNode* pParent, const char* pcText)
{
    OvSgLuaScriptNode* pScript = MakeScript(pcName, pcText);
    // This extra reference keeps the script alive between leaving its old parent and joining
    // pParent; it is given back after AddChild.
    pScript->AddRef();
    pScript->RemoveFromTree(0, 0);
    pParent->AddChild(pScript);
    OvNodeBase::Release(pScript);
    return pScript;
}

OvNodeBase* InteractableFixture::Candidate(OvSgActorNode* pActor, uint32_t i)
{
    return static_cast<OvNodeBase*>(pActor->m_FocusCandidates.Get(i));
}

OvNodeBase* InteractableFixture::CandidateEntity(OvSgActorNode* pActor, uint32_t i)
{
    return static_cast<OvNodeBase*>(pActor->m_FocusCandidateRenderables.Get(i));
}

// Checks while it collects: both lists must be equally long, and entry i of the second must be the
// entity of interactable i. A candidate of another class fails the test and is skipped, so the
// result can be shorter than the list.
std::vector<std::string> InteractableFixture::CandidateNames(OvSgActorNode* pActor)
{
    std::vector<std::string> names;
    EXPECT_EQ(pActor->m_FocusCandidates.GetCount(), pActor->m_FocusCandidateRenderables.GetCount());
    for (uint32_t i = 0; i < pActor->m_FocusCandidates.GetCount(); ++i)
    {
        auto* pObject = dynamic_cast<OvSgInteractableNode*>(Candidate(pActor, i));
        EXPECT_NE(pObject, nullptr);
        if (!pObject)
            continue;
        EXPECT_EQ(CandidateEntity(pActor, i), static_cast<OvNodeBase*>(pObject->GetEntity())) << "index " << i;
        names.push_back(pObject->GetNameOrDefault());
    }
    return names;
}

// The tag is pasted into the Lua text as it stands, so it must not hold quotes or backslashes.
// With the tag "door", a call of Use records "door:Use".
std::string RecordingScript(const char* pcTag)
{
    const std::string tag = pcTag;
    return "global function Interact() PropRecord(\"" + tag + ":Interact\") end\n"
           "global function Use() PropRecord(\"" + tag + ":Use\") end\n"
           "global function Examine() PropRecord(\"" + tag + ":Examine\") end\n"
           "global function Done() PropRecord(\"" + tag + ":Done\") end\n";
}
