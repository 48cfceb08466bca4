#pragma once
// Heat haze ('OXHH' / 'OXHh'): the picture shimmers. The pooled 512 by 512
// screen copy of category 7 is drawn back over the whole window through a
// strip of horizontal bands whose texture coordinates are moved sideways by
// the sum of two sine waves running down the screen and moving with time. The
// strip goes through the primitive manager into queue 25 "RenderList_PreDOF",
// at its head, under the composites drawn there; the pair takes no display-list
// entry and its Draw is empty.
//
// Ownership: the instance holds one reference on its material ("HeatHaze") and
// owns the two strip arrays (n + 1 rows each). Thread: main thread. Errors: a
// band count below 1 is refused (the old count stays); without arrays, target,
// material or stage Update and Render do nothing.
#include <cstdint>
#include <memory>

#include "core/OvRGBA.h"
#include "core/OvVector4.h"
#include "render/post/OvScreenEffect.h"

class OvDefSfxHeatHaze : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefSfxHeatHaze)

public:
    void DeclareAttributes(OvAttribute*, OvMenu*) override {}

protected:
    OvSgNode* NewInstance() const override;
};

class OvSgSfxHeatHaze : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgSfxHeatHaze)

public:
    static constexpr uint32_t DEFAULT_BANDS = 20;

    // Named "OvSgSfxHeatHaze".
    OvSgSfxHeatHaze();
    ~OvSgSfxHeatHaze() override;
    // The eight wave values and "Colour", "ColourRGB", "ColourA".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The material "HeatHaze" and 20 bands; 1.
    int CreateRuntimeData() override;
    // Frees the strip arrays; the material stays.
    void DeleteRuntimeData() override;
    // Advances the wave time (unless the clock is frozen) and lays the rows.
    void Update() override;
    // The strip in list code 25 over the category-7 screen copy.
    void Render() override;
    void Draw(void*) override {}

    // n bands (n + 1 rows); false, changing nothing, for n below 1.
    virtual bool SetBandCount(uint32_t uiBands);
    virtual void SetWaveA(float fSpeed, float fMagnitude, float fOffset, float fWave);
    virtual void SetWaveB(float fSpeed, float fMagnitude, float fOffset, float fWave);
    virtual void GetWaveA(float* pfSpeed, float* pfMagnitude, float* pfOffset, float* pfWave) const;
    virtual void GetWaveB(float* pfSpeed, float* pfMagnitude, float* pfOffset, float* pfWave) const;

    // The strip colour with "ColourA" (clamped to 255) on its alpha byte when
    // that was written since the last look; otherwise "ColourA" follows the colour.
    OvRGBA GetStripColour();

    // One strip row: the left and right vertex and their texture coordinates.
    struct Row
    {
        OvVector4 m_Left;
        OvVector4 m_Right;
    };
    struct RowUv
    {
        float m_fLeftU, m_fLeftV, m_fRightU, m_fRightV;
    };

    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    uint32_t m_uiBands = 0;
    std::unique_ptr<Row[]> m_pRows;             // m_uiBands + 1 rows
    std::unique_ptr<RowUv[]> m_pUvs;            // m_uiBands + 1 rows
    float m_fWaveTime = 0.0f;                   // seconds
    float SpeedA = 1.0f;                        // radians per second
    float SpeedB = 1.0f;
    float MagA = 0.1f;                          // texture units (1 = the picture's width)
    float MagB = 0.1f;
    float OffsetA = 0.0f;                       // radians
    float OffsetB = 0.0f;
    float WaveA = 1.0f;                         // radians from top to bottom
    float WaveB = 1.0f;
    OvRGBA Colour{255, 255, 255, 255};
    uint32_t ColourA = 255;                     // the colour's alpha, as written

private:
    uint32_t m_uiAppliedColourA = 255;
};
