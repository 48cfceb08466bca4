/*
 * Puts a debug-draw manager on top of the prim test set-up, so that a test can draw through it and
 * then inspect the packets that reach the prim queue. SetUp swaps the manager into its singleton
 * slot and opens it before creating its runtime data; TearDown undoes this and puts the saved
 * instance back. Submitted() turns the queue into Drawn entries, whose readers look up each
 * packet's vertices and indices in the streams of the resource behind its section.
 */
#pragma once
// Shared set-up of the debug-draw manager's tests: an opened and initialised
// debug-draw manager over the prim test set-up, a camera to make active, and a
// reader of every packet queued with its stream contents.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OvPrimManagerTestFixture.h"
#include "core/OvVector3.h"
#include "render/debug/OvDebugManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace ov_debug_test
{
inline OvVector4 P(float fX, float fY, float fZ)
{
    OvVector4 v;
    v.x = fX;
    v.y = fY;
    v.z = fZ;
    return v;
}

// The offset goes into row 3, the row-vector layout; the other elements keep what the default
// constructor gives them.
inline OvMatrix44 Translation(float fX, float fY, float fZ)
{
    OvMatrix44 m;
    m.m[3][0] = fX;
    m.m[3][1] = fY;
    m.m[3][2] = fZ;
    return m;
}

// Compares bytes, not values: an element of -0.0 or one off by rounding already makes the matrix
// count as not identity.
inline bool IsIdentity(const OvMatrix44& m)
{
    return std::memcmp(&m, &OvMatrix44::Identity, sizeof(m)) == 0;
}

// One packet as the prim manager holds it, with its stream contents.
struct Drawn
{
    OvPrimSectionData* pSection;
    OvPrimPacket* pPacket;
    uint32_t Kind() const { return pPacket->m_Record.m_uiPrimitiveKind; }
    uint32_t Primitives() const { return pPacket->m_Record.m_uiPrimitiveCount; }
    uint32_t List() const { return pSection->GetListCode(); }
    // The vertex end is one past the last vertex, so a packet from 8 to 12 has 4 vertices.
    uint32_t Vertices() const { return uint32_t(pPacket->m_uiVertexEnd) - pPacket->m_Record.m_uiFirstVertex; }
    OvResEntity* Resource() const { return pSection->m_pBlock->GetResource(); }
    // The index counts from the packet's first vertex, not from the start of the stream, which
    // other packets may share.
    const OvVector3& Position(uint32_t i) const
    {
        return reinterpret_cast<const OvVector3*>(
            Resource()->m_aStreams[OV_STREAMS_POSITION][0].data())[pPacket->m_Record.m_uiFirstVertex + i];
    }
    uint32_t Colour(uint32_t i) const
    {
        return reinterpret_cast<const uint32_t*>(
            Resource()->m_aStreams[OV_STREAMS_COLOUR][0].data())[pPacket->m_Record.m_uiFirstVertex + i];
    }
    const float* Uv(uint32_t i) const
    {
        // Two floats belong to each vertex: with a first vertex of 4, vertex 1 starts at float 2 *
        // (4 + 1) = 10.
        return reinterpret_cast<const float*>(Resource()->m_aStreams[OV_STREAMS_TEXCOORD][0].data()) +
               2 * (pPacket->m_Record.m_uiFirstVertex + i);
    }
    uint16_t Index(uint32_t i) const
    {
        return reinterpret_cast<const uint16_t*>(
            Resource()->m_aStreams[OV_STREAMS_INDEX][0].data())[pPacket->m_Record.m_uiFirstIndex + i];
    }
    OvDefMaterialNode* Material() const { return dynamic_cast<OvDefMaterialNode*>(pPacket->GetMaterial()); }
    // A result of 0 can also mean that the packet has no material of the expected class, so check
    // Material() where that matters.
    uint32_t State() const { return Material() ? Material()->m_BasicState_m_uiState : 0; }
};
}  // namespace ov_debug_test
using namespace ov_debug_test;

class OvDebugTest : public OvPrimTest
{
protected:
    void SetUp() override
    {
        OvPrimTest::SetUp();
        // A failed ASSERT in the base only leaves the base's own SetUp, so the failure has to be
        // asked for here.
        if (HasFatalFailure())
            return;
        m_pSavedDebug = OvDebugManager::s_pInstance;
        m_pDraw = MakeManager();
        m_pDraw->m_uiExtFlags |= Bnf_Static;
        OvDebugManager::s_pInstance = m_pDraw;
        ASSERT_EQ(m_pDraw->Open(), 1);
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);
        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
    }
    void TearDown() override
    {
        // The active camera is cleared before its reference is released, so that the camera
        // manager does not go on pointing at it.
        if (m_pCameras)
            m_pCameras->SetActiveCamera(nullptr);
        OvNodeBase::Release(m_pCamera);
        m_pDraw->DeleteRuntimeData();
        delete m_pDraw;
        OvDebugManager::s_pInstance = m_pSavedDebug;
        OvPrimTest::TearDown();
    }

    // The manager under test.
    virtual OvDebugManager* MakeManager() { return new OvDebugManager; }

    // Every packet queued, in queue and packet order.
    std::vector<Drawn> Submitted() const
    {
        std::vector<Drawn> drawn;
        // The entries are raw pointers into the live queue, not copies, so their readers see the
        // streams as they are when called.
        for (OvPrimSectionData* pSection : Queue())
            for (OvPrimPacket* pPacket : Packets(pSection))
                drawn.push_back(Drawn{pSection, pPacket});
        return drawn;
    }
    void Clear() { m_pPrims->ResetBatches(); }

    // A camera at the origin looking down +z with a 90 degree horizontal field.
    OvSgCameraNode* UseCamera(const OvMatrix44& world = OvMatrix44())
    {
        m_pCamera = new OvSgCameraNode;
        m_pCamera->AddRef();
        m_pCamera->HorizFov = 90.0f;
        // An inverse aspect of 1 makes the vertical field equal to the horizontal one: at depth 5
        // the view reaches 5 units to each side, up and down.
        m_pCamera->m_fInvAspect = 1.0f;
        // Both buffered world matrices get the same value, so the result does not depend on which
        // frame buffer index is current.
        m_pCamera->GetWorldMatrix(0) = world;
        m_pCamera->GetWorldMatrix(1) = world;
        if (OvMatrix44* pLocal = m_pCamera->GetLocalMatrixForWrite())
            *pLocal = world;
        m_pCameras->SetActiveCamera(m_pCamera);
        return m_pCamera;
    }

    OvDebugManager* m_pDraw = nullptr;
    OvCameraManager* m_pCameras = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
    OvNodeBase* m_pSavedDebug = nullptr;
};
