/*
 * Builds UI objects from their package records and runs the group nodes that tie them into a tree.
 * UiKindStorageSize gives the bytes an entry needs and ConstructUiObject builds the object in
 * place there; a group's Attach then creates its children by id and links them as parent and
 * siblings. Groups hand play, visibility, scene and reset calls down to their children.
 * UpdateTransform computes a group's matrix and colour before going on to its children, which
 * multiply theirs onto them. Callback quads read the group matrix when they draw, so a changed key
 * or scene counts only after the next UpdateTransform.
 */
#include "ui/UiObjectKinds.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ui/CLayoutView.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/ObjectManager.h"
#include "ui/SceneManager.h"

namespace
{
// 1/255 as a float: the product of two 0 to 255 channels times this is again 0 to 255.
constexpr float kInv255 = 0.003921569f;

// a x b for row-vector matrices (a point goes through a first).
void Multiply(const float* a, const float* b, float* pOut)
{
    // The product is built aside and copied at the end, so pOut may be the same array as a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    std::memcpy(pOut, r, sizeof(r));
}

CGroupObject* GroupOf(const CObjectEntry* p)
{
    // Null for a top-level object and also for a parent whose AsGroup answers null.
    return p && p->m_pParent ? p->m_pParent->AsGroup() : nullptr;
}
}  // namespace

// --- Group ----------------------------------------------------------------------------------------

uint32_t CGroupObject::StorageFor(uint32_t uiChildren)
{
    // Slots are rounded up to 16 bytes and a group without children still gets one: with 8-byte
    // pointers, 3 children take 24 bytes, rounded to 32. The 64-bit arithmetic keeps a huge child
    // count from wrapping; a total above half the 32-bit range gives 0, the same answer as for an
    // unknown kind.
    const uint64_t uiSlots = (uint64_t(uiChildren ? uiChildren : 1) * sizeof(CObjectEntry*) + 15u) & ~uint64_t(15u);
    const uint64_t uiTotal = UiStorageSizeOf<CGroupObject>() + uiSlots;
    return uiTotal > UINT32_MAX / 2 ? 0 : uint32_t(uiTotal);
}

CGroupObject::CGroupObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    // The same word UiKindStorageSize passes to StorageFor, so the slots written below stay within
    // the bytes reserved for this group.
    m_uiChildCount = RecordWord(20);
    // The slot array starts right behind the class in the same storage, so a group must be built
    // in a block of StorageFor bytes and never as a plain variable.
    m_ppChildren = reinterpret_cast<CObjectEntry**>(reinterpret_cast<uint8_t*>(this) + UiStorageSizeOf<CGroupObject>());
    for (uint32_t i = 0; i < (m_uiChildCount ? m_uiChildCount : 1); ++i)
        m_ppChildren[i] = nullptr;
    // TakeFirstKey reads m_Track, so the track has to be resolved first.
    ResolveTrack(0);
    TakeFirstKey();
    m_uiFrame = 0;
    m_bPlaying = false;
    m_iPhase = 0;
    m_ucChannelMask = 0;
    m_bDirty = true;
}

void CGroupObject::TakeFirstKey()
{
    // A group without a valid track falls back to a default key. The draw switch is copied from
    // the key, so it has to be taken again whenever the state is replaced here.
    m_State = m_Track.IsValid() ? m_Track.Key(0) : KeyFrame{};
    m_usDrawSwitch = m_State.m_usVisible;
}

uint32_t CGroupObject::GetStorageSize() const
{
    // Own bytes plus those of the children held now, nested groups included through their own
    // override. Before Attach the slots are empty and only the own part counts.
    uint32_t uiSize = StorageFor(m_uiChildCount);
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            uiSize += m_ppChildren[i]->GetStorageSize();
    return uiSize;
}

void CGroupObject::Attach()
{
    m_pLayer = SceneManager::Get().FindLayer(m_uiLayerId);
    if (m_bChildrenCreated)
        return;   // attached again (a duplicate id): its children exist
    // Set before the loop: should creating a child lead back to this Attach, the test above ends
    // it instead of starting a second pass.
    m_bChildrenCreated = true;
    ObjectManager& objects = ObjectManager::Get();
    // Payload offset of the child id array, 4 bytes an id: child 3 is read at this offset + 12.
    const uint32_t uiIds = RecordWord(24);
    CObjectEntry* pPrevious = nullptr;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
    {
        const uint32_t uiChild = m_Objects.Word(uint64_t(uiIds) + 4u * i);
        objects.CreateObject(uiChild, m_pPackage);
        // A child that is one of the group's own ancestors (its creation is under
        // way), or that another group holds already, is not taken.
        CObjectEntry* pChild = objects.IsBeingCreated(uiChild) ? nullptr : objects.Find(uiChild);
        if (pChild && (pChild == this || (pChild->m_pParent && pChild->m_pParent != this)))
            pChild = nullptr;
        // Slot i stays null for a child not taken, so slots and ids keep the same index. Detach
        // relies on that.
        m_ppChildren[i] = pChild;
        if (!pChild)
            continue;
        // Empty slots are left out of the sibling chain: with slots A, null, C, the next sibling
        // of A is C.
        if (pPrevious)
            pPrevious->m_pNextSibling = pChild;
        pChild->m_pParent = this;
        pPrevious = pChild;
    }
}

void CGroupObject::Detach()
{
    ObjectManager& objects = ObjectManager::Get();
    const uint32_t uiIds = RecordWord(24);
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
    {
        // Only children this group took are destroyed. An empty slot may stand for an object that
        // another group holds, and that one must survive.
        if (m_ppChildren[i])
            objects.DestroyObject(m_Objects.Word(uint64_t(uiIds) + 4u * i));
        m_ppChildren[i] = nullptr;
    }
    // Lets a later Attach create the children again.
    m_bChildrenCreated = false;
    CObjectEntry::RemoveFromUpdateList();
}

void CGroupObject::PlayFrames(uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                              bool bPropagate)
{
    // The base runs first because the children below receive the frame members it leaves behind,
    // not the arguments of this call.
    CObjectEntry::PlayFrames(uiStart, uiLoop, uiEnd, iEase, iLoops, bPropagate);
    if (bPropagate)
        for (uint32_t i = 0; i < m_uiChildCount; ++i)
            if (m_ppChildren[i])
                m_ppChildren[i]->PlayFrames(m_uiStartFrame, m_uiLoopFrame, m_uiEndFrame, iEase, iLoops, true);
    m_bDirty = true;
}

void CGroupObject::Stop()
{
    // The group is not taken out of the update list here; its next Update sees that it no longer
    // plays and does so.
    m_bPlaying = false;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->Stop();
}

void CGroupObject::Update()
{
    // Direct children are marked too, since their placement depends on this group's.
    m_bDirty = true;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->m_bDirty = true;
    if (m_bPlaying)
        Advance();
    // Tested after Advance, so a play that ends there leaves the list in the same call, and the
    // transform below still gets its last state.
    if (m_bInUpdateList && !m_bPlaying)
        RemoveFromUpdateList();
    UpdateTransform();
}

void CGroupObject::Enable()
{
    // Only the flag is undone: Disable also took the group out of the update list, and this does
    // not put it back.
    m_bDisabled = false;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->Enable();
}

void CGroupObject::Disable()
{
    RemoveFromUpdateList();
    m_bDisabled = true;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->Disable();
}

// Milder than Disable: the children leave the update list but are not told to disable themselves,
// and the call goes to direct children only.
void CGroupObject::StopUpdating()
{
    RemoveFromUpdateList();
    m_bDisabled = true;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->RemoveFromUpdateList();
}

void CGroupObject::Show(bool bFlag)
{
    // With the flag the whole subtree follows, since ShowBranch of a nested group is Show(true)
    // again. Without it only this group's own flag changes.
    if (bFlag)
        for (uint32_t i = 0; i < m_uiChildCount; ++i)
            if (m_ppChildren[i])
                m_ppChildren[i]->ShowBranch();
    m_bVisible = true;
}

void CGroupObject::Hide(bool bFlag)
{
    // Without the flag the children keep their own flags, yet IsUiObjectShown still hides direct
    // children, as it asks the parent. It looks no further up, so objects inside a nested group
    // need the flag.
    if (bFlag)
        for (uint32_t i = 0; i < m_uiChildCount; ++i)
            if (m_ppChildren[i])
                m_ppChildren[i]->HideBranch();
    m_bVisible = false;
}

void CGroupObject::Reset()
{
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->Reset();
    m_iPhase = 0;
    m_bPlaying = false;
    // The first key must be back before UpdateTransform, which computes this group and its
    // children from m_State.
    TakeFirstKey();
    m_uiFrame = 0;
    m_ucChannelMask = 0;
    m_bDirty = true;
    UpdateTransform();
    RemoveFromUpdateList();
}

void CGroupObject::SetScene(CSceneEntry* pScene)
{
    // UpdateTransform scales by the scene's size, but nothing is recomputed here; the old matrix
    // stands until its next call.
    m_pScene = pScene;
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->SetScene(pScene);
}

void CGroupObject::ResolveLinks()
{
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->ResolveLinks();
}

void CGroupObject::GetPosition(float& rfX, float& rfY)
{
    // The translation row of the combined matrix, parent groups included, as of the last
    // UpdateTransform.
    rfX = m_fTransform[12];
    rfY = m_fTransform[13];
}

void CGroupObject::UpdateTransform()
{
    const float c = std::cos(m_State.m_fRotation);
    const float s = std::sin(m_State.m_fRotation);
    const float sx = m_State.m_fScaleX, sy = m_State.m_fScaleY;
    const float px = RecordFloat(12), py = RecordFloat(16);
    // Keys and pivots are fractions of the scene size. Without a scene both sizes are 0 and the
    // local translation becomes 0.
    const float W = m_pScene ? m_pScene->m_fSceneWidth : 0.0f;
    const float H = m_pScene ? m_pScene->m_fSceneHeight : 0.0f;
    // Points are rotated, then scaled, with the pivot landing at (px + X) * W. With W 640, px 0.5,
    // X 0.1, no rotation and scale 2, tx is -640 + 384 = -256; the pivot at 320 goes to 640 - 256
    // = 384, which is 0.6 * 640.
    const float tx = (s * py * H - px * c * W) * sx + (px + m_State.m_fX) * W;
    const float ty = (py + m_State.m_fY) * H - (py * c * H + s * px * W) * sy;
    const float local[16] = {sx * c, sy * s, 0, 0, -sx * s, sy * c, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
    std::memcpy(m_fTransform, local, sizeof(local));
    m_fColour[0] = m_State.m_ucRed;
    m_fColour[1] = m_State.m_ucGreen;
    m_fColour[2] = m_State.m_ucBlue;
    m_fColour[3] = m_State.m_ucAlpha;
    if (CGroupObject* pParent = GroupOf(this))
    {
        // Local first, then the parent's matrix, which already holds its own ancestors.
        Multiply(local, pParent->m_fTransform, m_fTransform);
        // Channels multiply down the tree: a parent alpha of 128 over an own alpha of 128 gives
        // about 64.
        for (int i = 0; i < 4; ++i)
            m_fColour[i] = pParent->m_fColour[i] * m_fColour[i] * kInv255;
    }
    // Children come last because they read the matrix and colour just written.
    for (uint32_t i = 0; i < m_uiChildCount; ++i)
        if (m_ppChildren[i])
            m_ppChildren[i]->UpdateTransform();
}

// --- Gouraud and callback quads ---------------------------------------------------------------------

CGouraudObject::CGouraudObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    // The stride is that of the larger key with corner colours, so steps through the track match
    // GetKeyStride.
    FindKeyFrameTrack(m_pPackage, RecordWord(0), sizeof(GouraudKeyFrame), m_Track);
    Reset();
}

void CGouraudObject::ResolveLinks()
{
    // Id 0 means no link. The lookup waits for this call because the linked object need not exist
    // yet in the constructor.
    if (const uint32_t uiLinked = RecordWord(4))
        m_pLinked = ObjectManager::Get().Find(uiLinked);
}

bool IsUiObjectShown(const CObjectEntry& object)
{
    if (!object.m_bVisible || object.m_usDrawSwitch == 0 || object.m_State.m_ucAlpha == 0)
        return false;
    // Only the direct parent is asked, and its switch is read from its key state, while the
    // object's own comes from m_usDrawSwitch.
    const CObjectEntry* pParent = object.m_pParent;
    if (pParent && (!pParent->m_bVisible || pParent->m_State.m_ucAlpha == 0 || pParent->m_State.m_usVisible == 0))
        return false;
    return true;
}

bool CGouraudObject::IsShown() const
{
    return IsUiObjectShown(*this);
}

bool CGouraudObject::Draw()
{
    if (!IsShown())
        return false;
    GetUiLayoutView().DrawGouraudObject(m_ExtendedKey, m_pParent, *this);
    return true;
}

CCallbackObject::CCallbackObject(const UiObjectEntryView& entry) : CGouraudObject(entry)
{
    // The registry of draw hooks is never filled: no hook.
}

bool CCallbackObject::Draw()
{
    if (!IsShown())
        return false;
    // Drawing ends with the prepared vertices in m_Quad; nothing is submitted from here.
    PrepareQuad();
    return true;
}

void CCallbackObject::PrepareQuad()
{
    const float W = m_pScene ? m_pScene->m_fSceneWidth : 0.0f;
    const float H = m_pScene ? m_pScene->m_fSceneHeight : 0.0f;
    const float px = RecordFloat(24), py = RecordFloat(28);
    const float sx = m_ExtendedKey.m_Key.m_fScaleX, sy = m_ExtendedKey.m_Key.m_fScaleY;
    // Corners are measured from the pivot and scaled before the rotation. With W 640, px 0.5,
    // track width 0.25 and scale 1, left is -320 and right is -160. Unlike in a group, the pivot
    // itself lands at X * W.
    const float fLeft = -px * W * sx, fRight = (m_Track.m_fWidth - px) * W * sx;
    const float fTop = -py * H * sy, fBottom = (m_Track.m_fHeight - py) * H * sy;
    // The local transform: the evaluated rotation about the pivot, then the position.
    const float c = std::cos(m_ExtendedKey.m_Key.m_fRotation), s = std::sin(m_ExtendedKey.m_Key.m_fRotation);
    const float local[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0,
                             m_ExtendedKey.m_Key.m_fX * W, m_ExtendedKey.m_Key.m_fY * H, 0, 1};
    float matrix[16];
    std::memcpy(matrix, local, sizeof(matrix));
    const CGroupObject* pGroup = GroupOf(this);
    if (pGroup)
        Multiply(local, pGroup->m_fTransform, matrix);
    const float corners[4][2] = {{fLeft, fTop}, {fRight, fTop}, {fRight, fBottom}, {fLeft, fBottom}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Vertices go round the quad from the top left, while the key stores its colours by column:
    // top left, bottom left, top right, bottom right.
    const int colourOf[4] = {0, 2, 3, 1};
    for (int v = 0; v < 4; ++v)
    {
        // The point is taken as (x, y, 1, 1), hence the third row; it adds 0 here, since the
        // matrices built above keep x and y of that row at 0.
        const float x = corners[v][0] * matrix[0] + corners[v][1] * matrix[4] + matrix[8] + matrix[12];
        const float y = corners[v][0] * matrix[1] + corners[v][1] * matrix[5] + matrix[9] + matrix[13];
        float* p = m_Quad[v].m_afValues;
        // The scene fit comes last, after the group matrix, and maps scene units to the output.
        p[0] = m_pScene ? x * m_pScene->m_fFitScaleX + m_pScene->m_fFitOffsetX : x;
        p[1] = m_pScene ? y * m_pScene->m_fFitScaleY + m_pScene->m_fFitOffsetY : y;
        p[2] = 1.0f;
        p[3] = uv[v][0];
        p[4] = uv[v][1];
        const uint8_t* pCorner = m_ExtendedKey.m_aucCorners[colourOf[v]];
        // The tint is the parent's own key colour, not the m_fColour it accumulated from its
        // ancestors. The zeros for a missing parent never reach a vertex, as without a group the
        // corner colour is used unchanged. A corner of 200 under a parent of 128 gives about 100.
        const uint8_t aucParent[4] = {m_pParent ? m_pParent->m_State.m_ucRed : uint8_t(0),
                                      m_pParent ? m_pParent->m_State.m_ucGreen : uint8_t(0),
                                      m_pParent ? m_pParent->m_State.m_ucBlue : uint8_t(0),
                                      m_pParent ? m_pParent->m_State.m_ucAlpha : uint8_t(0)};
        for (int i = 0; i < 4; ++i)
            p[5 + i] = pGroup ? float(pCorner[i]) * (float(aucParent[i]) * kInv255) : float(pCorner[i]);
    }
}

// --- Markers, message boxes, scissors, emitters ------------------------------------------------------

CMarkerObject::CMarkerObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    ResolveTrack(0);
}

CMessageBox::CMessageBox(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    ResolveTrack(0);
}

void CMessageBox::ResolveLinks()
{
    if (const uint32_t uiLinked = RecordWord(52))
        m_pBoxLinked = ObjectManager::Get().Find(uiLinked);
}

bool CMessageBox::Draw()
{
    // Differs from IsUiObjectShown in that the parent's m_bVisible is not asked. The result is
    // only this test; nothing is drawn.
    if (!m_bVisible || m_usDrawSwitch == 0 || m_State.m_ucAlpha == 0)
        return false;
    if (m_pParent && (m_pParent->m_State.m_ucAlpha == 0 || m_pParent->m_State.m_usVisible == 0))
        return false;
    return true;
}

CScissorObject::CScissorObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    ResolveTrack(0);
    Reset();
}

CParticleSystemObject::CParticleSystemObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    FindKeyFrameTrack(m_pPackage, RecordWord(4), sizeof(ParticleKeyFrame), m_Track);
    Reset();
    // The virtual RemoveFromUpdateList is empty for this kind, so calls through it leave the
    // object in the list.
    CObjectEntry::AddToUpdateList();
}

CParticleSystemObject::~CParticleSystemObject()
{
    m_pParticles = nullptr;   // never made
}

void CParticleSystemObject::Update()
{
    // Without particles neither the key nor the interval advances.
    if (!m_pParticles)
        return;
    if (m_bPlaying)
        Advance();
    const float fCount = float(m_ExtendedKey.m_aiIntegers[0]);
    m_fEmitInterval = (m_ExtendedKey.m_afFloats[10] - m_ExtendedKey.m_afFloats[9]) / fCount;
}

bool CParticleSystemObject::Draw()
{
    return (!m_pParent || m_pParent->m_bVisible) && m_bVisible && m_usDrawSwitch != 0;
}

// --- Factory --------------------------------------------------------------------------------------

uint32_t UiKindStorageSize(const UiObjectEntryView& entry)
{
    // The kinds here and in ConstructUiObject must match: a kind added to one switch needs its
    // case in the other, with the same class.
    switch (entry.m_uiKind)
    {
    case UiFourCc("GNRC"):
        return UiStorageSizeOf<CCallbackObject>();
    case UiFourCc("GORD"):
        return UiStorageSizeOf<CGouraudObject>();
    case UiFourCc("GROP"):
        // Read straight from the record, because the size is needed before the object exists.
        return CGroupObject::StorageFor(entry.m_Payload.Word(uint64_t(entry.m_uiRecord) + 20));
    case UiFourCc("HELP"):
        return UiStorageSizeOf<CMarkerObject>();
    case UiFourCc("MSGB"):
        return UiStorageSizeOf<CMessageBox>();
    case UiFourCc("PART"):
        return UiStorageSizeOf<CParticleSystemObject>();
    case UiFourCc("SCIS"):
        return UiStorageSizeOf<CScissorObject>();
    case UiFourCc("TEXT"):
        return UiStorageSizeOf<CTextObject>();
    case UiFourCc("TXTR"):
        return UiStorageSizeOf<CTextureObject>();
    default:
        return 0;
    }
}

CObjectEntry* ConstructUiObject(uint8_t* pStorage, const UiObjectEntryView& entry)
{
    // Placement new: pStorage must be aligned for the class and hold UiKindStorageSize bytes, and
    // the object ends by a destructor call, not by delete.
    switch (entry.m_uiKind)
    {
    case UiFourCc("GNRC"):
        return new (pStorage) CCallbackObject(entry);
    case UiFourCc("GORD"):
        return new (pStorage) CGouraudObject(entry);
    case UiFourCc("GROP"):
        return new (pStorage) CGroupObject(entry);
    case UiFourCc("HELP"):
        return new (pStorage) CMarkerObject(entry);
    case UiFourCc("MSGB"):
        return new (pStorage) CMessageBox(entry);
    case UiFourCc("PART"):
        return new (pStorage) CParticleSystemObject(entry);
    case UiFourCc("SCIS"):
        return new (pStorage) CScissorObject(entry);
    case UiFourCc("TEXT"):
        return new (pStorage) CTextObject(entry);
    case UiFourCc("TXTR"):
        return new (pStorage) CTextureObject(entry);
    default:
        return nullptr;
    }
}
