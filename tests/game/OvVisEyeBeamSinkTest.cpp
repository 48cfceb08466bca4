// The beam fan through the real prim manager: one batch of eleven triangles in
// the one-UV-set format, drawn with a per-draw material carrying the beam's
// state word.
#include <gtest/gtest.h>

#include "game/OvSgPropVisEyeNode.h"
#include "render/debug/OvPrimManagerTestFixture.h"

using OvVisEyeBeamSinkTest = OvPrimTest;

TEST_F(OvVisEyeBeamSinkTest, TheDefaultSinkBatchesTheFanWithItsOwnMaterialState)
{
    OvPrimVertex aVertices[OV_VISEYE_FAN_VERTICES];
    for (uint32_t i = 0; i < OV_VISEYE_FAN_VERTICES; ++i)
    {
        aVertices[i].m_afPosition[0] = float(i);
        // Vertex 0 is the opaque hub; the other vertices get alpha 0, so the fan fades out towards
        // its rim.
        aVertices[i].m_Colour = OvRGBA(255, 0, 0, i == 0 ? 255 : 0);
        aVertices[i].m_afUv[0] = 0.96875f;
        aVertices[i].m_afUv[1] = 0.53125f;
    }
    uint16_t auiIndices[OV_VISEYE_FAN_INDICES];
    // Each triangle joins the hub to two neighbouring rim vertices: k = 1 gives 0, 1, 2 and k = 11
    // gives 0, 11, 12. The highest index is therefore 12, the last of 13 vertices.
    for (uint16_t k = 1; k <= 11; ++k)
    {
        auiIndices[3 * (k - 1)] = 0;
        auiIndices[3 * (k - 1) + 1] = k;
        auiIndices[3 * (k - 1) + 2] = uint16_t(k + 1);
    }
    OvVisEyeBeamSink sink;
    sink.SubmitFan(OvVisEyeBeamStateWord(), aVertices, auiIndices);

    const std::vector<OvPrimSectionData*> sections = Queue();
    ASSERT_EQ(sections.size(), 1u);
    const std::vector<OvPrimPacket*> packets = Packets(sections[0]);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->m_Record.m_uiPrimitiveCount, 11u);
    // One hub and twelve rim vertices make 13, and eleven separate triangles of three indices make
    // 33.
    EXPECT_EQ(sections[0]->m_pBlock->m_uiVerticesUsed, 13u);
    EXPECT_EQ(sections[0]->m_pBlock->m_uiIndicesUsed, 33u);
    EXPECT_EQ(sections[0]->m_pBlock->GetUvSetCount(), 1u);
    // The cast gives null for another material class, so the assertion must come before the state
    // word is read.
    auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(packets[0]->GetMaterial());
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState, OvVisEyeBeamStateWord());
}
