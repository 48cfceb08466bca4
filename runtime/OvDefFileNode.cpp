/*
 * Builds the root node of a loaded definition image and everything that hangs from it.
 * BeginLoading copies the root's stored words, then OnLoaded makes a chunk header, a definition
 * and, where there is data, a resource for the image's chunks, and links the definitions into
 * trees. MakeInstances can then create windows and scenes from them. The header slots keep the
 * image's chunk order, which the parent indexes rely on, and the two node arrays hold counted
 * references that DeleteRuntimeData or the destructor gives back.
 */
#include "runtime/OvDefFileNode.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvFile.h"
#include "core/OvManagerBase.h"
#include "core/OvResNode.h"
#include "core/OvSgNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/OvFileManager.h"

OV_RTTI OvDefFileNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefFileNode", &OvDefNode::s_Rtti, OV_IMAGE_ROOT_CLASS_ID, 0,
                              OV_DEF_FILE_NODE_STORED_SIZE, &OvFileManager::s_pInstance,
                              &OvNewObject<OvDefFileNode>);

namespace
{
// The two extended flag bits that a resource takes over from its root and its definition in
// LoadDataBlock.
constexpr uint32_t kSharedExtFlags = 0x8000u | 0x4000u;

// True when pNode is pDef or lies above it in its definition tree: adopting it
// would close a loop of counted links.
bool IsSelfOrAncestor(const OvDefNode* pNode, const OvDefNode* pDef)
{
    // The walk starts at pDef itself, so a node also counts as its own ancestor.
    for (const OvDefNode* p = pDef; p; p = p->m_pParentDef)
    {
        if (p == pNode)
            return true;
    }
    return false;
}

// The definition takes pOther as its resource in place of pObject, which was made
// from a block a moment ago and is dropped: its block is zero-filled and freed.
// With bDeleteRuntimeData the object's runtime data goes first.
void ReplaceResource(OvDefNode* pDef, OvNodeBase* pObject, OvNodeBase* pOther, bool bDeleteRuntimeData)
{
    if (pDef->m_pAssociatedNode == pObject)
    {
        // The field is cleared without a release: the object is not destroyed
        // through the node base, it is dropped here.
        pDef->m_pAssociatedNode = nullptr;
        // The back link is cleared only when it names this definition; one that points elsewhere
        // is left alone.
        if (auto* pResource = dynamic_cast<OvResNode*>(pObject); pResource && pResource->GetDefinition() == pDef)
            pResource->SetDefinition(nullptr);
    }
    pDef->SetAssociatedNode(pOther);
    if (bDeleteRuntimeData)
        pObject->DeleteRuntimeData();
    OvReleaseNodeImageBlock(pObject, true);
    // The link cleared above gave no reference back, so the count is set to 0 by hand before the
    // direct delete.
    pObject->m_uiRefCount = 0;
    delete pObject;
}
}  // namespace

// --- OvCollectedNodes -----------------------------------------------------------------------------

bool OvCollectedNodes::Append(OvNodeBase* pNode)
{
    if (m_uiCount >= m_uiCapacity)
    {
        // Grows by half, starting at 4: the capacities run 4, 6, 9, 13, 19.
        const uint32_t uiCapacity = m_uiCapacity == 0 ? 4 : m_uiCapacity + m_uiCapacity / 2;
        // The new pointer goes into a local first: when realloc fails the old block is still
        // valid, and the list keeps its items.
        auto** ppItems = static_cast<OvNodeBase**>(std::realloc(m_ppItems, sizeof(OvNodeBase*) * uiCapacity));
        if (!ppItems)
            return false;
        m_ppItems = ppItems;
        m_uiCapacity = uiCapacity;
    }
    if (pNode)
        pNode->AddRef();
    // The slot is filled before the count goes up, so the new entry is in place once the count
    // covers it. A null node is stored and counted too.
    m_ppItems[m_uiCount] = pNode;
    std::atomic_ref<uint32_t>(m_uiCount).fetch_add(1);
    return true;
}

void OvCollectedNodes::Empty()
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
        OvNodeBase::Release(m_ppItems[i]);
    // With pointer, count and capacity back at zero the list can be filled again, since realloc of
    // a null pointer allocates afresh.
    std::free(m_ppItems);
    m_ppItems = nullptr;
    m_uiCount = 0;
    m_uiCapacity = 0;
}

// --- OvDefFileNode ---------------------------------------------------------------------------------

OvDefFileNode::OvDefFileNode()
{
    GrowArrayInit(&m_Definitions);
    GrowArrayInit(&m_ImageInstances);
}

OvDefFileNode::~OvDefFileNode()
{
    // Instances go before the definitions they were made from. A slot is nulled before its
    // release, so code that runs during the release does not find the dying node in the array.
    for (OvPtrArray* pArray : {&m_ImageInstances, &m_Definitions})
    {
        for (uint32_t i = 0; i < pArray->GetCount(); ++i)
        {
            OvNodeBase* pNode = static_cast<OvNodeBase*>(pArray->m_ppItems[i]);
            pArray->m_ppItems[i] = nullptr;
            OvNodeBase::Release(pNode);
        }
        GrowArrayFree(pArray);
    }
    OvNodeBase* pReference = m_pNodeReference;
    m_pNodeReference = nullptr;
    OvNodeBase::Release(pReference);
    DeleteChunkHeaders();
    SetName(nullptr);
    // Destroy gives the block back through the application; a root deleted any
    // other way still must not keep it.
    OvReleaseNodeImageBlock(this);
}

void OvDefFileNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvFileNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvFileNode.bmp";
    s_Rtti.m_iClassFlagB = 0;
}

void OvDefFileNode::SetName(const char* pcName)
{
    // The base renames the node with Bnf_FromFile cleared; afterwards the bit returns only if it
    // was set before.
    const uint32_t uiFromFile = m_uiBaseFlags & Bnf_FromFile;
    m_uiBaseFlags &= ~Bnf_FromFile;
    OvNodeBase::SetName(pcName);
    m_uiBaseFlags |= uiFromFile;
}

OvFile* OvDefFileNode::GetOpenImageFile() const
{
    // OnLoaded attaches the image file while it reads the chunks and detaches it before closing,
    // so outside that span the file is not found here.
    return dynamic_cast<OvFile*>(m_pAttachedObject);
}

OvChunkHeaderBase* OvDefFileNode::GetChunkHeader(uint32_t uiIndex) const
{
    // Null has two meanings: the index is past the list, or the chunk at that index was skipped.
    return uiIndex < m_Headers.size() ? m_Headers[uiIndex] : nullptr;
}

// First step of a load: it sets the image and file manager that OnLoaded needs, and OnLoaded does
// nothing without them. The node adopts pBlock here, and the destructor releases it.
void OvDefFileNode::BeginLoading(OvDefImage* pImage, uint8_t* pBlock)
{
    m_pLoadingImage = pImage;
    m_pFileManager = pImage->GetFileManager();
    const OvImageBlockView block = pImage->GetRootBlock();
    OvAdoptNodeImageBlock(this, pBlock, block.GetSize(), *pImage);

    OvReadStoredNodeBase(this, block);
    // The stored name is not the root's: it takes its file's name.
    ForgetName();
    OvDefFileNodeRecord record{};
    block.ReadRecord(0, record);
    m_uiDefReserved = record.m_Def.m_uiReserved;
    m_uiLastInstanceNumber = record.m_Def.m_uiLastInstanceNumber;
    m_uiImageVersion = record.m_Def.m_uiImageVersion;
    // Two stored 32-bit halves make one 64-bit slot: value 5 with high word 1 gives 0x100000005.
    for (int i = 0; i < 3; ++i)
        m_auiStoredSlots[i] = uint64_t(record.m_aStoredSlots[i].m_uiValue) |
                              (uint64_t(record.m_aStoredSlots[i].m_uiHigh) << 32);
    std::memcpy(m_acText, record.m_acText, sizeof(m_acText));
    // Provisional: OnLoaded replaces this with the chunk count of the image.
    m_uiChunkHeaderCount = record.m_uiChunkHeaderCount;
    m_uiLoadFlags = record.m_uiLoadFlags;
    m_uiWord284 = record.m_uiWord284;
    // The class header words come from the class record.
    OvNodeBase::CreateRuntimeData();
}

// Second step of a load, after BeginLoading. It reads the chunks in image order, registers the
// root with the file manager and links the definitions last.
int OvDefFileNode::OnLoaded()
{
    OvDefImage* pImage = m_pLoadingImage;
    if (!pImage || !m_pFileManager)
        return 1;

    char acPath[512];
    // snprintf cuts a name and suffix longer than 511 characters and still terminates the text.
    std::snprintf(acPath, sizeof(acPath), "%s%s", GetNameOrDefault(), m_pFileManager->GetPlatformSuffix());
    OvFile* pFile = m_pFileManager->OpenFile(acPath, 0);
    m_pAttachedObject = pFile;

    const uint32_t uiCount = pImage->GetChunkCount();
    m_uiChunkHeaderCount = uiCount;
    DeleteChunkHeaders();
    // One null slot per chunk, filled by index: a skipped chunk leaves a gap, and the parent
    // indexes of the others still point at the right header.
    m_Headers.assign(uiCount, nullptr);
    for (uint32_t i = 0; i < uiCount; ++i)
        ReadChunk(i, pFile);

    // Detached before the file is destroyed, so that GetOpenImageFile cannot answer a closed file.
    m_pAttachedObject = nullptr;
    OvDestroyAndNull(pFile);
    m_pFileManager->AddDefNode(this);
    // Linking waits for the whole list because a parent index may refer to a header that comes
    // later in the image.
    LinkDefinitionTree();
    return 1;
}

void OvDefFileNode::AppendDefinition(OvDefNode* pDef)
{
    // The array takes over the reference that the caller passes in; when it cannot grow, that
    // reference is given back here.
    if (!m_Definitions.Append(static_cast<void*>(pDef)))
        OvNodeBase::Release(pDef);
}

// Makes the header for one chunk, then finds or creates its definition and loads the data block if
// there is one. A chunk that fails before its header is stored leaves its slot null, and the load
// goes on with the next.
void OvDefFileNode::ReadChunk(uint32_t uiIndex, OvFile* pImageFile)
{
    OvDefImage* pImage = m_pLoadingImage;
    const OvDefImageChunk& chunk = pImage->GetChunk(uiIndex);
    const OvImageBlockView block = pImage->GetRootBlock();

    // Bind the header itself; a class nobody knows skips the chunk.
    const OV_RTTI* pRecord = BindLoadedObjectClass(chunk.m_cClassId, chunk.m_uiObjectSize);
    OvChunkHeaderBase* pHeader = nullptr;
    if (pRecord && pRecord->GetFactory())
    {
        OvDummyBaseClass* pObject = pRecord->GetFactory()();
        pHeader = dynamic_cast<OvChunkHeaderBase*>(pObject);
        // The factory made an object that is no chunk header, so nothing else owns it.
        if (!pHeader)
            delete pObject;
    }
    if (!pHeader)
        return;

    OvChunkHeaderRecord record{};
    block.ReadRecord(chunk.m_uiOffset, record);
    pHeader->ReadStoredWords(record);
    pHeader->SetNameText(chunk.m_pcName);
    pHeader->SetTagText(chunk.m_pcTag);
    pHeader->m_pAttributeChunks = chunk.m_pAttributeChunks;
    pHeader->m_pDefNode = nullptr;
    pHeader->m_pNextHeader = nullptr;
    OvImageCheck check(pImage->GetImagePath().c_str());
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(pRecord))
    {
        if (!pfn(pHeader, block, chunk.m_uiOffset, check))
        {
            // Read checked these bytes already; a class whose reading still fails
            // is skipped like one that cannot be bound.
            std::printf("Definition image: chunk header %u skipped: %s\n", uiIndex, check.GetMessage().c_str());
            delete pHeader;
            return;
        }
    }
    m_Headers[uiIndex] = pHeader;
    // Walks to the tail, so the chain runs in image order and leaves out the skipped chunks that
    // the slot list shows as null.
    OvChunkHeaderBase** ppLink = &m_pFirstChunkHeader;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNextHeader;
    *ppLink = pHeader;

    // A definition of that name that is loaded already is taken as it is.
    if (!(m_uiLoadFlags & OV_LOAD_NO_REUSE))
    {
        // A reused definition keeps the resource it has: the return below comes before
        // LoadDataBlock, so the chunk's data block is not taken from the image.
        auto* pManager = dynamic_cast<OvManagerBase*>(pHeader->GetManager());
        if (OvDefNode* pFound = pManager ? pManager->FindDefNodeByName(pHeader->m_pcName) : nullptr)
        {
            pHeader->m_pDefNode = pFound;
            AppendDefinition(pFound);  // the search's reference
            return;
        }
    }

    if (OvDefNode* pDef = pHeader->CreateDefNode())
    {
        pDef->m_uiExtFlags |= Bnf_AsyncOutOfService;
        // This reference is the one that m_Definitions holds and later releases.
        pDef->AddRef();
        AppendDefinition(pDef);
        pDef->m_uiBaseFlags = (pDef->m_uiBaseFlags & ~Bnf_Constructed) | Bnf_CreationFromFile;
    }
    // A data offset of 0 marks a chunk without a data block. The test asks the header for its
    // definition, because LoadDataBlock attaches the resource through that link.
    if (pHeader->m_pDefNode && chunk.m_uiDataOffset != 0)
        LoadDataBlock(uiIndex, pHeader, pImageFile);
}

// Builds the resource object of a definition from its data block and attaches it. The object may
// then give way to an equal texture or a shared resource that already exists.
void OvDefFileNode::LoadDataBlock(uint32_t uiIndex, OvChunkHeaderBase* pHeader, OvFile* pImageFile)
{
    OvDefImage* pImage = m_pLoadingImage;
    const OvDefImageChunk& chunk = pImage->GetChunk(uiIndex);
    const uint32_t uiSize = chunk.m_uiDataSize;
    // From here the block belongs to this method: it is either adopted by the object or freed when
    // no object could be made.
    uint8_t* pBlock = pImage->TakeDataBlock(uiIndex);
    if (!pBlock)
        return;
    const OvImageBlockView block(pBlock, uiSize);

    const OV_RTTI* pRecord = BindLoadedObjectClass(chunk.m_cDataClassId, chunk.m_uiDataObjectSize);
    OvNodeBase* pObject = nullptr;
    if (pRecord && pRecord->GetFactory())
    {
        OvDummyBaseClass* pMade = pRecord->GetFactory()();
        pObject = dynamic_cast<OvNodeBase*>(pMade);
        if (!pObject)
            delete pMade;
    }
    if (pObject)
    {
        OvReadStoredNodeBase(pObject, block);
        OvImageCheck check(pImage->GetImagePath().c_str());
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(pRecord))
        {
            if (pfn(pObject, block, 0, check))
                continue;
            std::printf("Definition image: data block of chunk header %u dropped: %s\n", uiIndex,
                        check.GetMessage().c_str());
            // Name and tag are cleared so that the destructor of the half-read object finds
            // neither.
            pObject->m_pcName = nullptr;
            pObject->m_pcTag = nullptr;
            delete pObject;
            pObject = nullptr;
            break;
        }
    }
    if (!pObject)
    {
        // Its definition has no resource and stays out of the tree linking.
        pHeader->m_iParentIndex = -1;
        // No object adopted the block, so it goes back to the image here.
        pImage->FreeBlock(pBlock);
        return;
    }

    OvAdoptNodeImageBlock(pObject, pBlock, uiSize, *pImage);
    // The count starts from 0 before the definition links the object, so construction leaves no
    // extra reference behind.
    pObject->m_uiRefCount = 0;
    OvDefNode* pDef = pHeader->m_pDefNode;
    pDef->SetAssociatedNode(pObject);

    auto* pResource = dynamic_cast<OvResNode*>(pObject);
    // The order matters: stored pointers are relocated before other code uses the object, runtime
    // data exists before OnLoaded, and the reset state is captured from the finished object before
    // Reset is called.
    pObject->RelocatePointers();
    if (pResource)
        pResource->ResourceNotify(pImageFile);
    pObject->CreateRuntimeData();
    pObject->OnLoaded();
    pObject->CaptureResetState();
    pObject->Reset(nullptr);
    // The object's own two bits are discarded and replaced by those set on the root or the
    // definition: 0x8000 on one and 0x4000 on the other give 0xC000. Its other bits stay.
    pObject->m_uiExtFlags =
        (pObject->m_uiExtFlags & ~kSharedExtFlags) | ((m_uiExtFlags | pDef->m_uiExtFlags) & kSharedExtFlags);

    // Every texture is held once: one equal to a loaded texture gives way to it.
    if (OV_RTTI::IsKindOfByName(pObject->GetRtti(), "OvResTexture"))
    {
        auto* pTextures = dynamic_cast<OvTextureDuplicateInterface*>(pObject->GetManager());
        OvNodeBase* pDuplicate = pTextures ? pTextures->FindDuplicateTexture(pObject) : nullptr;
        // The search may answer the object itself, which must not be replaced by itself.
        if (pDuplicate && pDuplicate != pObject)
        {
            // CreateRuntimeData has run by now, so the runtime data is deleted with the object.
            // The return is needed because pResource would point at the deleted object in the
            // shared test below.
            ReplaceResource(pDef, pObject, pDuplicate, true);
            return;
        }
    }
    if (pResource)
    {
        OvResNode* pShared = pResource->GetSharedResource();
        // A resource that answers itself or null as its shared one stays attached.
        if (pShared && pShared != pResource)
            ReplaceResource(pDef, pObject, pShared, false);
    }
}

// Hangs definitions under the parents named by their headers. With parent index 0 in header 3, the
// definition of header 3 becomes a child of that of header 0; index -1 marks a root.
void OvDefFileNode::LinkDefinitionTree()
{
    const uint32_t uiCount = uint32_t(m_Headers.size());
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvChunkHeaderBase* pHeader = m_Headers[i];
        if (!pHeader || pHeader->m_iParentIndex == -1)
            continue;
        // An index past the list (or below it) links nothing.
        if (pHeader->m_iParentIndex < 0 || uint32_t(pHeader->m_iParentIndex) >= uiCount)
            continue;
        OvChunkHeaderBase* pParentHeader = m_Headers[uint32_t(pHeader->m_iParentIndex)];
        OvDefNode* pDef = pHeader->m_pDefNode;
        OvDefNode* pParentDef = pParentHeader ? pParentHeader->m_pDefNode : nullptr;
        // A definition that already has a parent stays where it is, which keeps the tree of a
        // reused one intact.
        if (!pDef || pDef->m_pParentDef || !pParentDef)
            continue;
        // Reused definitions may already stand in a tree of their own.
        if (IsSelfOrAncestor(pDef, pParentDef))
            continue;
        pParentDef->AddChild(pDef);
    }
}

// Creates instances from the window and scene definitions in header order. pWindow carries the
// current target from one pass to the next, so a window's header has to come before the scenes
// that belong to it.
void OvDefFileNode::MakeInstances(const OvDefImageRequest& request)
{
    OvNodeBase* pWindow = request.m_pParent;
    for (OvChunkHeaderBase* pHeader : m_Headers)
    {
        OvDefNode* pDef = pHeader ? pHeader->m_pDefNode : nullptr;
        if (!pDef)
            continue;
        const OV_RTTI* pRecord = pDef->GetRtti();
        const OvClassId cClassId = pRecord ? pRecord->GetClassId() : 0;
        if (cClassId == OV_WINDOW_DEF_CLASS_ID && !pDef->m_pParentDef)
        {
            OvSgNode* pInstance = pDef->CreateInstance(0, nullptr, nullptr, 0);
            if (!pInstance)
                continue;
            CollectInstanceTree(pInstance);
            pWindow = pInstance;  // the instances array holds it
            // Gives back the creation reference, leaving the one that CollectInstanceTree took for
            // the array.
            OvNodeBase::Release(pInstance);
            continue;
        }
        if (cClassId != OV_SCENE_DEF_CLASS_ID)
            continue;
        if (pDef->m_pParentDef)
        {
            // A scene under a window goes to that window's instance; under anything
            // else it is not instantiated.
            if (!OV_RTTI::IsKindOfByName(pDef->m_pParentDef->GetRtti(), "OvDefWindowNode"))
                continue;
        }
        else
        {
            // A scene without a parent definition goes to the requested parent and not to a window
            // made earlier in the loop.
            pWindow = request.m_pParent;
        }
        // The definition carries this flag while its scene is created and attached; both exits,
        // failure and success, clear it again.
        pDef->m_uiExtFlags |= Bnf_AsyncOutOfService;
        OvSgNode* pScene = pDef->CreateInstance(0, nullptr, nullptr, 1);
        if (!pScene)
        {
            pDef->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
            continue;
        }
        CollectInstanceTree(pScene);
        if (request.m_ppOut)
        {
            // The caller's pointer gets a reference of its own. When the image holds several
            // scenes, each replaces the one before, so the last one made remains there.
            pScene->AddRef();
            OvNodeBase* pOld = *request.m_ppOut;
            *request.m_ppOut = pScene;
            // The old node is released after the new one is stored, so the caller's pointer never
            // names a node that has been given up.
            OvNodeBase::Release(pOld);
        }
        // A current window that cannot take scenes counts as none.
        if (auto* pHost = dynamic_cast<OvSceneWindowInterface*>(pWindow))
            pHost->AddScene(pScene);
        else if (auto* pAttach = dynamic_cast<OvSgNode*>(request.m_pAttach))
            pAttach->AddChild(pScene);
        pDef->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
        pScene->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
        // Ends the creation reference. A scene that found neither a window nor an attach node is
        // still held by the instances array.
        OvNodeBase::Release(pScene);
    }
}

// Prepares the nodes of a new instance tree and records them with one reference apiece. An
// explicit stack replaces recursion, so a deep tree does not use up the call stack. The start
// node's own next siblings are followed as well.
void OvDefFileNode::CollectInstanceTree(OvSgNode* pInstance)
{
    // Depth first: the node, its first child's subtree, then its next sibling's.
    std::vector<OvSgNode*> pending{pInstance};
    while (!pending.empty())
    {
        OvSgNode* pNode = pending.back();
        pending.pop_back();
        if (!pNode)
            continue;
        pNode->m_uiExtFlags |= Bnf_AsyncOutOfService;
        // Captured before Reset is called, so that the state recorded is that of the fresh
        // instance.
        pNode->CaptureResetState();
        pNode->Reset(nullptr);
        pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags & ~Bnf_Constructed) | Bnf_AutoInstance;
        pNode->AddRef();
        if (!m_ImageInstances.Append(static_cast<void*>(pNode)))
            OvNodeBase::Release(pNode);
        // The sibling is pushed first so that the child is popped first: for A with children B and
        // C, where B has child D, the order is A, B, D, C.
        pending.push_back(pNode->GetNextSibling());
        pending.push_back(pNode->GetFirstChild());
    }
}

OvNodeBase* OvDefFileNode::FindInstance(OvNodeBase* pNode)
{
    // A null node fails the loop condition at once, and the answer is null.
    for (uint32_t i = 0; pNode && i < m_ImageInstances.GetCount(); ++i)
    {
        if (static_cast<OvNodeBase*>(GetImageInstanceAt(i)) == pNode)
        {
            // The caller receives a reference and has to release it.
            pNode->AddRef();
            return pNode;
        }
    }
    return nullptr;
}

uint32_t OvDefFileNode::CollectDefinitionsByClassId(OvCollectedNodes* pList, OvClassId cClassId)
{
    if (!pList)
        return 0;
    for (uint32_t i = 0; i < m_Definitions.GetCount(); ++i)
    {
        OvDefNode* pDef = GetDefinitionAt(i);
        const OV_RTTI* pRecord = pDef ? pDef->GetRtti() : nullptr;
        // Compares the exact class id, so a definition of a derived class is not collected.
        if (pRecord && pRecord->GetClassId() == cClassId)
            pList->Append(pDef);
    }
    // The total in the list, earlier entries included: a list that held 3 and gained 2 answers 5.
    return pList->m_uiCount;
}

uint32_t OvDefFileNode::CollectNodesByClassId(OvCollectedNodes* pList, OvClassId cClassId)
{
    if (!pList)
        return 0;
    // Definitions come before instances in the list, and both are matched by exact class id.
    CollectDefinitionsByClassId(pList, cClassId);
    for (uint32_t i = 0; i < m_ImageInstances.GetCount(); ++i)
    {
        OvSgNode* pInstance = GetImageInstanceAt(i);
        const OV_RTTI* pRecord = pInstance ? pInstance->GetRtti() : nullptr;
        if (pRecord && pRecord->GetClassId() == cClassId)
            pList->Append(pInstance);
    }
    return pList->m_uiCount;
}

void OvDefFileNode::ReleaseArray(OvPtrArray& rArray, bool bLastToFirst)
{
    const uint32_t uiCount = rArray.GetCount();
    for (uint32_t n = 0; n < uiCount; ++n)
    {
        // With three entries, last to first visits 2, 1, 0.
        const uint32_t i = bLastToFirst ? uiCount - 1 - n : n;
        OvNodeBase* pNode = static_cast<OvNodeBase*>(rArray.m_ppItems[i]);
        if (!pNode)
            continue;
        // The node leaves its tree before the release, so that one which survives through another
        // reference is no longer linked to its former parent.
        pNode->RemoveFromTree(1, 1);
        pNode->FreeAttributeChunks();
        rArray.m_ppItems[i] = nullptr;
        OvNodeBase::Release(pNode);
    }
    GrowArrayFree(&rArray);
}

// Takes the loaded content apart in dependency order: definitions are unregistered, instances
// forgotten and released, header links cut, then definitions released and headers deleted.
void OvDefFileNode::DeleteRuntimeData()
{
    if (OvApplicationInterface* pApp = OvGetApplication())
    {
        for (uint32_t i = 0; i < m_Definitions.GetCount(); ++i)
        {
            if (OvDefNode* pDef = GetDefinitionAt(i))
                pApp->UnregisterDefNode(pDef);
        }
    }
    SetName(nullptr);
    OvDefNode::DeleteRuntimeData();
    for (uint32_t i = 0; i < m_ImageInstances.GetCount(); ++i)
    {
        OvSgNode* pInstance = GetImageInstanceAt(i);
        // The manager has to forget the instance while the array still holds it; after
        // ReleaseArray the pointer may be dead.
        if (OvManagerBase* pManager = OvManagerBase::GetManagerOf(pInstance))
            pManager->ForgetImageInstance(pInstance);
    }
    // Instances were collected parent first, so going from last to first releases children before
    // their parents.
    ReleaseArray(m_ImageInstances, true);
    // A definition that outlives the root must not keep a link to a header that
    // goes with it.
    for (uint32_t i = 0; i < m_Definitions.GetCount(); ++i)
    {
        OvDefNode* pDef = GetDefinitionAt(i);
        if (!pDef || !pDef->GetChunkHeader())
            continue;
        // Compared with this root's own headers, so a reused definition whose header belongs to
        // another root keeps its link.
        for (OvChunkHeaderBase* pHeader : m_Headers)
        {
            if (pHeader && pHeader == pDef->GetChunkHeader())
            {
                pDef->SetChunkHeader(nullptr);
                break;
            }
        }
    }
    ReleaseArray(m_Definitions, false);
    // Last, because the loop above still compares against these headers.
    DeleteChunkHeaders();
}

void OvDefFileNode::DeleteChunkHeaders()
{
    for (OvChunkHeaderBase*& rpHeader : m_Headers)
    {
        delete rpHeader;
        rpHeader = nullptr;
    }
    m_Headers.clear();
    // The chain runs through the deleted headers, so its head must not outlive them; ReadChunk
    // then starts a new chain from null.
    m_pFirstChunkHeader = nullptr;
}
