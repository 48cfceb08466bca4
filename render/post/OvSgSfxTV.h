#pragma once
// Television effect ('OXTV' / 'OXTv'): the frame as on a worn television. The
// pooled 512 by 512 screen copy is drawn back through a strip of ten rows
// whose texture coordinates jitter sideways every frame (rows 1, 2 and 8), in
// half grey at half opacity, into queue 7 "RenderList_PrePostProc"; with a
// track material named by "UidTrackMat" a randomly placed tracking band and a
// randomly offset noise layer follow in queue 8 "RenderList_PostProc". All of
// it goes through the primitive manager; the pair takes no entry of its own.
// Random values come from OvCRand (rand() % 100), in a fixed order.
//
// Ownership: the definition owns its string; the instance holds one reference
// on its own TV material and one on the track material once found. Thread:
// main thread. Errors: an instance without a definition or without its TV
// material does nothing; a missing track material is looked up again next frame.
#include <cstdint>

#include "core/OvString.h"
#include "core/OvVector4.h"
#include "render/post/OvScreenEffect.h"

class OvDefSfxTV : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefSfxTV)

public:
    // "UidTrackMat".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    OvString UidTrackMat;   // the material of the band and the noise; empty for none

protected:
    OvSgNode* NewInstance() const override;
};

class OvSgSfxTV : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgSfxTV)

public:
    static constexpr uint32_t ROWS = 10;
    static constexpr uint32_t STRIP_COLOUR = 0x80808080u;
    static constexpr uint32_t BAND_EDGE_COLOUR = 0x00808080u;
    static constexpr uint32_t NOISE_COLOUR = 0x20404040u;

    // Named "OvSgSfxTV".
    OvSgSfxTV();
    // Releases the track material, then the TV material.
    ~OvSgSfxTV() override;
    void DeclareAttributes(OvAttribute*, OvMenu*) override {}
    // The TV material "<instance>_TV_Material"; 1.
    int CreateRuntimeData() override;
    // Lays the strip with fresh jitter (unless the clock is frozen) and looks up
    // the track material while none is held.
    void Update() override;
    // The strip in list code 7; with a track material the band and the noise in 8.
    void Render() override;
    void Draw(void*) override {}

    OvDefMaterialNode* m_pTVMaterial = nullptr;      // counted
    OvDefMaterialNode* m_pTrackMaterial = nullptr;   // counted
    OvVector4 m_aPositions[2 * ROWS];                // left and right per row
    float m_afUvs[2 * ROWS][2] = {};
    uint32_t m_uiColour = STRIP_COLOUR;

private:
    const OvDefSfxTV* Definition() const;
    void DrawBand(float fWidth, float fRowHeight);
    void DrawNoise();
};
