// The image packer: every image it writes reads back through the loader's checks
// with the fields it wrote; the dump lists header, root fields, relocation entries,
// chunk headers and data blocks, and the loader's verdict; the text description
// makes the same images.
#include "tools/pack/OvImageWriter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefTemplateHeaderRecord.h"
#include "core/OvMemoryFile.h"
#include "core/OvNodeBaseRecord.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvDefImageFormat.h"
#include "tools/pack/OvImageDump.h"
#include "tools/pack/OvPackDescription.h"

namespace
{
// The data block in FullImage carries this class id, and the tests look for it again in the loaded
// chunk and in the listing.
constexpr OvClassId kThing = OvMakeClassId("OqPK");

// Reads written bytes as the loader does (checks and relocation included).
struct ReadBack
{
    // The bytes are copied into m_File, so the caller's vector is not needed afterwards. m_File is
    // declared before m_Image, so it exists before the image reads from it and is destroyed after
    // the image. Keep that order.
    explicit ReadBack(const std::vector<uint8_t>& bytes)
        : m_File(std::string(bytes.begin(), bytes.end())), m_Image(nullptr)
    {
        // Set before the read so that it is in force during it. The reason for a refusal can still
        // be had from GetMessage.
        m_Image.SetQuiet(true);
        m_eState = m_Image.ReadFrom(&m_File, "Written.Epc", "Written");
    }
    OvMemoryFile m_File;
    OvDefImage m_Image;
    OvImageReadState m_eState;
};

// Builds the image most tests start from: header 0 "Rock" with four attributes and a data block,
// and header 1 "Pebble" with extra fields. It is returned by value, so a test can break its own
// copy. The tests below rely on the order of headers and attributes and on the exact offsets, so a
// change here means changing their numbers too.
OvImageWriter FullImage()
{
    OvImageWriter writer;
    writer.m_uiVersion = 46;
    writer.m_uiLoadFlags = 0x300;
    writer.m_bHasTag = true;
    writer.m_Tag = "Level";

    OvPackHeader rock;
    rock.m_Name = "Rock";
    rock.m_bHasTag = true;
    rock.m_Tag = "Stone";
    rock.m_uiBaseFlags = 0x40080381u;
    rock.m_uiExtFlags = 0x8000001Fu;
    // An index into the data blocks by order of AddDataBlock calls. The block itself is only added
    // further down, which is fine because nothing is written before Write.
    rock.m_iDataBlock = 0;
    rock.m_Attributes.push_back(OvPackAttribute::Float("m_fScale", 1.5f));
    rock.m_Attributes.push_back(OvPackAttribute::Int("m_iCount", -3));
    rock.m_Attributes.push_back(OvPackAttribute::Text("m_Label", "big"));
    // Three keys, but four entries read back: the last argument, 3.0, comes back as time 0, and
    // the keys follow from entry 1. So time 3 is 2.0, and the value at byte 12, which is entry 3,
    // is 180.
    OvPackAttribute spin = OvPackAttribute::AnimatedFloat("m_fSpin", {0.0f, 90.0f, 180.0f}, {0.0f, 1.0f, 2.0f}, 3.0f);
    spin.m_bStep = true;
    rock.m_Attributes.push_back(spin);
    writer.AddHeader(rock);

    // A header of a subclass: 24 more bytes, a word, a pointer back to the first
    // header and a text.
    OvPackHeader pebble;
    // The plain header is 104 bytes, so m_Extra covers bytes 104 to 127 and the object is 128
    // bytes long. The word goes to 104, the pointer slot to 112 and the text slot to 120. Offsets
    // of pointers and texts count from the start of the header, not from the start of m_Extra.
    pebble.m_cClassId = OvMakeClassId("OqPH");
    pebble.m_Name = "Pebble";
    pebble.m_iParentIndex = 0;
    pebble.m_Extra.assign(24, 0);
    const uint32_t uiWord = 0xABCD;
    std::memcpy(pebble.m_Extra.data(), &uiWord, 4);
    pebble.m_ExtraPointers.emplace_back(112, OvPackRef("header:0"));
    pebble.m_ExtraTexts.emplace_back(120, "source");
    writer.AddHeader(pebble);

    OvPackDataBlock thing;
    thing.m_cClassId = kThing;
    // 96 bytes of base record plus the 24 bytes of m_Fields. The word copied to the front of
    // m_Fields is therefore read back at offset 96, the text slot is at 104 and the pointer slot
    // at 112.
    thing.m_uiObjectSize = 120;
    thing.m_bHasName = true;
    thing.m_Name = "RockData";
    thing.m_Fields.assign(24, 0);
    std::memcpy(thing.m_Fields.data(), &uiWord, 4);
    thing.m_Texts.emplace_back(104, "pixels");
    // Stored here and run when the image is written, on the block being built. The label "samples"
    // joins the two calls: the first puts eight bytes in under that name, the second makes the
    // slot at 112 point to them.
    thing.m_Customise = [](OvPackBlock& rBlock) {
        const float afSamples[] = {1.0f, 2.0f};
        rBlock.Append(afSamples, sizeof(afSamples), 4, "samples");
        rBlock.SetPointer(112, "samples");
    };
    writer.AddDataBlock(thing);
    return writer;
}

// Copies the four bytes instead of casting the pointer, so the place needs no float alignment. The
// caller must know that four bytes are there.
float FloatAt(const void* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

TEST(OvImageWriter, AnImageReadsBackThroughTheLoaderWithEveryFieldItWrote)
{
    std::vector<uint8_t> bytes;
    OvImageWriter writer = FullImage();
    ASSERT_TRUE(writer.Write(bytes)) << writer.GetError();
    ReadBack back(bytes);
    // A fatal check, because everything below reads through the loaded image. The names, chunks
    // and blocks taken from it are used only while "back" is alive.
    ASSERT_EQ(back.m_eState, OvImageReadState::Ready) << back.m_Image.GetMessage();
    const OvDefImage& image = back.m_Image;

    EXPECT_EQ(image.GetHeader().m_cClassId, OV_IMAGE_ROOT_CLASS_ID);
    EXPECT_EQ(image.GetHeader().m_uiObjectSize, 336u);
    const OvImageBlockView root = image.GetRootBlock();
    // The root view spans the whole image, so any offset in it, such as a chunk's m_uiOffset, can
    // be read through this one view.
    EXPECT_EQ(image.GetHeader().m_uiTotalSize, root.GetSize());
    EXPECT_EQ(root.ReadWord(OV_IMAGE_VERSION_OFFSET), 46u);
    EXPECT_EQ(root.ReadWord(offsetof(OvDefFileNodeRecord, m_uiLoadFlags)), 0x300u);
    const char* pcTag = nullptr;
    ASSERT_TRUE(root.ResolveText(offsetof(OvNodeBaseRecord, m_pcTag), &pcTag));
    EXPECT_STREQ(pcTag, "Level");

    ASSERT_EQ(image.GetChunkCount(), 2u);
    const OvDefImageChunk& rock = image.GetChunk(0);
    EXPECT_STREQ(rock.m_pcName, "Rock");
    EXPECT_STREQ(rock.m_pcTag, "Stone");
    EXPECT_EQ(rock.m_iParentIndex, -1);
    EXPECT_EQ(rock.m_uiObjectSize, 104u);
    OvChunkHeaderRecord record{};
    ASSERT_TRUE(root.ReadRecord(rock.m_uiOffset, record));
    EXPECT_EQ(record.m_uiExtFlags, 0x8000001Fu);
    // FullImage sets no definition class, so this is the value the writer fills in by default.
    EXPECT_EQ(record.m_cDefClassId, OvMakeClassId("OBDN"));

    // Attribute chunks: values, the text, and the animation with its times.
    const OvAttributeChunk* pChunk = rock.m_pAttributeChunks;
    // The list is followed in the order the attributes were pushed. Each null check is fatal since
    // the next lines read through the pointer.
    ASSERT_NE(pChunk, nullptr);
    EXPECT_STREQ(pChunk->GetName(), "m_fScale");
    EXPECT_EQ(pChunk->GetTypeCode(), 7u);
    EXPECT_TRUE(pChunk->IsInImage());
    EXPECT_EQ(FloatAt(pChunk->GetData()), 1.5f);
    pChunk = pChunk->GetNext();
    ASSERT_NE(pChunk, nullptr);
    int32_t iCount = 0;
    std::memcpy(&iCount, pChunk->GetData(), 4);
    EXPECT_EQ(iCount, -3);
    pChunk = pChunk->GetNext();
    ASSERT_NE(pChunk, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pChunk->GetData()), "big");
    EXPECT_EQ(pChunk->GetTypeCode(), 11u);
    pChunk = pChunk->GetNext();
    ASSERT_NE(pChunk, nullptr);
    ASSERT_NE(pChunk->GetAnim(), nullptr);
    EXPECT_EQ(pChunk->GetAnim()->GetCount(), 4u);
    EXPECT_TRUE(pChunk->GetAnim()->IsStep());
    EXPECT_EQ(pChunk->GetAnim()->GetTime(0), 3.0f);
    EXPECT_EQ(pChunk->GetAnim()->GetTime(3), 2.0f);
    // Four entries of four bytes: the three keys and the entry in front of them.
    EXPECT_EQ(pChunk->m_uiDataSize, 16u);
    EXPECT_EQ(FloatAt(static_cast<const uint8_t*>(pChunk->GetData()) + 12), 180.0f);
    EXPECT_EQ(pChunk->GetNext(), nullptr);

    const OvDefImageChunk& pebble = image.GetChunk(1);
    EXPECT_EQ(pebble.m_cClassId, OvMakeClassId("OqPH"));
    EXPECT_EQ(pebble.m_uiObjectSize, 128u);
    EXPECT_EQ(pebble.m_iParentIndex, 0);
    EXPECT_EQ(root.ReadWord(pebble.m_uiOffset + 104), 0xABCDu);
    uint32_t uiBack = 0;
    // ResolveSlot yields an offset, not an address. That it equals Rock's offset proves that the
    // label "header:0" led to the first header.
    ASSERT_EQ(root.ResolveSlot(pebble.m_uiOffset + 112, &uiBack), OvSlotState::Inside);
    EXPECT_EQ(uiBack, rock.m_uiOffset);
    const char* pcSource = nullptr;
    ASSERT_TRUE(root.ResolveText(pebble.m_uiOffset + 120, &pcSource));
    EXPECT_STREQ(pcSource, "source");
    // Pebble names no data block, and an offset of zero stands for that.
    EXPECT_EQ(pebble.m_uiDataOffset, 0u);

    // The data block, read and relocated on its own.
    ASSERT_NE(rock.m_pDataBlock, nullptr);
    EXPECT_EQ(rock.m_cDataClassId, kThing);
    EXPECT_EQ(rock.m_uiDataObjectSize, 120u);
    // Offsets in this view count from the start of the data block, not from the start of the root
    // image.
    const OvImageBlockView data(rock.m_pDataBlock, rock.m_uiDataSize);
    EXPECT_EQ(data.ReadWord(96), 0xABCDu);
    const char* pcText = nullptr;
    ASSERT_TRUE(data.ResolveText(offsetof(OvNodeBaseRecord, m_pcName), &pcText));
    EXPECT_STREQ(pcText, "RockData");
    ASSERT_TRUE(data.ResolveText(104, &pcText));
    EXPECT_STREQ(pcText, "pixels");
    uint32_t uiSamples = 0;
    ASSERT_EQ(data.ResolveSlot(112, &uiSamples), OvSlotState::Inside);
    // The second sample lies four bytes after the first.
    EXPECT_EQ(FloatAt(data.At(uiSamples + 4)), 2.0f);
    // FullImage sets no base flags on the data block, so this bit comes from the writing or the
    // loading.
    EXPECT_EQ(data.ReadWord(offsetof(OvNodeBaseRecord, m_uiBaseFlags)) & 0x2u, 0x2u) << "FromFile";
}

// Each knob must leave Write successful and make the loader refuse the result with the message
// meant for that fault. The messages are matched by a fragment, so an image refused for some other
// reason fails the test.
TEST(OvImageWriter, KnobsBreakTheImageWhereTheyAreAimed)
{
    const struct
    {
        const char* m_pcWhat;
        void (*m_pfnBreak)(OvImageWriter&);
        const char* m_pcMessage;
    } cases[] = {
        {"relocation flags 0x6 keep every slot as an offset",
         [](OvImageWriter& w) { w.m_RootFinish.m_uiRelocFlagsOr = 0x6; },
         "tag of the root (slot at 64) is not a text ending inside the image"},
        {"a raw word at a labelled place",
         [](OvImageWriter& w) {
             // The label gives the start of header 1 and the second argument the field within it.
             // With two headers only parents 0 and 1 exist, so 9 is past the end, and the word
             // goes in as it is without the writer objecting.
             w.m_Customise = [](OvPackBlock& b) {
                 b.PatchWord(OvPackRef("header:1", offsetof(OvChunkHeaderRecord, m_iParentIndex)), 9);
             };
         },
         "parent index 9 is beyond the list"},
        {"an unterminated name", [](OvImageWriter& w) { w.m_Headers[0].m_bUnterminatedName = true; }, "name (slot at"},
        {"a short file", [](OvImageWriter& w) { w.m_bSetFileSize = true, w.m_uiFileSize = 400; }, "beyond the file's 400"},
    };
    // Every case starts from a fresh FullImage, so no break carries over into the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvImageWriter writer = FullImage();
        c.m_pfnBreak(writer);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes)) << writer.GetError();
        ReadBack back(bytes);
        EXPECT_EQ(back.m_eState, OvImageReadState::Refused);
        EXPECT_NE(back.m_Image.GetMessage().find(c.m_pcMessage), std::string::npos) << back.m_Image.GetMessage();
    }

    OvImageWriter writer = FullImage();
    // Unlike the knobs above, a reference to a label that nothing defines fails in Write itself,
    // and the error names the label.
    writer.m_Headers[0].m_ExtraPointers.emplace_back(104, OvPackRef("nowhere"));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(writer.Write(bytes));
    EXPECT_NE(writer.GetError().find("nowhere"), std::string::npos);
}

// The same writer is written twice: first with a proper source name, which loads, then with one
// that has no end, which is refused.
TEST(OvImageWriter, TemplateHeadersHaveTheirSourceNameChecked)
{
    OvImageWriter writer;
    OvPackHeader header;
    header.m_cClassId = OvMakeClassId("OTEH");
    header.m_Name = "Lamp";
    // 16 bytes after the 104 of a plain header, which makes a header of 120 bytes with room for
    // the name slot.
    header.m_Extra.assign(16, 0);
    header.m_ExtraTexts.emplace_back(offsetof(OvDefTemplateHeaderRecord, m_pcTemplateNodeName), "LampSource");
    writer.AddHeader(header);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));
    EXPECT_EQ(ReadBack(bytes).m_eState, OvImageReadState::Ready);

    writer.m_Headers[0].m_ExtraTexts.clear();
    writer.m_Customise = [](OvPackBlock& b) {
        // Two letters and no closing zero, so the name that points here does not end inside the
        // image.
        b.AppendTail("raw", {'L', 'a'});
        uint32_t uiHeader = 0;
        // SetPointer takes the slot as an offset in the block but its target as a label, so the
        // header's label has to be turned into an offset first.
        b.Resolve(OvPackRef("header:0"), uiHeader);
        b.SetPointer(uiHeader + offsetof(OvDefTemplateHeaderRecord, m_pcTemplateNodeName), "raw");
    };
    ASSERT_TRUE(writer.Write(bytes));
    ReadBack back(bytes);
    EXPECT_EQ(back.m_eState, OvImageReadState::Refused);
    EXPECT_NE(back.m_Image.GetMessage().find("chunk header 0: template header at"), std::string::npos)
        << back.m_Image.GetMessage();
}

TEST(OvImageDump, ListsHeaderRootRelocationsChunkHeadersDataBlocksAndTheVerdict)
{
    std::vector<uint8_t> bytes;
    OvImageWriter writer = FullImage();
    ASSERT_TRUE(writer.Write(bytes));
    const std::string listing = OvDumpImage(bytes, "Full.Epc");
    // Each fragment is searched for on its own, so the test proves that it is present but not
    // where it stands in the listing.
    for (const char* pcLine :
         {"file: Full.Epc, ", "header: class 'OVDF', total size ", "object size 336",
          "root: version 46, load flags 0x00000300", "tag \"Level\"", "relocation: ", "  entry 0: flags 0x0, slot ",
          "chunk headers: 2, first at 344", "header 0 at 344: class 'OCHB', size 104, definition 'OBDN', name \"Rock\", "
          "tag \"Stone\", parent -1",
          "attribute 0 at ", "\"m_fScale\", type 7, 4 bytes", "\"m_fSpin\", type 7, 16 bytes", "animated: 4 times",
          "step", "header 1 at ", "class 'OqPH', size 128", "name \"Pebble\"", "parent 0",
          "data block at ", "class 'OqPK', total size ", "object size 120", "name \"RockData\"", "check: ok"})
        EXPECT_NE(listing.find(pcLine), std::string::npos) << pcLine << "\n" << listing;

    // An image the loader refuses must still be listed: the root line shows the version as
    // written, and the verdict gives the reason.
    writer.m_uiVersion = 45;
    ASSERT_TRUE(writer.Write(bytes));
    const std::string broken = OvDumpImage(bytes, "Old.Epc");
    EXPECT_NE(broken.find("root: version 45"), std::string::npos) << broken;
    EXPECT_NE(broken.find("check: Old.Epc: image version 45 is neither 47 nor 46"), std::string::npos) << broken;

    // Whatever the bytes, the dump stays inside them.
    for (size_t uiSize : {size_t(0), size_t(10), size_t(30), size_t(300), bytes.size() - 1})
    {
        // The cuts run from an empty file to one byte short of the whole. Even with nothing to
        // list, a verdict line has to appear.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(uiSize));
        EXPECT_NE(OvDumpImage(cut, "Cut.Epc").find("check: "), std::string::npos);
    }
}

TEST(OvImageDump, RecordsLinkedInLoopsAreListedOnceAndTheLoopNamed)
{
    // Found by fuzzing: headers and attribute chunks linked round in loops made a
    // 922-byte image list hundreds of megabytes.
    OvImageWriter writer;
    for (const char* pcName : {"Rock", "Pebble"})
    {
        OvPackHeader header;
        header.m_Name = pcName;
        header.m_Attributes.push_back(OvPackAttribute::Float("m_fScale", 2.0f));
        header.m_Attributes.push_back(OvPackAttribute::Float("m_fSpin", 1.0f));
        writer.AddHeader(header);
    }
    // The written count is 65535 instead of 2, so the count cannot be what ends the walk over the
    // headers.
    writer.m_bSetChunkCount = true;
    writer.m_uiChunkCount = 65535;
    writer.m_Customise = [](OvPackBlock& b) {
        uint32_t uiHeader = 0, uiChunk = 0;
        b.Resolve(OvPackRef("header:1"), uiHeader);
        // Header 1 now leads back to header 0, so the walk goes 0, 1, 0, and the repeat is what
        // the listing calls header 2.
        b.SetPointer(uiHeader + offsetof(OvChunkHeaderRecord, m_pNextHeader), "header:0");
        // Labels read "attr:header:attribute". Pebble's list now begins at Rock's second
        // attribute, and the pointer set below leads from there back to Rock's first. Rock's own
        // list thus goes 0, 1, 0, with the repeat as attribute 2.
        b.SetPointer(uiHeader + offsetof(OvChunkHeaderRecord, m_pAttributeChunks), "attr:0:1");
        b.Resolve(OvPackRef("attr:0:1"), uiChunk);
        b.SetPointer(uiChunk + offsetof(OvAttributeChunk, m_pNext), "attr:0:0");
    };
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes)) << writer.GetError();
    const std::string listing = OvDumpImage(bytes, "Loop.Epc");
    // A bound in proportion to the image: a listing that followed the loops up to the written
    // count would go far past four times its size.
    EXPECT_LT(listing.size(), 4 * bytes.size()) << listing.substr(0, 2000);
    for (const char* pcLine : {"    attribute 2 at ", "    attribute 0 at ", "  header 2 at "})
        EXPECT_NE(listing.find(pcLine), std::string::npos) << pcLine << "\n" << listing;
    EXPECT_NE(listing.find(": listed already; the list stops here"), std::string::npos) << listing;
    EXPECT_NE(listing.find(": listed already; the list goes round in a loop"), std::string::npos) << listing;
    EXPECT_NE(listing.find("check: Loop.Epc: "), std::string::npos) << listing;
}

TEST(OvPackDescription, TheTextFormMakesTheSameImageAndNamesTheBadLine)
{
    // Attribute lines belong to the header above them and field lines to the data block above
    // them. The header names its data block by a label that is only defined further down, so
    // labels must work before their definition. The parent is a header index, and field offsets
    // count from the start of the object.
    const char* pcText = R"(# a level
root version=47 loadflags=0x10 tag="Level"
header class=OCHB def=OBDN name="Rock" tag="Stone" data=rock
attr name="m_fScale" float=1.5
attr name="m_fSpin" keys=0,90 times=0,1 loop=2 step=1
header name="Pebble" parent=0
data label=rock class=OqPK size=120 name="RockData"
field offset=96 word=0xABCD
field offset=104 text="pixels"
)";
    OvImageWriter writer;
    std::string error;
    ASSERT_TRUE(OvParsePackDescription(pcText, writer, error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes)) << writer.GetError();
    ReadBack back(bytes);
    ASSERT_EQ(back.m_eState, OvImageReadState::Ready) << back.m_Image.GetMessage();
    ASSERT_EQ(back.m_Image.GetChunkCount(), 2u);
    EXPECT_STREQ(back.m_Image.GetChunk(0).m_pcTag, "Stone");
    EXPECT_EQ(back.m_Image.GetChunk(1).m_iParentIndex, 0);
    const OvAttributeChunk* pSpin = back.m_Image.GetChunk(0).m_pAttributeChunks->GetNext();
    ASSERT_NE(pSpin, nullptr);
    EXPECT_TRUE(pSpin->GetAnim()->IsStep());
    const OvDefImageChunk& rock = back.m_Image.GetChunk(0);
    const OvImageBlockView data(rock.m_pDataBlock, rock.m_uiDataSize);
    EXPECT_EQ(data.ReadWord(96), 0xABCDu);
    const char* pcPixels = nullptr;
    ASSERT_TRUE(data.ResolveText(104, &pcPixels));
    EXPECT_STREQ(pcPixels, "pixels");

    const struct
    {
        const char* m_pcText;
        // A fragment of the expected message. Lines are counted from 1.
        const char* m_pcError;
    } bad[] = {
        {"root version=47\nshape x=1\n", "line 2: unknown statement \"shape\""},
        {"attr name=\"m_f\" float=1\n", "line 1: an attribute before any header"},
        {"header name=\"Rock\" parent=x\n", "line 1: \"parent\" is not a number"},
        {"header name=\"Rock\" data=none\n", "no data block \"none\""},
        {"root tag=\"open\n", "line 1: the text of \"tag\" has no closing quote"},
        {"knob classid=TOOLONG\n", "line 1: \"classid\" is not a four-letter class id"},
        // Sizes and offsets are checked in 64 bits against the object.
        {"data label=a class=OTXR size=4294967295\n", "line 1: size 4294967295 is outside 0 to 16777216 bytes"},
        {"data label=a size=-1\n", "line 1: size -1 is outside"},
        {"data label=a class=OTXR size=128\nfield offset=4294967295 word=1\n",
         "line 2: the field at 4294967295 lies outside the object's own bytes (96 to 128)"},
        {"data label=a size=128\nfield offset=124 word=1\nfield offset=124 text=\"x\"\n", "line 3: the field at 124"},
        {"data label=a size=128\nfield offset=92 word=1\n", "line 2: the field at 92"},
        {"data label=a size=128\nfield offset=9223372036854775807 word=1\n", "line 2: the field at 9223372036854775807"},
    };
    for (const auto& c : bad)
    {
        OvImageWriter broken;
        std::string message;
        EXPECT_FALSE(OvParsePackDescription(c.m_pcText, broken, message)) << c.m_pcText;
        EXPECT_NE(message.find(c.m_pcError), std::string::npos) << message;
    }
}
}  // namespace
