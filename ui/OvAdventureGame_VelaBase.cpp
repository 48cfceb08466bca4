/*
 * Common behaviour of a UI screen: it loads a layout file, activates the scene, shows or hides it
 * with the game's run state, and owns the screen's controls and sounds. Start, PollLoad and Update
 * go through Load, whose result RecordLoad turns into the pending and loaded flags; Update then
 * settles visibility. Shutdown takes this down again and also runs from the destructor. Screens
 * share the sound bank, the menu sounds and the modal input count, while free functions turn
 * device state into input answers.
 */
#include "ui/OvAdventureGame_VelaBase.h"

#include <atomic>
#include <cmath>

#include "audio/OvAdventureGame_AudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvApplicationInterface.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"

int32_t g_iModalInputCount = 0;
UiSoundList g_MenuSounds;
float g_fLastPointerX = 0.0f, g_fLastPointerY = 0.0f;

namespace
{
OvAdventureGame_AudioManager* g_pSoundBank = nullptr;
UiMenuScreenOpenQuery g_pMenuScreenOpen = nullptr;

// Pad accept 32 and back 128; mouse primary 32, others 16 and 64; Escape.
inline constexpr uint32_t kPadAccept = 32, kPadBack = 128;
inline constexpr uint32_t kMouseButtons[3] = {32, 16, 64};
inline constexpr uint32_t kKeyEscape = 41;

OvInputDevice* FirstPad()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput ? pInput->GetGamepad(0) : nullptr;
}

OvInputDevice* FirstMouse()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput && pInput->m_uiMouseCount ? pInput->m_apMice[0] : nullptr;
}

OvInputDevice* FirstKeyboard()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput && pInput->m_uiKeyboardCount ? pInput->m_apKeyboards[0] : nullptr;
}

bool SceneHeld(uint32_t uiSceneId)
{
    return OvVelaToolManager::GetSceneManager().FindScene(uiSceneId) != nullptr;
}

// Without an application the game counts as running, so screens are not hidden for the lack of
// one.
bool GameRunning()
{
    const OvApplicationInterface* pApp = OvGetApplication();
    return !pApp || pApp->GetRunState() == OV_RUN_STATE_RUNNING;
}

bool AnyPadInput(OvInputDevice* pPad)
{
    return pPad && (pPad->IsHeld(~0u) || std::fabs(pPad->GetAnalog(0)) > 0.75f ||
                    std::fabs(pPad->GetAnalog(1)) > 0.75f);
}
}  // namespace

OvAdventureGame_AudioManager* GetUiSoundBank()
{
    return g_pSoundBank;
}

void SetUiSoundBank(OvAdventureGame_AudioManager* pBank)
{
    g_pSoundBank = pBank;
}

void SetUiMenuScreenOpenQuery(UiMenuScreenOpenQuery pQuery)
{
    g_pMenuScreenOpen = pQuery;
}

bool IsUiMenuScreenOpen()
{
    return g_pMenuScreenOpen && g_pMenuScreenOpen();
}

// --- Sound lists ---------------------------------------------------------------------------------

void UiSoundList::Add(OvSgAudioNode* pNode)
{
    if (m_uiCount == m_uiCapacity)
    {
        // Capacity grows 0, 4, 6, 9, 13. Growing only moves the pointers, so reference counts stay
        // as they are.
        const uint32_t uiCapacity = m_uiCapacity == 0 ? 4 : m_uiCapacity + m_uiCapacity / 2;
        auto** ppNodes = new OvSgAudioNode*[uiCapacity];
        for (uint32_t i = 0; i < m_uiCount; ++i)
            ppNodes[i] = m_ppNodes[i];
        delete[] m_ppNodes;
        m_ppNodes = ppNodes;
        m_uiCapacity = uiCapacity;
    }
    // The list takes a reference of its own, which RemoveAt gives back; pNode must not be null.
    pNode->AddRef();
    m_ppNodes[m_uiCount] = pNode;
    std::atomic_ref<uint32_t>(m_uiCount).fetch_add(1);
}

// Fills the gap with the last node, so order is not kept: removing index 0 from A, B, C leaves C,
// B. uiIndex must be below the count.
void UiSoundList::RemoveAt(uint32_t uiIndex)
{
    OvSgAudioNode* pNode = m_ppNodes[uiIndex];
    std::atomic_ref<uint32_t>(m_uiCount).fetch_sub(1);
    m_ppNodes[uiIndex] = m_ppNodes[m_uiCount];
    OvNodeBase::Release(pNode);
}

// Drops the references and the array without stopping a sound; StopAll stops them and keeps the
// array.
void UiSoundList::Clear()
{
    while (m_uiCount)
        RemoveAt(0);
    delete[] m_ppNodes;
    m_ppNodes = nullptr;
    m_uiCapacity = 0;
}

void UiSoundList::Prune()
{
    for (uint32_t i = 0; i < m_uiCount;)
    {
        // After a removal i stays put, because RemoveAt has moved the last node into this slot.
        if (!m_ppNodes[i] || !m_ppNodes[i]->IsPlaying())
            RemoveAt(i);
        else
            ++i;
    }
}

// Matches nodes by their definition. A stopped node stays in the list until Prune finds it no
// longer playing. Without bAll only the first match in list order stops, which need not be the
// oldest.
void UiSoundList::StopByIndex(int32_t iIndex, bool bAll) const
{
    OvAdventureGame_AudioManager* pBank = g_pSoundBank;
    const OvDefAudioNode* pDef = pBank && iIndex >= 0 ? pBank->GetDefinition(uint32_t(iIndex)) : nullptr;
    if (!pDef)
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (m_ppNodes[i] && m_ppNodes[i]->GetAudioDefinition() == pDef)
        {
            pBank->StopSound(m_ppNodes[i]);
            if (!bAll)
                return;
        }
    }
}

void UiSoundList::StopAll()
{
    while (m_uiCount)
    {
        if (g_pSoundBank && m_ppNodes[0])
            g_pSoundBank->StopSound(m_ppNodes[0]);
        RemoveAt(0);
    }
}

void KeepPlayingWhilePaused(OvSgAudioNode* pNode)
{
    // The flag sits on the definition, so it holds for each node using that definition, and
    // nothing here resets it.
    if (OvDefAudioNode* pDef = pNode ? pNode->GetAudioDefinition() : nullptr)
        pDef->IgnorePause = 1;
}

namespace
{
OvSgAudioNode* PlayInto(UiSoundList& rList, int32_t iIndex, int32_t bAllowOverlap)
{
    OvSgAudioNode* pNode = g_pSoundBank ? g_pSoundBank->PlaySound(iIndex, bAllowOverlap) : nullptr;
    if (!pNode)
        return nullptr;
    KeepPlayingWhilePaused(pNode);
    rList.Add(pNode);
    return pNode;
}
}  // namespace

OvSgAudioNode* PlayMenuSound(int32_t iIndex)
{
    return PlayInto(g_MenuSounds, iIndex, 0);
}

void StopMenuSoundByIndex(int32_t iIndex, bool bAll)
{
    g_MenuSounds.StopByIndex(iIndex, bAll);
}

void StopAllMenuSounds()
{
    g_MenuSounds.StopAll();
}

void PruneMenuSounds()
{
    g_MenuSounds.Prune();
}

// --- The screen -----------------------------------------------------------------------------------

OvAdventureGame_VelaBase::~OvAdventureGame_VelaBase()
{
    DestructBase();
}

void OvAdventureGame_VelaBase::DestructBase()
{
    // The qualified call runs this class's Shutdown without virtual dispatch. It empties the sound
    // list, so Clear has just the array left to free.
    OvAdventureGame_VelaBase::Shutdown();
    m_sLayoutPath.clear();
    m_Sounds.Clear();
}

void OvAdventureGame_VelaBase::RecordLoad(bool bLoaded)
{
    m_bLoadPending = bLoaded ? 0 : 1;
    m_bLoaded = bLoaded ? 1 : 0;
}

bool OvAdventureGame_VelaBase::Start()
{
    m_bLoadPending = 1;
    if (m_bLoaded)
        return true;
    // A false result is not final: the load stays pending, and Update or PollLoad tries again.
    RecordLoad(Load(true));
    return m_bLoaded != 0;
}

// Requests the file without marking a load pending. A later Load finds m_pFileJob set and does not
// acquire a second job.
void OvAdventureGame_VelaBase::Prefetch()
{
    OvVelaToolManager* pManager = OvVelaToolManager::Get();
    OvVelaToolNode* pNode = pManager ? pManager->GetToolNode() : nullptr;
    if (!m_pFileJob && !m_sLayoutPath.empty() && pNode)
        m_pFileJob = pNode->AcquireFileJob(m_sLayoutPath.c_str());
}

void OvAdventureGame_VelaBase::PollLoad(bool bStart)
{
    if (m_bLoadPending && !m_bLoaded)
        RecordLoad(Load(bStart));
}

// Does not wait: it answers false until the job reports its file loaded, so callers repeat it.
// bStart lets it request the file; Update passes false and only polls.
bool OvAdventureGame_VelaBase::Load(bool bStart)
{
    OvVelaToolManager* pManager = OvVelaToolManager::Get();
    OvVelaToolNode* pNode = pManager ? pManager->GetToolNode() : nullptr;
    if (bStart && !m_sLayoutPath.empty() && !m_pFileJob && pNode)
        m_pFileJob = pNode->AcquireFileJob(m_sLayoutPath.c_str());
    if (!m_pFileJob || !m_pFileJob->m_bLoaded.load(std::memory_order_acquire))
        return false;
    // A screen with UI_NO_SCENE counts as loaded once its file is there, with nothing to activate.
    if (m_uiSceneId != UI_NO_SCENE)
        OvVelaToolManager::GetSceneManager().ActivateScene(m_uiSceneId, false, 0);
    return true;
}

void OvAdventureGame_VelaBase::Update()
{
    if (!m_bInitialised)
        return;
    if (m_bLoadPending)
    {
        if (!m_bLoaded)
            RecordLoad(Load(false));
        // Tested again because RecordLoad may just have cleared it; the scene can then be shown in
        // this same Update.
        if (m_bLoadPending)
            return;
    }
    // Worked out anew each time, so leaving the running state hides the scene and returning shows
    // it. While the scene is not held, ShowScene leaves m_bSceneShown at 0 and the next Update
    // tries again.
    const bool bHide = !GameRunning() || m_bKeepHidden;
    if (m_bSceneShown && bHide)
        HideScene();
    else if (!m_bSceneShown && !bHide)
        ShowScene();
    m_Sounds.Prune();
}

void OvAdventureGame_VelaBase::Unload()
{
    if (OvVelaToolManager::Get())
    {
        SceneManager& rScenes = OvVelaToolManager::GetSceneManager();
        rScenes.ShowScene(m_uiSceneId, false);
        rScenes.DeactivateScene(m_uiSceneId);
    }
    if (m_pFileJob)
    {
        OvVelaToolManager* pManager = OvVelaToolManager::Get();
        if (OvVelaToolNode* pNode = pManager ? pManager->GetToolNode() : nullptr)
            pNode->ReleaseFileJob(m_pFileJob);
        m_pFileJob = nullptr;
    }
    // With both flags 0, neither Update nor PollLoad loads again until Start sets the pending
    // flag.
    m_bLoaded = 0;
    m_bLoadPending = 0;
}

void OvAdventureGame_VelaBase::DestroyControls()
{
    if (!m_ppControls)
        return;
    for (int32_t i = 0; i < m_iControlCount; ++i)
        delete m_ppControls[i];
    delete[] m_ppControls;
    m_ppControls = nullptr;
}

// Has to bear a second run, as DestructBase calls it again: by then the sound list is empty and
// the control array and file job are null.
void OvAdventureGame_VelaBase::Shutdown()
{
    if (m_bSceneShown && SceneHeld(m_uiSceneId))
        HideScene();
    while (m_Sounds.GetCount())
    {
        if (OvSgAudioNode* pNode = m_Sounds.Get(0))
            pNode->Stop();
        m_Sounds.RemoveAt(0);
    }
    DestroyControls();
    m_bInitialised = 0;
    Unload();
}

void OvAdventureGame_VelaBase::ShowScene()
{
    if (m_bSceneShown || !SceneHeld(m_uiSceneId))
        return;
    OvVelaToolManager::GetSceneManager().ShowScene(m_uiSceneId, true);
    m_bSceneShown = 1;
}

void OvAdventureGame_VelaBase::RaiseScene()
{
    if (m_uiSceneId != UI_NO_SCENE)
        OvVelaToolManager::GetSceneManager().RaiseScene(m_uiSceneId);
}

void OvAdventureGame_VelaBase::HideScene()
{
    if (!m_bSceneShown || !SceneHeld(m_uiSceneId))
        return;
    OvVelaToolManager::GetSceneManager().ShowScene(m_uiSceneId, false);
    m_bSceneShown = 0;
}

void OvAdventureGame_VelaBase::AllocControls(int32_t iCount)
{
    DestroyControls();
    const int32_t iSlots = iCount > 0 ? iCount : 0;
    // The trailing () sets each slot to null, and FindControlUnderPointer skips a slot until a
    // control is put there.
    m_ppControls = new OvAdventureGame_VelaControl*[size_t(iSlots)]();
    m_iControlCount = iSlots;
}

int32_t OvAdventureGame_VelaBase::FindControlUnderPointer() const
{
    float fX = 0.0f, fY = 0.0f;
    if (const auto* pMouse = dynamic_cast<const OvMouse*>(FirstMouse()))
        pMouse->GetPosition(&fX, &fY);
    // Scales the pointer before the hit tests: (500, 500) is tested as (640, 360).
    fX *= 1.28f;
    fY *= 0.72f;
    int32_t iBest = -1;
    // The lowest priority value wins and a tie keeps the lower index: hits with priorities 5, 3, 3
    // give index 1. Values of 999 or more are not picked.
    uint32_t uiBest = 999;
    for (int32_t i = 0; i < m_iControlCount; ++i)
    {
        const OvAdventureGame_VelaControl* pControl = m_ppControls[i];
        if (!pControl || !pControl->m_bEnabled || !pControl->m_pBound || pControl->m_uiPriority >= uiBest ||
            !pControl->HitTest(fX, fY))
            continue;
        uiBest = pControl->m_uiPriority;
        iBest = i;
    }
    return iBest;
}

// m_bModalInput makes a screen count once however often this is called; EndModalInput likewise
// lowers the count once.
void OvAdventureGame_VelaBase::BeginModalInput()
{
    if (m_bModalInput)
        return;
    m_bModalInput = 1;
    g_iModalInputCount = g_iModalInputCount + 1 < 0 ? 0 : g_iModalInputCount + 1;
}

void OvAdventureGame_VelaBase::EndModalInput()
{
    if (!m_bModalInput)
        return;
    m_bModalInput = 0;
    g_iModalInputCount = g_iModalInputCount - 1 < 0 ? 0 : g_iModalInputCount - 1;
}

OvSgAudioNode* OvAdventureGame_VelaBase::PlaySound(int32_t iIndex, int32_t bAllowOverlap)
{
    return PlayInto(m_Sounds, iIndex, bAllowOverlap);
}

// The node stays in m_Sounds until an Update prunes it.
void OvAdventureGame_VelaBase::StopSound(OvSgAudioNode* pNode)
{
    if (g_pSoundBank)
        g_pSoundBank->StopSound(pNode);
}

void OvAdventureGame_VelaBase::SetSoundVolume(OvSgAudioNode* pNode, float fVolume)
{
    if (g_pSoundBank)
        g_pSoundBank->SetSoundVolume(pNode, fVolume);
}

void OvAdventureGame_VelaBase::SetSoundPitch(OvSgAudioNode* pNode, float fPitch)
{
    if (g_pSoundBank)
        g_pSoundBank->SetSoundPitch(pNode, fPitch);
}

// Pauses what is in the list now. PlaySound does not look at m_bSoundsPaused, so a sound started
// later is not paused by it.
void OvAdventureGame_VelaBase::PauseSounds()
{
    for (uint32_t i = 0; i < m_Sounds.GetCount(); ++i)
        if (OvSgAudioNode* pNode = m_Sounds.Get(i))
            pNode->Pause();
    m_bSoundsPaused = 1;
}

void OvAdventureGame_VelaBase::ResumeSounds()
{
    for (uint32_t i = 0; i < m_Sounds.GetCount(); ++i)
        if (OvSgAudioNode* pNode = m_Sounds.Get(i))
            pNode->Resume();
    m_bSoundsPaused = 0;
}

// --- Input tests ------------------------------------------------------------------------------------

bool IsPadUp()
{
    OvInputDevice* pPad = FirstPad();
    return pPad && (pPad->IsHeld(1) || pPad->GetAnalog(1) >= g_fStickThreshold);
}

bool IsPadDown()
{
    OvInputDevice* pPad = FirstPad();
    return pPad && (pPad->IsHeld(2) || pPad->GetAnalog(1) <= -g_fStickThreshold);
}

bool IsPadLeft()
{
    OvInputDevice* pPad = FirstPad();
    return pPad && (pPad->IsHeld(4) || pPad->GetAnalog(0) <= -g_fStickThreshold);
}

bool IsPadRight()
{
    OvInputDevice* pPad = FirstPad();
    return pPad && (pPad->IsHeld(8) || pPad->GetAnalog(0) >= g_fStickThreshold);
}

bool IsAnyPadInput()
{
    return AnyPadInput(FirstPad());
}

// One mask serves both devices, because 32 is pad accept and also the primary mouse button.
bool IsAcceptPressed(bool bHeld)
{
    auto test = [bHeld](OvInputDevice* pDevice) {
        return pDevice && (bHeld ? pDevice->IsHeld(kPadAccept) : pDevice->WasPressed(kPadAccept)) != 0;
    };
    return test(FirstPad()) || test(FirstMouse());
}

bool IsBackPressed()
{
    OvInputDevice* pPad = FirstPad();
    OvInputDevice* pKeyboard = FirstKeyboard();
    return (pPad && pPad->WasPressed(kPadBack)) || (pKeyboard && pKeyboard->WasPressed(kKeyEscape));
}

// Stores the position it measures, so a call uses up the movement: from (10, 10) to (13, 14) the
// distance is 5 and the answer true, and a second call without movement gives false. A held button
// returns early and leaves the stored position alone.
bool IsMouseActive()
{
    OvInputDevice* pMouse = FirstMouse();
    if (!pMouse)
        return false;
    for (uint32_t uiButton : kMouseButtons)
        if (pMouse->IsHeld(uiButton))
            return true;
    float fX = 0.0f, fY = 0.0f;
    if (const auto* pPointer = dynamic_cast<const OvMouse*>(pMouse))
        pPointer->GetPosition(&fX, &fY);
    const float fDX = fX - g_fLastPointerX, fDY = fY - g_fLastPointerY;
    const float fDistance = std::sqrt(fDX * fDX + fDY * fDY);
    g_fLastPointerX = fX;
    g_fLastPointerY = fY;
    return double(fDistance) > 1e-5;
}

// The mouse is tested after the pad, so it wins when both are used. With a pad present, no menu
// open and no input, the mode keeps its last value; without a pad or with a menu open it ends as
// 1.
void UpdatePointerMode()
{
    OvInputDevice* pPad = FirstPad();
    if (AnyPadInput(pPad))
        g_bPointerMode = 0;
    if (IsMouseActive())
        g_bPointerMode = 1;
    else if (!pPad || IsUiMenuScreenOpen())
        g_bPointerMode = 1;
}
