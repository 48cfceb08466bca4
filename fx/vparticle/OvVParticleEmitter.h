#pragma once
// The V-particle emitters: box ('OVPE'/'OVPe') and radial ('OVER'/'OVEr')
// definition and instance pairs. Every frame the instance's Update works out how
// many particles to spawn (continuous, over distance, timed spawnings or bursts,
// gated by triggers, delays, the graphics quality and its system's room); once
// the world matrices are final the frame driver calls its PostTransformUpdate
// (extension flag 0x80), which measures the emitter's movement and hands the
// count to every style below it. A style allocates the rows and calls Spawn
// back, which writes positions, velocities and orientation axes straight into
// the pool's streams, taking its random values from the V-particle manager's tables.
//
// Ownership: counted nodes listed by the V-particle manager. The style list and
// the system are plain pointers: the emitter orphans its styles and leaves its
// system when its runtime data go or it is destroyed; the system clears the
// link when it goes. The definition holds a reference on its spawn-rate ramp.
// Thread: main thread. Errors: nothing is reported; an emitter without a
// definition or without a system spawns nothing.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"
#include "fx/vparticle/OvVParticlePoolBase.h"

class OvDefRamp;
class OvSgVParticleStyleBase;
class OvSgVParticleSystemNode;
class OvVParticleTypeContainerBase;

inline constexpr const char* OV_VPARTICLE_EMITTER_ICON = "Icons/OvParticleEmitterNode.bmp";
// Extension flag that makes the frame driver call PostTransformUpdate.
inline constexpr uint32_t OV_EXT_POST_TRANSFORM = 0x80u;

// "3DSpawnFaceAxis".
enum : uint32_t
{
    OV_VFACE_USE_DIR = 0,
    OV_VFACE_RANDOM = 1,
    OV_VFACE_POS_X = 2,
    OV_VFACE_POS_Y = 3,
    OV_VFACE_POS_Z = 4,
    OV_VFACE_NEG_X = 5,
    OV_VFACE_NEG_Y = 6,
    OV_VFACE_NEG_Z = 7,
};

class OvDefVParticleEmitterNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleEmitterNode)

public:
    ~OvDefVParticleEmitterNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Lets go of the spawn-rate ramp, then the definition's.
    void DeleteRuntimeData() override;
    // Finds the spawn-rate ramp: the last child ramp whose name holds
    // "spawnrate" in any letter case. Marks the reset pending; answers 1.
    int Reset(OvMessage* pMessage) override;
    // A box emitter below pParent, flagged for the post-transform step; one
    // reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    OvDefRamp* GetSpawnRateRamp() const { return m_pSpawnRateRamp; }

    // --- Fields, in the stored order -----------------------------------------------------
    OvVector4 DirMin{-1.0f, 1.0f, -1.0f, 0.0f};
    OvVector4 DirMax{1.0f, 1.0f, 1.0f, 0.0f};
    float VelMin = 0.0f;
    float VelMax = 0.0f;
    uint32_t m_auiSpare[2] = {0, 0};
    OvVector4 PosMin;
    OvVector4 PosMax;
    float RotMin = 0.0f;
    float RotMax = 0.0f;
    uint32_t RandomSpawnRot = 1;
    uint32_t ConstantSpawn = 1;
    float SpawnRate = 1.0f;
    uint32_t EmitterVelocity = 0;
    float EmitterVelocityMul = 1.0f;
    int32_t NumSpawnings = 0;   // compared as an unsigned count: -1 never stops
    float SpawnDelay = 1.0f;
    float SpawnDelayRandom = 0.0f;
    float InitialSpawnDelay = 0.0f;
    float InitialSpawnDelayRandom = 0.0f;
    uint32_t WaitForTrigger = 0;
    float SpawnLifeTime = -1.0f;
    OvDefRamp* m_pSpawnRateRamp = nullptr;   // counted; found by Reset
    float EmitterVelocityDamping = 0.1f;
    uint32_t SpawnFaceAxis3D = OV_VFACE_USE_DIR;   // "3DSpawnFaceAxis"
    uint32_t SpawnOverDistance = 0;
    int32_t GQRangeLower = -1;
    int32_t GQRangeUpper = -1;

protected:
    // Instantiate, InitInstance, the post-transform flag and one reference.
    OvSgNode* InstantiateEmitter(OvSgTransformNode* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                 int bWithChildren);
};

class OvDefVParticleRadialEmitterNode : public OvDefVParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleRadialEmitterNode)

public:
    // Only the radial attributes: the box ones come with the base class.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float RadiusMin = 0.0f;
    float RadiusMax = 1.0f;
    float PolarLatMin = 0.0f;     // degrees from +Y
    float PolarLatMax = 180.0f;
    float PolarLonMin = 0.0f;     // degrees around Y, from +Z towards +X
    float PolarLonMax = 360.0f;
    uint32_t RadialPosition = 0;
    uint32_t RadialVelocity = 0;
    uint32_t RadialOrientation = 0;
};

class OvSgVParticleEmitterNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleEmitterNode)

public:
    ~OvSgVParticleEmitterNode() override;

    // "SpawnRateMultiplier" and "SpawnVelMultiplier".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Leaves the system and orphans the styles, then the transform node's.
    void DeleteRuntimeData() override;
    // The transform node's reset, every style's and its definition's, then a
    // restart of the schedule. Answers 1.
    int Reset(OvMessage* pMessage) override;
    // A yellow-to-red line from this frame's world position to last frame's.
    void DebugRender() override;
    // Draws nothing, and stays in the render traversal.
    void Render() override {}
    // The spawn count of this frame.
    void Update() override;
    // EmitParticles: the movement and the hand-over to the styles.
    void PostTransformUpdate() override { EmitParticles(); }
    // The node's trigger, a restart, then the triggered flag. Answers 1.
    int Trigger(OvMessage* pMessage) override;
    // Nothing for the same parent; otherwise leaves the old system, joins the
    // nearest one at or above the new parent and resets every style.
    void SetParent(OvSgNode* pParent) override;

    // --- Emitter operations -------------------------------------------------------------
    // Writes the start state of rows uiFirst .. uiFirst + uiCount - 1 of the pool.
    virtual void Spawn(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool, uint32_t uiFirst, uint32_t uiCount);
    // The schedule back to its start.
    virtual void RestartSpawning();
    // Measures the movement, smooths the emitter velocity and asks every style
    // for the full spawn count.
    void EmitParticles();

    // Appends the style unless listed; answers its index.
    int32_t AddStyle(OvSgVParticleStyleBase* pStyle);
    // The last entry moves into the removed one's place; nothing when absent.
    void RemoveStyle(OvSgVParticleStyleBase* pStyle);
    OvSgVParticleStyleBase* GetStyle(uint32_t i) const { return static_cast<OvSgVParticleStyleBase*>(m_Styles.Get(i)); }
    const OvDefVParticleEmitterNode* GetEmitterDef() const;

    // --- Fields, in order -------------------------------------------------------------------
    OvPtrArray m_Styles{0, 0, 1, 0, 0, nullptr};    // OvSgVParticleStyleBase*, not counted
    OvSgVParticleSystemNode* m_pSystem = nullptr;   // not counted
    float m_fSpawnCarry = 0.0f;
    float SpawnRateMultiplier = 1.0f;
    float SpawnVelMultiplier = 1.0f;
    OvVector4 m_EmitterVelocity;
    OvVector4 m_LastDisplacement;
    float m_fLastDistance = 0.0f;
    float m_fNextSpawnDelay = 0.0f;
    float m_fSpawnTimer = 0.0f;
    float m_fInitialDelayLeft = 0.0f;
    uint32_t m_uiSpawningsDone = 0;
    float m_fFrameDelta = 0.001f;
    uint32_t m_uiSpawnCount = 0;
    uint32_t m_bTriggered = 0;
    float RadiusMultipler = 1.0f;

protected:
    // The matrix positions and axes are placed with: the local one in system
    // space, else this frame's world matrix.
    const OvMatrix44& SpawnMatrix() const;
    bool InSystemSpace() const;
    // Previous minus current world translation: the path back to last frame.
    OvVector4 PathBack() const;
    // Start rotations, then velocities from the directions already in the
    // velocity rows (bDirections: the directions were drawn), speeds, emitter
    // velocity and rotation speeds; the shared tail of both spawns.
    void SpawnRotations(OvVParticleRow* pPositions, uint32_t uiFirst, uint32_t uiCount);
    void SpawnSpeeds(OvVParticleRow* pVelocities, uint32_t uiFirst, uint32_t uiCount, bool bDirections);
    // The orientation axes by "3DSpawnFaceAxis" from the three rows given.
    // pFrames holds X, Y, Z (with their fourth components) for every particle
    // when uiStride is 3, or once for all when it is 0.
    void SpawnAxes(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool, uint32_t uiFirst, uint32_t uiCount,
                   const OvVParticleRow* pFrames, uint32_t uiStride);

    // Spawn scratch (the radial frames), kept between calls so a large spawn
    // never lands on the stack.
    std::vector<OvVParticleRow> m_SpawnScratch;

private:
    void Detach();
};

class OvSgVParticleRadialEmitterNode : public OvSgVParticleEmitterNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleRadialEmitterNode)

public:
    // "RadiusMultipler" only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Spawn(OvVParticleTypeContainerBase* pContainer, uint32_t uiPool, uint32_t uiFirst, uint32_t uiCount) override;
};
