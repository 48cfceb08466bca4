#pragma once
// The inventory tests' world: the overlay tests' world (interactables, scripts,
// HUD, overlay, mouse and pad) in episode 1, act 1, with the act's item table
// and the player's and companion's wheel packages written into its data
// folder, and the inventory manager singleton, whose factory gives every actor
// made afterwards its inventory. Frame() runs one UI tick and the HUD's,
// overlay's and inventory manager's updates.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OvOverlayTestFixture.h"
#include "actor/OvSgActorNode.h"
#include "game/screens/OvAdventureGame_InventoryManager.h"
#include "game/screens/OvSgInventoryItemNode.h"
#include "tools/pack/OvUiInventoryPackage.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"
#include "ui/SceneManager.h"

class InventoryTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        m_iSavedEpisode = m_pGame->m_iEpisode;
        m_iSavedAct = m_pGame->m_iAct;
        m_pGame->m_iEpisode = 1;
        m_pGame->m_iAct = 1;
        WriteItemTable("Data/Episode_1/VelaTool/Inventory/Episode1_Act1.ECO", Items());
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeInventoryScreenDesc(false, Items()),
                                           "Data/Episode_1/VelaTool/Inventory/Inventory", error))
            << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeInventoryScreenDesc(true, Items()),
                                           "Data/Episode_1/VelaTool/Inventory/Kesra", error))
            << error;
        m_pInventory = std::make_unique<OvAdventureGame_InventoryManager>();
        m_pInventory->m_uiExtFlags |= Bnf_Static;
        m_pSavedSlot = g_pInventoryManagerSlot;
        g_pInventoryManagerSlot = m_pInventory.get();
        m_pInventory->CreateRuntimeData();
        m_pInventory->Open();
        ASSERT_TRUE(ReadTable());
    }
    // The act's table read through an application with the file manager, as
    // the game reads it (the scene's test application opens no files).
    bool ReadTable()
    {
        bool bRead = false;
        WithFiles([&] { bRead = m_pInventory->ReadItemTable(); });
        return bRead;
    }
    template <typename F>
    void WithFiles(F&& fn)
    {
        OvApp app;
        app.m_apCachedManagers[OvCached_File] = &m_Files;
        fn();
        app.m_apCachedManagers[OvCached_File] = nullptr;
    }
    void TearDown() override
    {
        m_pInventory->ReleaseActiveInventory();
        for (OvSgActorNode* pActor : m_Actors)
            if (OvAdventureGame_Inventory* pInventory = Inv(pActor))
            {
                pInventory->SetOpen(false, true);
                pInventory->Shutdown();
            }
        m_pInventory.reset();
        g_pInventoryManagerSlot = m_pSavedSlot;
        m_pGame->m_iEpisode = m_iSavedEpisode;
        m_pGame->m_iAct = m_iSavedAct;
        m_pGame->m_bActEnding = m_pGame->m_bPlayerDead = 0;
        OverlayTest::TearDown();
    }

    static std::vector<OvInventoryItemDesc> Items()
    {
        return {{"KEY", "KEY_NAME", "KEY_DESC", "key.tga"},
                {"MAP", "MAP_NAME", "MAP_DESC", "map.tga"},
                {"GEM", "GEM_NAME", "GEM_DESC", "gem.tga"},
                {"COIN", "COIN_NAME", "COIN_DESC", "coin.tga"},
                {"ROPE", "ROPE_NAME", "ROPE_DESC", "rope.tga"}};
    }
    static void WriteItemTable(const std::string& path, const std::vector<OvInventoryItemDesc>& items)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << OvMakeItemTableText(items);
    }

    // A player-controlled actor with the tag whose inventory has been set up as
    // the actor's link does it.
    OvSgActorNode* MakeCarrier(const char* pcName, const char* pcTag)
    {
        OvSgActorNode* pActor = MakeGameActor(pcName, OvVector3(0, 0, 0));
        if (pcTag)
            pActor->SetTag(pcTag);
        pActor->m_Inventory->EnsureInit();
        m_Actors.push_back(pActor);
        return pActor;
    }
    // The actor's wheel, its package loaded through the actor's services.
    OvAdventureGame_Inventory* LoadedWheel(OvSgActorNode* pActor)
    {
        m_pGame->StartInventoryScreen(pActor);
        for (int32_t i = 0; i < 100 && m_pGame->IsInventoryScreenLoading(pActor) &&
                            !m_pGame->IsInventoryScreenLoaded(pActor);
             ++i)
        {
            m_Tools.GetToolNode()->RunJobPass();
            m_pGame->PollInventoryScreenLoad(pActor);
        }
        EXPECT_TRUE(m_pGame->IsInventoryScreenLoaded(pActor));
        return Inv(pActor);
    }
    OvSgInventoryItemNode* Item(const char* pcId)
    {
        auto* pItem = MakeNode<OvSgInventoryItemNode>((std::string("item_") + pcId).c_str(), nullptr);
        pItem->Name = pcId;
        return pItem;
    }
    // A text element's string, a texture element's texture id, an element's
    // animation having ended.
    static const char* TextOf(const char* pcPath)
    {
        auto* pText = dynamic_cast<CTextObject*>(HudFixture::Find(pcPath));
        return pText && pText->m_pcString ? pText->m_pcString : "";
    }
    static uint32_t TextureOf(const char* pcPath)
    {
        auto* pTexture = dynamic_cast<CTextureObject*>(HudFixture::Find(pcPath));
        return pTexture && pTexture->m_pTexture ? pTexture->m_pTexture->m_uiId : 0;
    }
    static bool Done(const char* pcPath) { return SceneManager::Get().IsObjectAnimationDone(StringIdHash(pcPath)); }
    static OvAdventureGame_Inventory* Inv(OvSgActorNode* pActor)
    {
        return OvAdventureGame_InventoryManager::InventoryOf(pActor);
    }
    static std::vector<std::string> Slots(const OvAdventureGame_Inventory& rInventory)
    {
        std::vector<std::string> slots;
        for (const OvInventoryItemData& rSlot : rInventory.m_aSlots)
            slots.push_back(rSlot.m_bHeld ? rSlot.ID.GetCString() : "-");
        return slots;
    }
    void InventoryFrame(uint32_t uiCount = 1)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            Frame();
            m_pInventory->Update();
        }
    }
    bool InventoryFramesUntil(const std::function<bool()>& done, uint32_t uiLimit = 400)
    {
        for (uint32_t i = 0; i < uiLimit; ++i)
        {
            if (done())
                return true;
            InventoryFrame();
        }
        return done();
    }

    std::unique_ptr<OvAdventureGame_InventoryManager> m_pInventory;
    OvNodeBase* m_pSavedSlot = nullptr;
    std::vector<OvSgActorNode*> m_Actors;
    int32_t m_iSavedEpisode = -1, m_iSavedAct = -1;
};
