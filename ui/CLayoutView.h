#pragma once
// CLayoutView: the UI's drawing state, owned by the tool manager: the horizontal
// UI scale that keeps the 16:9 layout in proportion on other displays (the
// layout is stretched about its centre line x = 640), the screen matrix built
// from it, and the conversions between screen and layout points. When destroyed
// it takes the "PTEX" handler out of the chunk-handler map, as the layout view
// owns that handler's life.
//
// Ownership: a member of OvVelaToolManager. Thread: main thread. Errors: none.
#include <cstdint>
#include <vector>

#include "ui/KeyFrame.h"

class CGouraudObject;
class CObjectEntry;
class CTextObject;
class CTextureObject;
class OvNodeBase;

// One quad prepared for drawing (corner order top-left, top-right, bottom-right,
// bottom-left).
struct UiQuad
{
    float m_afU[4] = {};
    float m_afV[4] = {};
    float m_fPivotX = 0.0f, m_fPivotY = 0.0f;   // fractions of the layout
    uint32_t m_uiBlend = 0;
    const CKeyFrameTrack* m_pTrack = nullptr;  // the unscaled size
    OvNodeBase* m_pTexture = nullptr;          // none: colour only
    uint32_t m_auiColour[4] = {};              // 0xAARRGGBB
    float m_fDepth = 0.0f;
};

// An object's rectangle in layout pixels.
struct UiRect
{
    int32_t m_iX = 0, m_iY = 0, m_iWidth = 0, m_iHeight = 0;
};

class CLayoutView
{
public:
    CLayoutView() = default;
    ~CLayoutView();
    CLayoutView(const CLayoutView&) = delete;
    CLayoutView& operator=(const CLayoutView&) = delete;

    // The per-tick update; nothing to do.
    void TickUpdate() {}

    // Scale and screen matrix from the current render target's size; the view
    // then follows that size (FollowTarget).
    void Start();
    // The same from a given size (0 x 0 counts as 16:9), kept until started again.
    void StartWithTargetSize(uint32_t uiWidth, uint32_t uiHeight);
    // A started view whose window changed size since (a window opened or resized
    // after start-up) starts again at the new size, so the layout keeps its
    // proportions; a view given a fixed size keeps it.
    void FollowTarget(uint32_t uiWidth, uint32_t uiHeight);

    // Quads: a texture object, a Gouraud object, and the shared pipeline into the
    // prim sink (bucket by priority, one per-draw material each).
    void DrawTextureObject(const KeyFrame& state, CObjectEntry* pParent, CTextureObject& rObject);
    void DrawGouraudObject(const GouraudKeyFrame& key, CObjectEntry* pParent, CGouraudObject& rObject);
    void DrawQuad(const KeyFrame& state, CObjectEntry* pParent, const UiQuad& quad, uint32_t uiPriority,
                  const CObjectEntry* pObject);
    // Text: the text transform and colour, then its glyphs as quads batched by page.
    void DrawTextObject(const KeyFrame& state, CObjectEntry* pParent, CTextObject& rObject);
    void DrawGlyphs(const uint16_t* pusText, float fX, float fY, const float* pfMatrix, CTextObject& rObject,
                    uint32_t uiColour, float fScaleX, float fScaleY);
    // The rectangle text wraps into: the whole layout without an object.
    UiRect GetObjectRect(const CObjectEntry* pObject) const;
    // Hands a batch to the prim sink, setting the prim transform the first time.
    void EmitBatch(const struct UiPrimMaterial& material, uint32_t uiPriority, const struct UiPrimVertex* pVertices,
                   uint32_t uiVertices, const uint16_t* pIndices, uint32_t uiIndices, const CObjectEntry* pObject);

    int32_t m_bPrimTransformSet = 0;   // the batcher's transform was set for the UI
    float m_fScreenMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // row vectors
    float m_fUiScale = 1.0f;           // (16/9) / render-target aspect
    uint32_t m_uiStartedWidth = 0, m_uiStartedHeight = 0;   // the size the scale was made for
    int32_t m_bFollowsTarget = 0;      // started from the window: follows its size
};

// The tool manager's layout view; without a manager one that was never started.
CLayoutView& GetUiLayoutView();
// Starts the layout view at start-up.
void StartLayoutView(CLayoutView& rView);
// The tool manager's UI scale; 1 without a manager.
float GetUiScale();

// Points in the 1000-unit space: a screen point to the layout point under it, and back.
void ScreenToLayoutPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY);
void LayoutToScreenPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY);
// Row-vector product rOut = a x b of 4 x 4 matrices (rOut may be a or b).
void MultiplyUiMatrix(const float* pA, const float* pB, float* pOut);

