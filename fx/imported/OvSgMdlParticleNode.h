#pragma once
// OvSgMdlParticleNode ('MPAS'): the particle shape of an imported particle
// system. It owns the particles of one imported particle object: every frame it
// ages and moves them, emits new ones at the rate of its source emitter, applies
// its two lists of fields, samples its definition's ramps, spins them and scales
// their opacity by "AlphaMul"; in the render traversal it draws them as
// camera-facing rotated quads through the primitive manager, in ring order or
// sorted by depth (definition flag bit 4).
//
// The particles live in a ring of the definition's maximum (at most 500) slots,
// allocated once by CreateRuntimeData and never grown: the living particles are
// the live count of slots from the first live index on, wrapping at the end, so
// every per-particle pass walks at most two contiguous runs.
//
// Ownership: counted like every instance; the ring belongs to the shape. The
// source emitter, fields and system are plain pointers that the system clears
// when they leave. The first Render may replace the definition's material by a
// single-UV-set copy (the definition then holds the copy).
// Thread: main thread only. Errors: nothing is reported; without a definition,
// source emitter or material the shape neither moves nor draws.
#include <cstdint>
#include <memory>

#include "core/OvPtrArray.h"
#include "core/OvRGBA.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"

class OvDefMdlEmitterNode;
class OvDefMdlParticleNode;
class OvSgMdlEmitterNode;
class OvSgMdlParticleFieldNode;
class OvSgMdlParticleSystemNode;

// One particle.
struct OvMdlParticle
{
    OvVector3 m_Position;          // world space, or relative to the shape with local space (w 0)
    OvVector3 m_Velocity;          // units per second (w 0)
    float m_fAge = 0.0f;           // 0 at birth; dies when it would pass 1
    float m_fInvLifetime = 1.0f;   // 1 / lifetime in seconds
    OvRGBA m_Colour;
    float m_fWidth = 0.0f;         // the billboard's extents
    float m_fHeight = 0.0f;
    float m_fRotation = 0.0f;      // radians
    float m_fSpin = 0.0f;          // radians per second
    float m_fScale = 1.0f;         // the random size factor drawn at birth
};

// A float in [0, 1) from the engine generator's next word: (w >> 9) | 0x3F800000, minus 1.
float RandomUnitFloat();

class OvSgMdlParticleNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgMdlParticleNode)

public:
    OvSgMdlParticleNode();
    ~OvSgMdlParticleNode() override;

    // "AlphaMul" and the icons.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // 0 without a definition; else the ring of the definition's maximum, empty
    // field lists, registration with the system above, then the transform node's.
    int CreateRuntimeData() override;
    // Leaves the system, then the transform node's.
    void DeleteRuntimeData() override;
    // Empties the ring (its storage stays), then the transform node's.
    int Reset(OvMessage* pMessage) override;
    // The frame's simulation (nothing while the clock is frozen).
    void Update() override;
    // The living particles as quads (nothing in a shadow-map window).
    void Render() override;
    // One vertical line per living particle (nothing in a shadow-map window).
    void DebugRender() override;

    // --- Simulation steps ------------------------------------------------------------
    // Fills one particle; draws from the engine generator in a fixed order.
    void SpawnParticle(OvMdlParticle& rParticle, const OvDefMdlParticleNode& def, const OvDefMdlEmitterNode& emitter);
    // One field on a run of particles.
    void ApplyField(const OvSgMdlParticleFieldNode* pField, OvMdlParticle* pParticles, uint32_t uiCount);
    void ApplyDirectionalField(const OvSgMdlParticleFieldNode& field, OvMdlParticle* pParticles, uint32_t uiCount);
    void ApplyRadialField(const OvSgMdlParticleFieldNode& field, OvMdlParticle* pParticles, uint32_t uiCount);
    // The definition's ramps (colour, opacity, width, height, rotation) on a run.
    static void ApplyRamps(OvMdlParticle* pParticles, uint32_t uiCount, const OvDefMdlParticleNode& def);
    // A unit direction within the emitter's spread around its direction (two draws).
    static OvVector3 RandomConeDirection(const OvDefMdlEmitterNode& emitter);

    // --- Drawing steps -----------------------------------------------------------------
    // One batch of quads for the particles uiFirst .. uiFirst + uiCount - 1.
    void BuildBillboards(uint32_t uiFirst, uint32_t uiCount, const OvDefMdlParticleNode& def);
    // The ring indices of the living particles in front of the camera (depth at
    // least 0), nearest first; answers how many. puiOut holds the live count.
    uint32_t SortByDepth(uint32_t uiFirst, uint32_t uiCount, uint16_t* puiOut) const;

    // --- Links the system makes ----------------------------------------------------------
    // Appends the field to the first list (bFirst) or the second; no duplicate check.
    void AddField(OvSgMdlParticleFieldNode* pField, bool bFirst);
    // Takes the field out of both lists.
    void DropField(OvSgMdlParticleFieldNode* pField);
    // Forgets the source emitter and both field lists (the shape left its system,
    // which alone keeps those links valid).
    void ClearLinks();

    uint32_t GetLiveCount() const { return m_uiLiveCount; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    // Ring slot i (i below the capacity).
    OvMdlParticle& GetParticle(uint32_t i) { return m_pParticles[i]; }
    const OvMdlParticle& GetParticle(uint32_t i) const { return m_pParticles[i]; }

    // --- Fields, in the engine's order ----------------------------------------------
    float m_fEmissionOwed = 0.0f;       // particles still to be emitted
    float m_fTexOffsetU = 0.0f;         // in [0, 1]
    float m_fTexOffsetV = 0.0f;
    float AlphaMul = 1.0f;              // "AlphaMul"
    OvSgMdlEmitterNode* m_pSourceEmitter = nullptr;     // plain; null until linked
    std::unique_ptr<OvMdlParticle[]> m_pParticles;      // the ring
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiWriteIndex = 0;        // where the next compaction puts the first survivor
    uint32_t m_uiFreeCount = 0;
    uint32_t m_uiLiveCount = 0;
    uint32_t m_uiFirstLive = 0;
    OvPtrArray m_FirstFields;           // OvSgMdlParticleFieldNode*, not owning
    OvPtrArray m_SecondFields;
    OvSgMdlParticleSystemNode* m_pSystem = nullptr;     // plain; null until registered

private:
    // The definition, or null.
    OvDefMdlParticleNode* GetParticleDef() const;
    // The one or two contiguous runs of living particles, in ring order.
    template <class Fn>
    void ForEachRun(Fn&& fn)
    {
        const uint32_t uiLive = m_uiLiveCount < m_uiCapacity ? m_uiLiveCount : m_uiCapacity;
        if (!uiLive || m_uiFirstLive >= m_uiCapacity)
            return;
        const uint32_t uiEnd = m_uiFirstLive + uiLive < m_uiCapacity ? m_uiFirstLive + uiLive : m_uiCapacity;
        fn(m_uiFirstLive, uiEnd - m_uiFirstLive);
        if (m_uiFirstLive + uiLive > m_uiCapacity)
            fn(0u, m_uiFirstLive + uiLive - m_uiCapacity);
    }
    // Replaces a material whose stages sample other UV sets by a copy on set 0.
    static void FixUpMaterial(OvDefMdlParticleNode& rDef);
};
