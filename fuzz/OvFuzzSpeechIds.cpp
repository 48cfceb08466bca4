// The speech-id table ("OrvaneGameSidToActorScript.xml"): the narrative
// manager reads the file by name through the application, as it does at start.
#include <cstdint>
#include <string>

#include "OvFuzzApp.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvFuzzFileApp();
    const std::string path = OvFuzzScratchFile("fuzz-sid.xml", pData, uiSize);
    OvAdventureGame_NarrativeManager narrative;
    narrative.m_uiExtFlags |= Bnf_Static;
    (void)narrative.ReadSpeechIds(path.c_str());
    return 0;
}
