#pragma once
// OvSgWindowNode: the window instance class ('OWIN'), the window the engine makes
// (spawned windows, pooled windows, instances of window definitions). It adds
// the editor attributes of a window and keeps attribute edits from doing more
// than storing the value, and the OpenGL steps the window's execution runs
// around its passes: BeginExecute (target, viewport, clear, screen constants),
// BeginPass (the pass's clear, camera position) and EndExecute.
//
// Ownership, thread and errors: as OvSgWindowNodeBase. The execution steps run
// on the render side; without a loaded OpenGL table they only keep the window
// manager's executing flag.
#include <cstdint>

#include "render/gl/OvSgWindowNodeBase.h"

class OvSgWindowNode : public OvSgWindowNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgWindowNode)

public:
    OvSgWindowNode();
    ~OvSgWindowNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Attribute edits are stored and have no further effect.
    void OnAttributesChanged(int iReason) override { OnWindowAttributesChanged(); }
    uint32_t GetMaxValue() override { return 1000000; }

    // The window's target (else the back-buffer target) made current, the
    // viewport of the render bank's record in pixels of that target, the
    // window's clear, and the screen and time constants staged and flushed.
    void BeginExecute() override;
    // The executing pass's clear, and its camera position staged and flushed.
    void BeginPass() override;
    void EndExecute() override;

    // The ray through a point of the virtual screen (x, y down): the point is
    // mapped to -1..1 across the window's viewport and the camera manager's
    // active camera gives the origin and unit direction. 0 without an active
    // camera or with an empty viewport (the ray is then left as it was).
    virtual int GetPickRay(float fX, float fY, OvVector3& rOrigin, OvVector3& rDirection);

    // The pixel viewport (x, y, width, height, OpenGL's y up) of a virtual-screen
    // rectangle (x, y down) on a target of tw x th pixels, each edge clamped to
    // the target; a negative size gives an empty viewport.
    static void VirtualToPixelViewport(const float* pfVirtual, uint32_t uiTargetWidth, uint32_t uiTargetHeight,
                                       float* pfPixels);

private:
    void OnWindowAttributesChanged() {}
};
