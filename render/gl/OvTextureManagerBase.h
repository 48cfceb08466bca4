#pragma once
// OvTextureManagerBase: the platform-independent texture manager. It lists the
// texture definitions, creates textures at run time (plain ones and render
// targets), shares identical loaded resources, owns the two built-in 16 x 16
// textures "OvT_NULL_WHITE" and "OvT_NULL_BLACK", keeps per texture unit the
// definition the material layer bound last and the resource bound last, and the
// last sampler flags and mip-map bias applied to each unit.
//
// Code below render/gl (platform, render) reaches texture creation and the
// texture queries through OvTextureCreateInterface: the manager's adapter
// (m_CreateInterface) is installed by Open and taken out by Close.
//
// Ownership: the class record owns the manager singleton (OvTextureManager). The
// built-in definitions are held by one reference each; the per-unit words hold
// none. Thread: main thread; FindDuplicateTexture walks the definition list under
// the manager's spin lock. Errors: creation answers null when the resource cannot
// make its runtime data.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvRGBA.h"
#include "core/OvString.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvTextureCreateInterface.h"

class OvDefTextureNode;
class OvResTexture;
class OvResTextureBase;

inline constexpr uint32_t OV_TEXTURE_UNITS = 8;
inline constexpr uint32_t OV_BUILT_IN_TEXTURE_BYTES = 1024;   // 16 x 16 texels, 4 bytes each

class OvTextureManagerBase;

// The texture manager as the lower layers see it. CreateTexture forwards to
// OvTextureManagerBase::CreateTexture (format word and level count as given);
// pixels it is handed are copied into the new resource, since a caller below
// render/gl cannot know that the resource reads them again when its OpenGL
// texture is made on first use. An existing resource (pExisting) is filled
// instead, and then reads the caller's pixels as the manager's own creation does.
// The queries accept a texture definition or its resource.
class OvTextureCreateAdapter final : public OvTextureCreateInterface
{
public:
    explicit OvTextureCreateAdapter(OvTextureManagerBase& rManager) : m_rManager(rManager) {}
    OvNodeBase* CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormatWord,
                              uint32_t uiLevelCount, const void* pPixels, OvNodeBase* pExisting) override;
    int HasRuntimeData(OvNodeBase* pTexture) override;
    int WasUsedRecently(OvNodeBase* pTexture) override;
    OvVector4 GetTexelOffset(OvNodeBase* pTexture) override;

private:
    OvTextureManagerBase& m_rManager;
};

class OvTextureManagerBase : public OvManagerBase, public OvTextureDuplicateInterface
{
public:
    // "OvTextureManagerBase", 'OVRT', no factory.
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    OvTextureManagerBase();
    // Releases the built-in textures if still held.
    ~OvTextureManagerBase() override;

    // "m_uiTextureQualityBias" (not saved) and "GlobalMipMapBias"; category "Gfx".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The two built-in textures; answers 1.
    int CreateRuntimeData() override;
    // Releases the built-ins, resets the texture stages, then the manager's part.
    void DeleteRuntimeData() override;
    // Joins the application's end-of-frame list; sets the editor icon; installs
    // the texture-creation interface; answers 1.
    int Open() override;
    // Resets the texture stages; takes the interface out; the singleton pointer
    // becomes null.
    void Close() override;

    // --- Texture operations ------------------------------------------------------------
    // A new plain definition (with a new empty resource when bWithResource is 1),
    // in front of the definition list, with one reference for the caller.
    virtual OvDefTextureNode* CreateEmptyTexture(int bWithResource);
    // A new definition (a render target when the format word has 0x2000) holding
    // the given or a new resource with that size, format, level count (low 4 bits)
    // and pixel data (copied: the caller's buffer may go at once); in front of
    // the list, one reference for the caller. Null
    // when the resource's runtime data cannot be made (the resource is destroyed).
    virtual OvDefTextureNode* CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormat,
                                            uint32_t uiLevelCount, const void* pData, OvResTexture* pResource);
    // Clears the current material state and, for units 0-7, both per-unit words,
    // unbinding each unit.
    virtual void ResetTextureStages();
    // Another listed resource with the same data size and identity key, not the
    // given one and not delete-pending; one reference for the caller; or null.
    virtual OvResTextureBase* FindDuplicateTexture(OvResTextureBase* pResource);
    // The loader's form: the same search; no reference is handed over.
    OvNodeBase* FindDuplicateTexture(OvNodeBase* pTexture) override;

    OvDefTextureNode* GetNullWhite() const { return m_pNullWhite; }
    OvTextureCreateInterface* GetCreateInterface() { return &m_CreateInterface; }
    OvDefTextureNode* GetNullBlack() const { return m_pNullBlack; }

    // --- Fields ------------------------------------------------------------------------
    float GlobalMipMapBias = 0.0f;
    OvDefTextureNode* m_apUnitDefinition[OV_TEXTURE_UNITS] = {};   // set by the material layer; no reference
    OvResTextureBase* m_apUnitResource[OV_TEXTURE_UNITS] = {};     // bound last; no reference
    uint32_t m_auiUnitSamplerFlags[OV_TEXTURE_UNITS];               // last applied, 330 at start
    float m_afUnitMipMapBias[OV_TEXTURE_UNITS] = {};                // last applied
    OvDefTextureNode* m_pNullWhite = nullptr;                       // counted
    OvDefTextureNode* m_pNullBlack = nullptr;                       // counted
    OvRGBA m_aNullWhitePixels[OV_BUILT_IN_TEXTURE_BYTES / 4];
    OvRGBA m_aNullBlackPixels[OV_BUILT_IN_TEXTURE_BYTES / 4];
    uint32_t m_uiTextureQualityBias = 0;

private:
    OvTextureCreateAdapter m_CreateInterface{*this};
};

// The format's name ("OvTF_ARGB8888", "Unknown" for ids without one), then
// ":Compressed" for 0x400 and ":Linear" for 0x20000000. For the texture browser.
OvString TextureFormatName(const OvResTextureBase* pResource);
