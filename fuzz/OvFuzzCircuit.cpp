// The circuit mini-game's files: the bytes before a line "%%BOARD%%" are the
// component types' "data.xml", the rest the board file; both are read by name
// through the application as the game's start reads them.
#include <cstdint>
#include <filesystem>
#include <string>

#include "OvFuzzApp.h"
#include "game/minigames/Starwake_MiniCircuit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvFuzzFileApp();
    const std::string input(reinterpret_cast<const char*>(pData), uiSize);
    const size_t uiBoard = input.find("%%BOARD%%\n");
    const std::string types = input.substr(0, uiBoard);
    const std::string board = uiBoard == std::string::npos ? std::string() : input.substr(uiBoard + 10);
    const std::string dataPath =
        OvFuzzScratchFile("data.xml", reinterpret_cast<const uint8_t*>(types.data()), types.size());
    OvFuzzScratchFile("board1.txt", reinterpret_cast<const uint8_t*>(board.data()), board.size());

    Starwake_MiniCircuit circuit;
    circuit.m_Folder = std::filesystem::path(dataPath).parent_path().string();
    circuit.LoadComponentTypes();
    circuit.LoadBoard(0);
    return 0;
}
