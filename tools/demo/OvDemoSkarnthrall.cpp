#include "tools/demo/OvDemoSkarnthrall.h"

#include "tools/demo/OvDemoMeshes.h"
#include "tools/demo/OvDemoRigs.h"
#include "tools/pack/OvPackAudioHeaders.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackWav.h"

namespace
{
constexpr uint32_t kRate = 22050;

// Its chains' states, in the order a request by suffix finds them ("_Walk"
// before "_WalkToIdle", "_WalkAttack" before "_WalkAttackToIdle").
OvDemoRig SkarnthrallRig()
{
    OvDemoRig rig;
    rig.m_Name = "Skarnthrall";
    rig.m_Joints = {"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head"};
    rig.m_States = {{"_IntoWalk", 0.4f, false},        {"_Walk", 1.0f, true},
                    {"_WalkToIdle", 0.4f, false},      {"_WalkToWalkAttack", 0.3f, false},
                    {"_WalkAttack", 0.5f, false},      {"_WalkAttackToIdle", 0.6f, false},
                    {"_Search", 1.0f, false},          {"_Move", 0.5f, false},
                    {"_Death", 1.5f, false}};
    return rig;
}
}  // namespace

void OvDemoAddSkarnthrallMeshes(OvLevelImageBuilder& rLevel)
{
    const int32_t iTexture = int32_t(rLevel.m_Textures.size());
    rLevel.m_Textures.push_back({"Demo_Tex_Skarnthrall", 4, 4, false, OvRGBA(90, 120, 170, 255)});
    const int32_t iMaterial = int32_t(rLevel.m_Materials.size());
    rLevel.m_Materials.push_back({"Demo_Mat_Skarnthrall", iTexture, false, false});
    OvLevelMesh body;
    body.m_Name = kDemoSkarnthrallName;
    body.m_iMaterial = iMaterial;
    body.m_afPosition[0] = kDemoSkarnthrallPosition[0];
    body.m_afPosition[1] = kDemoFloorHeight;
    body.m_afPosition[2] = kDemoSkarnthrallPosition[1];
    const OvRGBA white(255, 255, 255, 255);
    OvDemoAppendBox(body, {0.0f, 0.7f, 0.0f}, {0.35f, 0.7f, 0.3f}, white);
    OvDemoAppendBox(body, {0.0f, 1.55f, 0.05f}, {0.2f, 0.15f, 0.2f}, white);                          // the head
    OvDemoAppendBox(body, {-0.45f, 1.0f, 0.15f}, {0.08f, 0.35f, 0.08f}, OvRGBA(120, 200, 255, 255));   // the arms
    OvDemoAppendBox(body, {0.45f, 1.0f, 0.15f}, {0.08f, 0.35f, 0.08f}, OvRGBA(120, 200, 255, 255));
    rLevel.m_Meshes.push_back(body);
}

bool OvDemoAddSkarnthrall(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError)
{
    const int32_t iBody = OvDemoEntityChunkOf(rLevel, kDemoSkarnthrallName);
    if (iBody < 0)
        return true;
    if (!OvDemoAddRig(rWriter, SkarnthrallRig(), iBody, rError))
        return false;
    // Its sounds beside it, found by their names: the stun zaps, the rest thud.
    for (const char* pcSound : {"Stun", "Arms_Up", "Arms_Down", "Search", "Plod1", "Plod2", "Plod3", "Plod4"})
    {
        const bool bZap = std::string(pcSound) == "Stun";
        OvPackHeader sound = OvPackAudioHeader(
            std::string("Demo_Skarnthrall_Audio_") + pcSound, OvPackDefaultAudioHeaderRecord(),
            {OvPackAttribute::Text("AudioFilename", bZap ? kDemoSkarnthrallZapFile : kDemoSkarnthrallThudFile, 19),
             OvPackAttribute::Float("Volume", bZap ? 0.6f : 0.3f)});
        sound.m_iParentIndex = iBody;
        rWriter.AddHeader(sound);
    }
    OvPackHeader actor;
    actor.m_cDefClassId = OvMakeClassId("SKTD");
    actor.m_Name = kDemoSkarnthrallActorName;
    actor.m_iParentIndex = iBody;
    actor.m_Attributes = {OvPackAttribute::Int("m_uiRelationshipToHumanPlayer", 1),   // Foe
                          OvPackAttribute::Int("m_ActorType", 1),                     // NPC
                          OvPackAttribute::Int("StartUp_Behaviour", 3, 6),            // GUARD
                          OvPackAttribute::Float("m_fAlertLevel2FovX", kDemoSkarnthrallSightAngle),
                          OvPackAttribute::Float("m_fAlertLevel3FovX", kDemoSkarnthrallSightAngle),
                          OvPackAttribute::Float("m_fAlertLevel2SightDistance", kDemoSkarnthrallSight),
                          OvPackAttribute::Float("m_fAlertLevel3SightDistance", kDemoSkarnthrallDanger),
                          OvPackAttribute::Float("m_fAlertLevel2HearingDistance", kDemoSkarnthrallSight),
                          OvPackAttribute::Float("m_fAlertLevel3HearingDistance", kDemoSkarnthrallDanger)};
    rWriter.AddHeader(actor);
    return true;
}

bool OvDemoWriteSkarnthrallSounds(const std::filesystem::path& root, std::string& rError)
{
    // A buzzing zap and a low short thud.
    const std::vector<int16_t> zap =
        OvPackTone(kRate * 2 / 5, kRate, {{620.0f, 0.25f}, {1240.0f, 0.15f}, {1860.0f, 0.1f}}, 0.002f, 0.1f);
    const std::vector<int16_t> thud = OvPackTone(kRate / 5, kRate, {{70.0f, 0.4f}, {140.0f, 0.15f}}, 0.002f, 0.12f);
    return OvPackWriteWavFile((root / kDemoSkarnthrallZapFile).string(), 1, kRate, zap, rError) &&
           OvPackWriteWavFile((root / kDemoSkarnthrallThudFile).string(), 1, kRate, thud, rError);
}
