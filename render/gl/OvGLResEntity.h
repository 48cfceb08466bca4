#pragma once
// OvGLResEntity: the OpenGL side of an entity mesh resource (OvResEntity). It
// turns the resource's separate streams into one interleaved vertex buffer and
// one 16-bit index buffer, sets the fixed-function client arrays for that layout
// (tangents, skin indices and skin weights travel in texture-coordinate arrays),
// and draws one section for one render entry: stages the entry's program
// parameters, chooses each packet's material (the window's forced material, the
// entry's override material, the instance's override or the packet's own),
// uploads the skinning palette and issues one glDrawRangeElements per packet.
//
// Interleaved vertex, each part only when present: position 12, normal 12,
// colour 0 4 (red, green, blue, alpha), colour 1 4, tangent 16 (second normal
// stream, only with normal maps on), 8 per texture-coordinate set, skin indices
// 8 (four shorts), skin weights 16.
//
// Ownership: static operations on a resource; the buffer names belong to the
// resource (made lazily by the first draw or by UploadGeometry, deleted with it).
// Thread: the render side of the main thread, which owns the context.
// Errors: a failed buffer map leaves the buffer as it was; a packet whose kind
// names no drawing mode, whose index range lies outside the resource or whose
// material refuses is skipped; a palette longer than the registers hold is
// reported once per resource and cut. When the normal-map switch changes after
// the buffer was filled, the client arrays keep the layout the buffer holds and
// the next upload rewrites it (at the new size) in the new layout.
#include <cstdint>

class OvDefMaterialNode;
class OvMatrix44;
class OvNodeBase;
class OvResEntity;
class OvSgEntityNode;
class OvWindowDisplayLists;
struct OvDisplayListEntry;
struct OvEntitySection;

// Byte offsets of the parts of one interleaved vertex (-1: part absent).
struct OvEntityVertexLayout
{
    uint32_t m_uiStride = 0;
    int32_t m_iNormal = -1;
    int32_t m_iColour0 = -1;
    int32_t m_iColour1 = -1;
    int32_t m_iTangent = -1;
    int32_t m_iTexCoord = -1;       // first set; set i at + 8 i
    uint32_t m_uiTexCoordSets = 0;
    int32_t m_iSkinIndices = -1;
    int32_t m_iSkinWeights = -1;
};

// Vertex staging registers of the skinning palette: four per entry from 103;
// 38 entries fill the 256 registers.
inline constexpr uint32_t OV_SKIN_PALETTE_FIRST_REGISTER = 103;
inline constexpr uint32_t OV_SKIN_PALETTE_MAX_ENTRIES = 38;
inline constexpr uint8_t OV_SKIN_PALETTE_EMPTY_SLOT = 255;

// What the skinning palette reads of the animator (anim/OvSgAnimatorNode): its
// definition's bone count and inverse bind matrices, and the bone world matrices
// of a frame buffer. The animator node offers it by deriving from it; the draw
// finds the instance's animator with FindAnimatorNode.
class OvSkinningAnimator
{
public:
    virtual ~OvSkinningAnimator() = default;
    virtual uint32_t GetBoneCount() const = 0;
    // Bone count matrices each; null when there are none.
    virtual const OvMatrix44* GetInverseBindMatrices() const = 0;
    virtual const OvMatrix44* GetBoneWorldMatrices(uint32_t uiBuffer) const = 0;
};

class OvGLResEntity
{
public:
    // The layout of the resource's vertex (normal maps from the material manager).
    static OvEntityVertexLayout ComputeLayout(const OvResEntity& resource);
    // Nothing when the vertex buffer exists; else makes both names, the stride,
    // allocates the vertex buffer (dynamic for flag bit 3) and the index buffer,
    // then fills both.
    static void CreateBuffers(OvResEntity& rResource);
    // CreateBuffers, then both fills again (a full re-upload).
    static void UploadGeometry(OvResEntity& rResource);
    // Maps the vertex buffer and writes every vertex in the interleaved layout.
    static void FillVertexBuffer(OvResEntity& rResource);
    // Maps the index buffer and copies the first index stream.
    static void FillIndexBuffer(OvResEntity& rResource);
    // Binds the vertex buffer and sets the client arrays of the layout it was
    // filled with.
    static void SetVertexArrays(OvResEntity& rResource);
    // Deletes both buffer names (the resource is going away).
    static void DeleteBuffers(OvResEntity& rResource);

    // One section for one entry; the override material is the drawing window's
    // forced material, else the entry's.
    static void Draw(OvResEntity& rResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry);
    // The same with the override already chosen (the display-list executor's
    // choice; null: every packet binds its own or the instance's override).
    static void DrawChosen(OvResEntity& rResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry,
                           OvNodeBase* pOverride);
    // The per-packet loop with one override material; the built-in glow and
    // shadow-map materials are prepared per packet.
    static void DrawWithMaterialOverride(OvResEntity& rResource, OvEntitySection* pSection,
                                         OvDisplayListEntry* pEntry, OvDefMaterialNode* pMaterial);
    // Writes the section's palette for the instance into the vertex staging
    // registers from 103 (the animator's bones; identity past its count).
    static void UploadSkinningPalette(OvResEntity& rResource, const OvEntitySection& section,
                                      OvSgEntityNode* pInstance);

    // GL mode and index count of a primitive kind (0..5) for n primitives; false
    // for any other kind.
    static bool GetPrimitiveMode(uint32_t uiKind, uint32_t uiPrimitives, uint32_t* puiMode, uint32_t* puiIndices);
};

// The resource the entity draw made current last (what the device layer reads).
OvResEntity* OvGetCurrentEntityResource();
// The window whose lists are being drawn: the executing window while a window
// executes, else the window manager's current window; null when neither.
OvWindowDisplayLists* OvGetDrawingWindow();
