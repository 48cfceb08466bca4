// Debug drawing of the collision mesh: the render hook, the two passes and the
// per-triangle colours of the debug layers.
#include <algorithm>
#include <cmath>

#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvPhysicsDebugDrawSink.h"

namespace
{
// A full batch takes 3000 vertices. Indices are 16 bits wide and count from the stream's first
// vertex, so a much larger batch would make them wrap.
constexpr uint32_t kBatchTriangles = 1000;
constexpr uint32_t kPrimTriangleList = 3;
constexpr uint32_t kPrimList = 9;

constexpr OvRGBA kGrey(128, 128, 128, 255);
constexpr OvRGBA kBlack(0, 0, 0, 255);
constexpr OvRGBA kWhite(255, 255, 255, 255);
constexpr OvRGBA kRed(255, 0, 0, 255);
constexpr OvRGBA kGreen(0, 255, 0, 255);
constexpr OvRGBA kBlue(0, 0, 255, 255);
constexpr OvRGBA kYellow(255, 255, 0, 255);
constexpr OvRGBA kOrange(255, 128, 0, 255);
constexpr OvRGBA kMagenta(255, 0, 255, 255);
constexpr OvRGBA kLightBlue(128, 128, 255, 255);

// F is the surface flag word and K the surface kind of the triangle's material. Layers 5 to 7 also
// ask the mesh about triangle i; the others depend on F or K alone.
OvRGBA LayerColour(const OvCollObject_Mesh& mesh, uint32_t uiLayer, uint32_t i, uint32_t F, uint32_t K)
{
    switch (uiLayer)
    {
    case 1:
        switch (K)
        {
        case 2: return kYellow;
        case 9: return kOrange;
        case 16: return OvRGBA(0, 128, 255, 255);
        case 18: return kLightBlue;
        case 20: return kBlue;
        case 21: return kRed;
        default: return kGrey;
        }
    case 2:
        // The first matching bit wins, so flags 0x180 draw green, not blue.
        if (F & 0x80) return kGreen;
        if (F & 0x100) return kBlue;
        if (F & 0x200) return kRed;
        return kGrey;
    case 3:
        if (F & 0xC00) return kMagenta;
        if (F & 0x4000) return kOrange;
        if (F & 0x8000) return kLightBlue;
        return kGrey;
    case 4:
        return (F & 0x1000) ? OvRGBA(128, 0, 0, 255) : kGrey;
    case 5:
        return (mesh.IsNavigationMesh() && mesh.HasMissingNeighbour(i)) ? kRed : kGreen;
    case 6:
    {
        if (!mesh.IsNavigationMesh())
            return kGrey;
        // Past this test at least one of 0x400 and 0x80 is set, so the green below means 0x80
        // without 0x400.
        if (mesh.IsPolygonBlocked(i) || (F & 0x480) == 0)
            return kBlue;
        OvRGBA c = (F & 0x400) ? kYellow : kGreen;
        if (mesh.IsNearBoundary(i, 0xEE80))
            c = kRed;
        return c;
    }
    case 7:
    {
        if (!mesh.IsNavigationMesh())
            return kBlack;
        // The cap of 0.4 keeps the product within a byte: 0.4 gives 255 and 0.2 gives 127. With
        // the arguments of max in this order, a clearance that is not a number gives 0.
        const float fClearance = std::min(mesh.GetPolygonClearance(i, 0xEE80), 0.4f);
        const uint8_t g = uint8_t(std::max(0.0f, fClearance) * 637.5f);
        return OvRGBA(g, g, g, 255);
    }
    case 8:
        return (F & 0x1000) ? kWhite : kBlack;
    default:
        return kGrey;
    }
}

// Answers a unit vector opposite to the camera's view axis, so surfaces facing the viewer come out
// brightest.
OvVector3 LightDirection()
{
    OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw();
    OvVector3 L = pDraw ? -pDraw->GetCameraViewAxis() : OvVector3();
    if (L.Length() > 1.1920929e-7f)
        L.Normalise();
    // The limit is the square of the one above: a vector too short to normalise is replaced by a
    // fixed unit diagonal.
    if (L.LengthSquared() < 1.4210855e-14f)
        L = OvVector3(0.57735026f, -0.57735026f, 0.57735026f);
    return L;
}

// Draws one pass over the whole mesh with one material. It needs a draw sink; DrawDebug has
// already returned when there is none. Triangles share no vertices, because each has its own
// colour.
void DrawTriangles(const OvCollObject_Mesh& mesh, OvNodeBase* pMaterial, const OvMatrix44& world, uint32_t uiColour,
                   bool bShading)
{
    OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw();
    pDraw->SetWorldMatrix(world);
    const OvVector3 L = LightDirection();
    const uint32_t uiCount = mesh.GetTriangleCount();
    // A mesh of 2500 triangles goes out as batches of 1000, 1000 and 500.
    for (uint32_t uiFirst = 0; uiFirst < uiCount; uiFirst += kBatchTriangles)
    {
        const uint32_t n = std::min(kBatchTriangles, uiCount - uiFirst);
        OvPhysicsPrimStream stream;
        // A batch the sink does not accept is skipped, and the later ones are still tried.
        if (!pDraw->AddPrims(pMaterial, kPrimTriangleList, 3 * n, 3 * n, stream, kPrimList))
            continue;
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t i = uiFirst + k;
            const OvCollMeshTriangle* pTriangle = mesh.GetTriangle(i);
            const uint32_t uiTriColour = mesh.GetTriangleDebugColour(i, uiColour, bShading, L);
            // Swapping the last two corners reverses the stored winding.
            static constexpr uint32_t kOrder[3] = {0, 2, 1};
            for (uint32_t v = 0; v < 3; ++v)
            {
                const OvCollMeshVertex& src = mesh.GetVertices()[pTriangle->m_auiVertex[kOrder[v]]];
                // Positions take four floats a vertex: corner 2 of triangle 1 in the batch is
                // vertex 5, at float 20.
                float* pPos = stream.m_pfPositions + 4 * (3 * k + v);
                pPos[0] = src.x;
                pPos[1] = src.y;
                pPos[2] = src.z;
                pPos[3] = 0.0f;
                stream.m_puiColours[3 * k + v] = uiTriColour;
                stream.m_pusIndices[3 * k + v] = uint16_t(stream.m_uiFirstVertex + 3 * k + v);
            }
        }
        pDraw->Commit(stream, 3 * n, n, -1);
    }
    // The matrix is state of the sink, so it is put back for whatever draws next.
    pDraw->SetWorldMatrix(OvMatrix44::Identity);
}
}  // namespace

// Works in three steps: the layer colour replaces the caller's, a tint replaces either, and
// shading scales the result. Without a material, or with a layer outside 1 to 8, the caller's
// colour goes on to the tint step.
uint32_t OvCollObject_Mesh::GetTriangleDebugColour(uint32_t i, uint32_t uiColour, bool bShading,
                                                   const OvVector3& light) const
{
    OvRGBA c = OvRGBA::FromWord(uiColour);
    const uint32_t uiLayer = OvCollDebugInfo();
    const OvNodeBase* pMaterial = GetMaterial(i);
    if (pMaterial && uiLayer >= 1 && uiLayer <= 8)
    {
        uint32_t uiParticle = 0, uiFlags = 0;
        OvCollReadMaterialWords(pMaterial, &uiParticle, &uiFlags);
        // The kind is bits 4 to 11 of the particle word: 0x120 gives 18, light blue in layer 1.
        c = LayerColour(*this, uiLayer, i, uiFlags, (uiParticle >> 4) & 0xFF);
        // The flat pass shows layer colours at a fifth of their strength, alpha included: 255
        // becomes 51.
        if (!bShading)
            c = OvRGBA(uint8_t(c.r * 0.2f), uint8_t(c.g * 0.2f), uint8_t(c.b * 0.2f), uint8_t(c.a * 0.2f));
    }
    // A stored 0 means no tint. Other values set only blue and keep alpha; the sum wraps in a
    // byte, so 100 gives 120 and 240 gives 4.
    if (m_piTintValues && i < m_uiTintCount && m_piTintValues[i] != 0)
        c = OvRGBA(0, 0, uint8_t((m_piTintValues[i] + 20) & 0xFF), c.a);
    if (bShading)
    {
        // A unit normal shades between 0.25 and 0.75; a stored normal that is not
        // one (too long, or not a number) must not push the channels out of a byte.
        float N = (light.Dot(*GetTriangle(i)->GetNormal()) + 1.0f) * 0.25f + 0.25f;
        // The negated test also catches a value that is not a number, which would pass a plain
        // "less than" unchanged.
        if (!(N >= 0.25f))
            N = 0.25f;
        else if (N > 0.75f)
            N = 0.75f;
        // A normal at right angles to the light gives 0.5, so a channel of 200 becomes 100. The
        // caller's alpha is dropped for 255.
        c = OvRGBA(uint8_t(c.r * N), uint8_t(c.g * N), uint8_t(c.b * N), 255);
    }
    return c.GetWord();
}

void OvCollObject_Mesh::DebugRender()
{
    OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw();
    const OvDefNode* pDef = GetOwningDefinition();
    uint32_t uiColour = (pDef && pDef->GetInstanceCount() > 0) ? 0x80081508u : 0x80150808u;
    int iSolid = 0;
    if (pDraw && pDraw->GetHighlightWord() != 0)
    {
        uiColour = 0xFFFFFFFFu;
        iSolid = 1;
    }
    // The identity matrix draws the vertices at their stored positions.
    DrawDebug(OvMatrix44::Identity, uiColour, iSolid);
}

void OvCollObject_Mesh::DrawDebug(const OvMatrix44& world, uint32_t uiColour, int iSolid) const
{
    OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw();
    if (!pDraw)
        return;
    // The switch selects one group or the other: visibility meshes draw only while it is on, all
    // other meshes only while it is off.
    if (IsVisibilityMesh() != (OvCollShowPvs() != 0))
        return;
    uint32_t* puiState = nullptr;
    OvNodeBase* pMaterial = pDraw->TakeTemporaryMaterial(&puiState);
    uint32_t uiScratch = 0;
    // Without a state word from the sink, the edits below go to a local that is then dropped.
    if (!puiState)
        puiState = &uiScratch;
    uint32_t w = *puiState;
    if (iSolid)
    {
        // Each step clears a bit field before setting it, so nothing left in the temporary
        // material's word mixes into the new value.
        w |= 0x18;
        w = (w & 0xFF3FC7DFu) | 0x801820u;
        w = (w & 0xFFC1FFFFu) | 0x40000u;
    }
    else
    {
        w = (w & 0xFF3FC7C7u) | 0x803818u;
        w = (w & 0xFFC1FFFFu) | 0x80000u;
    }
    // This gives the flat pass the values the solid pass already has in 0x3E0000 and 0x20, so a
    // solid draw is unchanged by it.
    if (OvCollShowOpaque())
        w = (w & 0xFFC1FFDFu) | 0x40020u;
    if (iSolid)
        w &= ~0x18u;
    *puiState = w;

    if (iSolid)
    {
        DrawTriangles(*this, pMaterial, world, uiColour, true);
        return;
    }
    DrawTriangles(*this, pMaterial, world, uiColour, false);
    // The wire pass takes a second material because its state word differs from that of the flat
    // pass just drawn.
    uint32_t* puiState2 = nullptr;
    OvNodeBase* pMaterial2 = pDraw->TakeTemporaryMaterial(&puiState2);
    uint32_t uiScratch2 = 0;
    if (!puiState2)
        puiState2 = &uiScratch2;
    uint32_t w2 = ((*puiState2 | 0x3818u) & 0xFF01FFDFu) | 0x480000u;
    if (OvCollShowOpaque())
        w2 = (w2 & ~0x3800u) | 0x1800u;
    *puiState2 = w2;
    // The wire pass has its own dark colour instead of the caller's; layer colours and tints still
    // replace it.
    DrawTriangles(*this, pMaterial2, world, 0x80030303u, true);
}
