#include "tools/demo/OvDemoAssembly.h"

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
constexpr float kDot = 4.0f;       // layout pixels
constexpr float kSpacing = 9.0f;   // between dots
constexpr uint32_t kDotColour = 0xFFB0D8FFu;
constexpr uint32_t kDotPriority = 75;   // over the maze picture, under the pieces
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

// Adds a dot centred at the point at an angle (degrees clockwise from up) and
// a distance from the maze centre.
void AddDot(OvUiScreenDesc& rDesc, OvUiScreenElement& rGroup, float fDegrees, float fDistance)
{
    const float a = fDegrees * 3.14159265f / 180.0f;
    const std::string path = "MINIGAME_VORKAN_AS\\MAZE0_DOT" + std::to_string(rGroup.m_Children.size());
    rDesc.m_Elements.push_back(OvUiQuad(path, 640.0f + fDistance * std::sin(a) - 0.5f * kDot,
                                        360.0f - fDistance * std::cos(a) - 0.5f * kDot, kDot, kDot, kDotColour,
                                        kDotPriority));
    rGroup.m_Children.push_back(path);
}
}  // namespace

bool OvDemoWriteAssembly(const std::string& root, std::string& rError)
{
    OvUiScreenDesc desc = OvMakeAssemblyScreenDesc();
    OvUiScreenElement lines = OvUiElement("MINIGAME_VORKAN_AS\\MAZE0_LINES", "GROP");
    for (int r = 0; r < 4; ++r)
    {
        const float fSpan = 360.0f / float(kSections[r]);
        const float fStep = kSpacing / kRadius[r] * 180.0f / 3.14159265f;
        for (int i = 0; i < kSections[r]; ++i)
            if (!kOpen[r].count(i))
                for (float f = float(i) * fSpan; f < float(i + 1) * fSpan; f += fStep)
                    AddDot(desc, lines, f, kRadius[r]);
    }
    for (int r = 0; r < 3; ++r)
        for (int i : kStanding[r])
            for (float d = kRadius[r + 1] + kSpacing; d < kRadius[r]; d += kSpacing)
                AddDot(desc, lines, float(i) * 360.0f / float(kWalls[r]), d);
    desc.m_Elements.push_back(lines);
    OvUiScreenElement tray = OvUiQuad("MINIGAME_VORKAN_AS\\TRAY", kTrayX - kTrayRadius, kTrayY - kTrayRadius,
                                      2.0f * kTrayRadius, 2.0f * kTrayRadius, 0xFFFFFFFFu, kTrayPriority);
    tray.m_Texture = "assembly_tray.tga";
    desc.m_Elements.push_back(tray);
    desc.m_Pictures.push_back(TrayPicture());
    // The dots and the tray belong to the scene's root.
    desc.m_Elements.front().m_Children.push_back(lines.m_Path);
    desc.m_Elements.front().m_Children.push_back(tray.m_Path);
    std::error_code ec;
    fs::create_directories((fs::path(root) / kDemoAssemblyPackage).parent_path(), ec);
    return OvWriteUiScreenPackage(desc, (fs::path(root) / kDemoAssemblyPackage).string(), rError);
}
