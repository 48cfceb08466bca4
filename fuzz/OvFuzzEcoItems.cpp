// The editor's list files (".ECO"): the XML reader, then the records of the
// card file and of an act's item table, and the card table placed from them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "game/screens/OvCollectablesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvMemoryFile file(std::string(reinterpret_cast<const char*>(pData), uiSize));
    OvXmlDocument document;
    document.Load(&file);
    for (const char* pcKind : {OV_ECO_KIND_ITEMS, OV_ECO_KIND_CARDS})
    {
        std::vector<OvCollectableRecord> records;
        (void)OvParseCollectables(document.GetRoot(), pcKind, records);
    }
    OvCollectableCardTable cards;
    (void)cards.LoadDocument(document.GetRoot(), "fuzz.ECO");
    return 0;
}
