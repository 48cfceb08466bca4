/*
 * Sets up the collectable card in two halves that meet only through names. The image half adds a
 * trigger volume with two events under the box's entity, and the project half is entry text for
 * the item and the event beneath it. A crossing wakes the project's event by its name, so the
 * constants used on both sides have to stay the same. OvDemoCards is the one source of card ids
 * and string names for the screen package, the display texts and the card file.
 */
#include "tools/demo/OvDemoCollectables.h"

#include <filesystem>

#include "core/OvClassId.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoMiniGames.h"
#include "tools/demo/OvDemoObjectives.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackRoute.h"

namespace fs = std::filesystem;

namespace
{
// Leaves the attributes for the caller to fill; iParent is the index of a header in the same
// image.
OvPackHeader Header(OvClassId cClassId, const std::string& name, int32_t iParent)
{
    OvPackHeader header;
    header.m_cDefClassId = cClassId;
    header.m_Name = name;
    header.m_iParentIndex = iParent;
    return header;
}
}  // namespace

std::vector<OvCardDesc> OvDemoCards()
{
    std::vector<OvCardDesc> cards;
    for (int32_t i = 1; i <= kDemoCardCount; ++i)
    {
        // Pads to two digits, so 3 gives Demo_Card_03, the form kDemoCardId uses, and 10 stays 10.
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        cards.push_back({"Demo_Card_" + n, "DEMO_CARD_" + n + "_TITLE", "DEMO_CARD_" + n + "_DESC",
                         "demo_card_" + n + ".tga"});
    }
    return cards;
}

std::vector<std::pair<std::string, std::string>> OvDemoCardStrings()
{
    // Short enough for the pop-up's one-line title and description.
    static const char* const kTexts[kDemoCardCount][2] = {
        {"Rovan Pathfinder", "Reads the currents of the deep."},
        {"Rovan Diver", "Goes down where the light ends."},
        {"Rovan Scout", "Quick, quiet and always first."},
        {"Rovan Tinker", "Mends anything with a wire."},
        {"Rovan Elder", "Remembers the first landing."},
        {"Rovan Pilot", "Flies the skiffs through storms."},
        {"Rovan Signaller", "Keeps the beacons burning."},
        {"Rovan Healer", "Knows every herb of the reef."},
        {"Rovan Keeper", "Guards the old vaults."},
        {"Rovan Captain", "Leads the fleet home."}};
    // Texts pair with cards by position: index 2 is card 03, so DEMO_CARD_03_TITLE becomes "Rovan
    // Scout". Raising kDemoCardCount needs a new row in kTexts as well, since a row left out holds
    // null pointers that cannot become strings.
    std::vector<std::pair<std::string, std::string>> strings;
    const std::vector<OvCardDesc> cards = OvDemoCards();
    for (size_t i = 0; i < cards.size(); ++i)
    {
        strings.emplace_back(cards[i].m_Title, kTexts[i][0]);
        strings.emplace_back(cards[i].m_Description, kTexts[i][1]);
    }
    return strings;
}

// The volume goes in first because the index AddHeader returns for it is the parent of both
// events. iBoxEntity must come from the same writer.
void OvDemoAddCardBox(OvImageWriter& rWriter, int32_t iBoxEntity)
{
    // The player's body crossing into a sphere round the box (the entity stands
    // at the origin, so the volume is placed at the box).
    OvPackHeader volume = Header(OvMakeClassId("OTVD"), kDemoCardVolumeName, iBoxEntity);
    // Shape and flag share the one Storage integer: 7 | 1024 = 1031.
    constexpr uint32_t kSphere = 7, kTriggerChildren = 1u << 10;
    // The centre sits at floor height, not at the box's own centre 0.2 higher, so the 0.8 sphere
    // is widest at the floor.
    volume.m_Attributes = {OvPackAttribute::Int("Storage", int32_t(kSphere | kTriggerChildren)),
                           OvPackAttribute::Float("Radius", kDemoCardVolumeRadius),
                           OvPackVector4Attribute("vTran", kDemoCardBoxPosition[0], kDemoFloorHeight,
                                                  kDemoCardBoxPosition[2], 1.0f),
                           OvPackAttribute::Text("NodeToWatch", kDemoPlayerName, 22)};
    const int32_t iVolume = int32_t(rWriter.AddHeader(volume));
    // The volume tells its event who crossed, which would then send as that
    // node: this event wakes the item's own, which sends from under the item.
    OvPackHeader wake = Header(OvMakeClassId("OEvD"), kDemoCardVolumeEventName, iVolume);
    wake.m_Attributes = {OvPackAttribute::Int("MessageDestination", 3),   // the recipient
                         OvPackAttribute::Text("MessageId", "BASEIN"),
                         OvPackAttribute::Text("MessageParams", "TRIGGER"),
                         OvPackAttribute::Text("Recipient", kDemoCardEventName, 22)};
    rWriter.AddHeader(wake);
    // The same crossing meets the objective's "find the card" step.
    OvPackHeader found = Header(OvMakeClassId("OEvD"), kDemoCardFoundEventName, iVolume);
    // Here the recipient is the script's name with ":0" appended, unlike the wake event, which
    // gives the bare event name.
    found.m_Attributes = {OvPackAttribute::Int("MessageDestination", 3),   // the recipient
                          OvPackAttribute::Text("MessageId", "LUA"),
                          OvPackAttribute::Text("MessageParams", "FUNCTION"),
                          OvPackAttribute::Text("MessageText", kDemoCardFoundFunction),
                          OvPackAttribute::Text("Recipient", std::string(kDemoMiniGameScriptName) + ":0", 22)};
    rWriter.AddHeader(found);
}

std::string OvDemoCardEntries()
{
    const std::string item = kDemoCardItemName, event = kDemoCardEventName;
    // Nesting is expressed by OvParent: the item names the box, and the event names the item,
    // which is what makes it send from under the item. Each instance finds its definition through
    // OvDefNodeName, the same name with Def added. The item's Name has to be an id that
    // OvDemoCards produces, or it would match no card in the card file.
    return "<D-OAGM-OCID><OvNodeName>" + item + "Def</OvNodeName></D-OAGM-OCID>"
           "<I-OAGM-OCIS><OvNodeName>" + item + "</OvNodeName><OvParent>OETM-OSEN:" + kDemoCardBoxName +
           ":0</OvParent><OvDefNodeName>" + item + "Def</OvDefNodeName><OvSgCollectableItemNode><Name>" + kDemoCardId +
           "</Name></OvSgCollectableItemNode></I-OAGM-OCIS>"
           "<D-OTLM-OEvD><OvNodeName>" + event + "Def</OvNodeName><OvDefEventNode>"
           "<MessageDestination>1</MessageDestination><MessageId>ADVENTURE_GAME</MessageId>"
           "<MessageParams>ADD_COLLECTABLE</MessageParams></OvDefEventNode></D-OTLM-OEvD>"
           "<I-OTLM-OEvS><OvNodeName>" + event + "</OvNodeName><OvParent>OAGM-OCIS:" + item +
           "</OvParent><OvDefNodeName>" + event + "Def</OvDefNodeName></I-OTLM-OEvS>";
}

bool OvDemoWriteCollectables(const std::string& root, std::string& rError)
{
    const std::vector<OvCardDesc> cards = OvDemoCards();
    // The package's card strings carry their names as text: the demo's texts replace them.
    OvUiScreenDesc collections = OvMakeCollectionsScreenDesc(cards);
    // Matches on the string's name, so other strings in the package keep their text, and a card
    // string the package lacks is passed over without an error.
    for (const auto& card : OvDemoCardStrings())
        for (auto& string : collections.m_Strings)
            if (string.first == card.first)
                string.second = card.second;
    // Stops at the first failure, with the card file last, so it is written only after both
    // packages succeed.
    if (!OvWriteUiScreenPackage(collections, (fs::path(root) / kDemoCollectionsPackage).string(), rError) ||
        !OvWriteUiScreenPackage(OvMakeFactsScreenDesc(), (fs::path(root) / kDemoFactsPackage).string(), rError))
        return false;
    return OvDemoWriteTextFile(fs::path(root) / kDemoCardFile, OvMakeCardFileText(cards), rError);
}
