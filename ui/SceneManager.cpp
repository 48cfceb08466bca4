/*
 * Keeps the scenes of loaded UI packages, creates and destroys their objects, and steps and draws
 * those objects. A payload must pass CheckScenePayload before RegisterScenes reads it, since
 * registration does no bounds checks. Activating a registered scene fits it to the layer, creates
 * its root objects in one arena and shows or hides them; unregistering undoes this. Ticks walk the
 * update list, while Draw walks a sorted list that is put in order again only when a dirty flag is
 * set. Most other calls find an object or scene by id and report a missing one through their
 * result.
 */
#include "ui/SceneManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/ObjectManager.h"
#include "ui/UiPackage.h"
#include "ui/UiText.h"

namespace
{
// "SCNE": count, then 24-byte scenes (id, root count, fit mode, root ids, W, H).
constexpr uint32_t kSceneSize = 24;
}  // namespace

bool CheckScenePayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    ruiOffset = 0;
    // The products are taken in 64 bits, so a huge count in a damaged payload cannot wrap to a
    // small size and pass. The count word itself is checked before it is read.
    if (!payload.Has(0, 4) || !payload.Has(4, uint64_t(payload.Word(0)) * kSceneSize))
    {
        rError = "the scenes do not fit in the payload";
        return false;
    }
    for (uint32_t k = 0; k < payload.Word(0); ++k)
    {
        // Set before the check, so on failure the caller is left with the offset of the scene
        // record that was refused; the second scene's record, for example, starts at 4 + 24 = 28.
        ruiOffset = 4 + k * kSceneSize;
        if (!payload.Has(payload.Word(ruiOffset + 12), uint64_t(payload.Word(ruiOffset + 4)) * 4))
        {
            rError = "the root ids of scene " + std::to_string(k) + " lie outside the payload";
            return false;
        }
    }
    return true;
}

// --- Draw layers ---------------------------------------------------------------------------------

bool CDrawLayer::Precedes(const CObjectEntry* a, const CObjectEntry* b)
{
    const bool bTopA = a->IsOnTop(), bTopB = b->IsOnTop();
    if (bTopA != bTopB)
        return bTopB;
    // An object without a scene counts as 0, the same as a scene that was never raised, so it lies
    // beneath raised scenes.
    const uint32_t uiSa = a->m_pScene ? a->m_pScene->m_uiStackOrder : 0;
    const uint32_t uiSb = b->m_pScene ? b->m_pScene->m_uiStackOrder : 0;
    if (uiSa != uiSb)
        return uiSa < uiSb;
    const uint32_t uiPa = a->GetPriority(), uiPb = b->GetPriority();
    // The higher priority value is drawn first: with 5 and 2, the object with 2 is drawn later and
    // covers the other.
    if (uiPa != uiPb)
        return uiPa > uiPb;
    // The greater depth is drawn first. Equal depths pass both tests and are decided by the id,
    // which keeps the order the same from frame to frame.
    const float fDa = a->GetSummedDepth(), fDb = b->GetSummedDepth();
    if (fDa > fDb)
        return true;
    if (fDb > fDa)
        return false;
    return a->m_uiId < b->m_uiId;
}

// Places the object before the first entry it precedes, or at the tail when there is none. The
// object must not already be in a list, because its links are overwritten.
void CDrawLayer::Insert(uint32_t uiList, CObjectEntry* pObject)
{
    List& list = m_aLists[uiList & 1u];
    CObjectEntry* pBefore = list.m_pHead;
    while (pBefore && !Precedes(pObject, pBefore))
        pBefore = pBefore->m_pDrawNext;
    pObject->m_pDrawNext = pBefore;
    pObject->m_pDrawPrev = pBefore ? pBefore->m_pDrawPrev : list.m_pTail;
    if (pObject->m_pDrawPrev)
        pObject->m_pDrawPrev->m_pDrawNext = pObject;
    else
        list.m_pHead = pObject;
    if (pBefore)
        pBefore->m_pDrawPrev = pObject;
    else
        list.m_pTail = pObject;
    ++list.m_uiCount;
}

void CDrawLayer::Unlink(uint32_t uiList, CObjectEntry* pObject)
{
    List& list = m_aLists[uiList & 1u];
    if (pObject->m_pDrawPrev)
        pObject->m_pDrawPrev->m_pDrawNext = pObject->m_pDrawNext;
    else
        list.m_pHead = pObject->m_pDrawNext;
    if (pObject->m_pDrawNext)
        pObject->m_pDrawNext->m_pDrawPrev = pObject->m_pDrawPrev;
    else
        list.m_pTail = pObject->m_pDrawPrev;
    pObject->m_pDrawNext = pObject->m_pDrawPrev = nullptr;
    if (list.m_uiCount)
        --list.m_uiCount;
}

// An insertion sort in place: everything before p is already in order, and p moves back only if it
// precedes its neighbour. A list that is already sorted costs one pass. With ranks 1, 3, 2, the 3
// stays, then the 2 is taken out, stepped back past the 3 and linked after the 1.
void CDrawLayer::Resort(uint32_t uiList)
{
    List& list = m_aLists[uiList & 1u];
    if (list.m_uiCount < 2)
        return;
    CObjectEntry* p = list.m_pHead ? list.m_pHead->m_pDrawNext : nullptr;
    while (p)
    {
        CObjectEntry* pNext = p->m_pDrawNext;
        if (Precedes(p, p->m_pDrawPrev))
        {
            // Back to just after the first earlier node it does not precede.
            Unlink(uiList, p);
            // After the unlink this is p's former predecessor: the entry before pNext, or the tail
            // if p was last.
            CObjectEntry* pAfter = pNext ? pNext->m_pDrawPrev : list.m_pTail;
            while (pAfter && Precedes(p, pAfter))
                pAfter = pAfter->m_pDrawPrev;
            p->m_pDrawPrev = pAfter;
            p->m_pDrawNext = pAfter ? pAfter->m_pDrawNext : list.m_pHead;
            if (pAfter)
                pAfter->m_pDrawNext = p;
            else
                list.m_pHead = p;
            if (p->m_pDrawNext)
                p->m_pDrawNext->m_pDrawPrev = p;
            else
                list.m_pTail = p;
            // Unlink lowered the count, so relinking by hand has to raise it again.
            ++list.m_uiCount;
        }
        p = pNext;
    }
}

// --- Manager -------------------------------------------------------------------------------------

SceneManager& SceneManager::Get()
{
    static SceneManager s_Manager;
    return s_Manager;
}

CDrawLayer* SceneManager::FindLayer(uint32_t uiLayerId)
{
    return uiLayerId == 0 ? &m_DefaultLayer : nullptr;
}

void SceneManager::AppendToUpdateList(CObjectEntry* pObject)
{
    pObject->m_pUpdateNext = nullptr;
    pObject->m_pUpdatePrev = m_pUpdateTail;
    if (m_pUpdateTail)
        m_pUpdateTail->m_pUpdateNext = pObject;
    else
        m_pUpdateHead = pObject;
    m_pUpdateTail = pObject;
}

void SceneManager::UnlinkFromUpdateList(CObjectEntry* pObject)
{
    if (pObject->m_pUpdatePrev)
        pObject->m_pUpdatePrev->m_pUpdateNext = pObject->m_pUpdateNext;
    else
        m_pUpdateHead = pObject->m_pUpdateNext;
    if (pObject->m_pUpdateNext)
        pObject->m_pUpdateNext->m_pUpdatePrev = pObject->m_pUpdatePrev;
    else
        m_pUpdateTail = pObject->m_pUpdatePrev;
    pObject->m_pUpdateNext = pObject->m_pUpdatePrev = nullptr;
}

void SceneManager::UpdateObjects()
{
    ++m_uiTicks;
    for (CObjectEntry* p = m_pUpdateHead; p;)
    {
        // Read before the update, because an object that unlinks itself has its own link cleared
        // and the walk would stop there.
        CObjectEntry* pNext = p->m_pUpdateNext;
        p->Update();
        p = pNext;
    }
}

void SceneManager::Draw()
{
    if (m_bDrawOff)
        return;
    // Sorting waits until the draw, so several raises between two frames cost one sort. While
    // drawing is off the flag stays set and the sort happens at the next real draw.
    if (g_abUiDrawDirty[0])
    {
        m_DefaultLayer.Resort(0);
        g_abUiDrawDirty[0] = false;
    }
    for (CObjectEntry* p = m_DefaultLayer.m_aLists[0].m_pHead; p;)
    {
        CObjectEntry* pNext = p->m_pDrawNext;
        p->Draw();
        p = pNext;
    }
}

// --- Scenes --------------------------------------------------------------------------------------

CSceneEntry* SceneManager::FindScene(uint32_t uiSceneId) const
{
    return AsSceneEntry(FindInTree(m_pScenes, uiSceneId));
}

// Makes an entry for each usable scene record and puts it in the id tree; no objects are created
// yet. Activation and string lookups go back to pPackage later, so it must outlast the
// registration.
void SceneManager::RegisterScenes(const UiPayload& payload, UiPackage* pPackage)
{
    const uint32_t uiCount = payload.Word(0);
    for (uint32_t k = 0; k < uiCount; ++k)
    {
        const uint32_t uiAt = 4 + k * kSceneSize;
        const uint32_t uiId = payload.Word(uiAt);
        const uint32_t uiFit = payload.Word(uiAt + 8);
        const float fW = payload.Float(uiAt + 16), fH = payload.Float(uiAt + 20);
        // A size of 0 would divide by zero and a fit mode above 3 leaves the fit unset.
        if (!std::isfinite(fW) || !std::isfinite(fH) || !(fW > 0.0f) || !(fH > 0.0f) || uiFit > 3)
        {
            std::fprintf(stderr, "UI package \"%s\": scene 0x%08X has size %g x %g and fit mode %u; it is not registered\n",
                         pPackage ? pPackage->m_BaseDatPath.c_str() : "", uiId, double(fW), double(fH), uiFit);
            continue;
        }
        auto pScene = std::make_unique<CSceneEntry>();
        pScene->m_uiTreeKey = uiId;
        pScene->m_uiSceneId = uiId;
        pScene->m_Payload = payload;
        pScene->m_uiData = uiAt;
        pScene->m_pPackage = pPackage;
        // A scene may have been raised before its package was registered, or registered earlier
        // and removed; either way it takes up its recorded place in the stack.
        if (const auto found = m_StackOrders.find(uiId); found != m_StackOrders.end())
            pScene->m_uiStackOrder = found->second;
        const uint32_t uiRoots = payload.Word(uiAt + 4);
        const uint32_t uiIds = payload.Word(uiAt + 12);
        for (uint32_t r = 0; r < uiRoots; ++r)
            pScene->m_Roots.push_back(CSceneEntry::Root{uiIds + 4u * r, nullptr});
        // The tree answers with a different entry when the id is already taken. Ownership is then
        // not released and the new entry is freed at the end of the loop body.
        if (InsertIntoTree(m_pScenes, pScene.get()) == pScene.get())
            pScene.release();   // the tree holds it until UnregisterScenes
    }
}

void SceneManager::UnregisterScenes(const UiPayload& payload)
{
    const uint32_t uiCount = payload.Word(0);
    for (uint32_t k = 0; k < uiCount; ++k)
    {
        CSceneEntry* pScene = FindScene(payload.Word(4 + k * kSceneSize));
        if (!pScene || !(pScene->m_Payload == payload))
            continue;   // refused, or a duplicate id whose first registration stays
        // The objects must go first: the roots were given a pointer to this scene, and their arena
        // is freed through it. The stack order stays recorded for a later registration.
        DeactivateSceneObjects(*pScene);
        RemoveFromIdTree(m_pScenes, pScene);
        delete pScene;
    }
}

// False only for an unregistered id. A scene that is already active answers true at once, with
// bShow and uiLayerId ignored, so use ShowScene to change its visibility.
bool SceneManager::ActivateScene(uint32_t uiSceneId, bool bShow, uint32_t uiLayerId)
{
    CSceneEntry* pScene = FindScene(uiSceneId);
    if (!pScene)
        return false;
    if (pScene->m_bActive)
        return true;
    // FitSceneToLayer reads the layer from this member, so it is set for the length of the
    // activation and then put back to 0.
    m_uiCurrentLayerId = uiLayerId;
    ActivateSceneObjects(*pScene);
    ShowSceneRoots(*pScene, bShow);
    m_uiCurrentLayerId = 0;
    return true;
}

// Fits the scene, sizes one arena for all roots, creates them in it and then connects them. The
// steps depend on this order: the arena must be open while objects are created, and the roots all
// go through creation before the first one resolves its links.
void SceneManager::ActivateSceneObjects(CSceneEntry& rScene)
{
    rScene.m_bActive = true;
    FitSceneToLayer(rScene);
    ObjectManager& objects = ObjectManager::Get();
    uint64_t uiSize = 0;
    for (size_t i = 0; i < rScene.m_Roots.size(); ++i)
        uiSize += objects.GetObjectSize(rScene.GetRootId(i), rScene.m_pPackage);
    // The sum is kept in 64 bits and capped, so many large roots cannot wrap to a small arena
    // size.
    rScene.m_uiArenaSize = uint32_t(std::min<uint64_t>(uiSize, UINT32_MAX));
    rScene.m_pArena = rScene.m_uiArenaSize ? static_cast<uint8_t*>(std::malloc(rScene.m_uiArenaSize)) : nullptr;
    // If the allocation failed or nothing was needed, the arena is opened as null with size 0, so
    // the recorded size is not offered without memory behind it.
    objects.OpenArena(rScene.m_pArena, rScene.m_pArena ? rScene.m_uiArenaSize : 0);
    for (size_t i = 0; i < rScene.m_Roots.size(); ++i)
    {
        objects.CreateObject(rScene.GetRootId(i), rScene.m_pPackage);
        // Looked up by id after the create call; a root that is not found is stored as null, and
        // the passes below skip it.
        rScene.m_Roots[i].m_pObject = objects.Find(rScene.GetRootId(i));
    }
    // The bytes really used, taken from the cursor before the arena is closed.
    m_uiLastArenaUse = rScene.m_pArena ? uint32_t(objects.GetCursor() - rScene.m_pArena) : 0;
    objects.CloseArena();
    for (CSceneEntry::Root& root : rScene.m_Roots)
    {
        if (!root.m_pObject)
            continue;
        root.m_pObject->SetScene(&rScene);
        root.m_pObject->ResolveLinks();
        root.m_pObject->UpdateTransform();
    }
}

// Looks the roots up again by id and refreshes the stored pointers, so objects replaced since
// activation are the ones shown or hidden.
void SceneManager::ShowSceneRoots(CSceneEntry& rScene, bool bShow)
{
    for (size_t i = 0; i < rScene.m_Roots.size(); ++i)
    {
        CObjectEntry* pObject = ObjectManager::Get().Find(rScene.GetRootId(i));
        rScene.m_Roots[i].m_pObject = pObject;
        if (!pObject)
            continue;
        if (bShow)
            pObject->ShowBranch();
        else
            pObject->HideBranch();
    }
}

void SceneManager::DeactivateSceneObjects(CSceneEntry& rScene)
{
    if (!rScene.m_bActive)
        return;
    // Cleared first, so a second call does nothing and the arena is not freed twice. The objects
    // are destroyed before the arena is freed because they were created with it open.
    rScene.m_bActive = false;
    for (size_t i = 0; i < rScene.m_Roots.size(); ++i)
    {
        ObjectManager::Get().DestroyObject(rScene.GetRootId(i));
        rScene.m_Roots[i].m_pObject = nullptr;
    }
    std::free(rScene.m_pArena);
    rScene.m_pArena = nullptr;
}

// The scene stays registered and can be activated again; an unknown id is ignored.
void SceneManager::DeactivateScene(uint32_t uiSceneId)
{
    if (CSceneEntry* pScene = FindScene(uiSceneId))
        DeactivateSceneObjects(*pScene);
}

void SceneManager::ShowScene(uint32_t uiSceneId, bool bShow)
{
    if (CSceneEntry* pScene = FindScene(uiSceneId))
        ShowSceneRoots(*pScene, bShow);
}

// Gives the scene the next number of a rising counter, and higher numbers draw later. Raising A,
// B, A gives A 1, B 2, then A 3, so A ends above B. An id that is not registered yet is still
// recorded.
void SceneManager::RaiseScene(uint32_t uiSceneId)
{
    uint32_t& ruiOrder = m_StackOrders[uiSceneId];
    // The scene already holds the latest number, so it is on top and no new sort is needed. A
    // fresh map entry is 0 and does not stop here.
    if (ruiOrder != 0 && ruiOrder == m_uiRaises)
        return;
    ruiOrder = ++m_uiRaises;
    if (CSceneEntry* pScene = FindScene(uiSceneId))
        pScene->m_uiStackOrder = ruiOrder;
    g_abUiDrawDirty[0] = g_abUiDrawDirty[1] = true;
}

// True means the scene is registered, even when it is inactive and has no root objects to enable.
bool SceneManager::EnableScene(uint32_t uiSceneId)
{
    CSceneEntry* pScene = FindScene(uiSceneId);
    if (!pScene)
        return false;
    for (const CSceneEntry::Root& root : pScene->m_Roots)
        if (root.m_pObject)
            root.m_pObject->Enable();
    return true;
}

// Works out the scale, offset and clip that carry scene units into the layout. Scales pass through
// the target's size so that proportions hold on the target: with a 1280 x 720 layout, a 1920 x
// 1200 target and a 1280-wide scene, mode 0 gives 1.0 across and 0.9 down, which is 1.5 target
// pixels per unit both ways. Registration has made W and H positive, so dividing by them is sound.
void SceneManager::FitSceneToLayer(CSceneEntry& rScene)
{
    const CDrawLayer* pLayer = FindLayer(m_uiCurrentLayerId);
    if (!pLayer)
        pLayer = &m_DefaultLayer;
    const float LW = pLayer->m_fLayoutWidth, LH = pLayer->m_fLayoutHeight;
    const float TW = pLayer->m_fTargetWidth, TH = pLayer->m_fTargetHeight, M = pLayer->m_fVerticalMargin;
    const float W = rScene.m_Payload.Float(rScene.m_uiData + 16);
    const float H = rScene.m_Payload.Float(rScene.m_uiData + 20);
    rScene.m_fSceneWidth = W;
    rScene.m_fSceneHeight = H;
    CSceneEntry& s = rScene;
    switch (rScene.GetFitMode())
    {
    // Fits the width and centres vertically. With layout and target 1280 x 720, a 1280 x 600 scene
    // gets offset 60 and clip 60 to 660; a 1280 x 800 scene gets offset -40, and the clip is held
    // to 0 to 720.
    case 0:
        s.m_fFitScaleX = (LW / TW) * (TW / W);
        s.m_fFitScaleY = (LH / TH) * (TW / W);
        s.m_fFitOffsetX = 0.0f;
        s.m_fFitOffsetY = (LH - s.m_fFitScaleY * H) * 0.5f;
        s.m_fClipLeft = 0.0f;
        s.m_fClipRight = LW;
        s.m_fClipTop = std::max(s.m_fFitOffsetY, 0.0f);
        s.m_fClipBottom = std::min(LH - s.m_fFitOffsetY, LH);
        break;
    // Fits the height, margin included, and centres horizontally. With no margin and layout and
    // target 1280 x 720, a 960 x 720 scene gets offset 160 and clip 160 to 1120. A margin enlarges
    // the scene and moves it up by half of M.
    case 1:
        s.m_fFitScaleX = (LW / TW) * ((M + TH) / H);
        s.m_fFitScaleY = (LH / TH) * ((M + TH) / H);
        s.m_fFitOffsetX = (LW - s.m_fFitScaleX * W) * 0.5f;
        s.m_fFitOffsetY = -0.5f * M;
        s.m_fClipLeft = std::max(s.m_fFitOffsetX, 0.0f);
        s.m_fClipRight = std::min(LW - s.m_fFitOffsetX, LW);
        s.m_fClipTop = 0.0f;
        s.m_fClipBottom = LH;
        break;
    // Fits width and height separately, so proportions may change: with no margin and layout and
    // target 1280 x 720, a 640 x 720 scene is scaled by 2 across and 1 down.
    case 2:
        s.m_fFitScaleX = (LW / TW) * (TW / W);
        s.m_fFitScaleY = (LH / TH) * ((M + TH) / H);
        s.m_fFitOffsetX = 0.0f;
        s.m_fFitOffsetY = -0.5f * M;
        s.m_fClipLeft = 0.0f;
        s.m_fClipRight = LW;
        s.m_fClipTop = 0.0f;
        s.m_fClipBottom = LH;
        break;
    // With no margin the scales and offsets equal mode 0, but the clip stays the whole layout, so
    // content beyond the scene's top and bottom edges is not cut there. A margin raises the
    // vertical scale by shrinking the divisor, and M must stay below TH.
    default:   // 3; registration refuses anything above
        s.m_fFitScaleX = (LW / TW) * (TW / W);
        s.m_fFitScaleY = (LH / (TH - M)) * (TW / W);
        s.m_fFitOffsetX = 0.0f;
        s.m_fFitOffsetY = (LH - s.m_fFitScaleY * H) * 0.5f;
        s.m_fClipLeft = 0.0f;
        s.m_fClipRight = LW;
        s.m_fClipTop = 0.0f;
        s.m_fClipBottom = LH;
        break;
    }
}

// --- Objects -------------------------------------------------------------------------------------

CObjectEntry* SceneManager::FindObject(uint32_t uiId) const
{
    return ObjectManager::Get().Find(uiId);
}

bool SceneManager::ShowObject(uint32_t uiId, bool bRespectParent)
{
    CObjectEntry* p = FindObject(uiId);
    if (p)
        p->Show(bRespectParent);
    return p != nullptr;
}

bool SceneManager::HideObject(uint32_t uiId, bool bFlag)
{
    CObjectEntry* p = FindObject(uiId);
    if (p)
        p->Hide(bFlag);
    return p != nullptr;
}

bool SceneManager::PlayObjectLabels(uint32_t uiId, uint32_t uiStart, uint32_t uiEnd, int32_t iEase, bool bPropagate)
{
    // The end label doubles as the loop label and there are 0 repeats, which makes a single pass.
    return PlayObjectLabelsLooped(uiId, uiStart, uiEnd, uiEnd, iEase, 0, bPropagate);
}

bool SceneManager::PlayObjectLabelsLooped(uint32_t uiId, uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd,
                                          int32_t iEase, int32_t iLoops, bool bPropagate)
{
    CObjectEntry* p = FindObject(uiId);
    // iLoops counts repeats after the first pass while PlayLabels takes passes: 0 becomes 1 and 2
    // becomes 3. The value -1 is passed on unchanged, since adding 1 would turn it into 0.
    return p && p->PlayLabels(uiStart, uiLoop, uiEnd, iEase, iLoops == -1 ? -1 : iLoops + 1, bPropagate);
}

bool SceneManager::IsObjectAnimationDone(uint32_t uiId) const
{
    return ObjectManager::Get().IsAnimationDone(uiId);
}

bool SceneManager::SeekObjectBetweenLabels(uint32_t uiId, uint32_t uiLabel1, uint32_t uiLabel2, float fT)
{
    CObjectEntry* p = FindObject(uiId);
    return p && p->SeekBetweenLabels(uiLabel1, uiLabel2, fT);
}

// Null when no object has the id. The state belongs to the object, so the pointer must not be kept
// past the scene's deactivation.
KeyFrame* SceneManager::EditObjectRenderState(uint32_t uiId)
{
    CObjectEntry* p = FindObject(uiId);
    return p ? &p->EditRenderState() : nullptr;
}

bool SceneManager::KeepObjectOnTop(uint32_t uiId)
{
    CObjectEntry* p = FindObject(uiId);
    if (!p)
        return false;
    // The flag changes the draw order, so lists are marked dirty, but only on the first call;
    // repeated calls cause no further sorting.
    if (!p->m_bOnTop)
    {
        p->m_bOnTop = true;
        g_abUiDrawDirty[0] = g_abUiDrawDirty[1] = true;
    }
    return true;
}

// --- Text and textures ------------------------------------------------------------------------------

namespace
{
// The cast is unchecked and relies on FindTextObject answering a text object or null; null stays
// null through it.
CTextObject* TextObject(uint32_t uiId)
{
    return static_cast<CTextObject*>(ObjectManager::Get().FindTextObject(uiId));
}

CTextureObject* TextureObject(uint32_t uiId)
{
    return static_cast<CTextureObject*>(ObjectManager::Get().FindTextureObject(uiId));
}
}  // namespace

// The scene has to be registered but need not be active. An unknown scene or one without a package
// gives null.
const char* SceneManager::GetSceneString(uint32_t uiSceneId, uint32_t uiStringId) const
{
    const CSceneEntry* pScene = FindScene(uiSceneId);
    return pScene && pScene->m_pPackage ? FindUiString(pScene->m_pPackage->m_TextList, uiStringId) : nullptr;
}

bool SceneManager::SetTextObjectGenerator(uint32_t uiId, CStringGenerator* pGenerator)
{
    CTextObject* pText = TextObject(uiId);
    if (!pText)
        return false;
    pText->m_pGenerator = pGenerator;
    // The returned state is not used; the call is made for its effect on the object, after the new
    // generator is in place.
    pText->EditRenderState();
    return true;
}

// A missing object measures 0, so 0 does not prove that the text exists and is empty.
int32_t SceneManager::MeasureTextObject(uint32_t uiId) const
{
    const CTextObject* pText = TextObject(uiId);
    return pText ? pText->MeasureText() : 0;
}

bool SceneManager::SetObjectTextId(uint32_t uiId, uint32_t uiStringId)
{
    CTextObject* pText = TextObject(uiId);
    return pText && pText->SetTextId(uiStringId);
}

bool SceneManager::SetObjectTexture(uint32_t uiId, uint32_t uiTextureId)
{
    CTextureObject* pTexture = TextureObject(uiId);
    return pTexture && pTexture->SetTexture(uiTextureId);
}

// Takes the string from the package of another scene, which must be registered but need not be
// active. False if the scene or the text object is missing, or if the object refuses the string.
bool SceneManager::SetObjectTextIdFromScene(uint32_t uiId, uint32_t uiStringId, uint32_t uiSceneId)
{
    const CSceneEntry* pScene = FindScene(uiSceneId);
    CTextObject* pText = TextObject(uiId);
    return pScene && pText && pText->SetTextIdFromPackage(uiStringId, pScene->m_pPackage);
}

bool SceneManager::SetObjectTextureFromScene(uint32_t uiId, uint32_t uiTextureId, uint32_t uiSceneId)
{
    const CSceneEntry* pScene = FindScene(uiSceneId);
    CTextureObject* pTexture = TextureObject(uiId);
    return pScene && pTexture && pTexture->SetTextureFromPackage(uiTextureId, pScene->m_pPackage);
}
