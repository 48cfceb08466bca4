/*
 * Takes view chunks from a packed record to a live instance: reflector and render-target records
 * are written into an image, read back through the loader's record functions and turned into
 * definitions, then instances. Both kinds share one record layout and differ in how the view word
 * is split into mode and rate. The instances are stepped with chosen frame times and their
 * requests counted, which pins down what the modes do. The header is a local of the test, so a
 * definition is cut loose from it with SetChunkHeader(nullptr) before the test ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "OvTestImageLoad.h"
#include "render/OvEntityTestFixture.h"
#include "render/OvReflectorNodes.h"
#include "render/OvRenderTargetNodes.h"
#include "runtime/OvDefImage.h"
#include "tools/pack/OvPackViewEntities.h"

namespace
{
class ViewChunkTest : public OvEntityTest
{
protected:
    // Reads chunk i of the image into header through the loader's record functions.
    static bool ReadChunk(OvChunkHeaderBase& header, const OvTestReadImage& read, uint32_t i, OvImageCheck& check)
    {
        bool bAll = true;
        // The call stands left of &&, so the remaining record functions still run after one has
        // failed. With bAll on the left, the first failure would skip them.
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(header.GetRtti()))
            bAll = pfn(&header, read.m_Image.GetRootBlock(), read.m_Image.GetChunk(i).m_uiOffset, check) && bAll;
        return bAll;
    }

    static OvDefViewHeaderRecord SampleRecord(uint32_t uiWord)
    {
        // Starts from the packer's defaults and sets distinct values, so that two swapped fields
        // show up. The projection values are the two angles, near and far, in that order.
        OvDefViewHeaderRecord record = OvPackDefaultViewRecord();
        record.m_afProjection[0] = 40.0f;
        record.m_afProjection[1] = 70.0f;
        record.m_afProjection[2] = 0.5f;
        record.m_afProjection[3] = 250.0f;
        record.m_iAnimatorChannel = 2;
        // Index 13 is row 3, column 1 of a row-major 4 x 4 matrix (3 x 4 + 1), the y translation
        // read back as m[3][1].
        record.m_afLocalMatrix[13] = 7.0f;
        record.m_fFogNear = 3.0f;
        record.m_afFogColour[1] = 0.5f;
        record.m_uiViewWord = uiWord;
        record.m_Scatter.m_fMieHeight = 12.0f;
        // The fourth Rayleigh value is 9 because the tests expect w to come out as 0: this value
        // must not get through to the definition.
        record.m_Scatter.m_afRaylieghScatter[3] = 9.0f;
        record.m_Scatter.m_afMieScatterParams[2] = 0.75f;
        return record;
    }
};
}  // namespace

// Packs mode and rate and unpacks them again for both layouts, then feeds in words with stray
// bits. The shifts below show the layouts: a reflector has its mode from bit 2 and its rate from
// bit 5, a render target its mode from bit 0 and its rate from bit 3.
TEST_F(ViewChunkTest, TheWordAt256GivesTheReflectorsRefractModeAndRate)
{
    struct Case
    {
        bool m_bRefract;
        uint32_t m_uiMode;
        uint32_t m_uiRate;
    };
    // Mode 7 and rate 255 are the largest values that three and eight bits hold, so a field one
    // bit too narrow or overlapping its neighbour fails here.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 3, 30}, Case{false, 2, 255}, Case{true, 7, 1}})
    {
        const uint32_t uiFlags = OvPackReflectorFlags(c.m_bRefract, c.m_uiMode, c.m_uiRate);
        EXPECT_EQ(OvReflectorRefracts(uiFlags), c.m_bRefract);
        EXPECT_EQ(OvReflectorUpdateMode(uiFlags), c.m_uiMode);
        EXPECT_EQ(OvReflectorRate(uiFlags), c.m_uiRate);
        const uint32_t uiWord = OvPackRenderTargetWord(c.m_uiMode, c.m_uiRate);
        EXPECT_EQ(OvRenderTargetUpdateMode(uiWord), c.m_uiMode);
        EXPECT_EQ(OvRenderTargetRate(uiWord), c.m_uiRate);
    }
    // Bit 1 and bits above 12 belong to neither field.
    EXPECT_EQ(OvReflectorUpdateMode(0x2u | (3u << 2)), 3u);
    // 0xFFFFE000 sets bits 13 to 31. The rate fills bits 5 to 12, so without a mask the result
    // would be far above 4.
    EXPECT_EQ(OvReflectorRate(0xFFFFE000u | (4u << 5)), 4u);
    EXPECT_EQ(OvRenderTargetRate(0xFFFFF800u | (9u << 3)), 9u);
}

TEST_F(ViewChunkTest, APackedReflectorChunkFillsTheDefinitionAndAShortOneIsRefused)
{
    const OvDefViewHeaderRecord record = SampleRecord(OvPackReflectorFlags(true, 3, 20));
    OvImageWriter writer;
    writer.AddHeader(OvPackReflectorHeader("Mirror", record));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Mirror.Epc", "Mirror");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    OvDefReflectorHeader header;
    OvImageCheck check("Levels/Mirror.Epc");
    ASSERT_TRUE(ReadChunk(header, read, 0, check)) << check.GetMessage();
    // The name comes from the image's chunk entry, so it is set by hand before CreateDefNode; the
    // GetName check below depends on it.
    header.SetNameText(read.m_Image.GetChunk(0).m_pcName);
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    // header is a local, while the fixture keeps pDef beyond the test body; the pointer back has
    // to go before header does.
    pDef->SetChunkHeader(nullptr);
    EXPECT_STREQ(pDef->GetName(), "Mirror");
    EXPECT_EQ(pDef->m_fHorizFov, 40.0f);
    EXPECT_EQ(pDef->m_fVertFov, 70.0f);
    EXPECT_EQ(pDef->m_fNear, 0.5f);
    EXPECT_EQ(pDef->m_fFar, 250.0f);
    EXPECT_TRUE(OvReflectorRefracts(pDef->m_uiReflectorFlags));
    EXPECT_EQ(OvReflectorUpdateMode(pDef->m_uiReflectorFlags), 3u);
    EXPECT_EQ(OvReflectorRate(pDef->m_uiReflectorFlags), 20u);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 2);
    EXPECT_EQ(pDef->m_LocalToWorld.m[3][1], 7.0f);
    EXPECT_EQ(pDef->m_Fog.FogNear, 3.0f);
    EXPECT_EQ(pDef->m_Fog.FogColour.g, 0.5f);
    EXPECT_EQ(pDef->m_Scatter.MieHeight, 12.0f);
    EXPECT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_EQ(pDef->m_Scatter.MieScatterParams.z, 0.75f);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, -1);
    EXPECT_EQ(m_pEntities->GetFirstDefNode(), pDef);

    // A chunk that says it is shorter than 336 bytes is refused, by the image
    // check or by the record check, naming the file.
    OvImageWriter shortWriter;
    OvPackHeader shortHeader = OvPackReflectorHeader("Short", record);
    // m_Extra is cut to 100 bytes, so the chunk no longer covers the 336 bytes that a view record
    // takes.
    shortHeader.m_Extra.resize(100);
    shortWriter.AddHeader(shortHeader);
    OvTestReadImage shortImage(OvTestWriteImage(shortWriter), "Levels/Short.Epc", "Short");
    ASSERT_NE(shortImage.m_eState, OvImageReadState::NotFound);
    // Two layers may catch the short chunk. If the image check refuses it, the test ends here
    // without trying the record functions; otherwise they have to refuse it below.
    if (shortImage.m_eState == OvImageReadState::Refused)
    {
        EXPECT_NE(shortImage.m_Image.GetMessage().find("shorter than 336"), std::string::npos)
            << shortImage.m_Image.GetMessage();
        return;
    }
    OvDefReflectorHeader shortRead;
    OvImageCheck shortCheck("Levels/Short.Epc");
    EXPECT_FALSE(ReadChunk(shortRead, shortImage, 0, shortCheck));
    EXPECT_NE(shortCheck.GetMessage().find("Levels/Short.Epc"), std::string::npos) << shortCheck.GetMessage();
    EXPECT_NE(shortCheck.GetMessage().find("reflector chunk"), std::string::npos) << shortCheck.GetMessage();
}

TEST_F(ViewChunkTest, APackedRenderTargetChunkFillsTheDefinitionWithItsWordAndExtFlag)
{
    const OvDefViewHeaderRecord record = SampleRecord(OvPackRenderTargetWord(3, 12));
    OvImageWriter writer;
    writer.AddHeader(OvPackRenderTargetHeader("Monitor", record));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Monitor.Epc", "Monitor");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    OvDefRenderTargetHeader header;
    OvImageCheck check("Levels/Monitor.Epc");
    ASSERT_TRUE(ReadChunk(header, read, 0, check)) << check.GetMessage();
    auto* pDef = dynamic_cast<OvDefRenderTargetNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    pDef->SetChunkHeader(nullptr);
    EXPECT_EQ(pDef->m_fFirstAngle, 40.0f);
    EXPECT_EQ(pDef->m_fSecondAngle, 70.0f);
    EXPECT_EQ(pDef->m_fNear, 0.5f);
    EXPECT_EQ(pDef->m_fFar, 250.0f);
    EXPECT_EQ(OvRenderTargetUpdateMode(pDef->m_uiUpdateWord), 3u);
    EXPECT_EQ(OvRenderTargetRate(pDef->m_uiUpdateWord), 12u);
    EXPECT_EQ(pDef->m_uiExtFlags & OV_RENDER_TARGET_EXT_FLAG, OV_RENDER_TARGET_EXT_FLAG);
    EXPECT_EQ(pDef->m_Fog.FogNear, 3.0f);
    EXPECT_EQ(pDef->m_Scatter.MieScatterParams.z, 0.75f);

    // A new header keeps the defaults of the chunk's table.
    OvDefRenderTargetHeader fresh;
    EXPECT_EQ(fresh.m_afProjection[0], 90.0f);
    EXPECT_EQ(fresh.m_afProjection[3], 1000.0f);
    EXPECT_EQ(fresh.m_uiViewWord, 0u);
    const OvDefViewHeaderRecord def = OvPackDefaultViewRecord();
    EXPECT_EQ(def.m_uiViewWord, 0u);
    // 336 is also the size named when a short chunk is refused, so the packer and the loader's
    // check have to change together.
    EXPECT_EQ(def.m_Base.m_uiObjectSize, 336u);
    EXPECT_EQ(def.m_afProjection[2], 0.01f);
}

// Steps a render target's request with a chosen frame time, as Update does with the clock's.
class OvRenderTargetTestAccess
{
public:
    static void Advance(OvSgRenderTargetNode& target, float fDelta) { target.AdvanceRequest(fDelta); }
};

namespace
{
// The renders requested over uiFrames frames of fDelta seconds, counting a
// request as served at once (the Render that would clear it).
int CountRenders(OvSgRenderTargetNode& target, uint32_t uiFrames, float fDelta)
{
    int iRenders = 0;
    for (uint32_t i = 0; i < uiFrames; ++i)
    {
        OvRenderTargetTestAccess::Advance(target, fDelta);
        // Counts by adding the field, which works because a request is 0 or 1, and clears it
        // afterwards; a request left standing would be counted again on the next frame.
        iRenders += int(target.m_uiRenderPending);
        target.m_uiRenderPending = 0;
    }
    return iRenders;
}
}  // namespace

// The parts of this test share pTarget and build on one another, so timer, mode and pending
// request are set back by hand or by Reset where a new count needs it.
TEST_F(ViewChunkTest, ARenderTargetInstanceTakesModeRateFogAndRequestsRendersByMode)
{
    OvDefViewHeaderRecord record = SampleRecord(OvPackRenderTargetWord(3, 10));
    OvImageWriter writer;
    writer.AddHeader(OvPackRenderTargetHeader("Monitor", record));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Monitor.Epc", "Monitor");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    OvDefRenderTargetHeader header;
    OvImageCheck check("Levels/Monitor.Epc");
    ASSERT_TRUE(ReadChunk(header, read, 0, check)) << check.GetMessage();
    auto* pDef = dynamic_cast<OvDefRenderTargetNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    pDef->SetChunkHeader(nullptr);

    auto* pTarget = dynamic_cast<OvSgRenderTargetNode*>(pDef->CreateInstance(0, "Screen", nullptr, 0));
    ASSERT_NE(pTarget, nullptr);
    Keep(pTarget);
    EXPECT_EQ(pTarget->GetDefinition(), pDef);
    EXPECT_EQ(pTarget->m_uiUpdateMode, 3u);
    EXPECT_EQ(pTarget->m_uiRate, 10u);
    EXPECT_EQ(pTarget->m_uiRenderPending, 1u);
    EXPECT_EQ(pTarget->m_uiExtFlags & OV_RENDER_TARGET_EXT_FLAG, OV_RENDER_TARGET_EXT_FLAG);
    EXPECT_EQ(pTarget->m_State.m_Fog.FogNear, 3.0f);
    EXPECT_EQ(pTarget->m_State.m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_EQ(pTarget->m_State.m_Scatter.MieScatterParams.z, 0.75f);

    // Mode 3 at 10 per second over one second of 60 frames: the first frame and
    // then about every tenth of a second.
    const int iTimed = CountRenders(*pTarget, 60, 1.0f / 60.0f);
    // A tenth of a second is 6 frames, so 60 frames hold ten intervals, and the request pending
    // since creation can make it eleven; the range leaves room for rounding in the timer.
    EXPECT_GE(iTimed, 10);
    EXPECT_LE(iTimed, 11);
    // Rate 0: once, and never again.
    pTarget->m_fTimer = 0.0f;
    // With the timer at 0 the next step asks for a render at once; the rest of the 50 seconds must
    // bring no second one.
    pTarget->m_uiRate = 0;
    EXPECT_EQ(CountRenders(*pTarget, 100, 0.5f), 1);

    struct Case
    {
        uint32_t m_uiMode;
        int m_iRenders;
        uint32_t m_uiModeAfter;
    };
    // Mode 1 asks once and turns itself into 5, which asks for nothing; mode 2 asks on each of the
    // 20 frames and stays; 0, 5 and 7 ask for nothing.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 5}, Case{2, 20, 2}, Case{5, 0, 5}, Case{7, 0, 7}})
    {
        SCOPED_TRACE(c.m_uiMode);
        pTarget->m_uiUpdateMode = c.m_uiMode;
        pTarget->m_uiRenderPending = 0;
        EXPECT_EQ(CountRenders(*pTarget, 20, 0.1f), c.m_iRenders);
        EXPECT_EQ(pTarget->m_uiUpdateMode, c.m_uiModeAfter);
    }
    // Mode 0 withdraws a pending request.
    pTarget->m_uiUpdateMode = 0;
    pTarget->m_uiRenderPending = 1;
    OvRenderTargetTestAccess::Advance(*pTarget, 0.1f);
    EXPECT_EQ(pTarget->m_uiRenderPending, 0u);

    // Reset restores the definition's mode with a pending request and a spent
    // timer; a mode-1 target then renders once more.
    pDef->m_uiUpdateWord = OvPackRenderTargetWord(1, 10);
    pTarget->m_fTimer = 4.0f;
    pTarget->Reset(nullptr);
    EXPECT_EQ(pTarget->m_uiUpdateMode, 1u);
    EXPECT_EQ(pTarget->m_uiRenderPending, 1u);
    EXPECT_EQ(pTarget->m_fTimer, 0.0f);
    EXPECT_EQ(CountRenders(*pTarget, 10, 0.1f), 1);
    // The instance now stands in mode 5, so one more render proves that Reset read mode 1 from the
    // definition again.
    pTarget->Reset(nullptr);
    EXPECT_EQ(CountRenders(*pTarget, 10, 0.1f), 1);
}

class OvReflectorTestAccess
{
public:
    static void Advance(OvSgReflectorNode& reflector, float fDelta) { reflector.AdvanceRequest(fDelta); }
};

TEST_F(ViewChunkTest, AReflectorInstanceTakesItsModeAndRequestsUpdatesAtTheDefinitionsRate)
{
    OvImageWriter writer;
    writer.AddHeader(OvPackReflectorHeader("Mirror", SampleRecord(OvPackReflectorFlags(false, 3, 4))));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Mirror.Epc", "Mirror");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    OvDefReflectorHeader header;
    OvImageCheck check("Levels/Mirror.Epc");
    ASSERT_TRUE(ReadChunk(header, read, 0, check)) << check.GetMessage();
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    pDef->SetChunkHeader(nullptr);

    auto* pReflector = dynamic_cast<OvSgReflectorNode*>(pDef->CreateInstance(0, "Glass", nullptr, 0));
    ASSERT_NE(pReflector, nullptr);
    Keep(pReflector);
    EXPECT_EQ(pReflector->m_uiUpdateMode, 3u);
    EXPECT_EQ(pReflector->m_uiRenderRequest, 1u);
    EXPECT_EQ(pReflector->m_fRefractionRatio, 1.0f);
    EXPECT_EQ(pReflector->m_afDepthScale[2], 1.0f);
    EXPECT_EQ(pReflector->m_State.m_Fog.FogNear, 3.0f);

    // Four per second over two seconds of 0.05 s frames: the first and then one
    // each quarter second.
    int iRenders = 0;
    for (int i = 0; i < 40; ++i)
    {
        OvReflectorTestAccess::Advance(*pReflector, 0.05f);
        iRenders += int(pReflector->m_uiRenderRequest);
        pReflector->m_uiRenderRequest = 0;
    }
    // A quarter second is 5 frames of 0.05 s, so 40 frames hold eight intervals, plus at most the
    // request standing since creation.
    EXPECT_GE(iRenders, 8);
    EXPECT_LE(iRenders, 9);

    // Mode 1 once per reset: Reset re-reads the mode from the flags.
    pDef->m_uiReflectorFlags = OvPackReflectorFlags(false, 1, 0);
    pReflector->m_fTimer = 2.0f;
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        pReflector->Reset(nullptr);
        EXPECT_EQ(pReflector->m_fTimer, 0.0f);
        iRenders = 0;
        for (int i = 0; i < 5; ++i)
        {
            OvReflectorTestAccess::Advance(*pReflector, 0.05f);
            iRenders += int(pReflector->m_uiRenderRequest);
            pReflector->m_uiRenderRequest = 0;
        }
        EXPECT_EQ(iRenders, 1);
        EXPECT_EQ(pReflector->m_uiUpdateMode, 5u);
    }

    // Without a definition nothing changes.
    OvSgReflectorNode loose;
    // Mode 0 is chosen so that a change would show: the request the constructor left at 1 has to
    // survive the step.
    loose.m_uiUpdateMode = 0;
    OvReflectorTestAccess::Advance(loose, 0.05f);
    EXPECT_EQ(loose.m_uiRenderRequest, 1u);
}
