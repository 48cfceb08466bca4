#pragma once
// The UI object kinds and their factory: CGroupObject ("GROP", carries its
// children), CGouraudObject ("GORD", a four-colour quad), CCallbackObject
// ("GNRC", a prepared quad for a draw hook that nothing registers), CMarkerObject
// ("HELP", never drawn), CMessageBox ("MSGB"), CScissorObject ("SCIS", clips
// nothing) and CParticleSystemObject ("PART", never emits).
//
// "TXTR" and "TEXT" make CTextureObject and CTextObject (their own headers).
//
// Ownership: objects live in their scene's arena (see ObjectManager). Thread:
// main thread. Errors: empty child slots are skipped everywhere.
#include <cstdint>

#include "ui/CObjectEntry.h"

class CGroupObject : public CObjectEntry
{
public:
    explicit CGroupObject(const UiObjectEntryView& entry);
    ~CGroupObject() override = default;

    void Attach() override;
    void Detach() override;
    void PlayFrames(uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                    bool bPropagate) override;
    void Stop() override;
    void Update() override;
    bool Draw() override { return false; }
    void AddToDrawList() override {}
    void RemoveFromDrawList() override {}
    void Enable() override;
    void Disable() override;
    void StopUpdating() override;
    void Show(bool bFlag) override;
    void Hide(bool bFlag) override;
    void ShowBranch() override { Show(true); }
    void HideBranch() override { Hide(true); }
    void Reset() override;
    void SetScene(CSceneEntry* pScene) override;
    void ResolveLinks() override;
    void GetPosition(float& rfX, float& rfY) override;
    uint32_t GetPriority() const override { return RecordWord(8); }
    uint32_t GetStorageSize() const override;
    void UpdateTransform() override;
    CGroupObject* AsGroup() override { return this; }

    uint32_t GetChildCount() const { return m_uiChildCount; }
    CObjectEntry* GetChild(uint32_t i) const { return i < m_uiChildCount ? m_ppChildren[i] : nullptr; }
    // Own storage: the class and its child slots.
    static uint32_t StorageFor(uint32_t uiChildren);

    CObjectEntry** m_ppChildren = nullptr;   // in the group's own storage
    uint32_t m_uiChildCount = 0;
    bool m_bChildrenCreated = false;
    float m_fTransform[16] = {};             // row vectors: the fourth row is the translation
    float m_fColour[4] = {};                 // red, green, blue, alpha, 0 to 255

private:
    void TakeFirstKey();
};

class CGouraudObject : public CObjectEntry
{
public:
    explicit CGouraudObject(const UiObjectEntryView& entry);
    bool Draw() override;
    uint32_t GetPriority() const override { return RecordWord(20); }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CGouraudObject>(); }
    void ResolveLinks() override;
    uint32_t GetKeyStride() const override { return sizeof(GouraudKeyFrame); }
    uint8_t* GetExtendedKey() override { return reinterpret_cast<uint8_t*>(&m_ExtendedKey); }
    bool NeedsKeyFrameToPlayTo() const override { return true; }

    GouraudKeyFrame m_ExtendedKey{};

protected:
    // The drawing tests shared with the callback kind.
    bool IsShown() const;
};

class CCallbackObject : public CGouraudObject
{
public:
    struct Vertex
    {
        float m_afValues[9];   // x, y, z, u, v, red, green, blue, alpha
    };

    explicit CCallbackObject(const UiObjectEntryView& entry);
    bool Draw() override;
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CCallbackObject>(); }
    // Builds m_Quad from the evaluated key, the group transform and the scene fit.
    void PrepareQuad();

    Vertex m_Quad[4] = {};
    void* m_pDrawHook = nullptr;   // nothing registers one
};

class CMarkerObject : public CObjectEntry
{
public:
    explicit CMarkerObject(const UiObjectEntryView& entry);
    bool Draw() override { return true; }
    void AddToDrawList() override {}
    uint32_t GetPriority() const override { return RecordWord(8); }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CMarkerObject>(); }
};

class CMessageBox : public CObjectEntry
{
public:
    explicit CMessageBox(const UiObjectEntryView& entry);
    bool Draw() override;
    uint32_t GetPriority() const override { return RecordWord(96); }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CMessageBox>(); }
    void ResolveLinks() override;

    CObjectEntry* m_pBoxLinked = nullptr;   // the record's linked object (offset 52)
};

class CScissorObject : public CObjectEntry
{
public:
    explicit CScissorObject(const UiObjectEntryView& entry);
    bool Draw() override { return false; }
    uint32_t GetPriority() const override { return 0; }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CScissorObject>(); }
};

class CParticleSystemObject : public CObjectEntry
{
public:
    explicit CParticleSystemObject(const UiObjectEntryView& entry);
    ~CParticleSystemObject() override;
    void Update() override;
    bool Draw() override;
    void RemoveFromUpdateList() override {}
    uint32_t GetPriority() const override { return RecordWord(32); }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CParticleSystemObject>(); }
    uint32_t GetKeyStride() const override { return sizeof(ParticleKeyFrame); }
    uint8_t* GetExtendedKey() override { return reinterpret_cast<uint8_t*>(&m_ExtendedKey); }
    bool NeedsKeyFrameToPlayTo() const override { return true; }

    ParticleKeyFrame m_ExtendedKey{};
    float m_fEmitInterval = 0.0f;
    void* m_pParticles = nullptr;   // never made
};

// Whether the object is drawn: it and its group visible, its draw switch on and
// its and its group's alpha not 0, the group's visible switch on.
bool IsUiObjectShown(const CObjectEntry& object);

// Arena bytes the entry's kind takes (a group with its child slots); 0 when the
// kind is not in the table.
uint32_t UiKindStorageSize(const UiObjectEntryView& entry);
// Constructs the entry's kind at pStorage; null when the kind is not in the table.
CObjectEntry* ConstructUiObject(uint8_t* pStorage, const UiObjectEntryView& entry);
