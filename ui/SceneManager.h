#pragma once
// SceneManager: the one facade through which screens reach the UI by 32-bit ids:
// scenes ("SCNE" payloads) are registered when their package links, activated
// into one arena each, shown, hidden and deactivated; objects are found, played,
// looped and sought by label. It owns the update list stepped once per UI tick
// and the default draw layer drawn once per frame.
//
// CDrawLayer: a layer's two draw lists (priority at most 300, above 300) in draw
// order, and the sizes scenes are fitted to. CSceneEntry: one registered scene.
//
// Ownership: one static instance. Scenes are owned by the manager from
// registration to unregistration; their arenas hold the objects while active.
// Thread: main thread (packages link on the main thread). Errors: by-id
// operations on unknown ids do nothing and answer false, none or 0 (an
// animation-done query answers true); a scene with a bad size or fit mode is
// refused at registration with a message.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/CToolTreeNode.h"
#include "ui/KeyFrame.h"
#include "ui/UiPackageFormat.h"

class CObjectEntry;
class UiPackage;

class CDrawLayer
{
public:
    struct List
    {
        CObjectEntry* m_pHead = nullptr;
        CObjectEntry* m_pTail = nullptr;
        uint32_t m_uiCount = 0;
    };

    // True when a is drawn before b: an object not on top before one on top,
    // then the scene raised earlier (a scene never raised counts as raised
    // first), then higher priority, then higher summed depth, then lower id.
    static bool Precedes(const CObjectEntry* a, const CObjectEntry* b);
    void Insert(uint32_t uiList, CObjectEntry* pObject);
    void Unlink(uint32_t uiList, CObjectEntry* pObject);
    // Puts the list back in draw order (insertion sort over the links).
    void Resort(uint32_t uiList);

    uint32_t m_uiLayerId = 0;
    List m_aLists[2];
    float m_fLayoutWidth = 1280.0f;
    float m_fLayoutHeight = 720.0f;
    float m_fTargetWidth = 1280.0f;
    float m_fTargetHeight = 720.0f;
    float m_fVerticalMargin = 0.0f;
};

class CStringGenerator;

class CSceneEntry : public CToolTreeNode
{
public:
    struct Root
    {
        uint32_t m_uiIdOffset;           // payload offset of the root's id
        CObjectEntry* m_pObject;
    };

    uint8_t* m_pArena = nullptr;
    uint32_t m_uiArenaSize = 0;
    UiPayload m_Payload;                 // the "SCNE" payload
    uint32_t m_uiData = 0;               // payload offset of the scene's entry
    uint32_t m_uiSceneId = 0;
    std::vector<Root> m_Roots;
    bool m_bActive = false;
    UiPackage* m_pPackage = nullptr;
    float m_fSceneWidth = 0.0f, m_fSceneHeight = 0.0f;
    float m_fFitScaleX = 1.0f, m_fFitScaleY = 1.0f;
    float m_fFitOffsetX = 0.0f, m_fFitOffsetY = 0.0f;
    float m_fClipLeft = 0.0f, m_fClipTop = 0.0f, m_fClipRight = 0.0f, m_fClipBottom = 0.0f;
    // Where the scene stands in the stack of screens: 0 until it is raised,
    // then the manager's count at its last raise (a larger one is drawn later).
    uint32_t m_uiStackOrder = 0;

    uint32_t GetRootId(size_t i) const { return m_Payload.Word(m_Roots[i].m_uiIdOffset); }
    uint32_t GetFitMode() const { return m_Payload.Word(m_uiData + 8); }
};

class SceneManager
{
public:
    static SceneManager& Get();
    virtual ~SceneManager() = default;

    // --- Scenes -------------------------------------------------------------------------
    CSceneEntry* FindScene(uint32_t uiSceneId) const;
    bool ActivateScene(uint32_t uiSceneId, bool bShow, uint32_t uiLayerId);
    void DeactivateScene(uint32_t uiSceneId);
    void ShowScene(uint32_t uiSceneId, bool bShow);
    bool EnableScene(uint32_t uiSceneId);
    // Puts the scene on top of the stack of screens: its objects are drawn
    // after those of every scene raised before it (or never), whatever their
    // priorities. A scene whose package has not linked yet takes its place
    // when it registers, so a screen stands where it opened however long its
    // package took to load.
    void RaiseScene(uint32_t uiSceneId);

    // --- Objects ------------------------------------------------------------------------
    CObjectEntry* FindObject(uint32_t uiId) const;
    bool ShowObject(uint32_t uiId, bool bRespectParent);
    bool HideObject(uint32_t uiId, bool bFlag);
    // Text and textures: a string of a scene's package; a TEXT object's live
    // source, width, string; a TXTR object's texture (from its own package or a
    // scene's). False, none or 0 when the object or scene is missing.
    const char* GetSceneString(uint32_t uiSceneId, uint32_t uiStringId) const;
    bool SetTextObjectGenerator(uint32_t uiId, CStringGenerator* pGenerator);
    int32_t MeasureTextObject(uint32_t uiId) const;
    bool SetObjectTextId(uint32_t uiId, uint32_t uiStringId);
    bool SetObjectTexture(uint32_t uiId, uint32_t uiTextureId);
    bool SetObjectTextIdFromScene(uint32_t uiId, uint32_t uiStringId, uint32_t uiSceneId);
    bool SetObjectTextureFromScene(uint32_t uiId, uint32_t uiTextureId, uint32_t uiSceneId);
    virtual bool PlayObjectLabels(uint32_t uiId, uint32_t uiStart, uint32_t uiEnd, int32_t iEase, bool bPropagate);
    virtual bool PlayObjectLabelsLooped(uint32_t uiId, uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd,
                                        int32_t iEase, int32_t iLoops, bool bPropagate);
    virtual bool IsObjectAnimationDone(uint32_t uiId) const;
    bool SeekObjectBetweenLabels(uint32_t uiId, uint32_t uiLabel1, uint32_t uiLabel2, float fT);
    KeyFrame* EditObjectRenderState(uint32_t uiId);
    // The object and its branch are drawn over every other object, whichever
    // screen is raised later (the pointer). False when the id is unknown; the
    // mark goes with the object when its scene is deactivated.
    bool KeepObjectOnTop(uint32_t uiId);

    // --- Per frame ----------------------------------------------------------------------
    // One UI tick: Update on every object of the update list, head to tail.
    void UpdateObjects();
    // Draws list 0 of the default layer (re-sorted when dirty); never list 1.
    void Draw();
    uint32_t GetTickCount() const { return m_uiTicks; }
    // Bytes of its arena the last activated scene used (equal to its size when exact).
    uint32_t GetLastArenaUse() const { return m_uiLastArenaUse; }

    // --- Chunk handler ------------------------------------------------------------------
    void RegisterScenes(const UiPayload& payload, UiPackage* pPackage);
    void UnregisterScenes(const UiPayload& payload);

    // --- Update list and layers (the object store's) ------------------------------------
    void AppendToUpdateList(CObjectEntry* pObject);
    void UnlinkFromUpdateList(CObjectEntry* pObject);
    CObjectEntry* GetUpdateHead() const { return m_pUpdateHead; }
    CDrawLayer& GetDefaultLayer() { return m_DefaultLayer; }
    // The layer of an id: 0 is the default layer; no other layer exists.
    CDrawLayer* FindLayer(uint32_t uiLayerId);
    uint32_t GetCurrentLayerId() const { return m_uiCurrentLayerId; }

    void ActivateSceneObjects(CSceneEntry& rScene);
    void ShowSceneRoots(CSceneEntry& rScene, bool bShow);
    void DeactivateSceneObjects(CSceneEntry& rScene);
    void FitSceneToLayer(CSceneEntry& rScene);

    bool m_bDrawOff = false;

private:
    CToolTreeNode* m_pScenes = nullptr;
    CObjectEntry* m_pUpdateHead = nullptr;
    CObjectEntry* m_pUpdateTail = nullptr;
    CDrawLayer m_DefaultLayer;
    uint32_t m_uiCurrentLayerId = 0;
    uint32_t m_uiTicks = 0;
    uint32_t m_uiRaises = 0;   // raises so far: the last raised scene's stack order
    std::map<uint32_t, uint32_t> m_StackOrders;   // scene id to its stack order, for every raised id
    uint32_t m_uiLastArenaUse = 0;
};

// Checks a "SCNE" payload: the scenes and each scene's root-id array.
bool CheckScenePayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset);

// The scene entry a tree node is (scene tree nodes are CSceneEntry).
inline CSceneEntry* AsSceneEntry(CToolTreeNode* pNode)
{
    return static_cast<CSceneEntry*>(pNode);
}
