#pragma once
// What one draw of the UI hands the prim batcher, quad by quad: each object's
// centre in layout units and how far its first edge leans (the slope of its
// top edge, 0 for a quad drawn upright). For tests that read where and how an
// element is drawn without reading pixels back.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "ui/CObjectEntry.h"
#include "ui/UiPrimSink.h"

struct UiDrawnQuad
{
    float m_fX = 0.0f, m_fY = 0.0f;   // layout units
    float m_fTilt = 0.0f;             // |dy / dx| of the first edge
};

class UiDrawnQuadsSink : public UiPrimSink
{
public:
    void SetIdentityTransform() override {}
    void CloseOpenBatches() override {}
    void DrawBatch(const UiPrimMaterial&, uint32_t, const UiPrimVertex* pVertices, uint32_t uiVertices,
                   const uint16_t*, uint32_t, const CObjectEntry* pObject) override
    {
        if (!pObject || uiVertices != 4)
            return;
        // The prim space is 1000 x 1000 over the 1280 x 720 layout.
        UiDrawnQuad quad;
        for (uint32_t i = 0; i < 4; ++i)
        {
            quad.m_fX += pVertices[i].m_fX * 0.25f * 1.28f;
            quad.m_fY += pVertices[i].m_fY * 0.25f * 0.72f;
        }
        const float fDx = (pVertices[1].m_fX - pVertices[0].m_fX) * 1.28f;
        const float fDy = (pVertices[1].m_fY - pVertices[0].m_fY) * 0.72f;
        quad.m_fTilt = std::fabs(fDx) > 1e-3f ? std::fabs(fDy / fDx) : 1e9f;
        m_Quads[pObject->m_uiId] = quad;
    }
    std::map<uint32_t, UiDrawnQuad> m_Quads;
};

// The quads rDraw's draw hands over, by object id.
inline std::map<uint32_t, UiDrawnQuad> UiDrawnQuads(const std::function<void()>& rDraw)
{
    UiDrawnQuadsSink sink;
    SetUiPrimSink(&sink);
    rDraw();
    SetUiPrimSink(nullptr);
    return sink.m_Quads;
}
