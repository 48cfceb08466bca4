#pragma once
// CTextObject ("TEXT"): a line or block of text drawn in a bitmap font. Its
// record (read in place): font id (0x00), string id (0x04), track id (0x08),
// linked object id (0x0c: the box wrapping fits the text into), alignment (u16 at
// 0x20: 0 left, 1 centred, 2 right), wrap flag (byte 0x22), fit flag (byte 0x23),
// fit width as a fraction of the scene width (0x24), priority (0x30) and offsets
// x and y added to the position (0x34, 0x38). The resolved font and string live
// in the object.
//
// CStringGenerator: a live text source a screen attaches (scores, names,
// timers); its text is generated anew at every draw. Not owned by the object.
//
// Ownership: in its scene's arena. Thread: main thread. Errors: an unknown
// string id leaves the string empty (nothing drawn) or unchanged.
#include "ui/CObjectEntry.h"
#include "ui/UiFont.h"

class CStringGenerator
{
public:
    virtual ~CStringGenerator() = default;
    // Writes the current text, NUL-ended UTF-8, into a buffer of 4096 bytes.
    virtual void Generate(char* pcBuffer) = 0;
};

class CTextObject : public CObjectEntry
{
public:
    explicit CTextObject(const UiObjectEntryView& entry);
    bool Draw() override;
    uint32_t GetPriority() const override { return RecordWord(0x30); }
    uint32_t GetStorageSize() const override { return UiStorageSizeOf<CTextObject>(); }
    void ResolveLinks() override;

    // The string of the id from the object's package (or another); false, keeping
    // the string, when its tables do not hold it. Found: the generator goes.
    bool SetTextId(uint32_t uiId);
    bool SetTextIdFromPackage(uint32_t uiId, const UiPackage* pPackage);
    // The width of the first line of the current text, in font units.
    int32_t MeasureText() const;
    // The current text decoded into pusOut (UI_TEXT_BUFFER_UNITS units).
    void DecodeCurrentText(uint16_t* pusOut) const;

    // The font the record names, looked up among the loaded packages' fonts at
    // each use: a text may use a font of another package, which can be freed
    // before this object (an act's inventory screen), so none is kept.
    UiFont GetFont() const;

    CStringGenerator* m_pGenerator = nullptr;
    const char* m_pcString = nullptr;   // UTF-8 in the package's TEXT payload
};
