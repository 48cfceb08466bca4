// Light-sample volumes: sampling a baked grid, the manager's volume list as the
// entity renderer walks it, switching a loaded file's volumes, and volumes loaded
// from a level image through the real loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OvLightTestFixture.h"
#include "OvTestImageLoad.h"
#include "render/light/OvDefPlsVolumeNode.h"
#include "render/light/OvResPlsVolume.h"
#include "runtime/OvDefFileNode.h"
#include "tools/pack/OvPackPlsVolumes.h"

namespace
{
// The sample values written by these tests are zero or greater, so a negative marker cannot be
// mistaken for a sampled result.
constexpr float kNoSample = -7.0f;   // what an untouched output block holds

// Eight samples whose float i holds k + i (k the sample number) and one cell
// naming them in corner order: every grid cell of the table uses that cell.
OvPackPlsVolume CornerVolume(uint32_t uiGridCells)
{
    OvPackPlsVolume volume;
    for (uint32_t k = 0; k < OV_PLS_CORNERS; ++k)
    {
        OvPlsSampleRecord sample{};
        // Adding i to every sample alike shifts a blend by exactly i, because the corner weights
        // sum to one. One expected value for float 0 therefore serves for all the floats.
        for (uint32_t i = 0; i < OV_PLS_SAMPLE_FLOATS; ++i)
            sample.m_afValues[i] = float(k + i);
        volume.m_Samples.push_back(sample);
    }
    OvPlsCellRecord cell{};
    for (uint16_t k = 0; k < OV_PLS_CORNERS; ++k)
        cell.m_auiSamples[k] = k;
    volume.m_Cells.push_back(cell);
    // With one shared cell the result depends only on the position within a grid cell, not on
    // which grid cell was chosen.
    volume.m_CellTable.assign(uiGridCells, int16_t(0));
    return volume;
}

// uiCount grid cells, cell i with all corners on sample i, sample i the constant i.
OvPackPlsVolume NumberedVolume(uint32_t uiCount)
{
    OvPackPlsVolume volume;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvPlsSampleRecord sample{};
        for (float& f : sample.m_afValues)
            f = float(i);
        volume.m_Samples.push_back(sample);
        // Equal corners cancel the fractions, so a sampled value is the number of the cell that
        // was looked up. The index tests read the cell index straight from the output.
        OvPlsCellRecord cell{};
        for (uint16_t& s : cell.m_auiSamples)
            s = uint16_t(i);
        volume.m_Cells.push_back(cell);
        volume.m_CellTable.push_back(int16_t(i));
    }
    return volume;
}

// The trilinear blend of the corner values k (corner order) at the fractions.
float Blend(float fx, float fy, float fz)
{
    // Corner order: 0 to 1 runs along y, 0 to 3 along x, and 4 to 7 repeat this one step up in z.
    // For (0.25, 0.5, 0.75) the lower face gives 1, the upper face 5, and the blend along z gives
    // 4.
    auto lerp = [](float a, float b, float t) { return (1.0f - t) * a + t * b; };
    const float r3 = lerp(lerp(0, 1, fy), lerp(3, 2, fy), fx);
    const float r6 = lerp(lerp(4, 5, fy), lerp(7, 6, fy), fx);
    return lerp(r3, r6, fz);
}

LightSampleBlock Untouched()
{
    // Only the flags and the coefficients are marked. Floats of the block beyond the coefficients
    // keep what its construction gave them.
    LightSampleBlock block;
    block.m_uiFlags = 0;
    for (OvVector4& c : block.m_aCoefficients)
        c = OvVector4(kNoSample, kNoSample, kNoSample, kNoSample);
    return block;
}

// Float i of the block's 44 values.
float Value(const LightSampleBlock& block, uint32_t i)
{
    // The floats start 16 bytes into the block, after the flags, and i must stay below
    // OV_PLS_SAMPLE_FLOATS. Copying the bytes avoids reading the block through an unrelated
    // pointer type.
    float af[OV_PLS_SAMPLE_FLOATS];
    std::memcpy(af, reinterpret_cast<const uint8_t*>(&block) + 16, sizeof(af));
    return af[i];
}
}  // namespace

class PlsVolumeTest : public OvLightTest
{
protected:
    // A volume whose box and region are 0 .. (2, 2, 2) (box x to fBoxX, z to fBoxZ),
    // cells of 1 m, with the data given; listed by the light manager.
    OvDefPlsVolumeNode* MakeVolume(const OvPackPlsVolume& data, float fBoxX = 2.0f, float fBoxZ = 2.0f,
                                   const OvVector3& origin = OvVector3())
    {
        auto* pVolume = Keep(new OvDefPlsVolumeNode);
        pVolume->AddRef();
        pVolume->m_uiBaseFlags |= Bnf_Enabled;
        pVolume->m_BoxMin = OvVector4(origin.x, origin.y, origin.z, 0);
        // The box sets the row lengths used for the cell index, while the region decides whether a
        // point is inside. Varying only the box therefore changes the index without moving the
        // point out of range.
        pVolume->m_BoxMax = OvVector4(origin.x + fBoxX, origin.y + 2, origin.z + fBoxZ, 0);
        pVolume->m_RegionMin = OvVector4(origin.x, origin.y, origin.z, 0);
        pVolume->m_RegionMax = OvVector4(origin.x + 2, origin.y + 2, origin.z + 2, 0);
        auto* pData = new OvResPlsVolume;
        std::string fault;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A refusal fails the test, but the volume is still built and listed.
        EXPECT_TRUE(pData->SetData(data.m_Samples, data.m_CellTable, data.m_Cells, &fault)) << fault;
        pVolume->SetAssociatedNode(pData);
        // Volumes are listed in the order of these calls, which decides the winner where they
        // overlap.
        m_pLights->AddPlsVolume(pVolume);
        return pVolume;
    }

    OvSgEntityNode* LitEntity(const OvVector3& at)
    {
        OvSgEntityNode* pEntity = MakeEntity(MakeDefinition({}), at);
        // The tests read m_ShLighting after Render, and the volumes fill it for an entity carrying
        // this flag.
        pEntity->m_uiBaseFlags |= Bnf_RuntimeLit;
        return pEntity;
    }
};

TEST_F(PlsVolumeTest, SamplingIsStrictlyInsideTheRegionAndBlendsTheCornersOfTheCell)
{
    OvDefPlsVolumeNode* pVolume = MakeVolume(CornerVolume(8));
    // Just short of the maximum face, since the face itself counts as outside. The fraction
    // 0.99999 gives about 2.99997 where 3 is expected, well within the tolerance.
    const float fJust = 1.99999f;
    // A point on an inner cell border belongs to the higher cell: (1, 1, 1) has zero fractions and
    // gives sample 0. The last case has fractions (0.25, 0.5, 0.75) and blends to 4, so float 43
    // must read 47.
    const struct
    {
        OvVector3 m_Point;
        int m_iResult;
        float m_fValue;    // of float 0; float i adds i
    } cases[] = {
        {{0.0f, 1.0f, 1.0f}, 0, 0},            // on the minimum x face
        {{1.0f, 1.0f, 0.0f}, 0, 0},            // minimum z face
        {{1.0f, 2.0f, 1.0f}, 0, 0},            // maximum y face
        {{2.0f, 1.0f, 1.0f}, 0, 0},            // maximum x face
        {{1.0f, 1.0f, -3.0f}, 0, 0},           // outside
        {{1.0f, 1.0f, 1.0f}, 1, 0.0f},         // fractions (0, 0, 0): sample 0
        {{0.5f, 0.5f, 0.5f}, 1, Blend(0.5f, 0.5f, 0.5f)},
        {{fJust, 1.0f, 1.0f}, 1, 3.0f},        // fx approaching 1: sample 3
        {{1.0f, fJust, 1.0f}, 1, 1.0f},        // fy approaching 1 alone: sample 1
        {{1.25f, 1.5f, 1.75f}, 1, Blend(0.25f, 0.5f, 0.75f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Point.x << " " << c.m_Point.y << " " << c.m_Point.z);
        LightSampleBlock out = Untouched();
        ASSERT_EQ(SamplePlsVolume(pVolume, c.m_Point, out), c.m_iResult);
        if (c.m_iResult == 0)
        {
            EXPECT_EQ(out.m_uiFlags, 0u);
            EXPECT_EQ(out.m_aCoefficients[0].x, kNoSample) << "the output stays untouched";
            continue;
        }
        EXPECT_EQ(out.m_uiFlags & OV_LIGHT_SAMPLE_VALID, OV_LIGHT_SAMPLE_VALID);
        // Float 35 is the last one of the ninth coefficient, and 40 and 43 lie beyond it, so the
        // tail of the sample is checked as well as the coefficients.
        for (uint32_t i : {0u, 1u, 35u, 40u, 43u})
            EXPECT_NEAR(Value(out, i), c.m_fValue + float(i), 1e-3f) << "float " << i;
    }
}

TEST_F(PlsVolumeTest, TheCellIndexUsesFractionalRowLengthsAndMissingCellsYieldNothing)
{
    // The index is iy times a layer, plus iz times a row, plus ix, and is cut to a whole number
    // only after summing. A 2.5 cell row gives 5 + 2.5 + 0 = 7.5, hence cell 7, where a row cut to
    // 2 beforehand would give 6.
    const OvVector3 inner(0.5f, 1.5f, 1.5f);   // ix 0, iz 1, iy 1
    const struct
    {
        const char* m_pcWhat;
        float m_fBoxX;
        // Alters the data before SetData receives it, whereas m_ChangeVolume alters the finished
        // volume.
        std::function<void(OvPackPlsVolume&)> m_Change;
        std::function<void(OvDefPlsVolumeNode*)> m_ChangeVolume;
        int m_iResult;
        float m_fValue;
    } cases[] = {
        {"whole cells: 2 x 2 x 1 + 2 x 1 + 0", 2.0f, nullptr, nullptr, 1, 6.0f},
        {"a box of 2.5 cells: 2.5 x 2 x 1 + 2.5 x 1 + 0 = 7.5", 2.5f, nullptr, nullptr, 1, 7.0f},
        {"a grid cell without data", 2.5f, [](OvPackPlsVolume& v) { v.m_CellTable[7] = -1; }, nullptr, 0, 0},
        {"an index at the table's count", 2.5f, [](OvPackPlsVolume& v) { v.m_CellTable.resize(7); }, nullptr, 0, 0},
        {"an excluded volume", 2.5f, nullptr, [](OvDefPlsVolumeNode* p) { p->m_uiExtFlags |= OV_PLS_VOLUME_EXCLUDED; },
         0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        // Twelve cells, more than the eight in the region, so that a wrong index such as 9, from a
        // row rounded up to 3, shows up as a wrong value instead of a missing one.
        OvPackPlsVolume data = NumberedVolume(12);
        if (c.m_Change)
            c.m_Change(data);
        OvDefPlsVolumeNode* pVolume = MakeVolume(data, c.m_fBoxX);
        if (c.m_ChangeVolume)
            c.m_ChangeVolume(pVolume);
        LightSampleBlock out = Untouched();
        ASSERT_EQ(SamplePlsVolume(pVolume, inner, out), c.m_iResult);
        EXPECT_EQ(Value(out, 0), c.m_iResult ? c.m_fValue : kNoSample);
        // Float 43 lies past the coefficients marked by Untouched, so a block that was not written
        // holds 0 here and not kNoSample.
        EXPECT_EQ(Value(out, 43), c.m_iResult ? c.m_fValue : 0.0f);
        // Takes the volume off the manager's list, so that the cases do not pile up there.
        pVolume->DeleteRuntimeData();
    }
}

TEST_F(PlsVolumeTest, DataNamingMissingCellsOrSamplesIsRefused)
{
    // Twelve cells and twelve samples are numbered 0 to 11, so 12 is the first number out of
    // range. Of the negative numbers only -1 is accepted, meaning a grid cell without data.
    const struct
    {
        const char* m_pcWhat;
        std::function<void(OvPackPlsVolume&)> m_Break;
    } cases[] = {
        {"a cell number past the cells", [](OvPackPlsVolume& v) { v.m_CellTable[2] = 12; }},
        {"a negative cell number other than -1", [](OvPackPlsVolume& v) { v.m_CellTable[2] = -2; }},
        {"a corner past the samples", [](OvPackPlsVolume& v) { v.m_Cells[3].m_auiSamples[6] = 12; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvPackPlsVolume data = NumberedVolume(12);
        c.m_Break(data);
        OvResPlsVolume resource;
        std::string fault;
        // Each faulty entry follows valid ones, so the table count of 0 below also shows that the
        // valid beginning is not kept.
        EXPECT_FALSE(resource.SetData(data.m_Samples, data.m_CellTable, data.m_Cells, &fault));
        EXPECT_FALSE(fault.empty());
        EXPECT_EQ(resource.GetCellTableCount(), 0u) << "nothing of it is kept";
    }
}

TEST_F(PlsVolumeTest, TheEntityRendererTakesTheFirstEnabledVolumeInListOrder)
{
    // Three volumes over the same region, holding 1, 2 and 3 everywhere.
    std::vector<OvDefPlsVolumeNode*> volumes;
    for (int i = 1; i <= 3; ++i)
    {
        OvPackPlsVolume data = NumberedVolume(8);
        // Overwrites the numbered samples so that every cell of volume i yields i. The rendered
        // value then tells which volume was used, wherever the entity stands.
        for (OvPlsSampleRecord& s : data.m_Samples)
            for (float& f : s.m_afValues)
                f = float(i);
        volumes.push_back(MakeVolume(data));
    }
    OvSgEntityNode* pEntity = LitEntity(OvVector3(1.2f, 0.9f, 1.3f));
    auto rendered = [&]() {
        // Moves on to a new frame first, so that no Render is a repeat within the same frame.
        ++m_pClock->m_uiFrameCount;
        pEntity->Render();
        return pEntity->m_ShLighting.m_aCoefficients[0].x;
    };
    EXPECT_EQ(rendered(), 1.0f) << "the earlier of overlapping volumes wins";

    // The middle one goes: the last takes its place.
    volumes[1]->DeleteRuntimeData();
    ASSERT_EQ(m_pLights->GetPlsVolumeCount(), 2u);
    EXPECT_EQ(m_pLights->GetPlsVolume(1), volumes[2]);
    volumes[0]->DeleteRuntimeData();
    ASSERT_EQ(m_pLights->GetPlsVolumeCount(), 1u);
    EXPECT_EQ(m_pLights->GetPlsVolume(0), volumes[2]);
    EXPECT_EQ(rendered(), 3.0f);

    // Disabled, it is skipped and the entity keeps its last block.
    volumes[2]->m_uiBaseFlags &= ~Bnf_Enabled;
    // Sampling again would also give 3 in the first coefficient, so that value alone proves
    // nothing. The marker 42 survives only if the block is not written at all.
    pEntity->m_ShLighting.m_aCoefficients[1].x = 42.0f;
    EXPECT_EQ(rendered(), 3.0f);
    EXPECT_EQ(pEntity->m_ShLighting.m_aCoefficients[1].x, 42.0f);
    // Checked after a Render that found no enabled volume, so the lock must be released on that
    // path too.
    EXPECT_FALSE(m_pLights->m_PlsVolumeLock.IsLocked());
}

// Whole loads through the definition-image loader.
class PlsVolumeLoadTest : public PlsVolumeTest
{
protected:
    void SetUp() override
    {
        PlsVolumeTest::SetUp();
        m_pImageApp = std::make_unique<OvTestImageApplication>();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        m_Folder = std::filesystem::temp_directory_path() / ("ovpls-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The order matters: the loaded roots are released first, then the managers are drained,
        // and the image application goes last. All of it precedes the base TearDown, which
        // destroys the light manager used here.
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        EXPECT_TRUE(OvTestDrainManagers(*m_pImageApp, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance),
                                                       m_pLights.get()}));
        EXPECT_EQ(m_pLights->GetPlsVolumeCount(), 0u);
        m_pImageApp.reset();
        std::error_code error;
        // The overload taking an error code does not throw for a file system error, so a folder
        // that cannot be removed does not disturb the rest of the teardown.
        std::filesystem::remove_all(m_Folder, error);
        PlsVolumeTest::TearDown();
    }

    // A level holding one baked volume of 2 x 2 x 2 cells of 1 m from the origin.
    OvDefFileNode* LoadLevel(const std::string& name, const OvPackPlsVolume& volume, std::string* pMessage = nullptr)
    {
        OvImageWriter writer;
        // The arguments are the origin, the cell size and the cell counts, so the region ends at 0
        // + 2 x 1 = 2 on each axis. A test passing other data must fit this 2 x 2 x 2 grid.
        writer.AddHeader(OvPackPlsVolumeHeader("Glow", OvPackPlsVolumeHeaderRecord({0, 0, 0}, {1, 1, 1}, 2, 2, 2), 0));
        writer.AddDataBlock(OvPackPlsVolumeResource(volume));
        return OvTestLoadImageFile(writer, m_Folder, name, m_Roots, pMessage);
    }

    std::unique_ptr<OvTestImageApplication> m_pImageApp;
    std::filesystem::path m_Folder;
    // Roots of loaded files, released in TearDown before the managers are drained.
    std::vector<OvNodeBase*> m_Roots;
};

TEST_F(PlsVolumeLoadTest, ALoadedVolumeLightsARuntimeLitEntityWithTheBlendAtItsCentre)
{
    // Sample k of the lattice holds k + i in float i.
    const OvPackPlsVolume baked = OvPackBakePlsVolume(2, 2, 2, [](uint32_t k, uint32_t, uint32_t, uint32_t,
                                                                  OvPlsSampleRecord& s) {
        // The step of 0.25 per float is the same in every sample, so it passes through the blend
        // unchanged and the blend of the sample numbers alone gives the base value.
        for (uint32_t i = 0; i < OV_PLS_SAMPLE_FLOATS; ++i)
            s.m_afValues[i] = float(k) + 0.25f * float(i);
    });
    std::string message;
    OvDefFileNode* pFile = LoadLevel("Glow", baked, &message);
    ASSERT_NE(pFile, nullptr) << message;
    ASSERT_EQ(m_pLights->GetPlsVolumeCount(), 1u);
    OvDefPlsVolumeNode* pVolume = m_pLights->GetPlsVolume(0);
    EXPECT_STREQ(pVolume->GetName(), "Glow");
    EXPECT_EQ(pVolume->m_RegionMax.y, 2.0f);
    ASSERT_NE(pVolume->GetVolumeResource(), nullptr);
    // Neighbouring cells share their corner samples, so two cells per axis need three lattice
    // points, and 3 x 3 x 3 = 27.
    EXPECT_EQ(pVolume->GetVolumeResource()->GetSampleCount(), 27u);

    // Centre (0.5, 1.25, 1.75): cell (0, 1, 1) with fractions (0.5, 0.25, 0.75).
    OvSgEntityNode* pEntity = LitEntity(OvVector3(0.5f, 1.25f, 1.75f));
    pEntity->Render();
    // Samples are numbered along x first, then z, then y, so point (0, 1, 1) is 0 + 3 + 9 = 12.
    auto lattice = [](uint32_t x, uint32_t y, uint32_t z) { return float(x + 3 * z + 9 * y); };
    // Same corner order as in Blend: y before x, with the upper z face as the last four. The
    // values are 12, 21, 22, 13 and 15, 24, 25, 16.
    const float afCorner[8] = {lattice(0, 1, 1), lattice(0, 2, 1), lattice(1, 2, 1), lattice(1, 1, 1),
                               lattice(0, 1, 2), lattice(0, 2, 2), lattice(1, 2, 2), lattice(1, 1, 2)};
    auto lerp = [](float a, float b, float t) { return (1.0f - t) * a + t * b; };
    const float fx = 0.5f, fy = 0.25f, fz = 0.75f;
    // The lower face blends to 14.75 and the upper to 17.75, so three quarters of the way between
    // them gives 17.
    const float fBase = lerp(lerp(lerp(afCorner[0], afCorner[1], fy), lerp(afCorner[3], afCorner[2], fy), fx),
                             lerp(lerp(afCorner[4], afCorner[5], fy), lerp(afCorner[7], afCorner[6], fy), fx), fz);
    LightSampleBlock expected;
    expected.m_uiFlags = OV_LIGHT_SAMPLE_VALID;
    // Coefficient c holds floats 4c to 4c + 3, so the last one filled is float 35 with 17 + 8.75 =
    // 25.75.
    for (uint32_t c = 0; c < 9; ++c)
        expected.m_aCoefficients[c] = OvVector4(fBase + 0.25f * float(4 * c), fBase + 0.25f * float(4 * c + 1),
                                                fBase + 0.25f * float(4 * c + 2), fBase + 0.25f * float(4 * c + 3));
    float afPacked[28];
    PackShLightingConstants(expected, afPacked);
    const OvShaderConstantList& pixel = pEntity->m_aConstantSets[0].m_ListA;
    std::vector<float> registers;
    for (const FrameLinkRecord* p = pixel.m_pHead; p; p = p->m_pNext)
        for (uint32_t r = 0; r < p->m_uiRegisterCount; ++r)
            if (p->m_uiFirstRegister + r >= 12 && p->m_uiFirstRegister + r < 19)
                registers.insert(registers.end(), p->m_pfData + 4 * r, p->m_pfData + 4 * r + 4);
    // Seven registers of four floats each. A missing or repeated register changes the size and
    // stops the test before the values are compared.
    ASSERT_EQ(registers.size(), 28u);
    for (uint32_t i = 0; i < 28; ++i)
        EXPECT_NEAR(registers[i], afPacked[i], 1e-4f) << "register float " << i;

    // "DisablePlsVolumes" on the file: the volume is switched off, the block stays.
    const LightSampleBlock before = pEntity->m_ShLighting;
    m_pLights->SetPlsVolumesEnabled(pFile, 0);
    EXPECT_EQ(pVolume->m_uiBaseFlags & Bnf_Enabled, 0u);
    // At this new centre the volume would give 1.5 + 1.5 + 4.5 = 7.5 as the base instead of 17, so
    // an unchanged block shows that no sampling took place.
    pEntity->WorldMatrix().SetTranslation(OvVector3(1.5f, 0.5f, 0.5f));
    // The matrix was written directly, so the bounds are brought up to date before the entity is
    // rendered at its new place.
    pEntity->UpdateSectionBounds();
    ++m_pClock->m_uiFrameCount;
    pEntity->Render();
    EXPECT_EQ(std::memcmp(&before, &pEntity->m_ShLighting, sizeof(before)), 0);
    m_pLights->SetPlsVolumesEnabled(pFile, 1);
    EXPECT_EQ(pVolume->m_uiBaseFlags & Bnf_Enabled, Bnf_Enabled);
    m_pLights->SetPlsVolumesEnabled(pVolume, 0);
    EXPECT_EQ(pVolume->m_uiBaseFlags & Bnf_Enabled, Bnf_Enabled) << "a node that is not a file changes nothing";
    // Null is accepted as well; the call only has to return, and nothing is asserted after it.
    m_pLights->SetPlsVolumesEnabled(nullptr, 0);
}

TEST_F(PlsVolumeLoadTest, ALevelWhoseVolumeNamesMissingCellsOrSamplesIsRefusedNamingFileAndOffset)
{
    const struct
    {
        const char* m_pcWhat;
        std::function<void(OvPackPlsVolume&)> m_Break;
        const char* m_pcText;
    } cases[] = {
        {"cell", [](OvPackPlsVolume& v) { v.m_CellTable[5] = 8; }, "cell table entry 5 names cell 8 of 8"},
        {"negative", [](OvPackPlsVolume& v) { v.m_CellTable[1] = -300; }, "cell table entry 1 names cell -300"},
        {"sample", [](OvPackPlsVolume& v) { v.m_Cells[2].m_auiSamples[7] = 27; }, "cell 2 corner 7 names sample 27"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvPackPlsVolume volume = OvPackBakePlsVolume(2, 2, 2);
        // The baked grid has cells 0 to 7 and samples 0 to 26, so 8 and 27 are the first numbers
        // out of range. The break is made before packing, so the fault reaches the loader through
        // the file.
        c.m_Break(volume);
        std::string message;
        // Each case loads under its own name, so finding that name in the message ties the report
        // to the right file.
        EXPECT_EQ(LoadLevel(std::string("Bad_") + c.m_pcWhat, volume, &message), nullptr);
        EXPECT_NE(message.find(std::string("Bad_") + c.m_pcWhat), std::string::npos) << message;
        EXPECT_NE(message.find("light-sample volume at "), std::string::npos) << message;
        EXPECT_NE(message.find(c.m_pcText), std::string::npos) << message;
        // A refused level must leave no volume listed, otherwise the entity renderer could still
        // walk to it.
        EXPECT_EQ(m_pLights->GetPlsVolumeCount(), 0u);
    }
}
