#pragma once
// A path of the assembly game's maze 0 from the centre socket out to the tray,
// through the open sections and round the walls, touching nothing (a 4-unit
// grid walk searched with the game's own collision tests; these are its
// turning points, in layout units). A piece dragged along it in steps of
// under 6 units reaches the tray circle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/OvVector2.h"

inline constexpr OvVector2 kAssemblyMaze0Path[] = {
    {640, 360}, {600, 320}, {656, 264}, {668, 264}, {672, 268}, {680, 268}, {684, 272}, {688, 272}, {692, 276},
    {696, 276}, {720, 300}, {724, 296}, {728, 296}, {740, 284}, {740, 280}, {656, 196}, {656, 184}, {628, 156},
    {588, 196}, {580, 196}, {576, 200}, {572, 200}, {568, 204}, {564, 204}, {560, 208}, {548, 196}, {476, 268},
    {492, 284}, {492, 288}, {488, 292}, {488, 300}, {484, 304}, {484, 312}, {480, 316}, {480, 328}, {476, 332},
    {476, 388}, {480, 392}, {480, 404}, {484, 408}, {484, 416}, {488, 420}, {488, 428}, {492, 432}, {492, 436},
    {468, 460}, {468, 464}, {512, 508}, {516, 508}, {528, 520}, {532, 520}, {540, 528}, {544, 528}, {548, 532},
    {552, 532}, {556, 536}, {560, 536}, {564, 540}, {568, 540}, {572, 544}, {580, 544}, {584, 548}, {596, 548},
    {600, 552}, {620, 552}, {624, 556}, {656, 556}, {660, 552}, {680, 552}, {684, 548}, {696, 548}, {700, 544},
    {708, 544}, {712, 540}, {716, 540}, {720, 536}, {724, 536}, {728, 532}, {728, 528}, {724, 524}, {724, 520},
    {720, 516}, {720, 512}, {688, 480}, {684, 480}, {680, 484}, {668, 484}, {664, 488}, {620, 488}, {612, 480},
    {612, 476}, {676, 412}, {680, 412}, {716, 376}, {728, 376}, {792, 440}, {796, 440}, {800, 444}, {804, 444},
    {808, 448}, {812, 448}, {816, 444}, {816, 440}, {820, 436}, {820, 432}, {824, 428}, {824, 420}, {828, 416},
    {828, 404}, {832, 400}, {832, 380}, {836, 376}, {836, 344}, {832, 340}, {832, 324}, {872, 284}};

// The path as pointer positions one update apart: under 6 units a step, on
// whole layout units.
inline std::vector<OvVector2> AssemblyDragSteps(const OvVector2* pPoints, size_t uiCount)
{
    std::vector<OvVector2> steps = {pPoints[0]};
    for (size_t i = 1; i < uiCount; ++i)
    {
        const OvVector2 from = pPoints[i - 1], d = pPoints[i] - from;
        const int32_t iSteps = std::max(1, int32_t(std::ceil(std::sqrt(d.x * d.x + d.y * d.y) / 5.7f)));
        for (int32_t k = 1; k <= iSteps; ++k)
        {
            const OvVector2 p = from + d * (float(k) / float(iSteps));
            steps.push_back(OvVector2(std::round(p.x), std::round(p.y)));
        }
    }
    return steps;
}
