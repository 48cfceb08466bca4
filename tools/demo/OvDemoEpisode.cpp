#include "tools/demo/OvDemoEpisode.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/OvDefTransformNode.h"
#include "render/light/OvLightRecords.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackAnim.h"
#include "tools/pack/OvPackAudioHeaders.h"
#include "tools/pack/OvPackCollisionDefs.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackLights.h"
#include "tools/pack/OvPackShaderCache.h"
#include "tools/pack/OvPackSfxPrograms.h"
#include "tools/pack/OvPackViewEntities.h"
#include "tools/pack/OvPackWav.h"
#include "tools/pack/OvPackWorldHeaders.h"
#include "tools/pack/OvUiHudPackage.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kWorkspaceFolder = "Data/Episode_1/Workspace";
constexpr const char* kActName = "Episode1_Act1";
constexpr const char* kAudioFolder = "Data/Episode_1/Audio";
// The sounds' rate (Hz), and their file names as the level names them.
constexpr uint32_t kSoundRate = 22050;
constexpr const char* kAmbienceFile = "Data/Episode_1/Audio/Demo_Hum.wav";
constexpr const char* kChimeFile = "Data/Episode_1/Audio/Demo_Chime.wav";
// The wheel's one rig channel, as the rig and its stream name it.
constexpr const char* kWheelChannel = "Wheel";

// The level's programs. Entities: the position through the world x view x
// projection rows the draw stages in registers 1-4; the vertex colour times the
// ambient plus the two chosen lights (colour in registers 10 and 12, position and
// inverse radius in 11 and 13), each fading linearly with the distance from the
// vertex's world position (the world rows in registers 5-8) to nothing at its
// radius; then texture unit 0, and the material's colour multiply and add. 2D
// (the copy to the window): register 0 maps the 2D space to clip space.
#define OV_DEMO_LIGHT_TERM(colour, place)                                                                        \
    "SUB d, " place ", w;\n"                                                                                     \
    "DP3 d.w, d, d;\n"                                                                                          \
    "RSQ d.w, d.w;\n"                                                                                           \
    "RCP d.w, d.w;\n"                                                                                           \
    "MAD f.x, -d.w, " place ".w, k.y;\n"                                                                         \
    "MAX f.x, f.x, k.z;\n"                                                                                      \
    "MAD lit.xyz, " colour ", f.x, lit;\n"
const char* const kEntityVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "PARAM world[4] = { program.env[5..8] };\n"
    "PARAM light0 = program.env[10];\n"
    "PARAM place0 = program.env[11];\n"
    "PARAM light1 = program.env[12];\n"
    "PARAM place1 = program.env[13];\n"
    "PARAM k = { 0.4, 1.0, 0.0, 0.0 };\n"
    "TEMP p, w, d, f, lit;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MUL w, vertex.position.x, world[0];\n"
    "MAD w, vertex.position.y, world[1], w;\n"
    "MAD w, vertex.position.z, world[2], w;\n"
    "MAD w, vertex.position.w, world[3], w;\n"
    "MOV lit, k.x;\n"
    OV_DEMO_LIGHT_TERM("light0", "place0")
    OV_DEMO_LIGHT_TERM("light1", "place1")
    "MUL result.color.xyz, vertex.color, lit;\n"
    "MOV result.color.w, vertex.color.w;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
#undef OV_DEMO_LIGHT_TERM
const char* const kEntityFragmentProgram =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";
const char* const k2DFragmentProgram =
    "!!ARBfp1.0\n"
    "TEMP R0;\n"
    "TEX R0, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, fragment.color.primary, R0;\n"
    "END\n";
// Every graphics quality the settings can pick names its own cache files.
constexpr uint32_t kQualityLevels = 4;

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

// The player's body around its entity's origin (feet at y 0, facing +z): legs,
// a torso, arms and a head, with a visor on the face so its facing shows.
OvLevelMesh PlayerBody()
{
    OvLevelMesh body;
    body.m_Name = kDemoPlayerName;
    body.m_iMaterial = 0;
    for (int i = 0; i < 3; ++i)
        body.m_afPosition[i] = kDemoPlayerPosition[i];
    const OvRGBA suit(40, 120, 230, 255), trousers(50, 55, 80, 255), skin(240, 190, 150, 255);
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

// The level: floor tiles, walls, pillars and the boxes, with their materials.
OvLevelImageBuilder BuildLevel()
{
    OvLevelImageBuilder level;
    level.m_Textures = {{"Demo_Tex_Plaster", 4, 4, false, OvRGBA(236, 232, 220, 255)},
                        {"Demo_Tex_Sandstone", 8, 8, true, OvRGBA(214, 170, 112, 255)},
                        {"Demo_Tex_Mirror", kDemoMirrorSize, kDemoMirrorSize, false, kDemoMirrorColour}};
    // One-sided: each face below runs clockwise towards the side it is seen from.
    level.m_Materials = {{"Demo_Mat_Plaster", 0, false, false},
                         {"Demo_Mat_Sandstone", 1, false, false},
                         {"Demo_Mat_Mirror", 2, false, false}};

    // The floor: 8 x 8 tiles of 2 m over x -8..8, z 2..18, in two tones.
    OvLevelMesh floor;
    floor.m_Name = "Demo_Floor";
    floor.m_iMaterial = 1;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
        {
            const OvRGBA tone = (i + j) % 2 ? OvRGBA(255, 255, 255, 255) : OvRGBA(190, 200, 215, 255);
            AddQuad(floor, {-7.0f + 2.0f * float(i), kDemoFloorHeight, 3.0f + 2.0f * float(j)}, {1, 0, 0}, {0, 0, 1},
                    tone);
        }
    level.m_Meshes.push_back(floor);

    // Low walls: at the back (facing the camera) and on both sides (facing in).
    OvLevelMesh walls;
    walls.m_Name = "Demo_Walls";
    walls.m_iMaterial = 1;
    const float fWallTop = kDemoFloorHeight + 1.5f;
    const float fWallMid = (kDemoFloorHeight + fWallTop) * 0.5f;
    const float fWallHalf = (fWallTop - kDemoFloorHeight) * 0.5f;
    const OvRGBA brick(230, 120, 90, 255);
    AddQuad(walls, {0, fWallMid, 18}, {8, 0, 0}, {0, fWallHalf, 0}, brick);
    AddQuad(walls, {8, fWallMid, 10}, {0, fWallHalf, 0}, {0, 0, 8}, Shade(brick, 0.8f));
    AddQuad(walls, {-8, fWallMid, 10}, {0, 0, 8}, {0, fWallHalf, 0}, Shade(brick, 0.8f));
    level.m_Meshes.push_back(walls);

    // Pillars either side of the stack.
    const struct
    {
        const char* m_pcName;
        Vec3 m_Base;
        OvRGBA m_Colour;
    } aPillars[] = {{"Demo_Pillar_Teal", {3.5f, kDemoFloorHeight, 13.0f}, OvRGBA(40, 170, 160, 255)},
                    {"Demo_Pillar_Gold", {-3.5f, kDemoFloorHeight, 13.0f}, OvRGBA(235, 190, 40, 255)},
                    {"Demo_Pillar_Violet", {5.5f, kDemoFloorHeight, 16.0f}, OvRGBA(140, 80, 200, 255)}};
    for (const auto& p : aPillars)
    {
        OvLevelMesh pillar;
        pillar.m_Name = p.m_pcName;
        pillar.m_iMaterial = 0;
        AddBox(pillar, p.m_Base + Vec3{0, 1.25f, 0}, {0.4f, 1.25f, 0.4f}, p.m_Colour);
        level.m_Meshes.push_back(pillar);
    }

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

    for (const OvDemoBox& box : OvDemoBoxes())
    {
        OvLevelMesh mesh;
        mesh.m_Name = box.m_Name;
        mesh.m_iMaterial = 0;
        const Vec3 c{box.m_afCentre[0], box.m_afCentre[1], box.m_afCentre[2]};
        AddBox(mesh, c, {box.m_fHalf, box.m_fHalf, box.m_fHalf}, box.m_Colour);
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
    return level;
}

// A rotation about the z axis (towards the camera) by a degrees.
OvQuaternion AboutZ(float a)
{
    const float h = a * 3.14159265f / 360.0f;
    return OvQuaternion(0.0f, 0.0f, std::sin(h), std::cos(h));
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
    for (uint16_t uiWord : {4, 5, 6})
        turn.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 1.0f}}));
    for (uint16_t uiWord : {8, 9, 10})
        turn.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 0.0f}}));
    // The trigger word: 1 for the first second of a turn, then 0.
    turn.m_Curves.push_back(OvPackAnimCurve::FromPairs(15, {{0.0f, 1.0f}, {1.0f, 0.0f}}, true));
    stream.m_Channels.push_back(turn);
    uint32_t uiStream = 0;
    if (!OvPackAddAnimStream(rWriter, stream, &uiStream, rError))
        return false;
    rWriter.m_Headers[uiStream].m_iParentIndex = int32_t(uiRig);

    OvDefAudioHeaderRecord chime = OvPackDefaultAudioHeaderRecord();
    chime.m_iAnimatorChannel = 0;
    OvPackHeader header = OvPackAudioHeader(
        kDemoChimeName, chime,
        {OvPackAttribute::Text("AudioFilename", kChimeFile, 19), OvPackAttribute::Int("Category", 2),
         OvPackAttribute::Float("MinRadius", 10.0f), OvPackAttribute::Float("MaxRadius", 60.0f),
         OvPackAttribute::Int("m_uiFlags", 0x10 | 0x20)});   // Play3D, Attenuate3D
    header.m_iParentIndex = int32_t(uiRig);
    rWriter.AddHeader(header);
    return true;
}

// The player's actor on the body's entity: an animation controller first (the
// actor finds it below its parent when it binds), then the human-controlled
// actor, which starts under player control, and under it the third-person input
// control with its default bindings.
void AddPlayer(OvImageWriter& rWriter, const OvLevelImageBuilder& level)
{
    int32_t iBody = -1;
    for (size_t i = 0; i < level.m_Meshes.size(); ++i)
        if (level.m_Meshes[i].m_Name == kDemoPlayerName)
            iBody = int32_t(level.m_EntityChunks[i]);
    auto Header = [&](OvClassId cClassId, const std::string& name, int32_t iParent) {
        OvPackHeader header;
        header.m_cDefClassId = cClassId;
        header.m_Name = name;
        header.m_iParentIndex = iParent;
        return header;
    };
    rWriter.AddHeader(Header(OvMakeClassId("OATD"), std::string(kDemoPlayerName) + "_Controller", iBody));
    OvPackHeader actor = Header(OvMakeClassId("OARD"), kDemoPlayerActorName, iBody);
    actor.m_Attributes = {OvPackAttribute::Int("m_ActorType", 0),                 // HumanControlled
                          OvPackAttribute::Int("StartUp_Behaviour", 0, 6),        // HUMANCONTROL
                          OvPackAttribute::Float("MaxSpeedMps", kDemoPlayerMaxSpeed),
                          OvPackAttribute::Int("TurnOnSpotAnimsEnabled", 0)};     // it has no animations
    const int32_t iActor = int32_t(rWriter.AddHeader(actor));
    rWriter.AddHeader(Header(OvMakeClassId("OICD"), kDemoPlayerInputName, iActor));
}

// The interactable on the examine box's entity: "EXAMINE", with the default reach.
void AddExamineInteractable(OvImageWriter& rWriter, const OvLevelImageBuilder& level)
{
    int32_t iBox = -1;
    for (size_t i = 0; i < level.m_Meshes.size(); ++i)
        if (level.m_Meshes[i].m_Name == kDemoExamineBoxName)
            iBox = int32_t(level.m_EntityChunks[i]);
    OvPackHeader header;
    header.m_cDefClassId = OvMakeClassId("OIAD");
    header.m_Name = kDemoExamineName;
    header.m_iParentIndex = iBox;
    header.m_Attributes = {OvPackAttribute::Int("Interact_Type", 1)};
    rWriter.AddHeader(header);
}

// The HUD's package, where the HUD manager asks for it.
bool WriteHudPackage(const fs::path& root, std::string& rError)
{
    return OvWriteUiScreenPackage(OvMakeHudScreenDesc(), (root / "Data/Common/VelaTool/HUD/HUD").string(), rError);
}

// A save node under the player's actor, so a checkpoint takes the actor (and
// the body it moves): its definition and its instance, both the project's.
std::string PlayerSaveEntries()
{
    const std::string actor = std::string(kDemoPlayerActorName) + ":0";   // the image's first instance
    return std::string("<D-OAGM-OSVD><OvNodeName>") + kDemoPlayerSaveName +
           "Def</OvNodeName></D-OAGM-OSVD><I-OAGM-OSVS><OvNodeName>" + kDemoPlayerSaveName +
           "</OvNodeName><OvParent>OAGM-OARS:" + actor + "</OvParent><OvDefNodeName>" + kDemoPlayerSaveName +
           "Def</OvDefNodeName></I-OAGM-OSVS>";
}

// The ambience: a looped hum placed in the scene, which starts with the act.
void AddAmbience(OvImageWriter& rWriter, uint32_t uiScene)
{
    OvPackHeader header = OvPackAudioHeader(
        kDemoAmbienceName, OvPackDefaultAudioHeaderRecord(),
        {OvPackAttribute::Text("AudioFilename", kAmbienceFile, 19), OvPackAttribute::Int("Category", 4),
         OvPackAttribute::Float("Volume", 0.6f), OvPackAttribute::Int("m_uiFlags", 0x40)});   // PlayLooped
    header.m_iParentIndex = int32_t(uiScene);
    rWriter.AddHeader(header);
}

// The lights, in the scene. Their radii reach every entity of the level: the
// entity program reads both lights' registers, which a draw with fewer lights
// chosen would leave as the draw before set them.
void AddLights(OvImageWriter& rWriter, uint32_t uiScene)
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

// The sound files: a hum of whole cycles, so that it loops without a click, and
// a short bell-like chime.
bool WriteSounds(const fs::path& root, std::string& rError)
{
    const std::vector<int16_t> hum =
        OvPackTone(2 * kSoundRate, kSoundRate, {{110.0f, 0.22f}, {165.0f, 0.12f}, {220.0f, 0.06f}}, 0.0f, 0.0f);
    const std::vector<int16_t> chime = OvPackTone(kSoundRate * 3 / 5, kSoundRate,
                                                  {{880.0f, 0.4f}, {1320.0f, 0.2f}, {2640.0f, 0.08f}}, 0.005f, 0.15f);
    return OvPackWriteWavFile((root / kAmbienceFile).string(), 1, kSoundRate, hum, rError) &&
           OvPackWriteWavFile((root / kChimeFile).string(), 1, kSoundRate, chime, rError);
}

// The level image: a scene holding every entity; the floor carries its static
// collision mesh, each box a moving box body fitted to its own collision mesh.
bool BuildImage(OvImageWriter& rWriter, std::string& rError)
{
    OvDefSceneHeaderRecord scene{};
    scene.m_Base.m_cClassId = OvMakeClassId("OSDH");
    scene.m_Base.m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
    scene.m_Base.m_uiMask = 1023;
    const uint32_t uiScene = rWriter.AddHeader(OvPackSceneHeader("Demo_Scene", scene));

    OvLevelImageBuilder level = BuildLevel();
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
    const Vec3 a{-8, y, 2}, b{-8, y, 18}, c{8, y, 18}, d{8, y, 2};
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
        const Vec3 centre{box.m_afCentre[0], box.m_afCentre[1], box.m_afCentre[2]};
        const Vec3 h{box.m_fHalf, box.m_fHalf, box.m_fHalf};
        const Vec3 lo = centre - h, hi = centre + h;
        OvPackCollisionChunkInput body;
        body.m_Mesh.m_Name = box.m_Name + "_Body";
        // Two triangles spanning the box: its root box is the box itself.
        body.m_Mesh.m_Triangles = {Triangle(lo, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}),
                                   Triangle({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, hi)};
        body.m_Attributes = {OvPackAttribute::Int("m_uiShapeKind", 0), OvPackAttribute::Int("m_uiDynamic", 1),
                             OvPackAttribute::Float("m_fMass", 5.0f)};
        if (!OvPackAddCollisionChunk(rWriter, body, &uiHeader, rError))
            return false;
        rWriter.m_Headers[uiHeader].m_iParentIndex = int32_t(level.m_EntityChunks[uiFirstBox + i]);
    }
    AddAmbience(rWriter, uiScene);
    AddLights(rWriter, uiScene);
    AddPlayer(rWriter, level);
    AddExamineInteractable(rWriter, level);
    return AddWheel(rWriter, level, uiScene, rError);
}

// God rays under the warm light, in the scene: a definition and its
// instance, both the project's, tuned so that the shafts lighten the frame
// without washing it out.
std::string GodRaysEntries()
{
    const OvDemoLight& warm = OvDemoLights().front();
    char acEntries[1024];
    const double x = warm.m_afPosition[0] + kDemoGodRaysOffset[0], y = warm.m_afPosition[1] + kDemoGodRaysOffset[1],
                 z = warm.m_afPosition[2] + kDemoGodRaysOffset[2];
    // Attribute values go in a section per class that declares them.
    std::snprintf(acEntries, sizeof(acEntries),
                  "<D-OVSX-OGOF><OvNodeName>%sDef</OvNodeName></D-OVSX-OGOF>"
                  "<I-OVSX-OGOf><OvNodeName>%s</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>"
                  "<OvDefNodeName>%sDef</OvDefNodeName>"
                  "<OvSgTransformNode><TransX>%f</TransX><TransY>%f</TransY><TransZ>%f</TransZ></OvSgTransformNode>"
                  "<OvSgGodRays><Density>0.6</Density><Weight>0.6</Weight><Decay>0.95</Decay>"
                  "<Exposure>0.05</Exposure><BlendCol.r>1.0</BlendCol.r><BlendCol.g>0.8</BlendCol.g>"
                  "<BlendCol.b>0.5</BlendCol.b></OvSgGodRays></I-OVSX-OGOf>",
                  kDemoGodRaysName, kDemoGodRaysName, kDemoGodRaysName, x, y, z);
    return acEntries;
}

// The hand-written pairs of the screen effects the act shows.
bool WriteEffectPrograms(const fs::path& cache, std::string& rError)
{
    for (const OvSfxProgramPair* pPair : {&OvSfxCopyOpaqueProgram(), &OvSfxGodRaysProgram()})
        for (uint32_t uiLevel = 0; uiLevel < kQualityLevels; ++uiLevel)
            if (!WriteShaderCacheFiles(cache.string(), pPair->m_auiKey, uiLevel, 0, pPair->m_pcVertex,
                                       pPair->m_pcFragment, &rError))
                return false;
    return true;
}

bool WriteText(const fs::path& path, const std::string& text, std::string& rError)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
    {
        rError = "cannot write " + path.string();
        return false;
    }
    return true;
}
}  // namespace

const std::vector<OvDemoBox>& OvDemoBoxes()
{
    // A leaning stack in the air, each box beside the one below with a gap, so
    // that each drops straight onto the floor.
    static const std::vector<OvDemoBox> s_Boxes = {
        {"Demo_Box_Red", {1.5f, kDemoFloorHeight + 1.5f, 8.5f}, 0.5f, OvRGBA(220, 50, 40, 255)},
        {"Demo_Box_Green", {0.0f, kDemoFloorHeight + 2.7f, 8.5f}, 0.5f, OvRGBA(60, 190, 70, 255)},
        {"Demo_Box_Blue", {-1.5f, kDemoFloorHeight + 3.9f, 8.5f}, 0.5f, OvRGBA(50, 90, 220, 255)},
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

const std::vector<OvDemoShaderKey>& OvDemoShaderKeys()
{
    // The keys the level's materials (one texture stage, vertex colours) and the
    // window copy's blit material complete on the default window; word 5 of the
    // entity key differs between the game's start-up and a bare window layer
    // (the tests'), so both are written.
    static const std::vector<OvDemoShaderKey> s_Keys = {
        {{0x5000106u, 1, 0, 0, 0, 0x500000u, 1, 0x1101u}, false},
        {{0x5000106u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u}, false},
        {{0x108u, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    return s_Keys;
}

bool OvWriteDemoEpisode(const std::string& rootFolder, std::string* pError)
{
    std::string error;
    auto Fail = [&](const std::string& message) {
        if (pError)
            *pError = message;
        return false;
    };
    const fs::path root(rootFolder);
    const fs::path workspace = root / kWorkspaceFolder;
    const fs::path cache = root / "Data/ShaderCache";
    std::error_code ec;
    fs::create_directories(workspace, ec);
    fs::create_directories(cache, ec);
    fs::create_directories(root / kAudioFolder, ec);
    if (!fs::is_directory(workspace) || !fs::is_directory(cache) || !fs::is_directory(root / kAudioFolder))
        return Fail("cannot make the folders below " + root.string());

    const std::string act = kActName;
    // Names inside the act are relative to the file that names them.
    if (!WriteText(workspace / (act + ".rur"),
                   "<OrvaneKilnWorkspace><D-OPRM-OVPD><OvNodeName>" + act +
                       ".zov</OvNodeName></D-OPRM-OVPD></OrvaneKilnWorkspace>\n",
                   error) ||
        !WriteText(workspace / (act + ".zov"),
                   "<OrvaneKilnProject><D-OFIM-OVDF><OvNodeName>" + act +
                       "_Level.xml</OvNodeName></D-OFIM-OVDF>" + PlayerSaveEntries() + GodRaysEntries() +
                       "</OrvaneKilnProject>\n",
                   error))
        return Fail(error);

    if (!WriteSounds(root, error))
        return Fail("demo sounds: " + error);
    if (!WriteHudPackage(root, error))
        return Fail("demo HUD: " + error);
    OvImageWriter writer;
    if (!BuildImage(writer, error))
        return Fail("demo level: " + error);
    if (!writer.WriteFile((workspace / (act + "_Level.Epc")).string()))
        return Fail("demo level: " + writer.GetError());

    for (const OvDemoShaderKey& key : OvDemoShaderKeys())
        for (uint32_t uiLevel = 0; uiLevel < kQualityLevels; ++uiLevel)
            if (!WriteShaderCacheFiles(cache.string(), key.m_auiWords, uiLevel, 0,
                                       key.m_b2D ? OvSfxFullScreenVertexProgram() : kEntityVertexProgram,
                                       key.m_b2D ? k2DFragmentProgram : kEntityFragmentProgram, &error))
                return Fail(error);
    if (!WriteEffectPrograms(cache, error))
        return Fail(error);
    return true;
}
