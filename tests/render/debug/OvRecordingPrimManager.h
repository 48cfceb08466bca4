#pragma once
// A prim manager for tests that records every reservation it accepts (material,
// kind, counts, list code) and, at the commit, the streams written into it,
// then passes both on to the real manager.
//
// Ownership: plain values; the material pointers are not counted. Thread: main
// thread. Errors: none.
#include <vector>

#include "render/debug/OvPrimManager.h"

// One reservation as its caller made and wrote it.
struct OvRecordedPrims
{
    OvNodeBase* m_pMaterial = nullptr;
    uint32_t m_uiKind = 0;
    uint32_t m_uiIndices = 0;
    uint32_t m_uiVertices = 0;
    uint32_t m_uiList = 0;
    uint32_t m_uiCommittedVertices = 0;
    uint32_t m_uiPrimitives = 0;
    std::vector<OvVector3> m_Positions;
    std::vector<uint32_t> m_Colours;
    std::vector<float> m_Uvs;
    std::vector<uint16_t> m_Indices;
    uint16_t m_uiFirstVertex = 0;
};

class OvRecordingPrimManager : public OvPrimManager
{
public:
    bool AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                  OvPrimHandle* pHandle, uint32_t uiListCode) override
    {
        const bool bOk = OvPrimManager::AddPrims(pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
        ++m_uiReservations;
        if (bOk)
        {
            OvRecordedPrims strip;
            strip.m_pMaterial = pMaterial;
            strip.m_uiKind = uiKind;
            strip.m_uiIndices = uiIndices;
            strip.m_uiVertices = uiVertices;
            strip.m_uiList = uiListCode;
            m_Strips.push_back(strip);
        }
        return bOk;
    }
    void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives,
                     int32_t iIndices) override
    {
        if (!m_Strips.empty() && rHandle.IsValid())
        {
            OvRecordedPrims& rStrip = m_Strips.back();
            rStrip.m_uiCommittedVertices = uiVertices;
            rStrip.m_uiPrimitives = uiPrimitives;
            rStrip.m_uiFirstVertex = rHandle.m_uiFirstVertex;
            rStrip.m_Positions.assign(rHandle.GetPositions(), rHandle.GetPositions() + rStrip.m_uiVertices);
            rStrip.m_Colours.assign(rHandle.GetColours(), rHandle.GetColours() + rStrip.m_uiVertices);
            rStrip.m_Uvs.assign(rHandle.GetUvs(0), rHandle.GetUvs(0) + 2 * rStrip.m_uiVertices);
            rStrip.m_Indices.assign(rHandle.GetIndices(), rHandle.GetIndices() + rStrip.m_uiIndices);
        }
        OvPrimManager::CommitPrims(rHandle, uiVertices, uiPrimitives, iIndices);
    }

    std::vector<OvRecordedPrims> m_Strips;   // the accepted reservations, in order
    uint32_t m_uiReservations = 0;          // every call, refused ones included
};
