#pragma once
// The editor's list files (".ECO"): the card file and the acts' item tables
// share one shape: a root whose text is "CollectablesEditor", a "Type" node
// naming the list's kind ("Collectables" or "Inventory"), and a "Collectables"
// list whose direct "Collectable" children are the records. Every node is
// found depth-first (the node itself first, then its child subtrees in order);
// XML attributes are not read. A record's missing field counts as empty text.
//
// OvCollectableCardTable is the card table the collectables manager fills: the
// flat list of records and five sets of ten places.
//
// Ownership: plain values; records share their identifier strings. Thread:
// main thread (the file manager). Errors: false, with the destination cleared;
// records past the card table's fifty places are counted in one message naming
// the file.
#include <cstdint>
#include <vector>

#include "core/OvString.h"

class OvAttribute;

inline constexpr char OV_ECO_ROOT_TEXT[] = "CollectablesEditor";
inline constexpr char OV_ECO_KIND_CARDS[] = "Collectables";
inline constexpr char OV_ECO_KIND_ITEMS[] = "Inventory";
inline constexpr int32_t OV_CARD_SETS = 5;
inline constexpr int32_t OV_CARD_PLACES = 10;

struct OvCollectableRecord
{
    uint32_t m_uiTitle = 0;         // StringIdHash of "TitleHash"
    uint32_t m_uiDescription = 0;   // StringIdHash of "DescriptionHash"
    uint32_t m_uiImage = 0;         // StringIdHash of "Image"
    int32_t m_bCollected = 0;
    int32_t m_bNew = 0;
    OvString m_Identifier;          // text of "ID"
};

// The records of a parsed document of the given kind, in file order; false
// (and rRecords empty) when the root text, the kind or the list is wrong.
bool OvParseCollectables(OvAttribute& rRoot, const char* pcKind, std::vector<OvCollectableRecord>& rRecords);
// Reads the file through the application's file manager and parses it.
bool OvReadCollectablesFile(const char* pcPath, const char* pcKind, std::vector<OvCollectableRecord>& rRecords);

class OvCollectableCardTable
{
public:
    OvCollectableCardTable() { Clear(); }

    // Empties the list; every set holds ten blank places; not loaded.
    void Clear();
    // Reads a card file and places record i at set i / 10, place i % 10.
    bool Load(const char* pcPath);
    // The same from a parsed document; pcPath names it in the message.
    bool LoadDocument(OvAttribute& rRoot, const char* pcPath);

    std::vector<OvCollectableRecord> m_Records;
    OvCollectableRecord m_aSets[OV_CARD_SETS][OV_CARD_PLACES];
    bool m_bLoaded = false;

private:
    // Places the first fifty records; reports the rest.
    void Distribute(const char* pcPath);
};
