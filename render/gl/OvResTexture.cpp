/*
 * Turns stored pixels, or the bare description of a render target, into OpenGL textures: one name
 * for each separate frame, otherwise a single one. ReadTextureRecord fills a resource from an
 * image block, CreateRuntimeData attaches empty bookkeeping, and CreateGLTexture later generates
 * the names and hands the pixels to Upload. BindToUnit starts that creation at first use, and
 * EnsureRenderTarget does so ahead of time for render targets. The bookkeeping remembers which
 * context generation the names belong to, and ForgetIfStale drops them once that context is gone
 * so that they can be made again.
 */
#include "render/gl/OvResTexture.h"

#include <algorithm>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLContext.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvTextureManager.h"

OV_RTTI OvResTexture::s_Rtti(OV_CLASS_KIND_NODE, "OvResTexture", &OvResTextureBase::s_Rtti, OvMakeClassId("OVTR"), 0,
                             OV_RES_TEXTURE_STORED_SIZE, &OvTextureManager::s_pInstance, &OvNewObject<OvResTexture>);

namespace
{
// The data holds the three positive faces first, then the negative ones. OpenGL numbers its face
// constants in +X, -X, +Y, -Y order, so a face index cannot simply be added to the first constant.
constexpr GLenum kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                  GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

// Indexed by format id; the columns are the data's bytes per texel, then the internal format,
// format and type for TexImage2D. Ids 0, 3 and 19 are zero rows, for which the texel size comes
// out as 0.
constexpr OvGLTextureFormat kFormats[20] = {
    {0, 0, 0, 0},
    {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {2, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {0, 0, 0, 0},
    {2, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {2, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {16, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
    {3, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {4, GL_LUMINANCE32F_ARB, GL_LUMINANCE, GL_FLOAT},
    {4, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA, GL_FLOAT},
    {4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {2, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {4, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, GL_SHORT},
    {8, GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA, GL_FLOAT},
    {4, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, GL_FLOAT},
    {4, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
    {4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {0, 0, 0, 0},
};

int32_t g_iTextureSizeLevel = 1;

// Bytes OpenGL reads for one texel of the row's format and type.
uint32_t ReadTexelBytes(const OvGLTextureFormat& row)
{
    uint32_t uiComponents = 0;
    switch (row.m_eFormat)
    {
    case GL_RGBA:
    case GL_BGRA:
        uiComponents = 4;
        break;
    case GL_RGB:
        uiComponents = 3;
        break;
    case GL_LUMINANCE_ALPHA:
        uiComponents = 2;
        break;
    case GL_LUMINANCE:
        uiComponents = 1;
        break;
    default:
        return 0;
    }
    switch (row.m_eType)
    {
    case GL_UNSIGNED_BYTE:
        return uiComponents;
    case GL_SHORT:
        return uiComponents * 2;
    case GL_FLOAT:
        return uiComponents * 4;
    default:
        return 2;  // the 16-bit packed types hold a whole texel
    }
}

// The step between texels in the data: the row's own count, or what OpenGL reads
// when that is more (the float rows 10, 16 and 17 count 4 bytes where OpenGL
// reads 8, 8 and 16), so an upload never reads past the pixels it was checked for.
uint64_t DataTexelBytes(const OvGLTextureFormat& row)
{
    return std::max(row.m_uiBytesPerTexel, ReadTexelBytes(row));
}

// The level count creation settles on: at least 1; one level for render targets,
// single-level formats and depth textures.
uint32_t EffectiveLevelCount(const OvResTexture& r)
{
    uint32_t uiLevels = r.GetLevelCount();
    if (uiLevels == 0)
        uiLevels = 1;
    if (r.m_uiFormat & (OV_TF_RENDER_TARGET | OV_TF_SINGLE_LEVEL_A | OV_TF_SINGLE_LEVEL_B | OV_TF_DEPTH))
        uiLevels = 1;
    return uiLevels;
}

// Bytes of all levels of one image, stepping as the upload does: compressed
// levels in whole 4 x 4 blocks with sizes kept at 4 or more, others tightly packed.
uint64_t ImageBytes(const OvResTexture& r, uint32_t uiLevels)
{
    uint64_t uiTotal = 0;
    uint64_t w = r.m_uiWidth;
    uint64_t h = r.m_uiHeight;
    if (r.m_uiFormat & OV_TF_COMPRESSED)
    {
        // Upload takes its block size from m_bAlpha, which CreateRuntimeData copies from this same
        // flag, so both walk the data with equal steps.
        const uint64_t uiBlock = (r.m_uiLevelsAndFrames & OV_TLF_ALPHA) ? 16 : 8;
        for (uint32_t i = 0; i < uiLevels; ++i)
        {
            uiTotal += ((w + 3) / 4) * ((h + 3) / 4) * uiBlock;
            w = std::max<uint64_t>(w / 2, 4);
            h = std::max<uint64_t>(h / 2, 4);
        }
        return uiTotal;
    }
    const uint64_t uiTexel = DataTexelBytes(OvGetGLTextureFormat(r.GetFormatId()));
    for (uint32_t i = 0; i < uiLevels; ++i)
    {
        uiTotal += w * h * uiTexel;
        w = std::max<uint64_t>(w / 2, 1);
        h = std::max<uint64_t>(h / 2, 1);
    }
    return uiTotal;
}

// How many images share the data: six faces, the separate frames, or one.
uint32_t ImageCount(const OvResTexture& r)
{
    if (r.m_uiFormat & OV_TF_CUBE_MAP)
        return 6;
    if (r.HasSeparateFrames() && r.GetFrameCount() != 0)
        return r.GetFrameCount();
    return 1;
}

// Loads the fixed-size record, then checks that the pixel range it describes lies inside the block
// before a pointer is formed from it. A null data pointer still stores the other fields. An object
// that is no texture resource passes without being filled.
bool ReadTextureRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                       OvImageCheck& rCheck)
{
    OvResTextureRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("texture resource at %u runs past its block", uiOffset);
    uint32_t uiTarget = 0;
    bool bNull = false;
    // The pointer field is resolved by its own position in the block, the record's offset plus the
    // field's offset in the record, not by the value copied into the local record.
    if (!block.ResolveRange(uiOffset + uint32_t(offsetof(OvResTextureRecord, m_pData)), record.m_uiDataSize,
                            &uiTarget, &bNull))
        return rCheck.Fail("texture resource at %u: its %u bytes of pixel data do not lie inside the block", uiOffset,
                           record.m_uiDataSize);
    if (auto* pTexture = dynamic_cast<OvResTextureBase*>(pObject))
        pTexture->ReadStoredFields(record, bNull ? nullptr : block.At(uiTarget), true);
    return true;
}

// The comma expression performs the registration during static initialisation and yields true; the
// constant exists only to make that happen.
const bool g_bTextureRecordRegistered = (OvRegisterImageRecordFunction(&OvResTexture::s_Rtti, &ReadTextureRecord), true);
}  // namespace

const OvGLTextureFormat& OvGetGLTextureFormat(uint32_t uiFormatId)
{
    // An id outside the table gets zero row 0, so callers always receive a valid reference.
    return uiFormatId < 20 ? kFormats[uiFormatId] : kFormats[0];
}

// Hands out a reference so that callers can set the level too. A change affects later uploads
// only; textures already made keep their size.
int32_t& OvTextureSizeLevel()
{
    return g_iTextureSizeLevel;
}

// Gives the number of top levels left out of an upload. Level 3 skips none and level 1 skips two,
// so a 256-wide texture then starts at 64. At least one level remains: a chain of two skips one at
// most, and a single level skips none.
uint32_t OvTextureSizeSkip(uint32_t uiLevelCount)
{
    const int32_t iLevel = std::clamp(g_iTextureSizeLevel, 0, 3);
    const uint32_t uiSkip = uint32_t(3 - iLevel);
    const uint32_t uiMax = uiLevelCount > 0 ? uiLevelCount - 1 : 0;
    return std::min(uiSkip, uiMax);
}

// The names live in the runtime data, so they are deleted before the base class takes its turn.
// After ForgetIfStale has dropped stale names the list is empty and the loop deletes nothing.
void OvResTexture::DeleteRuntimeData()
{
    OvResTextureRuntimeData* pData = GetRuntimeData();
    if (!pData)
        return;
    CaptureRenderThread();
    // Names of an earlier context died with it; deleting them now could delete
    // another object of this one.
    ForgetIfStale(this);
    // Every name the runtime data holds goes, also the one texture made for a
    // separate-frames image whose frame count is 0.
    for (uint32_t i = 0; i < pData->m_Names.size(); ++i)
    {
        if (pData->m_Names[i] != 0)
        {
            GLuint uiName = pData->m_Names[i];
            OvGL().DeleteTextures(1, &uiName);
            pData->m_Names[i] = 0;
        }
    }
    CheckGLError();
    OvResTextureBase::DeleteRuntimeData();
}

// Makes no texture: m_bCreated and the name list stay unset until CreateGLTexture runs, so this
// needs no GL call.
int OvResTexture::CreateRuntimeData()
{
    OvNodeBase::CreateRuntimeData();
    OvDestroyAndNull(m_pAttachedObject);
    auto* pData = new OvResTextureRuntimeData;
    pData->m_bAlpha = (m_uiLevelsAndFrames & OV_TLF_ALPHA) ? 1 : 0;
    m_pAttachedObject = pData;
    return 1;
}

void OvResTexture::EnsureRenderTarget()
{
    // Other textures wait until they are bound or uploaded. Repeated calls are cheap, because
    // CreateGLTexture returns at once for a texture that is already made in this context.
    if (m_uiFormat & OV_TF_RENDER_TARGET)
        CreateGLTexture(this);
}

uint32_t OvResTexture::GetName(uint32_t uiIndex) const
{
    const OvResTextureRuntimeData* pData = GetRuntimeData();
    // 0 stands for no texture, whether the runtime data is absent, the index is too high or the
    // creation failed; binding 0 unbinds the target.
    return pData && uiIndex < pData->m_Names.size() ? pData->m_Names[uiIndex] : 0;
}

uint64_t OvResTexture::GetRequiredDataSize() const
{
    return ImageBytes(*this, EffectiveLevelCount(*this)) * ImageCount(*this);
}

bool OvResTexture::HasEnoughData() const
{
    if (!m_pData)
        return true;   // nothing is read: the textures get storage only
    if (!m_bDataFromImage && m_uiDataSize == 0)
        return true;   // data given at run time: the creator sized it
    const uint64_t uiImage = ImageBytes(*this, EffectiveLevelCount(*this));
    // Compared per image, because CreateGLTexture starts each face or frame at a multiple of the
    // rounded-down share. With 100 bytes for six faces the share is 16: faces of 16 bytes fit,
    // while faces of 17 fail.
    return uiImage <= m_uiDataSize / ImageCount(*this);
}

// Copies the pixels into the resource and points m_pData at the copy, so the caller's buffer may
// go afterwards. The buffer must hold m_uiDataSize bytes or, when that is 0, the computed size of
// all levels and images.
void OvResTexture::KeepPixels(const void* pPixels)
{
    if (!pPixels)
        return;
    const uint64_t uiBytes = m_uiDataSize != 0 ? m_uiDataSize : GetRequiredDataSize();
    const auto* pBytes = static_cast<const uint8_t*>(pPixels);
    // A copy of its own data (a texture made again from it) is a copy already.
    if (!m_KeptPixels.empty() && pBytes == m_KeptPixels.data())
        return;
    // The test above matters here, since a vector must not be assigned from a range of its own
    // elements.
    m_KeptPixels.assign(pBytes, pBytes + uiBytes);
    m_pData = m_KeptPixels.empty() ? nullptr : m_KeptPixels.data();
}

// Reads level 0 of the first name back into a buffer as 4-byte BGRA, whatever the texture's own
// format. It does not create a missing texture: name 0 answers an empty lock. Changes to the
// buffer never reach OpenGL, and the pointer is good until Unlock or the next Lock.
OvTextureLock OvResTexture::Lock()
{
    OvResTextureRuntimeData* pData = GetRuntimeData();
    const uint32_t uiName = GetName(0);
    const OvGLEntryPoints& gl = OvGL();
    if (!pData || uiName == 0 || m_uiWidth == 0 || m_uiHeight == 0 || !gl.GetTexImage || !gl.BindTexture ||
        !gl.GetIntegerv || !gl.PixelStorei)
        return {};
    // Rows of 4-byte texels are multiples of 4, so a pack alignment of 4 adds no padding: width 5
    // gives exactly 20 bytes per row.
    const uint32_t uiPitch = uint32_t(m_uiWidth) * 4u;
    pData->m_LockedPixels.assign(size_t(uiPitch) * m_uiHeight, 0);
    GLint iBound = 0;
    GLint iAlignment = 4;
    // The binding is put back afterwards, so the texture manager's memory of this unit stays true
    // and need not be forgotten, unlike after CreateGLTexture.
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &iBound);
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &iAlignment);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindTexture(GL_TEXTURE_2D, uiName);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pData->m_LockedPixels.data());
    gl.BindTexture(GL_TEXTURE_2D, GLuint(iBound));
    gl.PixelStorei(GL_PACK_ALIGNMENT, iAlignment);
    return {pData->m_LockedPixels.data(), uiPitch, m_uiWidth, m_uiHeight};
}

void OvResTexture::Unlock()
{
    // Swapping with an empty vector returns the memory; clear() would keep the capacity of a whole
    // picture.
    if (OvResTextureRuntimeData* pData = GetRuntimeData())
        std::vector<uint8_t>().swap(pData->m_LockedPixels);
}

// Asks OpenGL which unit is active, since direct binds act on that one, and nulls the manager's
// record of it. A unit beyond the manager's table has no record to clear.
void OvForgetActiveTextureUnit()
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    if (!pTextures || !OvGL().GetIntegerv)
        return;
    GLint iActive = GL_TEXTURE0;
    OvGL().GetIntegerv(GL_ACTIVE_TEXTURE, &iActive);
    const uint32_t uiUnit = uint32_t(iActive - GL_TEXTURE0);
    if (uiUnit < OV_TEXTURE_UNITS)
    {
        pTextures->m_apUnitResource[uiUnit] = nullptr;
        pTextures->m_apUnitDefinition[uiUnit] = nullptr;
    }
}

// Answers true only when names were dropped. They are not deleted through OpenGL, because the same
// numbers may belong to other objects in the new context. Clearing m_bCreated lets CreateGLTexture
// run again.
bool OvResTexture::ForgetIfStale(OvResTexture* pResource)
{
    OvResTextureRuntimeData* pData = pResource ? pResource->GetRuntimeData() : nullptr;
    if (!pData || !pData->m_bCreated || !OvGLIsStale(pData->m_uiContext))
        return false;
    pData->m_Names.clear();
    pData->m_bCreated = 0;
    pData->m_uiContext = 0;
    // A render target's frame buffer object belonged to the old context as well, so its name is
    // dropped along with the texture's.
    if (auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pResource->GetDefinition()))
        pTarget->ForgetFramebuffer();
    return true;
}

// Makes all names of a resource once per context and fills them: render targets get empty storage
// and a frame buffer, everything else goes through Upload.
void OvResTexture::CreateGLTexture(OvResTexture* pResource)
{
    ForgetIfStale(pResource);
    OvResTextureRuntimeData* pData = pResource ? pResource->GetRuntimeData() : nullptr;
    if (!pData || pData->m_bCreated)
        return;
    // Set before the work starts. Upload calls back into this function when it finds no texture,
    // and this flag ends that recursion. It also stays set after a failure, so a texture with too
    // little data is reported once and not at every bind.
    pData->m_bCreated = 1;
    pData->m_uiContext = OvGLContextGeneration();
    CaptureRenderThread();
    // Making the texture binds it (and a target's frame buffer unbinds it): the
    // unit's remembered binding is no longer what OpenGL has.
    struct ForgetUnit
    {
        // As a destructor it runs on every return below, including the early ones.
        ~ForgetUnit() { OvForgetActiveTextureUnit(); }
    } forget;
    OvResTexture& r = *pResource;
    if (r.GetLevelCount() == 0)
        r.SetLevelCount(1);
    // The stored count is changed, not just a local one, because Upload reads it again to set the
    // highest level and to walk the data.
    if (r.m_uiFormat & (OV_TF_RENDER_TARGET | OV_TF_SINGLE_LEVEL_A | OV_TF_SINGLE_LEVEL_B))
        r.SetLevelCount(1);
    const uint32_t uiCount = (r.HasSeparateFrames() && r.GetFrameCount() != 0) ? r.GetFrameCount() : 1;
    // Starting with zeros lets GetName answer 0 for frames that are never reached.
    pData->m_Names.assign(uiCount, 0);

    // The levels, faces and frames must lie inside the data before anything is read.
    if (!(r.m_uiFormat & OV_TF_RENDER_TARGET) && !r.HasEnoughData())
    {
        const OvDefNode* pOwner = r.GetDefinition();
        std::printf("OvResTexture: texture %s (%s) needs %llu bytes of pixel data but has %u; it is not created\n",
                    pOwner ? pOwner->GetNameOrDefault() : "NoName", r.GetNameOrDefault(),
                    static_cast<unsigned long long>(r.GetRequiredDataSize()), r.m_uiDataSize);
        return;
    }

    OvGLEntryPoints& gl = OvGL();
    if (r.m_uiFormat & OV_TF_CUBE_MAP)
    {
        // Without the enable flag no name is generated, so the resource keeps name 0 and binding
        // it leaves the unit without a cube map.
        if (r.m_uiFormat & OV_TF_CUBE_MAP_ENABLE)
        {
            GLuint uiName = 0;
            gl.GenTextures(1, &uiName);
            gl.BindTexture(GL_TEXTURE_CUBE_MAP, uiName);
            // Stored before the faces are uploaded, since Upload finds the texture to bind through
            // GetName(0).
            pData->m_Names[0] = uiName;
            const uint32_t uiFace = r.m_uiDataSize / 6;
            for (uint32_t k = 0; k < 6; ++k)
                r.Upload(r.m_pData ? r.m_pData + uint64_t(k) * uiFace : nullptr, uiFace,
                         r.GetTexelBytesField() * r.m_uiWidth, k);
            CheckGLError();
        }
        return;
    }
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (r.m_uiFormat & OV_TF_DEPTH)
            r.SetLevelCount(1);
        GLuint uiName = 0;
        gl.GenTextures(1, &uiName);
        if (uiName == 0)
            return;
        // Upload looks the name up by frame index, so it must be in the list first.
        pData->m_Names[i] = uiName;
        if (r.m_uiFormat & OV_TF_RENDER_TARGET)
        {
            gl.BindTexture(GL_TEXTURE_2D, uiName);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (r.m_uiFormat & OV_TF_DEPTH)
            {
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, r.m_uiWidth, r.m_uiHeight, 0, GL_DEPTH_COMPONENT,
                              GL_UNSIGNED_BYTE, nullptr);
            }
            else if (r.GetFormatId() == 1 || r.GetFormatId() == 11)
            {
                // The default minifying filter needs mipmaps, and a texture with one level would
                // be incomplete under it; plain linear works with level 0 alone.
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, r.m_uiWidth, r.m_uiHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              nullptr);
            }
            // Comes after the storage calls, because a frame buffer is complete only when its
            // attached image has a size.
            if (auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(r.GetDefinition()))
                pTarget->CreateFramebuffer();
        }
        else
        {
            // Each separate frame's pixels start at its share of the data.
            const uint32_t uiShare = r.m_uiDataSize / uiCount;
            r.Upload(r.m_pData ? r.m_pData + uint64_t(i) * uiShare : nullptr, r.m_uiDataSize,
                     r.GetTexelBytesField() * r.m_uiWidth, i);
        }
    }
    CheckGLError();
}

// Sends one image to its texture; uiIndex is the face for a cube map and the frame otherwise. Null
// pixels allocate storage with undefined contents. It binds on the active unit, sets sampling,
// sends the levels from the size skip on, and leaves the target unbound, so callers must bind
// again before drawing.
int OvResTexture::Upload(const void* pData, uint32_t uiDataSize, uint32_t uiRowPitch, uint32_t uiIndex)
{
    CaptureRenderThread();
    OvGLEntryPoints& gl = OvGL();
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    const uint32_t uiLevels = std::max<uint32_t>(GetLevelCount(), 1);
    const uint32_t uiSkip = OvTextureSizeSkip(uiLevels);
    GLenum eTarget = GL_TEXTURE_2D;
    GLenum eBinding = GL_TEXTURE_2D;
    if (m_uiFormat & OV_TF_CUBE_MAP)
    {
        eTarget = kCubeFaces[uiIndex % 6];
        eBinding = GL_TEXTURE_CUBE_MAP;
        if (GetName(0) == 0)
            CreateGLTexture(this);
        gl.BindTexture(GL_TEXTURE_CUBE_MAP, GetName(0));
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, GLint(uiLevels - 1 - uiSkip));
    }
    else
    {
        // Lets an upload come before the first bind. During creation the flag is already set, so
        // the call from CreateGLTexture passes straight through.
        if (GetRuntimeData() && !GetRuntimeData()->m_bCreated)
            CreateGLTexture(this);
        gl.BindTexture(GL_TEXTURE_2D, GetName(uiIndex));
        // Ten levels with two skipped leave levels 0 to 7. Without this limit OpenGL would expect
        // the full chain down to 1 x 1, and a shorter one would be incomplete for the mipmap
        // filter.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(uiLevels - 1 - uiSkip));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    CheckGLError();

    // Levels lie tightly packed, whatever their row length.
    GLint iAlignment = 4;
    gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &iAlignment);
    // Under the usual alignment of 4, a row of five 3-byte texels would be read as 16 bytes
    // instead of 15, shifting each following row.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uint64_t uiOffset = 0;
    if (m_uiFormat & OV_TF_COMPRESSED)
    {
        const bool bAlpha = GetRuntimeData() && GetRuntimeData()->m_bAlpha;
        const uint32_t uiBlock = bAlpha ? 16 : 8;
        const GLenum eFormat = !bAlpha ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT
                               : (m_uiFormat & OV_TF_COMPRESSED_ALPHA) ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                                                       : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        uint32_t w = m_uiWidth;
        uint32_t h = m_uiHeight;
        for (uint32_t i = 0; i < uiLevels; ++i)
        {
            // Counts whole blocks: a 2 x 2 level still takes one block, 8 bytes without alpha and
            // 16 with it.
            const uint32_t uiBytes = ((w + 3) / 4) * ((h + 3) / 4) * uiBlock;
            if (i >= uiSkip)
            {
                // Whole blocks are read, but OpenGL is given the level's true size:
                // a chain of 4 x 4 levels below the top would be incomplete.
                const GLsizei iWidth = GLsizei(std::max<uint32_t>(1, uint32_t(m_uiWidth) >> i));
                const GLsizei iHeight = GLsizei(std::max<uint32_t>(1, uint32_t(m_uiHeight) >> i));
                gl.CompressedTexImage2DARB(eTarget, GLint(i - uiSkip), eFormat, iWidth, iHeight, 0, GLsizei(uiBytes),
                                           pBytes ? pBytes + uiOffset : nullptr);
            }
            // Advances for skipped levels too. A 256 x 256 image without alpha that skips two
            // levels starts reading at 32768 + 8192 = 40960.
            uiOffset += uiBytes;
            w = std::max<uint32_t>(w / 2, 4);
            h = std::max<uint32_t>(h / 2, 4);
        }
    }
    else
    {
        const OvGLTextureFormat& row = OvGetGLTextureFormat(GetFormatId());
        // These halve for skipped levels as well, so the first level sent is smaller than the
        // stored size: 256 becomes 64 after two skips, and is given to OpenGL as level 0.
        uint32_t w = m_uiWidth;
        uint32_t h = m_uiHeight;
        for (uint32_t i = 0; i < uiLevels; ++i)
        {
            if (i >= uiSkip)
                gl.TexImage2D(eTarget, GLint(i - uiSkip), GLint(row.m_eInternalFormat), GLsizei(w), GLsizei(h), 0,
                              row.m_eFormat, row.m_eType, pBytes ? pBytes + uiOffset : nullptr);
            // The same step as in ImageBytes, so the size check made before creation covers each
            // offset used here.
            uiOffset += uint64_t(w) * h * DataTexelBytes(row);
            w = std::max<uint32_t>(w / 2, 1);
            h = std::max<uint32_t>(h / 2, 1);
        }
    }
    // The alignment is shared by the whole context, so the caller's value is put back for other
    // uploads.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, iAlignment);
    CheckGLError();
    gl.BindTexture(eBinding, 0);
    return 1;
}

// Makes the definition's texture current on one unit, creating it first if needed. A definition
// without a resource leaves the unit as it was. Stale names are dropped before any is looked up,
// so a name from an old context is not bound.
void OvResTexture::BindToUnit(OvDefTextureNode* pDef, uint32_t uiUnit)
{
    OvResTexture* pResource = pDef ? pDef->GetResource() : nullptr;
    if (!pResource)
        return;
    CaptureRenderThread();
    ForgetIfStale(pResource);
    OvGLEntryPoints& gl = OvGL();
    // Comes before any creation, so the binds made while uploading fall on this unit, and its
    // record is the one forgotten.
    gl.ActiveTexture(GL_TEXTURE0 + uiUnit);
    if (pResource->m_uiFormat & OV_TF_CUBE_MAP)
    {
        if (pResource->GetName(0) == 0)
            CreateGLTexture(pResource);
        gl.BindTexture(GL_TEXTURE_CUBE_MAP, pResource->GetName(0));
        return;
    }
    // Removes a cube map that an earlier bind left here, as each unit holds a separate binding for
    // the 2D and cube targets.
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    uint32_t uiIndex = 0;
    if (pDef->m_uiBaseFlags & OV_TEXTURE_ANIMATED)
    {
        const float fFrame = pDef->GetRuntime().m_fFrame;
        // Cuts the fraction, so 3.7 shows frame 3. Negative, NaN and huge values give frame 0,
        // because converting a float outside the integer's range is undefined.
        const uint32_t uiFrame = fFrame > 0.0f && fFrame < 65536.0f ? uint32_t(fFrame) : 0;
        // An animated texture without separate frames has just one name, so its index is forced to
        // 0.
        uiIndex = (pResource->HasSeparateFrames() ? 1u : 0u) * uiFrame;
    }
    OvResTextureRuntimeData* pData = pResource->GetRuntimeData();
    // The list is empty until creation, so even index 0 triggers it. A frame past the end of an
    // existing list creates nothing more and is bound as name 0.
    if (pData && uiIndex >= pData->m_Names.size())
        CreateGLTexture(pResource);
    BindTextureUnit(uiUnit, pResource->GetName(uiIndex));
}
