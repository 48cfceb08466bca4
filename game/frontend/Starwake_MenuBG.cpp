/*
 * Runs the logo layer that sits behind other screens. Opening starts two sounds and plays the logo
 * animation forwards; Close plays it backwards, and OnClosing waits for its end. The two sounds go
 * different ways: the music goes to the shared menu sounds, while the loop belongs to this object
 * and ends with it.
 */
#include "game/frontend/Starwake_MenuBG.h"

#include "core/OvStringIdHash.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "ui/SceneManager.h"

namespace
{
const uint32_t kScene = StringIdHash("LOGO");
const uint32_t kAnim = StringIdHash("LOGO\\LOGO_ANIM");
const uint32_t kInStart = StringIdHash("ANIMIN_START");
const uint32_t kInEnd = StringIdHash("ANIMIN_END");
constexpr int32_t kSoundMenuMusic = 1, kSoundLoop = 5;
}  // namespace

void Starwake_MenuBG::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_sLayoutPath = OV_LOGO_LAYOUT_PATH;
    m_uiSceneId = kScene;
}

void Starwake_MenuBG::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    OvFrontEndNeighbours().PlayMenuSound(kSoundMenuMusic);
    PlaySound(kSoundLoop, 0);
    ShowScene();
    SceneManager::Get().PlayObjectLabels(kAnim, kInStart, kInEnd, 0, true);
    m_iNextScreen = 0;
    m_iState = STATE_ACTIVE;
}

void Starwake_MenuBG::OnClosing()
{
    if (!SceneManager::Get().IsObjectAnimationDone(kAnim))
        return;
    // Closed before its package loaded, the opening's -1 would stay and read as
    // "stop the application": the background never decides that.
    m_iNextScreen = 0;
    m_iState = STATE_CLOSED;
}

void Starwake_MenuBG::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
}

void Starwake_MenuBG::Open()
{
    BeginModalInput();
    OvAdventureGame_MenuBase::Open();
}

void Starwake_MenuBG::Close()
{
    // Modal input is taken in Open and given back here, so the two have to stay paired.
    EndModalInput();
    OvAdventureGame_MenuBase::Close();
    SceneManager::Get().PlayObjectLabels(kAnim, kInEnd, kInStart, 0, true);
}
