#pragma once
// The beacon and hack tests' world: the mini-game tests' world (overlay, HUD,
// pad, mouse, script manager, a real mini-game manager) with the two
// games' packages written by the UI package writer into the episode folder, a
// sound bank that records what the games play and set (slot, overlap flag,
// volume, pitch, stops), a prim manager that records the strips it is handed,
// scripted draws for the games' random source and a hand-driven clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OvMiniGameScriptedDraws.h"
#include "OvMiniGameTestFixture.h"
#include "OvPropTestFixture.h"
#include "audio/OvSgAudioNode.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "render/debug/OvPrimManager.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvUiBeaconHackPackages.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextureObject.h"
#include "ui/KeyFrame.h"

// A bank whose sounds play until stopped; with overlap 0 nothing new starts
// while an instance of the slot plays, as the game's bank answers.
class RecordingSoundBank : public OvAdventureGame_AudioManager
{
public:
    struct Play
    {
        int32_t m_iSlot;
        int32_t m_bOverlap;
    };
    ~RecordingSoundBank() override
    {
        for (auto& [pNode, iSlot] : m_Slots)
            OvNodeBase::Release(pNode);
    }
    OvSgAudioNode* PlaySound(int32_t iIndex, int32_t bAllowOverlap) override
    {
        m_Plays.push_back({iIndex, bAllowOverlap});
        if (!bAllowOverlap && Playing(iIndex))
            return nullptr;
        auto* pNode = new OvSgAudioNode;
        pNode->AddRef();
        pNode->SetFlags(OV_AUDIO_SG_PLAYING);
        m_Slots[pNode] = iIndex;
        return pNode;
    }
    int32_t SetSoundVolume(OvSgAudioNode* pNode, float fVolume) override
    {
        if (pNode)
            m_Volumes[SlotOf(pNode)] = fVolume;
        return 0;
    }
    int32_t SetSoundPitch(OvSgAudioNode* pNode, float fPitch) override
    {
        if (pNode)
            m_Pitches[SlotOf(pNode)] = fPitch;
        return 0;
    }
    int32_t StopSound(OvSgAudioNode* pNode) override
    {
        if (pNode)
            pNode->ClearFlags(OV_AUDIO_SG_PLAYING);
        return 0;
    }
    int32_t SlotOf(OvSgAudioNode* pNode) const
    {
        auto it = m_Slots.find(pNode);
        return it == m_Slots.end() ? -1 : it->second;
    }
    bool Playing(int32_t iSlot) const
    {
        for (const auto& [pNode, iNodeSlot] : m_Slots)
            if (iNodeSlot == iSlot && pNode->IsPlaying())
                return true;
        return false;
    }
    // How often the slot was asked for since the last Clear.
    int Count(int32_t iSlot) const
    {
        int n = 0;
        for (const Play& play : m_Plays)
            n += play.m_iSlot == iSlot;
        return n;
    }
    void Clear() { m_Plays.clear(); }

    std::vector<Play> m_Plays;
    std::map<OvSgAudioNode*, int32_t> m_Slots;   // every node handed out, one reference each
    std::map<int32_t, float> m_Volumes, m_Pitches;
};

// One reservation and what was committed into it.
struct RecordedStrip
{
    OvNodeBase* m_pMaterial = nullptr;
    uint32_t m_uiKind = 0, m_uiIndices = 0, m_uiVertices = 0, m_uiList = 0;
    uint32_t m_uiCommittedVertices = 0, m_uiPrimitives = 0;
    std::vector<OvVector3> m_Positions;
    std::vector<uint32_t> m_Colours;
    std::vector<float> m_Uvs;
    std::vector<uint16_t> m_Indices;   // relative to the first vertex
};

class RecordingPrimManager : public OvPrimManager
{
public:
    bool AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                  OvPrimHandle* pHandle, uint32_t uiListCode) override
    {
        RecordedStrip strip;
        strip.m_pMaterial = pMaterial;
        strip.m_uiKind = uiKind;
        strip.m_uiIndices = uiIndices;
        strip.m_uiVertices = uiVertices;
        strip.m_uiList = uiListCode;
        m_Strips.push_back(strip);
        return OvPrimManager::AddPrims(pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
    }
    void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives,
                     int32_t iIndices) override
    {
        if (!m_Strips.empty() && rHandle.IsValid())
        {
            RecordedStrip& rStrip = m_Strips.back();
            rStrip.m_uiCommittedVertices = uiVertices;
            rStrip.m_uiPrimitives = uiPrimitives;
            for (uint32_t i = 0; i < uiVertices; ++i)
            {
                rStrip.m_Positions.push_back(rHandle.GetPositions()[i]);
                rStrip.m_Colours.push_back(rHandle.GetColours()[i]);
                rStrip.m_Uvs.push_back(rHandle.GetUvs(0)[2 * i]);
                rStrip.m_Uvs.push_back(rHandle.GetUvs(0)[2 * i + 1]);
            }
            for (uint32_t i = 0; i < rStrip.m_uiIndices; ++i)
                rStrip.m_Indices.push_back(uint16_t(rHandle.GetIndices()[i] - rHandle.m_uiFirstVertex));
        }
        OvPrimManager::CommitPrims(rHandle, uiVertices, uiPrimitives, iIndices);
    }

    std::vector<RecordedStrip> m_Strips;
};

class MiniBeaconHackTest : public MiniGameTest
{
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_iSavedEpisode = m_pGame->m_iEpisode;
        m_bEpisodeSet = true;
        m_pGame->m_iEpisode = 1;
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeBeaconScreenDesc(),
                                           "Data/Episode_1/VelaTool/MiniGames/Beacon/Beacon", error))
            << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeHackScreenDesc(),
                                           "Data/Episode_1/VelaTool/MiniGames/Hacking/Hacking", error))
            << error;

        m_pSavedBank = GetUiSoundBank();
        SetUiSoundBank(&m_Bank);
        m_pSavedPrims = OvPrimManager::s_pInstance;
        m_pPrims = new RecordingPrimManager;
        m_pPrims->m_uiExtFlags |= Bnf_Static;
        m_pPrims->CreateRuntimeData();
        OvPrimManager::s_pInstance = m_pPrims;
        ScriptedDraws().clear();
        OvSetMiniGameRandSource(&NextScriptedDraw<OV_DRAW_LIBRARY>);
        m_fSavedFrameTime = OvClockManager::Get()->m_fRawFrameTime;
    }
    void TearDown() override
    {
        if (m_pPrims)
        {
            OvClockManager::Get()->m_fRawFrameTime = m_fSavedFrameTime;
            // The games stop while the recording bank and prim manager are still theirs.
            CloseMiniGames();
            OvSetMiniGameRandSource(nullptr);
            OvPrimManager::s_pInstance = m_pSavedPrims;
            m_pPrims->DeleteRuntimeData();
            delete m_pPrims;
            m_pPrims = nullptr;
            SetUiSoundBank(m_pSavedBank);
            g_iModalInputCount = 0;
        }
        if (m_bEpisodeSet)
            m_pGame->m_iEpisode = m_iSavedEpisode;
        MiniGameTest::TearDown();
    }
    // One frame of m_fStep game seconds: the UI tick, the screens, the manager.
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            OvClockManager::Get()->m_fRawFrameTime = m_fStep;
            CollectablesTest::Frame();
            if (m_pGames)
            {
                OvClockManager::Get()->m_fRawFrameTime = m_fStep;
                m_pGames->Update();
            }
        }
    }
    // Closes the card and runs the frames of its closing, which clear the input devices.
    void CloseCard()
    {
        if (!Overlay().IsPopupOpen())
            return;
        Overlay().ClosePopup(true);
        const uint32_t uiPopup = StringIdHash("POPUP\\POPUP_GENERIC");
        FramesUntil([&] { return !Overlay().IsPopupOpen() && SceneManager::Get().IsObjectAnimationDone(uiPopup); });
        Frame();
    }
    // Opens the game through the manager, closes the intro card and runs it
    // until it plays (and, for the beacon, until the scope's intro is done).
    void Open(OvAdventureGame_MiniGameBase& rGame)
    {
        m_pGames->StartMiniGame(&rGame, true);
        CloseCard();
        ASSERT_TRUE(FramesUntil([&] { return rGame.m_iState == OvMiniGameState_Playing; }));
    }
    Starwake_MiniBeacon& Beacon() { return *m_pGames->m_pBeacon; }
    Starwake_MiniHack& Hack() { return *m_pGames->m_pHacking; }

    static CObjectEntry* Find(const char* pcPath) { return SceneManager::Get().FindObject(StringIdHash(pcPath)); }
    static uint32_t TextureOf(const char* pcPath)
    {
        auto* pQuad = dynamic_cast<CTextureObject*>(Find(pcPath));
        return pQuad && pQuad->m_pTexture ? pQuad->m_pTexture->m_uiId : 0;
    }
    static KeyFrame* StateOf(const char* pcPath)
    {
        return SceneManager::Get().EditObjectRenderState(StringIdHash(pcPath));
    }

    RecordingSoundBank m_Bank;
    OvAdventureGame_AudioManager* m_pSavedBank = nullptr;
    RecordingPrimManager* m_pPrims = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
    int32_t m_iSavedEpisode = -1;
    bool m_bEpisodeSet = false;
    float m_fStep = 1.0f / 60.0f;   // game seconds per frame
    float m_fSavedFrameTime = 0.0f;
};
