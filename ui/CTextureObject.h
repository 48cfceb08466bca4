#pragma once
// CTextureObject ("TXTR"): a textured quad. Its record (read in place): texture
// id (word 0x00), second texture id (0x04, resolved, never drawn), track id
// (0x08), linked object id (0x0c), blend mode (0x24: 0 alpha, 1 additive, 2
// reverse subtract), priority (0x28), pivot x and y as fractions of the layout
// (0x2c, 0x30). The resolved texture entries live in the object, not the record.
//
// Ownership: in its scene's arena; texture entries belong to their tables.
// Thread: main thread. Errors: an unknown texture id draws the quad untextured.
#include "ui/CObjectEntry.h"

struct CustomTextureEntry;

class CTextureObject : public CObjectEntry
{
public:
    explicit CTextureObject(const UiObjectEntryView& entry);
    bool Draw() override;
    uint32_t GetPriority() const override { return RecordWord(0x28); }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CTextureObject>(); }
    float GetWidth() const override { return m_Track.m_fWidth; }
    float GetHeight() const override { return m_Track.m_fHeight; }
    void ResolveLinks() override;
    void UpdateTransform() override {}

    // The texture of the id from the package (then the global table); false,
    // keeping the old texture, when no table has it.
    bool SetTexture(uint32_t uiId);
    bool SetTextureFromPackage(uint32_t uiId, UiPackage* pPackage);

    CustomTextureEntry* m_pTexture = nullptr;
    CustomTextureEntry* m_pSecondTexture = nullptr;
};
