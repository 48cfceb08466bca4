// How the demo's mini-game screens read, from the pixels of the pictures their
// packages draw: the assembly maze's way out stands apart from what blocks it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tools/demo/OvDemoAssembly.h"
#include "tools/pack/OvUiScreenPackage.h"

namespace
{
const OvUiScreenPicture* FindPicture(const OvUiScreenDesc& desc, const std::string& name)
{
    for (const OvUiScreenPicture& picture : desc.m_Pictures)
        if (picture.m_Name == name)
            return &picture;
    return nullptr;
}

// Maze 0 as the game builds it (rings outermost first).
constexpr float kRadius[4] = {247.0f, 180.0f, 114.0f, 50.0f};
constexpr int kSections[4] = {16, 16, 8, 4};
constexpr int kWalls[3] = {16, 8, 4};
const std::set<int> kOpen[4] = {{2, 3}, {0, 5, 6, 10, 13, 14, 15}, {1, 2, 4}, {3}};
const std::set<int> kStanding[3] = {{1, 6, 11, 15}, {0, 2, 3, 5, 7}, {1, 3}};
}  // namespace

// At the middle of every section of every ring and halfway along every wall
// place, the picture over the maze shows an open section in its own colour,
// a solid section and a standing wall each in theirs, and no wall where the
// maze has none: the way out can be read.
TEST(OvDemoGamesLooksTest, TheMazeDrawsItsOpenSectionsApartFromItsSolidSectionsAndWalls)
{
    const OvUiScreenDesc desc = OvDemoAssemblyScreenDesc();
    const OvUiScreenPicture* pPicture = FindPicture(desc, "assembly_maze0_lines.tga");
    ASSERT_NE(pPicture, nullptr);
    ASSERT_EQ(pPicture->m_Texels.size(), size_t(pPicture->m_uiWidth) * pPicture->m_uiHeight);
    // The texel under a layout point, as the picture is laid over the maze.
    const auto at = [&](float fDegrees, float fDistance) {
        const float a = fDegrees * 3.14159265f / 180.0f;
        const int x = int(std::floor(640.0f + fDistance * std::sin(a) - OV_DEMO_MAZE_LEFT));
        const int y = int(std::floor(360.0f - fDistance * std::cos(a) - OV_DEMO_MAZE_TOP));
        EXPECT_TRUE(x >= 0 && y >= 0 && x < int(pPicture->m_uiWidth) && y < int(pPicture->m_uiHeight));
        return pPicture->m_Texels[size_t(y) * pPicture->m_uiWidth + size_t(x)];
    };
    EXPECT_NE(OV_DEMO_MAZE_OPEN, OV_DEMO_MAZE_SOLID);
    EXPECT_NE(OV_DEMO_MAZE_OPEN, OV_DEMO_MAZE_WALL);
    EXPECT_NE(OV_DEMO_MAZE_SOLID, OV_DEMO_MAZE_WALL);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < kSections[r]; ++i)
        {
            // An open section's middle holds one of its dots.
            const float fMiddle = (float(i) + 0.5f) * 360.0f / float(kSections[r]);
            EXPECT_EQ(at(fMiddle, kRadius[r]), kOpen[r].count(i) ? OV_DEMO_MAZE_OPEN : OV_DEMO_MAZE_SOLID)
                << "ring " << r << ", section " << i;
        }
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < kWalls[r]; ++i)
            EXPECT_EQ(at(float(i) * 360.0f / float(kWalls[r]), 0.5f * (kRadius[r] + kRadius[r + 1])),
                      kStanding[r].count(i) ? OV_DEMO_MAZE_WALL : 0u)
                << "ring " << r << ", wall " << i;
    // Between the rings, off every wall, the maze's own picture shows through.
    EXPECT_EQ(at(11.0f, 0.5f * (kRadius[0] + kRadius[1])), 0u);
}
