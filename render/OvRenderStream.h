#pragma once
// OvRenderStreamBase: one geometry stream of a mesh resource (which resource,
// which level of detail, which kind of data, how large one element is), and
// OvRenderStreamOverride: the streams an instance supplies itself, grouped by
// kind 0..6 in seven buckets, with the level of each stream in the order added.
// OvRenderStream is the stream class the entity manager makes; it adds nothing
// to the base.
//
// Ownership: a stream does not count its resource. An override's buckets do not
// own their streams unless a bucket's array is flagged so (then the override's
// release destroys them). The override is a counted node; the factory hands its
// reference to the caller. Thread: main thread. Errors: AddStream refuses a
// stream whose kind names no bucket (7 or more) and answers the unchanged count.
#include <cstdint>

#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"

class OvResEntityBase;

inline constexpr uint32_t OV_RENDER_STREAM_KINDS = 7;
// Bytes of one element of each kind: positions, normals, colours, texture
// coordinates, skin indices, skin weights, indices.
inline constexpr uint32_t kOvRenderStreamElementSize[OV_RENDER_STREAM_KINDS] = {16, 16, 4, 8, 4, 16, 2};

class OvRenderStreamBase : public OvOwnedObject
{
public:
    // The resource's level and vertex count are read now; enabled unless the mode is 1.
    OvRenderStreamBase(uint32_t uiKind, OvResEntityBase* pResource, uint32_t uiMode);
    ~OvRenderStreamBase() override;

    virtual void Reserved() = 0;
    virtual int32_t GetLodLevel() const { return m_iLodLevel; }
    virtual uint32_t GetKind() const { return m_uiKind; }
    virtual OvResEntityBase* GetResource() const { return m_pResource; }

    OvResEntityBase* m_pResource = nullptr;   // not counted
    int32_t m_iLodLevel = 0;
    uint32_t m_uiVertexCount = 0;
    uint32_t m_uiWord = 0;
    uint32_t m_bEnabled = 1;
    uint32_t m_uiMode = 0;
    uint32_t m_uiKind = 0;
    uint32_t m_uiElementSize = 0;             // 0 for a kind past the table
};

// The stream the entity manager makes: the base, and nothing of its own.
class OvRenderStream : public OvRenderStreamBase
{
public:
    using OvRenderStreamBase::OvRenderStreamBase;
    void Reserved() override {}
};

class OvRenderStreamOverride : public OvNodeBase
{
public:
    OvRenderStreamOverride();
    // Destroys owned streams, frees the buckets and the level list.
    ~OvRenderStreamOverride() override;

    // Appends the stream to the bucket of its kind and its level to the level list;
    // answers the new number of levels. A null stream or a kind of 7 or more is
    // refused: the count is answered unchanged.
    virtual uint32_t AddStream(OvRenderStreamBase* pStream);
    // The stream at that position of that bucket, or null.
    virtual OvRenderStreamBase* GetStream(uint32_t uiBucket, uint32_t uiPosition) const;
    virtual uint32_t GetEntryCount() const { return uint32_t(m_Levels.m_uiCount); }
    // The level recorded at position i (in the order streams were added).
    int32_t GetLevel(uint32_t i) const;
    // Destroys owned streams and empties every bucket and the level list.
    void ReleaseStreams();
    // ReleaseStreams, then the node base's release.
    void DeleteRuntimeData() override;

    uint32_t m_uiWord = 0;
    OvPtrArray m_aBuckets[OV_RENDER_STREAM_KINDS];
    OvPtrArray m_Levels;          // items hold the levels as integers
    uint32_t m_uiWord2 = 0;
};
