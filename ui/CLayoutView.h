#pragma once
// CLayoutView: the UI's drawing state (its horizontal scale and the screen and
// layout point conversions), owned by the tool manager.
//
// Stand-in: it holds its fields only; UI drawing (quads, text, fonts) replaces
// it. What it already does for real: when destroyed it takes the "PTEX" handler
// out of the chunk-handler map, as the layout view owns that handler's life.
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

    float m_fHorizontalScale = 1.0f;   // (16/9) / display aspect
    int32_t m_bStarted = 0;
};

// Starts the layout view at start-up.
void StartLayoutView(CLayoutView& rView);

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
