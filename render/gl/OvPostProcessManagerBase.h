#pragma once
// OvPostProcessManagerBase ('OPTB', never made by itself): the pool of scratch
// render targets. A request names a category (0-12, keeping unrelated users
// apart) and a width; the pool answers the one target it holds for that
// category and the power-of-two bucket of the width, making and clearing it to
// opaque black on the first request. Every category-7 answer is flagged as the
// shared screen copy, which the material loader puts in place of any stage
// texture that carries the flag. The manager (OvPostProcessManager, in
// render/light) is the one object of a class derived from this one; the lower
// layers reach it through Current().
//
// Ownership: each pool entry holds one reference to its target; callers borrow.
// Thread: main thread. Errors: a category above 12, a width of 0 or a width or
// height above 65535 answer null (the out-of-range ones with a debug message).
#include <cstdint>

#include "core/OvManagerBase.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"

inline constexpr uint32_t OV_POOL_CATEGORIES = 13;
inline constexpr uint32_t OV_POOL_BUCKETS = 20;
inline constexpr uint32_t OV_POOL_SCREEN_COPY_CATEGORY = 7;
inline constexpr uint32_t OV_TF_SCREEN_COPY = 0x400000u;       // in the resource's format word
inline constexpr uint32_t OV_POOL_FORMAT_FLAGS = 0x40002000u;  // render target, pooled
inline constexpr uint32_t OV_POOL_DEFAULT_FORMAT = 0x40002001u;
inline constexpr uint32_t OV_POOL_TILED_FORMAT = 11u;           // OvTF_TILED_XRGB8888

// floor(log2(uiWidth)) in integers, 0 for 0 and 1.
uint32_t OvScreenTargetBucket(uint32_t uiWidth);

class OvPostProcessManagerBase : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // The manager made last that still lives, or null.
    static OvPostProcessManagerBase* Current();

    OvPostProcessManagerBase();
    ~OvPostProcessManagerBase() override;

    // ReleaseScreenTargets, then the manager's part.
    void DeleteRuntimeData() override;
    // ReleaseScreenTargets only.
    void Close() override;

    // The pooled target for (category, bucket of width), made on the first
    // request: with a height, format 0 meaning 11; square when the height is 0
    // or that creation failed. Borrowed; null on failure.
    OvDefRenderTargetTextureNode* GetScreenMultipleRenderTarget(uint32_t uiCategory, uint32_t uiWidth,
                                                                uint32_t uiHeight, uint32_t uiFormat);
    // True when the entry for (category, bucket of width) is already set.
    bool HasScreenTarget(uint32_t uiCategory, uint32_t uiWidth) const;
    OvDefRenderTargetTextureNode* GetPoolEntry(uint32_t uiCategory, uint32_t uiBucket) const
    {
        return (uiCategory < OV_POOL_CATEGORIES && uiBucket < OV_POOL_BUCKETS) ? m_apPool[uiCategory][uiBucket]
                                                                               : nullptr;
    }
    // Empties every entry, releasing its reference; answers 1.
    virtual int ReleaseScreenTargets();

protected:
    // A new render target with one reference for the caller, or null. The
    // texture manager's creation; tests replace it.
    virtual OvDefRenderTargetTextureNode* CreateTarget(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormatWord);
    // Clears a new target to opaque black and returns to the target current before.
    virtual void ClearNewTarget(OvDefRenderTargetTextureNode* pTarget);

private:
    OvDefRenderTargetTextureNode* m_apPool[OV_POOL_CATEGORIES][OV_POOL_BUCKETS] = {};
};

// The current manager's pooled target, or null without one.
OvDefRenderTargetTextureNode* OvGetPooledScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight,
                                                      uint32_t uiFormat);
