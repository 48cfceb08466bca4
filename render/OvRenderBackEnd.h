#pragma once
// OvRenderBackEnd: every call the display-list executor makes outward while it
// draws a window's passes: packet draws with their material, node Draws, the
// entity mesh draws and geometry uploads (OvResEntity forwards to them), the
// polygon offset, the blit manager's operations, the shadow and effects
// managers' texture begin/end/clear calls, the post-process target pool, the
// texture manager's bound-texture reset and the trace hook.
//
// Who implements what: render/ calls it (OvWindowDisplayLists). The OpenGL
// back-end (render/gl) implements it and installs itself with
// OvSetRenderBackEnd; the managers of render/light and render/post are reached
// through it until they land. Tests install a recorder
// (tests/render/OvRenderTestBackEnd.h). With nothing installed,
// OvGetRenderBackEnd answers a null back-end that draws no packets, calls the
// nodes' Draw and answers "none" to every query.
//
// Ownership: the installed object is not owned by the slot. Textures and targets
// are handed over without references. Thread: main thread. Errors: none.
#include <cstdint>

struct OvDisplayListEntry;
struct OvEntitySection;
class OvNodeBase;
class OvResEntity;

class OvRenderBackEnd
{
public:
    virtual ~OvRenderBackEnd() = default;

    // --- Drawing ---------------------------------------------------------------
    // An entry's packet: pEntry->m_pPacket is a section of pEntry->m_pResource;
    // pMaterial is the drawn window's forced material when set, else the entry's
    // material (the executor's choice; the GL back-end draws the section through
    // OvResEntity::Draw, which makes the same choice itself).
    virtual void DrawPacket(OvDisplayListEntry* pEntry, OvNodeBase* pMaterial) = 0;

    // --- Entity geometry (what OvResEntity forwards) ------------------------------
    // Draws one section of the resource for the entry. Here (no geometry): counts
    // the section's packets whose primitive kind names a drawing mode into the
    // resource's m_uiDrawCount.
    virtual void DrawEntitySection(OvResEntity* pResource, OvEntitySection* pSection, OvDisplayListEntry* pEntry);
    // The per-packet loop of a section with one override material. Here: as
    // DrawEntitySection.
    virtual void DrawEntitySectionWithMaterial(OvResEntity* pResource, OvEntitySection* pSection,
                                               OvDisplayListEntry* pEntry, OvNodeBase* pMaterial);
    // Makes the resource's vertex and index buffers when missing and sends the
    // vertices and indices again. Nothing here.
    virtual void UploadEntityGeometry(OvResEntity* pResource) {}
    // The resource is going away: its buffer names are deleted. Nothing here.
    virtual void ReleaseEntityGeometry(OvResEntity* pResource) {}

    // The node's Draw (slot 39) with the entry (null for the glow node's call).
    virtual void DrawNode(OvNodeBase* pNode, OvDisplayListEntry* pEntry);
    // GL_POLYGON_OFFSET_FILL on or off, and glPolygonOffset(factor, units).
    virtual void EnablePolygonOffsetFill(int bEnable) = 0;
    virtual void SetPolygonOffset(float fFactor, float fUnits) = 0;

    // --- Blit manager ------------------------------------------------------------
    // Smooths pTexture through the scratch target with uiPasses passes.
    virtual void SmoothTexture(OvNodeBase* pTexture, OvNodeBase* pScratchTarget, uint32_t uiPasses) = 0;
    // Colour write mask none, then all four channels (slot 126).
    virtual void ResetColourMask() = 0;
    // Copies the current picture into the texture (slot 113 with 0).
    virtual void CopyScreenToTexture(OvNodeBase* pTexture) = 0;
    // Fills the masked channels (bit 0 red .. bit 3 alpha) of the texture with the
    // colour 0xAARRGGBB (slot 110).
    virtual void FillTextureChannels(OvNodeBase* pTexture, uint32_t uiChannelMask, uint32_t uiColour) = 0;

    // --- Shadow manager -----------------------------------------------------------
    virtual void StartProjectedShadows(uint32_t uiTexture) = 0;
    virtual void EndProjectedShadows(uint32_t uiTexture) = 0;
    // The cascaded shadow map and projected-shadow texture i, with their widths and
    // formats; null when absent.
    virtual OvNodeBase* GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat) = 0;
    virtual OvNodeBase* GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth) = 0;

    // --- Effects manager --------------------------------------------------------------
    virtual void BeginGlowTexture() = 0;
    virtual void EndGlowTexture() = 0;
    virtual void BeginBloomTexture() = 0;
    virtual void EndBloomTexture() = 0;
    virtual void BeginAccumulateTexture() = 0;
    virtual void EndAccumulateTexture() = 0;
    virtual void ClearAccumulateTexture() = 0;
    // OvSgGlow::CompositeGlowTexture of the effects manager's glow node.
    virtual void CompositeGlowTexture(OvNodeBase* pGlowNode) = 0;

    // --- Post-process target pool and textures ---------------------------------------
    // GetScreenMultipleRenderTarget (category, width, height, format); may be null.
    virtual OvNodeBase* GetScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t uiHeight,
                                        uint32_t uiFormat) = 0;
    // 1 when the pool already holds a target of the category for that width (asks
    // nothing to be made).
    virtual int HasPooledScreenTarget(uint32_t uiCategory, uint32_t uiWidth) = 0;
    // OvResTextureBase::WasUsedRecently: used this clock frame or the previous.
    virtual int WasUsedRecently(OvNodeBase* pTexture) = 0;
    // Texture manager slot 112: forget the cached bound textures.
    virtual void ResetBoundTextures() = 0;

    // --- Trace hook (does nothing in this configuration) ---------------------------
    virtual void Trace(int iLevel, const char* pcFormat, const char* pcText) {}
};

// The installed back-end, or the null back-end when none is installed.
OvRenderBackEnd* OvGetRenderBackEnd();
void OvSetRenderBackEnd(OvRenderBackEnd* pBackEnd);
