#pragma once
// OvDefFileNode: the root of a loaded definition image. It is an ordinary
// definition made from the image's root record (runtime/OvDefImageFormat.h) and
// owns what the image brought: the image block (its chunk headers' texts,
// attribute chunks and animation records live there), the chunk headers made
// from their records, the definitions built or reused from them (counted), and
// the window and scene instances made at load (counted). Its OnLoaded builds the
// definitions: chunk headers in list order, their data blocks as the
// definitions' resources, then the definition tree.
//
// Ownership: the file manager lists the root (AddDefNode; no reference); whoever
// requested the image holds the returned reference. The last release destroys it
// through the node base; DeleteRuntimeData unregisters the definitions, takes
// definitions and instances out of their trees and lets them go, and the image
// block goes back to the file manager exactly once (OvReleaseNodeImageBlock).
// Definitions that outlive the root keep nothing that points into its block or
// at its chunk headers.
// Thread: main thread (it makes and links nodes). Collecting and FindInstance
// read the arrays without a lock, like every main-thread list.
// Errors: nothing is reported here; a header whose class cannot be bound is
// skipped, a data block whose class cannot be bound is dropped (OvDefImage checks
// and refuses bad images before a root is made).
#include <cstdint>
#include <vector>

#include "core/OvClassId.h"
#include "core/OvDefNode.h"
#include "core/OvPtrArray.h"

class OvChunkHeaderBase;
class OvDefImage;
class OvFile;
class OvFileManagerBase;
class OvSgNode;
struct OvDefImageRequest;

// What the loader needs of a window instance: taking a scene instance made from an
// image. Window instance classes derive from it as well as from their node class.
class OvSceneWindowInterface
{
public:
    virtual ~OvSceneWindowInterface() = default;
    // The window takes the scene (and its own reference on it).
    virtual void AddScene(OvSgNode* pScene) = 0;
};

// What the loader needs of the texture manager (the manager of texture classes).
class OvTextureDuplicateInterface
{
public:
    virtual ~OvTextureDuplicateInterface() = default;
    // An already loaded texture equal to pTexture, or null; no reference is handed over.
    virtual OvNodeBase* FindDuplicateTexture(OvNodeBase* pTexture) = 0;
};

// The list the collecting operations fill: a plain growable array. When full its
// capacity becomes 4 if it was 0, else grows by half; the count rises by an atomic
// add. Every entry holds a reference; Empty releases them and frees the storage.
struct OvCollectedNodes
{
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    OvNodeBase** m_ppItems = nullptr;

    // Takes a reference on pNode and appends it; false (nothing taken) when the
    // storage cannot grow.
    bool Append(OvNodeBase* pNode);
    void Empty();
    OvNodeBase* Get(uint32_t i) const { return i < m_uiCount ? m_ppItems[i] : nullptr; }
};

// Window and scene definitions, which a load with request bit 0x2 instantiates.
inline constexpr OvClassId OV_WINDOW_DEF_CLASS_ID = OvMakeClassId("OWDN");
inline constexpr OvClassId OV_SCENE_DEF_CLASS_ID = OvMakeClassId("OSDN");

class OvDefFileNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefFileNode)

public:
    OvDefFileNode();
    // Releases instances, definitions and the node reference, deletes the chunk
    // headers and gives the image block back if nothing did before.
    ~OvDefFileNode() override;

    // --- Node operations replaced here ---------------------------------------------
    // Icons "Icons/OvFileNode.bmp", editor flag B cleared; declares no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Names the root although it lies in an image: FromFile is cleared for the node
    // base's SetName and restored afterwards. The name is the root's own copy.
    void SetName(const char* pcName) override;
    // Unregisters the definitions, drops the name, runs the definition's part, then
    // takes every instance (last to first) and every definition (first to last)
    // out of its tree, frees its attribute chunks, releases it and empties the
    // arrays; finally the chunk headers go.
    void DeleteRuntimeData() override;
    // Builds the image's definitions (only while OvDefImage::Build runs it):
    // holds the image's own file again in the first attached-object field, reads
    // every chunk header in list order, closes the file, joins the file manager's
    // definition list and links the definition tree. Returns 1.
    int OnLoaded() override;

    // --- Operations added here -----------------------------------------------------------
    // A counted reference to pNode when it is one of the image's instances, else null.
    virtual OvNodeBase* FindInstance(OvNodeBase* pNode);
    // Appends every definition, then every instance, whose class carries the class
    // id (each with a reference); answers the list's count.
    virtual uint32_t CollectNodesByClassId(OvCollectedNodes* pList, OvClassId cClassId);
    // The same for the definitions only.
    virtual uint32_t CollectDefinitionsByClassId(OvCollectedNodes* pList, OvClassId cClassId);

    // --- Loading (OvDefImage::Build) -------------------------------------------------------
    // Takes the root's stored words from the image block and the block itself, and
    // the image whose chunks OnLoaded will read (until FinishLoading).
    void BeginLoading(OvDefImage* pImage, uint8_t* pBlock);
    void FinishLoading() { m_pLoadingImage = nullptr; }
    // Request bit 0x2: instances of the top-level windows and of the scenes (see the .cpp).
    void MakeInstances(const OvDefImageRequest& request);

    // --- Queries ------------------------------------------------------------------------------
    uint32_t GetChunkHeaderCount() const { return m_uiChunkHeaderCount; }
    // The header made from the image's header number uiIndex (list order); null for
    // one that could not be bound and past the list. Data objects use it while the
    // root is the current image to reach the definitions of the same image.
    OvChunkHeaderBase* GetChunkHeader(uint32_t uiIndex) const;
    OvChunkHeaderBase* GetFirstChunkHeader() const { return m_pFirstChunkHeader; }
    uint32_t GetLoadFlags() const { return m_uiLoadFlags; }
    uint32_t GetImageVersion() const { return m_uiImageVersion; }
    uint32_t GetDefinitionCount() const { return m_Definitions.GetCount(); }
    OvDefNode* GetDefinitionAt(uint32_t i) const { return static_cast<OvDefNode*>(m_Definitions.Get(i)); }
    uint32_t GetImageInstanceCount() const { return m_ImageInstances.GetCount(); }
    OvSgNode* GetImageInstanceAt(uint32_t i) const { return static_cast<OvSgNode*>(m_ImageInstances.Get(i)); }
    // The file manager that loaded the root (no reference).
    OvFileManagerBase* GetFileManager() const { return m_pFileManager; }
    // The file held while the data blocks load (OnLoaded), else null.
    OvFile* GetOpenImageFile() const;

    // --- Fields, in the engine's order ------------------------------------------------------
    uint64_t m_auiStoredSlots[3] = {};     // stored data, not read by the engine
    char m_acText[24] = {};                // stored data, not read by the engine
    OvNodeBase* m_pNodeReference = nullptr;   // counted; released by the destructor
    uint32_t m_uiChunkHeaderCount = 0;
    OvChunkHeaderBase* m_pFirstChunkHeader = nullptr;  // the headers that could be bound, in list order
    uint32_t m_uiLoadFlags = 0;            // stored flags with the request flags ORed in
    uint32_t m_uiWord284 = 0;              // not read by the engine
    OvPtrArray m_Definitions;              // OvDefNode*, counted, grow step 1
    OvPtrArray m_ImageInstances;           // OvSgNode*, counted, grow step 1

private:
    void ReadChunk(uint32_t uiIndex, OvFile* pImageFile);
    void LoadDataBlock(uint32_t uiIndex, OvChunkHeaderBase* pHeader, OvFile* pImageFile);
    void LinkDefinitionTree();
    void CollectInstanceTree(OvSgNode* pInstance);
    void AppendDefinition(OvDefNode* pDef);  // takes no reference: the caller hands one over
    void ReleaseArray(OvPtrArray& rArray, bool bLastToFirst);
    void DeleteChunkHeaders();

    std::vector<OvChunkHeaderBase*> m_Headers;   // owned; by list index, null where not bound
    OvFileManagerBase* m_pFileManager = nullptr;
    OvDefImage* m_pLoadingImage = nullptr;       // only during Build
    uint32_t m_uiImageVersion = 0;
};
