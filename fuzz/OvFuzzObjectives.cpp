// Objectives files (".EMO"): the XML reader, then each "Objective" of the
// "Objectives" element read as the act load reads it, nested sub-objectives
// included, into a list that is then saved and read back as a save game does.
#include <cstdint>
#include <string>

#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "game/screens/OvObjectives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    OvMemoryFile file(std::string(reinterpret_cast<const char*>(pData), uiSize));
    OvXmlDocument document;
    document.Load(&file);
    ObjectiveList list;
    bool bTruncated = false;
    // The objectives element may sit anywhere below the root; each level's
    // "Objective" children are read as definitions.
    OvAttribute& rRoot = document.GetRoot();
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
    {
        OvAttribute* pObjectives = rRoot.GetChild(i);
        for (int32_t j = 0; pObjectives && j < pObjectives->GetChildCount(); ++j)
            if (pObjectives->GetChild(j)->IsNamed("Objective"))
                list.AddUnique(Objective::ReadDefinition(pObjectives->GetChild(j), 1, bTruncated));
    }
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        (void)list[i].Evaluate();
    (void)list.FindObjective(OvString("OBJ_A"), true);
    OvAttribute saved;
    list.Save(&saved);
    ObjectiveList restored;
    restored.Load(&saved);
    return 0;
}
