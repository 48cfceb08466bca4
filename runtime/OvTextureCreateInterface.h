#pragma once
// OvTextureCreateInterface: what code below the texture manager (render/gl)
// asks of it: making a texture from pixels (texture manager slot 111) and three
// questions about a texture node (its run-time data, whether it was drawn with
// in this clock frame or the previous one, its texel offset).
//
// Who implements what: the texture manager (render/gl) implements the interface
// and installs it with OvSetTextureCreateInterface when it opens (null when it
// closes); tests without one install a test double.
//
// Ownership: the slot does not own the installed object. CreateTexture hands
// one reference to the caller. Thread: main thread. Errors: CreateTexture
// answers null when nothing could be made; nothing is reported here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvVector4.h"

class OvNodeBase;

class OvTextureCreateInterface
{
public:
    virtual ~OvTextureCreateInterface() = default;

    // A texture definition named pcName of the size, format word (format id in
    // bits 0-4 and the flags: 0x2000 render target, 0x8000 cube map, ...) and
    // mip-level count, filled from pPixels (null: left empty; the texture keeps
    // its own copy, so the caller may free them at once), added to the texture
    // manager; pExisting (or null) is a texture resource to fill instead of
    // making one (it then reads pPixels when its OpenGL texture is made, so they
    // must outlive it). One reference for the caller; null when nothing could be
    // made.
    virtual OvNodeBase* CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormatWord,
                                      uint32_t uiLevelCount, const void* pPixels, OvNodeBase* pExisting) = 0;
    // 1 when the texture has its run-time data (a resource) behind it.
    virtual int HasRuntimeData(OvNodeBase* pTexture) = 0;
    // 1 when the texture's last-use stamp is the clock's current or previous frame.
    virtual int WasUsedRecently(OvNodeBase* pTexture) = 0;
    // The four-float sample offset of the texture (zero on this platform).
    virtual OvVector4 GetTexelOffset(OvNodeBase* pTexture) = 0;
};

// The installed texture manager, or null.
OvTextureCreateInterface* OvGetTextureCreateInterface();
void OvSetTextureCreateInterface(OvTextureCreateInterface* pInterface);
