#pragma once
// The subtitle and dialogue-choice tests' world: the inventory tests' world
// (episode 1, scripts, HUD, overlay, mouse, pad, the inventory manager) with
// the Narrative and Dialogue packages written into its data folder and the
// narrative and decision manager singletons, reset as the act start resets
// them. Frame() runs one UI tick and every manager's update; the frame time is
// the scene's (SetFrameTime).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "OvInventoryTestFixture.h"
#include "game/screens/OvAdventureGame_DecisionManager.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"
#include "platform/OvKeyboard.h"
#include "tools/pack/OvUiNarrativePackages.h"

class NarrativeTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeNarrativeScreenDesc(), "Data/Episode_1/VelaTool/Narrative/Narrative",
                                           error))
            << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeDialogueScreenDesc({{"ANSWER_A", "Yes"}, {"ANSWER_B", "No"}}),
                                           "Data/Episode_1/VelaTool/Dialogue/Dialogue", error))
            << error;
        m_pNarrative = std::make_unique<OvAdventureGame_NarrativeManager>();
        m_pNarrative->m_uiExtFlags |= Bnf_Static;
        m_pSavedNarrativeSlot = g_pNarrativeManagerSlot;
        g_pNarrativeManagerSlot = m_pNarrative.get();
        m_pDecision = std::make_unique<OvAdventureGame_DecisionManager>();
        m_pDecision->m_uiExtFlags |= Bnf_Static;
        m_pSavedDecisionSlot = g_pDecisionManagerSlot;
        g_pDecisionManagerSlot = m_pDecision.get();
        // The records list with their managers as start-up lists them.
        OvAdventureGame_NarrativeManager::s_Rtti.RegisterWithManager();
        m_pSavedNarrativeSingleton = OvAdventureGame_NarrativeManager::s_Rtti.m_pSingleton;
        OvAdventureGame_NarrativeManager::s_Rtti.m_pSingleton = m_pNarrative.get();
        OvAdventureGame_DecisionManager::s_Rtti.RegisterWithManager();
        m_pSavedScriptNarrative = OvGetScriptGameServices().m_pNarrative;
        m_pNarrative->CreateRuntimeData();
        m_pNarrative->Open();
        m_pDecision->CreateRuntimeData();
        m_pDecision->Open();
        m_pInput->AddDevice(m_pKeyboard = new OvKeyboard);
        std::swap(m_pInput->m_apKeyboards[0], m_pInput->m_apKeyboards[m_pInput->m_uiKeyboardCount - 1]);
        OvKeyboard::ClearKeyTable();
        m_pGame->ResetGameManagers();
        NarrativeFrame();
    }
    void TearDown() override
    {
        m_pDecision->ShutdownUi();
        m_pNarrative->ShutdownDisplay();
        OvGetScriptGameServices().m_pNarrative = m_pSavedScriptNarrative;
        OvAdventureGame_NarrativeManager::s_Rtti.m_pSingleton = m_pSavedNarrativeSingleton;
        m_pDecision.reset();
        m_pNarrative.reset();
        g_pNarrativeManagerSlot = m_pSavedNarrativeSlot;
        g_pDecisionManagerSlot = m_pSavedDecisionSlot;
        OvKeyboard::ClearKeyTable();
        InventoryTest::TearDown();
    }
    void NarrativeFrame(uint32_t uiCount = 1)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            m_pKeyboard->Update();
            ManagerFrame();
        }
    }
    void ManagerFrame()
    {
        InventoryFrame();
        m_pNarrative->Update();
        m_pDecision->Update();
    }
    // A key that SDL reports as a character, through the platform's key events.
    void SendKey(char cCharacter, bool bDown)
    {
        OvPlatformEvent event;
        event.m_iKind = bDown ? OV_PLATFORM_EVENT_KEY_DOWN : OV_PLATFORM_EVENT_KEY_UP;
        event.m_auiData[1] = uint32_t(cCharacter);
        m_pKeyboard->HandlePlatformEvent(&event);
    }
    void TapCharacter(char cCharacter)
    {
        SendKey(cCharacter, true);
        NarrativeFrame();
        SendKey(cCharacter, false);
        NarrativeFrame();
    }
    // A usage pressed in this frame's keyboard state (the keypad has no character).
    void TapUsage(uint32_t uiUsage)
    {
        m_pKeyboard->Update();
        m_pKeyboard->m_auiCurrent[uiUsage] = m_pKeyboard->m_auiPressed[uiUsage] = 1u;
        ManagerFrame();
        NarrativeFrame();
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    OvAdventureGame_NarrativeDisplay& Display() { return m_pNarrative->m_Display; }

    std::unique_ptr<OvAdventureGame_NarrativeManager> m_pNarrative;
    std::unique_ptr<OvAdventureGame_DecisionManager> m_pDecision;
    OvNodeBase* m_pSavedNarrativeSlot = nullptr;
    OvNodeBase* m_pSavedDecisionSlot = nullptr;
    OvScriptNarrative* m_pSavedScriptNarrative = nullptr;
    OvNodeBase* m_pSavedNarrativeSingleton = nullptr;
    OvKeyboard* m_pKeyboard = nullptr;
};
