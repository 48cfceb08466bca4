#pragma once
// CObjectEntry: the base of every live UI object: its id-tree node, its place in
// the update list and in its layer's draw list, its key-frame state and playback.
// Objects are built in place in their scene's arena by ObjectManager and never
// deleted one by one: DestroyObject runs the destructor in place.
//
// The object's "OBJS" entry and kind record stay in the package; what the object
// resolves (its track, parent, linked object, scene) lives in its own fields.
//
// Ownership: the scene arena owns the storage; list and tree links hold nothing.
// Thread: main thread. Errors: a missing track leaves an all-zero state (never
// drawn) and play and seek answer false.
#include <cstdint>

#include "ui/CToolTreeNode.h"
#include "ui/KeyFrame.h"
#include "ui/UiPackageFormat.h"

class CDrawLayer;
class CGroupObject;
class CSceneEntry;
class UiPackage;

// An "OBJS" entry as the factory hands it to a constructor.
struct UiObjectEntryView
{
    UiPackage* m_pPackage = nullptr;
    UiPayload m_Payload;          // the "OBJS" payload
    uint32_t m_uiEntry = 0;       // payload offset of the 16-byte entry
    uint32_t m_uiId = 0;
    uint32_t m_uiKind = 0;
    uint32_t m_uiRecord = 0;      // payload offset of the kind's record
};

class CObjectEntry : public CToolTreeNode
{
public:
    explicit CObjectEntry(const UiObjectEntryView& entry);
    virtual ~CObjectEntry();
    CObjectEntry(const CObjectEntry&) = delete;
    CObjectEntry& operator=(const CObjectEntry&) = delete;

    virtual void Attach();
    virtual void Detach();
    virtual void PlayFrames(uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                            bool bPropagate);
    virtual bool PlayLabels(uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                            bool bPropagate);
    virtual bool PlayToLabel(uint32_t uiLabel, int32_t iEase);
    virtual bool SeekBetweenLabels(uint32_t uiLabel1, uint32_t uiLabel2, float fT);
    virtual void Stop();
    virtual void Update();
    virtual bool Draw() = 0;
    virtual void Enable();
    virtual void Disable();
    virtual void AddToDrawList();
    virtual void RemoveFromDrawList();
    virtual void AddToUpdateList();
    virtual void RemoveFromUpdateList();
    virtual void StopUpdating();
    virtual void Show(bool bRespectParent);
    virtual void Hide(bool bFlag);
    virtual void ShowBranch() { Show(false); }
    virtual void HideBranch() { Hide(false); }
    virtual void GetPosition(float& rfX, float& rfY);
    virtual bool EvaluateAtLabel(KeyFrame& rOut, uint32_t uiLabel);
    virtual bool EvaluateAtFrame(KeyFrame& rOut, uint32_t uiFrame);
    // Payload offset of the kind's record.
    virtual uint32_t GetData() const { return m_uiRecord; }
    virtual uint32_t GetPriority() const = 0;
    virtual uint32_t GetStorageSize() const = 0;
    virtual void Reset();
    virtual void SetChannelMask(uint8_t ucMask);
    virtual float GetWidth() const { return 0.0f; }
    virtual float GetHeight() const { return 0.0f; }
    virtual void ResolveLinks() {}
    virtual void SetScene(CSceneEntry* pScene) { m_pScene = pScene; }
    virtual void UpdateTransform() {}
    virtual void Advance();
    virtual void Evaluate();

    // The key layout of the kind: its stride and the full evaluated key (null
    // for KeyFrame kinds). PlayToLabel of the extended kinds also needs the
    // current frame to be a key's.
    virtual uint32_t GetKeyStride() const { return sizeof(KeyFrame); }
    virtual uint8_t* GetExtendedKey() { return nullptr; }
    virtual bool NeedsKeyFrameToPlayTo() const { return false; }
    // A group answers itself.
    virtual CGroupObject* AsGroup() { return nullptr; }

    // True when the object or one of its ancestors is kept on top.
    bool IsOnTop() const;
    // Dirty, back into the draw list; the caller changes the state it gets.
    KeyFrame& EditRenderState();
    uint32_t GetKind() const { return m_uiKind; }
    // The record word at a record offset.
    uint32_t RecordWord(uint32_t uiOffset) const { return m_Objects.Word(uint64_t(m_uiRecord) + uiOffset); }
    float RecordFloat(uint32_t uiOffset) const { return m_Objects.Float(uint64_t(m_uiRecord) + uiOffset); }

    // --- Fields -----------------------------------------------------------------------
    uint32_t m_uiId = 0;
    CObjectEntry* m_pDrawNext = nullptr;
    CObjectEntry* m_pDrawPrev = nullptr;
    CObjectEntry* m_pUpdateNext = nullptr;
    CObjectEntry* m_pUpdatePrev = nullptr;
    KeyFrame m_State{};
    int32_t m_iEaseMode = 0;
    uint32_t m_uiStartFrame = 0, m_uiEndFrame = 0, m_uiLoopFrame = 0, m_uiFrame = 0;
    int32_t m_iPhase = 0;
    int32_t m_iLoopsLeft = 0;
    uint16_t m_usDrawSwitch = 0;
    bool m_bVisible = true;
    bool m_bInDrawList = false;
    bool m_bInUpdateList = false;
    bool m_bPlaying = false;
    bool m_bDirty = false;
    bool m_bDisabled = false;
    // Drawn after every object not on top, whatever its scene's place in the
    // stack of screens (the pointer); the branch under it comes along.
    bool m_bOnTop = false;
    uint8_t m_ucChannelMask = 0;
    uint32_t m_uiListIndex = 0;        // the draw list the object is in
    UiPayload m_Objects;               // the "OBJS" payload
    uint32_t m_uiEntry = 0;
    uint32_t m_uiRecord = 0;
    uint32_t m_uiKind = 0;
    CKeyFrameTrack m_Track;            // invalid when the track id names no track
    CObjectEntry* m_pParent = nullptr; // its group
    UiPackage* m_pPackage = nullptr;
    CObjectEntry* m_pLinked = nullptr;
    CSceneEntry* m_pScene = nullptr;
    CDrawLayer* m_pLayer = nullptr;
    uint32_t m_uiLayerId = 0;
    CObjectEntry* m_pNextSibling = nullptr;

protected:
    // Resolves the track of the record's id at the kind's stride.
    void ResolveTrack(uint32_t uiTrackIdOffset);
    // Evaluates at a frame into a state (and the extended key when given).
    void EvaluateInto(uint32_t uiFrame, KeyFrame& rState, uint8_t* pExtended);
    // The summed depth of the object and its ancestors.
    float GetSummedDepth() const;

    friend class CDrawLayer;
};

// Storage an object of a class takes in the arena, kept 16-byte aligned.
template <class T>
constexpr uint32_t UiStorageSizeOf()
{
    return uint32_t((sizeof(T) + 15u) & ~size_t(15u));
}
