#pragma once
// The four definitions of an imported particle system, built from their chunk
// headers (OvMdlParticleChunks.h):
//   OvDefMdlParticleSystemNode ('OVSD'): adds nothing to the transform
//     definition; its CreateInstance makes the system instance with its members
//     and links them.
//   OvDefMdlEmitterNode ('MEMD'): the emitter's kind, speeds and spread, the
//     "rate" and "LoopBlindDataAnims" attributes, and copies of its "rate"
//     channel and of the particle-shape names it feeds.
//   OvDefMdlParticleNode ('MPAD'): the look and life of the particles, the five
//     ramps, the material (counted) and "RenderList" (31).
//   OvDefMdlParticleFieldNode ('MPFD'): the force description and the names of
//     the particle shapes it acts on.
// Everything read from an image is copied in when the definition is built
// (ReadParticleChunks), so a definition keeps nothing that points into it.
//
// Ownership: counted nodes listed by OvMdlParticleManager; the particle
// definition holds a reference to its material. Thread: main thread.
// Errors: nothing is reported; a missing chunk leaves an empty copy.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "fx/imported/OvMdlParticleChunkData.h"
#include "fx/imported/OvMdlParticleRecords.h"

inline constexpr const char* OV_MDL_SYSTEM_ICON = "Icons/OvMdlParticleSystemNode.bmp";
inline constexpr const char* OV_MDL_PARTICLE_ICON = "Icons/OvMdlParticleNode.bmp";
inline constexpr const char* OV_MDL_EMITTER_ICON = "Icons/OvMdlParticleEmitterNode.bmp";
inline constexpr const char* OV_MDL_FIELD_ICON = "Icons/OvMdlParticleFieldNode.bmp";

// Sets both icon entries of the class's own record (pActual the node's record).
void OvSetMdlParticleIcon(OV_RTTI& rClass, const OV_RTTI* pActual, const char* pcIcon);

class OvDefMdlParticleSystemNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefMdlParticleSystemNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The system instance; with bWithChildren its members too, linked once at
    // the end. One reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefMdlEmitterNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefMdlEmitterNode)

public:
    // "rate" (0 to 100000, step 1, scale 10, extra flag word 1) and
    // "LoopBlindDataAnims" (bit 0 of the flags).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Copies the "rate" channel and the particle names from the attribute chunks.
    void ReadParticleChunks();

    float m_afDirection[3] = {0.0f, 0.0f, 0.0f};   // not normalised
    float m_afSecond[3] = {0.0f, 0.0f, 0.0f};      // kept
    float m_aafBoxes[4][3] = {};                   // kept
    uint32_t m_uiKind = 0;                         // 0 directional, 1 omni, 4 volume
    uint32_t m_uiVolumeShape = 0;                  // 0 cube, 1 sphere, 2 cylinder
    float m_fRate = 0.0f;                          // "rate", particles per second
    float m_fSpeedMin = 0.0f;
    float m_fSpeedMax = 0.0f;
    float m_fSpread = 0.0f;
    float m_fAroundAxisSpeed = 0.0f;
    float m_fKept300 = 0.0f;
    float m_fAwayFromCentreSpeed = 0.0f;
    float m_fAlongAxisSpeed = 0.0f;
    float m_fAwayFromAxisSpeed = 0.0f;
    float m_fRandomSpeed = 0.0f;
    float m_fDirectionalSpeed = 0.0f;
    float m_fKept324 = 0.0f;
    float m_fKept328 = 0.0f;
    float m_fUScrollRate = 0.0f;                   // per second
    float m_fVScrollRate = 0.0f;
    uint32_t m_uiKept340 = 0;
    uint32_t m_uiFlags = 0;                        // bit 0 "LoopBlindDataAnims"
    OvMdlRateChannel m_RateChannel;
    OvMdlParticleNames m_ParticleNames;
};

class OvDefMdlParticleNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefMdlParticleNode)

public:
    ~OvDefMdlParticleNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the material.
    void DeleteRuntimeData() override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Holds a reference to the material (null for none), releasing the old one.
    void SetMaterial(OvDefNode* pMaterial);
    OvDefNode* GetMaterial() const { return m_pMaterial; }
    // The ramp of a kind, or null when the header had none.
    const OvMdlRamp* GetRamp(OvMdlRampKind eKind) const
    {
        return m_abHasRamp[eKind] ? &m_aRamps[eKind] : nullptr;
    }

    float m_afColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // kept
    float m_fLifetimeMin = 0.0f;                      // seconds
    float m_fLifetimeMax = 0.0f;
    uint32_t m_uiMaxParticles = 0;                    // at most 500
    uint32_t m_uiColourTableRow = 0;
    float m_fBaseRotation = 0.0f;                     // degrees
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    uint32_t m_uiParticleFlags = 0;                   // bit 3 local space, bit 4 depth sort
    uint32_t m_uiOrientationMode = 0;
    uint32_t m_uiKept228 = 0;
    uint32_t m_uiNameCount = 0;                       // kept
    float m_fRotationMin = 0.0f;                      // degrees
    float m_fRotationMax = 0.0f;
    float m_fSpinMin = 0.0f;                          // degrees per second
    float m_fSpinMax = 0.0f;
    float m_fScaleMin = 1.0f;
    float m_fScaleMax = 1.0f;
    int32_t m_iRenderList = 31;                       // "RenderList": "RenderList_Post_Projector"
    OvMdlRamp m_aRamps[OV_MDL_RAMP_COUNT];
    bool m_abHasRamp[OV_MDL_RAMP_COUNT] = {false, false, false, false, false};
    std::vector<std::string> m_KeptNames;             // the header's name block

private:
    OvDefNode* m_pMaterial = nullptr;                 // counted
};

class OvDefMdlParticleFieldNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefMdlParticleFieldNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Copies the particle names from the attribute chunks.
    void ReadParticleChunks();

    uint32_t m_uiKind = 0;             // 0 to 5
    float m_fMagnitude = 0.0f;
    float m_fAttenuation = 0.0f;
    float m_fMaxDistance = 0.0f;
    uint32_t m_uiFieldFlags = 0;       // bit 0: applied before the other fields
    float m_afDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_aafBoxes[4][3] = {};       // kept
    OvMdlParticleNames m_ParticleNames;
};
