#pragma once
// UiPrimSink: where the layout view hands its batches of UI primitives. The
// default sink gives each batch a per-draw material from the material manager's
// pool (the given render state words and stage-0 texture) and writes it through
// the prim manager (triangle lists); tests install a recording sink.
//
// Ownership: an installed sink is not owned. Thread: main thread. Errors: a batch
// the prim manager cannot take is dropped.
#include <cstdint>

class CObjectEntry;
class OvNodeBase;

struct UiPrimVertex
{
    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;   // the 1000 x 1000 space
    float m_fU = 0.0f, m_fV = 0.0f;
    uint32_t m_uiColour = 0;                        // 0xAARRGGBB
};

struct UiPrimMaterial
{
    uint32_t m_uiState = 0;          // render state words of the per-draw material
    uint32_t m_uiState1 = 0;
    OvNodeBase* m_pTexture = nullptr;   // stage 0, none for colour only
};

// Blend modes of UI quads: 0 alpha, 1 additive, 2 reverse subtract.
inline constexpr uint32_t UI_BLEND_SELECTORS[3] = {2, 3, 5};

// The state words of a UI material: blending by mode, alpha test above 1/255,
// no depth test or writes, back faces culled or not.
UiPrimMaterial MakeUiMaterial(uint32_t uiBlendMode, bool bCullBack, OvNodeBase* pTexture);
// The display-list queue of a draw priority: 10 up to 9, 9 below 100, else 7.
uint32_t UiBucketOfPriority(uint32_t uiPriority);

class UiPrimSink
{
public:
    virtual ~UiPrimSink() = default;
    // The prim transform becomes the identity and the open batches are forgotten.
    virtual void SetIdentityTransform() = 0;
    virtual void CloseOpenBatches() = 0;
    // One batch of triangles; the indices count from the batch's first vertex.
    // pObject names the object drawn, for tools and tests.
    virtual void DrawBatch(const UiPrimMaterial& material, uint32_t uiBucket, const UiPrimVertex* pVertices,
                           uint32_t uiVertices, const uint16_t* pIndices, uint32_t uiIndices,
                           const CObjectEntry* pObject) = 0;
};

UiPrimSink& GetUiPrimSink();
// Null goes back to the prim manager's sink.
void SetUiPrimSink(UiPrimSink* pSink);
