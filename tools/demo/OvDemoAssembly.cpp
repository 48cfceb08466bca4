#include "tools/demo/OvDemoAssembly.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "tools/pack/OvUiAssemblyPackage.h"

namespace fs = std::filesystem;

namespace
{
// Maze 0 as the game builds it: ring radii, section and wall counts, the open
// sections and the walls left standing.
constexpr float kRadius[4] = {247.0f, 180.0f, 114.0f, 50.0f};
constexpr int kSections[4] = {16, 16, 8, 4};
constexpr int kWalls[3] = {16, 8, 4};
const std::set<int> kOpen[4] = {{2, 3}, {0, 5, 6, 10, 13, 14, 15}, {1, 2, 4}, {3}};
const std::set<int> kStanding[3] = {{1, 6, 11, 15}, {0, 2, 3, 5, 7}, {1, 3}};
// Maze 0 drawn as one picture over the maze's own, a texel a layout pixel
// about the maze centre: what blocks (solid sections and the walls left
// standing) as solid pale lines, the walls a shade warmer than the rings, and
// the open sections as a row of green dots along the ring, so the way out
// reads at a glance.
constexpr uint32_t kMazeTexels = 512;
constexpr float kMazeLeft = OV_DEMO_MAZE_LEFT, kMazeTop = OV_DEMO_MAZE_TOP;
static_assert(kMazeLeft + 0.5f * float(kMazeTexels) == 640.0f && kMazeTop + 0.5f * float(kMazeTexels) == 360.0f,
              "the picture is centred on the maze");
constexpr float kLineHalf = 2.5f;        // half the width of a blocking line, layout pixels
constexpr float kOpenDotRadius = 3.0f;   // the open sections' dots
constexpr float kOpenDotSpacing = 12.0f;
constexpr uint32_t kSolidColour = OV_DEMO_MAZE_SOLID, kWallColour = OV_DEMO_MAZE_WALL, kOpenColour = OV_DEMO_MAZE_OPEN;
constexpr uint32_t kMazeLinesPriority = 75;   // over the maze picture, under the pieces
constexpr float kPi = 3.14159265f;

// Degrees clockwise from straight up round the maze centre, 0 to 360.
float AngleOf(float fX, float fY)
{
    const float fDegrees = std::atan2(fX, -fY) * 180.0f / kPi;
    return fDegrees < 0.0f ? fDegrees + 360.0f : fDegrees;
}

uint32_t MazeTexel(float fX, float fY)
{
    const float fDistance = std::hypot(fX, fY), fAngle = AngleOf(fX, fY);
    for (int r = 0; r < 4; ++r)
    {
        if (std::fabs(fDistance - kRadius[r]) > kOpenDotRadius + kLineHalf)
            continue;
        const float fSpan = 360.0f / float(kSections[r]);
        const int iSection = std::min(kSections[r] - 1, int(fAngle / fSpan));
        if (!kOpen[r].count(iSection))
        {
            if (std::fabs(fDistance - kRadius[r]) <= kLineHalf)
                return kSolidColour;
            continue;
        }
        // The dots of an open section, spaced along its arc and clear of its
        // ends, an odd number so that one marks its middle.
        const float fAlong = (fAngle - float(iSection) * fSpan) * kPi / 180.0f * kRadius[r];
        const float fLength = fSpan * kPi / 180.0f * kRadius[r];
        const int iDots = int(fLength / kOpenDotSpacing) | 1;
        const float fPitch = fLength / float(iDots);
        const float fNearest = (std::floor(fAlong / fPitch) + 0.5f) * fPitch;
        if (std::hypot(fAlong - fNearest, fDistance - kRadius[r]) <= kOpenDotRadius)
            return kOpenColour;
    }
    for (int r = 0; r < 3; ++r)
    {
        if (fDistance < kRadius[r + 1] || fDistance > kRadius[r])
            continue;
        for (int i : kStanding[r])
        {
            const float a = float(i) * 360.0f / float(kWalls[r]) * kPi / 180.0f;
            // Across the wall's line, and along it on the outward side.
            const float fAcross = fX * std::cos(a) + fY * std::sin(a);
            const float fOut = fX * std::sin(a) - fY * std::cos(a);
            if (std::fabs(fAcross) <= kLineHalf && fOut > 0.0f)
                return kWallColour;
        }
    }
    return 0u;
}

OvUiScreenPicture MazePicture()
{
    OvUiScreenPicture picture{"assembly_maze0_lines.tga", kMazeTexels, kMazeTexels,
                              std::vector<uint32_t>(size_t(kMazeTexels) * kMazeTexels, 0u)};
    for (uint32_t y = 0; y < kMazeTexels; ++y)
        for (uint32_t x = 0; x < kMazeTexels; ++x)
            picture.m_Texels[size_t(y) * kMazeTexels + x] =
                MazeTexel(kMazeLeft + float(x) + 0.5f - 640.0f, kMazeTop + float(y) + 0.5f - 360.0f);
    return picture;
}

// The tray every built-in maze sets, at the maze's upper right: a dark floor
// inside a light rim as wide as the tray circle, under the pieces.
constexpr float kTrayX = 875.0f, kTrayY = 265.0f, kTrayRadius = 32.0f;
constexpr uint32_t kTrayTexels = 64;
constexpr uint32_t kTrayFloor = 0xFF182028u, kTrayRim = 0xFFFFC860u;
constexpr uint32_t kTrayPriority = 65;

OvUiScreenPicture TrayPicture()
{
    OvUiScreenPicture picture{"assembly_tray.tga", kTrayTexels, kTrayTexels,
                              std::vector<uint32_t>(size_t(kTrayTexels) * kTrayTexels, 0u)};
    const float fMiddle = float(kTrayTexels) * 0.5f;
    for (uint32_t y = 0; y < kTrayTexels; ++y)
        for (uint32_t x = 0; x < kTrayTexels; ++x)
        {
            const float fDistance = std::hypot(float(x) + 0.5f - fMiddle, float(y) + 0.5f - fMiddle);
            uint32_t& rTexel = picture.m_Texels[size_t(y) * kTrayTexels + x];
            if (fDistance < fMiddle - 3.0f)
                rTexel = kTrayFloor;
            else if (fDistance < fMiddle)
                rTexel = kTrayRim;
        }
    return picture;
}

}  // namespace

OvUiScreenDesc OvDemoAssemblyScreenDesc()
{
    OvUiScreenDesc desc = OvMakeAssemblyScreenDesc();
    OvUiScreenElement lines = OvUiQuad("MINIGAME_VORKAN_AS\\MAZE0_LINES", kMazeLeft, kMazeTop, float(kMazeTexels),
                                       float(kMazeTexels), 0xFFFFFFFFu, kMazeLinesPriority);
    lines.m_Texture = "assembly_maze0_lines.tga";
    desc.m_Pictures.push_back(MazePicture());
    desc.m_Elements.push_back(lines);
    OvUiScreenElement tray = OvUiQuad("MINIGAME_VORKAN_AS\\TRAY", kTrayX - kTrayRadius, kTrayY - kTrayRadius,
                                      2.0f * kTrayRadius, 2.0f * kTrayRadius, 0xFFFFFFFFu, kTrayPriority);
    tray.m_Texture = "assembly_tray.tga";
    desc.m_Elements.push_back(tray);
    desc.m_Pictures.push_back(TrayPicture());
    // The maze's lines and the tray belong to the scene's root.
    desc.m_Elements.front().m_Children.push_back(lines.m_Path);
    desc.m_Elements.front().m_Children.push_back(tray.m_Path);
    return desc;
}

bool OvDemoWriteAssembly(const std::string& root, std::string& rError)
{
    const OvUiScreenDesc desc = OvDemoAssemblyScreenDesc();
    std::error_code ec;
    fs::create_directories((fs::path(root) / kDemoAssemblyPackage).parent_path(), ec);
    return OvWriteUiScreenPackage(desc, (fs::path(root) / kDemoAssemblyPackage).string(), rError);
}
