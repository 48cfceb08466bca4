/*
 * Checks that an animation stream written to an image comes back as a definition with its resource
 * of curves, and how damaged input is treated. The tests pack an OvPackAnimStreamInput, load the
 * image and compare, and one reads the written bytes directly to pin the layout. Damage has three
 * outcomes: a curve that cannot be evaluated is reported and skipped, a wrong channel count
 * empties the resource, and data outside its block refuses the whole image. TwoChannelStream is
 * the sound input that most of them start from and then alter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "anim/OvAnimChannelState.h"
#include "anim/OvResAnimStreamNode.h"
#include "core/OvAttributeChunk.h"

#include "OvAnimTestFixture.h"

namespace
{
// Two channels: a rotation channel (five curves) and a single step curve.
OvPackAnimStreamInput TwoChannelStream()
{
    OvPackAnimStreamInput input;
    input.m_Name = "Walk";
    input.m_bHasTag = true;
    input.m_Tag = "Loco";
    input.m_uiBaseFlags = 0x40080781u;
    input.m_uiExtFlags = 0x201Fu;
    input.m_fStartTime = 0.25f;
    input.m_fEndTime = 2.0f;
    input.m_fDuration = 1.75f;
    input.m_fLoopTime = 0.5f;
    input.m_uiFlags = 0x3u;
    input.m_ChannelMap = {4, 0xFFFFu};
    OvPackAnimChannel rotation;
    // AddRotation contributes four curves, so the one pushed next has index 4 and brings the
    // channel to five.
    rotation.AddRotation({0.0f, 1.0f}, {OvQuaternion(0, 0, 0, 1), OvQuaternion(0, 1, 0, 0)});
    rotation.m_Curves.push_back(OvPackAnimCurve::FromPairs(8, {{0.0f, 1.0f}, {1.0f, 2.0f}}));
    OvPackAnimChannel visibility;
    visibility.m_Curves.push_back(OvPackAnimCurve::FromPairs(18, {{0.0f, 1.0f}, {1.0f, 0.0f}}, true));
    // The only curve in format 1, whose keys also carry a flags word; the 2 set on its first key
    // is looked for after loading and in the raw bytes.
    OvPackAnimCurve flagged = OvPackAnimCurve::FromPairs(12, {{0.0f, 3.0f}, {1.0f, 4.0f}});
    flagged.m_uiFormat = 1;
    flagged.m_Keys[0].m_uiFlags = 2;
    visibility.m_Curves.push_back(flagged);
    input.m_Channels = {rotation, visibility};
    input.m_ChannelNames = {"Root|Spine", "Rig:Eye"};
    input.m_LocatorNames = {"OV_LOCATOR_Distance"};
    return input;
}

// Copies the bytes instead of casting the pointer, so uiAt need not be aligned. The four bytes
// from uiAt on must lie inside the vector.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t uiAt)
{
    uint32_t uiWord = 0;
    std::memcpy(&uiWord, bytes.data() + uiAt, 4);
    return uiWord;
}
// Takes the four bytes as the bits of a float, with no conversion from an integer; the range rule
// of Word holds here too.
float Float(const std::vector<uint8_t>& bytes, uint32_t uiAt)
{
    float f = 0;
    std::memcpy(&f, bytes.data() + uiAt, 4);
    return f;
}
}  // namespace

TEST_F(OvAnimImageTest, AStreamChunkBuildsItsDefinitionAndResource)
{
    OvPackAnimStreamInput input = TwoChannelStream();
    // A rival to the header's duration: 9.0 in an attribute chunk against 1.75 in the header, so
    // the value read back tells which one won.
    input.m_Attributes.push_back(OvPackAttribute::Float("Duration", 9.0f));
    OvImageWriter writer;
    uint32_t uiHeader = 0;
    std::string error;
    ASSERT_TRUE(OvPackAddAnimStream(writer, input, &uiHeader, error)) << error;
    OvDefFileNode* pRoot = Load(writer);
    ASSERT_NE(pRoot, nullptr) << m_Message;
    auto* pDef = DefinitionOf<OvDefAnimStreamNode>(pRoot, uiHeader);
    ASSERT_NE(pDef, nullptr);

    bool bListed = false;
    for (OvDefNode* p = OvAnimationManager::Get()->GetFirstDefNode(); p; p = p->m_pNextDef)
        bListed = bListed || p == pDef;
    EXPECT_TRUE(bListed) << "in the animation manager's definitions";
    EXPECT_STREQ(pDef->GetName(), "Walk");
    EXPECT_STREQ(pDef->m_pcTag, "Loco");
    // The mask limits the check to these bits; the higher bits of the written 0x40080781 are not
    // compared.
    EXPECT_EQ(pDef->m_uiBaseFlags & 0x781u, 0x781u);
    EXPECT_EQ(pDef->m_uiExtFlags & 0x2000u, 0x2000u);
    EXPECT_FLOAT_EQ(pDef->m_fStartTime, 0.25f);
    EXPECT_FLOAT_EQ(pDef->m_fEndTime, 2.0f);
    // Duration is read-only and never saved: the header's copy stands, the chunk is ignored.
    EXPECT_FLOAT_EQ(pDef->m_fDuration, 1.75f) << "a file set a run-time field";
    EXPECT_FLOAT_EQ(pDef->m_fLoopTime, 0.5f);
    EXPECT_EQ(pDef->m_uiAnimStreamTotal, 2u);
    EXPECT_EQ(pDef->m_uiFlags, 3u);
    ASSERT_EQ(pDef->GetChannelMapCount(), 2u);
    EXPECT_EQ(pDef->m_puiChannelMap[0], 4u);
    EXPECT_EQ(pDef->m_puiChannelMap[1], 0xFFFFu);
    // The link is checked both ways, from chunk header to definition here and back again on the
    // next line.
    EXPECT_EQ(pRoot->GetChunkHeader(uiHeader)->m_pDefNode, pDef) << "the header's +72";
    EXPECT_EQ(pDef->GetChunkHeader(), pRoot->GetChunkHeader(uiHeader));

    // The chunks are the definition's and it is registered.
    EXPECT_NE(pDef->FindRigChannelNames(), nullptr);
    EXPECT_NE(std::find(m_App.m_RegisteredDefs.begin(), m_App.m_RegisteredDefs.end(), pDef),
              m_App.m_RegisteredDefs.end());

    auto* pResource = dynamic_cast<OvResAnimStreamNode*>(pDef->GetAssociatedNode());
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(pResource->GetDefinition(), pDef) << "owner back link";
    ASSERT_EQ(pResource->GetRecordCount(), 2u);
    EXPECT_EQ(pResource->GetRecord(0)->m_uiCurveCount, 5u);
    // Record 1, curve 1 is the format 1 curve of the input, so its keys must be read through
    // Keys16.
    const OvAnimCurve& flagged = pResource->GetRecord(1)->m_pCurves[1];
    EXPECT_EQ(flagged.GetFormat(), OV_CURVE_FORMAT_KEY16);
    EXPECT_EQ(flagged.Keys16()[0].m_uiFlags, 2u);
    EXPECT_TRUE(pResource->GetRecord(1)->m_pCurves[0].IsStep());

    std::vector<std::string> names;
    ASSERT_TRUE(pDef->ReadRigChannelNames(names));
    // One list holds both kinds of name, with the locator names after the channel names.
    EXPECT_EQ(names, (std::vector<std::string>{"Root|Spine", "Rig:Eye", "OV_LOCATOR_Distance"}));
}

TEST_F(OvAnimImageTest, ChannelNamesAreFoundInAnyLetterCaseAndAnEmptyMapIsKept)
{
    OvPackAnimStreamInput input;
    input.m_Name = "Empty";
    OvPackAttribute names;
    names.m_Name = "RIGchannelNAMES";
    names.m_uiTypeCode = 3;
    // Built by hand because the names are separated by zero bytes. The literal has 16 bytes of
    // data: four zeros, "Hips" and its zero, "Spine" and two zeros. The compiler adds a 17th,
    // which the "- 1" below leaves out.
    const char acData[] = "\0\0\0\0Hips\0Spine\0\0";
    names.m_Data.assign(acData, acData + sizeof acData - 1);
    input.m_Attributes.push_back(names);
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    // No channels were given, so both counts are 0, and the definition must load all the same.
    EXPECT_EQ(pDef->m_uiAnimStreamTotal, 0u);
    EXPECT_EQ(pDef->GetChannelMapCount(), 0u);
    ASSERT_NE(pDef->FindRigChannelNames(), nullptr);
    std::vector<std::string> read;
    pDef->ReadRigChannelNames(read);
    EXPECT_EQ(read, (std::vector<std::string>{"Hips", "Spine"}));
}

TEST_F(OvAnimImageTest, TheWriterStoresTheDocumentedOffsets)
{
    const OvPackAnimStreamInput input = TwoChannelStream();
    OvImageWriter writer;
    uint32_t uiHeader = 0;
    std::string error;
    ASSERT_TRUE(OvPackAddAnimStream(writer, input, &uiHeader, error)) << error;
    const std::vector<uint8_t> file = OvTestWriteImage(writer);
    // The first chunk header from the root's slot at 272; stored slots hold offsets.
    const uint32_t h = Word(file, 272);
    EXPECT_EQ(Word(file, h + 8), OvMakeClassId("OADH"));
    EXPECT_EQ(Word(file, h + 20), 136u);
    EXPECT_FLOAT_EQ(Float(file, h + 104), 0.25f);
    EXPECT_FLOAT_EQ(Float(file, h + 108), 2.0f);
    EXPECT_FLOAT_EQ(Float(file, h + 112), 1.75f);
    EXPECT_FLOAT_EQ(Float(file, h + 116), 0.5f);
    EXPECT_EQ(Word(file, h + 128), 2u);
    EXPECT_EQ(Word(file, h + 132), 3u);
    // The slot holds the file offset of the channel map. Its entries are 16 bits wide, so the mask
    // keeps the first one, 4, and drops the 0xFFFF beside it.
    EXPECT_EQ(Word(file, Word(file, h + 120)) & 0xFFFFu, 4u);
    const uint32_t b = Word(file, h + 28);
    EXPECT_EQ(Word(file, b + 8), OvMakeClassId("OARN"));
    EXPECT_EQ(Word(file, b + 20), 128u);
    EXPECT_EQ(Word(file, b + 120), 2u);
    // From here on offsets count from the start of the block, not of the file, so b has to be
    // added to each stored value.
    const uint32_t r = b + Word(file, b + 112);
    EXPECT_EQ(Word(file, r + 8) & 0xFFFFu, 5u);
    // Records are 24 bytes apart: this is the curve count at +8 of the second record, and the line
    // after reads its curve offset at +16.
    EXPECT_EQ(Word(file, r + 24 + 8) & 0xFFFFu, 2u);
    const uint32_t c = b + Word(file, r + 24 + 16);
    EXPECT_EQ(Word(file, c) & 0xFFFFu, 18u) << "channel word";
    // One word packs both values, the channel word in the low half and the key count in the high
    // half: 18 and 2 are stored as 2 * 65536 + 18 = 131090.
    EXPECT_EQ(Word(file, c) >> 16, 2u) << "key count";
    EXPECT_EQ(Word(file, c + 4), 5u) << "step mode";
    EXPECT_EQ(Word(file, c + 16 + 4), 0x40u) << "16-byte keys";
    // Curves are 16 bytes apart, so c + 16 is the second curve and +8 in it leads to its keys.
    const uint32_t k = b + Word(file, c + 16 + 8);
    EXPECT_FLOAT_EQ(Float(file, k + 4), 3.0f);
    EXPECT_EQ(Word(file, k + 8), 2u);
    // The second key begins 16 bytes after the first, and its first word is its time, 1.0.
    EXPECT_FLOAT_EQ(Float(file, k + 16), 1.0f);

    std::string listing;
    ASSERT_TRUE(OvPackDumpAnimation(file, listing));
    EXPECT_NE(listing.find("stream \"Walk\": start 0.25 end 2 duration 1.75 loop 0.5, 2 channels, flags 3"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("curve 1: word 12, 2 keys, mode 0, format 1"), std::string::npos) << listing;
}

TEST_F(OvAnimImageTest, CurvesThatCannotBeEvaluatedAreReportedAndSkipped)
{
    OvPackAnimStreamInput input = TwoChannelStream();
    // Curve 4 is the one after the four rotation curves, so the rotation itself stays whole for
    // the sampling below.
    input.m_Channels[0].m_Curves[4].m_uiChannelWord = 20;
    // Writes a key count of 0 in place of the real one, although the curve still has its two keys.
    input.m_Channels[1].m_Curves[0].m_bSetKeyCount = true;
    input.m_Channels[1].m_Curves[0].m_uiKeyCount = 0;
    // The reports go to standard output, so the capture has to begin before the load and be
    // collected before the checks.
    testing::internal::CaptureStdout();
    OvDefAnimStreamNode* pDef = LoadStream(input);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(pDef, nullptr) << m_Message;
    EXPECT_NE(out.find("Animation stream \"Walk\" ("), std::string::npos) << out;
    EXPECT_NE(out.find(".Epc): channel 0 curve 4 (word 20, 2 keys) animates no value word"), std::string::npos)
        << out;
    EXPECT_NE(out.find("channel 1 curve 0 (word 18, 0 keys) has no keys"), std::string::npos) << out;
    const OvResAnimStreamNode* pResource = pDef->GetResource();
    ASSERT_NE(pResource, nullptr);
    // A bad curve keeps its place in the record and is only marked unusable, so the indices of the
    // other curves do not shift.
    EXPECT_FALSE(pResource->GetRecord(0)->m_pCurves[4].IsUsable());
    EXPECT_FALSE(pResource->GetRecord(1)->m_pCurves[0].IsUsable());

    // Sampled, the rotation is written and the bad curve is not.
    OvAnimChannelState state{};
    // Room for two runs of five indices, one entry per curve of record 0 in each; the cache takes
    // the second run from offset 5.
    std::vector<uint16_t> indices(10, 0);
    OvAnimKeyCache cache{indices.data(), indices.data() + 5, 5};
    pResource->GetRecord(0)->Sample(nullptr, nullptr, nullptr, state, cache, 0.5f);
    // The four rotation curves account for 0xF; a further bit would mean that the curve with word
    // 20 had been written as well.
    EXPECT_EQ(state.GetFlags(), 0xFu);
}

TEST_F(OvAnimImageTest, DataOutsideItsBlockRefusesTheImage)
{
    struct Case
    {
        const char* pcName;
        // Damages a fresh copy of the input; the lambdas capture nothing, so they convert to a
        // plain function pointer.
        void (*pfnBreak)(OvPackAnimStreamInput&);
        const char* pcMessage;
    };
    const std::vector<Case> cases = {
        {"records beyond the block", [](OvPackAnimStreamInput& r) { r.m_bRecordsBeyondBlock = true; },
         "lies outside its"},
        {"more records than stored", [](OvPackAnimStreamInput& r) {
             // The stored count claims 4000 records while only two are written, so the claimed
             // range runs past the end of the block.
             r.m_bSetRecordCount = true;
             r.m_uiRecordCount = 4000;
         },
         "stream-channel records do not lie inside the block"},
        {"keys beyond the block", [](OvPackAnimStreamInput& r) {
             r.m_Channels[1].m_Curves[1].m_bSetKeyCount = true;
             r.m_Channels[1].m_Curves[1].m_uiKeyCount = 60000;
         },
         "channel 1 curve 1: its 60000 keys do not lie inside the block"},
        {"a channel map beyond the image", [](OvPackAnimStreamInput& r) {
             r.m_bSetCount = true;
             // 1u << 20 is 1048576, the number the message has to quote.
             r.m_uiCount = 1u << 20;
         },
         "channel map of 1048576 entries does not lie inside the image"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvPackAnimStreamInput input = TwoChannelStream();
        c.pfnBreak(input);
        OvImageWriter writer;
        std::string error;
        // The writer must accept the damaged input, so that the refusal below comes from the
        // loader.
        ASSERT_TRUE(OvPackAddAnimStream(writer, input, nullptr, error)) << error;
        EXPECT_EQ(Load(writer), nullptr);
        EXPECT_NE(m_Message.find(c.pcMessage), std::string::npos) << m_Message;
        EXPECT_NE(m_Message.find(".Epc"), std::string::npos) << "names the file: " << m_Message;
    }
}

TEST_F(OvAnimImageTest, ARecordCountThatDiffersFromTheDefinitionEmptiesTheResource)
{
    OvPackAnimStreamInput input = TwoChannelStream();
    input.m_bSetCount = true;
    input.m_uiCount = 3;   // AnimStreamTotal 3 over two records
    testing::internal::CaptureStdout();
    OvDefAnimStreamNode* pDef = LoadStream(input);
    const std::string out = testing::internal::GetCapturedStdout();
    // Unlike data outside its block, a count mismatch does not refuse the image: the definition
    // loads and its resource exists, but with no records left to play.
    ASSERT_NE(pDef, nullptr) << m_Message;
    EXPECT_NE(out.find("2 stream-channel records for 3 channels; it plays nothing"), std::string::npos) << out;
    ASSERT_NE(pDef->GetResource(), nullptr);
    EXPECT_EQ(pDef->GetResource()->GetRecordCount(), 0u);
}
