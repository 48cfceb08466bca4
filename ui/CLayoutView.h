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

class CObjectEntry;

class CLayoutView
{
public:
    CLayoutView() = default;
    ~CLayoutView();
    CLayoutView(const CLayoutView&) = delete;
    CLayoutView& operator=(const CLayoutView&) = delete;

    // The per-tick update; nothing to do.
    void TickUpdate() {}

    // Scale and screen matrix from the current render target's size.
    void Start();
    // The same from a given size (0 x 0 counts as 16:9).
    void StartWithTargetSize(uint32_t uiWidth, uint32_t uiHeight);

    int32_t m_bPrimTransformSet = 0;   // the batcher's transform was set for the UI
    float m_fScreenMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // row vectors
    float m_fUiScale = 1.0f;           // (16/9) / render-target aspect
};

// Starts the layout view at start-up.
void StartLayoutView(CLayoutView& rView);
// The tool manager's UI scale; 1 without a manager.
float GetUiScale();

// Points in the 1000-unit space: a screen point to the layout point under it, and back.
void ScreenToLayoutPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY);
void LayoutToScreenPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY);
// Row-vector product rOut = a x b of 4 x 4 matrices (rOut may be a or b).
void MultiplyUiMatrix(const float* pA, const float* pB, float* pOut);

// One quad the Gouraud kind asked to be drawn.
struct UiQuadDrawCall
{
    GouraudKeyFrame m_Key;           // the evaluated key with its corner colours
    const CObjectEntry* m_pParent;   // its group, or null
    const CObjectEntry* m_pObject;
    uint32_t m_uiPriority;
};

// Stand-in for the layout view's quad drawing (the quad pipeline and the prim
// batcher hand-over): records each call; UI drawing replaces it.
void DrawUiGouraudQuad(const GouraudKeyFrame& key, const CObjectEntry* pParent, const CObjectEntry* pObject,
                       uint32_t uiPriority);
std::vector<UiQuadDrawCall>& GetUiQuadDrawCalls();
