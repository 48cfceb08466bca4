#pragma once
// OvDefImageFormat: the stored layout of definition images (".Epc" files) and the
// bounds-checked view through which the loader reads them.
//
// An image holds a tree of engine objects as the writing tool laid them out:
// a 24-byte header (the first 24 bytes of the root's node record), the root
// record (OvDefFileNodeRecord, 336 bytes), then every chunk header, attribute
// chunk, animation record, string and table the root refers to, and the root's
// relocation table. Data blocks (one resource object each) follow at file
// offsets named by the chunk headers; each repeats the shape: a 24-byte header,
// the object's record, what it refers to and its own relocation table. All
// numbers are 32-bit little-endian words; every pointer field is an eight-byte
// slot whose first word holds the target's offset from the start of its block.
//
// The loader never casts image bytes to C++ objects: it reads the records below
// (standard layout, pinned with static_assert), checks every offset, count and
// size against the block before using it, relocates the slots in place (a
// relocated slot holds the whole 64-bit address across both words), and then
// makes ordinary objects from the records (runtime/OvDefImage.h,
// runtime/OvDefFileNode.h). A bad image is refused as a whole, with a message
// naming the file and the check that failed.
//
// Loading entry points (runtime/OvDefImage.h): OvDefImage::Read (any thread:
// open, read, check, relocate), OvDefImage::Build (main thread: bind, make the
// objects, OnLoaded, instances), OvDefImage::Load (both, for synchronous loads)
// and OvReleaseNodeImageBlock (the file manager's FreeNodeImage).
//
// Thread: any (plain data and pure functions). Errors: checks answer false and
// leave a message in their OvImageCheck; nothing here prints.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/OvClassId.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvNodeBaseRecord.h"

// --- Constants ------------------------------------------------------------------------------

inline constexpr uint32_t OV_IMAGE_HEADER_SIZE = 24;
// The engine's image version, and the previous one, which still loads.
inline constexpr uint32_t OV_IMAGE_VERSION = 47;
inline constexpr uint32_t OV_IMAGE_PREVIOUS_VERSION = 46;
inline constexpr OvClassId OV_IMAGE_ROOT_CLASS_ID = OvMakeClassId("OVDF");
// Relocation entry flags: applied; with both 0x2 and 0x4 set an entry is never applied again.
inline constexpr uint32_t OV_RELOC_APPLIED = 0x4u;
inline constexpr uint32_t OV_RELOC_KEEP = 0x2u;

// Request flags the image loader reads (the rest ride along in the root's load flags).
inline constexpr uint32_t OV_LOAD_MAKE_INSTANCES = 0x2u;   // instance top-level windows and scenes
inline constexpr uint32_t OV_LOAD_ROOT_EXT_8000 = 0x4u;    // copied into the root's ext flag 0x8000
inline constexpr uint32_t OV_LOAD_ROOT_EXT_4000 = 0x8u;    // copied into the root's ext flag 0x4000
inline constexpr uint32_t OV_LOAD_ASYNC = 0x10u;           // queue the request (the file manager's)
inline constexpr uint32_t OV_LOAD_NO_REUSE = 0x20u;        // never reuse loaded definitions by name

// --- Stored records -----------------------------------------------------------------------

// The 24-byte header at the start of an image and of every data block.
struct OvImageHeader
{
    uint32_t m_uiOpTableWord;   // the writer's operation table; ignored
    uint32_t m_uiWord4;         // ignored
    uint32_t m_cClassId;        // 'OVDF' for an image; the object's class for a data block
    uint32_t m_uiTotalSize;     // bytes of the block, header included
    uint32_t m_uiWord16;        // ignored
    uint32_t m_uiObjectSize;    // bytes of the object record (336 for the root)
};
static_assert(std::is_standard_layout_v<OvImageHeader>);
static_assert(std::is_trivially_copyable_v<OvImageHeader>);
static_assert(sizeof(OvImageHeader) == OV_IMAGE_HEADER_SIZE);
static_assert(offsetof(OvImageHeader, m_cClassId) == 8);
static_assert(offsetof(OvImageHeader, m_uiTotalSize) == 12);
static_assert(offsetof(OvImageHeader, m_uiObjectSize) == 20);

// One relocation entry. Both offsets count from the start of the object that owns
// the table (the root for an image, the data object for a data block).
struct OvRelocationEntry
{
    uint32_t m_uiFlags;          // OV_RELOC_*
    uint32_t m_uiSlotOffset;     // the eight-byte slot to fill
    uint32_t m_uiTargetOffset;   // what it points at
};
static_assert(std::is_standard_layout_v<OvRelocationEntry>);
static_assert(sizeof(OvRelocationEntry) == 12);
static_assert(offsetof(OvRelocationEntry, m_uiSlotOffset) == 4);
static_assert(offsetof(OvRelocationEntry, m_uiTargetOffset) == 8);

// The root object of an image (OvDefFileNode), 336 bytes.
struct OvDefFileNodeRecord
{
    OvDefNodeRecord m_Def;                 // image version at 196
    OvStoredPointer m_aStoredSlots[3];     // stored data, not read
    char m_acText[24];                     // stored data, not read
    OvStoredPointer m_pNodeReference;      // null in a stored image; not read
    uint32_t m_uiChunkHeaderCount;
    uint32_t m_uiPad268;
    OvStoredPointer m_pFirstChunkHeader;   // head of the chunk-header list
    uint32_t m_uiLoadFlags;                // the request flags are ORed in at load
    uint32_t m_uiWord284;                  // not read
    OvStoredPtrArray m_Definitions;        // stored empty; not read
    OvStoredPtrArray m_Instances;          // stored empty; not read
};
static_assert(std::is_standard_layout_v<OvDefFileNodeRecord>);
static_assert(std::is_trivially_copyable_v<OvDefFileNodeRecord>);
static_assert(sizeof(OvDefFileNodeRecord) == 336);
static_assert(offsetof(OvDefFileNodeRecord, m_Def) + offsetof(OvDefNodeRecord, m_Node) +
                  offsetof(OvNodeBaseRecord, m_uiRelocCount) == 80);
static_assert(offsetof(OvDefFileNodeRecord, m_Def) + offsetof(OvDefNodeRecord, m_Node) +
                  offsetof(OvNodeBaseRecord, m_uiRelocTableOffset) == 84);
static_assert(offsetof(OvDefFileNodeRecord, m_Def) + offsetof(OvDefNodeRecord, m_uiImageVersion) == 196);
static_assert(offsetof(OvDefFileNodeRecord, m_aStoredSlots) == 208);
static_assert(offsetof(OvDefFileNodeRecord, m_acText) == 232);
static_assert(offsetof(OvDefFileNodeRecord, m_pNodeReference) == 256);
static_assert(offsetof(OvDefFileNodeRecord, m_uiChunkHeaderCount) == 264);
static_assert(offsetof(OvDefFileNodeRecord, m_pFirstChunkHeader) == 272);
static_assert(offsetof(OvDefFileNodeRecord, m_uiLoadFlags) == 280);
static_assert(offsetof(OvDefFileNodeRecord, m_uiWord284) == 284);
static_assert(offsetof(OvDefFileNodeRecord, m_Definitions) == 288);
static_assert(offsetof(OvDefFileNodeRecord, m_Instances) == 312);

inline constexpr uint32_t OV_DEF_FILE_NODE_STORED_SIZE = sizeof(OvDefFileNodeRecord);

// Offsets of the stored words the loader reads, from the start of their object.
inline constexpr uint32_t OV_IMAGE_RELOC_COUNT_OFFSET = offsetof(OvNodeBaseRecord, m_uiRelocCount);
inline constexpr uint32_t OV_IMAGE_RELOC_TABLE_OFFSET = offsetof(OvNodeBaseRecord, m_uiRelocTableOffset);
inline constexpr uint32_t OV_IMAGE_VERSION_OFFSET = offsetof(OvDefFileNodeRecord, m_Def.m_uiImageVersion);

// --- Checked reading ----------------------------------------------------------------------

// What a relocated pointer slot holds.
enum class OvSlotState
{
    Null,      // both words 0
    Inside,    // an address inside the block; the target offset is given
    Outside,   // anything else, or a slot that does not lie in the block itself
};

// Why an image was refused: the file it came from and the first check that failed.
class OvImageCheck
{
public:
    OvImageCheck() = default;
    explicit OvImageCheck(const char* pcFile) : m_File(pcFile ? pcFile : "") {}

    void SetFile(const char* pcFile) { m_File = pcFile ? pcFile : ""; }
    const std::string& GetFile() const { return m_File; }
    // Names the object being checked; failures read "<file>: <context>: <text>"
    // while it is set (empty clears it).
    void SetContext(const std::string& context) { m_Context = context; }
    // Records "<file>: <text>" unless a failure is recorded already; answers false.
    bool Fail(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
    bool HasFailed() const { return !m_Message.empty(); }
    const std::string& GetMessage() const { return m_Message; }
    void Clear() { m_Message.clear(); }

private:
    std::string m_File;
    std::string m_Context;
    std::string m_Message;
};

// A block of image memory (an image or a data block) seen through checks: every
// read answers false, null or a state instead of leaving the block. Stored words
// are read with memcpy, so nothing needs to be aligned. The view does not own the
// bytes.
class OvImageBlockView
{
public:
    OvImageBlockView() = default;
    OvImageBlockView(const void* pBytes, uint32_t uiSize)
        : m_pBytes(static_cast<const uint8_t*>(pBytes)), m_uiSize(pBytes ? uiSize : 0)
    {
    }

    const uint8_t* GetBytes() const { return m_pBytes; }
    uint32_t GetSize() const { return m_uiSize; }
    // True when [uiOffset, uiOffset + uiLength) lies inside the block (no overflow).
    bool Contains(uint64_t uiOffset, uint64_t uiLength) const
    {
        return uiOffset <= m_uiSize && uiLength <= m_uiSize - uiOffset;
    }
    // A copy of the stored bytes at uiOffset; false (rOut untouched) outside the block.
    template <class T>
    bool ReadRecord(uint32_t uiOffset, T& rOut) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!Contains(uiOffset, sizeof(T)))
            return false;
        std::memcpy(&rOut, m_pBytes + uiOffset, sizeof(T));
        return true;
    }
    // The word at uiOffset, or uiDefault outside the block.
    uint32_t ReadWord(uint32_t uiOffset, uint32_t uiDefault = 0) const
    {
        uint32_t uiWord = uiDefault;
        ReadRecord(uiOffset, uiWord);
        return uiWord;
    }
    // Where the relocated slot at uiSlotOffset points.
    OvSlotState ResolveSlot(uint32_t uiSlotOffset, uint32_t* puiTarget) const;
    // The address of the bytes at uiOffset (the caller checked the range).
    const uint8_t* At(uint32_t uiOffset) const { return m_pBytes + uiOffset; }
    // True when a NUL byte follows uiOffset inside the block.
    bool IsTerminatedText(uint32_t uiOffset) const;
    // The text a relocated slot points at: true with null for a null slot, true with
    // the text when it starts and ends inside the block, false otherwise.
    bool ResolveText(uint32_t uiSlotOffset, const char** ppcText) const;
    // The target of a relocated slot that must have uiLength bytes behind it: true
    // with *pbNull set for a null slot; true with the target offset in *puiTarget
    // when the slot and those bytes lie inside the block; false otherwise.
    bool ResolveRange(uint32_t uiSlotOffset, uint64_t uiLength, uint32_t* puiTarget, bool* pbNull) const;

private:
    const uint8_t* m_pBytes = nullptr;
    uint32_t m_uiSize = 0;
};

// --- Relocation ---------------------------------------------------------------------------

// Checks the relocation table of the object at the start of a block (count at 80,
// table offset at 84): the table lies inside the block; every entry that will be
// applied fills a slot that lies inside the block, overlaps neither the table nor
// the two words that locate it, and points at a target inside the block. Entries
// flagged 0x2 and 0x4 are never applied and need only lie in the table. Nothing
// is written. False with a message in rCheck naming the entry. pcWhat names the
// block in the message ("the image", "the data block at 4096").
bool OvCheckRelocationTable(const OvImageBlockView& block, const char* pcWhat, OvImageCheck& rCheck);

// RelocatePointers of an image block: checks the table (as above) and, only when
// it passes, applies it: for each entry in table order that is not flagged both
// 0x2 and 0x4, writes the address of (block + target) across the slot's eight
// bytes and sets 0x4 in the entry. A count of 0 does nothing. Applying a table a
// second time writes the same addresses. False (block untouched) when refused.
bool OvRelocatePointers(uint8_t* pBlock, uint32_t uiSize, const char* pcWhat, OvImageCheck& rCheck);
