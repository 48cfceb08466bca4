#pragma once
// OvAttributeChunk: a stored attribute value of a definition, and its animation.
//
// A definition built from loaded data carries its attribute values as a singly
// linked list of chunks. Each chunk names one attribute of the node's class
// chain, holds a value of one attribute type code and may carry an animation
// record (keys over a looping time). Binding finds the attribute for every chunk
// (by name and agreeing type code) and keeps where it was found in the chunk's
// flags word; applying writes the values into the node's fields.
//
// Both records are the stored layouts of definition images: standard-layout,
// 32-bit words, pointer slots of eight bytes. In memory a slot holds the whole
// 64-bit address across its two words; slots are read and written with memcpy
// only, because the animation record's times slot sits at offset 12 and is not
// 8-aligned. Value data and the times array are read the same way.
//
// Ownership: chunks that lie in a loaded image (flag bit 6) belong to the image
// and carry their run-time state (bound bit, index, depth, time, key index) in
// its memory. Chunks made in code (OvCreateAttributeChunk, bit 6 clear) are owned
// by the node whose m_pAttributeChunks list holds them and are freed with it
// (OvNodeBase::FreeAttributeChunks); their animation records and times arrays
// are never freed there and belong to whoever made them.
// Thread: binding runs on the thread that builds the definition, before the
// definition is registered for per-frame updates; updates and resets run on the
// main thread. Nothing here locks.
// Errors: nothing is reported. A chunk that matches no attribute stays unbound
// and is never written; inconsistent records (too little value data, fewer than
// one key, no times array, a text without its terminator) are left unwritten.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/OvNodeBaseRecord.h"

class OvAttribute;
class OvNodeBase;

// Flags word of a chunk (m_uiFlags).
inline constexpr uint32_t OV_CHUNK_TYPE_MASK = 0x0000003Fu;     // bits 0-5: attribute type code of the value
inline constexpr uint32_t OV_CHUNK_IN_IMAGE = 0x00000040u;      // bit 6: lies in a loaded image, never freed
inline constexpr uint32_t OV_CHUNK_BOUND = 0x00000080u;         // bit 7: index and depth locate the attribute
inline constexpr uint32_t OV_CHUNK_INDEX_SHIFT = 8;             // bits 8-15: child index under the root attribute
inline constexpr uint32_t OV_CHUNK_INDEX_MASK = 0x0000FF00u;
inline constexpr uint32_t OV_CHUNK_DEPTH_SHIFT = 17;            // bits 17-21: parent steps to the declaring record
inline constexpr uint32_t OV_CHUNK_DEPTH_MASK = 0x003E0000u;
inline constexpr uint32_t OV_CHUNK_PLAYER_DRIVEN = 0x00400000u; // bit 22: evaluated by an OvAttributeAnimPlayer

// Count word of an animation record (m_uiCount).
inline constexpr uint32_t OV_ANIM_COUNT_MASK = 0x00FFFFFFu;     // n: number of keys plus one
inline constexpr uint32_t OV_ANIM_STEP = 0x01000000u;           // no interpolation between keys

// Largest depth and child index a binding can record.
inline constexpr uint32_t OV_CHUNK_MAX_DEPTH = 31;
inline constexpr uint32_t OV_CHUNK_MAX_INDEX = 255;

namespace OvStoredSlot
{
// The address held by a pointer slot (both words), read without alignment needs.
template <class T>
inline T* Get(const OvStoredPointer& slot)
{
    uintptr_t uiAddress;
    static_assert(sizeof uiAddress == sizeof slot);
    std::memcpy(&uiAddress, &slot, sizeof uiAddress);
    return reinterpret_cast<T*>(uiAddress);
}

template <class T>
inline void Set(OvStoredPointer& slot, T* p)
{
    const uintptr_t uiAddress = reinterpret_cast<uintptr_t>(p);
    std::memcpy(&slot, &uiAddress, sizeof uiAddress);
}
}  // namespace OvStoredSlot

// Animation record: the keys of an animated chunk. The times array holds n floats:
// entry 0 the loop length in seconds, entry k + 1 the time of key k, ascending.
// Key index and time are the starting state and change in place.
struct OvAttributeAnim
{
    uint32_t m_uiCount;           // bits 0-23 n, bit 24 step
    uint32_t m_uiKeyIndex;        // key at which the next search starts, 0-based
    float m_fTime;                // current time in seconds
    OvStoredPointer m_pfTimes;    // float[n]; at offset 12, not 8-aligned

    uint32_t GetCount() const { return m_uiCount & OV_ANIM_COUNT_MASK; }
    bool IsStep() const { return (m_uiCount & OV_ANIM_STEP) != 0; }
    const void* GetTimes() const { return OvStoredSlot::Get<const void>(m_pfTimes); }
    void SetTimes(const float* pfTimes) { OvStoredSlot::Set(m_pfTimes, pfTimes); }
    // Entry i of the times array (the caller checks i < n and that the array exists).
    float GetTime(uint32_t i) const;
};

static_assert(std::is_standard_layout_v<OvAttributeAnim>);
static_assert(std::is_trivially_copyable_v<OvAttributeAnim>);
static_assert(sizeof(OvAttributeAnim) == 20);
static_assert(offsetof(OvAttributeAnim, m_uiCount) == 0);
static_assert(offsetof(OvAttributeAnim, m_uiKeyIndex) == 4);
static_assert(offsetof(OvAttributeAnim, m_fTime) == 8);
static_assert(offsetof(OvAttributeAnim, m_pfTimes) == 12);

// Attribute chunk, 40 bytes. Value data by type code: 5, 6, 7 one word; 14 two
// words; 15 and 16 four words (15: x, y, z and a fourth word); 11 and 19 one
// NUL-terminated text; 3 texts one after another, the first of which is used.
// An animated numeric chunk holds n elements: element 0 the current value
// (overwritten by evaluation), element k + 1 the value of key k.
struct OvAttributeChunk
{
    OvStoredPointer m_pcName;     // name of the attribute, NUL-terminated
    OvStoredPointer m_pData;      // value data
    OvStoredPointer m_pNext;      // next chunk; null ends the list
    uint32_t m_uiDataSize;        // bytes of value data
    uint32_t m_uiFlags;           // OV_CHUNK_* bits
    OvStoredPointer m_pAnim;      // animation record; null for a static value

    const char* GetName() const { return OvStoredSlot::Get<const char>(m_pcName); }
    void* GetData() const { return OvStoredSlot::Get<void>(m_pData); }
    OvAttributeChunk* GetNext() const { return OvStoredSlot::Get<OvAttributeChunk>(m_pNext); }
    OvAttributeAnim* GetAnim() const { return OvStoredSlot::Get<OvAttributeAnim>(m_pAnim); }
    void SetName(const char* pcName) { OvStoredSlot::Set(m_pcName, pcName); }
    void SetData(void* pData) { OvStoredSlot::Set(m_pData, pData); }
    void SetNext(OvAttributeChunk* pNext) { OvStoredSlot::Set(m_pNext, pNext); }
    void SetAnim(OvAttributeAnim* pAnim) { OvStoredSlot::Set(m_pAnim, pAnim); }

    uint32_t GetTypeCode() const { return m_uiFlags & OV_CHUNK_TYPE_MASK; }
    bool IsBound() const { return (m_uiFlags & OV_CHUNK_BOUND) != 0; }
    bool IsInImage() const { return (m_uiFlags & OV_CHUNK_IN_IMAGE) != 0; }
    bool IsPlayerDriven() const { return (m_uiFlags & OV_CHUNK_PLAYER_DRIVEN) != 0; }
    uint32_t GetIndex() const { return (m_uiFlags & OV_CHUNK_INDEX_MASK) >> OV_CHUNK_INDEX_SHIFT; }
    uint32_t GetDepth() const { return (m_uiFlags & OV_CHUNK_DEPTH_MASK) >> OV_CHUNK_DEPTH_SHIFT; }
};

static_assert(std::is_standard_layout_v<OvAttributeChunk>);
static_assert(std::is_trivially_copyable_v<OvAttributeChunk>);
static_assert(sizeof(OvAttributeChunk) == 40);
static_assert(offsetof(OvAttributeChunk, m_pcName) == 0);
static_assert(offsetof(OvAttributeChunk, m_pData) == 8);
static_assert(offsetof(OvAttributeChunk, m_pNext) == 16);
static_assert(offsetof(OvAttributeChunk, m_uiDataSize) == 24);
static_assert(offsetof(OvAttributeChunk, m_uiFlags) == 28);
static_assert(offsetof(OvAttributeChunk, m_pAnim) == 32);

// Bytes of one value element of a chunk type code: 4 for 5, 6, 7; 8 for 14; 16 for
// 15 and 16; 0 for every other code (texts and codes the engine does not apply).
uint32_t OvChunkElementSize(uint32_t uiTypeCode);

// Whether a chunk of one type code may bind to an attribute of another. Texts
// (3, 11, 19) bind among themselves only. A numeric chunk (5, 6, 7, 14, 15, 16)
// binds only to a numeric attribute whose value is at least as large as what the
// chunk writes, so a write never runs past the field. Other codes, which are
// never written, keep the plain rule: equal codes, or neither a text code.
bool OvChunkCodesAgree(uint32_t uiChunkCode, uint32_t uiAttributeCode);

// Looks for the attribute named pcName whose type code agrees with uiTypeCode,
// starting at the node's class record (depth 0) and going up the parent chain;
// the first match wins. On a match returns true with the depth and the child index
// under the declaring record's root attribute. puiDepth always receives the number
// of records searched (without a match) or the depth of the match. Matches deeper
// than OV_CHUNK_MAX_DEPTH or at a child index past OV_CHUNK_MAX_INDEX cannot be
// recorded and count as no match.
bool OvMatchChunkAttribute(const char* pcName, uint32_t uiTypeCode, const OvNodeBase* pNode, uint32_t* puiDepth,
                           uint32_t* puiIndex);

// The attribute at (depth, index) of the node's class chain, or null.
OvAttribute* OvFindChunkAttribute(const OvNodeBase* pNode, uint32_t uiDepth, uint32_t uiIndex);

// Binds every unbound chunk of the list to the node's class chain; with bApply,
// then ApplyAttributeChunks (pFirst, pNode, 0). Null list or node: nothing.
void BindAttributeChunks(OvAttributeChunk* pFirst, OvNodeBase* pNode, int bApply);

// Advances (by fTimeStep seconds) and evaluates every animated chunk of the list,
// then writes every bound chunk into the node's fields; a static chunk becomes
// unbound once written. The node must be the one the list was bound against, or a
// node of the same class (a chunk whose recorded attribute no longer agrees is
// left unwritten).
void ApplyAttributeChunks(OvAttributeChunk* pFirst, OvNodeBase* pNode, float fTimeStep);

// Makes a chunk in code (bit 6 clear): a heap chunk with heap copies of the name
// and of uiDataSize bytes of value data, the given type code, the animation record
// (not copied, not owned; may be null) and no next chunk. The node whose list it
// joins frees it. Null when pcName is null.
OvAttributeChunk* OvCreateAttributeChunk(const char* pcName, uint32_t uiTypeCode, const void* pData,
                                         uint32_t uiDataSize, OvAttributeAnim* pAnim = nullptr);
// Frees a chunk made by OvCreateAttributeChunk: its value data, its name and the
// chunk (not its animation record, not its successors). Chunks that lie in an
// image (bit 6) and null are left alone.
void OvFreeAttributeChunk(OvAttributeChunk* pChunk);

// Key search and value writing, shared by chunk updates and animation players.
namespace OvChunkEval
{
// Where a time falls among the keys: the key j, the second key of the segment
// (j + 1, or j itself at and after the last key) and the fraction between them.
struct KeyPosition
{
    uint32_t m_uiKey = 0;
    uint32_t m_uiSecond = 0;
    float m_fFraction = 0.0f;
};
// Finds the segment of fTime (the record must hold n >= 2 and a times array),
// starting at ruiKeyIndex and moving one key at a time; stores the key found there.
// A time after the last key holds it; a time before the first key continues the
// line through the first two keys.
KeyPosition SearchKeys(const OvAttributeAnim& anim, float fTime, uint32_t& ruiKeyIndex);
// Writes the value at pos into pOut (one element) from the n elements at
// pElements (element k + 1 is key k): 5, 6 the key's word; 7, 14, 15, 16 per
// float component, interpolated unless bStep (15: fourth word 0); others nothing.
void WriteKeyValue(uint32_t uiCode, void* pOut, const void* pElements, uint32_t uiElementSize,
                   const KeyPosition& pos, bool bStep);
// Copies one element of a numeric code into a field: 5, 6, 7 one word, 14 two,
// 15 three and 0 in the fourth, 16 four; other codes nothing.
void CopyValue(uint32_t uiCode, void* pDest, const void* pSource);
}  // namespace OvChunkEval
