#pragma once
// The ids the nano screen addresses its layout by: element paths under
// "MINIGAME_NANO\", key-frame labels and texture names, hashed once at start-up
// in the order the screen's vocabulary lists them, then the screen's own extra
// ids (its two buttons and the colour textures). Every field is a 32-bit id, so
// the record reads as one flat table in that order.
//
// Thread: read-only after static initialisation.
#include <cstdint>

struct NanoElementIds
{
    uint32_t m_uiScene;                      // "MINIGAME_NANO"
    uint32_t m_uiBtnOff, m_uiBtnOn;
    uint32_t m_uiPressStart, m_uiPressEnd;
    uint32_t m_auiRings[2];                  // RING01, RING02
    uint32_t m_auiRuleMolecules[3][3];       // RULE0r_MOL0m, molecule fastest
    uint32_t m_auiRules[3];
    uint32_t m_auiRuleIcons[3][2];
    uint32_t m_auiRuleIconTextures[7];       // none, =, !=, >, >=, <, <=
    uint32_t m_auiMoleculeImages[2][12];     // TMOL_r01..r12
    uint32_t m_auiMolecules[2][12];          // MOL_r01..r12
    uint32_t m_uiAnimInStart, m_uiAnimInEnd;
    uint32_t m_uiExplodeStart, m_uiExplodeEnd;
    uint32_t m_uiFlashLoopStart, m_uiFlashLoopEnd;
    uint32_t m_auiCatalystSlots[8];          // CATALYST01..08
    uint32_t m_uiCatalysts;                  // CATALYSTS
    uint32_t m_auiPositions[9];              // POS01..POS09 (0..360 degrees)
    uint32_t m_auiCatalystImages[8];         // CAT01..08
    uint32_t m_auiMeetingPoints[3];          // CAT_TARGET01..03
    uint32_t m_uiTurnRedStart, m_uiTurnRedEnd, m_uiFlashStart, m_uiFlashEnd;
    uint32_t m_uiBomb;                       // "bomb.tga"
    uint32_t m_auiCentreMolecules[3];        // CENTREMOL_06, _08, _10
    uint32_t m_uiLoopStart, m_uiLoopEnd, m_uiCompleteStart, m_uiCompleteEnd, m_uiOn, m_uiOff;
    uint32_t m_uiBackground;                 // ENV_BG
    uint32_t m_auiBackgroundLabels[2];       // BG_LAB, BG_SKARN
    uint32_t m_auiAmbientLoops[6];           // group 1: ANIMBAR_SET01..04, CHIPS_RIGHT, CHIPS_LEFT
    uint32_t m_auiAmbientOnce[13];           // group 2: BTM_DOTS, SKARNMANLOGO, STRINGANIM01..11
    uint32_t m_uiGameRules;                  // GAMERULES
    uint32_t m_auiRulesPictures[4];          // gamerules_game01..04.tga
    // The screen's own.
    uint32_t m_auiButtons[2];                // BTN_TOP, BTN_BTM
    uint32_t m_auiCatalystTextures[7];       // cat_colour01..07.tga
    uint32_t m_auiMoleculeTextures[7];       // mol_colour01..07.tga
};

inline constexpr uint32_t NANO_ELEMENT_ID_COUNT = 172;
static_assert(sizeof(NanoElementIds) == NANO_ELEMENT_ID_COUNT * sizeof(uint32_t));

extern const NanoElementIds g_NanoIds;
