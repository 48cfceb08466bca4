/*
 * Draws entity meshes from one interleaved vertex buffer and one 16-bit index buffer per resource.
 * BuildLayout decides from the resource's streams where each attribute sits in a vertex, and both
 * the filling code and SetVertexArrays take their offsets from it, so the two stay in step.
 * DrawChosen makes missing buffers, publishes the current instance, sets the arrays and stages the
 * entry's constants, then binds a material per packet or one override for the section. Constants
 * and skinning matrices are only staged until FlushParameters, which therefore has to come before
 * the draw call. Buffer names are valid only in the context generation that made them.
 */
#include "render/gl/OvGLResEntity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "render/OvDisplayList.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLContext.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvMaterialOverride.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvFrameStatCounters.h"

namespace
{
// Texture units of the arrays that ride on texture coordinates.
constexpr uint32_t OV_TANGENT_UNIT = 0;
// Counted from unit 0, or from unit 1 when the tangent holds unit 0, so the highest unit reached
// is 7. The last two units are shared with the skinning arrays.
constexpr uint32_t OV_TEXCOORD_UNITS = 7;
constexpr uint32_t OV_SKIN_INDEX_UNIT = 6;
constexpr uint32_t OV_SKIN_WEIGHT_UNIT = 7;

// Without a material manager normal maps count as off. The answer feeds the vertex layout, so
// flipping the switch changes the stride of resources that have a second normal stream.
bool NormalMapsEnabled()
{
    const OvMaterialManager* pMaterials = OvMaterialManager::Get();
    return pMaterials && pMaterials->m_uiEnableNormalMaps != 0;
}

// Element v of a stream, or null when the stream does not hold it (a stream
// shorter than the vertex count reads as zeros instead of past its end).
const uint8_t* Element(const std::vector<uint8_t>& stream, size_t v, size_t uiSize)
{
    // The whole element has to fit. In a 40-byte stream of 16-byte elements, v = 1 ends at 32 and
    // is returned, while v = 2 would end at 48 and gives null.
    return (v + 1) * uiSize <= stream.size() ? stream.data() + v * uiSize : nullptr;
}

void CopyOrZero(uint8_t* pOut, const uint8_t* pIn, size_t uiBytes)
{
    if (pIn)
        std::memcpy(pOut, pIn, uiBytes);
    else
        std::memset(pOut, 0, uiBytes);
}

// Stored colours are blue, green, red, alpha; the colour arrays read red first.
void CopyColour(uint8_t* pOut, const uint8_t* pIn)
{
    if (!pIn)
    {
        std::memset(pOut, 0, 4);
        return;
    }
    // Swaps the first and third byte: stored 10, 20, 30, 255 becomes 30, 20, 10, 255.
    pOut[0] = pIn[2];
    pOut[1] = pIn[1];
    pOut[2] = pIn[0];
    pOut[3] = pIn[3];
}

const void* Offset(int32_t iBytes)
{
    // While a buffer is bound, GL reads the pointer argument as a byte offset into it. Layout
    // offsets are -1 for an absent attribute, which is clamped to 0 here.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(iBytes < 0 ? 0 : iBytes));
}

// Leaves its unit selected as the active client unit, so a caller has to select unit 0 again after
// the last call. Disabling matters as much as enabling: an array left on from an earlier resource
// would still be fetched by the next draw.
void SetTexCoordArray(uint32_t uiUnit, bool bEnable, int32_t iSize, uint32_t eType, uint32_t uiStride,
                      int32_t iOffset)
{
    OvGLEntryPoints& gl = OvGL();
    gl.ClientActiveTexture(GL_TEXTURE0 + uiUnit);
    if (bEnable)
    {
        gl.TexCoordPointer(iSize, eType, GLsizei(uiStride), Offset(iOffset));
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    else
    {
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}
}  // namespace

namespace
{
// Packs the attributes in a fixed order without gaps. Position, one normal, one colour and one
// coordinate set give offsets 0, 12, 24 and 28 and a stride of 36; a second normal stream with
// normal maps on puts 16 tangent bytes at 28, moves the coordinates to 44 and makes the stride 52.
OvEntityVertexLayout BuildLayout(const OvResEntity& resource, bool bNormalMaps)
{
    OvEntityVertexLayout layout;
    uint32_t uiAt = 0;
    if (resource.GetStreamCount(OV_STREAMS_POSITION) != 0)
        uiAt += 12;
    const uint32_t uiNormals = resource.GetStreamCount(OV_STREAMS_NORMAL);
    if (uiNormals != 0)
    {
        layout.m_iNormal = int32_t(uiAt);
        uiAt += 12;
    }
    const uint32_t uiColours = resource.GetStreamCount(OV_STREAMS_COLOUR);
    if (uiColours != 0)
    {
        layout.m_iColour0 = int32_t(uiAt);
        uiAt += 4;
    }
    if (uiColours >= 2)
    {
        layout.m_iColour1 = int32_t(uiAt);
        uiAt += 4;
    }
    // The tangent is the second normal stream and keeps all four floats, unlike the normal, which
    // is stored as three. With normal maps off it takes no room in the vertex.
    if (uiNormals >= 2 && bNormalMaps)
    {
        layout.m_iTangent = int32_t(uiAt);
        uiAt += 16;
    }
    layout.m_uiTexCoordSets = resource.GetStreamCount(OV_STREAMS_TEXCOORD);
    if (layout.m_uiTexCoordSets != 0)
    {
        layout.m_iTexCoord = int32_t(uiAt);
        uiAt += 8 * layout.m_uiTexCoordSets;
    }
    if (resource.GetStreamCount(OV_STREAMS_SKIN_INDEX) != 0)
    {
        layout.m_iSkinIndices = int32_t(uiAt);
        uiAt += 8;
    }
    if (resource.GetStreamCount(OV_STREAMS_SKIN_WEIGHT) != 0)
    {
        layout.m_iSkinWeights = int32_t(uiAt);
        uiAt += 16;
    }
    layout.m_uiStride = uiAt;
    return layout;
}
}  // namespace

OvEntityVertexLayout OvGLResEntity::ComputeLayout(const OvResEntity& resource)
{
    return BuildLayout(resource, NormalMapsEnabled());
}

// Buffers of an earlier context died with it: they are made again, never deleted
// (their numbers may name other objects now).
static void ForgetStaleBuffers(OvResEntity& rResource)
{
    if (!OvGLIsStale(rResource.m_uiBufferContext))
        return;
    rResource.m_uiVertexBuffer = 0;
    rResource.m_uiIndexBuffer = 0;
    rResource.m_uiBufferContext = 0;
}

// Does nothing when the resource already has a vertex buffer of the current context, so it is
// cheap enough to call for every draw. Otherwise it makes both buffers and fills them at once.
void OvGLResEntity::CreateBuffers(OvResEntity& rResource)
{
    ForgetStaleBuffers(rResource);
    if (rResource.m_uiVertexBuffer != 0)
        return;
    CaptureRenderThread();
    OvGLEntryPoints& gl = OvGL();
    GLuint auiNames[2] = {0, 0};
    gl.GenBuffersARB(2, auiNames);
    // The generation is recorded together with the names, because ForgetStaleBuffers later
    // compares it to tell whether they still belong to the live context.
    rResource.m_uiBufferContext = OvGLContextGeneration();
    rResource.m_uiVertexBuffer = auiNames[0];
    rResource.m_uiIndexBuffer = auiNames[1];
    rResource.m_uiVertexStride = ComputeLayout(rResource).m_uiStride;
    const GLenum eUsage = (rResource.m_uiResourceFlags & OV_RES_ENTITY_RUNTIME) ? GL_DYNAMIC_DRAW_ARB
                                                                                : GL_STATIC_DRAW_ARB;
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, rResource.m_uiVertexBuffer);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rResource.m_uiIndexBuffer);
    // Null data only reserves the storage; the two fill calls below write it through a mapping.
    // With 100 vertices of 36 bytes this reserves 3600 bytes.
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(size_t(rResource.m_uiVertexCount) * rResource.m_uiVertexStride),
                     nullptr, eUsage);
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(size_t(rResource.m_uiIndexCount) * 2), nullptr,
                     GL_STATIC_DRAW_ARB);
    CheckGLError();
    FillVertexBuffer(rResource);
    FillIndexBuffer(rResource);
}

// Rewrites both buffers from the streams even when they exist, which is how changed stream
// contents reach GL; CreateBuffers alone would return early.
void OvGLResEntity::UploadGeometry(OvResEntity& rResource)
{
    CreateBuffers(rResource);
    CaptureRenderThread();
    FillVertexBuffer(rResource);
    FillIndexBuffer(rResource);
}

void OvGLResEntity::FillVertexBuffer(OvResEntity& rResource)
{
    OvGLEntryPoints& gl = OvGL();
    const OvEntityVertexLayout layout = ComputeLayout(rResource);
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, rResource.m_uiVertexBuffer);
    if (layout.m_uiStride != rResource.m_uiVertexStride)
    {
        // The layout changed since the buffer was made (normal maps switched, or
        // streams rebuilt): writing the new layout into the old size would run
        // past its end, so the buffer is made again at the new size.
        rResource.m_uiVertexStride = layout.m_uiStride;
        const GLenum eUsage = (rResource.m_uiResourceFlags & OV_RES_ENTITY_RUNTIME) ? GL_DYNAMIC_DRAW_ARB
                                                                                    : GL_STATIC_DRAW_ARB;
        gl.BufferDataARB(GL_ARRAY_BUFFER_ARB,
                         GLsizeiptrARB(size_t(rResource.m_uiVertexCount) * rResource.m_uiVertexStride), nullptr,
                         eUsage);
    }
    auto* pOut = static_cast<uint8_t*>(gl.MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    if (!pOut)
        return;
    const auto& streams = rResource.m_aStreams;
    // There is nothing to place without positions. The buffer still has to be unmapped before
    // leaving, since GL does not allow drawing from a mapped buffer.
    if (streams[OV_STREAMS_POSITION].empty())
    {
        gl.UnmapBufferARB(GL_ARRAY_BUFFER_ARB);
        return;
    }
    for (size_t v = 0; v < rResource.m_uiVertexCount; ++v)
    {
        uint8_t* pVertex = pOut + v * layout.m_uiStride;
        // Position elements are 16 bytes in the stream but only the first 12, x, y and z, go into
        // the vertex; the fourth float is dropped. The normal below is cut the same way.
        CopyOrZero(pVertex, Element(streams[OV_STREAMS_POSITION][0], v, 16), 12);
        if (layout.m_iNormal >= 0)
            CopyOrZero(pVertex + layout.m_iNormal, Element(streams[OV_STREAMS_NORMAL][0], v, 16), 12);
        if (layout.m_iColour0 >= 0)
            CopyColour(pVertex + layout.m_iColour0, Element(streams[OV_STREAMS_COLOUR][0], v, 4));
        if (layout.m_iColour1 >= 0)
            CopyColour(pVertex + layout.m_iColour1, Element(streams[OV_STREAMS_COLOUR][1], v, 4));
        if (layout.m_iTangent >= 0)
            CopyOrZero(pVertex + layout.m_iTangent, Element(streams[OV_STREAMS_NORMAL][1], v, 16), 16);
        for (uint32_t s = 0; s < layout.m_uiTexCoordSets; ++s)
            CopyOrZero(pVertex + layout.m_iTexCoord + 8 * s, Element(streams[OV_STREAMS_TEXCOORD][s], v, 8), 8);
        if (layout.m_iSkinIndices >= 0)
        {
            // Four signed bytes are widened to four shorts to match the GL_SHORT array that
            // SetVertexArrays declares, so a byte of 5 becomes 5 and 0xFF becomes -1. A missing
            // element leaves four zeros.
            const uint8_t* pIn = Element(streams[OV_STREAMS_SKIN_INDEX][0], v, 4);
            int16_t asWide[4] = {0, 0, 0, 0};
            for (int i = 0; pIn && i < 4; ++i)
                asWide[i] = int16_t(static_cast<int8_t>(pIn[i]));
            std::memcpy(pVertex + layout.m_iSkinIndices, asWide, sizeof(asWide));
        }
        if (layout.m_iSkinWeights >= 0)
            CopyOrZero(pVertex + layout.m_iSkinWeights, Element(streams[OV_STREAMS_SKIN_WEIGHT][0], v, 16), 16);
    }
    gl.UnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    // Leaving the buffer bound would make later array pointers count as offsets into it.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    CheckGLError();
}

void OvGLResEntity::FillIndexBuffer(OvResEntity& rResource)
{
    OvGLEntryPoints& gl = OvGL();
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rResource.m_uiIndexBuffer);
    if (rResource.m_aStreams[OV_STREAMS_INDEX].empty())
        return;
    auto* pOut = static_cast<uint8_t*>(gl.MapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    if (!pOut)
        return;
    const std::vector<uint8_t>& indices = rResource.m_aStreams[OV_STREAMS_INDEX][0];
    const size_t uiBytes = size_t(rResource.m_uiIndexCount) * 2;
    // Clearing first covers an index stream shorter than the index count. With 6 indices the
    // buffer has 12 bytes; an 8-byte stream fills four of them and the last two stay 0, a valid
    // vertex number. The copy is also cut at the buffer size when the stream is longer.
    CopyOrZero(pOut, nullptr, uiBytes);
    std::memcpy(pOut, indices.data(), std::min(uiBytes, indices.size()));
    gl.UnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    CheckGLError();
}

// Points the fixed-function arrays at the resource's vertex buffer. Each array is either set and
// enabled or disabled, so nothing carries over from the resource drawn before. The index buffer is
// not bound here; DrawChosen does that afterwards.
void OvGLResEntity::SetVertexArrays(OvResEntity& rResource)
{
    OvGLEntryPoints& gl = OvGL();
    OvEntityVertexLayout layout = ComputeLayout(rResource);
    if (layout.m_uiStride != rResource.m_uiVertexStride)
    {
        // The normal-map switch changed since the buffer was filled: the arrays
        // follow the layout the buffer holds (with or without the tangent) until
        // the next upload, so no array reads past a vertex or the buffer.
        const OvEntityVertexLayout filled = BuildLayout(rResource, layout.m_iTangent < 0);
        // The opposite tangent choice is accepted only if its stride equals the recorded one. For
        // example, with normal maps now off the layout gives 36, but the buffer was filled at 52:
        // the layout with the tangent also gives 52 and is used.
        if (filled.m_uiStride == rResource.m_uiVertexStride)
            layout = filled;
    }
    // The stride the buffer was filled with rules; the layout gives the offsets.
    const uint32_t uiStride = rResource.m_uiVertexStride;
    const GLsizei iStride = GLsizei(uiStride);
    // Must come before the pointer calls, because each of them captures the buffer bound at that
    // moment.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, rResource.m_uiVertexBuffer);

    gl.VertexPointer(3, GL_FLOAT, iStride, Offset(0));
    gl.EnableClientState(GL_VERTEX_ARRAY);
    if (layout.m_iNormal >= 0)
    {
        gl.NormalPointer(GL_FLOAT, iStride, Offset(layout.m_iNormal));
        gl.EnableClientState(GL_NORMAL_ARRAY);
    }
    else
    {
        gl.DisableClientState(GL_NORMAL_ARRAY);
    }
    if (layout.m_iColour0 >= 0)
    {
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, iStride, Offset(layout.m_iColour0));
        gl.EnableClientState(GL_COLOR_ARRAY);
    }
    else
    {
        gl.DisableClientState(GL_COLOR_ARRAY);
    }
    if (layout.m_iColour1 >= 0)
    {
        gl.SecondaryColorPointer(3, GL_UNSIGNED_BYTE, iStride, Offset(layout.m_iColour1));
        gl.EnableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    else
    {
        gl.DisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }

    const bool bTangent = layout.m_iTangent >= 0;
    SetTexCoordArray(OV_TANGENT_UNIT, bTangent, 4, GL_FLOAT, uiStride, layout.m_iTangent);
    // The tangent pushes the coordinate sets up by one unit: set 0 is on unit 1 with a tangent and
    // on unit 0 without.
    const uint32_t uiFirstUnit = bTangent ? 1 : 0;
    for (uint32_t i = 0; i < OV_TEXCOORD_UNITS; ++i)
        SetTexCoordArray(uiFirstUnit + i, i < layout.m_uiTexCoordSets, 2, GL_FLOAT, uiStride,
                         layout.m_iTexCoord + int32_t(8 * i));
    // Set after the loop, so they win over it for units 6 and 7.
    const bool bSkin = layout.m_iSkinIndices >= 0 && layout.m_iSkinWeights >= 0;
    SetTexCoordArray(OV_SKIN_INDEX_UNIT, bSkin, 4, GL_SHORT, uiStride, layout.m_iSkinIndices);
    // The weights directly follow the 8 bytes of indices in BuildLayout, so this equals
    // m_iSkinWeights whenever bSkin is true. When it is false the array is disabled and the offset
    // is not used.
    SetTexCoordArray(OV_SKIN_WEIGHT_UNIT, bSkin, 4, GL_FLOAT, uiStride, layout.m_iSkinIndices + 8);
    gl.ClientActiveTexture(GL_TEXTURE0);
    CheckGLError();
}

// The names are cleared in the resource even when the entry points are not loaded, so it never
// keeps a name it believes to be alive. Names from an earlier context are dropped first and are
// not passed to GL.
void OvGLResEntity::DeleteBuffers(OvResEntity& rResource)
{
    ForgetStaleBuffers(rResource);
    const GLuint auiNames[2] = {rResource.m_uiVertexBuffer, rResource.m_uiIndexBuffer};
    rResource.m_uiVertexBuffer = 0;
    rResource.m_uiIndexBuffer = 0;
    if ((auiNames[0] == 0 && auiNames[1] == 0) || !OvGLIsLoaded())
        return;
    CaptureRenderThread();
    OvGL().DeleteBuffersARB(2, auiNames);
    CheckGLError();
}

// Turns a primitive count into an index count: 10 triangles need 30 indices as a list, but 12 as a
// strip or fan, and 10 joined lines need 11. An unknown kind answers false and leaves both outputs
// untouched, so callers must test the result.
bool OvGLResEntity::GetPrimitiveMode(uint32_t uiKind, uint32_t uiPrimitives, uint32_t* puiMode,
                                     uint32_t* puiIndices)
{
    static const uint32_t s_auiModes[6] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                           GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    if (uiKind > 5)
        return false;
    uint32_t uiIndices = 0;
    switch (uiKind)
    {
    case 0: uiIndices = uiPrimitives; break;
    case 1: uiIndices = 2 * uiPrimitives; break;
    case 2: uiIndices = uiPrimitives + 1; break;
    case 3: uiIndices = 3 * uiPrimitives; break;
    default: uiIndices = uiPrimitives + 2; break;
    }
    *puiMode = s_auiModes[uiKind];
    *puiIndices = uiIndices;
    return true;
}

// --- Drawing ------------------------------------------------------------------------------

OvWindowDisplayLists* OvGetDrawingWindow()
{
    // The window the frame services are executing wins over the window manager's current one. The
    // answer is null when neither names a window, and callers test for that.
    if (const OvRenderFrameServices* pServices = OvGetRenderFrameServices())
    {
        if (OvWindowDisplayLists* pWindow = pServices->GetExecutingWindow())
            return pWindow;
    }
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
}

namespace
{
OvResEntity* g_pCurrentEntityResource = nullptr;

// The owner in the instance record is preferred; the entry's own node is used only if it is an
// entity node. The result may be null, and then overrides, glow colours and skinning are skipped.
OvSgEntityNode* InstanceOf(const OvDisplayListEntry& entry)
{
    if (entry.m_pInstanceRecord && entry.m_pInstanceRecord->m_pOwner)
        return entry.m_pInstanceRecord->m_pOwner;
    return dynamic_cast<OvSgEntityNode*>(entry.m_pInstance);
}

bool IsNamed(const OvNodeBase* pNode, const char* pcName)
{
    const char* pcOwn = pNode ? pNode->GetName() : nullptr;
    return pcOwn && std::strcmp(pcOwn, pcName) == 0;
}

// Copies every block of the list into the staging array at its first register.
// A block that would reach past the array is left out: the register numbers come
// from frame data, and the array must never be overrun. Vertex blocks go in as
// a 3D draw's, their clip-space matrices turned to OpenGL's y.
void StageList(const OvShaderConstantList* pList, bool bVertex)
{
    if (!pList)
        return;
    const uint32_t uiRegisters = bVertex ? OV_VERTEX_PROGRAM_REGISTERS : OV_FRAGMENT_PROGRAM_REGISTERS;
    // Bounds the walk at 65536 blocks, so a damaged list whose links form a loop cannot hang the
    // frame.
    uint32_t uiGuard = 0;
    for (const FrameLinkRecord* pBlock = pList->m_pHead; pBlock && uiGuard < 65536; pBlock = pBlock->m_pNext, ++uiGuard)
    {
        // The first register is checked before the subtraction, which therefore cannot wrap. With
        // 256 registers, a block of 8 starting at 250 has only 6 left and is skipped whole, not
        // cut short.
        if (!pBlock->m_pfData || pBlock->m_uiRegisterCount == 0 || pBlock->m_uiFirstRegister >= uiRegisters ||
            pBlock->m_uiRegisterCount > uiRegisters - pBlock->m_uiFirstRegister)
            continue;
        if (bVertex)
            Stage3DVertexProgramParameters(pBlock->m_uiFirstRegister, pBlock->m_uiRegisterCount, pBlock->m_pfData);
        else
            StageFragmentProgramParameters(pBlock->m_uiFirstRegister, pBlock->m_uiRegisterCount, pBlock->m_pfData);
        // The recorded tail ends the list even when its next pointer is not null.
        if (pBlock == pList->m_pTail)
            break;
    }
}

// The instance's override of a material slot, or null.
const OvMaterialOverrideEntry* FindOverride(const OvSgEntityNode* pInstance, uint32_t uiSlot)
{
    if (!pInstance || pInstance->m_OverrideSets.empty())
        return nullptr;
    // Each slot has a byte that selects one of the instance's override sets; a slot beyond the
    // bytes uses set 0. The set is then indexed by the same slot, and a number outside either
    // array means no override.
    const uint32_t uiSet = uiSlot < pInstance->m_OverrideFlagBytes.size() ? pInstance->m_OverrideFlagBytes[uiSlot] : 0u;
    if (uiSet >= pInstance->m_OverrideSets.size())
        return nullptr;
    const OvMaterialOverrideSet& rSet = pInstance->m_OverrideSets[uiSet];
    return uiSlot < rSet.size() ? &rSet[uiSlot] : nullptr;
}

// The instance overrides live in the render scene as plain entries; their bind
// goes through one scratch override that takes the entry's base material for
// the bind and lets it go afterwards.
int BindInstanceOverride(OvDefMaterialNode* pBase, OvDisplayListEntry* pEntry)
{
    // Created on the first use and shared by all instances, so it may hold a base material only
    // during a single bind on the main thread.
    static OvMaterialOverride* s_pScratch = new OvMaterialOverride;
    s_pScratch->SetMaterial(pBase);
    const int iResult = s_pScratch->Bind(pEntry);
    s_pScratch->SetMaterial(nullptr);
    return iResult;
}

OvfRGBA ToColour(const OvVector4& v)
{
    return OvfRGBA(v.x, v.y, v.z, v.w);
}

// Sends the staged vertex and fragment registers to GL. It has to run after the last staging for a
// packet, the skinning palette included, or the draw would use the previous values.
void FlushParameters()
{
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
}

// glDrawRangeElements of one packet; a kind that names no drawing mode or an
// index range outside the resource draws nothing.
void DrawPacketRange(OvResEntity& rResource, const OvEntityPacket& packet)
{
    uint32_t uiMode = 0;
    uint32_t uiIndices = 0;
    if (!OvGLResEntity::GetPrimitiveMode(packet.m_uiPrimitiveKind, packet.m_uiPrimitiveCount, &uiMode, &uiIndices))
        return;
    // The sum is made in 64 bits, so a large primitive count cannot wrap around and pass the test.
    if (uint64_t(packet.m_uiFirstIndex) + uiIndices > rResource.m_uiIndexCount)
        return;
    OvGL().DrawRangeElements(uiMode, packet.m_uiFirstVertex,
                             uint32_t(packet.m_uiFirstVertex) + packet.m_uiVertexSpan + 1u, GLsizei(uiIndices),
                             GL_UNSIGNED_SHORT, Offset(int32_t(uint32_t(packet.m_uiFirstIndex) * 2u)));
    ++rResource.m_uiDrawCount;
    // The frame's triangles, which the debug overlay's statistics show.
    if (packet.m_uiPrimitiveKind >= 3)
        OvFrameStatCounters.m_auiPolygons[FrameBufferIndex.load() & 1u] += packet.m_uiPrimitiveCount;
    CheckGLError();
}

// The zero test is needed because a strip or fan of 0 primitives would still compute to 2 indices,
// and a line strip to 1.
bool Drawable(const OvEntityPacket& packet)
{
    return packet.m_uiPrimitiveKind <= 5 && packet.m_uiPrimitiveCount != 0;
}
}  // namespace

OvResEntity* OvGetCurrentEntityResource()
{
    return g_pCurrentEntityResource;
}

// Chooses the override in order: the window's forced material, then the entry's, then null, which
// lets each packet use its own.
void OvGLResEntity::Draw(OvResEntity& rResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry)
{
    const OvWindowDisplayLists* pWindow = OvGetDrawingWindow();
    OvNodeBase* pForced = pWindow ? pWindow->GetForcedMaterial() : nullptr;
    DrawChosen(rResource, pSection, pEntry, pForced ? pForced : (pEntry ? pEntry->m_pMaterial : nullptr));
}

// Does the full set-up for one section and then draws it. The instance record is published before
// any material is bound, because binds read it. With an override node the packets go through
// DrawWithMaterialOverride; without one, each packet binds its instance override or its own
// material.
void OvGLResEntity::DrawChosen(OvResEntity& rResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry,
                               OvNodeBase* pOverrideNode)
{
    CaptureRenderThread();
    if (!pSection || !pEntry)
        return;
    CreateBuffers(rResource);

    OvEntityConstantSet* pRecord = pEntry->m_pInstanceRecord;
    OvSgEntityNode* pInstance = InstanceOf(*pEntry);
    OvWindowDisplayLists* pWindow = OvGetDrawingWindow();
    if (pWindow && pWindow->m_pExecutingPass)
        pWindow->m_pExecutingPass->m_pCurrentInstanceRecord = pRecord;
    OvSetCurrentInstanceRecord(pRecord);
    g_pCurrentEntityResource = &rResource;

    SetVertexArrays(rResource);
    // Bound here because creating the buffers ends with the index buffer unbound, and the draw
    // call's index offset needs one bound.
    OvGL().BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rResource.m_uiIndexBuffer);
    SetFaceWinding3D(true);

    // The order sets the priority: where lists name the same register the later one wins, so the
    // entry's own constants override the block's, which override the record's.
    StageList(pEntry->m_pRecordVertex, true);
    StageList(pEntry->m_pRecordFragment, false);
    StageList(pEntry->m_pBlockVertex, true);
    StageList(pEntry->m_pBlockFragment, false);
    StageList(&pEntry->m_VertexConstants, true);
    StageList(&pEntry->m_Constants, false);

    if (pOverrideNode)
    {
        auto* pOverride = dynamic_cast<OvDefMaterialNode*>(pOverrideNode);
        // An override that is not an OvDefMaterialNode draws nothing at all; there is no fallback
        // to the packets' materials.
        if (!pOverride)
            return;
        if (pInstance && IsNamed(pOverride, "Ov_Material_Glow_Add"))
        {
            // The instance's glow colours are parked in the shared glow material, where
            // DrawWithMaterialOverride combines them with those of each packet's material. The
            // flag marks the material's parameters as changed.
            pOverride->GlowColourMul = ToColour(pInstance->m_State.m_Colours.GlowColourMul);
            pOverride->GlowColourAdd = ToColour(pInstance->m_State.m_Colours.GlowColourAdd);
            pOverride->m_uiExtFlags |= OV_MATERIAL_PARAMETERS_CHANGED;
        }
        if (pOverride->Bind(pEntry))
            DrawWithMaterialOverride(rResource, pSection, pEntry, pOverride);
        return;
    }

    for (OvEntityPacket* pPacket = pSection->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNext)
    {
        // Six drawing modes: a packet of any other kind (a resource built at run
        // time is not checked when bound) is left out before its material is bound.
        if (pPacket->m_uiPrimitiveKind > 5)
            continue;
        int iBound = 0;
        const OvMaterialOverrideEntry* pInstanceOverride = FindOverride(pInstance, pPacket->m_uiMaterialSlot);
        auto* pOverrideBase = pInstanceOverride ? dynamic_cast<OvDefMaterialNode*>(pInstanceOverride->m_pMaterial)
                                                : nullptr;
        // An instance override whose material is not an OvDefMaterialNode is passed over, and the
        // packet's own material is used. If that is missing as well, iBound stays 0 and the packet
        // is skipped.
        if (pOverrideBase)
        {
            iBound = BindInstanceOverride(pOverrideBase, pEntry);
        }
        else if (auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(pPacket->m_pMaterial))
        {
            iBound = pMaterial->Bind(pEntry);
        }
        // A Bind answering 0, as when the material samples the target being drawn into, skips only
        // this packet. A packet with no primitives still has its material bound but issues no
        // draw.
        if (!iBound || !Drawable(*pPacket))
            continue;
        // Staged after the bind and before the flush, so the palette goes to GL together with the
        // packet's other constants.
        if (pSection->m_pPalette && pSection->m_uiPaletteLength != 0 && pInstance)
            UploadSkinningPalette(rResource, *pSection, pInstance);
        FlushParameters();
        GLDebugLog(32, "Draw\n");
        DrawPacketRange(rResource, *pPacket);
    }
}

// Draws all packets of the section with one material, adjusted per packet for three materials
// recognised by name. It sets up no arrays, index buffer or entry constants and relies on
// DrawChosen having done so. For any material but the shadow-map one it also relies on the
// caller's Bind, since the loop makes none.
void OvGLResEntity::DrawWithMaterialOverride(OvResEntity& rResource, OvEntitySection* pSection,
                                             OvDisplayListEntry* pEntry, OvDefMaterialNode* pMaterial)
{
    if (!pSection || !pEntry || !pMaterial)
        return;
    OvSgEntityNode* pInstance = InstanceOf(*pEntry);
    const bool bGlowAdd = IsNamed(pMaterial, "Ov_Material_Glow_Add");
    const bool bGlowSub = IsNamed(pMaterial, "Ov_Material_Glow_Sub");
    const bool bToShadowMap = IsNamed(pMaterial, "Ov_Material_ToShadowMap");
    for (OvEntityPacket* pPacket = pSection->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNext)
    {
        if (pPacket->m_uiPrimitiveKind > 5)
            continue;
        auto* pPacketMaterial = dynamic_cast<OvDefMaterialNode*>(pPacket->m_pMaterial);
        if (bGlowAdd)
        {
            const OvMaterialOverrideEntry* pInstanceOverride = FindOverride(pInstance, pPacket->m_uiMaterialSlot);
            OvDefMaterialNode* pBase = pPacketMaterial;
            // As in the normal path, the instance's override of the slot replaces the packet's
            // material as the source of the colours.
            if (pInstanceOverride)
                pBase = dynamic_cast<OvDefMaterialNode*>(pInstanceOverride->m_pMaterial);
            if (pBase)
            {
                const OvfRGBA& m = pBase->GlowColourMul;
                const OvfRGBA& o = pMaterial->GlowColourMul;
                // Multipliers are multiplied and addends added, channel by channel: a base
                // multiplier of 0.5 with an instance one of 0.5 gives 0.25, and addends of 0.1 and
                // 0.2 give 0.3. The result goes to ColourMul and ColourAdd, so the instance's glow
                // colours stay intact for the next packet.
                pMaterial->ColourMul = OvfRGBA(m.r * o.r, m.g * o.g, m.b * o.b, m.a * o.a);
                const OvfRGBA& a = pBase->GlowColourAdd;
                const OvfRGBA& p = pMaterial->GlowColourAdd;
                pMaterial->ColourAdd = OvfRGBA(a.r + p.r, a.g + p.g, a.b + p.b, a.a + p.a);
                pMaterial->m_uiExtFlags |= OV_MATERIAL_PARAMETERS_CHANGED;
                pMaterial->Apply();
            }
        }
        else if (bGlowSub)
        {
            // Fixed values for every packet: neither the packet's material nor the instance's glow
            // colours enter into this material.
            pMaterial->ColourMul = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
            pMaterial->ColourAdd = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
            pMaterial->m_uiExtFlags |= OV_MATERIAL_PARAMETERS_CHANGED;
            pMaterial->Apply();
        }
        else if (bToShadowMap)
        {
            if (pPacketMaterial)
            {
                // Takes the low four bits from the packet's material and keeps the rest of the
                // shared one: 0x30 combined with 0x25 gives 0x35. This has to happen before the
                // Bind below so that the bind sees the packet's values.
                pMaterial->m_uiParticleWord =
                    (pMaterial->m_uiParticleWord & ~0xFu) | (pPacketMaterial->m_uiParticleWord & 0xFu);
                std::memcpy(pMaterial->m_ConstantBlock.m_VsEffectAttribute,
                            pPacketMaterial->m_ConstantBlock.m_VsEffectAttribute,
                            sizeof(pMaterial->m_ConstantBlock.m_VsEffectAttribute));
            }
            pMaterial->m_uiExtFlags |= OV_MATERIAL_PARAMETERS_CHANGED;
            const int iBound = pMaterial->Bind(pEntry);
            // The packet's first stage texture is bound after the shadow material, so it is the
            // one the draw finds. A stage without a texture resource gets the white default, if a
            // texture manager provides one.
            if (pPacketMaterial && pPacketMaterial->GetStageCount() != 0)
            {
                OvDefTextureNode* pTexture = pPacketMaterial->m_Stages[0].m_pTexture;
                const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
                if (pResource)
                {
                    // Passes bit 15 of the texture's format word, as 0 or 1.
                    pTexture->Bind((pResource->m_uiFormat >> 15) & 1u);
                }
                else if (const OvTextureManager* pTextures = OvTextureManager::Get())
                {
                    if (OvDefTextureNode* pDefault = pTextures->GetNullWhite())
                        pDefault->Bind(0);
                }
            }
            FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
            // The packet is skipped only here, after its texture has been bound and the vertex
            // constants flushed.
            if (!iBound)
                continue;
        }
        if (!Drawable(*pPacket))
            continue;
        if (pSection->m_pPalette && pSection->m_uiPaletteLength != 0 && pInstance)
            UploadSkinningPalette(rResource, *pSection, pInstance);
        FlushParameters();
        GLDebugLog(32, "Draw with material override\n");
        DrawPacketRange(rResource, *pPacket);
    }
}

// Stages one matrix of four registers per palette slot, built from the instance's animator.
// Without an animator that is an OvSkinningAnimator nothing is staged, and the registers keep
// their earlier contents.
void OvGLResEntity::UploadSkinningPalette(OvResEntity& rResource, const OvEntitySection& section,
                                          OvSgEntityNode* pInstance)
{
    if (!pInstance || !section.m_pPalette)
        return;
    pInstance->FindAnimatorNode();
    const auto* pAnimator = dynamic_cast<const OvSkinningAnimator*>(pInstance->GetAnimator());
    if (!pAnimator)
        return;
    uint32_t uiLength = section.m_uiPaletteLength;
    if (uiLength > OV_SKIN_PALETTE_MAX_ENTRIES)
    {
        // Four registers per entry from 103: only 38 fit in the 256 staging registers.
        if (!rResource.m_bLongPaletteReported)
        {
            // The flag limits the message to one per resource, as this runs for every skinned
            // packet drawn.
            rResource.m_bLongPaletteReported = true;
            const OvNodeBase* pDef = rResource.GetDefinition();
            std::fprintf(stderr,
                         "OvResEntity: a section's palette names %u bones; only the first %u fit the vertex "
                         "registers, the rest are left out (%s)\n",
                         uiLength, OV_SKIN_PALETTE_MAX_ENTRIES,
                         pDef ? pDef->GetNameOrDefault() : rResource.GetNameOrDefault());
        }
        uiLength = OV_SKIN_PALETTE_MAX_ENTRIES;
    }
    const uint32_t uiBones = pAnimator->GetBoneCount();
    const OvMatrix44* pInverseBind = pAnimator->GetInverseBindMatrices();
    // The low bit of the index selects one of two banks of bone matrices, as the shadow-map
    // fallback does for its state.
    const OvMatrix44* pWorld = pAnimator->GetBoneWorldMatrices(OtherFrameBufferIndex.load() & 1u);
    for (uint32_t k = 0; k < uiLength; ++k)
    {
        const uint8_t uiBone = section.m_pPalette[k];
        // An empty slot leaves its four registers as they were, but the slots after it keep their
        // places, since the register comes from k.
        if (uiBone == OV_SKIN_PALETTE_EMPTY_SLOT)
            continue;
        // Identity is the fallback for a bone number outside the skeleton or for missing matrix
        // arrays, so the slot never carries a matrix left from another draw.
        OvMatrix44 matrix = OvMatrix44::Identity;
        // The order matters: the inverse bind matrix is the left factor and the bone's world
        // matrix the right one.
        if (uiBone < uiBones && pInverseBind && pWorld)
            matrix = pInverseBind[uiBone] * pWorld[uiBone];
        // With the first register at 103, slot 0 fills 103 to 106 and slot 2 fills 111 to 114. The
        // last allowed slot, 37, ends at 254.
        StageVertexProgramParameters(OV_SKIN_PALETTE_FIRST_REGISTER + 4 * k, 4, &matrix.m[0][0]);
    }
}
