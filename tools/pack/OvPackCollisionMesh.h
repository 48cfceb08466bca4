#pragma once
// OvPackCollisionMesh: writes collision meshes ('OCMN' data blocks) for the image
// writer. From a triangle soup with a material per triangle it welds vertices by
// exact position, computes unit normals from the winding, builds a balanced box
// tree with one triangle a leaf (node 0 the root, child A first), lays out the
// 240-byte mesh record with its arrays and relocation entries, and adds the
// material chunk headers (through the material writer) before the chunk header
// that owns the mesh, so a triangle's material index is a chunk-header index of
// the same image. Knobs make broken meshes for the loader's checks. A short text
// form and a listing of a stored mesh serve the command line.
//
// Ownership: plain values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvClassId.h"

class OvImageWriter;
struct OvPackDataBlock;

struct OvPackCollMaterial
{
    std::string m_Name;
    uint32_t m_uiSurfaceFlags = 0;   // the chunk word
    uint32_t m_uiSurfaceKind = 0;    // bits 4-11 of the particle word
};

struct OvPackCollTriangle
{
    float m_afVertex[3][3] = {};
    int32_t m_iMaterial = -1;        // index into the input's materials, -1 none
    int32_t m_iTint = 0;             // debug tint value, 0 none
};

struct OvPackCollMeshInput
{
    std::string m_Name = "CollisionMesh";
    std::vector<OvPackCollMaterial> m_Materials;
    std::vector<OvPackCollTriangle> m_Triangles;
    bool m_bWriteTint = false;       // write the tint table (also when any tint is non-zero)
    // The chunk header that owns the mesh (its definition takes it as associated node).
    OvClassId m_cOwnerHeaderClassId = OvMakeClassId("OCHB");
    OvClassId m_cOwnerDefClassId = OvMakeClassId("OBDN");
    std::string m_OwnerName;         // empty: the mesh's name
    // The mesh block's class and object size (a navigation mesh: 'ONRN', 256 bytes
    // with two null pointer slots behind the collision mesh's 240).
    OvClassId m_cMeshClassId = OvMakeClassId("OCMN");
    uint32_t m_uiMeshObjectSize = 240;
    bool m_bNoWeld = false;          // every triangle corner its own vertex, equal positions kept apart

    // Knobs for broken meshes.
    bool m_bBadVertexIndex = false;  // triangle 0's last vertex index = vertex count
    bool m_bCycle = false;           // the last inner node's child B points back at the root
    bool m_bWrongOwnIndex = false;   // triangle 0's own index is 1 (7 with one triangle)
    bool m_bMaterialPastList = false;  // triangle 0's material index lies past the header list
    bool m_bOneSidedTree = false;    // a chain: each inner node has a leaf as child B
};

// The mesh as laid out (what the block holds), for the tests and the listing.
struct OvPackCollMeshData
{
    struct Vertex
    {
        float x, y, z;
    };
    struct Triangle
    {
        float m_afNormal[3];
        uint32_t m_uiOwnIndex;
        uint32_t m_auiVertex[3];
        int32_t m_iMaterial;         // chunk-header index, -1 none
    };
    struct Node
    {
        float m_afCentre[3];
        float m_afHalf[3];
        int32_t m_iChildA, m_iChildB, m_iTriangle;
    };
    std::vector<Vertex> m_Vertices;
    std::vector<Triangle> m_Triangles;
    std::vector<Node> m_Nodes;
    std::vector<int32_t> m_Tints;    // empty: no tint table
};

// Welds, builds the tree and applies the knobs; material indices are offset by
// uiFirstMaterialHeader (the header index of the input's first material).
bool OvPackBuildCollisionMesh(const OvPackCollMeshInput& input, uint32_t uiFirstMaterialHeader,
                              OvPackCollMeshData& rOut, std::string& rError);
// The data block of a built mesh; the class and object size default to a
// collision mesh's (a larger size is zero-filled behind the 240-byte record).
OvPackDataBlock OvPackCollisionMeshBlock(const OvPackCollMeshData& data, const std::string& name,
                                         OvClassId cClassId = OvMakeClassId("OCMN"), uint32_t uiObjectSize = 240);
// Adds the materials, the mesh block and the owning chunk header; answers the
// owning header's index in *puiHeader.
bool OvPackAddCollisionMesh(OvImageWriter& rWriter, const OvPackCollMeshInput& input, uint32_t* puiHeader,
                            std::string& rError);

// The text form, one statement a line ('#' starts a comment):
//   name <mesh name>
//   material <name> <surface flags> <surface kind>      (numbers in C notation)
//   tri x0 y0 z0 x1 y1 z1 x2 y2 z2 <material index or -1> [tint]
//   knob bad-vertex | cycle | wrong-own-index | material-past-list | one-sided | no-weld
bool OvPackParseCollisionMeshText(const std::string& text, OvPackCollMeshInput& rOut, std::string& rError);

// Lists every collision mesh of an image file as stored: counts, vertices,
// triangles and nodes. False when the file cannot be read or holds no mesh block.
bool OvPackDumpCollisionMeshes(const std::vector<uint8_t>& file, std::string& rOut);
// The same for the mesh blocks of another class and object size; the eight-byte
// slots behind the 240-byte record are listed as stored.
bool OvPackDumpMeshBlocks(const std::vector<uint8_t>& file, OvClassId cClassId, uint32_t uiObjectSize,
                          std::string& rOut);
