/*
 * Captures the geometry the overlay submits, so tests can check vertices, colours and indices
 * without reading pixels. The recording manager takes the prim manager's place as the singleton: a
 * reservation notes material, kind and list, the commit joins them with the written buffers into
 * one strip, and the fixture cuts the strips into glyph quads. Set-up order matters: the base
 * set-up, the prim manager swap, the window, then the overlay. Tear-down runs the other way and
 * ends in the base class.
 */
#pragma once
// Shared set-up of the overlay tests: the prim manager's test set-up (an
// application, a window manager, the named materials and an opened prim
// manager) with a prim manager that records every committed strip, a current
// window filling the 1000 x 1000 screen of a 1000 x 1000 pixel target (so a
// glyph cell is 16 x 16 units), and an overlay manager made the singleton.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManagerTestFixture.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManager.h"
#include "tools/overlay/OvROSManager.h"

// What one CommitPrims handed over.
struct OvRecordedStrip
{
    // Not owned: no reference is taken, so use it for comparison only.
    OvNodeBase* m_pMaterial = nullptr;
    uint32_t m_uiKind = 0;
    uint32_t m_uiVertices = 0;
    uint32_t m_uiPrimitives = 0;
    // As passed to CommitPrims, so it may be negative; m_Indices holds the resolved number of
    // entries.
    int32_t m_iIndices = 0;
    bool m_bScreen = false;
    uint32_t m_uiList = 0;
    bool m_bUnderList = false;
    std::vector<OvVector3> m_Positions;
    std::vector<uint32_t> m_Colours;
    // Two floats a vertex: vertex i has u at 2 * i and v at 2 * i + 1.
    std::vector<float> m_Uvs;
    std::vector<uint16_t> m_Indices;   // relative to the first vertex
};

class OvRecordingPrims : public OvPrimManager
{
public:
    // CommitPrims is not told the material, kind or list, so they are kept here until then. Only
    // the latest reservation is remembered: each must be committed before the next one for its
    // strip to be labelled correctly.
    bool AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                  OvPrimHandle* pHandle, uint32_t uiListCode) override
    {
        ++m_uiReservations;
        m_pLastMaterial = pMaterial;
        m_uiLastKind = uiKind;
        m_uiLastList = uiListCode;
        return OvPrimManager::AddPrims(pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
    }
    void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives,
                     int32_t iIndices) override
    {
        OvRecordedStrip strip;
        strip.m_pMaterial = m_pLastMaterial;
        strip.m_uiKind = m_uiLastKind;
        strip.m_uiVertices = uiVertices;
        strip.m_uiPrimitives = uiPrimitives;
        strip.m_iIndices = iIndices;
        strip.m_bScreen = IsScreenSpace();
        strip.m_uiList = m_uiLastList;
        strip.m_bUnderList = IsUnderList();
        // A negative count stands for the whole reservation: -1 with 12 reserved indices copies
        // 12.
        const uint32_t uiIndices = iIndices < 0 ? rHandle.m_uiReservedIndexCount : uint32_t(iIndices);
        for (uint32_t i = 0; i < uiVertices; ++i)
        {
            strip.m_Positions.push_back(rHandle.GetPositions()[i]);
            strip.m_Colours.push_back(rHandle.GetColours()[i]);
            strip.m_Uvs.push_back(rHandle.GetUvs(0)[2 * i]);
            strip.m_Uvs.push_back(rHandle.GetUvs(0)[2 * i + 1]);
        }
        // Rebased so that expectations do not depend on where the strip landed in the buffer:
        // index 46 with first vertex 40 is stored as 6.
        for (uint32_t i = 0; i < uiIndices; ++i)
            strip.m_Indices.push_back(uint16_t(rHandle.GetIndices()[i] - rHandle.m_uiFirstVertex));
        m_Strips.push_back(std::move(strip));
        OvPrimManager::CommitPrims(rHandle, uiVertices, uiPrimitives, iIndices);
    }

    std::vector<OvRecordedStrip> m_Strips;
    // Counts AddPrims calls, also refused or uncommitted ones, so it can exceed the number of
    // strips.
    uint32_t m_uiReservations = 0;
    OvNodeBase* m_pLastMaterial = nullptr;
    uint32_t m_uiLastList = 0;
    uint32_t m_uiLastKind = 0;
};

class OvROSTest : public OvPrimTest
{
protected:
    void SetUp() override
    {
        OvPrimTest::SetUp();
        if (HasFatalFailure())
            return;
        // The recording prim manager in place of the plain one.
        m_pApp->m_EndFrameList.Empty();
        m_pPrims->DeleteRuntimeData();
        m_pPrims->Close();
        delete m_pPrims;
        m_pRecorder = new OvRecordingPrims;
        m_pRecorder->m_uiExtFlags |= Bnf_Static;
        // Both pointers name one object: m_pPrims serves the inherited code, m_pRecorder gives
        // access to the strips.
        m_pPrims = m_pRecorder;
        OvPrimManager::s_pInstance = m_pPrims;
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);

        m_pWindows->DefaultTargetWidth = 1000;
        m_pWindows->DefaultTargetHeight = 1000;
        m_pScreenWindow = new OvSgWindowNode;
        m_pScreenWindow->AddRef();
        m_pScreenWindow->SetViewport(0.0f, 0.0f, 1000.0f, 1000.0f);
        m_pWindows->SetCurrentWindow(m_pScreenWindow);

        // Must come before InstallOverlay, which overwrites the singleton without saving or
        // deleting the previous one.
        m_pSavedOverlay = OvROSManager::s_pInstance;
        InstallOverlay(new OvROSManager);
    }

    // Makes the overlay the singleton, with the text material and its font.
    void InstallOverlay(OvROSManager* pOverlay)
    {
        m_pOverlay = pOverlay;
        m_pOverlay->m_uiExtFlags |= Bnf_Static;
        OvROSManager::s_pInstance = m_pOverlay;
        m_pOverlay->m_p2DMaterial = m_pText;
        m_pText->AddRef();
        m_pOverlay->LoadFont();
        m_pOverlay->UpdateGlyphScale();
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so members may still be
        // null here. The debug-draw manager exists only if the test called OpenDebugDraw.
        if (m_pDraw)
        {
            m_pDraw->DeleteRuntimeData();
            delete m_pDraw;
            OvDebugManager::s_pInstance = m_pSavedDebug;
        }
        if (m_pOverlay)
        {
            m_pOverlay->DeleteRuntimeData();
            delete m_pOverlay;
            OvROSManager::s_pInstance = m_pSavedOverlay;
        }
        if (m_pWindows)
            m_pWindows->SetCurrentWindow(nullptr);
        OvNodeBase::Release(m_pScreenWindow);
        OvPrimTest::TearDown();
    }

    // A debug-draw manager made the singleton, with its materials.
    void OpenDebugDraw()
    {
        // Call at most once a test: a second call would save the first manager as the one to
        // restore.
        m_pSavedDebug = OvDebugManager::s_pInstance;
        m_pDraw = new OvDebugManager;
        m_pDraw->m_uiExtFlags |= Bnf_Static;
        OvDebugManager::s_pInstance = m_pDraw;
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);
    }

    // The glyph quads of every recorded strip: top-left and bottom-right corners.
    struct Quad
    {
        float x0, y0, x1, y1, z;
        float u, v;
    };
    std::vector<Quad> Quads() const
    {
        std::vector<Quad> quads;
        // Takes four vertices a quad, with corners 0 and 2 opposite each other: 8 vertices give
        // quads at 0 and 4. Strips are not filtered by material or kind, and a remainder under
        // four is dropped. Writing i + 3 < size keeps an empty strip from wrapping the unsigned
        // size.
        for (const OvRecordedStrip& rStrip : m_pRecorder->m_Strips)
            for (size_t i = 0; i + 3 < rStrip.m_Positions.size(); i += 4)
                quads.push_back({rStrip.m_Positions[i].x, rStrip.m_Positions[i].y, rStrip.m_Positions[i + 2].x,
                                 rStrip.m_Positions[i + 2].y, rStrip.m_Positions[i].z, rStrip.m_Uvs[2 * i],
                                 rStrip.m_Uvs[2 * i + 1]});
        return quads;
    }
    float Text(const char* pcText, float fX = 0.0f, float fY = 0.0f, uint32_t uiAlign = 0, int32_t iMax = -1,
               uint32_t uiColour = 0xFFFFFFFFu)
    {
        const float afAt[4] = {fX, fY, 0.0f, 0.0f};
        return m_pOverlay->DrawDebugText(uiColour, afAt, int32_t(uiAlign), pcText, iMax);
    }

    OvRecordingPrims* m_pRecorder = nullptr;
    OvSgWindowNode* m_pScreenWindow = nullptr;
    OvROSManager* m_pOverlay = nullptr;
    OvNodeBase* m_pSavedOverlay = nullptr;
    OvDebugManager* m_pDraw = nullptr;
    OvNodeBase* m_pSavedDebug = nullptr;
};
