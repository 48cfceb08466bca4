// Leaving the demo act and coming back to it in the same run: whatever was open
// when the act ended (a mini-game, the card taken), the old act goes whole and
// the act loaded again is built afresh from its files, with everything the
// first load showed.
#include "OvDemoEpisodeRunTest.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/screens/OvAdventureGame_PauseMenu.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr const char* kActWorkspace = "Data/Episode_1/Workspace/Episode1_Act1.rur";
constexpr const char* kDemoSceneName = "Demo_Scene";
constexpr const char* kFrontEndSceneName = "FrontEnd_Scene";
}  // namespace

class OvDemoReloadTest : public OvDemoEpisodeRunTest
{
protected:
    // The act's workspace definition as the loader would find it by name for
    // reuse (null when none is loaded).
    OvDefNode* LoadedWorkspace()
    {
        OvDefNode* pFound = m_pFileManager->FindDefNodeByName(kActWorkspace);
        OvNodeBase::Release(pFound);
        return pFound;
    }

    // Every node the managers list.
    std::vector<OvSgNode*> ListedNodes()
    {
        std::vector<OvSgNode*> nodes;
        for (OvManagerBase* pManager = m_pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
            for (OvSgNode* p = pManager->GetFirstSgNode(); p; p = p->m_pNextInstance)
                nodes.push_back(p);
        return nodes;
    }

    // The nodes of the adopted act's scene that were not listed before it, by
    // address and name.
    std::vector<std::pair<const OvSgNode*, std::string>> ActNodes(const std::vector<OvSgNode*>& before)
    {
        std::vector<std::pair<const OvSgNode*, std::string>> nodes;
        OvSgNode* pBody = InstanceOf(kDemoPlayerName);
        if (!pBody || !pBody->GetParent())
            return nodes;
        const std::function<void(OvSgNode*)> collect = [&](OvSgNode* pNode) {
            if (std::find(before.begin(), before.end(), pNode) == before.end())
                nodes.emplace_back(pNode, pNode->GetNameOrDefault());
            for (OvSgNode* p = pNode->GetFirstChild(); p; p = p->GetNextSibling())
                collect(p);
        };
        collect(pBody->GetParent());
        return nodes;
    }

    // The default camera as the front end draws through it: its place and lens.
    struct CameraView
    {
        OvVector3 m_Eye, m_Forward;
        float m_afLens[4];
    };
    static CameraView DefaultView()
    {
        const OvSgCameraNode* pCamera = OvCameraManager::Get()->GetDefaultCamera();
        const OvMatrix44& rWorld = pCamera->WorldMatrix();
        return {rWorld.GetTranslation(), rWorld.GetRow(2),
                {pCamera->VertFov, pCamera->HorizFov, pCamera->NearZ, pCamera->FarZ}};
    }
    CameraView m_FrontEndView{};

    // Quits the act as the pause screen does and checks that none of its nodes
    // and not its workspace outlived it, and that the menus look through the
    // default camera as before the act.
    void QuitAndCheckTheActWent(const std::string& what, const std::vector<OvSgNode*>& before)
    {
        const auto actNodes = ActNodes(before);
        ASSERT_FALSE(actNodes.empty()) << what;
        EndActAsThePauseScreenDoes();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(m_pMiniGames ? m_pMiniGames->GetCurrentGame() : nullptr, nullptr) << what;
        int iOutlived = 0;
        for (OvSgNode* p : ListedNodes())
            for (const auto& [pNode, name] : actNodes)
                if (p == pNode && name == p->GetNameOrDefault() && ++iOutlived <= 5)
                    ADD_FAILURE() << what << ": " << name << " outlived its act, held " << p->GetRefCount() << " times";
        EXPECT_EQ(iOutlived, 0) << what;
        EXPECT_EQ(LoadedWorkspace(), nullptr) << what << ": the old act's workspace is still loaded";
        const CameraView view = DefaultView();
        EXPECT_LT((view.m_Eye - m_FrontEndView.m_Eye).Length(), 1e-4f) << what << ": the camera stands elsewhere";
        EXPECT_LT((view.m_Forward - m_FrontEndView.m_Forward).Length(), 1e-4f) << what << ": the camera looks elsewhere";
        const char* apcLens[4] = {"vertical field of view", "horizontal field of view", "near plane", "far plane"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(view.m_afLens[i], m_FrontEndView.m_afLens[i]) << what << ": the camera's " << apcLens[i];
    }

    // The act ended as the pause screen's quit ends it, the front end's
    // workspace loaded for the menus' scene and the managers reset.
    void BackToTheMenus(const std::string& what)
    {
        OvPauseNeighbours program;
        program.EndAct();
        for (int i = 0; i < 120 && program.IsActEnding(); ++i)
        {
            Frame();
            if (m_pApp->m_bCountdownFlag && ++m_pApp->m_iCountdown >= OV_SETTLE_FRAMES)
                m_pApp->m_bCountdownFlag = 0;
        }
        ASSERT_FALSE(program.IsActEnding()) << what << ": the act's end never settled";
        program.LoadFrontEndWorkspace();
        ASSERT_TRUE(program.HoldsFrontEndWorkspace()) << what << ": no front-end workspace";
        program.ResetGameManagers();
        for (int i = 0; i < 10; ++i)
            Frame();
    }

    // The way back to the menus the pause screen's quit takes in the program:
    // the act's end, the front end's workspace loaded for the menus' scene, the
    // managers' reset; then the load screen lets the front end's workspace go
    // and the act is requested again, as the episode menu starts it.
    void QuitToTheMenusAndStartTheActAgain(const std::string& what)
    {
        BackToTheMenus(what);
        if (HasFatalFailure())
            return;
        // The load screen lets the front end go and waits its frames before
        // the act is asked for: the act must not find the front end's
        // definitions by name then.
        Game().SetScreenNode(nullptr);
        for (int i = 0; i < OV_ACT_LOAD_DELAY; ++i)
            Frame();
        OvDefNode* pFrontEndScene = OvSceneGraphManager::Get()->FindDefNodeByName(kFrontEndSceneName);
        OvNodeBase::Release(pFrontEndScene);
        EXPECT_EQ(pFrontEndScene, nullptr) << what << ": the front end's scene outlived the menus";
        Game().LoadEpisodeAct(1, 1);
        AdoptRequestedAct();
    }

    // The act requested again and run for 100 frames.
    void ReloadAndRun(const std::string& what)
    {
        Game().LoadEpisodeAct(1, 1);
        AdoptRequestedAct();
        if (HasFatalFailure())
            return;
        ASSERT_NE(InstanceOf(kDemoPlayerName), nullptr) << what;
        for (int i = 0; i < 100; ++i)
            MiniGameFrame();
    }
};

// The crash paths of quitting to the menu and going back to the act: with the
// card taken and no game open, and with each game open (started by the act's
// own script, as its terminal starts it, so the manager holds the script's
// callback). Each time the old act goes whole before the new one loads, and
// the new act runs its frames (under the address checker, a pool or a
// manager still pointing into the old act shows here).
TEST_F(OvDemoReloadTest, QuittingWithTheCardTakenOrAGameOpenAndReturningLeavesNothingOfTheOldAct)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    OvParticleManager* pParticles = OvParticleManager::Get();
    ASSERT_NE(pParticles, nullptr);
    OvVParticleManager* pVParticles = OvVParticleManager::Get();
    ASSERT_NE(pVParticles, nullptr);
    for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(pParticles), static_cast<OvManagerBase*>(pVParticles)})
        if (std::find(m_Listed.begin(), m_Listed.end(), pManager) == m_Listed.end())
            ListLast(pManager);
    OpenDrawing();
    OpenUiPackages();
    if (HasFatalFailure())
        return;
    const std::vector<OvSgNode*> before = ListedNodes();
    m_FrontEndView = DefaultView();
    LoadDemoAct();
    if (HasFatalFailure())
        return;

    // The card: collected as its volume's event collects it.
    {
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
        OvSgNode* pItem = DemoCardItem();
        ASSERT_NE(pItem, nullptr) << "no card item under the card box";
        OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
        ASSERT_NE(pCollectables, nullptr);
        pCollectables->CollectItem(pItem);
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
        QuitAndCheckTheActWent("the card taken", before);
        if (HasFatalFailure())
            return;
        ReloadAndRun("the card taken");
        if (HasFatalFailure())
            return;
    }

    for (const OvDemoTerminal& terminal : OvDemoTerminals())
    {
        auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName));
        ASSERT_NE(pScript, nullptr);
        pScript->CallScriptFunction(terminal.m_Function.c_str(), 1);
        ASSERT_TRUE(MiniGameFramesUntil([&] { return pGames->IsRunning(); }, 60)) << terminal.m_Name;
        for (int i = 0; i < 60; ++i)
            MiniGameFrame();
        ASSERT_TRUE(pGames->IsRunning()) << terminal.m_Name << " ended by itself";
        QuitAndCheckTheActWent(terminal.m_Name + " open", before);
        if (HasFatalFailure())
            return;
        ReloadAndRun(terminal.m_Name + " open");
        if (HasFatalFailure())
            return;
    }
}

// The act loaded five times in one run, quitting it between the loads: three
// times straight back, then twice by the program's way through the menus (the
// front end's workspace, built from the same level, loaded for them and let go
// as the act loads). Each load has its own rain (its drops falling in view),
// lightning (striking), lens flare and heat haze (its waves running), hung in
// that load's scene.
TEST_F(OvDemoReloadTest, EachLoadOfTheActHasItsRainLightningFlareAndHazeRunning)
{
    OvParticleManager* pParticles = OvParticleManager::Get();
    ASSERT_NE(pParticles, nullptr);
    if (std::find(m_Listed.begin(), m_Listed.end(), pParticles) == m_Listed.end())
        ListLast(pParticles);
    // The flare hangs on a light of the level.
    for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(OvLightManager::Get()),
                                    static_cast<OvManagerBase*>(OvEntityManager::Get())})
        if (std::find(m_Listed.begin(), m_Listed.end(), pManager) == m_Listed.end())
            ListLast(pManager);
    ASSERT_EQ(OvTextureManager::Get()->CreateRuntimeData(), 1);
    m_bTexturesMade = true;
    OpenDrawing();
    if (HasFatalFailure())
        return;
    const std::vector<OvSgNode*> before = ListedNodes();
    m_FrontEndView = DefaultView();
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSfxManager* pSfx = OvSfxManager::Get();
    constexpr int kStraightLoads = 3, kLoads = 5;
    for (int iLoad = 1; iLoad <= kLoads; ++iLoad)
    {
        const std::string load = "load " + std::to_string(iLoad);
        OvSgNode* pBody = InstanceOf(kDemoPlayerName);
        ASSERT_NE(pBody, nullptr) << load;
        const OvSgNode* pScene = pBody->GetParent();
        const auto find = [&](OvManagerBase* pManager, const char* pcName) {
            OvSgNode* pFound = pManager->FindSgNodeByName(pcName);
            OvNodeBase::Release(pFound);   // the scene keeps it
            return pFound;
        };
        const auto inScene = [&](const OvSgNode* pNode) {
            const OvSgNode* p = pNode;
            while (p && p != pScene)
                p = p->GetParent();
            return p == pScene;
        };
        auto* pRain = dynamic_cast<OvSgRain*>(find(pParticles, kDemoRainName));
        auto* pBolt = dynamic_cast<OvSgSfxBranchedLightningNode*>(find(pSfx, kDemoLightningName));
        auto* pFlare = dynamic_cast<OvSgSfxLensFlare*>(find(pSfx, kDemoFlareName));
        auto* pHaze = dynamic_cast<OvSgSfxHeatHaze*>(find(pSfx, kDemoHeatHazeName));
        ASSERT_NE(pRain, nullptr) << load << ": no rain";
        ASSERT_NE(pBolt, nullptr) << load << ": no lightning";
        ASSERT_NE(pFlare, nullptr) << load << ": no lens flare";
        ASSERT_NE(pHaze, nullptr) << load << ": no heat haze";
        // An earlier load's effect still listed is alive, so it hangs in its own
        // (alive) scene or in none, never in this load's: the scene test tells
        // them apart where comparing addresses would not (a freed node's address
        // comes back for a new one).
        for (const OvSgNode* pNode : {static_cast<const OvSgNode*>(pRain), static_cast<const OvSgNode*>(pBolt),
                                      static_cast<const OvSgNode*>(pFlare), static_cast<const OvSgNode*>(pHaze)})
        {
            EXPECT_TRUE(inScene(pNode)) << load << ": " << pNode->GetNameOrDefault() << " is not in the act's scene";
            EXPECT_TRUE(pNode->m_uiBaseFlags & Bnf_Enabled) << load << ": " << pNode->GetNameOrDefault();
        }
        const float fHazeTime = pHaze->m_fWaveTime;
        for (int i = 0; i < 130; ++i)
            Frame();
        EXPECT_EQ(pRain->m_Drops.size(), size_t(kDemoRainDrops)) << load;
        EXPECT_FALSE(pRain->m_Visible.empty()) << load << ": no drop in view";
        EXPECT_EQ(pBolt->m_bActive, 1u) << load << ": the lightning never struck";
        EXPECT_FALSE(pBolt->m_Branches.empty()) << load;
        EXPECT_GT(pHaze->m_fWaveTime, fHazeTime) << load << ": the haze's waves stand still";
        EXPECT_GT(pHaze->m_uiBands, 0u) << load << ": the haze laid no strip";
        if (iLoad == kLoads)
            break;
        if (iLoad >= kStraightLoads)
        {
            QuitToTheMenusAndStartTheActAgain(load);
            if (HasFatalFailure())
                return;
            continue;
        }
        QuitAndCheckTheActWent(load, before);
        if (HasFatalFailure())
            return;
        // The act's scene definition went with it: the next load would take an
        // old one by name, emptied of its effects.
        OvDefNode* pOldScene = OvSceneGraphManager::Get()->FindDefNodeByName(kDemoSceneName);
        OvNodeBase::Release(pOldScene);
        ASSERT_EQ(pOldScene, nullptr) << load << ": the act's scene definition outlived it";
        // So did its imported smoke, with the material and texture it draws with.
        for (const auto& [pManager, pcName] : std::initializer_list<std::pair<OvManagerBase*, const char*>>{
                 {OvMdlParticleManager::Get(), kDemoMdlSmokeName},
                 {OvMdlParticleManager::Get(), kDemoMdlSmokeShapeName},
                 {OvMaterialManager::Get(), kDemoMdlSmokeMaterial},
                 {OvTextureManager::Get(), kDemoMdlSmokeTexture}})
        {
            OvDefNode* pOld = pManager->FindDefNodeByName(pcName);
            OvNodeBase::Release(pOld);
            EXPECT_EQ(pOld, nullptr) << load << ": " << pcName << " outlived its act";
        }
        Game().LoadEpisodeAct(1, 1);
        AdoptRequestedAct();
        if (HasFatalFailure())
            return;
    }
}

// In the program something still held the act's scene after the act was quit
// with the card taken. The act loaded next must get a scene of its own, drawn
// by the default window, with its rain, lightning, flare and haze in it, not
// hung under the held one (named like the first instance of the act's scene).
TEST_F(OvDemoReloadTest, AnEndedActsSceneStillHeldGivesTheNextLoadNoneOfItsNodes)
{
    OvParticleManager* pParticles = OvParticleManager::Get();
    ASSERT_NE(pParticles, nullptr);
    for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(pParticles), static_cast<OvManagerBase*>(OvLightManager::Get()),
                                    static_cast<OvManagerBase*>(OvEntityManager::Get())})
        if (std::find(m_Listed.begin(), m_Listed.end(), pManager) == m_Listed.end())
            ListLast(pManager);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pBody = InstanceOf(kDemoPlayerName);
    ASSERT_TRUE(pBody && pBody->GetParent());
    OvSgNode* pHeld = pBody->GetParent();
    pHeld->AddRef();
    EndActAsThePauseScreenDoes();
    if (!HasFatalFailure())
    {
        Game().LoadEpisodeAct(1, 1);
        AdoptRequestedAct();
    }
    if (!HasFatalFailure())
    {
        pBody = InstanceOf(kDemoPlayerName);
        ASSERT_TRUE(pBody && pBody->GetParent());
        const OvSgNode* pScene = pBody->GetParent();
        EXPECT_NE(pScene, pHeld);
        const OvPtrArray& rDrawn = OvWindowManagerBase::Get()->GetDefaultWindow()->GetSceneList();
        bool bDrawn = false;
        for (uint32_t i = 0; i < rDrawn.GetCount(); ++i)
            bDrawn = bDrawn || rDrawn.Get(i) == pScene;
        EXPECT_TRUE(bDrawn) << "the default window does not draw the act";
        OvSfxManager* pSfx = OvSfxManager::Get();
        for (const auto& [pManager, pcName] : std::initializer_list<std::pair<OvManagerBase*, const char*>>{
                 {pParticles, kDemoRainName},
                 {pSfx, kDemoLightningName},
                 {pSfx, kDemoFlareName},
                 {pSfx, kDemoHeatHazeName}})
        {
            OvSgNode* pNode = pManager->FindSgNodeByName(pcName);
            OvNodeBase::Release(pNode);  // the scene keeps it
            ASSERT_NE(pNode, nullptr) << pcName;
            const OvSgNode* pUp = pNode;
            while (pUp && pUp != pScene)
                pUp = pUp->GetParent();
            EXPECT_EQ(pUp, pScene) << pcName << " is not in the act's scene";
        }
    }
    OvNodeBase::Release(pHeld);
}

// The menus look at the room through a copy of the act's level, which holds the
// foes' bodies but not their rigs: each piece of it stands where the act puts
// it at its start, the pieces hung on a foe's rig (the Skarnmite's shell, the
// Vorkan's dome) on their bodies too, never at their own origin by the menus'
// eye.
TEST_F(OvDemoReloadTest, TheMenusRoomShowsEachPieceWhereTheActStartsIt)
{
    OpenDrawing();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    using Places = std::map<std::string, OvVector3>;
    const std::function<void(OvSgNode*, Places&)> collect = [&](OvSgNode* pNode, Places& rPlaces) {
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pNode); pTransform && pNode->GetName())
            rPlaces[pNode->GetName()] = pTransform->GetWorldPosition();
        for (OvSgNode* p = pNode->GetFirstChild(); p; p = p->GetNextSibling())
            collect(p, rPlaces);
    };
    OvSgNode* pPlayer = InstanceOf(kDemoPlayerName);
    ASSERT_NE(pPlayer, nullptr);
    Places act;
    collect(pPlayer->GetParent(), act);

    BackToTheMenus("the menus' room");
    if (HasFatalFailure())
        return;
    OvSgNode* pMenusRoom = nullptr;
    for (OvSgNode* p = OvSceneGraphManager::Get()->GetFirstSgNode(); p && !pMenusRoom; p = p->m_pNextInstance)
        if (std::string(p->GetNameOrDefault()).rfind(kFrontEndSceneName, 0) == 0)
            pMenusRoom = p;
    ASSERT_NE(pMenusRoom, nullptr) << "no front-end scene";
    Places menus;
    collect(pMenusRoom, menus);
    int iCompared = 0;
    for (const auto& [name, place] : menus)
    {
        const auto found = act.find(name);
        if (found == act.end())
            continue;
        ++iCompared;
        EXPECT_LT((place - found->second).Length(), 0.25f)
            << name << " stands at (" << place.x << ", " << place.y << ", " << place.z << ") in the menus' room, at ("
            << found->second.x << ", " << found->second.y << ", " << found->second.z << ") in the act";
    }
    for (const char* pcPiece : {kDemoSkarnmiteFrontName, kDemoVorkanDomeName})
        EXPECT_TRUE(menus.count(std::string(pcPiece) + ":0")) << pcPiece << " is not in the menus' room";
    EXPECT_GT(iCompared, 20);
}
