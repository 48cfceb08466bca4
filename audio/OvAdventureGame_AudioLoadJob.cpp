/*
 * Holds the sound bank's constant table and the background half of its loading. Run walks the
 * table, has each file prepared into the element of m_aPrepared with the same index, and then
 * raises the finished flag. The bank walks the same table again through OvGetSoundBankTable when
 * it builds its nodes, so the index ties a row to its prepared sound. The prepared array has no
 * lock: the flag alone hands it over, so the main thread must see it set before it reads or
 * releases an element.
 */
#include "audio/OvAdventureGame_AudioLoadJob.h"

#include <string>

namespace
{
// Local names for the header's setting bits, which keep a table row on one line. Each is a single
// bit, so a row combines them with | and readers test them with &. Row 1, B_M | B_S | B_O, is 0x1
// | 0x2 | 0x20 = 0x23: music, streamed, with a lead-out, but neither looped nor retriggered.
constexpr uint32_t B_M = OV_BANK_MUSIC;
constexpr uint32_t B_S = OV_BANK_STREAMING;
constexpr uint32_t B_L = OV_BANK_LOOPED;
constexpr uint32_t B_A = OV_BANK_AUTO_RETRIGGER;
constexpr uint32_t B_I = OV_BANK_LEAD_IN;
constexpr uint32_t B_O = OV_BANK_LEAD_OUT;
constexpr uint32_t B_P = OV_BANK_IGNORE_PAUSE;

// "TARGET_WAVE" shares "WAVE"'s file, and "NANO_MOLECULEBLIP3" plays
// "NANO_MOLECULEBLIP2.wav": the game's data has them so.
const OvSoundBankEntry kTable[OV_SOUND_BANK_SOUNDS] = {
    {1, "MENU_MUSIC", "FrontEnd\\MENU_MUSIC.wav", B_M | B_S | B_O},
    {2, "MENU_LOADING", "FrontEnd\\LOADING.wav", B_M | B_S | B_L | B_A | B_I | B_O},
    {3, "MENU_THEME", "FrontEnd\\THEME.wav", B_M | B_S | B_O},
    {4, "MINIGAME_SUCCESS", "MiniGames\\MINIGAME_SUCCESS.wav", B_S | B_O | B_P},
    {5, "MENU_LOOP", "FrontEnd\\MENU_LOOP.wav", B_S | B_L | B_A},
    {6, "MENU_HOVER", "FrontEnd\\MENU_HOVER.wav", 0},
    {7, "MENU_APPEAR1", "FrontEnd\\MENU_APPEAR1.wav", 0},
    {8, "MENU_SELECT", "FrontEnd\\MENU_SELECT.wav", 0},
    {9, "MENU_TEXT", "FrontEnd\\MENU_TEXT.wav", 0},
    {10, "COLLECTION_SWAP", "FrontEnd\\COLLECTION_SWAP.wav", 0},
    {11, "COLLECTION_CHANGE", "FrontEnd\\COLLECTION_CHANGE.wav", 0},
    {12, "INV_CLOSE", "FrontEnd\\INV_CLOSE.wav", 0},
    {13, "INV_FAIL", "FrontEnd\\INV_FAIL.wav", 0},
    {14, "INV_OPEN", "FrontEnd\\INV_OPEN.wav", 0},
    {15, "INV_SELECT", "FrontEnd\\INV_SELECT.wav", 0},
    {16, "STEALTH_WARNING", "FrontEnd\\STEALTH_WARNING.wav", 0},
    {17, "Vorkan_WARNING", "FrontEnd\\Vorkan_WARNING.wav", 0},
    {18, "Vorkan_DANGER", "FrontEnd\\Vorkan_DANGER.wav", 0},
    {19, "STATIC", "MiniGames\\Beacon\\BEACON_STATIC.wav", B_L | B_A},
    {20, "WAVE", "MiniGames\\Beacon\\BEACON_WAVE.wav", B_S | B_L | B_A},
    {21, "TARGET_WAVE", "MiniGames\\Beacon\\BEACON_WAVE.wav", B_S | B_L | B_A},
    {22, "BEACON_WARNING", "MiniGames\\Beacon\\BEACON_WARNING.wav", 0},
    {23, "BEACON_SIGNAL_DW", "MiniGames\\Beacon\\BEACON_SIGNAL_DW.wav", 0},
    {24, "BEACON_SIGNAL_UP", "MiniGames\\Beacon\\BEACON_SIGNAL_UP.wav", 0},
    {25, "BEACON_SIGNAL_FOUND", "MiniGames\\Beacon\\BEACON_SIGNAL_FOUND.wav", 0},
    {26, "BEACON_CLICK", "MiniGames\\Beacon\\BEACON_CLICK.wav", 0},
    {27, "NANO_SUCCESS", "MiniGames\\Nano\\NANO_SUCCESS.wav", 0},
    {28, "NANO_BACKGROUNDBEEP1", "MiniGames\\Nano\\NANO_BACKGROUNDBEEP1.wav", 0},
    {29, "NANO_BACKGROUNDBEEP2", "MiniGames\\Nano\\NANO_BACKGROUNDBEEP2.wav", 0},
    {30, "NANO_BACKGROUNDBEEP3", "MiniGames\\Nano\\NANO_BACKGROUNDBEEP3.wav", 0},
    {31, "NANO_AMBIENCELOOP", "MiniGames\\Nano\\NANO_AMBIENCELOOP.wav", B_S | B_A},
    {32, "NANO_BLIP1", "MiniGames\\Nano\\NANO_BLIP1.wav", 0},
    {33, "NANO_BLIP2", "MiniGames\\Nano\\NANO_BLIP2.wav", 0},
    {34, "NANO_BLIP3", "MiniGames\\Nano\\NANO_BLIP3.wav", 0},
    {35, "NANO_BLIP4", "MiniGames\\Nano\\NANO_BLIP4.wav", 0},
    {36, "NANO_BLIP5", "MiniGames\\Nano\\NANO_BLIP5.wav", 0},
    {37, "NANO_MOLECULEBLIP", "MiniGames\\Nano\\NANO_MOLECULEBLIP.wav", 0},
    {38, "NANO_MOLECULEBLIP3", "MiniGames\\Nano\\NANO_MOLECULEBLIP2.wav", 0},
    {39, "CIRCUIT_GRAB", "MiniGames\\Circuit\\CIRCUIT_GRAB.wav", 0},
    {40, "CIRCUIT_SUCCESS", "MiniGames\\Circuit\\CIRCUIT_SUCCESS.wav", 0},
    {41, "CIRCUIT_DISCONNECT", "MiniGames\\Circuit\\CIRCUIT_DISCONNECT.wav", 0},
    {42, "CIRCUIT_MOVE", "MiniGames\\Circuit\\CIRCUIT_MOVE.wav", 0},
    {43, "ASSEMBLE_BANG", "MiniGames\\Assembly\\ASSEMBLE_BANG.wav", 0},
    {44, "ASSEMBLE_DROP", "MiniGames\\Assembly\\ASSEMBLE_DROP.wav", 0},
    {45, "ASSEMBLE_HOLE", "MiniGames\\Assembly\\ASSEMBLE_HOLE.wav", 0},
    {46, "ASSEMBLE_HUM", "MiniGames\\Assembly\\ASSEMBLE_HUM.wav", B_S | B_A},
    {47, "ASSEMBLE_PICKUP", "MiniGames\\Assembly\\ASSEMBLE_PICKUP.wav", 0},
    {48, "ASSEMBLE_SPARKS01", "MiniGames\\Assembly\\ASSEMBLE_SPARKS01.wav", 0},
    {49, "ASSEMBLE_SPARKS02", "MiniGames\\Assembly\\ASSEMBLE_SPARKS02.wav", 0},
    {50, "ASSEMBLE_SPARKS03", "MiniGames\\Assembly\\ASSEMBLE_SPARKS03.wav", 0},
    {51, "ASSEMBLE_SPARKS04", "MiniGames\\Assembly\\ASSEMBLE_SPARKS04.wav", 0},
    {52, "ASSEMBLE_SPARKS05", "MiniGames\\Assembly\\ASSEMBLE_SPARKS05.wav", 0},
    {53, "ASSEMBLE_SPARKS06", "MiniGames\\Assembly\\ASSEMBLE_SPARKS06.wav", 0},
    {54, "ASSEMBLE_SPARKS07", "MiniGames\\Assembly\\ASSEMBLE_SPARKS07.wav", 0},
    {55, "ASSEMBLE_SPARKS08", "MiniGames\\Assembly\\ASSEMBLE_SPARKS08.wav", 0},
    {56, "ASSEMBLE_SURGE_SHORT", "MiniGames\\Assembly\\ASSEMBLE_SURGE_SHORT.wav", 0},
    {57, "HACK_START", "MiniGames\\Hacking\\HACK_START.wav", 0},
    {58, "HACK_LOSE", "MiniGames\\Hacking\\HACK_LOSE.wav", 0},
    {59, "HACK_MATCH", "MiniGames\\Hacking\\HACK_MATCH.wav", 0},
    {60, "HACK_NO_MATCH", "MiniGames\\Hacking\\HACK_NO_MATCH.wav", 0},
    {61, "HACK_ROTATE", "MiniGames\\Hacking\\HACK_ROTATE.wav", 0},
    {62, "HACK_SELECT", "MiniGames\\Hacking\\HACK_SELECT.wav", 0},
    {63, "HACK_STREAM", "MiniGames\\Hacking\\HACK_STREAM.wav", B_S | B_A},
    {64, "HACK_SUCCESS", "MiniGames\\Hacking\\HACK_SUCCESS.wav", 0},
    {65, "PANEL_ACCESS", "MiniGames\\Panel\\PANEL_ACCESS.wav", 0},
    {66, "PANEL_DENIED", "MiniGames\\Panel\\PANEL_DENIED.wav", 0},
    {67, "PANEL_PULSE01", "MiniGames\\Panel\\PANEL_PULSE01.wav", 0},
    {68, "PANEL_PULSE02", "MiniGames\\Panel\\PANEL_PULSE02.wav", 0},
    {69, "PANEL_PULSE03", "MiniGames\\Panel\\PANEL_PULSE03.wav", 0},
    {70, "PANEL_PULSE04", "MiniGames\\Panel\\PANEL_PULSE04.wav", 0},
    {71, "PANEL_PULSE05", "MiniGames\\Panel\\PANEL_PULSE05.wav", 0},
    {72, "PANEL_PULSE06", "MiniGames\\Panel\\PANEL_PULSE06.wav", 0},
    {73, "PANEL_PULSE07", "MiniGames\\Panel\\PANEL_PULSE07.wav", 0},
    {74, "PANEL_PULSE08", "MiniGames\\Panel\\PANEL_PULSE08.wav", 0},
    {75, "PANEL_PULSE09", "MiniGames\\Panel\\PANEL_PULSE09.wav", 0},
    {76, "PANEL_UNLOCK", "MiniGames\\Panel\\PANEL_UNLOCK.wav", 0},
    {77, "ROVAN_DIE", "Common\\ROVAN_DIE.wav", B_S},
};
}  // namespace

// The table has no end marker, so callers bound their index by OV_SOUND_BANK_SOUNDS. The index
// runs one behind the slot: index 0 is slot 1 and index 76 is slot 77. Rows and that constant must
// change together, since missing rows would be zero-filled and leave a null file name.
const OvSoundBankEntry* OvGetSoundBankTable()
{
    return kTable;
}

// Run and the bank's build both take their path from here, so a definition gets the same name its
// data was prepared under. Index 0 gives "Data\Common\Audio\FrontEnd\MENU_MUSIC.wav"; the doubled
// backslashes in the source are escapes for single ones. The entry's file must not be null,
// because std::string cannot append a null pointer.
OvString OvSoundBankPath(const OvSoundBankEntry& rEntry)
{
    return OvString((std::string("Data\\Common\\Audio\\") + rEntry.m_pcFile).c_str());
}

void OvAdventureGame_AudioLoadJob::Run()
{
    // Nothing in the loop stops early, so a file that yields no sound cannot keep the entries
    // after it from being prepared or the flag from being raised.
    for (uint32_t i = 0; i < OV_SOUND_BANK_SOUNDS; ++i)
    {
        // The path is a temporary that lives until this whole call ends, so its characters may be
        // used during the call but not kept. The second argument picks the mode: settings 0x23 &
        // 0x2 is not zero, so MENU_MUSIC is prepared as streamed, while MENU_HOVER with settings 0
        // is not.
        OvAudioManager::PrepareAudioData(OvSoundBankPath(kTable[i]).GetCString(),
                                         (kTable[i].m_uiSettings & OV_BANK_STREAMING) != 0, m_aPrepared[i]);
    }
    // The last write: everything prepared is visible to the thread that sees it.
    m_bFinished.store(1, std::memory_order_release);
}

// Overwrites each element with a default one, which drops what it held while the array itself
// stays usable for another Run. It must not overlap a Run that is still writing. The finished flag
// is left as it is; resetting that is ClearFinished's part.
void OvAdventureGame_AudioLoadJob::ReleasePrepared()
{
    for (OvAudioPreparedSound& rSound : m_aPrepared)
        rSound = OvAudioPreparedSound();
}
