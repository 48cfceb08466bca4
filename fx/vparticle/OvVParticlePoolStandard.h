#pragma once
// OvVParticlePoolStandard: the stream storage of the V-particles. A particle is
// row i of ten parallel streams of four floats (position, velocity, life,
// colour, base colour, scale, base scale, tile, and the work streams 8 and 9),
// reached through an index map from logical to physical stream. A pass that
// rewrites a stream from itself writes a work stream and swaps the two map
// entries instead of copying, so a stream pointer is valid only until the next
// pass. Rows are packed: removal moves the last row into the gap.
// Every frame the forces rewrite the velocities, Update ages, removes, moves,
// fades and animates the particles by the style definition and leaves each
// quad's rotation-scale terms and offset in the work streams, and BuildGeometry
// writes the camera-facing quads into the container's batch entities.
//
// Ownership: owned by its container; the streams, the stream table and the map
// are the pool's own and freed by Release. Rows are never given back before
// Release. Thread: main thread only.
// Errors: an index at or past the live count is ignored by Remove; running out
// of memory while growing ends the process with a message.
#include <cstdint>

#include "fx/vparticle/OvVParticlePoolBase.h"

enum : uint32_t
{
    OV_VSTREAM_POSITION = 0,
    OV_VSTREAM_VELOCITY = 1,
    OV_VSTREAM_LIFE = 2,
    OV_VSTREAM_COLOUR = 3,
    OV_VSTREAM_BASE_COLOUR = 4,
    OV_VSTREAM_SCALE = 5,
    OV_VSTREAM_BASE_SCALE = 6,
    OV_VSTREAM_TILE = 7,
    OV_VSTREAM_WORK1 = 8,
    OV_VSTREAM_WORK2 = 9,
    OV_VSTREAM_STANDARD_COUNT = 10,
    // The oriented pools' three axes (the third is the quad's normal).
    OV_VSTREAM_AXIS_1 = 10,
    OV_VSTREAM_AXIS_2 = 11,
    OV_VSTREAM_AXIS_3 = 12,
    OV_VSTREAM_ORIENTED_COUNT = 13,
};

// How a batch's quads are built: facing the camera; in the plane of the first
// two axes with the third as every corner's normal; or so with a normal a corner.
enum class OvVQuadKind : uint32_t
{
    FaceCam,
    Axes,
    AxesCornerNormals,
};
// Largest growth step of a pool, in rows.
inline constexpr uint32_t OV_VPOOL_MAX_GROW_STEP = 65535;

// The logical-to-physical stream map: a growable array of 32-bit words.
struct OvVParticleStreamMap
{
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    uint16_t m_uiGrowStep = 1;
    uint16_t m_uiFlags = 0;       // OV_PTRARRAY_STORAGE_NOT_OWNED: the items are not freed
    uint32_t* m_puiItems = nullptr;
};

struct OvEntitySection;

// The display-list field every value outside 0 to 34 stores.
inline constexpr uint32_t OV_VPARTICLE_DEFAULT_LIST = 31;
inline constexpr int32_t OV_VPARTICLE_LAST_LIST = 34;

// A colour (components 0 to 1) as the vertex word 0xAARRGGBB, each component
// clamped to 0..255.
uint32_t OvVParticlePackColour(const OvVParticleRow& rColour);

class OvVParticlePoolStandard : public OvVParticlePoolBase
{
public:
    // The section's display-list field := 31.
    static void SetDefaultRenderList(OvEntitySection& rSection);
    // The force's new velocities (written into work stream 8) become the
    // velocity stream. Only for an enabled, updating force, a positive step and
    // a pool with particles.
    void ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep) override;
    // One step of the particles' lives: ageing, death, motion, damping, colour
    // and alpha, scale, animated tiles and the quad terms (work streams 8, 9).
    void Update(float fTimeStep) override;
    // The quads of the live particles into batches uiFirstBatch onwards, 500 a
    // batch; answers the number of batches filled.
    uint32_t BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                           int32_t iDisplayList) override;

    ~OvVParticlePoolStandard() override;

    // Ten streams (the table grown to ten, streams added to live pools allocated
    // and zeroed), a map of at least that many entries, set to the identity.
    void Init() override;
    // The base's, then every stream, the table and the map freed; all counts 0
    // and both growth words back to 1.
    void Release() override;
    void Clear() override { m_uiCount = 0; }
    uint32_t GetCount() const override { return m_uiCount; }
    // Grows by max(step, n) rows when the rows do not fit (the live rows copied,
    // the new ones zeroed; the step then becomes capacity / 2 + 1, at most
    // 65535), stores the first new index and answers the last.
    uint32_t Allocate(uint32_t uiCount, uint32_t* puiFirst) override;
    // Copies the last live row over row i in every stream, then one row less.
    void Remove(uint32_t uiIndex) override;

    // Drops every live particle and, when the capacity is below n, grows as
    // Allocate would for a request of n rows.
    virtual void Reserve(uint32_t uiCount);
    // Logical stream k; null past the streams or before the first allocation.
    OvVParticleRow* GetStream(uint32_t uiLogical) const;
    // Exchanges two entries of the map (a pass's work stream becomes the stream).
    void SwapStreams(uint32_t uiA, uint32_t uiB);
    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint32_t GetGrowStep() const { return m_uiGrowStep; }

    // --- Fields, in order -------------------------------------------------------------
    OvVParticleStreamMap m_StreamMap;
    uint32_t m_uiStreamCount = 0;
    uint32_t m_uiStreamTableCapacity = 0;
    uint32_t m_uiCount = 0;      // live rows
    uint32_t m_uiCapacity = 0;   // rows allocated in every stream
    OvVParticleRow** m_apStreams = nullptr;
    uint32_t m_uiReservedWord = 1;   // 1 after construction and Release; nothing reads it
    uint32_t m_uiGrowStep = 1;

protected:
    // Every stream reallocated to capacity + max(step, n) rows, live rows kept.
    void Grow(uint32_t uiCount);
    // At least uiStreams streams (the table grown, streams added to a pool with
    // rows allocated and zeroed), the map as long and set to the identity.
    void InitStreams(uint32_t uiStreams);
    // The live rows in consecutive batches from uiFirstBatch, 500 a batch;
    // answers the number of batches.
    uint32_t BuildBatches(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch, int32_t iDisplayList,
                          OvVQuadKind eKind);
    // At most 500 quads into batch uiBatch: rows uiStart onwards, running on
    // from row 0 past the last live row. Marks the batch ActiveRender, sets its
    // counts, material and display list (0 to 34, else 31) and uploads it.
    // Nothing is written when the batch's streams are missing or too short.
    void WriteBatch(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiBatch, uint32_t uiStart, uint32_t uiQuads,
                    int32_t iDisplayList, OvVQuadKind eKind);
};
