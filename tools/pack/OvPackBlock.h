#pragma once
// OvPackBlock: one block of a definition image being written (the image itself or
// one data block): the object record at offset 0, then whatever is appended
// (records, texts, arrays), the relocation table, and optional tail bytes behind
// the table. Places are named by labels; a pointer slot names its target by label
// and becomes the target's stored offset plus a relocation entry when the block is
// finished. Words can be patched at labelled places after the layout, which is how
// deliberately broken images are made.
//
// Ownership: a plain value. Thread: one at a time. Errors: Finish answers false
// and leaves a message for an unknown label or a place outside the block.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/OvClassId.h"

// A place in a block: a label (empty: offset 0) plus a signed byte offset.
struct OvPackRef
{
    OvPackRef() = default;
    OvPackRef(const char* pcLabel, int64_t iDelta = 0) : m_Label(pcLabel ? pcLabel : ""), m_iDelta(iDelta) {}
    OvPackRef(std::string label, int64_t iDelta = 0) : m_Label(std::move(label)), m_iDelta(iDelta) {}
    // An absolute offset.
    static OvPackRef At(uint32_t uiOffset) { return OvPackRef(std::string(), int64_t(uiOffset)); }

    std::string m_Label;
    int64_t m_iDelta = 0;
};

class OvPackBlock
{
public:
    // A block for an object of the class, whose record (uiObjectSize bytes, zeroed)
    // starts at offset 0 under the label "object".
    OvPackBlock(OvClassId cClassId, uint32_t uiObjectSize);

    OvClassId GetClassId() const { return m_cClassId; }
    uint32_t GetObjectSize() const { return m_uiObjectSize; }
    // Bytes laid out so far (before the relocation table).
    uint32_t GetSize() const { return uint32_t(m_Bytes.size()); }
    std::vector<uint8_t>& GetBytes() { return m_Bytes; }

    // Appends uiSize bytes (zeros when pData is null) at the next multiple of
    // uiAlign; answers their offset and names it when a label is given.
    uint32_t Append(const void* pData, uint32_t uiSize, uint32_t uiAlign = 8, const std::string& label = {});
    // Appends a text and its terminator (bTerminate false leaves the terminator out).
    uint32_t AppendText(const std::string& text, const std::string& label = {}, bool bTerminate = true);
    // Bytes placed behind the relocation table, the last of the block (a text
    // without terminator there runs to the block's end).
    void AppendTail(const std::string& label, const std::vector<uint8_t>& bytes);

    void SetLabel(const std::string& label, uint32_t uiOffset) { m_Labels[label] = uiOffset; }
    bool HasLabel(const std::string& label) const { return m_Labels.count(label) != 0; }

    // Writes now, inside the laid-out bytes (the block grows when needed).
    void SetWord(uint32_t uiOffset, uint32_t uiValue);
    void SetBytes(uint32_t uiOffset, const void* pData, uint32_t uiSize);
    // A pointer slot at uiSlot that will hold the target's offset, with a
    // relocation entry carrying uiRelocFlags; bRelocate false leaves the entry out
    // (the slot keeps a bare offset).
    void SetPointer(uint32_t uiSlot, const OvPackRef& target, uint32_t uiRelocFlags = 0, bool bRelocate = true);
    // A relocation entry exactly as given, appended behind the others.
    void AddRawRelocation(uint32_t uiFlags, uint32_t uiSlot, uint32_t uiTarget);
    // A word written after the layout (relocation table and tail included) at a place.
    void PatchWord(const OvPackRef& at, uint32_t uiValue);

    // Options of the finish that break the block on purpose.
    struct FinishOptions
    {
        uint32_t m_uiRelocFlagsOr = 0;       // ORed into every entry's flags
        int64_t m_iTotalSizeDelta = 0;       // added to the stored total size
        bool m_bSetTotalSize = false;        // store m_uiTotalSize instead
        uint32_t m_uiTotalSize = 0;
        bool m_bSetObjectSize = false;       // store m_uiObjectSize in the header instead
        uint32_t m_uiObjectSize = 0;
        bool m_bSetClassId = false;          // store m_cClassId in the header instead
        OvClassId m_cClassId = 0;
    };
    // Lays the block out: resolves the pointers, places the relocation table
    // (4-aligned; count at 80, offset at 84), then the tail, writes the header words
    // (class id at 8, total size at 12, object size at 20) and applies the patches.
    // False with a message in GetError for an unknown label or a place outside.
    bool Finish(std::vector<uint8_t>& rOut, const FinishOptions& options);
    bool Finish(std::vector<uint8_t>& rOut) { return Finish(rOut, FinishOptions()); }
    const std::string& GetError() const { return m_Error; }
    // The offset of a place once finished (labels of the tail included); false when unknown.
    bool Resolve(const OvPackRef& ref, uint32_t& ruiOffset) const;

private:
    struct Pointer
    {
        uint32_t m_uiSlot;
        OvPackRef m_Target;
        uint32_t m_uiFlags;
        bool m_bRelocate;
    };
    struct Raw
    {
        uint32_t m_uiFlags, m_uiSlot, m_uiTarget;
    };
    struct Tail
    {
        std::string m_Label;
        std::vector<uint8_t> m_Bytes;
    };
    struct Patch
    {
        OvPackRef m_At;
        uint32_t m_uiValue;
    };

    OvClassId m_cClassId;
    uint32_t m_uiObjectSize;
    std::vector<uint8_t> m_Bytes;
    std::map<std::string, uint32_t> m_Labels;
    std::vector<Pointer> m_Pointers;
    std::vector<Raw> m_Raw;
    std::vector<Tail> m_Tails;
    std::vector<Patch> m_Patches;
    std::string m_Error;
};
