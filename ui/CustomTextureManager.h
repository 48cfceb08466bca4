#pragma once
// Custom textures: the images a UI package carries in its "PTEX" chunks, made
// into engine textures named "Vela Tool" when the package links, and the texture
// references that texture objects and text find by 32-bit id.
//
// CustomTextureTable: (id, entry) pairs sorted by unsigned id, each id once; the
// item array grows and shrinks by the grow step (1024 pairs) and is freed when
// the last pair goes. It does not own the entries: its owner destroys them.
// CustomTextureManager: one per package (and behind it a CustomTextureStore):
// the package's table, the images in filing order and the ".gpu" address kept
// while the package links. The tool manager's global table is searched after a
// package's own by FindTexture.
//
// Ownership: the store owns its entries and images; each holds one counted
// reference to its texture node. Textures are made through the installed texture
// creation interface (the texture manager, or a test's recording double).
// Thread: Register and Unregister run while a package links or is freed, on the
// main thread with ChunkHandlerLock held; FindTexture on the main thread.
// Errors: Register trusts a payload CheckPtexPayload accepted; a texture that
// cannot be made leaves a null texture and entries of size 0; a duplicate id is
// dropped silently (the first one filed stays).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/UiPackageFormat.h"

class OvNodeBase;

struct CustomTextureEntry
{
    OvNodeBase* m_pTexture = nullptr;   // counted; null when the texture could not be made
    uint32_t m_uiId = 0;
    float m_afCornerUV[8] = {};         // u, v of the top-left, top-right, bottom-right, bottom-left corners
    uint32_t m_uiWidth = 0;             // texels
    uint32_t m_uiHeight = 0;
};

struct CustomTextureImage
{
    OvNodeBase* m_pTexture = nullptr;   // counted
    uint32_t m_uiWidth = 0;             // from the DDS header
    uint32_t m_uiHeight = 0;
    std::vector<uint8_t> m_Expanded;    // 24-bit pixels widened to the 4 bytes a texel takes
};

class CustomTextureTable
{
public:
    struct Item
    {
        uint32_t m_uiId;
        CustomTextureEntry* m_pEntry;
    };

    CustomTextureTable() = default;
    ~CustomTextureTable();
    CustomTextureTable(const CustomTextureTable&) = delete;
    CustomTextureTable& operator=(const CustomTextureTable&) = delete;

    CustomTextureEntry* Find(uint32_t uiId) const;
    // False (nothing changes) when the id is filed already.
    bool Insert(uint32_t uiId, CustomTextureEntry* pEntry);
    // False when the id is not filed.
    bool Remove(uint32_t uiId);
    // Frees the item array; the entries are the caller's.
    void Clear();

    Item* m_pItems = nullptr;
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiGrowStep = 1024;
    uint32_t m_bClosed = 0;   // the tool manager's global table is closed at shutdown

private:
    // Index of the id by interval halving, or -1.
    int64_t IndexOf(uint32_t uiId) const;
    void Resize(uint32_t uiCapacity);
};

struct CustomTextureStore
{
    CustomTextureTable m_Table;
    std::vector<std::unique_ptr<CustomTextureImage>> m_Images;
    const void* m_pGpuData = nullptr;   // kept while the package links, never read
};

class CustomTextureManager
{
public:
    CustomTextureManager();
    virtual ~CustomTextureManager();
    CustomTextureManager(const CustomTextureManager&) = delete;
    CustomTextureManager& operator=(const CustomTextureManager&) = delete;

    // Makes the chunk's images and files its references.
    virtual void Register(const UiPayload& payload);
    // Drops the chunk's references; the images stay until the store goes.
    virtual void Unregister(const UiPayload& payload);
    // This store's entry, else the tool manager's global one, else null.
    virtual CustomTextureEntry* FindTexture(uint32_t uiId) const;
    virtual void SetGpuData(const void* pBuffer, const char* pcPath, uint32_t uiSize);
    // Releases every entry and image (what destroying the store does); the store stays usable.
    void ReleaseAll();

    const CustomTextureStore& GetStore() const { return *m_pStore; }

private:
    std::unique_ptr<CustomTextureStore> m_pStore;
};

// The format word and the texture resource flag of a DDS pixel format.
struct UiTextureFormat
{
    uint32_t m_uiFormatWord;
    uint32_t m_uiResourceFlag;
};
UiTextureFormat ChooseCustomTextureFormat(const uint8_t* pDdsImage);

// Checks a PTEX payload whole; false with the reason and the payload offset.
bool CheckPtexPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset);

// Installs the "PTEX" handler unless the key has one.
void RegisterCustomTextureHandler();
