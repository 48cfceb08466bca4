#include "tools/demo/OvDemoMeshes.h"

namespace
{
// The corners of a box by index: bit 0 +x, bit 1 +y, bit 2 +z. Each face lists
// its corners clockwise as seen from outside (the front of a one-sided
// material), with the shade that fakes light from above.
struct BoxFace
{
    int aiCorners[4];
    float fShade;
};
constexpr BoxFace kBoxFaces[6] = {{{7, 6, 2, 3}, 1.0f},  {{5, 1, 0, 4}, 0.45f}, {{3, 2, 0, 1}, 0.85f},
                                  {{7, 5, 4, 6}, 0.55f}, {{7, 3, 1, 5}, 0.7f},  {{6, 4, 0, 2}, 0.65f}};

}  // namespace

void OvDemoAppendBox(OvLevelMesh& rMesh, const float (&c)[3], const float (&h)[3], OvRGBA colour)
{
    for (const BoxFace& face : kBoxFaces)
    {
        const uint16_t uiFirst = uint16_t(rMesh.m_Vertices.size());
        for (int k = 0; k < 4; ++k)
        {
            const int iCorner = face.aiCorners[k];
            OvLevelVertex vertex;
            vertex.x = c[0] + ((iCorner & 1) ? h[0] : -h[0]);
            vertex.y = c[1] + ((iCorner & 2) ? h[1] : -h[1]);
            vertex.z = c[2] + ((iCorner & 4) ? h[2] : -h[2]);
            auto shade = [&face](uint8_t v) { return uint8_t(float(v) * face.fShade + 0.5f); };
            vertex.m_Colour = OvRGBA(shade(colour.r), shade(colour.g), shade(colour.b), colour.a);
            vertex.u = (k == 1 || k == 2) ? 1.0f : 0.0f;
            vertex.v = k >= 2 ? 1.0f : 0.0f;
            rMesh.m_Vertices.push_back(vertex);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            rMesh.m_Indices.push_back(uint16_t(uiFirst + i));
    }
}

int32_t OvDemoEntityChunkOf(const OvLevelImageBuilder& rLevel, const char* pcMesh)
{
    for (size_t i = 0; i < rLevel.m_Meshes.size() && i < rLevel.m_EntityChunks.size(); ++i)
        if (rLevel.m_Meshes[i].m_Name == pcMesh)
            return int32_t(rLevel.m_EntityChunks[i]);
    return -1;
}
