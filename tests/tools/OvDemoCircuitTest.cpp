// The demo's circuit puzzle over the generated data: the board and the
// component file the game reads, and the package's scene with its 216 cells
// and the marker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/OvSpinLock.h"
#include "core/OvStringIdHash.h"
#include "tools/demo/OvDemoCircuit.h"
#include "tools/demo/OvDemoEpisode.h"
#include "ui/ObjectManager.h"
#include "ui/SceneManager.h"
#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiPackage.h"

namespace fs = std::filesystem;

// Writes the whole demo episode to a temporary folder, checks the circuit's two data files as
// text, then opens, links and activates the package so its objects can be looked up by hashed
// path.
TEST(OvDemoCircuitTest, TheGeneratedBoardTypesAndPackageHoldWhatTheGameReads)
{
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's output.
    const fs::path root = fs::temp_directory_path() / ("ovdemo-circuit-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    const fs::path folder = root / kDemoCircuitFolder;
    std::ifstream board(folder / "board1.txt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(board)), std::istreambuf_iterator<char>()),
              OvDemoCircuitBoardText());
    std::ifstream data(folder / "data.xml", std::ios::binary);
    const std::string types((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    // Plain substring searches: they prove each element is present, not its order or nesting.
    for (const char* pcName : {"<name>led</name>", "<name>block</name>", "<on>demo_led_on.tga</on>",
                               "<name>heat</name>", "<idle>Heat Idle</idle>", "<fail>Heat Fail</fail>"})
        EXPECT_NE(types.find(pcName), std::string::npos) << pcName;

    RegisterDefaultChunkHandlers();
    UiPackage* pPackage = OpenUiPackage((folder / "Circuit").string(), nullptr);
    ASSERT_NE(pPackage, nullptr);
    {
        // The lock is held for the link alone and released at the end of this block, before the
        // scene is activated.
        OvSpinLockGuard guard(ChunkHandlerLock);
        ASSERT_TRUE(LinkUiPackage(pPackage));
    }
    const uint32_t uiScene = StringIdHash("MINIGAME_CIRCUIT");
    ASSERT_TRUE(SceneManager::Get().ActivateScene(uiScene, true, 0));
    EXPECT_NE(ObjectManager::Get().Find(StringIdHash("MINIGAME_CIRCUIT\\GRID_MARKER")), nullptr);
    for (int32_t x = 1; x <= 18; ++x)
        for (int32_t y = 1; y <= 12; ++y)
        {
            // Column first, both numbers padded to two digits: x = 3, y = 7 gives
            // MINIGAME_CIRCUIT\03_07. That is 22 characters and the terminator, within the 32.
            char acName[32];
            std::snprintf(acName, sizeof(acName), "MINIGAME_CIRCUIT\\%02d_%02d", int(x), int(y));
            EXPECT_NE(ObjectManager::Get().Find(StringIdHash(acName)), nullptr) << acName;
        }
    // The scene is deactivated before the package it came from is freed.
    SceneManager::Get().DeactivateScene(uiScene);
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        FreeUiPackage(pPackage);
    }
    fs::remove_all(root);
}
