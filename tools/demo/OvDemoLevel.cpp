#include "tools/demo/OvDemoLevel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/OvDefTransformNode.h"
#include "physics/OvDefCollisionRecords.h"
#include "render/light/OvLightRecords.h"
#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoEffects.h"
#include "tools/demo/OvDemoFountain.h"
#include "tools/demo/OvDemoMdlParticles.h"
#include "tools/demo/OvDemoMeshes.h"
#include "tools/demo/OvDemoMiniGames.h"
#include "tools/demo/OvDemoObjectives.h"
#include "tools/demo/OvDemoSkarn.h"
#include "tools/demo/OvDemoSkarnthrall.h"
#include "tools/demo/OvDemoTracers.h"
#include "tools/demo/OvDemoVorkan.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackAnim.h"
#include "tools/pack/OvPackAudioHeaders.h"
#include "tools/pack/OvPackCollisionDefs.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackLights.h"
#include "tools/pack/OvPackNavMesh.h"
#include "tools/pack/OvPackPlsVolumes.h"
#include "tools/pack/OvPackViewEntities.h"
#include "tools/pack/OvPackWav.h"
#include "tools/pack/OvPackWorldHeaders.h"

namespace fs = std::filesystem;

namespace
{
// The sounds' rate (Hz), and their file names as the level names them.
constexpr uint32_t kSoundRate = 22050;
constexpr const char* kAmbienceFile = "Data/Episode_1/Audio/Demo_Hum.wav";
constexpr const char* kChimeFile = "Data/Episode_1/Audio/Demo_Chime.wav";
// The wheel's one rig channel, as the rig and its stream name it.
constexpr const char* kWheelChannel = "Wheel";
constexpr const char* kSpeechChannel = "Speech";

struct Vec3
{
    float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

OvRGBA Shade(OvRGBA c, float f)
{
    auto k = [f](uint8_t v) { return uint8_t(float(v) * f + 0.5f); };
    return OvRGBA(k(c.r), k(c.g), k(c.b), c.a);
}

// Appends a quad facing along its normal: centre c, half axes u and v with
// u x v pointing against the normal, so the corners run clockwise as a viewer
// in front of it sees them (the front of a one-sided material).
void AddQuad(OvLevelMesh& rMesh, Vec3 c, Vec3 u, Vec3 v, OvRGBA colour)
{
    const Vec3 aCorners[4] = {c + u + v, c - u + v, c - u - v, c + u - v};
    const float afUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const uint16_t uiFirst = uint16_t(rMesh.m_Vertices.size());
    for (int i = 0; i < 4; ++i)
    {
        OvLevelVertex vertex;
        vertex.x = aCorners[i].x;
        vertex.y = aCorners[i].y;
        vertex.z = aCorners[i].z;
        vertex.m_Colour = colour;
        vertex.u = afUV[i][0];
        vertex.v = afUV[i][1];
        rMesh.m_Vertices.push_back(vertex);
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        rMesh.m_Indices.push_back(uint16_t(uiFirst + i));
}

// A box of half sizes h around c, its faces shaded as if lit from above and the
// camera's side: the top brightest, the sides darker, the bottom darkest.
void AddBox(OvLevelMesh& rMesh, Vec3 c, Vec3 h, OvRGBA colour)
{
    const Vec3 x{h.x, 0, 0}, y{0, h.y, 0}, z{0, 0, h.z};
    AddQuad(rMesh, c + y, x, z, colour);                      // top (+y)
    AddQuad(rMesh, c - y, z, x, Shade(colour, 0.45f));        // bottom (-y)
    AddQuad(rMesh, c - z, x, y, Shade(colour, 0.85f));        // facing the camera (-z)
    AddQuad(rMesh, c + z, y, x, Shade(colour, 0.55f));        // back (+z)
    AddQuad(rMesh, c + x, z, y, Shade(colour, 0.7f));         // +x
    AddQuad(rMesh, c - x, y, z, Shade(colour, 0.65f));        // -x
}

OvPackCollTriangle Triangle(Vec3 a, Vec3 b, Vec3 c)
{
    OvPackCollTriangle t;
    const Vec3 aCorners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        t.m_afVertex[i][0] = aCorners[i].x;
        t.m_afVertex[i][1] = aCorners[i].y;
        t.m_afVertex[i][2] = aCorners[i].z;
    }
    return t;
}

// A figure's body around its entity's origin (feet at y 0, facing +z): legs,
// a torso, arms and a head, with a visor on the face so its facing shows.
OvLevelMesh FigureBody(const char* pcName, const float* pfPosition, OvRGBA suit)
{
    OvLevelMesh body;
    body.m_Name = pcName;
    body.m_iMaterial = 0;
    for (int i = 0; i < 3; ++i)
        body.m_afPosition[i] = pfPosition[i];
    const OvRGBA trousers(50, 55, 80, 255), skin(240, 190, 150, 255);
    const float h = kDemoPlayerHeight;
    AddBox(body, {-0.12f, 0.22f * h, 0}, {0.09f, 0.22f * h, 0.1f}, trousers);   // legs
    AddBox(body, {0.12f, 0.22f * h, 0}, {0.09f, 0.22f * h, 0.1f}, trousers);
    AddBox(body, {0, 0.61f * h, 0}, {0.25f, 0.17f * h, 0.14f}, suit);           // torso
    AddBox(body, {-0.32f, 0.6f * h, 0}, {0.07f, 0.16f * h, 0.08f}, suit);        // arms
    AddBox(body, {0.32f, 0.6f * h, 0}, {0.07f, 0.16f * h, 0.08f}, suit);
    AddBox(body, {0, 0.89f * h, 0}, {0.12f, 0.11f * h, 0.12f}, skin);            // head
    AddBox(body, {0, 0.9f * h, 0.12f}, {0.1f, 0.025f * h, 0.02f}, OvRGBA(30, 30, 30, 255));   // visor
    return body;
}

OvLevelMesh PlayerBody()
{
    return FigureBody(kDemoPlayerName, kDemoPlayerPosition, OvRGBA(40, 120, 230, 255));
}

// The foe: the player's figure in red, facing away from it.
OvLevelMesh FoeBody()
{
    return FigureBody(kDemoFoeName, kDemoFoePosition, OvRGBA(200, 50, 50, 255));
}

// The small box the player can examine, where it stands (its entity at the
// origin, as the other boxes': the interactable focuses on the mesh's centre).
OvLevelMesh ExamineBox()
{
    OvLevelMesh box;
    box.m_Name = kDemoExamineBoxName;
    box.m_iMaterial = 0;
    const float h = kDemoExamineBoxHalf;
    AddBox(box, {kDemoExamineBoxPosition[0], kDemoExamineBoxPosition[1], kDemoExamineBoxPosition[2]}, {h, h, h},
           OvRGBA(230, 200, 60, 255));
    return box;
}

// The card box beside the player's start, its entity at the origin as the
// examine box's.
OvLevelMesh CardBox()
{
    OvLevelMesh box;
    box.m_Name = kDemoCardBoxName;
    box.m_iMaterial = 0;
    const float h = kDemoCardBoxHalf;
    AddBox(box, {kDemoCardBoxPosition[0], kDemoCardBoxPosition[1], kDemoCardBoxPosition[2]}, {h, h, h},
           OvRGBA(170, 80, 220, 255));
    return box;
}

// The wheel's own plaster material with the "Bloom" bit: the wheel is drawn into
// the bloom texture too, so the start-up bloom node gives it a soft halo.
void GiveWheelBloom(OvLevelImageBuilder& rLevel, OvLevelMesh& rWheel)
{
    OvLevelMaterial bloom{"Demo_Mat_Wheel_Bloom", 0, false, false};
    bloom.m_bBloom = true;
    rWheel.m_iMaterial = int32_t(rLevel.m_Materials.size());
    rLevel.m_Materials.push_back(bloom);
}

// The wheel's material also carries the "Accumulate" bit: its sections go into
// the accumulation list, so the act's accumulation node leaves a fading trail
// behind the turning bars.
void GiveWheelAccumulate(OvLevelImageBuilder& rLevel, const OvLevelMesh& rWheel)
{
    rLevel.m_Materials[size_t(rWheel.m_iMaterial)].m_bAccumulate = true;
}

// The accumulation node and its switch: an instant event in the scene whose
// message ("BASEIN" "ENABLE_ACTIVERENDER" to its children) switches on the
// accumulation node below it, which its definition makes with its rendering
// off. The intro script triggers the event when the act starts.
void AddAccumulate(OvImageWriter& rWriter, uint32_t uiScene)
{
    OvPackHeader event;
    event.m_cDefClassId = OvMakeClassId("OEvD");
    event.m_Name = kDemoAccumulateSwitchName;
    event.m_iParentIndex = int32_t(uiScene);
    event.m_Attributes = {OvPackAttribute::Int("MessageDestination", 2),   // its children
                          OvPackAttribute::Text("MessageId", "BASEIN"),
                          OvPackAttribute::Text("MessageParams", "ENABLE_ACTIVERENDER")};
    const uint32_t uiEvent = rWriter.AddHeader(event);
    OvPackHeader accumulate;
    accumulate.m_cDefClassId = OvMakeClassId("OACD");
    accumulate.m_Name = kDemoAccumulateName;
    accumulate.m_iParentIndex = int32_t(uiEvent);
    rWriter.AddHeader(accumulate);
}

// A bloom filter in the scene: it adds what is brighter than its threshold to
// the bloom texture as well (a plain definition behind a generic chunk header).
void AddBloomFilter(OvImageWriter& rWriter, uint32_t uiScene)
{
    OvPackHeader header;
    header.m_cDefClassId = OvMakeClassId("OXBF");
    header.m_Name = kDemoBloomFilterName;
    header.m_iParentIndex = int32_t(uiScene);
    rWriter.AddHeader(header);
}

// A rotation about the z axis (towards the camera) by a degrees.
OvQuaternion AboutZ(float a)
{
    const float h = a * 3.14159265f / 360.0f;
    return OvQuaternion(0.0f, 0.0f, std::sin(h), std::cos(h));
}

// A channel's constant parts: no turn, unit scale, no offset.
void AddRestingCurves(OvPackAnimChannel& rChannel)
{
    for (uint16_t uiWord : {4, 5, 6})
        rChannel.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 1.0f}}));
    for (uint16_t uiWord : {8, 9, 10})
        rChannel.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 0.0f}}));
}

// A sound under a rig, bound to its first channel, which starts it when the
// channel's trigger value rises. At full level anywhere in the room (its far
// corner is under 25 m from the wheel), so it rings out over the hum.
void AddChannelSound(OvImageWriter& rWriter, const char* pcName, const char* pcFile, uint32_t uiRig)
{
    OvDefAudioHeaderRecord record = OvPackDefaultAudioHeaderRecord();
    record.m_iAnimatorChannel = 0;
    OvPackHeader header = OvPackAudioHeader(
        pcName, record,
        {OvPackAttribute::Text("AudioFilename", pcFile, 19), OvPackAttribute::Int("Category", 2),
         OvPackAttribute::Float("MinRadius", 25.0f), OvPackAttribute::Float("MaxRadius", 80.0f),
         OvPackAttribute::Int("m_uiFlags", 0x10 | 0x20)});   // Play3D, Attenuate3D
    header.m_iParentIndex = int32_t(uiRig);
    rWriter.AddHeader(header);
}

// The speech at the wheel, on an animator of its own: a stream that plays once
// raises its channel's trigger value for a second at kDemoSpeechAt, which starts
// the speech bound to it. So the line is said once, after the intro (said at
// every turn of the wheel, it was hardly ever off the screen). Its "SID_" file
// names speech id 1. Acts 2 and 3 have a cue each that waits for their intro
// script's trigger ("Demo_Speech_Cue2", "Demo_Speech_Cue3").
bool AddSpeechCue(OvImageWriter& rWriter, const OvMatrix44& at, uint32_t uiScene, int32_t iAct, std::string& rError)
{
    const std::string suffix = iAct == 1 ? std::string() : std::to_string(iAct);
    OvPackRigInput rig;
    rig.m_Name = "Demo_Speech_Rig" + suffix;
    rig.m_LocalToWorld = at;
    OvPackRigChannel channel;
    channel.m_Name = kSpeechChannel;
    rig.m_Channels.push_back(channel);
    uint32_t uiRig = 0;
    if (!OvPackAddRig(rWriter, rig, &uiRig, rError))
        return false;
    rWriter.m_Headers[uiRig].m_iParentIndex = int32_t(uiScene);

    OvPackAnimStreamInput stream;
    stream.m_Name = "Demo_Speech_Cue" + suffix;
    stream.m_fEndTime = kDemoSpeechAt + 1.0f;
    stream.m_fDuration = stream.m_fEndTime;
    stream.m_uiFlags = iAct == 1 ? 2 : 0;   // act 1's plays by itself (AutoPlay), not looped
    stream.m_ChannelNames = {kSpeechChannel};
    OvPackAnimChannel cue;
    cue.AddRotation({0.0f}, {AboutZ(0.0f)});
    AddRestingCurves(cue);
    cue.m_Curves.push_back(
        OvPackAnimCurve::FromPairs(15, {{0.0f, 0.0f}, {kDemoSpeechAt, 1.0f}, {kDemoSpeechAt + 1.0f, 0.0f}}, true));
    stream.m_Channels.push_back(cue);
    uint32_t uiStream = 0;
    if (!OvPackAddAnimStream(rWriter, stream, &uiStream, rError))
        return false;
    rWriter.m_Headers[uiStream].m_iParentIndex = int32_t(uiRig);

    AddChannelSound(rWriter, iAct == 1 ? kDemoSpeechName : ("Demo_Speech" + suffix).c_str(),
                    iAct == 1 ? kDemoSpeechFile : kDemoLaterSpeechFiles[iAct - 2], uiRig);
    return true;
}

bool AddSpeech(OvImageWriter& rWriter, const OvMatrix44& at, uint32_t uiScene, std::string& rError)
{
    for (int32_t iAct = 1; iAct <= kDemoActCount; ++iAct)
        if (!AddSpeechCue(rWriter, at, uiScene, iAct, rError))
            return false;
    return true;
}

// The wheel's animator: a rig of one channel placed above the back wall, the
// wheel entity on that channel, a looped stream that turns the channel once round
// in kDemoWheelSeconds and raises its trigger value for the first second of each
// turn, and a chime bound to the channel, which that pulse starts.
bool AddWheel(OvImageWriter& rWriter, const OvLevelImageBuilder& level, uint32_t uiScene, std::string& rError)
{
    OvPackRigInput rig;
    rig.m_Name = "Demo_Wheel_Rig";
    rig.m_LocalToWorld.SetTranslation(
        OvVector3(kDemoWheelPosition[0], kDemoWheelPosition[1], kDemoWheelPosition[2]));
    OvPackRigChannel channel;
    channel.m_Name = kWheelChannel;
    rig.m_Channels.push_back(channel);
    uint32_t uiRig = 0;
    if (!OvPackAddRig(rWriter, rig, &uiRig, rError))
        return false;
    rWriter.m_Headers[uiRig].m_iParentIndex = int32_t(uiScene);
    for (size_t i = 0; i < level.m_Meshes.size(); ++i)
        if (level.m_Meshes[i].m_Name == kDemoWheelName)
            rWriter.m_Headers[level.m_EntityChunks[i]].m_iParentIndex = int32_t(uiRig);

    OvPackAnimStreamInput stream;
    stream.m_Name = "Demo_Wheel_Turn";
    stream.m_fEndTime = kDemoWheelSeconds;
    stream.m_fDuration = kDemoWheelSeconds;
    stream.m_uiFlags = 3;   // PlayLooped, AutoPlay
    stream.m_ChannelNames = {kWheelChannel};
    OvPackAnimChannel turn;
    std::vector<float> times;
    std::vector<OvQuaternion> rotations;
    for (int k = 0; k <= 4; ++k)
    {
        times.push_back(kDemoWheelSeconds * float(k) / 4.0f);
        rotations.push_back(AboutZ(90.0f * float(k)));
    }
    turn.AddRotation(times, rotations);
    AddRestingCurves(turn);
    // The trigger word: 1 for the first second of a turn, then 0.
    turn.m_Curves.push_back(OvPackAnimCurve::FromPairs(15, {{0.0f, 1.0f}, {1.0f, 0.0f}}, true));
    stream.m_Channels.push_back(turn);
    uint32_t uiStream = 0;
    if (!OvPackAddAnimStream(rWriter, stream, &uiStream, rError))
        return false;
    rWriter.m_Headers[uiStream].m_iParentIndex = int32_t(uiRig);

    AddChannelSound(rWriter, kDemoChimeName, kChimeFile, uiRig);

    return AddSpeech(rWriter, rig.m_LocalToWorld, uiScene, rError);
}

// The header of a definition of the class under the parent chunk.
OvPackHeader Header(OvClassId cClassId, const std::string& name, int32_t iParent)
{
    OvPackHeader header;
    header.m_cDefClassId = cClassId;
    header.m_Name = name;
    header.m_iParentIndex = iParent;
    return header;
}

// The player's actor on the body's entity: an animation controller first (the
// actor finds it below its parent when it binds), then the human-controlled
// actor, which starts under player control, and under it the third-person input
// control with its default bindings.
void AddPlayer(OvImageWriter& rWriter, const OvLevelImageBuilder& level)
{
    const int32_t iBody = OvDemoEntityChunkOf(level, kDemoPlayerName);
    rWriter.AddHeader(Header(OvMakeClassId("OATD"), std::string(kDemoPlayerName) + "_Controller", iBody));
    OvPackHeader actor = Header(OvMakeClassId("OARD"), kDemoPlayerActorName, iBody);
    actor.m_Tag = kDemoPlayerTag;   // the player's item wheel
    actor.m_bHasTag = true;
    actor.m_Attributes = {OvPackAttribute::Int("m_ActorType", 0),                 // HumanControlled
                          OvPackAttribute::Int("StartUp_Behaviour", 0, 6),        // HUMANCONTROL
                          OvPackAttribute::Float("MaxSpeedMps", kDemoPlayerMaxSpeed),
                          // A walk that answers the keys: at walking speed about 0.4 s after
                          // the press, stopped within about 0.4 m of the release.
                          OvPackAttribute::Float("AccellerationStrength", kDemoPlayerAccelerationStrength),
                          OvPackAttribute::Float("DecellerationStrength", kDemoPlayerDecelerationStrength),
                          // Turned to a new way quickly, so a walk that starts backwards
                          // turns before it runs out sideways.
                          OvPackAttribute::Float("TurnSpeed", kDemoPlayerTurnSpeed),
                          OvPackAttribute::Int("TurnOnSpotAnimsEnabled", 0),      // it has no animations
                          OvPackAttribute::Int("AutoTraverseActionsEnabled", 1),  // it climbs the ledge
                          OvPackAttribute::Int("RecieveActorCollision", 1)};      // the foes' bodies stop it
    const int32_t iActor = int32_t(rWriter.AddHeader(actor));
    rWriter.AddHeader(Header(OvMakeClassId("OICD"), kDemoPlayerInputName, iActor));
    // Below the actor, the script its wheel's opening calls.
    OvPackHeader wheel = Header(OvMakeClassId("OSLD"), kDemoWheelScriptName, iActor);
    wheel.m_Attributes = {OvPackAttribute::Text("ScriptFilename", kDemoWheelScriptFile, 19)};
    rWriter.AddHeader(wheel);
}

// The foe's actor on its body's entity: an animation controller first, as the
// player's, then an NPC actor counted as a foe (relationship 1) that waits.
void AddFoe(OvImageWriter& rWriter, const OvLevelImageBuilder& level)
{
    const int32_t iBody = OvDemoEntityChunkOf(level, kDemoFoeName);
    rWriter.AddHeader(Header(OvMakeClassId("OATD"), std::string(kDemoFoeName) + "_Controller", iBody));
    OvPackHeader actor = Header(OvMakeClassId("OARD"), kDemoFoeActorName, iBody);
    actor.m_Attributes = {OvPackAttribute::Int("m_uiRelationshipToHumanPlayer", 1),   // Foe
                          OvPackAttribute::Int("m_ActorType", 1),                     // NPC
                          OvPackAttribute::Int("StartUp_Behaviour", 10, 6),           // WAIT
                          OvPackAttribute::Int("TurnOnSpotAnimsEnabled", 0),
                          OvPackAttribute::Int("GiveActorCollision", 1)};             // solid to the player
    rWriter.AddHeader(actor);
}

// The interactable on the examine box's entity: "EXAMINE", with the default reach,
// and below it the script its interaction message calls.
void AddExamineInteractable(OvImageWriter& rWriter, const OvLevelImageBuilder& level)
{
    OvPackHeader header =
        Header(OvMakeClassId("OIAD"), kDemoExamineName, OvDemoEntityChunkOf(level, kDemoExamineBoxName));
    header.m_Attributes = {OvPackAttribute::Int("Interact_Type", 1)};
    const uint32_t uiInteractable = rWriter.AddHeader(header);
    OvPackHeader script = Header(OvMakeClassId("OSLD"), kDemoExamineScriptName, int32_t(uiInteractable));
    script.m_Attributes = {OvPackAttribute::Text("ScriptFilename", kDemoExamineScriptFile, 19)};
    rWriter.AddHeader(script);
}

// The intro script's definition, whose instance stands in the scene.
void AddIntroScript(OvImageWriter& rWriter, uint32_t uiScene)
{
    OvPackHeader header;
    header.m_cDefClassId = OvMakeClassId("OSLD");
    header.m_Name = kDemoIntroScriptName;
    header.m_iParentIndex = int32_t(uiScene);
    header.m_Attributes = {OvPackAttribute::Text("ScriptFilename", kDemoIntroScriptFile, 19)};
    rWriter.AddHeader(header);
}

// The ambience: a looped hum placed in the scene, which starts with the act.
void AddAmbience(OvImageWriter& rWriter, uint32_t uiScene)
{
    OvPackHeader header = OvPackAudioHeader(
        kDemoAmbienceName, OvPackDefaultAudioHeaderRecord(),
        {OvPackAttribute::Text("AudioFilename", kAmbienceFile, 19), OvPackAttribute::Int("Category", 4),
         OvPackAttribute::Float("Volume", 0.3f), OvPackAttribute::Int("m_uiFlags", 0x40)});   // PlayLooped, in the background
    header.m_iParentIndex = int32_t(uiScene);
    rWriter.AddHeader(header);
}

// The baked light-sample volumes (see OvDemoEpisode.h), each one cell whose eight
// corners hold the same sample. The glow comes first, so it wins where both hold.
void AddLightSampleVolumes(OvImageWriter& rWriter)
{
    struct Volume
    {
        const char* m_pcName;
        float m_afMin[3];
        float m_afMax[3];
        float m_fGreen;
    };
    const Volume volumes[] = {
        {kDemoGlowVolumeName, {kDemoGlowMin[0], kDemoGlowMin[1], kDemoGlowMin[2]},
         {kDemoGlowMax[0], kDemoGlowMax[1], kDemoGlowMax[2]}, kDemoGlowGreen},
        {kDemoRoomVolumeName, {-12.0f, kDemoFloorHeight - 4.0f, -2.0f}, {12.0f, kDemoFloorHeight + 12.0f, 22.0f}, 0.0f},
    };
    for (const Volume& v : volumes)
    {
        const float afSize[3] = {v.m_afMax[0] - v.m_afMin[0], v.m_afMax[1] - v.m_afMin[1], v.m_afMax[2] - v.m_afMin[2]};
        const float fGreen = v.m_fGreen;
        // The SH constant term c0 is values 0-3 (red, green, blue, fourth).
        const OvPackPlsVolume baked =
            OvPackBakePlsVolume(1, 1, 1, [fGreen](uint32_t, uint32_t, uint32_t, uint32_t, OvPlsSampleRecord& rSample) {
                rSample.m_afValues[1] = fGreen;
            });
        const int32_t iBlock = int32_t(rWriter.AddDataBlock(OvPackPlsVolumeResource(baked)));
        rWriter.AddHeader(OvPackPlsVolumeHeader(
            v.m_pcName, OvPackPlsVolumeHeaderRecord({v.m_afMin[0], v.m_afMin[1], v.m_afMin[2]},
                                                    {afSize[0], afSize[1], afSize[2]}, 1, 1, 1),
            iBlock));
    }
}

// A rectangle of floor at height y over x0..x1, z0..z1, facing +y.
void AddFloorCell(std::vector<OvPackCollTriangle>& rOut, float y, float x0, float x1, float z0, float z1)
{
    const Vec3 a{x0, y, z0}, b{x0, y, z1}, c{x1, y, z1}, d{x1, y, z0};
    rOut.push_back(Triangle(a, b, c));
    rOut.push_back(Triangle(a, c, d));
}

// An upright face over the floor edge from e0 to e1, fTop high, facing along
// the level normal n: the side the actor is pushed back to.
void AddUprightFace(std::vector<OvPackCollTriangle>& rOut, Vec3 e0, Vec3 e1, float fTop, Vec3 n)
{
    const Vec3 up{0, fTop, 0};
    Vec3 a = e0, b = e1, c = e1 + up, d = e0 + up;
    // (b - a) x (c - a) is the face's normal as the mesh writer computes it.
    const Vec3 u = b - a, v = c - a;
    const Vec3 normal{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    if (normal.x * n.x + normal.y * n.y + normal.z * n.z < 0.0f)
    {
        std::swap(a, b);
        std::swap(c, d);
    }
    rOut.push_back(Triangle(a, b, c));
    rOut.push_back(Triangle(a, c, d));
}

// The navigation mesh: the floor inside the walls with a hole under each
// pillar and terminal box, and upright faces where the player must stop - the
// room's four sides (the front one unseen, where the floor ends) facing in and
// the sides of each pillar and terminal box facing out. Steep faces push an
// actor's collision body back, the floor holds it up. The ledge's footprint is
// its top, a metre up, and its open sides carry the climbable surface: the
// player's wall probe finds the flag there, and its drop probe finds it below
// the top's edge.
OvPackNavMeshInput DemoNavMesh()
{
    OvPackNavMeshInput nav;
    nav.m_Mesh.m_Name = kDemoNavMeshName;
    std::vector<OvPackCollTriangle>& rTriangles = nav.m_Mesh.m_Triangles;
    const float y = kDemoFloorHeight;
    // What stands on the floor: a footprint (centre and half sizes along x and z)
    // and a height; a walkable one (the ledge) has its top in the mesh and
    // climbable sides.
    struct Solid
    {
        float m_afCentre[2];
        float m_afHalf[2];
        float m_fHeight;
        bool m_bWalkable;
    };
    std::vector<Solid> solids;
    for (const OvDemoPillar& pillar : OvDemoPillars())
        solids.push_back({{pillar.m_afCentre[0], pillar.m_afCentre[1]}, {kDemoPillarHalf, kDemoPillarHalf},
                          kDemoPillarHeight, false});
    for (const OvDemoTerminal& terminal : OvDemoTerminals())
        solids.push_back({{terminal.m_afPosition[0], terminal.m_afPosition[1]},
                          {kDemoTerminalHalf, kDemoTerminalHalf}, 2.0f * kDemoTerminalHalf, false});
    solids.push_back({{kDemoLedgeCentre[0], kDemoLedgeCentre[1]}, {kDemoLedgeHalf[0], kDemoLedgeHalf[1]},
                      kDemoLedgeHeight, true});
    // The one material: the climbable surface, on the walkable solids' sides;
    // they hide what stands behind them from the camera as every other face does.
    nav.m_Mesh.m_Materials = {{"Demo_Surface_Climbable", kDemoClimbableSurface | kDemoCameraSurface, 0}};
    // Cells split at every solid's edge, so each solid covers whole cells.
    std::vector<float> xs = {kDemoRoomMin[0], kDemoRoomMax[0]}, zs = {kDemoRoomMin[1], kDemoRoomMax[1]};
    for (const Solid& solid : solids)
    {
        xs.push_back(solid.m_afCentre[0] - solid.m_afHalf[0]);
        xs.push_back(solid.m_afCentre[0] + solid.m_afHalf[0]);
        zs.push_back(solid.m_afCentre[1] - solid.m_afHalf[1]);
        zs.push_back(solid.m_afCentre[1] + solid.m_afHalf[1]);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(zs.begin(), zs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < zs.size(); ++j)
        {
            const float cx = (xs[i] + xs[i + 1]) * 0.5f, cz = (zs[j] + zs[j + 1]) * 0.5f;
            const Solid* pOver = nullptr;
            for (const Solid& solid : solids)
                if (std::abs(cx - solid.m_afCentre[0]) < solid.m_afHalf[0] &&
                    std::abs(cz - solid.m_afCentre[1]) < solid.m_afHalf[1])
                    pOver = &solid;
            if (!pOver)
                AddFloorCell(rTriangles, y, xs[i], xs[i + 1], zs[j], zs[j + 1]);
            else if (pOver->m_bWalkable)
                AddFloorCell(rTriangles, y + pOver->m_fHeight, xs[i], xs[i + 1], zs[j], zs[j + 1]);
        }
    const float x0 = kDemoRoomMin[0], x1 = kDemoRoomMax[0], z0 = kDemoRoomMin[1], z1 = kDemoRoomMax[1];
    AddUprightFace(rTriangles, {x0, y, z1}, {x1, y, z1}, kDemoWallHeight, {0, 0, -1});   // back
    AddUprightFace(rTriangles, {x0, y, z0}, {x1, y, z0}, kDemoWallHeight, {0, 0, 1});    // front
    AddUprightFace(rTriangles, {x0, y, z0}, {x0, y, z1}, kDemoWallHeight, {1, 0, 0});    // left
    AddUprightFace(rTriangles, {x1, y, z0}, {x1, y, z1}, kDemoWallHeight, {-1, 0, 0});   // right
    for (const Solid& solid : solids)
    {
        const size_t uiFirst = rTriangles.size();
        const float px0 = solid.m_afCentre[0] - solid.m_afHalf[0], px1 = solid.m_afCentre[0] + solid.m_afHalf[0];
        const float pz0 = solid.m_afCentre[1] - solid.m_afHalf[1], pz1 = solid.m_afCentre[1] + solid.m_afHalf[1];
        AddUprightFace(rTriangles, {px0, y, pz0}, {px1, y, pz0}, solid.m_fHeight, {0, 0, -1});
        AddUprightFace(rTriangles, {px0, y, pz1}, {px1, y, pz1}, solid.m_fHeight, {0, 0, 1});
        AddUprightFace(rTriangles, {px0, y, pz0}, {px0, y, pz1}, solid.m_fHeight, {-1, 0, 0});
        // A side against the room's wall faces nothing.
        if (px1 < x1)
            AddUprightFace(rTriangles, {px1, y, pz0}, {px1, y, pz1}, solid.m_fHeight, {1, 0, 0});
        if (solid.m_bWalkable)
            for (size_t t = uiFirst; t < rTriangles.size(); ++t)
                rTriangles[t].m_iMaterial = 0;
    }
    return nav;
}
}  // namespace

const std::vector<OvDemoPillar>& OvDemoPillars()
{
    // Either side of the stack, and one near the back wall.
    static const std::vector<OvDemoPillar> s_Pillars = {
        {"Demo_Pillar_Teal", {3.5f, 13.0f}, OvRGBA(40, 170, 160, 255)},
        {"Demo_Pillar_Gold", {-3.5f, 13.0f}, OvRGBA(235, 190, 40, 255)},
        {"Demo_Pillar_Violet", {5.5f, 16.0f}, OvRGBA(140, 80, 200, 255)},
    };
    return s_Pillars;
}

const std::vector<OvDemoBox>& OvDemoBoxes()
{
    // Each a metre above where it comes to rest, so that it drops straight
    // onto the floor and stays: dropped from higher, a box landed on an edge
    // and tumbled away, the blue one up to the keypad-lights walk (x -3). At
    // rest the blue one's face stands 1.5 m from that walk; the green one
    // stands in front, clear of the view from the start to the room's middle.
    static const std::vector<OvDemoBox> s_Boxes = {
        {"Demo_Box_Red", {1.5f, kDemoFloorHeight + 1.5f, 8.5f}, 0.5f, OvRGBA(220, 50, 40, 255)},
        {"Demo_Box_Green", {0.4f, kDemoFloorHeight + 1.5f, 7.0f}, 0.5f, OvRGBA(60, 190, 70, 255)},
        {"Demo_Box_Blue", {-0.9f, kDemoFloorHeight + 1.5f, 8.5f}, 0.5f, OvRGBA(50, 90, 220, 255)},
    };
    return s_Boxes;
}

const std::vector<OvDemoLight>& OvDemoLights()
{
    static const std::vector<OvDemoLight> s_Lights = {
        {"Demo_Light_Warm", {-4.0f, kDemoFloorHeight + 2.5f, 8.0f}, {0.8f, 0.45f, 0.15f}, 16.0f},
        {"Demo_Light_Cool", {5.0f, kDemoFloorHeight + 2.5f, 14.0f}, {0.15f, 0.3f, 0.75f}, 16.0f},
    };
    return s_Lights;
}

// The level: floor tiles, walls, pillars and the boxes, with their materials.
OvLevelImageBuilder OvDemoBuildLevel()
{
    OvLevelImageBuilder level;
    level.m_Textures = {{"Demo_Tex_Plaster", 4, 4, false, OvRGBA(236, 232, 220, 255)},
                        {"Demo_Tex_Sandstone", 8, 8, true, OvRGBA(214, 170, 112, 255)},
                        {"Demo_Tex_Mirror", kDemoMirrorSize, kDemoMirrorSize, false, kDemoMirrorColour}};
    // One-sided: each face below runs clockwise towards the side it is seen from.
    level.m_Materials = {{"Demo_Mat_Plaster", 0, false, false},
                         {"Demo_Mat_Sandstone", 1, false, false},
                         {"Demo_Mat_Mirror", 2, false, false}};

    // The floor: tiles of 2 m over the room, in two tones.
    OvLevelMesh floor;
    floor.m_Name = "Demo_Floor";
    floor.m_iMaterial = 1;
    const int iTilesX = int((kDemoRoomMax[0] - kDemoRoomMin[0]) / 2.0f);
    const int iTilesZ = int((kDemoRoomMax[1] - kDemoRoomMin[1]) / 2.0f);
    for (int i = 0; i < iTilesX; ++i)
        for (int j = 0; j < iTilesZ; ++j)
        {
            const OvRGBA tone = (i + j) % 2 ? OvRGBA(255, 255, 255, 255) : OvRGBA(190, 200, 215, 255);
            AddQuad(floor, {kDemoRoomMin[0] + 1.0f + 2.0f * float(i), kDemoFloorHeight, kDemoRoomMin[1] + 1.0f + 2.0f * float(j)},
                    {1, 0, 0}, {0, 0, 1}, tone);
        }
    level.m_Meshes.push_back(floor);

    // Low walls: at the back (facing the camera) and on both sides (facing in).
    OvLevelMesh walls;
    walls.m_Name = "Demo_Walls";
    walls.m_iMaterial = 1;
    const float fWallTop = kDemoFloorHeight + kDemoWallHeight;
    const float fWallMid = (kDemoFloorHeight + fWallTop) * 0.5f;
    const float fWallHalf = (fWallTop - kDemoFloorHeight) * 0.5f;
    const OvRGBA brick(230, 120, 90, 255);
    const float fMidX = (kDemoRoomMin[0] + kDemoRoomMax[0]) * 0.5f, fHalfX = (kDemoRoomMax[0] - kDemoRoomMin[0]) * 0.5f;
    const float fMidZ = (kDemoRoomMin[1] + kDemoRoomMax[1]) * 0.5f, fHalfZ = (kDemoRoomMax[1] - kDemoRoomMin[1]) * 0.5f;
    AddQuad(walls, {fMidX, fWallMid, kDemoRoomMax[1]}, {fHalfX, 0, 0}, {0, fWallHalf, 0}, brick);
    AddQuad(walls, {kDemoRoomMax[0], fWallMid, fMidZ}, {0, fWallHalf, 0}, {0, 0, fHalfZ}, Shade(brick, 0.8f));
    AddQuad(walls, {kDemoRoomMin[0], fWallMid, fMidZ}, {0, 0, fHalfZ}, {0, fWallHalf, 0}, Shade(brick, 0.8f));
    level.m_Meshes.push_back(walls);

    // Pillars either side of the stack.
    for (const OvDemoPillar& p : OvDemoPillars())
    {
        OvLevelMesh pillar;
        pillar.m_Name = p.m_pcName;
        pillar.m_iMaterial = 0;
        const float fHalfHeight = kDemoPillarHeight * 0.5f;
        AddBox(pillar, {p.m_afCentre[0], kDemoFloorHeight + fHalfHeight, p.m_afCentre[1]},
               {kDemoPillarHalf, fHalfHeight, kDemoPillarHalf}, p.m_Colour);
        level.m_Meshes.push_back(pillar);
    }

    // The ledge against the left wall, in a stone grey that stands out from the
    // brick behind it.
    OvLevelMesh ledge;
    ledge.m_Name = kDemoLedgeName;
    ledge.m_iMaterial = 0;
    AddBox(ledge, {kDemoLedgeCentre[0], kDemoFloorHeight + kDemoLedgeHeight * 0.5f, kDemoLedgeCentre[1]},
           {kDemoLedgeHalf[0], kDemoLedgeHeight * 0.5f, kDemoLedgeHalf[1]}, OvRGBA(150, 155, 170, 255));
    level.m_Meshes.push_back(ledge);

    // The wheel: two crossed bars on a hub, facing the camera and turned about the
    // axis towards it by the animator channel that places it (its mesh around the
    // channel's origin).
    OvLevelMesh wheel;
    wheel.m_Name = kDemoWheelName;
    wheel.m_iMaterial = 0;
    wheel.m_iAnimatorChannel = 0;
    wheel.m_uiTransformFlags = OV_DTF_INHERIT_TRANSFORM;   // placed under the animator
    AddBox(wheel, {0, 0, 0}, {kDemoWheelHalfLength, 0.22f, 0.22f}, OvRGBA(245, 120, 30, 255));
    AddBox(wheel, {0, 0, 0}, {0.22f, kDemoWheelHalfLength, 0.22f}, OvRGBA(250, 70, 150, 255));
    AddBox(wheel, {0, 0, -0.1f}, {0.4f, 0.4f, 0.4f}, OvRGBA(250, 250, 250, 255));
    GiveWheelBloom(level, wheel);
    GiveWheelAccumulate(level, wheel);
    level.m_Meshes.push_back(wheel);

    // The mirror's glass on the back wall, and the reflector's template: the
    // glass's size, facing the camera, not placed itself.
    const Vec3 mirrorCentre{kDemoMirrorCentre[0], kDemoMirrorCentre[1], kDemoMirrorCentre[2]};
    const Vec3 mirrorHalfWidth{1.0f, 0, 0}, mirrorHalfHeight{0, 0.6f, 0};
    OvLevelMesh glass;
    glass.m_Name = "Demo_Mirror_Glass";
    glass.m_iMaterial = 2;
    AddQuad(glass, mirrorCentre, mirrorHalfWidth, mirrorHalfHeight, OvRGBA(255, 255, 255, 255));
    // The reflection is drawn with the render target's rows bottom up.
    for (OvLevelVertex& rVertex : glass.m_Vertices)
        rVertex.v = 1.0f - rVertex.v;
    level.m_Meshes.push_back(glass);

    level.m_Meshes.push_back(PlayerBody());
    level.m_Meshes.push_back(ExamineBox());
    level.m_Meshes.push_back(CardBox());
    OvDemoAddTerminalMeshes(level);
    level.m_Meshes.push_back(FoeBody());
    OvDemoAddVorkanMeshes(level);
    OvDemoAddSkarnthrallMeshes(level);
    OvDemoAddSkarnMeshes(level);

    // Each box's mesh is built round its node's origin and the node stands at the
    // box's place in the stack: picking and the edit window's gizmo sit on the box.
    for (const OvDemoBox& box : OvDemoBoxes())
    {
        OvLevelMesh mesh;
        mesh.m_Name = box.m_Name;
        mesh.m_iMaterial = 0;
        AddBox(mesh, {0, 0, 0}, {box.m_fHalf, box.m_fHalf, box.m_fHalf}, box.m_Colour);
        for (int i = 0; i < 3; ++i)
            mesh.m_afPosition[i] = box.m_afCentre[i];
        level.m_Meshes.push_back(mesh);
    }
    // Everything is lit by the runtime lights, and all but the glass is seen in
    // the mirror (render bits 3 and 4: reflection and render-target windows).
    for (OvLevelMesh& rMesh : level.m_Meshes)
    {
        rMesh.m_bRuntimeLit = true;
        if (rMesh.m_iMaterial != 2)
            rMesh.m_uiRenderFlags |= 0x18u;
    }
    OvLevelMesh mirrorTemplate;
    mirrorTemplate.m_Name = "Demo_Mirror_Template";
    mirrorTemplate.m_iMaterial = 2;
    mirrorTemplate.m_bPlaced = false;
    mirrorTemplate.m_bNormals = true;
    mirrorTemplate.m_afNormal[2] = -1.0f;
    AddQuad(mirrorTemplate, {0, 0, 0}, mirrorHalfWidth, mirrorHalfHeight, OvRGBA(255, 255, 255, 255));
    level.m_Meshes.push_back(mirrorTemplate);
    OvLevelView mirror;
    mirror.m_Name = kDemoMirrorName;
    mirror.m_iMesh = int32_t(level.m_Meshes.size() - 1);
    for (int i = 0; i < 3; ++i)
        mirror.m_afPosition[i] = kDemoMirrorCentre[i];
    mirror.m_uiWord = OvPackReflectorFlags(false, 2, 0);
    level.m_Views.push_back(mirror);
    OvAddDemoFountainMaterial(level);
    OvAddDemoTracerMaterial(level);
    OvAddDemoFlareMaterial(level);
    OvAddDemoMdlSmokeMaterial(level);
    for (OvLevelMaterial& rMaterial : level.m_Materials)
        rMaterial.m_uiShaderCode = kDemoLevelShaderCode;
    return level;
}

// The lights, in the scene. Their radii reach every entity of the level: the
// entity program reads both lights' registers, which a draw with fewer lights
// chosen would leave as the draw before set them.
void OvDemoAddLights(OvImageWriter& rWriter, uint32_t uiScene)
{
    for (const OvDemoLight& light : OvDemoLights())
    {
        OvDefLightHeaderRecord record =
            OvPackLightRecordAt(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_ALLOW_RUNTIME_AREA,
                                light.m_afPosition[0], light.m_afPosition[1], light.m_afPosition[2]);
        for (int c = 0; c < 3; ++c)
            record.m_afColour[c] = light.m_afColour[c];
        record.m_fRadius = light.m_fRadius;
        OvPackHeader header = OvPackLightHeader(light.m_pcName, record);
        header.m_iParentIndex = int32_t(uiScene);
        rWriter.AddHeader(header);
    }
}

// The level image: a scene holding every entity; the floor carries its static
// collision mesh, each box a moving box body fitted to its own collision mesh.
bool OvDemoBuildActImage(OvImageWriter& rWriter, std::string& rError)
{
    OvDefSceneHeaderRecord scene{};
    scene.m_Base.m_cClassId = OvMakeClassId("OSDH");
    scene.m_Base.m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
    scene.m_Base.m_uiMask = 1023;
    const uint32_t uiScene = rWriter.AddHeader(OvPackSceneHeader("Demo_Scene", scene));

    OvLevelImageBuilder level = OvDemoBuildLevel();
    if (!level.Build(rWriter))
    {
        rError = level.GetError();
        return false;
    }
    for (uint32_t uiEntity : level.m_EntityChunks)
        rWriter.m_Headers[uiEntity].m_iParentIndex = int32_t(uiScene);
    for (uint32_t uiView : level.m_ViewChunks)
        rWriter.m_Headers[uiView].m_iParentIndex = int32_t(uiScene);

    // The collision chunk of the floor's entity (chunk 0 of the meshes).
    OvPackCollisionChunkInput floor;
    floor.m_Mesh.m_Name = "Demo_Floor_Collision";
    const float y = kDemoFloorHeight;
    const Vec3 a{kDemoRoomMin[0], y, kDemoRoomMin[1]}, b{kDemoRoomMin[0], y, kDemoRoomMax[1]},
        c{kDemoRoomMax[0], y, kDemoRoomMax[1]}, d{kDemoRoomMax[0], y, kDemoRoomMin[1]};
    // Wound so that the normals face +y.
    floor.m_Mesh.m_Triangles = {Triangle(a, b, c), Triangle(a, c, d)};
    uint32_t uiHeader = 0;
    if (!OvPackAddCollisionChunk(rWriter, floor, &uiHeader, rError))
        return false;
    rWriter.m_Headers[uiHeader].m_iParentIndex = int32_t(level.m_EntityChunks[0]);

    const std::vector<OvDemoBox>& boxes = OvDemoBoxes();
    // The boxes are the last placed meshes (the mirror's template has no chunk).
    const size_t uiFirstBox = level.m_EntityChunks.size() - boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const OvDemoBox& box = boxes[i];
        // Round the node's origin, as the mesh: the body starts where the node stands.
        const Vec3 h{box.m_fHalf, box.m_fHalf, box.m_fHalf};
        const Vec3 lo = Vec3{0, 0, 0} - h, hi = h;
        OvPackCollisionChunkInput body;
        body.m_Mesh.m_Name = box.m_Name + "_Body";
        // Two triangles spanning the box: its root box is the box itself.
        body.m_Mesh.m_Triangles = {Triangle(lo, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}),
                                   Triangle({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, hi)};
        // A moving box of 5 kg, its definition stored whole in the chunk.
        OvPackStoredCollisionDef def;
        def.m_uiShapeKind = OV_COLLISION_SHAPE_BOX;
        def.m_uiDynamic = 1;
        def.m_fMass = kDemoBoxMass;
        body.m_Definition = def;
        if (!OvPackAddCollisionChunk(rWriter, body, &uiHeader, rError))
            return false;
        rWriter.m_Headers[uiHeader].m_iParentIndex = int32_t(level.m_EntityChunks[uiFirstBox + i]);
    }
    // The player's ground and walls, placed in the scene.
    if (!OvPackAddNavMesh(rWriter, DemoNavMesh(), &uiHeader, rError))
        return false;
    rWriter.m_Headers[uiHeader].m_iParentIndex = int32_t(uiScene);
    AddAmbience(rWriter, uiScene);
    OvDemoAddLights(rWriter, uiScene);
    AddLightSampleVolumes(rWriter);
    AddPlayer(rWriter, level);
    AddExamineInteractable(rWriter, level);
    AddFoe(rWriter, level);
    if (!OvDemoAddVorkan(rWriter, level, rError) || !OvDemoAddSkarnthrall(rWriter, level, rError) || !OvDemoAddSkarns(rWriter, level, rError))
        return false;
    AddIntroScript(rWriter, uiScene);
    AddBloomFilter(rWriter, uiScene);
    AddAccumulate(rWriter, uiScene);
    if (!AddWheel(rWriter, level, uiScene, rError))
        return false;
    OvDemoAddCardBox(rWriter, OvDemoEntityChunkOf(level, kDemoCardBoxName));
    OvDemoAddTerminals(rWriter, level, uiScene);
    OvDemoAddMdlParticleSystem(rWriter, level, uiScene);
    return true;
}

// The front end's copy of the room holds no rigs (no foes' rigs, no wheel's
// animator), so a piece placed by a rig's channel would stand at its own origin,
// by the menus' eye: the wheel stands (still) where its rig holds it, and the
// pieces hung on a foe's rig on their bodies, as the act's rigs hold them at rest.
void OvDemoStandRigPiecesInPlace(OvLevelImageBuilder& rLevel)
{
    const auto find = [&](const char* pcName) {
        auto found = std::find_if(rLevel.m_Meshes.begin(), rLevel.m_Meshes.end(),
                                  [&](const OvLevelMesh& mesh) { return mesh.m_Name == pcName; });
        return found == rLevel.m_Meshes.end() ? nullptr : &*found;
    };
    if (OvLevelMesh* pWheel = find(kDemoWheelName))
        std::copy(std::begin(kDemoWheelPosition), std::end(kDemoWheelPosition), std::begin(pWheel->m_afPosition));
    const std::pair<const char*, const char*> aPieces[] = {{kDemoSkarnmiteFrontName, kDemoSkarnmiteName},
                                                           {kDemoVorkanDomeName, kDemoVorkanName}};
    for (const auto& [pcPiece, pcBody] : aPieces)
    {
        OvLevelMesh* pPiece = find(pcPiece);
        const OvLevelMesh* pBody = find(pcBody);
        if (!pPiece || !pBody)
            continue;
        std::copy(std::begin(pBody->m_afPosition), std::end(pBody->m_afPosition), std::begin(pPiece->m_afPosition));
        pPiece->m_fYawDegrees = pBody->m_fYawDegrees;
    }
}

// The sound files: a hum of whole cycles, so that it loops without a click, and
// a short bell-like chime.
bool OvDemoWriteLevelSounds(const fs::path& root, std::string& rError)
{
    const std::vector<int16_t> hum =
        OvPackTone(2 * kSoundRate, kSoundRate, {{110.0f, 0.22f}, {165.0f, 0.12f}, {220.0f, 0.06f}}, 0.0f, 0.0f);
    const std::vector<int16_t> chime = OvPackTone(kSoundRate * 3 / 5, kSoundRate,
                                                  {{880.0f, 0.4f}, {1320.0f, 0.2f}, {2640.0f, 0.08f}}, 0.005f, 0.15f);
    // The speech: a soft murmur over the first part of a turn; its length is the
    // subtitle's hold.
    const std::vector<int16_t> speech = OvPackTone(uint32_t(kSoundRate * kDemoSpeechSeconds), kSoundRate,
                                                   {{196.0f, 0.05f}, {294.0f, 0.03f}}, 0.05f, 0.5f);
    return OvPackWriteWavFile((root / kAmbienceFile).string(), 1, kSoundRate, hum, rError) &&
           OvPackWriteWavFile((root / kChimeFile).string(), 1, kSoundRate, chime, rError) &&
           OvPackWriteWavFile((root / kDemoSpeechFile).string(), 1, kSoundRate, speech, rError) &&
           OvPackWriteWavFile((root / kDemoLaterSpeechFiles[0]).string(), 1, kSoundRate, speech, rError) &&
           OvPackWriteWavFile((root / kDemoLaterSpeechFiles[1]).string(), 1, kSoundRate, speech, rError) &&
           OvDemoWriteVorkanSounds(root.string(), rError);
}
