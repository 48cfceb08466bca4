// The help screen's ids, computed at start-up: each equals the hash of its
// name, and the button records carry the ids computed before them.
#include <gtest/gtest.h>

#include "core/OvStringIdHash.h"
#include "game/frontend/Starwake_HelpIds.h"

TEST(StarwakeHelpIds, EveryIdIsTheHashOfItsNameAndTheButtonsUseThem)
{
    uint32_t uiCount = 0;
    const StarwakeHelp::NamedId* pIds = StarwakeHelp::GetNamedIds(&uiCount);
    ASSERT_EQ(uiCount, 35u);
    for (uint32_t i = 0; i < uiCount; ++i)
        EXPECT_EQ(*pIds[i].m_puiId, StringIdHash(pIds[i].m_pcName)) << pIds[i].m_pcName;
    EXPECT_EQ(StarwakeHelp::SCENE, StringIdHash("HELP"));
    const float afCentres[2] = {269.0f, 992.0f};
    const char* const apcElements[2] = {"POPUP\\BTN01_TUTORIALS", "POPUP\\BTN02_TUTORIALS"};
    for (int i = 0; i < 2; ++i)
    {
        const StarwakeHelp::ButtonRecord& r = StarwakeHelp::BUTTONS[i];
        EXPECT_EQ(r.m_uiElementId, StringIdHash(apcElements[i])) << i;
        EXPECT_FLOAT_EQ(r.m_fX, afCentres[i]);
        EXPECT_FLOAT_EQ(r.m_fY, 475.0f);
        EXPECT_FLOAT_EQ(r.m_fHalfSide, 52.5f);
    }
}
