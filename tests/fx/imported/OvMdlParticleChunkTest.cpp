// The four imported-particle chunks written by the packer and loaded through the
// real loader: the definitions' fields, flags, placement, clamped maximum,
// material by index, ramps and names; and the malformed images the loader
// refuses or loads with the decided defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "OvMdlParticleTestSupport.h"

using namespace mdltest;

namespace
{
// Each test packs records into an image with OvImageWriter, loads it through the fixture's Load
// and compares the definitions that come out with the records that went in. DefOf fetches a
// definition by its place in the image, so the order of the AddHeader calls decides the indices
// used later. Placement, Place and ExpectPlaced work as a set: one matrix is written into a record
// and looked for again in the definition. The tests for bad images expect a null root, a message
// and an unchanged number of listed definitions.
class MdlParticleChunkTest : public Fixture
{
protected:
    // One particle chunk with the record; its definition or null.
    OvDefMdlParticleNode* LoadShape(const OvDefMdlParticleHeaderRecord& record,
                                    const OvPackMdlParticleExtras& extras = {}, std::string* pMessage = nullptr)
    {
        OvImageWriter writer;
        // The image number is part of the name, so shapes from images with different numbers do
        // not share a name.
        writer.AddHeader(OvPackMdlParticleHeader("Shape" + std::to_string(m_iImage), record, extras));
        // The image holds a single header, so its definition is at index 0. With the default null
        // pMessage the caller sees only the null result of a failed load.
        return DefOf<OvDefMdlParticleNode>(Load(writer, pMessage), 0);
    }
};

// A turned and shifted matrix, not the identity, so a loader that left the constructor's transform
// in place would fail the comparison. Place and ExpectPlaced both build it from the same
// constants, which gives them the same bits.
OvMatrix44 Placement()
{
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(0.0f, 30.0f, 0.0f));
    m.SetTranslation(OvVector3(1.0f, 2.0f, 3.0f));
    return m;
}

// Works for any record with an m_Transform member, which lets the system and emitter records share
// it. The copy takes the full size of the matrix, so m_afLocalMatrix must have the same size and
// layout as OvMatrix44::m.
template <class T>
void Place(T& rRecord, uint32_t uiFlags, int32_t iChannel)
{
    const OvMatrix44 m = Placement();
    rRecord.m_Transform.m_uiTransformFlags = uiFlags;
    rRecord.m_Transform.m_iAnimatorChannel = iChannel;
    std::memcpy(rRecord.m_Transform.m_afLocalMatrix, m.m, sizeof(m.m));
}

// The matrix is compared byte by byte, so it has to arrive as stored: a loader that rebuilt it
// from angles, with a rounding difference in one element, would fail here.
void ExpectPlaced(const OvDefTransformNode* pDef, uint32_t uiFlags, int32_t iChannel)
{
    const OvMatrix44 m = Placement();
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags, uiFlags);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, iChannel);
    EXPECT_EQ(std::memcmp(pDef->m_LocalToWorld.m, m.m, sizeof(m.m)), 0);
}
}  // namespace

TEST_F(MdlParticleChunkTest, MaximumParticlesAreClampedTo500)
{
    struct Case
    {
        uint32_t uiStored;
        uint32_t uiLoaded;
    };
    // The cases sit on both sides of the limit: 499 and 500 pass unchanged, 501 is the first value
    // to be cut, and 4000000 shows that the cut does not depend on how far past it lies. Zero
    // stays zero, so there is no lower bound.
    for (const Case& c : {Case{501, 500}, Case{4000000, 500}, Case{500, 500}, Case{0, 0}, Case{499, 499}})
    {
        OvDefMdlParticleHeaderRecord record = OvPackDefaultMdlParticleRecord();
        record.m_uiMaxParticles = c.uiStored;
        const OvDefMdlParticleNode* pDef = LoadShape(record);
        ASSERT_NE(pDef, nullptr) << c.uiStored;
        EXPECT_EQ(pDef->m_uiMaxParticles, c.uiLoaded) << c.uiStored;
    }
}

TEST_F(MdlParticleChunkTest, TheSystemTakesTheStoredFlagsWhileMembersAddTheirs)
{
    // Must share no bit with kLoaderBits: those bits are masked out of the loaded word before it
    // is compared with kBase, so a shared bit would make the comparison fail. In the same way kExt
    // must stay clear of Bnf_LifeStateExt.
    constexpr uint32_t kBase = 0x00000395u;
    // The loader marks what it built from a file.
    constexpr uint32_t kLoaderBits = Bnf_FromFile | Bnf_Constructed | Bnf_CreationFromFile;
    constexpr uint32_t kExt = 0x00000005u;
    OvImageWriter writer;
    OvDefMdlParticleSystemNodeHeaderRecord system = OvPackDefaultMdlSystemRecord();
    system.m_Base.m_uiBaseFlags = kBase;
    system.m_Base.m_uiExtFlags = kExt;
    // System and emitter get different flags and channels (0x13 and 4 here, 0x2 and 7 below), so a
    // transform read from the wrong header would show.
    Place(system, 0x13, 4);
    writer.AddHeader(OvPackMdlSystemHeader("Sys", system));
    OvDefMdlEmitterHeaderRecord emitter = OvPackDefaultMdlEmitterRecord();
    emitter.m_Base.m_uiBaseFlags = kBase;
    emitter.m_Base.m_uiExtFlags = kExt;
    Place(emitter, 0x2, 7);
    writer.AddHeader(OvPackMdlEmitterHeader("Emit", emitter, Links({})));
    const OvDefFileNode* pRoot = Load(writer);
    const auto* pSystem = DefOf<OvDefMdlParticleSystemNode>(pRoot, 0);
    const auto* pEmitter = DefOf<OvDefMdlEmitterNode>(pRoot, 1);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_NE(pEmitter, nullptr);

    // The manager's "listed" bit is the list's own; apart from it the words are the stored ones.
    EXPECT_EQ(pSystem->m_uiExtFlags & ~Bnf_LifeStateExt, kExt);
    EXPECT_EQ(pSystem->m_uiBaseFlags & ~kLoaderBits, kBase);
    // An emitter that was never loaded gives the extended flags the constructor sets. The loaded
    // emitter must have those, the stored 0x5 and 0x10000000 all together, whereas the system
    // above must have exactly the stored 0x5. Reading the constructor's flags here keeps the test
    // valid if those defaults change.
    const OvDefMdlEmitterNode fresh;
    const uint32_t uiConstructed = fresh.m_uiExtFlags & ~Bnf_LifeStateExt;
    EXPECT_EQ(pEmitter->m_uiExtFlags & ~Bnf_LifeStateExt, uiConstructed | kExt | 0x10000000u);
    EXPECT_EQ(pEmitter->m_uiBaseFlags & ~kLoaderBits, kBase);
    ExpectPlaced(pSystem, 0x13, 4);
    ExpectPlaced(pEmitter, 0x2, 7);
    EXPECT_EQ(pSystem->GetManager(), OvMdlParticleManager::Get());
    EXPECT_EQ(pEmitter->GetChunkHeader(), pRoot->GetChunkHeader(1));
    EXPECT_STREQ(pEmitter->GetName(), "Emit");
}

// Every case builds the same four headers, three systems and then the shape at index 3, and only
// the stored material index differs. An index that cannot be used still loads the shape, with a
// null material, and does not refuse the image.
TEST_F(MdlParticleChunkTest, TheMaterialIsTheDefinitionOfTheIndexedHeader)
{
    struct Case
    {
        int32_t iIndex;
        bool bMaterial;
    };
    // 7 and 4 lie past the list of four headers; 3 is the shape itself.
    for (const Case& c : {Case{2, true}, Case{-1, false}, Case{7, false}, Case{4, false}, Case{3, false}})
    {
        SCOPED_TRACE(c.iIndex);
        OvImageWriter writer;
        const std::string tag = std::to_string(m_iImage);
        writer.AddHeader(OvPackMdlSystemHeader("A" + tag, OvPackDefaultMdlSystemRecord()));
        writer.AddHeader(OvPackMdlSystemHeader("B" + tag, OvPackDefaultMdlSystemRecord()));
        // A system definition stands in as the material, since the link is made by index alone.
        // The two systems before it put it at index 2, so a loader that always took the first
        // header would be caught.
        writer.AddHeader(OvPackMdlSystemHeader("Material" + tag, OvPackDefaultMdlSystemRecord()));
        OvDefMdlParticleHeaderRecord record = OvPackDefaultMdlParticleRecord();
        record.m_iMaterialIndex = c.iIndex;
        writer.AddHeader(OvPackMdlParticleHeader("Shape" + tag, record));
        OvDefFileNode* pRoot = Load(writer);
        ASSERT_NE(pRoot, nullptr);
        auto* pShape = DefOf<OvDefMdlParticleNode>(pRoot, 3);
        ASSERT_NE(pShape, nullptr);
        if (!c.bMaterial)
        {
            EXPECT_EQ(pShape->GetMaterial(), nullptr);
            continue;
        }
        OvDefNode* pMaterial = DefOf<OvDefNode>(pRoot, 2);
        EXPECT_EQ(pShape->GetMaterial(), pMaterial);
        // The image's list and the shape each hold one.
        const int32_t iHeld = pMaterial->GetRefCount();
        // Dropping the material must release exactly one reference. The image's list still holds
        // its own, so pMaterial can be read on the next line.
        pShape->SetMaterial(nullptr);
        EXPECT_EQ(pMaterial->GetRefCount(), iHeld - 1);

        // The stored index is left alone: building the header again finds the same material.
        auto* pHeader = dynamic_cast<OvDefMdlParticleHeader*>(pRoot->GetChunkHeader(3));
        ASSERT_NE(pHeader, nullptr);
        // Only the case with index 2 gets this far, the others having left through continue, so
        // the constant equals c.iIndex.
        EXPECT_EQ(pHeader->m_Record.m_iMaterialIndex, 2);
    }
}

TEST_F(MdlParticleChunkTest, EveryKeptFieldRoundTripsThroughThePacker)
{
    OvImageWriter writer;
    OvDefMdlEmitterHeaderRecord e = OvPackDefaultMdlEmitterRecord();
    float f = 1.0f;
    // Gives a new value at each call: 1.5, 2.0, 2.5 and so on. As no two fields get the same
    // number, swapped or shifted fields are noticed, and steps of 0.5 are exact in a float, so the
    // checks below can use plain equality.
    auto next = [&f] { return f += 0.5f; };
    for (float& x : e.m_afDirection) x = next();
    for (float& x : e.m_afSecond) x = next();
    // Only the first three components of each box are filled, and the comparison below reads the
    // same three.
    for (auto& box : e.m_aafBoxes)
        for (int i = 0; i < 3; ++i) box[i] = next();
    e.m_uiKind = 4;
    e.m_uiVolumeShape = 2;
    for (float* p : {&e.m_fRate, &e.m_fSpeedMin, &e.m_fSpeedMax, &e.m_fSpread, &e.m_fAroundAxisSpeed, &e.m_fKept300,
                     &e.m_fAwayFromCentreSpeed, &e.m_fAlongAxisSpeed, &e.m_fAwayFromAxisSpeed, &e.m_fRandomSpeed,
                     &e.m_fDirectionalSpeed, &e.m_fKept324, &e.m_fKept328, &e.m_fUScrollRate, &e.m_fVScrollRate})
        *p = next();
    e.m_uiKept340 = 77;
    e.m_uiFlags = 1;
    writer.AddHeader(OvPackMdlEmitterHeader("Emit", e, Links({"Shape"})));

    OvDefMdlParticleHeaderRecord p = OvPackDefaultMdlParticleRecord();
    for (float& x : p.m_afColour) x = next();
    for (float* q : {&p.m_fLifetimeMin, &p.m_fLifetimeMax, &p.m_fBaseRotation, &p.m_fWidth, &p.m_fHeight,
                     &p.m_fRotationMin, &p.m_fRotationMax, &p.m_fSpinMin, &p.m_fSpinMax, &p.m_fScaleMin,
                     &p.m_fScaleMax})
        *q = next();
    // Stays under the limit of 500, so the clamp leaves it alone and the stored value can be
    // expected back.
    p.m_uiMaxParticles = 200;
    p.m_uiColourTableRow = 3;
    p.m_uiParticleFlags = 0x18;
    p.m_uiOrientationMode = 1;
    p.m_uiKept228 = 9;
    // Agrees with the two kept names packed below; the loader refuses a count that runs past the
    // image.
    p.m_uiNameCount = 2;
    OvPackMdlParticleExtras extras;
    extras.m_KeptNames = {"pShape1", "pShapeKept"};
    OvPackMdlRamp colour;
    // A key is a raw 32-bit value followed by its time, so the second key here comes back with
    // m_fTime 1.0.
    colour.m_Keys = {{0x00FF8000u, 0.0f}, {0x00000000u, 1.0f}};
    OvPackMdlRamp width;
    width.m_fMin = 0.5f;
    width.m_fMax = 2.0f;
    width.m_Keys = {{0x3F000000u, 0.25f}};
    // Two of the five ramps are set. The other three stay unset and must come back as null from
    // GetRamp, not as empty ramps.
    extras.m_aRamps[OV_MDL_RAMP_COLOUR] = colour;
    extras.m_aRamps[OV_MDL_RAMP_WIDTH] = width;
    writer.AddHeader(OvPackMdlParticleHeader("Shape", p, extras));

    OvDefMdlParticleFieldHeaderRecord fr = OvPackDefaultMdlFieldRecord();
    fr.m_uiKind = 2;
    fr.m_fMagnitude = next();
    fr.m_fAttenuation = next();
    fr.m_fMaxDistance = next();
    fr.m_uiFieldFlags = 1;
    for (float& x : fr.m_afDirection) x = next();
    for (auto& box : fr.m_aafBoxes)
        for (int i = 0; i < 3; ++i) box[i] = next();
    writer.AddHeader(OvPackMdlFieldHeader("Field", fr, Links({"Shape", "Other"})));

    const OvDefFileNode* pRoot = Load(writer);
    const auto* pE = DefOf<OvDefMdlEmitterNode>(pRoot, 0);
    const auto* pP = DefOf<OvDefMdlParticleNode>(pRoot, 1);
    const auto* pF = DefOf<OvDefMdlParticleFieldNode>(pRoot, 2);
    // Stops the test if one of the definitions is missing, because everything below dereferences
    // all three.
    ASSERT_TRUE(pE && pP && pF);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pE->m_afDirection[i], e.m_afDirection[i]);
        EXPECT_EQ(pE->m_afSecond[i], e.m_afSecond[i]);
        EXPECT_EQ(pF->m_afDirection[i], fr.m_afDirection[i]);
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ(pE->m_aafBoxes[b][i], e.m_aafBoxes[b][i]);
            EXPECT_EQ(pF->m_aafBoxes[b][i], fr.m_aafBoxes[b][i]);
        }
    }
    EXPECT_EQ(pE->m_uiKind, 4u);
    EXPECT_EQ(pE->m_uiVolumeShape, 2u);
    EXPECT_EQ(pE->m_fRate, e.m_fRate);
    EXPECT_EQ(pE->m_fSpeedMin, e.m_fSpeedMin);
    EXPECT_EQ(pE->m_fSpeedMax, e.m_fSpeedMax);
    EXPECT_EQ(pE->m_fSpread, e.m_fSpread);
    EXPECT_EQ(pE->m_fAroundAxisSpeed, e.m_fAroundAxisSpeed);
    EXPECT_EQ(pE->m_fKept300, e.m_fKept300);
    EXPECT_EQ(pE->m_fAwayFromCentreSpeed, e.m_fAwayFromCentreSpeed);
    EXPECT_EQ(pE->m_fAlongAxisSpeed, e.m_fAlongAxisSpeed);
    EXPECT_EQ(pE->m_fAwayFromAxisSpeed, e.m_fAwayFromAxisSpeed);
    EXPECT_EQ(pE->m_fRandomSpeed, e.m_fRandomSpeed);
    EXPECT_EQ(pE->m_fDirectionalSpeed, e.m_fDirectionalSpeed);
    EXPECT_EQ(pE->m_fKept324, e.m_fKept324);
    EXPECT_EQ(pE->m_fKept328, e.m_fKept328);
    EXPECT_EQ(pE->m_fUScrollRate, e.m_fUScrollRate);
    EXPECT_EQ(pE->m_fVScrollRate, e.m_fVScrollRate);
    EXPECT_EQ(pE->m_uiKept340, 77u);
    EXPECT_EQ(pE->m_uiFlags, 1u);
    // One name gives a count of 1 and a list of one, so the empty name that ends the stored
    // sequence is neither counted nor kept.
    EXPECT_EQ(pE->m_ParticleNames.m_uiCount, 1u);
    EXPECT_EQ(pE->m_ParticleNames.m_Names, std::vector<std::string>{"Shape"});
    // The emitter was packed without a rate argument, which must load as no channel at all.
    EXPECT_FALSE(pE->m_RateChannel.m_bPresent);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pP->m_afColour[i], p.m_afColour[i]);
    EXPECT_EQ(pP->m_fLifetimeMin, p.m_fLifetimeMin);
    EXPECT_EQ(pP->m_fLifetimeMax, p.m_fLifetimeMax);
    EXPECT_EQ(pP->m_uiMaxParticles, 200u);
    EXPECT_EQ(pP->m_uiColourTableRow, 3u);
    EXPECT_EQ(pP->m_fBaseRotation, p.m_fBaseRotation);
    EXPECT_EQ(pP->m_fWidth, p.m_fWidth);
    EXPECT_EQ(pP->m_fHeight, p.m_fHeight);
    EXPECT_EQ(pP->m_uiParticleFlags, 0x18u);
    EXPECT_EQ(pP->m_uiOrientationMode, 1u);
    EXPECT_EQ(pP->m_uiKept228, 9u);
    EXPECT_EQ(pP->m_uiNameCount, 2u);
    EXPECT_EQ(pP->m_fRotationMin, p.m_fRotationMin);
    EXPECT_EQ(pP->m_fRotationMax, p.m_fRotationMax);
    EXPECT_EQ(pP->m_fSpinMin, p.m_fSpinMin);
    EXPECT_EQ(pP->m_fSpinMax, p.m_fSpinMax);
    EXPECT_EQ(pP->m_fScaleMin, p.m_fScaleMin);
    EXPECT_EQ(pP->m_fScaleMax, p.m_fScaleMax);
    // Nothing in the packed record was set for this; 31 is also what a newly constructed
    // definition has.
    EXPECT_EQ(pP->m_iRenderList, 31);
    EXPECT_EQ(pP->m_KeptNames, (std::vector<std::string>{"pShape1", "pShapeKept"}));
    const OvMdlRamp* pColour = pP->GetRamp(OV_MDL_RAMP_COLOUR);
    ASSERT_NE(pColour, nullptr);
    ASSERT_EQ(pColour->m_Keys.size(), 2u);
    EXPECT_EQ(pColour->m_Keys[0].m_uiValue, 0x00FF8000u);
    EXPECT_EQ(pColour->m_Keys[1].m_fTime, 1.0f);
    const OvMdlRamp* pWidth = pP->GetRamp(OV_MDL_RAMP_WIDTH);
    ASSERT_NE(pWidth, nullptr);
    EXPECT_EQ(pWidth->m_fMin, 0.5f);
    EXPECT_EQ(pWidth->m_fMax, 2.0f);
    ASSERT_EQ(pWidth->m_Keys.size(), 1u);
    EXPECT_EQ(pWidth->m_Keys[0].m_fTime, 0.25f);
    EXPECT_EQ(pP->GetRamp(OV_MDL_RAMP_OPACITY), nullptr);
    EXPECT_EQ(pP->GetRamp(OV_MDL_RAMP_HEIGHT), nullptr);
    EXPECT_EQ(pP->GetRamp(OV_MDL_RAMP_ROTATION), nullptr);

    EXPECT_EQ(pF->m_uiKind, 2u);
    EXPECT_EQ(pF->m_fMagnitude, fr.m_fMagnitude);
    EXPECT_EQ(pF->m_fAttenuation, fr.m_fAttenuation);
    EXPECT_EQ(pF->m_fMaxDistance, fr.m_fMaxDistance);
    EXPECT_EQ(pF->m_uiFieldFlags, 1u);
    EXPECT_EQ(pF->m_ParticleNames.m_Names, (std::vector<std::string>{"Shape", "Other"}));
}

TEST_F(MdlParticleChunkTest, MalformedImagesAreRefusedNamingFileAndOffset)
{
    // build adds the damaged header to an empty writer, and pcMessagePart is text the refusal must
    // contain, so an image refused for some other reason does not pass.
    struct Case
    {
        const char* pcWhat;
        std::function<void(OvImageWriter&)> build;
        const char* pcMessagePart;
    };
    // Returns a builder that runs later, in the loop at the end. The ramp is captured by value
    // because the parameter is gone by then; a reference would dangle.
    auto shapeWithRamp = [](OvPackMdlRamp ramp) {
        return [ramp](OvImageWriter& w) {
            OvPackMdlParticleExtras extras;
            extras.m_aRamps[OV_MDL_RAMP_OPACITY] = ramp;
            w.AddHeader(OvPackMdlParticleHeader("S", OvPackDefaultMdlParticleRecord(), extras));
        };
    };
    OvPackMdlRamp outside;
    // 1073741824, far past the end of an image that holds one small chunk.
    outside.m_uiSlotTarget = 1u << 30;
    OvPackMdlRamp tooManyKeys;
    tooManyKeys.m_Keys = {{1u, 0.0f}};
    // One key is written but 100000 are claimed, so the start of the keys is inside the image and
    // only their end is not.
    tooManyKeys.m_uiStoredCount = 100000;
    OvPackMdlRamp hugeKeys = tooManyKeys;
    // The largest 32-bit count. A bounds check done in 32 bits could wrap and accept it: with keys
    // of 8 bytes, say, the size becomes 0xFFFFFFF8, and adding an offset of 16 gives 8, which
    // looks well inside the image.
    hugeKeys.m_uiStoredCount = 0xFFFFFFFFu;
    OvPackMdlLinks unended = Links({"S"});
    unended.m_bEndWithEmptyName = false;
    OvPackMdlRate shortData;
    shortData.m_KeyValues = {0.0f, 10.0f, 20.0f};
    shortData.m_KeyTimes = {0.0f, 1.0f, 2.0f};
    shortData.m_fLength = 2.0f;
    // Three keys need three values, but the data is declared as two words.
    shortData.m_uiDataWords = 2;
    const Case aCases[] = {
        {"a ramp pointer outside the image", shapeWithRamp(outside), "Mdl"},
        {"a ramp whose keys run past the image", shapeWithRamp(tooManyKeys), "opacity ramp"},
        {"a ramp key count that overflows", shapeWithRamp(hugeKeys), "opacity ramp"},
        {"a name sequence without its final empty name",
         [unended](OvImageWriter& w) { w.AddHeader(OvPackMdlFieldHeader("F", OvPackDefaultMdlFieldRecord(), unended)); },
         "ParticleNodeNames"},
        {"rate values fewer than its keys",
         [shortData](OvImageWriter& w) {
             w.AddHeader(OvPackMdlEmitterHeader("E", OvPackDefaultMdlEmitterRecord(), Links({}), shortData));
         },
         "\"rate\""},
        {"a particle chunk shorter than its record",
         [](OvImageWriter& w) {
             OvPackHeader h = OvPackMdlParticleHeader("S", OvPackDefaultMdlParticleRecord());
             // Cut to 100, under the 320 a particle record needs; the emitter below is cut to 200
             // against 352. Both must be refused before the record's fields are read.
             h.m_Extra.resize(100);
             w.AddHeader(h);
         },
         "shorter than 320"},
        {"an emitter chunk shorter than its record",
         [](OvImageWriter& w) {
             OvPackHeader h = OvPackMdlEmitterHeader("E", OvPackDefaultMdlEmitterRecord(), Links({}));
             h.m_Extra.resize(200);
             w.AddHeader(h);
         },
         "shorter than 352"},
        {"a name block running past the image",
         [](OvImageWriter& w) {
             OvDefMdlParticleHeaderRecord r = OvPackDefaultMdlParticleRecord();
             r.m_uiNameCount = 1000000;
             OvPackMdlParticleExtras extras;
             extras.m_KeptNames = {"a"};
             w.AddHeader(OvPackMdlParticleHeader("S", r, extras));
         },
         "name block"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        OvImageWriter writer;
        c.build(writer);
        // Taken before the load, so that definitions left by earlier work do not matter: a refused
        // image must leave the number as it was, with nothing half built still listed.
        const uint32_t uiListed = CountDefinitions();
        std::string message;
        EXPECT_EQ(Load(writer, &message), nullptr);
        EXPECT_NE(message.find(".Epc"), std::string::npos) << message;
        EXPECT_NE(message.find(c.pcMessagePart), std::string::npos) << message;
        EXPECT_NE(message.find_first_of("0123456789"), std::string::npos) << message;
        EXPECT_EQ(CountDefinitions(), uiListed) << "nothing is built";
    }
}

TEST_F(MdlParticleChunkTest, ImagesWithDecidedDefaultsLoad)
{
    // A count past the names keeps the names present; n = 1 is no channel.
    OvImageWriter writer;
    OvPackMdlLinks longCount = Links({"S"});
    // One name is stored under a count of 5. Both are kept as found, so code that walks the names
    // must go by the size of m_Names and not by m_uiCount.
    longCount.m_uiCount = 5;
    OvPackMdlRate single;
    single.m_KeyValues = {};
    single.m_fLength = 1.0f;
    OvDefMdlEmitterHeaderRecord record = OvPackDefaultMdlEmitterRecord();
    record.m_fRate = 30.0f;
    writer.AddHeader(OvPackMdlEmitterHeader("E", record, longCount, single));
    OvDefFileNode* pRoot = Load(writer);
    ASSERT_NE(pRoot, nullptr);
    const auto* pEmitter = DefOf<OvDefMdlEmitterNode>(pRoot, 0);
    ASSERT_NE(pEmitter, nullptr);
    EXPECT_EQ(pEmitter->m_ParticleNames.m_uiCount, 5u);
    EXPECT_EQ(pEmitter->m_ParticleNames.m_Names, std::vector<std::string>{"S"});
    // A rate block was packed, so the channel is present, unlike in the round trip above, but it
    // has too few keys to be animated. Code that reads the channel has to look at both flags.
    EXPECT_TRUE(pEmitter->m_RateChannel.m_bPresent);
    EXPECT_FALSE(pEmitter->m_RateChannel.m_bAnimated);
}
