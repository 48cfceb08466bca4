#pragma once
// Shared set-up of the PVS and locator tests: the entity fixture with the PVS
// manager enabled, the debug text stand-in recording, a recording debug-line sink,
// volumes built as their chunk and resource build them (cells from the writer's
// baker), and cameras made active at a place looking along a direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvDebugLineSink.h"
#include "render/OvDefPvsVolumeHeader.h"
#include "render/OvDefPvsVolumeNode.h"
#include "render/OvEntityTestFixture.h"
#include "render/OvResPvsVolume.h"
#include "tools/pack/OvPackPvs.h"

// Records every line drawn.
class OvRecordingLineSink : public OvDebugLineSink
{
public:
    struct Line
    {
        uint32_t m_uiColour;
        OvVector3 m_A;
        OvVector3 m_B;
    };
    void DrawLineList(uint32_t colour, const OvVector3* points, uint32_t count) override
    {
        for (uint32_t i = 0; i + 1 < count; i += 2)
            m_Lines.push_back(Line{colour, points[i], points[i + 1]});
    }
    std::vector<Line> m_Lines;
};

// The cells of a baked volume as the resource holds them.
inline std::vector<OvPvsCell> OvTestCellsOf(const OvPackPvsVolume& baked)
{
    std::vector<OvPvsCell> cells(baked.m_Cells.size());
    for (size_t c = 0; c < cells.size(); ++c)
    {
        for (uint32_t f = 0; f < OV_PVS_FACE_COUNT; ++f)
        {
            cells[c].m_aFaces[f].m_Words = baked.m_Cells[c].m_aFaces[f].m_Words;
            cells[c].m_aFaces[f].m_uiWordCount = uint32_t(cells[c].m_aFaces[f].m_Words.size());
        }
    }
    return cells;
}

class OvPvsTest : public OvEntityTest
{
protected:
    void SetUp() override
    {
        OvEntityTest::SetUp();
        m_pPvs->m_uiBaseFlags |= Bnf_Enabled;
        m_pPvs->m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
        OvGetDebugTextStandIn() = OvDebugTextStandIn();
        OvGetDebugTextStandIn().m_bRecording = true;
        m_pSavedSink = SetDebugLineSink(&m_Lines);
    }

    void TearDown() override
    {
        SetDebugLineSink(m_pSavedSink);
        OvGetDebugTextStandIn() = OvDebugTextStandIn();
        OvEntityTest::TearDown();
    }

    // A volume over a grid of columns x rows x layers unit cells from the origin,
    // made as its chunk makes it, with the baked cells as its resource, then bound
    // (OnLoaded) as the loader binds it.
    OvDefPvsVolumeNode* MakeVolume(const char* pcName, const OvPackPvsVolume& baked, uint32_t uiColumns,
                                   uint32_t uiRows, uint32_t uiLayers, const float (&afOrigin)[3] = {0, 0, 0})
    {
        OvDefPvsVolumeHeader header;
        header.SetNameText(pcName);
        header.ReadStoredSettings(OvPackPvsVolumeHeaderRecord(afOrigin, {1, 1, 1}, uiColumns, uiLayers, uiRows));
        auto* pVolume = dynamic_cast<OvDefPvsVolumeNode*>(header.CreateDefNode());
        EXPECT_NE(pVolume, nullptr);
        if (!pVolume)
            return nullptr;
        Keep(pVolume)->AddRef();
        pVolume->SetChunkHeader(nullptr);   // the header goes first here
        auto* pResource = new OvResPvsVolume;
        pResource->SetCells(OvTestCellsOf(baked), baked.m_Grid);
        pVolume->SetAssociatedNode(pResource);
        pResource->OnLoaded();
        return pVolume;
    }

    // A camera at the place whose view runs along row 2 of the rows (the view is
    // right x up, as the camera's frustum expects); the camera manager's active
    // camera, its frustum built from its world matrix.
    OvSgCameraNode* MakeActiveCamera(const OvVector3& at, const OvVector3& right = OvVector3(1, 0, 0),
                                     const OvVector3& up = OvVector3(0, 1, 0),
                                     const OvVector3& view = OvVector3(0, 0, 1))
    {
        auto* pCamera = Keep(new OvSgCameraNode);
        pCamera->AddRef();   // the test's
        pCamera->AddRef();   // the camera manager's
        OvMatrix44 world;
        world.SetRow(0, right);
        world.SetRow(1, up);
        world.SetRow(2, view);
        world.SetTranslation(at);
        pCamera->GetWorldMatrix(0) = world;
        pCamera->GetWorldMatrix(1) = world;
        pCamera->UpdateFrustum();
        OvNodeBase::Release(m_pCameras->m_pActiveCamera);
        m_pCameras->m_pActiveCamera = pCamera;
        return pCamera;
    }

    // The recorded texts that equal the text.
    std::vector<OvDebugTextEntry> Texts(const std::string& text) const
    {
        std::vector<OvDebugTextEntry> found;
        for (const OvDebugTextEntry& entry : OvGetDebugTextStandIn().m_Entries)
        {
            if (entry.m_Text == text)
                found.push_back(entry);
        }
        return found;
    }

    OvRecordingLineSink m_Lines;
    OvDebugLineSink* m_pSavedSink = nullptr;
};
