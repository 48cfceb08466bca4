/*
 * Turns one list of terminals into everything the mini-games need in the act: a box mesh each, a
 * trigger volume with its event on that box, and a Lua file with the functions the events call.
 * The meshes go into the level before it is built; the volumes and events follow once the boxes
 * have entity chunks to hang from. At run time a push into a box calls the terminal's function,
 * which names the game and starts it, and the shared win callback uses that name to mark the
 * terminal solved.
 */
#include "tools/demo/OvDemoMiniGames.h"

#include <filesystem>

#include "core/OvClassId.h"
#include "tools/demo/OvDemoBeaconHack.h"
#include "tools/demo/OvDemoCircuit.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoMeshes.h"
#include "tools/demo/OvDemoNano.h"
#include "tools/demo/OvDemoObjectives.h"
#include "tools/demo/OvDemoPanelLights.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackRoute.h"

namespace fs = std::filesystem;

// Meshes, volumes and script are each made from a fresh copy of this list, so an entry must come
// out the same on every call. Names have to differ: a volume finds its box by the first mesh with
// its name, so two terminals sharing one would both put their volumes on the first box. The
// function name in an entry must match the one its script text defines, because the event calls it
// by name.
std::vector<OvDemoTerminal> OvDemoTerminals()
{
    return {
        // Maze 0.
        {"Demo_Terminal_Assemble", {-1.8f, 15.2f}, OvRGBA(60, 200, 230, 255), "StartAssemble",
         "global function StartAssemble()\n" + OvDemoTerminalOpening("ASSEMBLE") +
             "    local maze = games:GetAssembleMiniGame()\n"
             "    maze:SetCurrentMaze(0)\n"
             "    StartTerminalGame(maze)\n"
             "end\n"},
        {"Demo_Terminal_Beacon", {-5.5f, 5.0f}, OvRGBA(60, 230, 120, 255), "StartBeacon", OvDemoBeaconScriptText()},
        {"Demo_Terminal_Hack", {-5.5f, 9.0f}, OvRGBA(230, 140, 40, 255), "StartHack", OvDemoHackScriptText()},
        OvDemoNanoTerminal(),
        {"Demo_Terminal_Circuit", {-5.5f, 1.0f}, OvRGBA(230, 170, 40, 255), kDemoCircuitFunction,
         OvDemoCircuitScriptText()},
        OvDemoPanelTerminal(),
        OvDemoLightsTerminal(),
    };
}

std::string OvDemoTerminalVolumeName(const OvDemoTerminal& terminal)
{
    return terminal.m_Name + "_Volume";
}

std::string OvDemoTerminalEventName(const OvDemoTerminal& terminal)
{
    return terminal.m_Name + "_Event";
}

void OvDemoAddTerminalMeshes(OvLevelImageBuilder& rLevel)
{
    for (const OvDemoTerminal& terminal : OvDemoTerminals())
    {
        OvLevelMesh box;
        box.m_Name = terminal.m_Name;
        box.m_iMaterial = 0;
        // Placed by its entity, so the volume below it stands at the box.
        box.m_afPosition[0] = terminal.m_afPosition[0];
        box.m_afPosition[1] = kDemoFloorHeight;
        box.m_afPosition[2] = terminal.m_afPosition[1];
        // The box's centre lies one half size above the entity's origin, so its bottom rests on
        // the floor and its top is 0.6 m up.
        const float h = kDemoTerminalHalf;
        OvDemoAppendBox(box, {0.0f, h, 0.0f}, {h, h, h}, terminal.m_Colour);
        rLevel.m_Meshes.push_back(box);
    }
}

void OvDemoAddTerminals(OvImageWriter& rWriter, const OvLevelImageBuilder& level, uint32_t uiScene)
{
    OvPackHeader script;
    script.m_cDefClassId = OvMakeClassId("OSLD");
    script.m_Name = kDemoMiniGameScriptName;
    script.m_iParentIndex = int32_t(uiScene);
    script.m_Attributes = {OvPackAttribute::Text("ScriptFilename", kDemoMiniGameScriptFile, 19)};
    rWriter.AddHeader(script);

    // The box shape (OOBB), its event a child, fired by a push into the box.
    constexpr uint32_t kBox = 4, kTriggerChildren = 1u << 10, kPushInto = 1u << 14;
    for (const OvDemoTerminal& terminal : OvDemoTerminals())
    {
        OvPackHeader volume;
        volume.m_cDefClassId = OvMakeClassId("OTVD");
        volume.m_Name = OvDemoTerminalVolumeName(terminal);
        // The level must already be built into this writer. For a mesh without an entity chunk the
        // lookup gives -1, and the volume would not hang from its box.
        volume.m_iParentIndex = OvDemoEntityChunkOf(level, terminal.m_Name.c_str());
        // Width and depth are half extents of 0.3 + 0.375 = 0.675 m; the 0.3 m step carries the
        // reach to 0.975 m, which is kDemoTerminalRadius. The height takes no body margin, and
        // vTran lifts the volume's middle by 0.3 m to the box's own centre, since the entity's
        // origin is on the floor.
        volume.m_Attributes = {OvPackAttribute::Int("Storage", int32_t(kBox | kTriggerChildren | kPushInto)),
                               OvPackAttribute::Float("Width", kDemoTerminalHalf + kDemoPlayerBodyHalf),
                               OvPackAttribute::Float("Height", kDemoTerminalHalf),
                               OvPackAttribute::Float("Depth", kDemoTerminalHalf + kDemoPlayerBodyHalf),
                               OvPackAttribute::Float("Radius", kDemoTerminalStep),
                               OvPackVector4Attribute("vTran", 0.0f, kDemoTerminalHalf, 0.0f, 1.0f),
                               OvPackAttribute::Text("NodeToWatch", kDemoPlayerName, 22)};
        const int32_t iVolume = int32_t(rWriter.AddHeader(volume));
        OvPackHeader event;
        event.m_cDefClassId = OvMakeClassId("OEvD");
        event.m_Name = OvDemoTerminalEventName(terminal);
        event.m_iParentIndex = iVolume;
        // The text is the bare Lua function name, and the recipient is the script's instance 0,
        // the same \":0\" name under which StartTerminalGame looks the node up.
        event.m_Attributes = {OvPackAttribute::Int("MessageDestination", 3),   // the recipient
                              OvPackAttribute::Text("MessageId", "LUA"),
                              OvPackAttribute::Text("MessageParams", "FUNCTION"),
                              OvPackAttribute::Text("MessageText", terminal.m_Function),
                              OvPackAttribute::Text("Recipient", std::string(kDemoMiniGameScriptName) + ":0", 22)};
        rWriter.AddHeader(event);
    }
}

// The id is pasted in both as a Lua field and as a quoted string, so it has to be a plain Lua
// identifier: NANO gives \"Solved.NANO\" and \"SetMiniGameID('NANO')\". The id must be set before
// the game starts, because TerminalWon reads it back to know which terminal was won. The text
// leaves the function open; the caller adds the rest and the closing \"end\".
std::string OvDemoTerminalOpening(const char* pcId)
{
    return std::string("    if Solved.") + pcId +
           " then return end\n"
           "    local games = g_OvAdventureGame_MiniGameManager\n"
           "    games:SetMiniGameID('" +
           pcId + "')\n";
}

std::string OvDemoStartTerminalGameScript()
{
    // Solved[id] is set before the test and before the checkpoint, so the win just made counts in
    // both. With CIRCUIT won first, Solved.ASSEMBLE is still nil and a checkpoint is saved;
    // winning ASSEMBLE next finds both set, puts the sub-objective and then the objective to state
    // 3 and ends the act. These two ids must stay the ones the terminals' openings use.
    return std::string("global Solved\n"
                       "Solved = {}\n"
                       "global function LeaveMiniGame()\n"
                       "    g_OvAdventureGame_MiniGameManager:StartMiniGame(nil)\n"
                       "end\n"
                       // The game that just reported its success is the one the
                       // manager names: its terminal is solved once, however often
                       // the call comes.
                       "global function TerminalWon()\n"
                       "    local id = g_OvAdventureGame_MiniGameManager:GetMiniGameID()\n"
                       "    if Solved[id] then return end\n"
                       "    Solved[id] = true\n"
                       "    if Solved.ASSEMBLE and Solved.CIRCUIT then\n"
                       "        SetGlobalObjectiveState(\"") +
           kDemoSubObjectiveIds[2] + "\", " + std::to_string(kDemoObjectiveComplete) +
           ")\n"
           "        SetGlobalObjectiveState(\"" +
           kDemoObjectiveId + "\", " + std::to_string(kDemoObjectiveComplete) +
           ")\n"
           "        EndAct()\n"
           "    else\n"
           "        SaveCheckpoint()\n"
           "    end\n"
           "end\n"
           "global function StartTerminalGame(game)\n"
           "    local games = g_OvAdventureGame_MiniGameManager\n"
           "    local me = FindNodeByName(\"" +
           kDemoMiniGameScriptName +
           ":0\")\n"
           "    if me then\n"
           "        games:SetCallback(me, 'TerminalWon')\n"
           "        games:SetFailCallback(me, 'LeaveMiniGame')\n"
           "    end\n"
           "    games:StartMiniGame(game)\n"
           "end\n";
}

bool OvDemoWriteMiniGameScript(const std::string& root, std::string& rError)
{
    std::string text = OvDemoStartTerminalGameScript();
    for (const OvDemoTerminal& terminal : OvDemoTerminals())
        text += terminal.m_Script;
    // The card box's function shares this file because its volume calls into the same script
    // instance as the terminals.
    text += OvDemoCardFoundScriptText();
    return OvDemoWriteTextFile(fs::path(root) / kDemoMiniGameScriptFile, text, rError);
}
