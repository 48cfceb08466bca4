// The editor's list files: what a reader of each kind finds in small XML texts,
// the card table's sets, and the item table the item wheel's package writer
// produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvMemoryFile.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/screens/OvCollectablesFile.h"
#include "tools/pack/OvUiInventoryPackage.h"

namespace
{
// Every field is made from the id, so a test can tell from a hash which record it came from: KEY
// gives T_KEY, D_KEY and KEY.tga. The extra text goes in as further children at the end.
std::string Record(const std::string& id, const std::string& extra = "")
{
    return "<Collectable><ID>" + id + "</ID><TitleHash>T_" + id + "</TitleHash><DescriptionHash>D_" + id +
           "</DescriptionHash><Image>" + id + ".tga</Image>" + extra + "</Collectable>";
}

// The root text stands directly inside Editor, before any child, and both it and the Type have to
// match for a file to be accepted. pcRoot lets a test get the first one wrong.
std::string File(const char* pcKind, const std::string& records, const char* pcRoot = "CollectablesEditor")
{
    return std::string("<?xml version=\"1.0\"?><Editor>") + pcRoot + "<Type>" + pcKind + "</Type><Collectables>" +
           records + "</Collectables></Editor>";
}

std::string Records(int32_t iCount)
{
    std::string text;
    for (int32_t i = 0; i < iCount; ++i)
        text += Record("CARD" + std::to_string(i));
    return text;
}

// Parses the text; false when it is no XML at all (the tree stays empty).
bool Parse(const std::string& text, OvXmlDocument& rDocument)
{
    OvMemoryFile file(text);
    return rDocument.Load(&file) != 0;
}

// The result of Parse is left unused: text that is no XML leaves an empty tree, and refusing that
// tree is the reader's job.
bool Read(const std::string& text, const char* pcKind, std::vector<OvCollectableRecord>& rRecords)
{
    OvXmlDocument document;
    Parse(text, document);
    return OvParseCollectables(document.GetRoot(), pcKind, rRecords);
}

std::vector<std::string> Ids(const std::vector<OvCollectableRecord>& records)
{
    std::vector<std::string> ids;
    for (const OvCollectableRecord& r : records)
        ids.push_back(r.m_Identifier.GetCString());
    return ids;
}
}  // namespace

// Type and ID are found even when nested in another element, but the list takes only its
// Collectable children, so Other between A and B is passed over. The kind has to match the file's
// Type, which keeps a card file from being read as an item table and the reverse. An ID given as
// an XML attribute does not count: the record stays, with an empty identifier.
TEST(CollectablesFileTest, FindsEveryNodeDepthFirstAndReadsRecordsInOrder)
{
    struct Case
    {
        const char* m_pcWhat;
        std::string m_Text;
        const char* m_pcKind;
        bool m_bResult;
        std::vector<std::string> m_Ids;
    };
    const std::vector<Case> cases = {
        {"three records", File("Collectables", Records(3)), OV_ECO_KIND_CARDS, true, {"CARD0", "CARD1", "CARD2"}},
        {"a Type nested in another element",
         "<Editor>CollectablesEditor<Header><Type>Inventory</Type></Header><Collectables>" + Record("KEY") +
             "</Collectables></Editor>",
         OV_ECO_KIND_ITEMS, true, {"KEY"}},
        {"an ID nested in a child of the record",
         "<Editor>CollectablesEditor<Type>Inventory</Type><Collectables><Collectable><Data><ID>DEEP</ID></Data>"
         "<TitleHash>T</TitleHash></Collectable></Collectables></Editor>",
         OV_ECO_KIND_ITEMS, true, {"DEEP"}},
        {"a list child of another name", File("Inventory", Record("A") + "<Other><ID>X</ID></Other>" + Record("B")),
         OV_ECO_KIND_ITEMS, true, {"A", "B"}},
        {"an identifier only as an attribute",
         File("Inventory", "<Collectable ID=\"ATTR\"><TitleHash>T</TitleHash></Collectable>"), OV_ECO_KIND_ITEMS, true,
         {""}},
        {"a card file read as an item table", File("Collectables", Records(2)), OV_ECO_KIND_ITEMS, false, {}},
        {"an item table read as a card file", File("Inventory", Records(2)), OV_ECO_KIND_CARDS, false, {}},
        {"another root text", File("Collectables", Records(2), "ItemEditor"), OV_ECO_KIND_CARDS, false, {}},
        {"no Type", "<Editor>CollectablesEditor<Collectables>" + Records(1) + "</Collectables></Editor>",
         OV_ECO_KIND_CARDS, false, {}},
        {"no list", "<Editor>CollectablesEditor<Type>Collectables</Type></Editor>", OV_ECO_KIND_CARDS, false, {}},
        {"unreadable XML", "<Editor>CollectablesEditor<Type>Coll", OV_ECO_KIND_CARDS, false, {}},
        {"not XML", "CollectablesEditor", OV_ECO_KIND_CARDS, false, {}},
    };
    for (const Case& c : cases)
    {
        // One blank record is put in beforehand, so an accepted file must replace it and a refused
        // one must leave the list empty.
        std::vector<OvCollectableRecord> records(1);   // the reader starts from empty
        EXPECT_EQ(Read(c.m_Text, c.m_pcKind, records), c.m_bResult) << c.m_pcWhat;
        EXPECT_EQ(Ids(records), c.m_Ids) << c.m_pcWhat;
    }
}

TEST(CollectablesFileTest, RecordFieldsAreHashesAndMissingOrEmptyFieldsReadAsEmptyText)
{
    std::vector<OvCollectableRecord> records;
    ASSERT_TRUE(Read(File("Inventory", Record("KEY") +
                                           "<Collectable><ID>BARE</ID><Image></Image></Collectable>"),
                     OV_ECO_KIND_ITEMS, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_uiTitle, StringIdHash("T_KEY"));
    EXPECT_EQ(records[0].m_uiDescription, StringIdHash("D_KEY"));
    EXPECT_EQ(records[0].m_uiImage, StringIdHash("KEY.tga"));
    // No field in the text sets these two, so they must come out as 0 for a record just read.
    EXPECT_EQ(records[0].m_bCollected, 0);
    EXPECT_EQ(records[0].m_bNew, 0);
    EXPECT_EQ(records[1].m_uiImage, StringIdHash("")) << "an empty Image";
    EXPECT_EQ(records[1].m_uiTitle, StringIdHash("")) << "a missing TitleHash reads as empty";
    EXPECT_EQ(records[1].m_uiDescription, StringIdHash(""));
}

// Record n goes to set n / 10, place n % 10: with 20 records the last is number 19, in set 1 at
// place 9. With 53, number 49 fills the final place and the other three get no place, which one
// message reports.
TEST(CollectablesFileTest, CardTablePlacesTenRecordsASetAndOnlyTheFirstFifty)
{
    struct Case
    {
        int32_t m_iRecords;
        int32_t m_iSet, m_iPlace;   // the last record's place
    };
    for (const Case& c : {Case{3, 0, 2}, Case{20, 1, 9}, Case{50, 4, 9}, Case{53, 4, 9}})
    {
        OvXmlDocument document;
        Parse(File("Collectables", Records(c.m_iRecords)), document);
        OvCollectableCardTable table;
        // The message is expected on standard output, and the capture covers the load alone, so
        // with 50 records or fewer the text must be empty.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(table.LoadDocument(document.GetRoot(), "Cards.ECO")) << c.m_iRecords;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(table.m_bLoaded);
        const int32_t iLast = c.m_iRecords < 50 ? c.m_iRecords - 1 : 49;
        EXPECT_STREQ(table.m_aSets[c.m_iSet][c.m_iPlace].m_Identifier.GetCString(),
                     ("CARD" + std::to_string(iLast)).c_str());
        // All fifty places are looked at, the unused ones too: those must keep an empty identifier
        // and a title of 0.
        for (int32_t i = 0; i < OV_CARD_SETS * OV_CARD_PLACES; ++i)
        {
            const OvCollectableRecord& rPlace = table.m_aSets[i / 10][i % 10];
            if (i < c.m_iRecords)
                EXPECT_EQ(rPlace.m_uiTitle, StringIdHash(("T_CARD" + std::to_string(i)).c_str())) << i;
            else
                EXPECT_TRUE(rPlace.m_Identifier.IsEmpty() && rPlace.m_uiTitle == 0) << "blank place " << i;
        }
        if (c.m_iRecords > 50)
            EXPECT_EQ(out, "Cards.ECO: 3 cards past the first 50 have no place and are left out\n");
        else
            EXPECT_EQ(out, "");
    }
}

TEST(CollectablesFileTest, ARefusedOrRepeatedReadingLeavesNothingOfTheFirst)
{
    OvXmlDocument good, bad;
    Parse(File("Collectables", Records(12)), good);
    Parse(File("Inventory", Records(2)), bad);
    OvCollectableCardTable table;
    ASSERT_TRUE(table.LoadDocument(good.GetRoot(), "a"));
    OvCollectableCardTable again;
    ASSERT_TRUE(again.LoadDocument(good.GetRoot(), "a"));
    // The second load of the same object must start over; added to the first it would hold 24
    // records instead of 12. Number 11 is then in set 1 at place 1.
    ASSERT_TRUE(again.LoadDocument(good.GetRoot(), "a"));
    EXPECT_EQ(Ids(again.m_Records), Ids(table.m_Records));
    EXPECT_STREQ(again.m_aSets[1][1].m_Identifier.GetCString(), "CARD11");

    // The refusal clears the flag, the records and the sets together, so no caller sees cards of
    // the file before.
    EXPECT_FALSE(again.LoadDocument(bad.GetRoot(), "b"));
    EXPECT_FALSE(again.m_bLoaded);
    EXPECT_TRUE(again.m_Records.empty());
    EXPECT_TRUE(again.m_aSets[0][0].m_Identifier.IsEmpty()) << "cleared, not half kept";
}

// Writer and reader are checked against each other: a row's four texts are ID, title, description
// and image, and the image comes back as the hash of the name that was written.
TEST(CollectablesFileTest, TheWrittenItemTableReadsBack)
{
    std::vector<OvCollectableRecord> records;
    ASSERT_TRUE(Read(OvMakeItemTableText({{"KEY", "KEY_NAME", "KEY_DESC", "key.tga"}, {"MAP", "M", "MD", "m.tga"}}),
                     OV_ECO_KIND_ITEMS, records));
    EXPECT_EQ(Ids(records), (std::vector<std::string>{"KEY", "MAP"}));
    EXPECT_EQ(records[0].m_uiImage, StringIdHash("key.tga"));
}
