#pragma once
// STAND-INS for the parts of the window layer and the material state that the
// texture and render-target code calls before those layers exist: the window
// layer's render targets (OvWindowManager::SetRenderTarget keeps the current
// target and its size; the base target is the one the current window draws
// into), the window manager's DefaultTargetWidth/Height and 2D extent, the
// renderer's current material as far as the texture bind reads it, and the
// current window camera's view of the drawn instance (camera-aligned textures).
// Each goes when the layer that owns it lands.
//
// Ownership: one process-wide record; the target pointers hold no references
// (the window layer owns its back-buffer target). Thread: main thread.
// Errors: none.
#include <cstdint>

#include "core/OvMatrix44.h"

class OvDefRenderTargetTextureNode;

// STAND-IN: the window layer's target state (Part of the OpenGL window layer).
struct OvRenderTargetStandIn
{
    OvDefRenderTargetTextureNode* m_pBaseTarget = nullptr;     // the target the window draws into
    OvDefRenderTargetTextureNode* m_pCurrentTarget = nullptr;  // the target being drawn into
    uint32_t m_uiCurrentWidth = 0;                             // its size in pixels
    uint32_t m_uiCurrentHeight = 0;
    uint32_t m_uiDefaultTargetWidth = 1280;                    // the back buffer's size
    uint32_t m_uiDefaultTargetHeight = 720;
    float m_fExtentWidth = 1000.0f;                            // 2D coordinate extent
    float m_fExtentHeight = 1000.0f;
};
OvRenderTargetStandIn& OvGetRenderTargetStandIn();

// STAND-IN for OvWindowManager::SetRenderTarget (window manager, texture, 0, 0):
// the texture becomes the current target and its size the current size.
void OvWindowManager_SetRenderTarget_StandIn(OvDefRenderTargetTextureNode* pTarget);

// STAND-IN: what the texture bind reads of the renderer's current material.
struct OvCurrentMaterialStandIn
{
    bool m_bPresent = false;           // a material's constants were uploaded
    uint32_t m_uiFlags = 0;            // the material's flags word
    uint32_t m_uiStageCount = 0;
    uint32_t m_auiStageUvKind[8] = {}; // UV generation kind of each stage (bits 8-11 of its flags)
};
OvCurrentMaterialStandIn& OvGetCurrentMaterialStandIn();

// STAND-IN: the current window camera and the instance being drawn, for
// camera-aligned texture matrices.
struct OvCameraAlignStandIn
{
    bool m_bHasInstance = false;       // the camera holds a current instance record
    OvMatrix44 m_CameraWorld;          // the camera's world matrix of frame buffer 0
    float m_afInstancePosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
OvCameraAlignStandIn& OvGetCameraAlignStandIn();
