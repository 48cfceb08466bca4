#pragma once
// OvDemoSkarnKit: what the demo's Skarn-family foes share: a body's material,
// a sound beside the body (found by the kind through its name), the kind's
// definition with short senses, and the two sound files they play (a buzzing
// zap and a low thud).
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackLevelImage.h"

inline constexpr const char* kDemoFoeZapFile = "Data/Episode_1/Audio/Demo_Skarn_Zap.wav";
inline constexpr const char* kDemoFoeThudFile = "Data/Episode_1/Audio/Demo_Skarn_Thud.wav";

// A 4x4 texture of the colour and a material over it; the material's index.
int32_t OvDemoAddFoeMaterial(OvLevelImageBuilder& rLevel, const std::string& name, OvRGBA colour);

// A body mesh of the name and material standing on the floor at (x, z).
OvLevelMesh OvDemoFoeBody(const char* pcName, int32_t iMaterial, float x, float z);

// A sound of the file under the parent (played once when triggered).
void OvDemoAddFoeSound(OvImageWriter& rWriter, const std::string& name, const char* pcFile, float fVolume,
                       int32_t iParent);

// A foe's senses (m, degrees): a warning within m_fSight, danger within
// m_fDanger, by sight across m_fAngle; by hearing, all round, a warning within
// m_fHearing and danger within the nearer of the two.
struct OvDemoFoeSenses
{
    float m_fSight;
    float m_fDanger;
    float m_fAngle;
    float m_fHearing;
};

// The kind's definition under the parent: an NPC foe starting in the behaviour,
// whose body stops the player as a pillar does.
OvPackHeader OvDemoFoeActor(OvClassId cClassId, const std::string& name, int32_t iParent, int32_t iBehaviour,
                            const OvDemoFoeSenses& senses);

// The zap and thud files under the data root.
bool OvDemoWriteFoeSounds(const std::filesystem::path& root, std::string& rError);
