#pragma once
// OvNodeBase: the base of everything in the engine that has a name and a
// reference count: definitions, instances, managers, resources, the application.
//
// A node is an ordinary C++ object. Its fields mirror the stored node record of
// definition images (core/OvNodeBaseRecord.h), but a node is never cast from
// image bytes: the loader makes it from the stored record.
//
// Ownership and lifetime: intrusively reference counted. A node starts at count
// 0; whoever keeps it beyond the current call adds a reference (AddRef) and drops
// it with OvNodeBase::Release. When the count reaches exactly 0 the last-release
// path hands the node to the application's DeferDelete, which destroys it (Destroy)
// at the end of the following frame. Static nodes (class prototypes and manager
// singletons) are never destroyed by the last-release path. A node that lies in a
// loaded image (Bnf_FromFile) does not own its name and tag texts.
// Thread: created, changed and destroyed on the main thread; reference counts may
// change from any thread (atomic adds).
// Errors: nothing is reported; bad names become no name, a count driven below 0
// never destroys.
#include <atomic>
#include <cstdint>

#include "core/OvClassId.h"
#include "core/OvDummyBaseClass.h"

class OV_RTTI;
class OvAttribute;
class OvMenu;
class OvMessage;
class OvString;
class OvThreadBase;
struct OvAttributeChunk;
struct OvClassHeader;

// Base flags (m_uiBaseFlags). Names in quotes in the comments are the editor's.
inline constexpr uint32_t Bnf_Enabled = 0x00000001u;            // "m_Enabled": updates, renders, triggers
inline constexpr uint32_t Bnf_FromFile = 0x00000002u;           // "FromFile": lies in a loaded image
inline constexpr uint32_t Bnf_ActiveDebugRender = 0x00000040u;  // "m_ActiveDebugRender"
inline constexpr uint32_t Bnf_ActiveRender = 0x00000080u;       // "m_ActiveRender"
inline constexpr uint32_t Bnf_ActiveUpdate = 0x00000100u;       // "m_ActiveUpdate"
inline constexpr uint32_t Bnf_Visible = 0x00000200u;            // part of the render mask
inline constexpr uint32_t Bnf_VisibleOnce = 0x00001000u;        // visible for one render only
inline constexpr uint32_t Bnf_Constructed = 0x00080000u;        // set at construction; nothing reads it
inline constexpr uint32_t Bnf_Serialise = 0x00800000u;          // "Seralise"
inline constexpr uint32_t Bnf_AutoInstance = 0x01000000u;       // "AutoInstance"
inline constexpr uint32_t Bnf_Paused = 0x10000000u;             // "m_Paused": local time stands still
inline constexpr uint32_t Bnf_ResetPending = 0x40000000u;       // set by Reset, cleared by the next update
inline constexpr uint32_t Bnf_CreationFromFile = 0x80000000u;   // "CreationFromFile"
inline constexpr uint32_t Bnf_BaseDefault = 0x40080381u;        // constructor value
inline constexpr uint32_t Bnf_TriggerMask = Bnf_Enabled | Bnf_ActiveRender | Bnf_ActiveUpdate;  // 0x181

// Extension flags (m_uiExtFlags).
inline constexpr uint32_t Bnf_ExtDefault = 0x0000001Fu;         // constructor value; no meaning here
inline constexpr uint32_t Bnf_Flushing = 0x00000040u;           // set just before the flush destroys it
inline constexpr uint32_t Bnf_CustomRenderVisit = 0x00000200u;
inline constexpr uint32_t Bnf_AsyncOutOfService = 0x00000400u;  // belongs to an image under load
inline constexpr uint32_t Bnf_DeletePending = 0x00000800u;      // waits in the deferred-deletion list
inline constexpr uint32_t Bnf_LoadedRoot = 0x00004000u;         // root of an image loaded with flag 0x8
inline constexpr uint32_t Bnf_DisableUpdate = 0x00100000u;      // "m_DisableUpdate"
inline constexpr uint32_t Bnf_DisableRender = 0x00200000u;      // "m_DisableRender"
inline constexpr uint32_t Bnf_NoManagerReset = 0x00400000u;
inline constexpr uint32_t Bnf_SerialiseExt = 0x00800000u;       // "SeraliseExt"
inline constexpr uint32_t Bnf_UpdateScope = 0x01000000u;
inline constexpr uint32_t Bnf_Managed = 0x02000000u;            // in its manager's node list
inline constexpr uint32_t Bnf_TransformNode = 0x04000000u;
inline constexpr uint32_t Bnf_WorldChangedLastFrame = 0x08000000u;
inline constexpr uint32_t Bnf_WorldChanged = 0x10000000u;
inline constexpr uint32_t Bnf_Singleton = 0x20000000u;          // set on manager singletons
inline constexpr uint32_t Bnf_Static = 0x40000000u;             // never destroyed by the last release
// Extension bits that say where a node stands in its own life (listed, queued for
// deletion, static): the engine's alone; no stored word or file value sets them.
inline constexpr uint32_t Bnf_LifeStateExt = Bnf_Managed | Bnf_DeletePending | Bnf_Flushing | Bnf_Static | Bnf_Singleton;

// Message kinds and command ids that the node base handles.
inline constexpr uint16_t OV_MSG_KIND_SET_BASE_FLAGS = 2;
inline constexpr uint16_t OV_MSG_KIND_CLEAR_BASE_FLAGS = 3;
inline constexpr uint16_t OV_MSG_KIND_COMMAND = 4;
inline constexpr uint16_t OV_CMD_PREVIEW = 2;
inline constexpr uint16_t OV_CMD_STOP = 3;
inline constexpr uint16_t OV_CMD_TRIGGER = 9;
inline constexpr uint16_t OV_CMD_STOP_TRIGGER = 10;
inline constexpr uint16_t OV_CMD_RESET = 19;
inline constexpr uint16_t OV_CMD_SYNC_FROM_DEFINITION = 23;

// Size of the buffer that GetDescriptionText fills.
inline constexpr int OV_DESCRIPTION_TEXT_SIZE = 1024;

class OvNodeBase : public OvDummyBaseClass
{
public:
    // The node base's class record: "OvNodeBase", 'OCNB', 96 bytes, no parent.
    static OV_RTTI s_Rtti;

    OvNodeBase();
    ~OvNodeBase() override;

    // --- Operations, with the node base's defaults ---------------------------
    // Declares the node base's attributes into its class root. A class root holds
    // only the attributes its own class declares: a class whose parent declares
    // attributes replaces this operation, with an empty one when it has none
    // (the node base's own version declares only for the node base's record).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override;
    OvNodeBase* GetThis() override { return this; }
    void SetName(const char* pcName) override;
    void DeleteRuntimeData() override;

    // Class-record accessors; every class with a record replaces GetClassRtti and
    // GetRtti (OV_DECLARE_NODE_CLASS). The others read through GetRtti.
    virtual OV_RTTI* GetClassRtti() const;
    virtual OV_RTTI* GetRtti() const;
    // The class's manager singleton, read through the record's manager slot; null
    // when the record has none or the slot is still empty.
    virtual OvNodeBase* GetManager() const;
    virtual int32_t GetClassFlagA() const;
    virtual int32_t GetClassFlagB() const;

    virtual void PollState() {}
    virtual OvDummyBaseClass* GetAttachedObject2() const { return m_pAttachedObject2; }
    virtual int QueryCapabilityA() const { return 1; }
    virtual int QueryCapabilityB() const { return 1; }
    virtual int QueryCapabilityC() const { return 0; }
    virtual int QueryCapabilityD() const { return 0; }
    // Pointer fixing of loaded objects happens on the stored record before the
    // node is made, so a node made in memory has nothing to fix.
    virtual int RelocatePointers() { return 1; }
    virtual int RemoveFromTree(int bRecursive, int bNotify) { return 0; }
    // Copies class id, version, operation source and object size from the
    // class record into the class header; returns 1.
    virtual int CreateRuntimeData();
    virtual void WriteAttributes(OvAttribute* pTree, int bStateOnly);
    virtual void ReadAttributes(OvAttribute* pTree);
    virtual int QueryCapabilityE() const { return 1; }
    virtual int QueryCapabilityF() const { return 1; }
    virtual int OnLoaded() { return 1; }
    virtual void SetId(uint32_t uiId) { m_uiId = uiId; }
    virtual void SetTag(const char* pcTag);
    virtual void SyncFromDefinition() {}
    virtual int Reset(OvMessage* pMessage);
    virtual void PostReset() {}
    virtual int CaptureResetFlags() { return 1; }
    virtual int CaptureResetData() { return 1; }
    virtual int CaptureResetState();
    virtual void DebugRender() { m_uiBaseFlags &= ~Bnf_ActiveDebugRender; }
    virtual OvString GetDescription();
    // Copies at most 1023 characters of GetDescription into pcBuffer (1024 bytes)
    // and returns 1; returns 0 and leaves the buffer alone for an empty description.
    virtual int GetDescriptionText(char* pcBuffer);
    virtual void Render() { m_uiExtFlags |= Bnf_DisableRender; }
    virtual void Draw(void* pDisplayListEntry) {}
    virtual void OnSceneUpdate() {}
    virtual void Update() { m_uiExtFlags |= Bnf_DisableUpdate; }
    // Run by the window manager after the frame's post-update phase for each time
    // the node appended itself to its late-update list during the update.
    virtual void LateUpdate() {}
    // A key the debug overlay forwards to the selected node (code 40: Return, or the
    // game pad's button); nodes that do not use it ignore it.
    virtual void OnEditorKey(int32_t iKey) {}
    virtual void PostResetUpdate() {}
    virtual void PreUpdateHook(OvNodeBase* pNode) {}
    virtual void PostUpdateHook(OvNodeBase* pNode) {}
    virtual void PreRenderHook(OvNodeBase* pNode) {}
    virtual void PostRenderHook(OvNodeBase* pNode) {}
    virtual void ReservedNodeHook1() {}
    virtual void OnDisplayPass(int iValue, int iIndex) {}
    virtual void ForgetName() { m_pcName = nullptr; }
    virtual void ForgetTag() { m_pcTag = nullptr; }
    virtual void UpdateWorldMatrix() {}
    virtual void AgeWorldMatrixFlags()
    {
        m_uiExtFlags = ((m_uiExtFlags >> 1) & Bnf_WorldChangedLastFrame) | (m_uiExtFlags & 0xE7FFFFFFu);
    }
    virtual void TouchResources() {}
    virtual void PostTransformUpdate() {}
    virtual void CommitWorldMatrix() {}
    virtual void PrepareEditorAttributes() {}
    virtual void OnAttributesChanged(int iReason) {}
    virtual void HandleEditorCommand(int iCommand) {}
    virtual void ReservedNodeHook2() {}
    virtual void NotifyAttributesChanged(OvNodeBase* pNode);
    virtual void OnAttributeEdited(OvAttribute* pAttribute) {}
    virtual void NotifyEditorListener() {}
    // Sets Enabled, ActiveRender and ActiveUpdate and clears Paused; returns 1.
    virtual int Trigger(OvMessage* pMessage);
    // Clears Enabled, ActiveRender and ActiveUpdate; returns 1.
    virtual int StopTrigger(OvMessage* pMessage);
    virtual void AttachNode(OvNodeBase* pNode) {}
    virtual void OnEventQueueRemoved() {}
    virtual void HandleMessage(OvMessage* pMessage);
    virtual int FilterMessage(OvMessage* pMessage) { return 1; }
    virtual int ReservedNodeQuery1() { return 0; }
    virtual int ReservedNodeQuery2() { return 0; }
    virtual void Run(OvThreadBase* pThread) {}
    // Removes the runtime data and frees the node (deferred-deletion flush). A
    // FromFile node first hands its image block to the file manager (FreeImage);
    // the node object is freed in every case.
    virtual void Destroy();
    virtual void OnChildRemoving(OvNodeBase* pNode) {}

    // --- Reference counting --------------------------------------------------
    void AddRef() { std::atomic_ref<int32_t>(m_uiRefCount).fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_uiRefCount)).load(); }
    // Drops one reference; at exactly 0 (re-read after the decrement) the
    // last-release path runs. Null is ignored.
    static void Release(OvNodeBase* pNode);
    // The last-release path: nothing for a delete-pending, re-referenced or static
    // node; the debug overlay is told first while debug mode is on; a managed node
    // goes to its manager's RemoveNode; otherwise the application's DeferDelete
    // (without an application, tools and tests, the node is destroyed at once).
    static void DestroyUnreferenced(OvNodeBase* pNode);

    // Drops the attribute-chunk list (chunks that lie in an image are left alone).
    void FreeAttributeChunks();
    // The per-frame step of a definition's animated chunks: advances them by
    // fTimeStep seconds and writes the bound ones, while the node is enabled and
    // updating, neither DisableUpdate nor SeraliseExt is set and the first chunk
    // is not player-driven.
    void UpdateAnimatedAttributes(float fTimeStep);
    // Rewinds every animated chunk to time 0 and key 0 and writes the list again.
    void ResetAnimatedAttributes();

    // --- Queries -------------------------------------------------------------
    const char* GetName() const { return m_pcName; }
    const char* GetTag() const { return m_pcTag; }
    // The name, or "NoName" / the tag, or "NoTag".
    const char* GetNameOrDefault() const { return m_pcName ? m_pcName : "NoName"; }
    const char* GetTagOrDefault() const { return m_pcTag ? m_pcTag : "NoTag"; }
    bool IsFromFile() const { return (m_uiBaseFlags & Bnf_FromFile) != 0; }
    bool IsStatic() const { return (m_uiExtFlags & Bnf_Static) != 0; }
    bool IsDeletePending() const { return (m_uiExtFlags & Bnf_DeletePending) != 0; }
    // Is-kind-of test of this node's class against a record (the matrix must exist).
    bool IsKindOf(const OV_RTTI* pRecord) const;

    // --- Fields, in the order of the stored record ----------------------------
    OvClassId m_cClassId = OV_DEFAULT_CLASS_ID;
    uint32_t m_uiVersion = 0;
    OvDummyBaseClass* m_pOpTable = nullptr;     // the class's operation source (its prototype)
    uint32_t m_uiObjectSize = 0;                // stored size of the class in bytes
    OvDummyBaseClass* m_pAttachedObject = nullptr;   // owned: a resource's runtime data
    OvAttributeChunk* m_pAttributeChunks = nullptr;  // first attribute chunk
    OvDummyBaseClass* m_pAttachedObject2 = nullptr;  // owned: a resource's load data
    uint32_t m_uiBaseFlags = Bnf_BaseDefault;
    uint32_t m_uiId = OV_DEFAULT_CLASS_ID;      // 'OVRT' means no id
    char* m_pcName = nullptr;                   // heap copy owned by the node unless FromFile
    char* m_pcTag = nullptr;                    // same ownership as the name
    uint32_t m_uiExtFlags = Bnf_ExtDefault;
    alignas(std::atomic_ref<int32_t>::required_alignment) int32_t m_uiRefCount = 0;  // atomic adds only
    uint32_t m_uiRelocCount = 0;
    uint32_t m_uiRelocTableOffset = 0;
    uint32_t m_uiReserved = 0;
    int32_t m_iReserved = -1;

protected:
    // Frees the owned name or tag text and sets the new one (leading bytes <= 32
    // as signed bytes skipped; nothing left gives null). FromFile nodes keep theirs.
    void SetOwnedText(char*& rpcField, const char* pcText);
};

// Creates a node of the class whose class header is given, through the class's
// CreateNew. An instance joins its manager's list; a definition is named after its
// class and its manager's next definition number (with '0' appended while the
// name is taken) and goes in front of its manager's list. With bWithRuntimeData
// its CreateRuntimeData runs last. The caller holds no reference on the result.
// Null for a null header or a class not yet built.
OvNodeBase* CreateNodeOfClass(const OvClassHeader* pHeader, int bWithRuntimeData);

// Declares the class-record members of a node class. Put it in the class body;
// define ClassName::s_Rtti in the class's source file with OV_RTTI's constructor.
#define OV_DECLARE_NODE_CLASS(ClassName)                    \
public:                                                     \
    static OV_RTTI s_Rtti;                                  \
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; } \
    OV_RTTI* GetRtti() const override { return &s_Rtti; }  \
    ClassName* CreateNew() override { return new ClassName; }
