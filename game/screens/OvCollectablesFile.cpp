/*
 * Turns an editor list file into records and lays card records out on a fixed grid. Reading goes
 * from path to XML document to OvParseCollectables, which checks root text, kind and list before
 * it collects anything. OvReadCollectablesFile stops there with a flat list, while the card table
 * parses into its own list and then copies the records into its sets. Each load starts by
 * clearing, so a failure leaves an empty result and not the previous one.
 */
#include "game/screens/OvCollectablesFile.h"

#include <cstdio>
#include <memory>

#include "core/OvAttribute.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/OvGameXmlFiles.h"

namespace
{
// A missing node reads as empty text, as an empty one does.
const char* TextOf(OvAttribute* pRoot, const char* pcName)
{
    const OvAttribute* pNode = OvAttribute::FindByName(pRoot, pcName);
    return pNode ? pNode->m_Text.GetCString() : "";
}
}  // namespace

bool OvParseCollectables(OvAttribute& rRoot, const char* pcKind, std::vector<OvCollectableRecord>& rRecords)
{
    rRecords.clear();
    if (!rRoot.m_Text.IsEqualCString(OV_ECO_ROOT_TEXT))
        return false;
    const OvAttribute* pType = OvAttribute::FindByName(&rRoot, "Type");
    if (!pType || !pType->m_Text.IsEqualCString(pcKind))
        return false;
    // The constant serves here as the node name, so a file of kind "Inventory" also keeps its
    // records under "Collectables". A list without records still succeeds.
    OvAttribute* pList = OvAttribute::FindByName(&rRoot, OV_ECO_KIND_CARDS);
    if (!pList)
        return false;
    for (int32_t i = 0; i < pList->GetChildCount(); ++i)
    {
        OvAttribute* pRecord = pList->GetChild(i);
        if (!pRecord->IsNamed("Collectable"))
            continue;
        OvCollectableRecord record;
        record.m_Identifier = TextOf(pRecord, "ID");
        record.m_uiTitle = StringIdHash(TextOf(pRecord, "TitleHash"));
        record.m_uiDescription = StringIdHash(TextOf(pRecord, "DescriptionHash"));
        record.m_uiImage = StringIdHash(TextOf(pRecord, "Image"));
        rRecords.push_back(record);
    }
    return true;
}

bool OvReadCollectablesFile(const char* pcPath, const char* pcKind, std::vector<OvCollectableRecord>& rRecords)
{
    // Needed here because the parser, which also clears, is not reached when the read fails.
    rRecords.clear();
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(pcPath);
    return pDocument && OvParseCollectables(pDocument->GetRoot(), pcKind, rRecords);
}

void OvCollectableCardTable::Clear()
{
    m_Records.clear();
    for (auto& rSet : m_aSets)
        for (OvCollectableRecord& rPlace : rSet)
            rPlace = OvCollectableRecord();
    m_bLoaded = false;
}

bool OvCollectableCardTable::LoadDocument(OvAttribute& rRoot, const char* pcPath)
{
    Clear();
    if (!OvParseCollectables(rRoot, OV_ECO_KIND_CARDS, m_Records))
        return false;
    Distribute(pcPath);
    m_bLoaded = true;
    return true;
}

void OvCollectableCardTable::Distribute(const char* pcPath)
{
    const size_t uiPlaces = size_t(OV_CARD_SETS) * OV_CARD_PLACES;
    for (size_t i = 0; i < m_Records.size() && i < uiPlaces; ++i)
    {
        // Record 23 goes to set 2, place 3. Records past the fiftieth stay in m_Records only.
        OvCollectableRecord& rPlace = m_aSets[i / OV_CARD_PLACES][i % OV_CARD_PLACES];
        rPlace = m_Records[i];
        rPlace.m_bCollected = rPlace.m_bNew = 0;
    }
    if (m_Records.size() > uiPlaces)
        std::printf("%s: %u cards past the first %u have no place and are left out\n", pcPath ? pcPath : "",
                    unsigned(m_Records.size() - uiPlaces), unsigned(uiPlaces));
}

bool OvCollectableCardTable::Load(const char* pcPath)
{
    // Covers a failed read, where LoadDocument and its own Clear never run.
    Clear();
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(pcPath);
    return pDocument && LoadDocument(pDocument->GetRoot(), pcPath);
}
