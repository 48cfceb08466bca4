/*
 * Packs light records into an image, reads it back and turns the chunks into light definitions,
 * checking the values that come out and the messages given for damaged chunks. The fixture's Load
 * runs the normal path: write the headers, read the image, run the record functions on a header
 * object, then have that header create its definition. The refusal test runs the same record
 * functions by hand, because it has to pass them a block cut short. In both tests a chunk is found
 * by its index, which follows the order in which headers were added to the writer.
 */
#include <gtest/gtest.h>

#include "OvLightTestFixture.h"
#include "OvTestImageLoad.h"
#include "runtime/OvDefImage.h"
#include "tools/pack/OvPackLights.h"

class LightChunkTest : public OvLightTest
{
protected:
    // Writes the headers, reads the image and builds each chunk's definition.
    std::vector<OvDefLightNode*> Load(const std::vector<OvPackHeader>& headers)
    {
        OvImageWriter writer;
        for (const OvPackHeader& h : headers)
            writer.AddHeader(h);
        OvTestReadImage read(OvTestWriteImage(writer), "Levels/Lamp.Epc", "Lamp");
        EXPECT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
        std::vector<OvDefLightNode*> defs;
        // EXPECT does not stop the function, so an unreadable image returns an empty list here and
        // the caller's size check ends the test.
        if (read.m_eState != OvImageReadState::Ready)
            return defs;
        for (uint32_t i = 0; i < headers.size(); ++i)
        {
            const OvDefImageChunk& chunk = read.m_Image.GetChunk(i);
            auto* pHeader = new OvDefLightHeader;
            // The fixture takes ownership at once, so the header outlives this loop and is freed
            // with the fixture even when a later step skips the chunk.
            m_Headers.emplace_back(pHeader);
            OvImageCheck check("Levels/Lamp.Epc");
            for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(pHeader->GetRtti()))
                EXPECT_TRUE(pfn(pHeader, read.m_Image.GetRootBlock(), chunk.m_uiOffset, check)) << check.GetMessage();
            // The name must be set before CreateDefNode, since the definition is expected to carry
            // it.
            pHeader->SetNameText(chunk.m_pcName);
            auto* pDef = dynamic_cast<OvDefLightNode*>(pHeader->CreateDefNode());
            EXPECT_NE(pDef, nullptr);
            if (!pDef)
                continue;
            Keep(pDef)->AddRef();
            // Creating the definition also records it in its header. That link is checked first,
            // and then the definition's own pointer to the header is cleared.
            EXPECT_EQ(pHeader->m_pDefNode, pDef);
            pDef->SetChunkHeader(nullptr);
            defs.push_back(pDef);
        }
        return defs;
    }
    std::vector<std::unique_ptr<OvDefLightHeader>> m_Headers;
};

TEST_F(LightChunkTest, ChunkValuesBecomeDefinitionFields)
{
    struct Case
    {
        float m_fInner, m_fOuter, m_fRadius;
        float m_fShadowIntensity, m_fBlend, m_fStoredRadius;
    };
    // The four rows combine both inner angles with both outer angles. An inner angle of 45 gives a
    // shadow intensity of 0.4, while 30 is passed on as the intensity. An outer angle of 90 gives
    // a blend of 0, while 60 is passed on. A radius of 2e8 is cut to 1e8, and 1e8 itself is kept.
    const Case cases[] = {
        {45.0f, 90.0f, 5.0f, 0.4f, 0.0f, 5.0f},
        {30.0f, 60.0f, 5.0f, 30.0f, 60.0f, 5.0f},
        {45.0f, 60.0f, 2e8f, 0.4f, 60.0f, 1e8f},
        {30.0f, 90.0f, 1e8f, 30.0f, 0.0f, 1e8f},
    };
    std::vector<OvPackHeader> headers;
    for (const Case& c : cases)
    {
        OvDefLightHeaderRecord record =
            OvPackLightRecordAt(LightType_Spot | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_IS_SUN, 1, 2, 3);
        record.m_fInnerConeAngle = c.m_fInner;
        record.m_fOuterConeAngle = c.m_fOuter;
        record.m_fRadius = c.m_fRadius;
        record.m_afColour[0] = 0.75f;
        record.m_afColour[3] = 0.5f;
        record.m_iAnimatorChannel = 3;
        record.m_uiTransformFlags = 0x1000u;
        // The size is read before the new header is added, so the names run from Lamp0 to Lamp3
        // and match the index used in the checks.
        headers.push_back(OvPackLightHeader("Lamp" + std::to_string(headers.size()), record));
    }
    const std::vector<OvDefLightNode*> defs = Load(headers);
    // Load leaves out a chunk that gave no definition, which would shift the later ones against
    // the cases, so the sizes must agree before the two are indexed together.
    ASSERT_EQ(defs.size(), std::size(cases));
    for (size_t i = 0; i < defs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const OvDefLightNode* pDef = defs[i];
        EXPECT_EQ(pDef->m_fShadowIntensity, c.m_fShadowIntensity);
        EXPECT_EQ(pDef->m_fShadowAmbientColourBlend, c.m_fBlend);
        EXPECT_EQ(pDef->m_fRadius, c.m_fStoredRadius);
        EXPECT_EQ(pDef->m_fInnerConeAngle, c.m_fInner);
        EXPECT_EQ(pDef->m_fOuterConeAngle, c.m_fOuter);
        EXPECT_EQ(pDef->m_fShadowRadius, 4.0f);
        EXPECT_EQ(pDef->m_uiLightFlags, uint32_t(LightType_Spot) | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_IS_SUN);
        EXPECT_EQ(pDef->m_Colour.x, 0.75f);
        EXPECT_EQ(pDef->m_Colour.w, 0.5f);
        EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 3);
        EXPECT_EQ(pDef->m_uiOvDefTransformFlags, 0x1000u);
        EXPECT_EQ(pDef->m_LocalToWorld.GetTranslation().z, 3.0f);
        EXPECT_EQ(pDef->GetName(), "Lamp" + std::to_string(i));
    }
    bool bListed = false;
    for (OvDefNode* p = m_pLights->m_pDefNodes; p; p = p->m_pNextDef)
        bListed = bListed || p == defs[0];
    EXPECT_TRUE(bListed) << "the light manager lists the definitions";
}

TEST_F(LightChunkTest, AShortOrTruncatedChunkIsRefusedNamingTheFileAndOffset)
{
    struct Case
    {
        const char* m_pcName;
        bool m_bShortSize;           // the chunk says it is 164 bytes
        uint32_t m_uiBlockBytes;     // the block ends this many bytes after the chunk's start (0: whole image)
        const char* m_pcMessage;
    };
    const Case cases[] = {
        {"short chunk", true, 0, "shorter than 208"},
        {"chunk past the block", false, 200, "runs past its block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        OvPackHeader header = OvPackLightHeader("Lamp", OvPackDefaultLightRecord(LightType_Point));
        // With 60 extra bytes the chunk is 164 bytes long, 44 fewer than the 208 the message asks
        // for.
        if (c.m_bShortSize)
            header.m_Extra.resize(60);
        OvImageWriter writer;
        writer.AddHeader(header);
        writer.AddHeader(OvPackLightHeader("Tail", OvPackDefaultLightRecord(LightType_Point)));
        OvTestReadImage read(OvTestWriteImage(writer), "Levels/Lamp.Epc", "Lamp");
        // The reader may refuse the whole image before a chunk can be fetched. The file name and
        // reason are then checked on the image's own message, and the chunk offset is not.
        if (read.m_eState == OvImageReadState::Refused)
        {
            EXPECT_NE(read.m_Image.GetMessage().find("Levels/Lamp.Epc"), std::string::npos);
            EXPECT_NE(read.m_Image.GetMessage().find(c.m_pcMessage), std::string::npos) << read.m_Image.GetMessage();
            continue;
        }
        const OvDefImageChunk& chunk = read.m_Image.GetChunk(0);
        const OvImageBlockView& root = read.m_Image.GetRootBlock();
        // The block ends 200 bytes after the chunk's start, so a record of 208 bytes runs 8 bytes
        // past it although the image itself goes on.
        const OvImageBlockView block =
            c.m_uiBlockBytes ? OvImageBlockView(root.GetBytes(), chunk.m_uiOffset + c.m_uiBlockBytes) : root;
        OvDefLightHeader light;
        OvImageCheck check("Levels/Lamp.Epc");
        // The call stands to the left of && so that each record function still runs after an
        // earlier one has failed.
        bool bAll = true;
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(light.GetRtti()))
            bAll = pfn(&light, block, chunk.m_uiOffset, check) && bAll;
        EXPECT_FALSE(bAll);
        EXPECT_NE(check.GetMessage().find("Levels/Lamp.Epc"), std::string::npos) << check.GetMessage();
        EXPECT_NE(check.GetMessage().find(std::to_string(chunk.m_uiOffset)), std::string::npos) << check.GetMessage();
        EXPECT_NE(check.GetMessage().find(c.m_pcMessage), std::string::npos) << check.GetMessage();
    }
}
