#pragma once
// OvResTexture: the OpenGL texture resource. It turns the image into OpenGL
// textures the first time anything needs a texture name: one 2D texture, one
// cube-map texture, one 2D texture per separate flip-book frame, or the colour or
// depth texture of a render target. Every mip level is uploaded (S3TC images
// compressed), leaving out the largest levels by the texture-size level; the
// textures are bound to units and deleted with the runtime data.
//
// Before anything is uploaded the bytes the levels, faces and frames need are
// compared with the data: a texture whose data is too short gets no OpenGL
// texture (binding it binds 0) and a message names it; nothing is read past the
// data.
//
// Ownership: as OvResTextureBase; the runtime data (OvResTextureRuntimeData, in
// the node's first attached object) owns the OpenGL names.
// Thread: main thread, which owns the context. Errors: messages on the standard
// output; failures leave name 0.
#include <cstdint>
#include <vector>

#include "core/OvDummyBaseClass.h"
#include "render/gl/OvResTextureBase.h"

class OvDefTextureNode;

// The OpenGL state of one resource.
class OvResTextureRuntimeData : public OvDummyBaseClass
{
public:
    std::vector<uint32_t> m_Names;   // one per separate frame, or one in all
    uint8_t m_bCreated = 0;          // creation was attempted
    uint32_t m_uiContext = 0;        // the context generation the names belong to
    uint8_t m_bAlpha = 0;            // bit 17 of the level and frame word
    std::vector<uint8_t> m_LockedPixels;   // the last Lock's read-back, until Unlock
};

// What a lock hands its reader: top level, rows of four bytes per texel (blue,
// green, red, alpha); empty (no pixels, pitch 0) when nothing could be read.
struct OvTextureLock
{
    const uint8_t* m_pPixels = nullptr;
    uint32_t m_uiPitch = 0;    // bytes per row
    uint32_t m_uiWidth = 0;    // texels
    uint32_t m_uiHeight = 0;
    bool IsEmpty() const { return m_pPixels == nullptr; }
};

// One row of the OpenGL format table.
struct OvGLTextureFormat
{
    uint32_t m_uiBytesPerTexel;
    uint32_t m_eInternalFormat;
    uint32_t m_eFormat;
    uint32_t m_eType;
};
// The row of a format id; ids 0 and 20-31 give the all-zero row.
const OvGLTextureFormat& OvGetGLTextureFormat(uint32_t uiFormatId);

// The texture-size level (0-3, default 1): the number of top mip levels left
// out is 3 - level, never more than a texture's level count minus 1. The
// settings step and the graphics quality write it.
int32_t& OvTextureSizeLevel();
// Top levels left out of a texture with that many levels.
uint32_t OvTextureSizeSkip(uint32_t uiLevelCount);

class OvResTexture : public OvResTextureBase
{
    OV_DECLARE_NODE_CLASS(OvResTexture)

public:
    // Deletes the OpenGL textures of the frames (or the one texture), then the
    // base part frees the runtime data. Nothing without runtime data.
    void DeleteRuntimeData() override;
    // A new runtime data without names; the alpha flag from bit 17. Answers 1.
    int CreateRuntimeData() override;

    void EnsureRenderTarget() override;
    int Upload(const void* pData, uint32_t uiDataSize, uint32_t uiRowPitch, uint32_t uiIndex) override;
    int IsResourceReady() override { return 1; }
    virtual void PlatformHook() {}

    OvResTextureRuntimeData* GetRuntimeData() const
    {
        return dynamic_cast<OvResTextureRuntimeData*>(m_pAttachedObject);
    }
    // The OpenGL name at the index, or 0 (no runtime data, never made, past the list).
    uint32_t GetName(uint32_t uiIndex = 0) const;

    // Reads the top level of the first texture back into memory for reading
    // (the pixels stay valid until Unlock); empty without an OpenGL texture.
    OvTextureLock Lock();
    void Unlock();

    // Bytes the image needs: every level of every face and frame, as the upload
    // steps through them.
    uint64_t GetRequiredDataSize() const;
    // True when the data holds what the upload reads (see the header comment).
    bool HasEnoughData() const;

    // Makes the OpenGL textures once per runtime data and context (see the .cpp).
    static void CreateGLTexture(OvResTexture* pResource);
    // Forgets names made in an earlier context (OvGLContext.h) without deleting
    // them, so the next need makes them again. True when something was forgotten.
    static bool ForgetIfStale(OvResTexture* pResource);

    // Keeps a copy of pixels handed over at run time and points the data at it:
    // the OpenGL texture is made at the first draw (and again after the runtime
    // data is remade), long after a creator's buffer on the stack is gone. The
    // copy is the data size when the creator gave one, else what the upload reads.
    void KeepPixels(const void* pPixels);

    // Binds the definition's resource to the unit, choosing the current frame's
    // texture for animated definitions with separate frames.
    static void BindToUnit(OvDefTextureNode* pDef, uint32_t uiUnit);

private:
    std::vector<uint8_t> m_KeptPixels;   // what KeepPixels copied; the data points here
};

// The texture manager forgets what it believes bound on the active unit (the
// texture and target creation bind their own names there).
void OvForgetActiveTextureUnit();
