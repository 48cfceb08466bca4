#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/pack/OvPackPvs.h"

namespace
{
// The engine finds a grid position as y x columns x layers + z x columns + x.
uint32_t Position(uint32_t x, uint32_t y, uint32_t z)
{
    return y * 4 * 4 + z * 4 + x;
}
}  // namespace

TEST(OvPackPvs, TheBakerNumbersCellsInGridOrderAndSetsTheBitsOfTheNumbersTheTableGives)
{
    // 4 x 2 x 4; column 1 holds no cells; face f of cell (x, y, z) sees section
    // f + 1, section 33 + x and the out-of-range numbers 0 and 41.
    const OvPackPvsVolume baked = OvPackBakePvsVolume(
        4, 2, 4, 40,
        [](uint32_t x, uint32_t, uint32_t, uint32_t f) { return std::vector<uint32_t>{0, f + 1, 33 + x, 41}; },
        [](uint32_t x, uint32_t, uint32_t) { return x != 1; });

    ASSERT_EQ(baked.m_Grid.size(), 32u);
    ASSERT_EQ(baked.m_Cells.size(), 24u);
    int16_t iExpected = 0;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t z = 0; z < 4; ++z)
            for (uint32_t x = 0; x < 4; ++x)
            {
                SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
                EXPECT_EQ(baked.m_Grid[Position(x, y, z)], x == 1 ? int16_t(-1) : iExpected);
                if (x != 1)
                    ++iExpected;
            }

    // Cell of (3, 1, 2): 40 sections take two words.
    const OvPackPvsCell& cell = baked.m_Cells[size_t(baked.m_Grid[Position(3, 1, 2)])];
    for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
    {
        SCOPED_TRACE(f);
        const OvPackPvsFace& face = cell.m_aFaces[f];
        ASSERT_EQ(face.m_Words.size(), 2u);
        EXPECT_EQ(face.m_iStoredCount, -1) << "the stored count follows the words";
        EXPECT_EQ(face.m_Words[0], 1u << f);
        EXPECT_EQ(face.m_Words[1], 1u << (33 + 3 - 1 - 32)) << "0 and numbers past the count are left out";
    }
}
