/*
 * Writes the circuit puzzle's screen package, component types and board, and builds the script
 * that opens it. DemoTypes feeds both the package and data.xml so that the two agree. The board
 * text refers to components by the second field of their type (block, led, heat), so renaming one
 * means changing the board as well.
 */
#include "tools/demo/OvDemoCircuit.h"

#include <filesystem>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoMiniGames.h"
#include "tools/pack/OvUiCircuitPackage.h"

namespace
{
namespace fs = std::filesystem;

std::vector<OvCircuitTypeDesc> DemoTypes()
{
    OvCircuitTypeDesc sensor{"Sensor", "heat", 1, 1, "heatsensor.tga", OV_CIRCUIT_SENSOR_COOL};
    sensor.m_Idle = "Heat Idle";
    sensor.m_Fail = "Heat Fail";
    return {{"Blockade", "block", 1, 1, "demo_block.tga", 0xFF5A5048u},
            {"LED", "led", 1, 1, "demo_led.tga", 0xFF303030u, "demo_led_on.tga", 0xFFFFF080u}, sensor};
}

}  // namespace

std::string OvDemoCircuitBoardText()
{
    // Wire lines read colour, column, row, the cells counted from zero: 0,1,2 and 0,10,2 are the
    // blue pair at columns 1 and 10 of the third row. Each LED line ends in its wire's colour, 0
    // or 3.
    return "Demo board\n"
           "12,8,36\n"
           "WIRES\n"
           "0,1,2\n"
           "0,10,2\n"
           "3,1,5\n"
           "3,10,5\n"
           "*\n"
           "COMPONENTS\n"
           "5,0,0,1,led,0\n"
           "6,0,0,1,led,3\n"
           "4,3,0,0,block\n"
           // A heat sensor over the red row that tolerates one powered wire
           // beside it: the straight red wire passes; a blue wire brought
           // down beside it as well trips it and loses the board.
           "7,4,0,2,heat,0,1\n";
}

bool OvDemoWriteCircuit(const std::string& root, std::string& rError)
{
    const fs::path folder = fs::path(root) / kDemoCircuitFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return OvWriteUiScreenPackage(OvMakeCircuitScreenDesc(DemoTypes()), (folder / "Circuit").string(), rError) &&
           OvDemoWriteTextFile(folder / "data.xml", OvMakeCircuitDataXml(DemoTypes()), rError) &&
           OvDemoWriteTextFile(folder / "board1.txt", OvDemoCircuitBoardText(), rError);
}

std::string OvDemoCircuitScriptText()
{
    return std::string("global function ") + kDemoCircuitFunction +
           "()\n" +
           OvDemoTerminalOpening("CIRCUIT") +
           "    local circuit = games:GetCircuitMiniGame()\n"
           "    circuit:SetBoard(0)\n"
           "    StartTerminalGame(circuit)\n"
           "end\n";
}
