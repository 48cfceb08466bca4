// Definition images: the name of the file read for a request, relocation and its
// flags, the checked view, and the refusal of every broken image the packer can
// make (with its message, nothing registered, no memory kept).
#include "runtime/OvDefImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OvImageTestDoubles.h"
#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvSgManager.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"

namespace
{
namespace fs = std::filesystem;

// The text is cut from the last dot on, but just when that dot comes after the last separator, and
// both slashes count as separators. So "a.tar.gz" loses ".gz" alone, "dir.old/Cave" stays whole
// and ".hidden" becomes empty. A null name must give an empty text.
TEST(OvDefImageName, TheExtensionAfterTheLastSeparatorIsCut)
{
    const struct
    {
        const char* m_pcName;
        const char* m_pcCut;
    } cases[] = {
        {"Levels/Cave.xml", "Levels/Cave"}, {"dir.old/Cave", "dir.old/Cave"}, {"dir.old\\Cave", "dir.old\\Cave"},
        {"Cave", "Cave"},                   {"a.tar.gz", "a.tar"},             {".hidden", ""},
        {"", ""},                           {nullptr, ""},
    };
    for (const auto& c : cases)
    {
        char acOut[512];
        OvDefImage::CutExtension(c.m_pcName, acOut);
        EXPECT_STREQ(acOut, c.m_pcCut) << (c.m_pcName ? c.m_pcName : "(null)");
    }
    // Names are cut to the 511 characters of a path buffer.
    const std::string longName(700, 'x');
    char acOut[512];
    OvDefImage::CutExtension(longName.c_str(), acOut);
    // 511 characters and the terminator fill the 512-byte buffer exactly. Without a terminator,
    // strlen would run on past the buffer.
    EXPECT_EQ(std::strlen(acOut), 511u);
}

// A block of 96-byte object plus five slots, relocated by entries with the flags
// 0, 0x1, 0x2, 0x4 and 0x6.
std::vector<uint8_t> FlaggedBlock()
{
    OvPackBlock block(OvMakeClassId("OqXX"), 96);
    // The order matters: the relocation test finds entries by index and expects the fifth, flagged
    // 0x6, to be the one left alone.
    const uint32_t auiFlags[] = {0x0, 0x1, 0x2, 0x4, 0x6};
    std::vector<uint32_t> slots;
    for (int i = 0; i < 5; ++i)
        slots.push_back(block.Append(nullptr, 8, 8));
    // The 64 bytes give each slot a target of its own, 8 * i from 0 to 32, so a slot written with
    // a neighbour's address would show.
    block.Append(nullptr, 64, 8, "target");
    for (int i = 0; i < 5; ++i)
        block.SetPointer(slots[i], OvPackRef("target", 8 * i), auiFlags[i]);
    std::vector<uint8_t> bytes;
    // This is an EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(block.Finish(bytes));
    return bytes;
}

// Copying the eight bytes out keeps the read valid even where the offset is not aligned for a
// 64-bit value.
uint64_t SlotAt(const std::vector<uint8_t>& bytes, uint32_t uiOffset)
{
    uint64_t uiValue = 0;
    std::memcpy(&uiValue, bytes.data() + uiOffset, 8);
    return uiValue;
}

// After the first pass the test walks the relocation table and compares each slot with the block's
// base address plus the entry's target. It then runs the pass again over the same bytes and
// compares the whole block.
TEST(OvDefImageRelocation, EntriesFlaggedSixAreLeftAloneOthersAreAppliedAndMarkedAndASecondPassChangesNothing)
{
    std::vector<uint8_t> bytes = FlaggedBlock();
    // The view looks at the buffer in place, so entries read through it after the pass show the
    // flags that the pass wrote.
    const OvImageBlockView view(bytes.data(), uint32_t(bytes.size()));
    const uint32_t uiTable = view.ReadWord(OV_IMAGE_RELOC_TABLE_OFFSET);
    ASSERT_EQ(view.ReadWord(OV_IMAGE_RELOC_COUNT_OFFSET), 5u);

    OvImageCheck check("flags");
    ASSERT_TRUE(OvRelocatePointers(bytes.data(), uint32_t(bytes.size()), "the block", check)) << check.GetMessage();
    const uintptr_t uiBase = reinterpret_cast<uintptr_t>(bytes.data());
    for (uint32_t i = 0; i < 5; ++i)
    {
        OvRelocationEntry entry{};
        // Entries are 12 bytes long and lie one after the other, so the fifth one is read at
        // uiTable + 48.
        ASSERT_TRUE(view.ReadRecord(uiTable + 12 * i, entry));
        if (i == 4)
        {
            EXPECT_EQ(entry.m_uiFlags, 0x6u);
            EXPECT_EQ(SlotAt(bytes, entry.m_uiSlotOffset), entry.m_uiTargetOffset) << "a kept slot holds its offset";
            continue;
        }
        // Entry 3 starts out with 0x4 and is still relocated below: the applied mark alone does
        // not keep an entry from being written, it takes 0x2 and 0x4 together.
        EXPECT_EQ(entry.m_uiFlags & OV_RELOC_APPLIED, OV_RELOC_APPLIED) << "entry " << i;
        // The slot holds a real address in this vector's storage. Anything that makes the vector
        // reallocate after the pass would leave the slots pointing at freed memory.
        EXPECT_EQ(SlotAt(bytes, entry.m_uiSlotOffset), uiBase + entry.m_uiTargetOffset) << "entry " << i;
        uint32_t uiTarget = 0;
        // This is the way back: the view turns the stored address into an offset again, which must
        // be the one the table names.
        EXPECT_EQ(view.ResolveSlot(entry.m_uiSlotOffset, &uiTarget), OvSlotState::Inside);
        EXPECT_EQ(uiTarget, entry.m_uiTargetOffset);
    }

    // The 0x2 entry now carries 0x6 as well and is kept; every other slot is
    // written again with the same address.
    const std::vector<uint8_t> once = bytes;
    ASSERT_TRUE(OvRelocatePointers(bytes.data(), uint32_t(bytes.size()), "the block", check));
    // The slots in the copy still hold addresses inside bytes, so equal contents mean the second
    // pass wrote base plus target anew. Adding the base to what a slot already held would have
    // changed them.
    EXPECT_EQ(bytes, once);
}

TEST(OvDefImageRelocation, ARefusedTableLeavesTheBlockUntouched)
{
    OvPackBlock block(OvMakeClassId("OqXX"), 96);
    const uint32_t uiSlot = block.Append(nullptr, 8, 8, "slot");
    // The first entry is valid, with the slot pointing at itself. It is there so that a pass which
    // writes while it is still checking would change the block before it reaches the bad entry.
    block.SetPointer(uiSlot, "slot");
    block.AddRawRelocation(0, 4000, 0);  // the second entry's slot lies outside
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(block.Finish(bytes));
    const std::vector<uint8_t> stored = bytes;

    OvImageCheck check("broken.Epc");
    EXPECT_FALSE(OvRelocatePointers(bytes.data(), uint32_t(bytes.size()), "the image", check));
    // Equal bytes show that the whole table is checked before the first slot is written.
    EXPECT_EQ(bytes, stored);
    // Entries are numbered from 0 in the message, so the second one is entry 1. The prefix is the
    // name given to the check.
    EXPECT_NE(check.GetMessage().find("broken.Epc: relocation entry 1"), std::string::npos) << check.GetMessage();
    EXPECT_NE(check.GetMessage().find("slot at 4000 lies outside"), std::string::npos) << check.GetMessage();
}

// The block is filled by hand with no relocation table: the slots at 8, 16 and 24 hold an inside
// address, the end address and a bare offset, while the one at 0 stays zero and counts as null.
TEST(OvDefImageView, SlotsAndTextsAreResolvedOnlyInsideTheBlock)
{
    std::vector<uint8_t> bytes(64, 0);
    const OvImageBlockView view(bytes.data(), uint32_t(bytes.size()));
    const uint64_t uiInside = reinterpret_cast<uintptr_t>(bytes.data() + 40);
    const uint64_t uiEnd = reinterpret_cast<uintptr_t>(bytes.data() + 64);
    const uint64_t uiBareOffset = 40;
    std::memcpy(bytes.data() + 8, &uiInside, 8);
    std::memcpy(bytes.data() + 16, &uiEnd, 8);
    std::memcpy(bytes.data() + 24, &uiBareOffset, 8);
    // Four bytes are copied so that the terminator of "abc" comes along; ResolveText needs it
    // inside the block.
    std::memcpy(bytes.data() + 40, "abc", 4);

    uint32_t uiTarget = 0;
    EXPECT_EQ(view.ResolveSlot(0, &uiTarget), OvSlotState::Null);
    EXPECT_EQ(view.ResolveSlot(8, &uiTarget), OvSlotState::Inside);
    EXPECT_EQ(uiTarget, 40u);
    EXPECT_EQ(view.ResolveSlot(16, &uiTarget), OvSlotState::Outside) << "one past the end";
    EXPECT_EQ(view.ResolveSlot(24, &uiTarget), OvSlotState::Outside) << "an offset that was never relocated";
    // A slot is 8 bytes wide, so one at 60 would end at 68, beyond the 64 bytes of the block.
    EXPECT_EQ(view.ResolveSlot(60, &uiTarget), OvSlotState::Outside) << "a slot that runs past the end";

    const char* pcText = nullptr;
    EXPECT_TRUE(view.ResolveText(8, &pcText));
    EXPECT_STREQ(pcText, "abc");
    // The fill covers bytes 40 to 63, right up to the end. The slot at 8 still resolves, so the
    // text is refused for its missing terminator alone.
    std::memset(bytes.data() + 40, 'x', 24);  // no terminator before the end any more
    EXPECT_FALSE(view.ResolveText(8, &pcText));
    bool bNull = false;
    // The slot at 8 points to 40, and 40 + 24 = 64 ends exactly at the block's end, which is
    // allowed. One byte more ends at 65 and is refused.
    EXPECT_TRUE(view.ResolveRange(8, 24, &uiTarget, &bNull));
    EXPECT_FALSE(view.ResolveRange(8, 25, &uiTarget, &bNull));
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 0x10, which would look like an end inside the 64
    // bytes. The check must not add the two that way.
    EXPECT_FALSE(view.Contains(0xFFFFFFF0u, 0x20)) << "no wrap-around";
}

// Images on disk, read through the file manager.
class OvDefImageFileTest : public OvImageFileFixture
{
protected:
    // Two plain definitions, the second a child of the first; the first has a
    // resource in a data block.
    static OvImageWriter BasicImage()
    {
        // The broken-image cases start from this image and rely on its shape: two headers, the
        // first with data block 0. One expected message even names the data block's place, 608, so
        // a change to the contents here can move it.
        OvImageWriter writer;
        OvPackHeader rock;
        rock.m_Name = "Rock";
        rock.m_iDataBlock = 0;
        writer.AddHeader(rock);
        OvPackHeader pebble;
        pebble.m_Name = "Pebble";
        // The parent is given as an index into the header list, so 0 means Rock, and the order of
        // the AddHeader calls matters.
        pebble.m_iParentIndex = 0;
        writer.AddHeader(pebble);
        OvPackDataBlock thing;
        thing.m_cClassId = OV_TEST_THING_CLASS_ID;
        thing.m_uiObjectSize = OvResImageThing::kStoredSize;
        // The fields cover just what follows the first 96 bytes of the stored object, hence the
        // subtraction.
        thing.m_Fields.assign(OvResImageThing::kStoredSize - 96, 0);
        thing.m_Texts.emplace_back(OvResImageThing::kTextSlot, "grain");
        writer.AddDataBlock(thing);
        return writer;
    }
};

TEST_F(OvDefImageFileTest, VersionsFortySixAndFortySevenLoad)
{
    for (uint32_t uiVersion : {46u, 47u})
    {
        OvImageWriter writer = BasicImage();
        writer.m_uiVersion = uiVersion;
        const std::string name = Write(writer, "Version" + std::to_string(uiVersion));
        OvDefFileNode* pRoot = Load(name);
        // ASSERT stops the test here on a failed load, as the lines below use the root.
        ASSERT_NE(pRoot, nullptr);
        EXPECT_EQ(pRoot->GetImageVersion(), uiVersion);
        EXPECT_EQ(pRoot->GetDefinitionCount(), 2u);
        // Each version's root is released before the next one loads, so that the count of live
        // memory after the loop can be expected to be zero.
        ReleaseAll();
    }
    EXPECT_EQ(OvImageMemoryWatch::Live(), 0);
}

// Both reads go through one image object, so the second also shows that nothing from the first is
// left in its state or message.
TEST_F(OvDefImageFileTest, AMissingOrEmptyFileLoadsNothingAndSaysNothing)
{
    OvDefImage image(m_pFiles);
    const std::string missing = (m_Folder / "Missing.xml").string();
    EXPECT_EQ(image.Read(missing.c_str()), OvImageReadState::NotFound);
    // The path is set even when nothing is found, and it carries the replaced extension, so a
    // caller can tell which file was looked for.
    EXPECT_EQ(image.GetImagePath(), (m_Folder / "Missing.Epc").string());
    EXPECT_TRUE(image.GetMessage().empty());

    // Opening for writing and closing at once leaves a file of zero bytes, which counts as not
    // found and not as a broken image.
    std::fclose(std::fopen((m_Folder / "Empty.Epc").c_str(), "wb"));
    EXPECT_EQ(image.Read((m_Folder / "Empty").c_str()), OvImageReadState::NotFound);
    EXPECT_TRUE(image.GetMessage().empty());
    EXPECT_EQ(OvImageMemoryWatch::Allocations(), 0);
}

// One row of the table below. The function damages a fresh writer, either through its override
// fields or by installing a hook that edits the packed block.
struct BrokenImage
{
    const char* m_pcWhat;
    std::function<void(OvImageWriter&)> m_Break;
    const char* m_pcMessage;   // part of the refusal's message
};

// The size of the file the writer makes as it stands.
uint32_t FileSize(OvImageWriter writer)
{
    // The writer is taken by value, so measuring works on a copy and leaves the caller's writer as
    // it was.
    std::vector<uint8_t> bytes;
    writer.Write(bytes);
    return uint32_t(bytes.size());
}

TEST_F(OvDefImageFileTest, EveryBrokenImageIsRefusedWholeWithItsMessageAndNothingStays)
{
    // Expected texts tell neighbouring checks apart: a total of 20 fails against the 24-byte
    // header, while 100 passes that and fails against the 336-byte root. The row that adds 8 to
    // the root's total first drops the data block, since with one behind the root the larger total
    // could still lie within the file.
    const BrokenImage cases[] = {
        {"file under 12 bytes", [](OvImageWriter& w) { w.m_bSetFileSize = true, w.m_uiFileSize = 10; },
         "class id 'OVRT' is not 'OVDF'"},
        {"other class id",
         [](OvImageWriter& w) { w.m_RootFinish.m_bSetClassId = true, w.m_RootFinish.m_cClassId = OvMakeClassId("OVDX"); },
         "class id 'OVDX' is not 'OVDF'"},
        {"root size", [](OvImageWriter& w) { w.m_RootFinish.m_bSetObjectSize = true, w.m_RootFinish.m_uiObjectSize = 300; },
         "root size 300 is not 336"},
        {"version 45", [](OvImageWriter& w) { w.m_uiVersion = 45; }, "image version 45 is neither 47 nor 46"},
        {"version 48", [](OvImageWriter& w) { w.m_uiVersion = 48; }, "image version 48 is neither 47 nor 46"},
        {"total below the header",
         [](OvImageWriter& w) { w.m_RootFinish.m_bSetTotalSize = true, w.m_RootFinish.m_uiTotalSize = 20; },
         "total size 20 is below the 24-byte header"},
        {"total beyond the file", [](OvImageWriter& w) { w.m_DataBlocks.clear(), w.m_Headers[0].m_iDataBlock = -1,
                                                          w.m_RootFinish.m_iTotalSizeDelta = 8; },
         "is beyond the file's"},
        {"short file",
         [](OvImageWriter& w) {
             // The full size is measured before the override is switched on, so the 300 bytes are
             // taken off the real length.
             const uint32_t uiSize = FileSize(w);
             w.m_bSetFileSize = true;
             w.m_uiFileSize = uiSize - 300;
         },
         "is beyond the file's"},
        {"total below the root",
         [](OvImageWriter& w) { w.m_RootFinish.m_bSetTotalSize = true, w.m_RootFinish.m_uiTotalSize = 100; },
         "total size 100 cannot hold the 336-byte root"},
        {"relocation slot outside", [](OvImageWriter& w) { w.m_Customise = [](OvPackBlock& b) { b.AddRawRelocation(0, 9000, 0); }; },
         "slot at 9000 lies outside"},
        {"relocation target outside",
         [](OvImageWriter& w) { w.m_Customise = [](OvPackBlock& b) { b.AddRawRelocation(0, 200, 90000); }; },
         "target 90000 lies outside"},
        {"relocation table outside",
         [](OvImageWriter& w) { w.m_Customise = [](OvPackBlock& b) { b.PatchWord(OvPackRef::At(80), 100000); }; },
         "relocation table of the image"},
        {"relocation slot over the table",
         [](OvImageWriter& w) {
             // The size is rounded up to a multiple of 4, where the table starts, and 4 is added
             // to land inside its first 12-byte entry. With a size of 1001, for example, the table
             // would start at 1004 and the slot lie at 1008.
             w.m_Customise = [](OvPackBlock& b) { b.AddRawRelocation(0, (b.GetSize() + 3) / 4 * 4 + 4, 0); };
         },
         "overlaps the relocation table"},
        {"relocation slot over its count",
         [](OvImageWriter& w) { w.m_Customise = [](OvPackBlock& b) { b.AddRawRelocation(0, 80, 0); }; },
         "overlaps the relocation count"},
        {"chunk header outside",
         [](OvImageWriter& w) {
             w.m_Customise = [](OvPackBlock& b) {
                 // Forty bytes at the tail cannot hold the 104-byte header record. The pointer
                 // itself is valid, so it is the record's length that must be checked.
                 b.AppendTail("end", std::vector<uint8_t>(40, 0));
                 b.SetPointer(272, "end");
             };
         },
         "chunk header 0 at"},
        {"chunk-header slot never relocated", [](OvImageWriter& w) { w.m_RootFinish.m_uiRelocFlagsOr = 0x6; },
         "chunk header 0: the slot at 272 points outside"},
        {"chunk-header count beyond the image",
         [](OvImageWriter& w) { w.m_bSetChunkCount = true, w.m_uiChunkCount = 100000; }, "chunk-header count 100000"},
        {"chunk-header list too short", [](OvImageWriter& w) { w.m_bSetChunkCount = true, w.m_uiChunkCount = 3; },
         "chunk-header list ends after 2 of 3 headers"},
        {"chunk header smaller than its record",
         [](OvImageWriter& w) { w.m_Headers[1].m_bSetObjectSize = true, w.m_Headers[1].m_uiObjectSize = 50; },
         "object size 50 is below the 104-byte header record"},
        {"parent index beyond the list", [](OvImageWriter& w) { w.m_Headers[1].m_iParentIndex = 2; },
         "parent index 2 is beyond the list of 2 headers"},
        {"parent index below -1", [](OvImageWriter& w) { w.m_Headers[1].m_iParentIndex = -2; },
         "parent index -2 is beyond the list"},
        {"own parent", [](OvImageWriter& w) { w.m_Headers[1].m_iParentIndex = 1; }, "chunk header 1 is its own parent"},
        {"parent loop", [](OvImageWriter& w) { w.m_Headers[0].m_iParentIndex = 1; }, "parent indices go round in a loop"},
        {"unterminated name", [](OvImageWriter& w) { w.m_Headers[1].m_bUnterminatedName = true; },
         "chunk header 1 at"},
        {"attribute data outside",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::Float("m_fScale", 2.0f));
             // The word 24 bytes into the attribute chunk is the size of its value data. The
             // pointer to the data stays good, and just the length runs out of the image.
             w.m_Customise = [](OvPackBlock& b) { b.PatchWord(OvPackRef("attr:0:0", 24), 100000); };
         },
         "its 100000 bytes of value data do not lie inside the image"},
        {"animation times outside",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::AnimatedFloat("m_fScale", {1, 2}, {0, 1}, 2));
             // Patching the first word of the animation record makes its key times reach beyond
             // the image, though the pointer to them is unchanged.
             w.m_Customise = [](OvPackBlock& b) { b.PatchWord(OvPackRef("anim:0:0"), 100000); };
         },
         "key times of its animation record"},
        {"attribute chunks in a loop",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::Float("m_fScale", 2.0f));
             w.m_Customise = [](OvPackBlock& b) {
                 uint32_t uiChunk = 0;
                 b.Resolve(OvPackRef("attr:0:0"), uiChunk);
                 // The slot at 16 links a chunk to the next one. Pointing it at its own chunk
                 // makes the shortest possible loop, which a plain walk of the list would never
                 // leave.
                 b.SetPointer(uiChunk + 16, "attr:0:0");
             };
         },
         "attribute chunks go round in a loop"},
        {"attribute chunk misaligned",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::Float("m_fScale", 2.0f));
             w.m_Customise = [](OvPackBlock& b) {
                 uint32_t uiHeader = 0;
                 b.Resolve(OvPackRef("header:0"), uiHeader);
                 // The offset comes from the record's own layout, so the case follows the field if
                 // the record changes. The target is two bytes into the chunk: inside the image,
                 // but not on a 4-byte boundary.
                 b.SetPointer(uiHeader + uint32_t(offsetof(OvChunkHeaderRecord, m_pAttributeChunks)),
                              OvPackRef("attr:0:0", 2));
             };
         },
         "is not 4-byte aligned"},
        {"animation record misaligned",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::AnimatedFloat("m_fScale", {1, 2}, {0, 1}, 2));
             w.m_Customise = [](OvPackBlock& b) {
                 uint32_t uiChunk = 0;
                 b.Resolve(OvPackRef("attr:0:0"), uiChunk);
                 // One byte into the record is enough to break the alignment while the address
                 // still lies inside the image.
                 b.SetPointer(uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pAnim)), OvPackRef("anim:0:0", 1));
             };
         },
         "animation record at"},
        // The load writes the chunk's flags, its key index and key values: ranges
        // lying over each other let one write change another's pointer.
        {"value data over the animation record",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::AnimatedFloat("m_fScale", {1, 2}, {0, 1}, 2));
             w.m_Customise = [](OvPackBlock& b) {
                 uint32_t uiChunk = 0;
                 b.Resolve(OvPackRef("attr:0:0"), uiChunk);
                 // Both ranges lie inside the image on their own, so bounds checks alone would let
                 // this through; it takes a comparison of the ranges with each other.
                 b.SetPointer(uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pData)), OvPackRef("anim:0:0"));
             };
         },
         "its value data at"},
        {"key times over their animation record",
         [](OvImageWriter& w) {
             w.m_Headers[0].m_Attributes.push_back(OvPackAttribute::AnimatedFloat("m_fScale", {1, 2}, {0, 1}, 2));
             w.m_Customise = [](OvPackBlock& b) {
                 uint32_t uiAnim = 0;
                 b.Resolve(OvPackRef("anim:0:0"), uiAnim);
                 // The record's pointer to its key times leads back to the record itself, so times
                 // and record share the same bytes.
                 b.SetPointer(uiAnim + uint32_t(offsetof(OvAttributeAnim, m_pfTimes)), OvPackRef("anim:0:0"));
             };
         },
         "its animation record at"},
        {"data block beyond the file",
         [](OvImageWriter& w) { w.m_Headers[1].m_bSetDataOffset = true, w.m_Headers[1].m_uiDataOffset = 1u << 20; },
         "the data block of chunk header 1 at 1048576: its 24-byte header runs past the file's"},
        {"data block total beyond the file", [](OvImageWriter& w) { w.m_DataBlocks[0].m_Finish.m_iTotalSizeDelta = 64; },
         "run past the file's"},
        {"data block total below its header",
         [](OvImageWriter& w) {
             w.m_DataBlocks[0].m_Finish.m_bSetTotalSize = true, w.m_DataBlocks[0].m_Finish.m_uiTotalSize = 16;
         },
         "total size 16 is below the 24-byte header"},
        {"data block object beyond its total",
         [](OvImageWriter& w) {
             w.m_DataBlocks[0].m_Finish.m_bSetObjectSize = true, w.m_DataBlocks[0].m_Finish.m_uiObjectSize = 4096;
         },
         "object size 4096 is beyond its total size"},
        {"data block relocation outside",
         [](OvImageWriter& w) { w.m_DataBlocks[0].m_Customise = [](OvPackBlock& b) { b.AddRawRelocation(0, 5000, 0); }; },
         "of the data block of chunk header 0 at"},
        {"resource text unterminated",
         [](OvImageWriter& w) {
             // The regular text is dropped first, so that the slot gets its pointer from the hook
             // alone. The two bytes put at the tail have no terminator behind them.
             w.m_DataBlocks[0].m_Texts.clear();
             w.m_DataBlocks[0].m_Customise = [](OvPackBlock& b) {
                 b.AppendTail("raw", {'a', 'b'});
                 b.SetPointer(OvResImageThing::kTextSlot, "raw");
             };
         },
         "the data block of chunk header 0 at 608: image thing at 0: its text does not lie inside the block"},
    };

    int iCase = 0;
    for (const BrokenImage& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvImageWriter writer = BasicImage();
        c.m_Break(writer);
        // The counter goes up here and is read again on the next line, so the written file and the
        // expected path share a number. A file for each case keeps one case from reading another's
        // image.
        const std::string name = Write(writer, "Broken" + std::to_string(++iCase));
        const std::string path = (m_Folder / ("Broken" + std::to_string(iCase) + ".Epc")).string();

        OvDefImage image(m_pFiles);
        EXPECT_EQ(image.Read(name.c_str()), OvImageReadState::Refused);
        // Searching backwards from position 0 can match at the very start only, so this asks
        // whether the message begins with the path.
        EXPECT_EQ(image.GetMessage().rfind(path + ": ", 0), 0u) << image.GetMessage();
        EXPECT_NE(image.GetMessage().find(c.m_pcMessage), std::string::npos) << image.GetMessage();
        // The image object is still alive here, so the memory must be given back by the refusal
        // itself and not by the destructor.
        EXPECT_EQ(OvImageMemoryWatch::Live(), 0) << "a refused image keeps no memory";

        OvDefImageRequest request;
        // The request holds a bare pointer into name, which therefore has to outlive the call to
        // Load.
        request.m_pcFileName = name.c_str();
        EXPECT_EQ(image.Load(request), nullptr);
        // A refused load must leave no trace in three places: the file manager's list, the scene
        // manager's list and the pointer to the image being loaded.
        EXPECT_EQ(m_pFiles->m_pDefNodes, nullptr) << "nothing registered";
        EXPECT_EQ(OvSgManager::Get()->m_pDefNodes, nullptr) << "no definition built";
        EXPECT_EQ(m_pFiles->m_pCurrentImage, nullptr);
        EXPECT_EQ(OvImageMemoryWatch::Live(), 0);
    }
}
}  // namespace
