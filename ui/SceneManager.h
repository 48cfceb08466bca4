#pragma once
// SceneManager: the one facade through which screens reach the UI's scenes and
// objects by 32-bit id. Here only what loading packages needs: the default draw
// layer's sizes, the filing of "SCNE" payloads, and the per-tick update and the
// draw that the tool node calls.
//
// Stand-in: scenes are kept as their payloads, UpdateObjects and Draw do nothing;
// the UI scene runtime (object store, key-frame playback, scene activation)
// replaces this.
//
// Ownership: one static instance (OvVelaToolManager::GetSceneManager); it keeps
// views into package buffers, dropped when the package unregisters them.
// Thread: main thread. Errors: none.
#include <cstdint>
#include <vector>

#include "ui/UiPackageFormat.h"

class UiPackage;

// The layer a scene is fitted into: its layout and target sizes (pixels).
struct CDrawLayer
{
    float m_fLayoutWidth = 1280.0f;
    float m_fLayoutHeight = 720.0f;
    float m_fTargetWidth = 1280.0f;
    float m_fTargetHeight = 720.0f;
    float m_fVerticalMargin = 0.0f;
};

class SceneManager
{
public:
    struct SceneChunk
    {
        UiPayload m_Payload;
        UiPackage* m_pPackage;   // no ownership
    };

    static SceneManager& Get();

    void RegisterScenes(const UiPayload& payload, UiPackage* pPackage);
    void UnregisterScenes(const UiPayload& payload);
    // One UI tick of every playing object (here: only counted).
    void UpdateObjects() { ++m_uiTicks; }
    uint32_t GetTickCount() const { return m_uiTicks; }
    // Draws the default layer's first draw list.
    void Draw() {}

    CDrawLayer& GetDefaultLayer() { return m_DefaultLayer; }
    const std::vector<SceneChunk>& GetSceneChunks() const { return m_SceneChunks; }

private:
    CDrawLayer m_DefaultLayer;
    std::vector<SceneChunk> m_SceneChunks;   // most recent first
    uint32_t m_uiTicks = 0;
};
