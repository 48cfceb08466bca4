/*
 * Saves and loads XML documents through in-memory files and compares the result byte for byte or
 * node by node. Trees are built by hand, or loaded from text, on the document's root attribute,
 * and SaveToText turns one back into text. A file that fails from a chosen write on drives the
 * error paths, and a substitute application supplies the clock and the replacement of named files.
 * The application is never passed to a document: constructing it is enough for later saves to use
 * it, so the point of its declaration in a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvMemoryFile.h"
#include "OvTestApplication.h"
#include "core/OvAttribute.h"
#include "core/OvXmlDocument.h"

namespace
{
// The zero date is what a save writes while no application exists, so tests comparing against this
// text must not construct one with another date.
const char* const kHeader =
    "<?xml version=\"1.0\"?>\n\n"
    "<!-- Orvane Xml File Saved On :0000_00_00_00_00_00_0.000000  -->\n\n";
const char* const kFooter = "<!-- Orvane Xml file EOF -->\n\n";

// A memory file whose formatted writes fail from the given call on (-1: never).
class FailingFile : public OvMemoryFile
{
public:
    explicit FailingFile(int iFailAt) : m_iFailAt(iFailAt) {}
    int VPrintf(const char* pcFormat, va_list args) override
    {
        // A negative m_iFailAt ends the condition early and m_iCalls stays 0. With 3, the calls
        // numbered 0, 1 and 2 go through, then the fourth and those after it return -1.
        if (m_iFailAt >= 0 && m_iCalls++ >= m_iFailAt)
            return -1;
        // Counts the writes that were passed on, so after a save with -1 it equals the number of
        // positions at which a write can fail.
        ++m_iWrites;
        return OvMemoryFile::VPrintf(pcFormat, args);
    }
    int m_iFailAt;
    int m_iCalls = 0;
    int m_iWrites = 0;
};

// Stands in for the file manager's whole-file replacement: the writer writes into
// a memory file, which becomes the "disk" contents only when the writer succeeded.
class ReplacingApplication : public OvTestApplication
{
public:
    int ReplaceTextFile(const char* pcName, OvFileWriter pfnWrite, void* pUser) override
    {
        // The name is recorded before the writer runs, so a failed save adds an entry too.
        m_Names.push_back(pcName);
        FailingFile file(m_iFailAt);
        const int iResult = pfnWrite(&file, pUser);
        // On a zero result the partial text disappears with the local file and m_Disk keeps its
        // former contents.
        if (iResult)
            m_Disk = file.Text();
        return iResult;
    }
    OvDateTime GetDateTime() const override { return m_Date; }

    int m_iFailAt = -1;
    std::vector<std::string> m_Names;
    std::string m_Disk = "previous";
    OvDateTime m_Date{};
};

std::string SaveToText(OvXmlDocument& document, int* piResult = nullptr)
{
    OvMemoryFile file;
    const int iResult = document.Save(&file);
    if (piResult)
        *piResult = iResult;
    // The text is returned even when the save failed, so a caller that cares has to pass piResult.
    return file.Text();
}

// Root R holding the unsigned leaf m_uiWidth bound to uiWidth.
void BuildWidthDocument(OvXmlDocument& document, uint32_t& uiWidth)
{
    document.GetRoot().SetName("R");
    // The variable is bound by address, which is why the tests own it and keep it alive through
    // their saves.
    document.GetRoot().AddAttribute("m_uiWidth", MakeAttributeType(ATTR_TYPE_U32), &uiWidth);
}

TEST(OvXmlDocument, SavesTheExactFileLayout)
{
    OvXmlDocument document;
    uint32_t uiWidth = 1280;
    BuildWidthDocument(document, uiWidth);
    int iResult = 0;
    // 1280 is 0x500, written as eight hex digits and a trailing space. The root is already
    // indented by four spaces, its child by eight.
    EXPECT_EQ(std::string(kHeader) +
                  "    <R>\n"
                  "        <m_uiWidth>00000500 </m_uiWidth>\n"
                  "    </R>\n" +
                  kFooter,
              SaveToText(document, &iResult));
    EXPECT_EQ(1, iResult);
}

TEST(OvXmlDocument, NamelessRootWritesOnlyDeclarationAndComments)
{
    OvXmlDocument document;
    // The child shows that a root without a name suppresses the whole tree, not just its own tag,
    // while the save still succeeds.
    document.GetRoot().AddAttribute("child", MakeAttributeType(ATTR_TYPE_NONE), nullptr);
    int iResult = 0;
    EXPECT_EQ(std::string(kHeader) + kFooter, SaveToText(document, &iResult));
    EXPECT_EQ(1, iResult);
}

TEST(OvXmlDocument, DateComesFromTheClock)
{
    ReplacingApplication application;
    application.m_Date.m_iYear = 2024;
    application.m_Date.m_iMonth = 1;
    application.m_Date.m_iDay = 2;
    application.m_Date.m_iHour = 3;
    application.m_Date.m_iMinute = 4;
    application.m_Date.m_iSecond = 5;
    application.m_Date.m_fSubSecond = 0.5f;
    OvXmlDocument document;
    // The whole fields are padded with zeros, so month 1 becomes 01, and 0.5 is printed with six
    // decimals.
    EXPECT_NE(std::string::npos,
              SaveToText(document).find("<!-- Orvane Xml File Saved On :2024_01_02_03_04_05_0.500000  -->\n\n"));
}

TEST(OvXmlDocument, WrittenTreeReadsBackWithSameShapeAndTexts)
{
    uint32_t uiKills = 7;
    OvString tag("<x&y>");
    OvXmlDocument source;
    OvAttribute& root = source.GetRoot();
    root.SetName("Profile");
    root.AddAttribute("Name", MakeAttributeType(ATTR_TYPE_NONE), nullptr)->SetText("Ann <&> Co");
    OvAttribute* pStats = root.AddAttribute("Stats", MakeAttributeType(ATTR_TYPE_NONE), nullptr);
    pStats->AddAttribute("Kills", MakeAttributeType(ATTR_TYPE_U32), &uiKills);
    pStats->AddAttribute("Tag", MakeAttributeType(ATTR_TYPE_STRING), &tag);
    // A header has no value to write, so it is expected as an empty element and comes back as a
    // child with empty text.
    pStats->AddAttribute("Header", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pStats->AddAttribute("Deeper", MakeAttributeType(ATTR_TYPE_NONE), nullptr)
        ->AddAttribute("Leaf", MakeAttributeType(ATTR_TYPE_NONE), nullptr)
        ->SetText("line one\nline two");

    const std::string text = SaveToText(source);
    // Markup characters are written as references; texts without them stay as they are.
    EXPECT_NE(std::string::npos, text.find("<Name>Ann &lt;&amp;> Co</Name>"));
    // The > stays as it is; only < and & are replaced, so <x&y> becomes &lt;x&amp;y>.
    EXPECT_NE(std::string::npos, text.find("<Tag>&lt;x&amp;y></Tag>"));
    EXPECT_NE(std::string::npos, text.find("<Header></Header>"));

    OvMemoryFile file(text);
    OvXmlDocument copy;
    ASSERT_EQ(1, copy.Load(&file));
    const OvAttribute& back = copy.GetRoot();
    EXPECT_TRUE(back.IsNamed("Profile"));
    ASSERT_EQ(2, back.GetChildCount());
    EXPECT_EQ(OvString("Ann <&> Co"), back.GetChild(0)->m_Text);
    const OvAttribute* pBackStats = back.GetChild(1);
    ASSERT_EQ(4, pBackStats->GetChildCount());
    // Loading yields texts, not typed values: the 7 stays in its written form, trailing space
    // included.
    EXPECT_EQ(OvString("00000007 "), pBackStats->FindChild("Kills")->m_Text);
    EXPECT_EQ(OvString("<x&y>"), pBackStats->FindChild("Tag")->m_Text);
    EXPECT_TRUE(pBackStats->FindChild("Header")->m_Text.IsEmpty());
    const OvAttribute* pDeeper = pBackStats->FindChild("Deeper");
    ASSERT_EQ(1, pDeeper->GetChildCount());
    EXPECT_EQ(OvString("line one\nline two"), pDeeper->GetChild(0)->m_Text);
}

TEST(OvXmlDocument, LoadBuildsOneRootFromEveryTopLevelElement)
{
    // Both top-level elements are applied to the same root: b replaces the name a, while x from
    // the first and z from the second remain as children.
    OvMemoryFile file("<a><x>first<y/>second</x></a>\n<b><z/></b>");
    OvXmlDocument document;
    ASSERT_EQ(1, document.Load(&file));
    const OvAttribute& root = document.GetRoot();
    EXPECT_TRUE(root.IsNamed("b"));
    ASSERT_EQ(2, root.GetChildCount());
    EXPECT_TRUE(root.GetChild(0)->IsNamed("x"));
    EXPECT_EQ(OvString("first"), root.GetChild(0)->m_Text);   // only the first run is kept
    EXPECT_EQ(1, root.GetChild(0)->GetChildCount());
    EXPECT_TRUE(root.GetChild(1)->IsNamed("z"));
    EXPECT_EQ(&root, root.GetChild(1)->GetParent());
    EXPECT_STREQ("", document.GetErrorText());
}

TEST(OvXmlDocument, LoadRefusesNothingToRead)
{
    OvXmlDocument document;
    EXPECT_EQ(0, document.Load(nullptr));
    OvMemoryFile empty;
    // ParseXml answers 1 for empty input, so this 0 has to come from Load itself.
    EXPECT_EQ(0, document.Load(&empty));
    EXPECT_TRUE(document.GetFileName().IsEmpty());
}

TEST(OvXmlDocument, FailedLoadKeepsWhatWasBuiltAndTheMessage)
{
    OvMemoryFile file("<a><b/><c>\n</c>\n</a>\n<d x");
    OvXmlDocument document;
    EXPECT_EQ(0, document.Load(&file));
    EXPECT_STREQ("End of file looking for '=' in attribute \"x\".", document.GetErrorText());
    EXPECT_EQ(4, document.GetErrorLine());
    EXPECT_TRUE(document.GetRoot().IsNamed("d"));
    EXPECT_EQ(2, document.GetRoot().GetChildCount());
}

TEST(OvXmlDocument, ClearKeepsRootTextAndFileName)
{
    OvMemoryFile file("<a>text<b/><c/></a>");
    OvXmlDocument document;
    document.Load(&file);
    document.SetFileName("kept.xml");
    document.Clear();
    EXPECT_EQ(0, document.GetRoot().GetChildCount());
    EXPECT_TRUE(document.GetRoot().m_Name.IsEmpty());
    // Clear empties the name and removes the children but leaves m_Text, so code reusing a
    // document can still meet the old text.
    EXPECT_EQ(OvString("text"), document.GetRoot().m_Text);
    EXPECT_EQ(OvString("kept.xml"), document.GetFileName());

    // A cleared document takes a new file without keeping the old tree.
    OvMemoryFile next("<n><m/></n>");
    document.Load(&next);
    EXPECT_TRUE(document.GetRoot().IsNamed("n"));
    EXPECT_EQ(1, document.GetRoot().GetChildCount());
}

TEST(OvXmlDocument, EveryFailedWriteFailsTheSave)
{
    OvXmlDocument document;
    uint32_t uiWidth = 1280;
    BuildWidthDocument(document, uiWidth);
    const std::string expected = SaveToText(document);

    FailingFile counting(-1);
    ASSERT_EQ(1, document.Save(&counting));
    // Keeps the loop below from passing with next to nothing to try.
    ASSERT_GT(counting.m_iWrites, 5);
    for (int iFailAt = 0; iFailAt < counting.m_iWrites; ++iFailAt)
    {
        SCOPED_TRACE(iFailAt);
        // Each round needs a new file, because m_iCalls is never reset.
        FailingFile file(iFailAt);
        EXPECT_EQ(0, document.Save(&file));
    }
    // A failed write in the middle of the tree leaves the indentation as it was.
    EXPECT_EQ(expected, SaveToText(document));
}

TEST(OvXmlDocument, SaveByNameReplacesTheWholeFile)
{
    OvXmlDocument document;
    uint32_t uiWidth = 1280;
    BuildWidthDocument(document, uiWidth);
    EXPECT_EQ(0, document.Save());   // no name, no application

    document.SetFileName("Starwake/settings.xml");
    EXPECT_EQ(0, document.Save());   // no application to write through

    ReplacingApplication application;
    EXPECT_EQ(1, document.Save());
    ASSERT_EQ(1u, application.m_Names.size());
    EXPECT_EQ("Starwake/settings.xml", application.m_Names[0]);
    // The two saves agree because m_Date is fixed; a running clock could put different dates into
    // the headers.
    EXPECT_EQ(SaveToText(document), application.m_Disk);

    // A failed write is reported, and the file manager keeps the previous file.
    application.m_Disk = "previous";
    // Three writes succeed before the failure, so a partial text exists that must not reach
    // m_Disk.
    application.m_iFailAt = 3;
    EXPECT_EQ(0, document.Save());
    EXPECT_EQ("previous", application.m_Disk);

    document.SetFileName("");
    EXPECT_EQ(0, document.Save());
    // The two names are from the successful save and the failed one; the empty name is refused
    // before the application is asked.
    EXPECT_EQ(2u, application.m_Names.size());
}

// A chain of iLevels elements, the root counting as the first.
void BuildChain(OvXmlDocument& document, int iLevels)
{
    // pNode moves down to each new child, so 3 levels give l1 > l2 > l3 and the text lands on l3.
    OvAttribute* pNode = &document.GetRoot();
    pNode->SetName("l1");
    for (int i = 2; i <= iLevels; ++i)
        pNode = pNode->AddAttribute(("l" + std::to_string(i)).c_str(), MakeAttributeType(ATTR_TYPE_NONE), nullptr);
    pNode->SetText("deepest");
}

TEST(OvXmlDocument, WriterTakesAtMost255Levels)
{
    OvXmlDocument deepest;
    BuildChain(deepest, 255);
    int iResult = 0;
    const std::string text = SaveToText(deepest, &iResult);
    EXPECT_EQ(1, iResult);
    // Level n is indented by 4 * n spaces, which makes 1020 for l255.
    EXPECT_NE(std::string::npos, text.find("\n" + std::string(255 * 4, ' ') + "<l255>deepest</l255>\n"));
    OvMemoryFile file(text);
    OvXmlDocument back;
    EXPECT_EQ(1, back.Load(&file));
    EXPECT_STREQ("", back.GetErrorText());

    OvXmlDocument tooDeep;
    BuildChain(tooDeep, 256);
    EXPECT_EQ(0, tooDeep.Save(&file));
    OvMemoryFile direct;
    EXPECT_EQ(0, OvAttribute::WriteXml(&tooDeep.GetRoot(), &direct));
    // The empty text shows that the depth is refused before anything is written.
    EXPECT_EQ("", direct.Text());
    // One level less below the root still fits.
    EXPECT_EQ(1, OvAttribute::WriteXml(tooDeep.GetRoot().GetChild(0), &direct));
}
}  // namespace
