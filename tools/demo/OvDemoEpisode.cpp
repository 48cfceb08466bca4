#include "tools/demo/OvDemoEpisode.h"

#include <filesystem>
#include <fstream>

#include "tools/demo/OvDemoAssembly.h"
#include "tools/demo/OvDemoBeaconHack.h"
#include "tools/demo/OvDemoCircuit.h"
#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoCurveFx.h"
#include "tools/demo/OvDemoEffects.h"
#include "tools/demo/OvDemoFountain.h"
#include "tools/demo/OvDemoHeatHaze.h"
#include "tools/demo/OvDemoLevel.h"
#include "tools/demo/OvDemoMiniGames.h"
#include "tools/demo/OvDemoNano.h"
#include "tools/demo/OvDemoObjectives.h"
#include "tools/demo/OvDemoPanelLights.h"
#include "tools/demo/OvDemoRain.h"
#include "tools/demo/OvDemoScripts.h"
#include "tools/demo/OvDemoShaderCache.h"
#include "tools/demo/OvDemoSkarnKit.h"
#include "tools/demo/OvDemoSkarnthrall.h"
#include "tools/demo/OvDemoTracers.h"
#include "tools/demo/OvDemoVColumn.h"
#include "tools/demo/OvDemoVFountain.h"
#include "tools/demo/OvDemoVorkan.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackWorldHeaders.h"
#include "tools/pack/OvUiFontGlyphs.h"
#include "tools/pack/OvUiFrontEndPackages.h"
#include "tools/pack/OvUiHelpPackage.h"
#include "tools/pack/OvUiHudPackage.h"
#include "tools/pack/OvUiInventoryPackage.h"
#include "tools/pack/OvUiNarrativePackages.h"
#include "tools/pack/OvUiPopupPackage.h"
#include "tools/pack/OvUiProfileMenuPackage.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kWorkspaceFolder = "Data/Episode_1/Workspace";
constexpr const char* kActName = "Episode1_Act1";
constexpr const char* kFrontEndWorkspaceFolder = "Data/Common/WorkSpace";
constexpr const char* kFrontEndWorkspace = "Cutscene_FE_01";
constexpr const char* kAudioFolder = "Data/Episode_1/Audio";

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

// The radar's definition (its defaults) and its instance in the act's scene, as project entries.
std::string RadarEntries()
{
    const std::string def = std::string(kDemoRadarName) + "Def";
    return "<D-OAGM-OAHR><OvNodeName>" + def + "</OvNodeName></D-OAGM-OAHR><I-OAGM-OAHr><OvNodeName>" +
           kDemoRadarName + "</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent><OvDefNodeName>" + def +
           "</OvDefNodeName></I-OAGM-OAHr>";
}

// The label's definition and its instance in the default scene, as project entries.
std::string LabelEntries()
{
    char acMatrix[128];
    std::snprintf(acMatrix, sizeof(acMatrix), "1 0 0 0 0 1 0 0 0 0 1 0 %g %g %g 1", double(kDemoLabelPosition[0]),
                  double(kDemoLabelPosition[1]), double(kDemoLabelPosition[2]));
    const std::string def = std::string(kDemoLabelName) + "_Def";
    return "<D-OGTM-OGGL><OvNodeName>" + def + "</OvNodeName><OvDefLabel><Label>" + kDemoLabelText +
           "</Label><Colour>1 1 1 1</Colour><Alignment>4</Alignment><fScale>1</fScale></OvDefLabel>"
           "</D-OGTM-OGGL><I-OGTM-OGGl><OvNodeName>" +
           kDemoLabelName + "</OvNodeName><OvParent>OSCM-OSCN:OvDefaultScene</OvParent><OvSgTransformNode>"
           "<m_LocalToWorld>" + acMatrix + "</m_LocalToWorld></OvSgTransformNode><OvDefNodeName>" + def +
           "</OvDefNodeName></I-OGTM-OGGl>";
}

// The HUD's package, where the HUD manager asks for it.
bool WriteHudPackage(const fs::path& root, std::string& rError)
{
    return OvWriteUiScreenPackage(OvMakeHudScreenDesc(), (root / "Data/Common/VelaTool/HUD/HUD").string(), rError);
}

// The overlay's package, where the overlay manager asks for it.
bool WritePopupPackage(const fs::path& root, std::string& rError)
{
    return OvWriteUiScreenPackage(OvMakePopupScreenDesc(), (root / "Data/Common/VelaTool/Popup/Popup").string(),
                                  rError);
}

// The player's item wheel: its package and act 1's item table of one item.
bool WriteInventory(const fs::path& root, std::string& rError)
{
    const std::vector<OvInventoryItemDesc> items = {{kDemoItemId, "KEYCARD_NAME", "KEYCARD_DESC", "keycard.tga"}};
    if (!OvWriteUiScreenPackage(OvMakeInventoryScreenDesc(false, items), (root / kDemoInventoryPackage).string(),
                                rError))
        return false;
    // The package's writer made the folder.
    for (int32_t iAct = 1; iAct <= kDemoActCount; ++iAct)
        if (!OvDemoWriteTextFile(root / OvDemoActFile(kDemoItemTable, iAct), OvMakeItemTableText(items), rError))
            return false;
    return true;
}

// The subtitle and dialogue-choice packages and the speech-id table.
bool WriteNarrative(const fs::path& root, std::string& rError)
{
    if (!OvWriteUiScreenPackage(OvMakeNarrativeScreenDesc(), (root / kDemoNarrativePackage).string(), rError) ||
        !OvWriteUiScreenPackage(
            OvMakeDialogueScreenDesc({{"DEMO_LEAVE", "Leave it shut."}, {"DEMO_LOOK", "Look inside."}}),
            (root / kDemoDialoguePackage).string(), rError))
        return false;
    return OvDemoWriteTextFile(root / kDemoSpeechIdTable,
                               OvMakeSpeechIdTableText({{1, kDemoSpeechEntry},
                                                        {2, kDemoLaterSpeechEntries[0]},
                                                        {3, kDemoLaterSpeechEntries[1]}}),
                               rError);
}

// The front-end scene's script instance, named as the screens look for it.
std::string StartupScriptEntry()
{
    return std::string("<I-OSLM-OSLS><OvNodeName>") + kDemoStartupScriptName +
           "</OvNodeName><OvParent>OSCM-OSCN:FrontEnd_Scene:0</OvParent><OvDefNodeName>" + kDemoStartupScriptName +
           "Def</OvDefNodeName></I-OSLM-OSLS>";
}

// The splash, logo, load screen, main menu, episode menu, profile, options hub,
// audio, control and display options and help packages (the main
// menu's is also the file whose date the program checks before it starts), and
// the front-end workspace: the room's floor, walls and pillars under the two
// lights, seen from the default camera, with the reflection output node the
// splash switches off at the lowest quality.
bool WriteFrontEnd(const fs::path& root, std::string& rError)
{
    const fs::path tools = root / "Data/Common/VelaTool";
    if (!OvWriteUiScreenPackage(OvMakeSplashScreenDesc(), (tools / "SplashScreen/SplashScreen").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeLogoScreenDesc(), (tools / "Logo/Logo").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeLoadingScreenDesc(), (tools / "Loading/Loading").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeMainMenuScreenDesc(), (tools / "MainMenu/MainMenu").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeEpisodeMenuScreenDesc(), (tools / "EpisodeMenu/EpisodeMenu").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeProfileMenuScreenDesc(), (tools / "ProfileMenu/ProfileMenu").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeOptionsScreenDesc(), (tools / "Options/Options").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeAudioScreenDesc(), (tools / "Audio/Audio").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeControlsScreenDesc(), (tools / "Controls/Controls").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeDisplayScreenDesc(), (tools / "Display/Display").string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeHelpScreenDesc(), (tools / "Help/Help").string(), rError))
        return false;
    // The packages' font page is rendered from DejaVu Sans: its licence travels
    // with them.
    if (!OvDemoWriteTextFile(tools / "UiFont.NOTICE", kOvUiFontNotice, rError))
        return false;
    // The front-end scene's script: the screens call its two sequences, which
    // the demo leaves empty.
    if (!OvDemoWriteTextFile(root / kDemoStartupScriptFile,
                             "global function ExitHalcyx() end\nglobal function EnterHalcyx() end\n", rError))
        return false;

    const fs::path folder = root / kFrontEndWorkspaceFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string name = kFrontEndWorkspace;
    if (!OvDemoWriteTextFile(folder / (name + ".Rur"),
                             "<OrvaneKilnWorkspace><D-OPRM-OVPD><OvNodeName>" + name +
                                 ".zov</OvNodeName></D-OPRM-OVPD></OrvaneKilnWorkspace>\n",
                             rError) ||
        !OvDemoWriteTextFile(folder / (name + ".zov"),
                             "<OrvaneKilnProject><D-OFIM-OVDF><OvNodeName>" + name +
                                 "_Level.xml</OvNodeName></D-OFIM-OVDF>" + StartupScriptEntry() +
                                 "</OrvaneKilnProject>\n",
                             rError))
        return false;

    OvImageWriter writer;
    OvDefSceneHeaderRecord scene{};
    scene.m_Base.m_cClassId = OvMakeClassId("OSDH");
    scene.m_Base.m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
    scene.m_Base.m_uiMask = 1023;
    const uint32_t uiScene = writer.AddHeader(OvPackSceneHeader("FrontEnd_Scene", scene));
    OvLevelImageBuilder level = OvDemoBuildLevel();
    OvDemoStandRigPiecesInPlace(level);
    // A small plate below the mirror: the reflection output of the scene.
    const float afCorners[4][3] = {{-0.6f, kDemoFloorHeight + 0.3f, 17.9f}, {0.6f, kDemoFloorHeight + 0.3f, 17.9f},
                                   {0.6f, kDemoFloorHeight + 0.1f, 17.9f}, {-0.6f, kDemoFloorHeight + 0.1f, 17.9f}};
    level.m_Meshes.push_back(OvLevelMesh::Quad("OV_ENTITY_mirror_output", afCorners, OvRGBA(90, 200, 230, 255), 0));
    if (!level.Build(writer))
    {
        rError = level.GetError();
        return false;
    }
    for (uint32_t uiEntity : level.m_EntityChunks)
        writer.m_Headers[uiEntity].m_iParentIndex = int32_t(uiScene);
    for (uint32_t uiView : level.m_ViewChunks)
        writer.m_Headers[uiView].m_iParentIndex = int32_t(uiScene);
    OvDemoAddLights(writer, uiScene);
    // Its definition stands outside the scene, which would make an instance of
    // its own ("<name>:0"): the project names the instance.
    OvPackHeader script;
    script.m_cDefClassId = OvMakeClassId("OSLD");
    script.m_Name = std::string(kDemoStartupScriptName) + "Def";
    script.m_Attributes = {OvPackAttribute::Text("ScriptFilename", kDemoStartupScriptFile, 19)};
    writer.AddHeader(script);
    if (!writer.WriteFile((folder / (name + "_Level.Epc")).string()))
    {
        rError = writer.GetError();
        return false;
    }
    return true;
}
}  // namespace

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
    // Names inside the act are relative to the file that names them. An
    // episode counts as installed when its three acts are there: acts 2 and 3
    // play act 1's level under their own project names, so the game knows which
    // act runs and reads that act's item table and objectives.
    const std::string projectText = "<OrvaneKilnProject><D-OFIM-OVDF><OvNodeName>" + act +
                                    "_Level.xml</OvNodeName></D-OFIM-OVDF>" + PlayerSaveEntries() + LabelEntries() +
                                    OvDemoGodRaysEntries() + RadarEntries() + OvDemoSparksEntries() + OvDemoFountainEntries() +
                                    OvDemoLightningEntries() + OvDemoSkarnthrallArcEntries() + OvDemoWorldEffectEntries() +
                                    OvDemoCurveFxEntries() + OvDemoCardEntries() + OvDemoVFountainEntries() +
                                    OvDemoHeatHazeEntries() + OvDemoRainEntries() + OvDemoVColumnEntries() +
                                    OvDemoVorkanEntries() + OvDemoTracerEntries() + "</OrvaneKilnProject>\n";
    for (int32_t iAct = 1; iAct <= kDemoActCount; ++iAct)
    {
        const std::string name = OvDemoActFile(act, iAct);
        if (!OvDemoWriteTextFile(workspace / (name + ".rur"),
                                 "<OrvaneKilnWorkspace><D-OPRM-OVPD><OvNodeName>" + name +
                                     ".zov</OvNodeName></D-OPRM-OVPD></OrvaneKilnWorkspace>\n",
                                 error) ||
            !OvDemoWriteTextFile(workspace / (name + ".zov"), projectText, error))
            return Fail(error);
    }

    if (!OvDemoWriteLevelSounds(root, error) || !OvDemoWriteFoeSounds(root, error))
        return Fail("demo sounds: " + error);
    if (!WriteHudPackage(root, error))
        return Fail("demo HUD: " + error);
    if (!WritePopupPackage(root, error))
        return Fail("demo overlay: " + error);
    if (!WriteFrontEnd(root, error))
        return Fail("demo front end: " + error);
    if (!WriteInventory(root, error))
        return Fail("demo inventory: " + error);
    if (!WriteNarrative(root, error))
        return Fail("demo subtitles: " + error);
    if (!OvDemoWriteCollectables(root.string(), error))
        return Fail("demo collectables: " + error);
    if (!OvDemoWriteObjectives(root.string(), error))
        return Fail("demo objectives: " + error);
    if (!OvDemoWriteNano(root.string(), error))
        return Fail("demo nano: " + error);
    if (!OvDemoWriteMiniGameScript(root.string(), error))
        return Fail("demo mini-games: " + error);
    if (!OvDemoWriteAssembly(root.string(), error))
        return Fail("demo assembly maze: " + error);
    if (!OvDemoWriteBeaconHackPackages(root.string(), error))
        return Fail("demo beacon and hack: " + error);
    if (!OvDemoWriteCircuit(root.string(), error))
        return Fail("demo circuit: " + error);
    if (!OvDemoWritePanelLights(root.string(), error))
        return Fail("demo keypad and lights: " + error);
    if (!OvDemoWriteActScripts(root, error))
        return Fail("demo scripts: " + error);
    OvImageWriter writer;
    if (!OvDemoBuildActImage(writer, error))
        return Fail("demo level: " + error);
    if (!writer.WriteFile((workspace / (act + "_Level.Epc")).string()))
        return Fail("demo level: " + writer.GetError());

    if (!OvDemoWriteShaderCache(cache, error))
        return Fail(error);
    return true;
}

bool OvDemoWriteTextFile(const fs::path& path, const std::string& text, std::string& rError)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
    {
        rError = "cannot write " + path.string();
        return false;
    }
    return true;
}
