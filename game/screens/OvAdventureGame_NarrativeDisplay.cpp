#include "game/screens/OvAdventureGame_NarrativeDisplay.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"
#include "ui/CObjectEntry.h"
#include "ui/KeyFrame.h"
#include "ui/SceneManager.h"

const uint32_t OV_SUBS_SCENE_ID = StringIdHash("SUBS_TXT");
const uint32_t OV_SUBS_STRING_ID = StringIdHash("SUBS_TXT\\STRING");
const uint32_t OV_SUBS_PANEL_ID = StringIdHash("SUBS_TXT\\TEXTSTRING");

namespace
{
const uint32_t kAnimStart = StringIdHash("ANIM_START");
const uint32_t kAnimEnd = StringIdHash("ANIM_END");
const uint32_t kNull = StringIdHash("NULL");

SceneManager& Scenes()
{
    return SceneManager::Get();
}
}  // namespace

OvAdventureGame_NarrativeDisplay::~OvAdventureGame_NarrativeDisplay()
{
    Shutdown();
    DestructBase();
}

void OvAdventureGame_NarrativeDisplay::Init()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (!pGame || pGame->GetEpisode() < 1)
        return;
    m_bInitialised = 1;
    m_pCurrentLine = nullptr;
    m_bBoxShown = m_bPanelIn = false;
    m_sLayoutPath =
        std::string(pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString()) + "/VelaTool/Narrative/Narrative";
    m_uiSceneId = OV_SUBS_SCENE_ID;
    m_bKeepHidden = 0;
}

void OvAdventureGame_NarrativeDisplay::Shutdown()
{
    // The text element must not keep pointing at the generator once the scene goes.
    if (m_bLoaded)
        Scenes().SetObjectTextId(OV_SUBS_STRING_ID, kNull);
    m_sLayoutPath.clear();
    m_bBoxShown = m_bPanelIn = false;
    m_pCurrentLine = nullptr;
    OvAdventureGame_VelaBase::Shutdown();
}

void OvAdventureGame_NarrativeDisplay::ShowSubtitleBox(bool bShow)
{
    if (bShow)
    {
        // A line queued this frame gets its text in the next update: the panel
        // waits for it, or it would stand empty for as long as that frame lasts.
        if (!m_bBoxShown && (!m_pCurrentLine || m_pCurrentLine->m_ShownText.GetLength() != 0))
            BringPanelIn();
        m_bBoxShown = true;
        return;
    }
    if (!m_bBoxShown)
        return;
    Scenes().SetObjectTextId(OV_SUBS_STRING_ID, kNull);
    if (m_bPanelIn)
        Scenes().PlayObjectLabels(OV_SUBS_PANEL_ID, kAnimEnd, kAnimStart, 0, true);
    m_pCurrentLine = nullptr;
    m_bBoxShown = m_bPanelIn = false;
}

void OvAdventureGame_NarrativeDisplay::BringPanelIn()
{
    if (!Scenes().FindObject(OV_SUBS_PANEL_ID))
        return;
    Scenes().ShowObject(OV_SUBS_PANEL_ID, false);
    Scenes().PlayObjectLabels(OV_SUBS_PANEL_ID, kAnimStart, kAnimEnd, 0, true);
    m_bPanelIn = true;
}

void OvAdventureGame_NarrativeDisplay::SetSubtitlesPosition(float fX, float fY)
{
    CObjectEntry* pPanel = Scenes().FindObject(OV_SUBS_PANEL_ID);
    if (!pPanel)
        return;
    for (uint32_t uiLabel : {kAnimStart, kAnimEnd})
        if (uint8_t* pKey = FindKeyFrameLabel(pPanel->m_Track, uiLabel))
        {
            // Keys sit unaligned in the package: write the pair bytewise.
            std::memcpy(pKey + offsetof(KeyFrame, m_fX), &fX, sizeof fX);
            std::memcpy(pKey + offsetof(KeyFrame, m_fY), &fY, sizeof fY);
        }
    if (m_bBoxShown)
        Scenes().SeekObjectBetweenLabels(OV_SUBS_PANEL_ID, kAnimStart, kAnimEnd, 1.0f);
}

void OvAdventureGame_NarrativeDisplay::Update()
{
    OvAdventureGame_VelaBase::Update();
    // The box asked for before its text (or its package) was there comes in
    // now, with the text set below; its play sets the text's state, so first.
    if (m_bBoxShown && !m_bPanelIn && (!m_pCurrentLine || m_pCurrentLine->m_ShownText.GetLength() != 0))
        BringPanelIn();
    if (!m_pCurrentLine)
        return;
    m_Text.SetText(m_pCurrentLine->m_ShownText.GetCString());
    Scenes().SetTextObjectGenerator(OV_SUBS_STRING_ID, &m_Text);
    if (!Scenes().FindObject(OV_SUBS_STRING_ID))
        return;
    if (KeyFrame* pState = Scenes().EditObjectRenderState(OV_SUBS_STRING_ID))
    {
        pState->m_ucRed = m_pCurrentLine->m_aucColour[0];
        pState->m_ucGreen = m_pCurrentLine->m_aucColour[1];
        pState->m_ucBlue = m_pCurrentLine->m_aucColour[2];
    }
}
