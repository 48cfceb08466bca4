#include "tools/demo/OvDemoVorkan.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "tools/demo/OvDemoMeshes.h"
#include "tools/demo/OvDemoRigs.h"
#include "tools/pack/OvPackAudioHeaders.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackLocators.h"
#include "tools/pack/OvPackRoute.h"
#include "tools/pack/OvPackWav.h"

namespace
{
constexpr uint32_t kSoundRate = 22050;   // Hz

std::string SoundFile(const char* pcName)
{
    return std::string(kDemoVorkanAudioFolder) + "/" + pcName + ".wav";
}

OvLevelMesh VorkanMesh(const char* pcName, int32_t iMaterial)
{
    OvLevelMesh mesh;
    mesh.m_Name = pcName;
    mesh.m_iMaterial = iMaterial;
    return mesh;
}
}  // namespace

void OvDemoAddVorkanMeshes(OvLevelImageBuilder& rLevel)
{
    // Its own grey and the orange of its colour variant, one texture each, so
    // the swapped materials draw with the level's programs.
    const int32_t iGrey = int32_t(rLevel.m_Textures.size());
    rLevel.m_Textures.push_back({"Demo_Tex_Vorkan", 4, 4, false, OvRGBA(170, 172, 180, 255)});
    rLevel.m_Textures.push_back({"Demo_Tex_Vorkan_Orange", 4, 4, false, OvRGBA(255, 140, 30, 255)});
    rLevel.m_Textures.push_back({"Demo_Tex_Vorkan_Orange_Part", 4, 4, false, OvRGBA(255, 200, 90, 255)});
    const int32_t iBody = int32_t(rLevel.m_Materials.size());
    rLevel.m_Materials.push_back({"Demo_Mat_Vorkan_Body", iGrey, false, false});
    rLevel.m_Materials.push_back({"Demo_Mat_Vorkan_Part", iGrey, false, false});
    char acName[64];
    std::snprintf(acName, sizeof(acName), "OvMaterial_Uid_Vorkan_Body_%s", kDemoVorkanColour);
    rLevel.m_Materials.push_back({acName, iGrey + 1, false, false});
    std::snprintf(acName, sizeof(acName), "OvMaterial_Uid_Vorkan_Part_%s", kDemoVorkanColour);
    rLevel.m_Materials.push_back({acName, iGrey + 2, false, false});

    const OvRGBA white(255, 255, 255, 255);
    OvLevelMesh body = VorkanMesh(kDemoVorkanName, iBody);
    body.m_afPosition[0] = kDemoVorkanRoute[0][0];
    body.m_afPosition[1] = kDemoFloorHeight;
    body.m_afPosition[2] = kDemoVorkanRoute[0][1];
    OvDemoAppendBox(body, {0.0f, 0.35f, 0.0f}, {0.45f, 0.35f, 0.45f}, white);
    rLevel.m_Meshes.push_back(body);
    // The dome rides on the body, turned by the rig's head joint it hangs on.
    OvLevelMesh dome = VorkanMesh(kDemoVorkanDomeName, iBody + 1);
    dome.m_uiTransformFlags = OV_DTF_INHERIT_TRANSFORM;
    dome.m_iAnimatorChannel = kDemoVorkanHeadJoint;
    OvDemoAppendBox(dome, {0.0f, 0.85f, 0.0f}, {0.32f, 0.15f, 0.32f}, white);
    OvDemoAppendBox(dome, {0.0f, 1.04f, 0.0f}, {0.18f, 0.04f, 0.18f}, white);
    OvDemoAppendBox(dome, {0.0f, 0.9f, 0.45f}, {0.06f, 0.06f, 0.16f}, OvRGBA(60, 60, 60, 255));   // the gun stub
    rLevel.m_Meshes.push_back(dome);
    // The bolt: a bar along +z around its origin; the bolt writes its
    // world place into the entity's own matrix, so it inherits nothing.
    OvLevelMesh laser = VorkanMesh(kDemoVorkanLaserName, 0);
    for (int i = 0; i < 3; ++i)
        laser.m_afPosition[i] = body.m_afPosition[i];
    OvDemoAppendBox(laser, {0.0f, 0.0f, 0.0f}, {0.06f, 0.06f, 0.45f}, OvRGBA(255, 40, 30, 255));
    rLevel.m_Meshes.push_back(laser);
}

bool OvDemoAddVorkan(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError)
{
    const int32_t iBody = OvDemoEntityChunkOf(rLevel, kDemoVorkanName);
    if (iBody < 0)
        return true;
    // Its rig first: the actor binds the animator and controller below its
    // parent as it links. It glides, so no state plays; the held pose lets the
    // dome, torso and gun turns it writes show in the joints.
    OvDemoRig rig;
    rig.m_Name = "Vorkan";
    rig.m_Joints.assign(std::begin(kDemoVorkanJoints), std::end(kDemoVorkanJoints));
    rig.m_bHoldsPose = true;
    uint32_t uiRig = 0;
    if (!OvDemoAddRig(rWriter, rig, iBody, rError, &uiRig))
        return false;
    if (const int32_t iDome = OvDemoEntityChunkOf(rLevel, kDemoVorkanDomeName); iDome >= 0)
        rWriter.m_Headers[size_t(iDome)].m_iParentIndex = int32_t(uiRig);
    if (const int32_t iLaser = OvDemoEntityChunkOf(rLevel, kDemoVorkanLaserName); iLaser >= 0)
    {
        rWriter.m_Headers[size_t(iLaser)].m_iParentIndex = iBody;
        rWriter.m_Headers[size_t(iLaser)].m_Tag = "Laser";
        rWriter.m_Headers[size_t(iLaser)].m_bHasTag = true;
    }
    const auto locator = [&](const char* pcName, const char* pcTag, const float (&afAt)[3], int32_t iParent,
                             int32_t iChannel) {
        OvDefPlacedHeaderRecord record = OvPackPlacedHeaderRecordAt(afAt[0], afAt[1], afAt[2]);
        record.m_uiTransformFlags = OV_DTF_INHERIT_TRANSFORM;
        record.m_iAnimatorChannel = iChannel;
        OvPackHeader header = OvPackLocatorHeader(pcName, record);
        header.m_iParentIndex = iParent;
        header.m_Tag = pcTag;
        header.m_bHasTag = true;
        rWriter.AddHeader(header);
    };
    // The muzzle before the dome's gun stub, and the sweep's look from the
    // dome's middle, turn with the dome.
    const float afDomeMiddle[3] = {0.0f, kDemoVorkanDomeHeight, 0.0f};
    locator(kDemoVorkanMuzzleName, "LaserLoc", kDemoVorkanMuzzle, int32_t(uiRig), kDemoVorkanHeadJoint);
    locator(kDemoVorkanLookName, "SwooshLook", afDomeMiddle, int32_t(uiRig), kDemoVorkanHeadJoint);
    locator(kDemoVorkanSweepBaseName, "SwooshBase", afDomeMiddle, iBody, -1);
    // Found by their class (the first) and tag (the second); the sweep places them.
    for (int i = 0; i < 2; ++i)
    {
        OvPackHeader swoosh;
        swoosh.m_cDefClassId = OvMakeClassId("OXSW");
        swoosh.m_Name = kDemoVorkanSwooshNames[i];
        swoosh.m_iParentIndex = iBody;
        if (i == 1)
        {
            swoosh.m_Tag = "Swoosh2";
            swoosh.m_bHasTag = true;
        }
        swoosh.m_Attributes = {OvPackAttribute::Int("Quads", 20), OvPackAttribute::Float("Width", 1.0f),
                               OvPackAttribute::Float("Length", kDemoVorkanSight)};
        rWriter.AddHeader(swoosh);
    }

    OvPackRouteInput route;
    route.m_Name = kDemoVorkanRouteName;
    for (const auto& point : kDemoVorkanRoute)
        route.m_Points.push_back({point[0], kDemoFloorHeight, point[1]});
    OvPackAddRoute(rWriter, route, iBody);

    // Its sounds ride on the body, off until it plays them; the loops loop.
    OvDefAudioHeaderRecord sound = OvPackDefaultAudioHeaderRecord();
    sound.m_Base.m_uiBaseFlags &= ~1u;   // not Enabled: an enabled sound plays as the act starts
    for (size_t i = 0; i < std::size(kDemoVorkanSounds); ++i)
    {
        const uint32_t uiLoop = i % 3 == 1 ? 0x40u : 0u;   // PlayLooped
        OvPackHeader header = OvPackAudioHeader(
            kDemoVorkanSounds[i], sound,
            {OvPackAttribute::Text("AudioFilename", SoundFile(kDemoVorkanSounds[i]), 19),
             OvPackAttribute::Int("Category", 2), OvPackAttribute::Float("MinRadius", 2.0f),
             OvPackAttribute::Float("MaxRadius", 16.0f),
             OvPackAttribute::Int("m_uiFlags", 0x10 | 0x20 | uiLoop)});   // Play3D, Attenuate3D
        header.m_iParentIndex = iBody;
        rWriter.AddHeader(header);
    }

    // On the body's entity: the image makes its instance there, and the act's
    // project gives that instance its own settings.
    OvPackHeader actor;
    actor.m_cDefClassId = OvMakeClassId("VKDD");
    actor.m_Name = kDemoVorkanActorName;
    actor.m_iParentIndex = iBody;
    actor.m_Attributes = {OvPackAttribute::Int("m_uiRelationshipToHumanPlayer", 1),   // Foe
                          OvPackAttribute::Int("m_ActorType", 1),                     // NPC
                          OvPackAttribute::Int("StartUp_Behaviour", 2, 6),            // PATROL
                          OvPackAttribute::Int("TurnOnSpotAnimsEnabled", 0),
                          OvPackAttribute::Int("GiveActorCollision", 1),   // solid to the player
                          OvPackAttribute::Float("m_fAlertLevel2FovX", kDemoVorkanSightAngle),
                          OvPackAttribute::Float("m_fAlertLevel3FovX", kDemoVorkanSightAngle),
                          OvPackAttribute::Float("m_fAlertLevel2SightDistance", kDemoVorkanSight),
                          OvPackAttribute::Float("m_fAlertLevel3SightDistance", kDemoVorkanDanger),
                          OvPackAttribute::Float("m_fAlertLevel2Sight_WarmUp", kDemoVorkanDangerWarmUp),
                          OvPackAttribute::Float("m_fAlertLevel3Sight_WarmUp", kDemoVorkanDangerWarmUp),
                          OvPackAttribute::Float("m_fAlertLevel2HearingDistance", kDemoVorkanHearing),
                          OvPackAttribute::Float("m_fAlertLevel3HearingDistance", kDemoVorkanHearing * 0.5f)};
    rWriter.AddHeader(actor);
    return true;
}

std::string OvDemoVorkanEntries()
{
    // The image's instance, found by its name, takes its own settings: the
    // colour (1, "Orange") and the patrol's pause and look-round at each point.
    const std::string name = kDemoVorkanActorName;
    return "<I-OAGM-VKDS><OvNodeName>" + name + ":0</OvNodeName><OvParent>OETM-OSEN:" + kDemoVorkanName +
           ":0</OvParent><OvDefNodeName>" + name + "</OvDefNodeName><Starwake_SgVorkanActorNode>"
           "<Patrol_Pause_Time>1.5</Patrol_Pause_Time><Patrol_Pause_Angle>90</Patrol_Pause_Angle>"
           "<VorkanColour>1</VorkanColour></Starwake_SgVorkanActorNode></I-OAGM-VKDS>";
}

bool OvDemoWriteVorkanSounds(const std::string& rootFolder, std::string& rError)
{
    // Per group (walk, dome, torso) a pitch: a rising chirp to start, a loop of
    // whole cycles (one second, whole hertz) so it repeats without a click, and
    // a falling thud to stop.
    const float afPitch[3] = {70.0f, 180.0f, 120.0f};
    for (size_t uiGroup = 0; uiGroup < 3; ++uiGroup)
    {
        const float f = afPitch[uiGroup];
        const std::vector<int16_t> tones[3] = {
            OvPackTone(kSoundRate / 4, kSoundRate, {{f * 2.0f, 0.2f}, {f * 3.0f, 0.1f}}, 0.02f, 0.08f),
            OvPackTone(kSoundRate, kSoundRate, {{f, 0.15f}, {f * 2.0f, 0.06f}, {f * 4.0f + 3.0f, 0.03f}}, 0.0f, 0.0f),
            OvPackTone(kSoundRate / 3, kSoundRate, {{f * 0.5f, 0.3f}, {f, 0.1f}}, 0.005f, 0.06f)};
        for (size_t uiKind = 0; uiKind < 3; ++uiKind)
            if (!OvPackWriteWavFile(rootFolder + "/" + SoundFile(kDemoVorkanSounds[uiGroup * 3 + uiKind]), 1, kSoundRate,
                                    tones[uiKind], rError))
                return false;
    }
    return true;
}
