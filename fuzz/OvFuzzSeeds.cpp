// ovfuzzseeds <folder>: writes the seed corpus of every fuzz target into
// <folder>/<target>/, made by the project's own writers: definition images from
// the image writer (plain definitions with static and animated attributes and a
// data block, textures of several formats, a collision mesh), packer
// descriptions, project files, the golden test scripts and their binary dumps;
// imported particle systems; circuit boards with their component types,
// objectives files, ECO item and card files, tweaker profiles and speech-id
// tables as short texts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackCollisionMesh.h"
#include "tools/pack/OvPackDescription.h"
#include "tools/pack/OvPackMdlParticles.h"
#include "tools/pack/OvPackTextureHeaders.h"

namespace fs = std::filesystem;

namespace
{
// Opens the file in binary mode, so line ends and zero bytes reach the disk exactly as given. The
// temporary stream is flushed and closed at the end of its statement, and a second run replaces
// files of the same name but leaves others in the folder alone.
void Save(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    // Succeeds quietly when the folder already exists, so callers can save into a corpus in any
    // order without preparing it.
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// One image seeds two corpora, because both the loader target and the dump target take raw image
// bytes; pcAlso names a third folder for a target that wants this particular kind of content. When
// the writer refuses, nothing is saved, its reason goes to stderr and the caller carries on with
// the next seed.
void SaveImage(const fs::path& root, const std::string& name, OvImageWriter& rWriter, const char* pcAlso = nullptr)
{
    std::vector<uint8_t> bytes;
    if (!rWriter.Write(bytes))
    {
        std::fprintf(stderr, "ovfuzzseeds: %s: %s\n", name.c_str(), rWriter.GetError().c_str());
        return;
    }
    // Built from the iterator range rather than from a C string, so the zero bytes inside an image
    // do not cut it short.
    const std::string text(bytes.begin(), bytes.end());
    Save(root / "def_image", name, text);
    Save(root / "image_dump", name, text);
    if (pcAlso)
        Save(root / pcAlso, name, text);
}

// Each text is used twice in main: saved as it stands for the description parser, and, if it
// parses, written out as an image. In the first one, data=rock on the "Rock" header refers to the
// data line labelled rock further down.
const char* const kDescriptions[] = {
    R"(root version=47 loadflags=0x10 tag="Level"
header class=OCHB def=OBDN name="Rock" tag="Stone" data=rock
attr name="m_fScale" float=1.5
attr name="m_fSpin" keys=0,90 times=0,1 loop=2 step=1
attr name="m_Text" type=11 text="hello"
attr name="m_iCount" int=3
header name="Pebble" parent=0
data label=rock class=OqPK size=120 name="RockData"
field offset=96 word=0xABCD
field offset=104 text="pixels"
)",
    "root version=46\nheader name=\"A\"\nheader name=\"B\" parent=0 dataoffset=0\nknob chunkcount=2\n",
    "header name=\"Lamp\"\npoke at=header:0 delta=8 word=7\nreloc flags=0 slot=272 target=336\n",
};

// The circuit's component types, a line "%%BOARD%%", then a board.
const char* const kCircuits[] = {
    "<?xml version=\"1.0\"?>\n<CircuitEditor><ComponentTypes>"
    "<Category><name>Blockade</name><Components><Component><name>wide</name><width>2</width><height>1</height>"
    "<image>wide.tga</image></Component></Components></Category>"
    "<Category><name>LED</name><Components><Component><name>led</name><width>1</width><height>1</height>"
    "<image>led.tga</image><on>led_on.tga</on></Component></Components></Category>"
    "<Category><name>Sensor</name><Components><Component><name>sensor</name><width>1</width><height>1</height>"
    "<image>s.tga</image><idle>Idle</idle><fail>Fail</fail></Component></Components></Category>"
    "<Category><name>Gate</name><Components><Component><name>fuse</name><width>1</width><height>1</height>"
    "<image>f.tga</image><bridgeType>Fuse</bridgeType><anim>Fuse_Vert</anim></Component></Components></Category>"
    "<Category><name>Buzzer</name><Components><Component><name>buzzer</name><width>1</width><height>1</height>"
    "<image>b.tga</image></Component></Components></Category>"
    "</ComponentTypes></CircuitEditor>\n%%BOARD%%\n"
    "Board\n10,8,36\nWIRE_TYPES\n1,2\n*\nWIRES\n0,0,0\n3,,1,,,2\n*\nCOMPONENTS\n5,3,0,3,fuse,1,-1,0,1,0,2\n"
    "1,1,0,2,sensor,0,3\n2,2,1,0,wide\n4,4,0,1,led,2\n6,6,0,4,buzzer,1,3\n*\n",
    "<CircuitEditor/>\n%%BOARD%%\nBoard\r\n18,12,36\r\nWIRES\r\n0,17,11\r\n",
};

// OBJ_A is also the id that the objectives target looks up after loading, so renaming it here
// would turn that lookup into a miss for this seed. OBJ_MAT sits inside OBJ_A to take the reader
// through a nested sub-objective.
const char* const kObjectives[] = {
    "<?xml version=\"1.0\"?><ObjectivesEditor><Objectives>"
    "<Objective><ID>OBJ_A</ID><TitleHash>OBJ_A</TitleHash><DefaultState>ACTIVE</DefaultState>"
    "<Hints><H>Look under the mat</H><H>Twice</H></Hints>"
    "<SubObjectives><Objective><ID>OBJ_MAT</ID><DefaultState>LOCKED</DefaultState></Objective>"
    "</SubObjectives></Objective>"
    "<Objective><ID>OBJ_OTHER</ID><TitleHash>OBJ_OTHER</TitleHash><DefaultState>COMPLETE</DefaultState></Objective>"
    "</Objectives></ObjectivesEditor>",
};

// The two texts differ in their Type element. The target parses every input once for each of its
// two kinds, so each text is also read under the kind it was not written for.
const char* const kEcoFiles[] = {
    "<?xml version=\"1.0\"?><Editor>CollectablesEditor<Type>Inventory</Type><Collectables>"
    "<Collectable><ID>KEY</ID><TitleHash>KEY_NAME</TitleHash><DescriptionHash>KEY_DESC</DescriptionHash>"
    "<Image>key.tga</Image></Collectable></Collectables></Editor>",
    "<?xml version=\"1.0\"?><Editor>CollectablesEditor<Type>Collectables</Type><Collectables>"
    "<Collectable><ID>CARD0</ID><TitleHash>C0</TitleHash><DescriptionHash>D0</DescriptionHash>"
    "<Image>c0.tga</Image></Collectable><Collectable><ID>CARD1</ID><TitleHash>C1</TitleHash>"
    "<DescriptionHash>D1</DescriptionHash><Image>c1.tga</Image></Collectable></Collectables></Editor>",
};

// The second profile holds awkward values: 100000 does not fit 16 bits, 1e40 is beyond the largest
// float (about 3.4e38), and nan is not a number at all.
const char* const kTweakerProfiles[] = {
    "<?xml version=\"1.0\"?>\n<OrvaneTweekerAttributes><Audio><Count>7</Count><Speed>-0.25</Speed></Audio>"
    "<Gain>3.5</Gain></OrvaneTweekerAttributes>\n",
    "<OrvaneTweekerAttributes><Count>100000</Count><Gain>nan</Gain><Speed>1e40</Speed></OrvaneTweekerAttributes>",
};

// The element names are the ids themselves. Standard XML does not let a name start with a digit,
// so a general XML tool would reject this text. The id 70000 lies above the 16-bit limit of 65535.
const char* const kSpeechIds[] = {
    "<?xml version=\"1.0\"?>\n<OrvaneGameSidToActorScript>\n  <3>Other::Three</3>\n"
    "  <12>Speaker::Eightchr</12>\n  <70000>Far::Away</70000>\n</OrvaneGameSidToActorScript>\n",
};

// In the second project Stone stands before the two entries that refer to it, Moss as its parent
// and Thing as its definition, and the last entry has an empty name. The third puts an escaped
// ampersand in a name.
const char* const kProjects[] = {
    "<OrvaneKilnProject><D-OVAT-OVDN><OvNodeName>M</OvNodeName><OvNodeBase><m_Enabled>1</m_Enabled>"
    "</OvNodeBase></D-OVAT-OVDN></OrvaneKilnProject>",
    "<OrvaneKilnProject><D-OVAT-OVDN><OvNodeName>Stone</OvNodeName></D-OVAT-OVDN>"
    "<D-OVAT-OVDN><OvNodeName>Moss</OvNodeName><OvParent>OVAT-OVDN:Stone</OvParent></D-OVAT-OVDN>"
    "<I-OSGM-OSGN><OvNodeName>Thing</OvNodeName><OvDefNodeName>Stone</OvDefNodeName></I-OSGM-OSGN>"
    "<D-OPRM-OPRM><OvNodeName></OvNodeName></D-OPRM-OPRM></OrvaneKilnProject>",
    "<?xml version=\"1.0\"?>\n<OrvaneKilnProject>\n  <D-OCAM-OCDN><OvNodeName>Cam &amp; Co</OvNodeName>"
    "<OvDefCameraNode><VertFov>60</VertFov></OvDefCameraNode></D-OCAM-OCDN>\n</OrvaneKilnProject>\n",
};

// The snippet with "global function" and quoted texts after a parameter and the parameter list
// uses this engine's own syntax; stock Lua 5.1 would not compile it.
const char* const kScripts[] = {
    "local t = {} for i = 1, 10 do t[i] = i * i end\nlocal s = 0 for _, v in ipairs(t) do s = s + v end return s",
    "for k, v in next, {a = 1, b = 2}, nil do end\nreturn string.rep('ab', 3, 'x'), ('x'):rep(0)",
    "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
    "return coroutine.resume(co, 1), coroutine.resume(co, 5)",
    "global function f(a \"first\", b) \"does f\" return a .. b end\nreturn f('x', 'y'), string.format('%5.2f', 3)",
    "local s = string.gsub('hello world', '(o)', '[%1]') return s:find('w'), s:match('%[(.)%]'), #s",
    "local ok, e = pcall(error, {}) return ok, type(e), select('#', 1, 2, 3), math.floor(-2.5), tostring(nil)",
    "return setmetatable({}, {__index = function(t, k) return k end}).x, table.concat({1, 2, 3}, ',')",
};

// Follows Lua's allocator contract: size 0 means free and answer null, anything else is a realloc,
// which acts as malloc when ptr is null. There is no memory ceiling as in OvFuzzScript, since the
// scripts here are only compiled, not run.
void* Allocate(void*, void* ptr, size_t, size_t uiSize)
{
    if (uiSize == 0)
    {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, uiSize);
}

// lua_dump hands over the chunk in pieces, so each call appends to the string behind pUser.
// Returning 0 asks for the next piece; any other value would stop the dump and become its result.
int DumpWriter(lua_State*, const void* p, size_t uiSize, void* pUser)
{
    static_cast<std::string*>(pUser)->append(static_cast<const char*>(p), uiSize);
    return 0;
}

// The source is saved before it is compiled, so a script that fails to compile still gives a
// source seed and only its binary one is left out.
void SaveScript(const fs::path& root, const std::string& name, const std::string& source)
{
    Save(root / "script_source", name + ".lua", source);
    lua_State* L = lua_newstate(&Allocate, nullptr);
    if (!L)
        return;
    // Names are checked when a script compiles, so the libraries must be there;
    // the script itself is never run.
    luaL_openlibs(L);
    std::string bytes;
    // The load leaves the compiled function on top of the stack, where lua_dump expects it, so the
    // dump may only follow a successful load. Dumps begin with byte 27, which the binary target
    // checks for, so it runs them without adding a byte of its own.
    if (luaL_loadbuffer(L, source.data(), source.size(), "=seed") == 0 && lua_dump(L, &DumpWriter, &bytes) == 0)
        Save(root / "script_binary", name + ".bin", bytes);
    lua_close(L);
}

// An imported particle system with all four chunk kinds, a keyed "rate", two
// ramps and a name block.
OvPackMdlSystem MdlParticleSystemSeed()
{
    OvPackMdlSystem system;
    system.m_Name = "Smoke";
    OvPackMdlSystem::Emitter emitter;
    emitter.m_Name = "SmokeEmitter";
    // Emitter and field refer to the shape by name, so this text, the field's link and
    // shape.m_Name must change together.
    emitter.m_Links.m_Names = {"SmokeShape"};
    OvPackMdlRate rate;
    // Values and times are parallel lists: the rate is keyed 0 at time 0 and 10 at time 1, and the
    // length of 1 ends on the last key.
    rate.m_KeyValues = {0.0f, 10.0f};
    rate.m_KeyTimes = {0.0f, 1.0f};
    rate.m_fLength = 1.0f;
    emitter.m_Rate = rate;
    // push_back stores a copy, so the emitter has to be complete by now; the shape and field below
    // follow the same order.
    system.m_Emitters.push_back(emitter);
    OvPackMdlSystem::Shape shape;
    shape.m_Name = "SmokeShape";
    shape.m_Record.m_uiMaxParticles = 50;
    // Matches the single entry in m_KeptNames on the next line; change both together.
    shape.m_Record.m_uiNameCount = 1;
    shape.m_Extras.m_KeptNames = {"pSmoke"};
    OvPackMdlRamp ramp;
    ramp.m_Keys = {{0x00FF8000u, 0.0f}, {0u, 1.0f}};
    shape.m_Extras.m_aRamps[OV_MDL_RAMP_COLOUR] = ramp;
    shape.m_Extras.m_aRamps[OV_MDL_RAMP_OPACITY] = ramp;
    system.m_Shapes.push_back(shape);
    OvPackMdlSystem::Field field;
    field.m_Name = "SmokeDrag";
    field.m_Record.m_uiKind = 3;
    field.m_Links.m_Names = {"SmokeShape"};
    system.m_Fields.push_back(field);
    return system;
}
}  // namespace

// Answers 2 for a wrong argument count and otherwise 0 once it reaches the end, even if single
// seeds were refused, so stderr is the place to look for those.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: ovfuzzseeds <folder>\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];

    // The index ties the files together: entry 1 gives description1.desc and, if it parses,
    // description1.Epc. New entries belong at the end of the array, as inserting one renames all
    // that follow. The writer is made inside the loop so no image carries chunks from the one
    // before.
    for (size_t i = 0; i < std::size(kDescriptions); ++i)
    {
        const std::string name = "description" + std::to_string(i);
        Save(root / "pack_description", name + ".desc", kDescriptions[i]);
        OvImageWriter writer;
        std::string error;
        if (OvParsePackDescription(kDescriptions[i], writer, error))
            SaveImage(root, name + ".Epc", writer);
    }
    for (uint32_t uiFormat : {1u, 5u, 10u, 13u, 17u})
    {
        OvImageWriter writer;
        OvPackTexture texture;
        texture.m_Name = "Tex" + std::to_string(uiFormat);
        texture.m_uiWidth = 4;
        texture.m_uiHeight = 4;
        texture.m_uiFormat = uiFormat;
        // The count of 3 must agree with the one given to OvPackSolidLevels below. Halving 4x4
        // gives 2x2 and then 1x1, so three levels are the full chain.
        texture.m_uiLevelsAndFrames = OvPackLevelsAndFrames(3);
        texture.m_Pixels = OvPackSolidLevels(4, 4, 3, {{10, 20, 30, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
        OvPackAddTexture(writer, texture);
        SaveImage(root, "texture" + std::to_string(uiFormat) + ".Epc", writer);
    }
    {
        OvPackCollMeshInput input;
        std::string error;
        OvImageWriter writer;
        // The mesh is added only after the text has parsed, and error holds the message of
        // whichever step failed. The first tri line carries eleven numbers and the others ten, so
        // both lengths are covered.
        if (OvPackParseCollisionMeshText("name Yard\nmaterial Ground 0x400 2\nmaterial Wall 0x80 9\n"
                                         "tri 0 0 0 0 0 1 1 0 0 0 5\ntri 1 0 0 0 0 1 1 0 1 1\n"
                                         "tri 0 0 0 1 0 0 0 1 0 -1\n",
                                         input, error) &&
            OvPackAddCollisionMesh(writer, input, nullptr, error))
            SaveImage(root, "collmesh.Epc", writer);
        else
            std::fprintf(stderr, "ovfuzzseeds: collision mesh: %s\n", error.c_str());
    }
    {
        OvImageWriter writer;
        OvPackAddMdlSystem(writer, MdlParticleSystemSeed());
        // Also saved for the particle target, which loads whole images and picks the particle
        // systems out of them.
        SaveImage(root, "mdlparticles.Epc", writer, "mdl_particles");
    }
    // The circuit target splits at the marker plus a newline, ten characters in all. Were the
    // marker followed by a carriage return, it would not be found, and the whole text would count
    // as component types with an empty board.
    for (size_t i = 0; i < std::size(kCircuits); ++i)
        Save(root / "circuit", "circuit" + std::to_string(i) + ".txt", kCircuits[i]);
    for (size_t i = 0; i < std::size(kObjectives); ++i)
        Save(root / "objectives", "objectives" + std::to_string(i) + ".EMO", kObjectives[i]);
    for (size_t i = 0; i < std::size(kEcoFiles); ++i)
        Save(root / "eco_items", "items" + std::to_string(i) + ".ECO", kEcoFiles[i]);
    for (size_t i = 0; i < std::size(kTweakerProfiles); ++i)
        Save(root / "tweaker_profile", "Profile" + std::to_string(i), kTweakerProfiles[i]);
    for (size_t i = 0; i < std::size(kSpeechIds); ++i)
        Save(root / "speech_ids", "sids" + std::to_string(i) + ".xml", kSpeechIds[i]);
    for (size_t i = 0; i < std::size(kProjects); ++i)
        Save(root / "project", "project" + std::to_string(i) + ".zov", kProjects[i]);

    for (size_t i = 0; i < std::size(kScripts); ++i)
        SaveScript(root, "snippet" + std::to_string(i), kScripts[i]);
    // The source path is fixed at build time, and directory_iterator throws if the folder cannot
    // be opened, so the source tree must still be there when this runs. Golden scripts share their
    // output folders with the snippets, so their names must not clash with snippet0 and the like.
    const fs::path golden = fs::path(OV_SOURCE_DIR) / "tests/script/lang/golden";
    for (const auto& entry : fs::directory_iterator(golden))
    {
        if (entry.path().extension() != ".lua")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SaveScript(root, entry.path().stem().string(), source);
    }
    return 0;
}
