/*
 * Turns a definition image file into a live root node in two phases. ReadFrom copies the root
 * block and then each data block into memory, relocates their pointers and checks every list and
 * text slot it follows, leaving the state at Ready or Refused. Build accepts only Ready: it makes
 * the root object, runs the registered record functions again, this time with an object to fill,
 * and lets the root build its definitions and instances. Blocks belong to the OvDefImage until a
 * Take call hands them over, and FreeAll returns whatever was not taken. A separate table, guarded
 * by a mutex, maps nodes to the image blocks they own.
 */
#include "runtime/OvDefImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/OV_RTTI.h"
#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefTemplateHeader.h"
#include "core/OvDefTemplateHeaderRecord.h"
#include "core/OvFile.h"
#include "core/OvManagerBase.h"
#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"
#include "core/OvSpinLock.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManagerBase.h"
#include "runtime/OvMemoryManager.h"

namespace
{
// The two extension bits Build clears on the root and sets again from the request, so their stored
// values have no effect.
constexpr uint32_t kRootExtFlags = 0x8000u | 0x4000u;

// --- Registries --------------------------------------------------------------------------

std::mutex& RecordFunctionMutex()
{
    // A function-local static is constructed on first use. Registration runs from static
    // initialisers, which may come before this file's own globals are ready.
    static std::mutex s_Mutex;
    return s_Mutex;
}

// Holds at most one entry per class record, because registering erases the old entry before it
// adds the new one.
std::vector<std::pair<const OV_RTTI*, OvImageRecordFunction>>& RecordFunctions()
{
    static std::vector<std::pair<const OV_RTTI*, OvImageRecordFunction>> s_Functions;
    return s_Functions;
}

// The caller must hold RecordFunctionMutex; the mutex is not recursive, so locking here would
// hang. Only an exact match counts: going up to the parent classes is the work of
// OvGetImageRecordFunctions.
OvImageRecordFunction FindRecordFunctionLocked(const OV_RTTI* pRecord)
{
    for (const auto& entry : RecordFunctions())
    {
        if (entry.first == pRecord)
            return entry.second;
    }
    return nullptr;
}

// What is needed to give a node's block back later, when the OvDefImage that read it may be gone.
// The size is kept for the optional zero fill.
struct BlockEntry
{
    uint8_t* m_pBlock = nullptr;
    uint32_t m_uiSize = 0;
    OvFileManagerBase* m_pFiles = nullptr;   // null: the C heap
};

std::mutex& BlockMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

// Never destroyed: nodes may still be released while static objects go.
std::unordered_map<const OvNodeBase*, BlockEntry>& Blocks()
{
    static auto* s_pBlocks = new std::unordered_map<const OvNodeBase*, BlockEntry>;
    return *s_pBlocks;
}

// The counterpart of OvDefImage::AllocBlock: a block must go back to the allocator it came from,
// so pFiles has to be the manager used when allocating. A null block is ignored, which lets
// callers pass blocks that were already taken.
void FreeBlockTo(OvFileManagerBase* pFiles, void* pBlock)
{
    if (!pBlock)
        return;
    if (pFiles)
        pFiles->FreeImage(pBlock);
    else
        OvFree(pBlock);
}

// --- Small helpers ----------------------------------------------------------------------

// A class id for messages: its four characters when printable, else its word.
std::string ClassIdText(OvClassId cClassId)
{
    // The characters go to positions 1 to 4, lowest byte first, leaving 0 and 5 for the quotes and
    // 6 for the terminator. 16 bytes also hold the longer form, "0x" and eight digits.
    char acText[16];
    bool bPrintable = true;
    for (int i = 0; i < 4; ++i)
    {
        const unsigned char c = (cClassId >> (8 * i)) & 0xFFu;
        acText[1 + i] = char(c);
        bPrintable = bPrintable && c >= 32 && c < 127;
    }
    if (!bPrintable)
    {
        // Overwrites the characters gathered so far, so no unprintable byte reaches the message.
        std::snprintf(acText, sizeof(acText), "0x%08x", cClassId);
        return acText;
    }
    acText[0] = '\'';
    acText[5] = '\'';
    acText[6] = 0;
    return acText;
}

void PrintRefusal(const std::string& message)
{
    std::printf("Definition image refused: %s\n", message.c_str());
}

// Reads the file's bytes at uiOffset into pOut; true when all of them came.
bool ReadAt(OvFile* pFile, uint32_t uiOffset, uint32_t uiSize, void* pOut)
{
    // A request for nothing succeeds without touching the file position.
    if (uiSize == 0)
        return true;
    if (!pFile->Seek(int32_t(uiOffset)))
        return false;
    uint32_t uiCount = 0;
    // A short read is a failure even if the file reports success; otherwise the tail of pOut would
    // keep whatever it held before.
    return pFile->ReadCount(uiSize, pOut, uiCount) && uiCount == uiSize;
}

// The template header's own stored fields: the source's manager id and its name.
bool ReadTemplateHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck)
{
    // Like the other record functions, this one runs twice: with a null object while the image is
    // checked, and with the real object once it is built. Both runs make the same tests, and only
    // the second stores anything.
    OvDefTemplateHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("template header at %u runs past its block", uiOffset);
    // Slots are named by their offset from the start of the block, so the field's offset is added
    // to that of the record.
    const uint32_t uiSlot = uiOffset + uint32_t(offsetof(OvDefTemplateHeaderRecord, m_pcTemplateNodeName));
    const char* pcSource = nullptr;
    if (!block.ResolveText(uiSlot, &pcSource))
        return rCheck.Fail("template header at %u: source name (slot at %u) is not a text ending inside the image",
                           uiOffset, uiSlot);
    // The cast of a null pObject gives null, so the checking run ends here with success.
    if (auto* pHeader = dynamic_cast<OvDefTemplateHeader*>(pObject))
    {
        pHeader->ReadStoredWords(record);
        pHeader->SetTemplateNodeNameText(pcSource);
    }
    return true;
}

// The comma expression exists for its side effect: initialising the constant registers the
// function. Only the address of s_Rtti is stored, so it does not matter whether that object is
// constructed yet.
const bool g_bTemplateHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefTemplateHeader::s_Rtti, &ReadTemplateHeaderRecord), true);
}  // namespace

// --- Record functions -------------------------------------------------------------------------

void OvRegisterImageRecordFunction(const OV_RTTI* pRecord, OvImageRecordFunction pfnRead)
{
    if (!pRecord)
        return;
    std::lock_guard<std::mutex> lock(RecordFunctionMutex());
    auto& functions = RecordFunctions();
    // Erasing first makes a second registration replace the earlier one, and makes a null pfnRead
    // remove the class's function altogether.
    functions.erase(std::remove_if(functions.begin(), functions.end(),
                                   [pRecord](const auto& entry) { return entry.first == pRecord; }),
                    functions.end());
    if (pfnRead)
        functions.emplace_back(pRecord, pfnRead);
}

// Collects the functions of the class and its ancestors, base class first. If C derives from B and
// B from A, and only A and C have functions, the walk finds C, A and the reversal returns A, C.
// The result is a copy, so the functions later run without the registry lock.
std::vector<OvImageRecordFunction> OvGetImageRecordFunctions(const OV_RTTI* pRecord)
{
    std::vector<OvImageRecordFunction> chain;
    std::lock_guard<std::mutex> lock(RecordFunctionMutex());
    for (const OV_RTTI* p = pRecord; p; p = p->GetParent())
    {
        if (OvImageRecordFunction pfn = FindRecordFunctionLocked(p))
            chain.push_back(pfn);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Used while checking, when only the stored class id is known and no object exists. Several class
// records may carry the same id; those whose chain is empty are passed over and the first chain
// with a function wins. An empty result means there is nothing class-specific to check.
std::vector<OvImageRecordFunction> OvGetImageRecordFunctionsOfClassId(OvClassId cClassId)
{
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        if (pRecord->GetClassId() != cClassId)
            continue;
        std::vector<OvImageRecordFunction> chain = OvGetImageRecordFunctions(pRecord);
        if (!chain.empty())
            return chain;
    }
    return {};
}

namespace
{
// The class functions of one object; a failure names the object (pcWhat) first.
bool ApplyRecordFunctions(const std::vector<OvImageRecordFunction>& chain, OvDummyBaseClass* pObject,
                          const OvImageBlockView& block, uint32_t uiOffset, const char* pcWhat, OvImageCheck& rCheck)
{
    // The context must be cleared again on the way out, or later messages of the same check would
    // still name this object.
    rCheck.SetContext(pcWhat);
    bool bOk = true;
    for (OvImageRecordFunction pfn : chain)
    {
        // Stops at the first failure, so a derived class's function can rely on its base classes'
        // functions having accepted the record.
        if (!pfn(pObject, block, uiOffset, rCheck))
        {
            // A function may return false without a message of its own; this makes sure that a
            // refusal has a text to print.
            if (!rCheck.HasFailed())
                rCheck.Fail("the stored fields at %u cannot be used", uiOffset);
            bOk = false;
            break;
        }
    }
    rCheck.SetContext({});
    return bOk;
}
}  // namespace

// Expects the object's record at offset 0 of the block, as it is for the root and for data blocks.
// Name and tag are not copied: the node points into the block, so the block must live as long as
// those pointers are used.
void OvReadStoredNodeBase(OvNodeBase* pNode, const OvImageBlockView& block)
{
    OvNodeBaseRecord record{};
    if (!pNode || !block.ReadRecord(0, record))
        return;
    pNode->m_uiBaseFlags = record.m_uiBaseFlags | Bnf_FromFile;
    // A stored "static" or "delete pending" would keep the object (and its block)
    // for ever, a stored "managed" would send its last release to a list it is not in.
    pNode->m_uiExtFlags = record.m_uiExtFlags & ~Bnf_LifeStateExt;
    pNode->m_uiId = record.m_uiId;
    const char* pcText = nullptr;
    // A slot that does not resolve to a text gives a null name instead of failing. The const_cast
    // only fits the field's type; the characters belong to the block.
    pNode->m_pcName = block.ResolveText(offsetof(OvNodeBaseRecord, m_pcName), &pcText) ? const_cast<char*>(pcText)
                                                                                          : nullptr;
    pcText = nullptr;
    pNode->m_pcTag = block.ResolveText(offsetof(OvNodeBaseRecord, m_pcTag), &pcText) ? const_cast<char*>(pcText)
                                                                                        : nullptr;
    pNode->m_uiRelocCount = record.m_uiRelocCount;
    pNode->m_uiRelocTableOffset = record.m_uiRelocTableOffset;
    pNode->m_uiReserved = record.m_uiReserved;
    pNode->m_iReserved = record.m_iReserved;
}

// --- Block ownership -----------------------------------------------------------------------------

void OvAdoptNodeImageBlock(OvNodeBase* pNode, uint8_t* pBlock, uint32_t uiSize, const OvDefImage& image)
{
    // Without a block nothing changes, and a block the node already owns stays registered.
    if (!pNode || !pBlock)
        return;
    BlockEntry previous;
    {
        // The entry is swapped under the lock, but the old block is freed after it is released, so
        // the file manager's code does not run while the table is locked.
        std::lock_guard<std::mutex> lock(BlockMutex());
        BlockEntry& rEntry = Blocks()[pNode];
        previous = rEntry;
        rEntry = BlockEntry{pBlock, uiSize, image.GetFileManager()};
    }
    // Adopting the same block a second time must not free it, since the entry just written still
    // refers to it.
    if (previous.m_pBlock != pBlock)
        FreeBlockTo(previous.m_pFiles, previous.m_pBlock);
}

// Answers 1 when a block was given back and 0 when the node has none. The entry leaves the table
// before the block is freed, so of two calls for the same node only one can free it.
int OvReleaseNodeImageBlock(OvNodeBase* pNode, bool bZeroFill)
{
    BlockEntry entry;
    {
        std::lock_guard<std::mutex> lock(BlockMutex());
        auto it = Blocks().find(pNode);
        if (it == Blocks().end())
            return 0;
        entry = it->second;
        Blocks().erase(it);
    }
    // Runs after the entry is gone but before the memory goes back. Anything in the node that
    // still points into the block reads zeros from here on.
    if (bZeroFill)
        std::memset(entry.m_pBlock, 0, entry.m_uiSize);
    FreeBlockTo(entry.m_pFiles, entry.m_pBlock);
    return 1;
}

// Lends the pointer without passing ownership; it is valid only until the node's block is released
// or replaced.
const uint8_t* OvFindNodeImageBlock(const OvNodeBase* pNode)
{
    std::lock_guard<std::mutex> lock(BlockMutex());
    auto it = Blocks().find(pNode);
    return it == Blocks().end() ? nullptr : it->second.m_pBlock;
}

// --- OvDefImage --------------------------------------------------------------------------------

OvDefImage::OvDefImage(OvFileManagerBase* pFiles) : m_pFiles(pFiles) {}

// Frees only what was not handed over; blocks taken by nodes are unaffected.
OvDefImage::~OvDefImage()
{
    FreeAll();
}

// pcOut must hold OV_PATH_SIZE bytes; longer names are cut and null becomes an empty text. The
// scan runs backwards and stops at the first separator, so a dot in a directory name does not
// count: "a.b/tree.x" becomes "a.b/tree", while "a.b/tree" stays as it is.
void OvDefImage::CutExtension(const char* pcName, char* pcOut)
{
    std::snprintf(pcOut, OV_PATH_SIZE, "%s", pcName ? pcName : "");
    for (size_t i = std::strlen(pcOut); i > 0; --i)
    {
        const char c = pcOut[i - 1];
        if (c == '/' || c == '\\')
            return;
        if (c == '.')
        {
            pcOut[i - 1] = 0;
            return;
        }
    }
}

// The C heap serves when there is no file manager. The alignment matters because attribute chunks
// and animation records are used in place, and their offsets are only checked relative to the
// block's start.
void* OvDefImage::AllocBlock(size_t size) const
{
    return m_pFiles ? m_pFiles->AllocImage(size) : OvMalloc(size, OV_IMAGE_MEMORY_ALIGN);
}

void OvDefImage::FreeBlock(void* pBlock) const
{
    FreeBlockTo(m_pFiles, pBlock);
}

// Hands the block over once; a second call gives null. The pointer itself stays set, but FreeAll
// no longer frees the block because the ownership flag is cleared.
uint8_t* OvDefImage::TakeRootBlock()
{
    if (!m_bOwnsRootBlock)
        return nullptr;
    m_bOwnsRootBlock = false;
    return m_pRootBlock;
}

// The exchange leaves null behind, which is how FreeAll knows the block is no longer the image's.
// An index past the list and a header without a data block both give null.
uint8_t* OvDefImage::TakeDataBlock(uint32_t uiChunkIndex)
{
    if (uiChunkIndex >= m_Chunks.size())
        return nullptr;
    return std::exchange(m_Chunks[uiChunkIndex].m_pDataBlock, nullptr);
}

// Returns the image to its starting state and may be called repeatedly. It also resets the state
// to NotFound, so callers that want another result must set it afterwards. The message in m_Check
// is kept.
void OvDefImage::FreeAll()
{
    for (OvDefImageChunk& rChunk : m_Chunks)
        FreeBlock(std::exchange(rChunk.m_pDataBlock, nullptr));
    m_Chunks.clear();
    if (m_bOwnsRootBlock)
        FreeBlock(m_pRootBlock);
    m_pRootBlock = nullptr;
    m_uiRootSize = 0;
    m_bOwnsRootBlock = false;
    m_eState = OvImageReadState::NotFound;
}

// The common way out of a failed check. The state is set after FreeAll, which would otherwise
// leave NotFound and make a bad image look like a missing one.
OvImageReadState OvDefImage::Refuse()
{
    if (!m_bQuiet)
        PrintRefusal(m_Check.GetMessage());
    FreeAll();
    m_eState = OvImageReadState::Refused;
    return m_eState;
}

// Finds the file for a request name: its extension is replaced by the platform suffix, and the
// name without extension later becomes the root's name. A file that cannot be opened leaves the
// state at NotFound and prints nothing, unlike a refused image.
OvImageReadState OvDefImage::Read(const char* pcRequestName)
{
    FreeAll();
    m_Check = OvImageCheck();
    char acName[OV_PATH_SIZE];
    CutExtension(pcRequestName, acName);
    // The path is cut to 511 characters, as every path buffer is.
    std::string path = std::string(acName) + (m_pFiles ? m_pFiles->GetPlatformSuffix() : ".Epc");
    if (path.size() >= OV_PATH_SIZE)
        path.resize(OV_PATH_SIZE - 1);
    m_RootName = acName;
    m_ImagePath = path;
    if (!m_pFiles)
        return m_eState;
    OvFile* pFile = m_pFiles->OpenFile(path.c_str(), 0);
    if (!pFile)
        return m_eState;
    // ReadFrom frees and resets everything again, and gets the local copies of both names because
    // it assigns the members itself.
    const OvImageReadState eState = ReadFrom(pFile, path.c_str(), acName);
    OvDestroyAndNull(pFile);
    return eState;
}

OvImageReadState OvDefImage::ReadFrom(OvFile* pFile, const char* pcImagePath, const char* pcRootName)
{
    FreeAll();
    m_Check = OvImageCheck(pcImagePath);
    m_ImagePath = pcImagePath ? pcImagePath : "";
    m_RootName = pcRootName ? pcRootName : "";
    if (!pFile)
        return m_eState;
    const uint32_t uiFileSize = pFile->GetSize();
    // An empty file is treated like a missing one, not as a damaged image.
    if (uiFileSize == 0)
        return m_eState;

    // The class id is preset, so a file too short to hold one fails its test.
    m_Header = OvImageHeader{};
    m_Header.m_cClassId = OV_DEFAULT_CLASS_ID;
    uint32_t uiCount = 0;
    if (pFile->Seek(0))
        pFile->ReadCount(std::min<uint32_t>(uiFileSize, OV_IMAGE_HEADER_SIZE), &m_Header, uiCount);
    if (m_Header.m_cClassId != OV_IMAGE_ROOT_CLASS_ID)
    {
        m_Check.Fail("class id %s is not 'OVDF'", ClassIdText(m_Header.m_cClassId).c_str());
        return Refuse();
    }
    if (uiFileSize < OV_IMAGE_HEADER_SIZE)
    {
        m_Check.Fail("the file's %u bytes cannot hold the 24-byte header", uiFileSize);
        return Refuse();
    }
    // The size must match exactly, because the root's fields are later read at fixed offsets.
    if (m_Header.m_uiObjectSize != OV_DEF_FILE_NODE_STORED_SIZE)
    {
        m_Check.Fail("root size %u is not %u", m_Header.m_uiObjectSize, OV_DEF_FILE_NODE_STORED_SIZE);
        return Refuse();
    }
    const uint32_t uiTotal = m_Header.m_uiTotalSize;
    if (uiTotal < OV_IMAGE_HEADER_SIZE)
    {
        m_Check.Fail("total size %u is below the 24-byte header", uiTotal);
        return Refuse();
    }
    // The total covers the root block only and may be smaller than the file. In a file of 1000
    // bytes with a total of 600, the first 600 become the root block and the rest can hold data
    // blocks.
    if (uiTotal > uiFileSize)
    {
        m_Check.Fail("total size %u is beyond the file's %u bytes", uiTotal, uiFileSize);
        return Refuse();
    }
    // From here on, fields of the fixed root record such as the version and the header count can
    // be read without a further size test.
    if (uiTotal < OV_DEF_FILE_NODE_STORED_SIZE)
    {
        m_Check.Fail("total size %u cannot hold the %u-byte root", uiTotal, OV_DEF_FILE_NODE_STORED_SIZE);
        return Refuse();
    }

    m_pRootBlock = static_cast<uint8_t*>(AllocBlock(uiTotal));
    if (!m_pRootBlock)
    {
        m_Check.Fail("no memory for an image of %u bytes", uiTotal);
        return Refuse();
    }
    // Size and ownership are recorded at once, so that each Refuse below also frees the block.
    m_uiRootSize = uiTotal;
    m_bOwnsRootBlock = true;
    // The header's bytes are not part of the object; they are read separately.
    std::memset(m_pRootBlock, 0, OV_IMAGE_HEADER_SIZE);
    // The rest is placed at the offset it has in the file, so offsets in the root block and in the
    // file agree.
    if (!ReadAt(pFile, OV_IMAGE_HEADER_SIZE, uiTotal - OV_IMAGE_HEADER_SIZE, m_pRootBlock + OV_IMAGE_HEADER_SIZE))
    {
        m_Check.Fail("could not read the image's %u bytes", uiTotal);
        return Refuse();
    }

    const uint32_t uiVersion = GetRootBlock().ReadWord(OV_IMAGE_VERSION_OFFSET);
    if (uiVersion != OV_IMAGE_VERSION && uiVersion != OV_IMAGE_PREVIOUS_VERSION)
    {
        m_Check.Fail("image version %u is neither %u nor %u", uiVersion, OV_IMAGE_VERSION, OV_IMAGE_PREVIOUS_VERSION);
        return Refuse();
    }
    // The order matters, and the first failure ends the chain. Slots can be resolved only after
    // relocation, and CheckChunkHeaders fills m_Chunks, which the parent check and the data blocks
    // then use.
    if (!OvRelocatePointers(m_pRootBlock, m_uiRootSize, "the image", m_Check) || !CheckRoot() ||
        !CheckChunkHeaders() || !CheckParentIndices() || !ReadDataBlocks(pFile, uiFileSize))
        return Refuse();
    m_eState = OvImageReadState::Ready;
    return m_eState;
}

// Tests the tag but not the stored name, which Build replaces by the name from the request.
bool OvDefImage::CheckRoot()
{
    const OvImageBlockView block = GetRootBlock();
    const char* pcText = nullptr;
    const uint32_t uiTagSlot = offsetof(OvNodeBaseRecord, m_pcTag);
    if (!block.ResolveText(uiTagSlot, &pcText))
        return m_Check.Fail("tag of the root (slot at %u) is not a text ending inside the image", uiTagSlot);
    // The null object asks the record functions to check without storing.
    return ApplyRecordFunctions(OvGetImageRecordFunctionsOfClassId(m_Header.m_cClassId), nullptr, block, 0, "the root",
                                m_Check);
}

// Follows the linked headers through the root block and records each as an OvDefImageChunk. The
// stored count rules the walk: a list that ends early is refused, and the link of the last counted
// header is not followed.
bool OvDefImage::CheckChunkHeaders()
{
    const OvImageBlockView block = GetRootBlock();
    const uint32_t uiSize = block.GetSize();
    const uint32_t uiCount = block.ReadWord(offsetof(OvDefFileNodeRecord, m_uiChunkHeaderCount));
    // Bounds the count before memory is reserved for it. Dividing the size avoids a product that
    // could overflow.
    if (uiCount > uiSize / OV_CHUNK_HEADER_STORED_SIZE)
        return m_Check.Fail("chunk-header count %u cannot fit in the image's %u bytes", uiCount, uiSize);
    m_Chunks.reserve(uiCount);
    // The offset of the slot holding the pointer, not of the header itself. It starts at the
    // root's field and moves to the m_pNextHeader field of each header in turn.
    uint32_t uiSlot = offsetof(OvDefFileNodeRecord, m_pFirstChunkHeader);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint32_t uiOffset = 0;
        switch (block.ResolveSlot(uiSlot, &uiOffset))
        {
        case OvSlotState::Null:
            return m_Check.Fail("chunk-header list ends after %u of %u headers", i, uiCount);
        case OvSlotState::Outside:
            return m_Check.Fail("chunk header %u: the slot at %u points outside the image's %u bytes", i, uiSlot,
                                uiSize);
        case OvSlotState::Inside:
            break;
        }
        OvChunkHeaderRecord record{};
        if (!block.ReadRecord(uiOffset, record))
            return m_Check.Fail("chunk header %u at %u: its %u-byte record runs past the image's %u bytes", i,
                                uiOffset, OV_CHUNK_HEADER_STORED_SIZE, uiSize);
        // m_uiObjectSize includes the fields a derived header class stores after the common
        // record, so it may be larger than the record but not smaller.
        if (record.m_uiObjectSize < OV_CHUNK_HEADER_STORED_SIZE)
            return m_Check.Fail("chunk header %u at %u: object size %u is below the %u-byte header record", i,
                                uiOffset, record.m_uiObjectSize, OV_CHUNK_HEADER_STORED_SIZE);
        if (!block.Contains(uiOffset, record.m_uiObjectSize))
            return m_Check.Fail("chunk header %u at %u: its %u bytes run past the image's %u bytes", i, uiOffset,
                                record.m_uiObjectSize, uiSize);

        // The texts and attribute chunks noted here are pointers into the root block and do not
        // outlive it.
        OvDefImageChunk chunk;
        chunk.m_uiOffset = uiOffset;
        chunk.m_cClassId = record.m_cClassId;
        chunk.m_uiObjectSize = record.m_uiObjectSize;
        chunk.m_iParentIndex = record.m_iParentIndex;
        chunk.m_uiDataOffset = record.m_uiDataOffset;
        const uint32_t uiNameSlot = uiOffset + uint32_t(offsetof(OvChunkHeaderRecord, m_pcName));
        if (!block.ResolveText(uiNameSlot, &chunk.m_pcName))
            return m_Check.Fail("chunk header %u at %u: name (slot at %u) is not a text ending inside the image", i,
                                uiOffset, uiNameSlot);
        const uint32_t uiTagSlot = uiOffset + uint32_t(offsetof(OvChunkHeaderRecord, m_pcTag));
        if (!block.ResolveText(uiTagSlot, &chunk.m_pcTag))
            return m_Check.Fail("chunk header %u at %u: tag (slot at %u) is not a text ending inside the image", i,
                                uiOffset, uiTagSlot);
        if (!CheckAttributeChunks(i, uiOffset + uint32_t(offsetof(OvChunkHeaderRecord, m_pAttributeChunks)),
                                  &chunk.m_pAttributeChunks))
            return false;
        const std::string what = "chunk header " + std::to_string(i);
        if (!ApplyRecordFunctions(OvGetImageRecordFunctionsOfClassId(record.m_cClassId), nullptr, block, uiOffset,
                                  what.c_str(), m_Check))
            return false;
        // Added only after all its checks passed, and in list order, so an index into m_Chunks is
        // the header number that parent indices and TakeDataBlock use.
        m_Chunks.push_back(chunk);
        uiSlot = uiOffset + uint32_t(offsetof(OvChunkHeaderRecord, m_pNextHeader));
    }
    return true;
}

// Checks one header's attribute chunk list and also prepares it for use: the chunk flags, and
// where needed the stored key index, are rewritten in the block. An empty list is valid and leaves
// *ppFirst null.
bool OvDefImage::CheckAttributeChunks(uint32_t uiIndex, uint32_t uiSlotOffset, OvAttributeChunk** ppFirst)
{
    const OvImageBlockView block = GetRootBlock();
    const uint32_t uiSize = block.GetSize();
    // Chunks do not overlap in a sound image, so a longer list goes round in a loop.
    const uint32_t uiMaxChunks = uiSize / uint32_t(sizeof(OvAttributeChunk));
    *ppFirst = nullptr;
    uint32_t uiSlot = uiSlotOffset;
    for (uint32_t n = 0;; ++n)
    {
        uint32_t uiChunk = 0;
        const OvSlotState eState = block.ResolveSlot(uiSlot, &uiChunk);
        // Tested before the loop limit, so a list of exactly uiMaxChunks passes. With a limit of
        // 3, the chunks n = 0, 1 and 2 are accepted and the slot seen at n = 3 must be null.
        if (eState == OvSlotState::Null)
            return true;
        if (eState == OvSlotState::Outside)
            return m_Check.Fail("chunk header %u: attribute chunk %u (slot at %u) points outside the image", uiIndex,
                                n, uiSlot);
        if (n >= uiMaxChunks)
            return m_Check.Fail("chunk header %u: attribute chunks go round in a loop", uiIndex);
        // Chunks and their animation records are used in place, so they must sit
        // on their alignment inside the block (which is allocated aligned).
        if (uiChunk % alignof(OvAttributeChunk) != 0)
            return m_Check.Fail("chunk header %u: attribute chunk %u at %u is not %u-byte aligned", uiIndex, n, uiChunk,
                                uint32_t(alignof(OvAttributeChunk)));
        OvAttributeChunk chunk{};
        if (!block.ReadRecord(uiChunk, chunk))
            return m_Check.Fail("chunk header %u: attribute chunk %u at %u runs past the image's %u bytes", uiIndex,
                                n, uiChunk, uiSize);
        const char* pcName = nullptr;
        if (!block.ResolveText(uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pcName)), &pcName))
            return m_Check.Fail("chunk header %u: attribute chunk %u at %u: name is not a text ending inside the image",
                                uiIndex, n, uiChunk);
        uint32_t uiData = 0;
        bool bNull = false;
        // A null data pointer is allowed only together with a size of zero.
        if (!block.ResolveRange(uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pData)), chunk.m_uiDataSize,
                                &uiData, &bNull) ||
            (bNull && chunk.m_uiDataSize != 0))
            return m_Check.Fail("chunk header %u: attribute chunk %u at %u: its %u bytes of value data do not lie "
                                "inside the image",
                                uiIndex, n, uiChunk, chunk.m_uiDataSize);
        // The chunk record, its value data, its animation record and the key
        // times: the load writes into each, so none may lie over another.
        struct Range
        {
            const char* m_pcWhat;
            uint32_t m_uiStart;
            uint64_t m_uiSize;   // 0: absent
        };
        // Absent parts keep size 0 and are skipped by the overlap test; the last two entries are
        // filled in only when there is an animation record.
        Range aRanges[4] = {{"record", uiChunk, sizeof(OvAttributeChunk)},
                            {"value data", uiData, bNull ? 0 : chunk.m_uiDataSize},
                            {"animation record", 0, 0},
                            {"key times", 0, 0}};
        uint32_t uiAnim = 0;
        if (!block.ResolveRange(uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pAnim)), sizeof(OvAttributeAnim),
                                &uiAnim, &bNull))
            return m_Check.Fail("chunk header %u: attribute chunk %u at %u: animation record does not lie inside the "
                                "image",
                                uiIndex, n, uiChunk);
        if (!bNull && uiAnim % alignof(OvAttributeAnim) != 0)
            return m_Check.Fail("chunk header %u: attribute chunk %u at %u: animation record at %u is not %u-byte "
                                "aligned",
                                uiIndex, n, uiChunk, uiAnim, uint32_t(alignof(OvAttributeAnim)));
        if (!bNull)
        {
            OvAttributeAnim anim{};
            block.ReadRecord(uiAnim, anim);
            const uint32_t uiKeys = anim.GetCount();
            uint32_t uiTimes = 0;
            // The byte count is formed in 64 bits: 0x40000000 keys times 4 would wrap to 0 in 32
            // bits and pass as an empty range. From this call on, bNull speaks of the key times
            // and no longer of the animation record.
            if (!block.ResolveRange(uiAnim + uint32_t(offsetof(OvAttributeAnim, m_pfTimes)), uint64_t(uiKeys) * 4,
                                    &uiTimes, &bNull) ||
                (bNull && uiKeys != 0))
                return m_Check.Fail("chunk header %u: attribute chunk %u at %u: the %u key times of its animation "
                                    "record at %u do not lie inside the image",
                                    uiIndex, n, uiChunk, uiKeys, uiAnim);
            aRanges[2] = {"animation record", uiAnim, sizeof(OvAttributeAnim)};
            aRanges[3] = {"key times", uiTimes, bNull ? 0 : uint64_t(uiKeys) * 4};
            // The key search starts at the stored key index; one past the keys would
            // read past the times array.
            if (anim.m_uiKeyIndex >= std::max<uint32_t>(uiKeys, 1))
            {
                // With 5 keys the indices 0 to 4 are kept and 5 becomes 0; without keys only 0 is
                // kept. The write goes to the block because anim is merely a copy.
                const uint32_t uiZero = 0;
                std::memcpy(m_pRootBlock + uiAnim + offsetof(OvAttributeAnim, m_uiKeyIndex), &uiZero, 4);
            }
        }
        // Compares each pair of the four ranges once.
        for (uint32_t a = 0; a < 4; ++a)
            for (uint32_t b = a + 1; b < 4; ++b)
            {
                const Range& rA = aRanges[a];
                const Range& rB = aRanges[b];
                // Ranges are half open, so neighbours may touch: 40 bytes at 100 and a range
                // starting at 140 pass, while one starting at 136 overlaps. The 64-bit sizes keep
                // the sums from wrapping.
                if (rA.m_uiSize && rB.m_uiSize && rA.m_uiStart < rB.m_uiStart + rB.m_uiSize &&
                    rB.m_uiStart < rA.m_uiStart + rA.m_uiSize)
                    return m_Check.Fail("chunk header %u: attribute chunk %u at %u: its %s at %u and its %s at %u "
                                        "overlap: a damaged image",
                                        uiIndex, n, uiChunk, rA.m_pcWhat, rA.m_uiStart, rB.m_pcWhat,
                                        rB.m_uiStart);
            }
        // The chunk lies in the image: it is never freed by a node, and it binds
        // afresh against the definition built from it.
        const uint32_t uiFlags = (chunk.m_uiFlags | OV_CHUNK_IN_IMAGE) & ~OV_CHUNK_BOUND;
        // Written into the block itself, since chunk is a local copy and the nodes will use the
        // record in place.
        std::memcpy(m_pRootBlock + uiChunk + offsetof(OvAttributeChunk, m_uiFlags), &uiFlags, 4);
        if (!*ppFirst)
            *ppFirst = reinterpret_cast<OvAttributeChunk*>(m_pRootBlock + uiChunk);
        uiSlot = uiChunk + uint32_t(offsetof(OvAttributeChunk, m_pNext));
    }
}

// Ensures that following parent indices from any header ends at -1, the mark for no parent. A
// parent may stand later in the list than its child.
bool OvDefImage::CheckParentIndices()
{
    const int32_t iCount = int32_t(m_Chunks.size());
    for (int32_t i = 0; i < iCount; ++i)
    {
        const int32_t iParent = m_Chunks[i].m_iParentIndex;
        if (iParent == -1)
            continue;
        if (iParent < -1 || iParent >= iCount)
            return m_Check.Fail("chunk header %d: parent index %d is beyond the list of %d headers", i, iParent,
                                iCount);
        if (iParent == i)
            return m_Check.Fail("chunk header %d is its own parent", i);
    }
    // A chain of parents longer than the list goes round in a loop.
    for (int32_t i = 0; i < iCount; ++i)
    {
        // Indexing by parent is possible here because the first loop has already put every index
        // in range. With 3 headers, the chain 2, 1, 0 reaches -1 after 3 steps; a loop is refused
        // once iSteps is 4.
        int32_t iAt = i;
        for (int32_t iSteps = 0; iAt != -1; ++iSteps)
        {
            if (iSteps > iCount)
                return m_Check.Fail("chunk header %d: parent indices go round in a loop", i);
            iAt = m_Chunks[iAt].m_iParentIndex;
        }
    }
    return true;
}

// Loads the separate object each header may refer to. Such a block has its own 24-byte header and
// its own pointers, so it is measured, relocated and checked by itself, against its own size.
bool OvDefImage::ReadDataBlocks(OvFile* pFile, uint32_t uiFileSize)
{
    for (uint32_t i = 0; i < m_Chunks.size(); ++i)
    {
        OvDefImageChunk& rChunk = m_Chunks[i];
        const uint32_t uiOffset = rChunk.m_uiDataOffset;
        // Offset 0 is where the image's own header lies, so it serves as the mark for a header
        // without a data block.
        if (uiOffset == 0)
            continue;
        char acWhat[80];
        std::snprintf(acWhat, sizeof(acWhat), "the data block of chunk header %u at %u", i, uiOffset);
        // Added in 64 bits: an offset of 0xFFFFFFF0 plus 24 would wrap to 8 in 32 bits and pass
        // the test.
        if (uint64_t(uiOffset) + OV_IMAGE_HEADER_SIZE > uiFileSize)
            return m_Check.Fail("%s: its 24-byte header runs past the file's %u bytes", acWhat, uiFileSize);
        OvImageHeader header{};
        header.m_cClassId = OV_DEFAULT_CLASS_ID;
        if (!ReadAt(pFile, uiOffset, OV_IMAGE_HEADER_SIZE, &header))
            return m_Check.Fail("%s: its header could not be read", acWhat);
        if (header.m_uiTotalSize < OV_IMAGE_HEADER_SIZE)
            return m_Check.Fail("%s: total size %u is below the 24-byte header", acWhat, header.m_uiTotalSize);
        if (uint64_t(uiOffset) + header.m_uiTotalSize > uiFileSize)
            return m_Check.Fail("%s: its %u bytes run past the file's %u bytes", acWhat, header.m_uiTotalSize,
                                uiFileSize);
        // The name and tag slots of the node record are read at fixed offsets below, so the object
        // must at least cover that record.
        if (header.m_uiObjectSize < OV_NODE_BASE_STORED_SIZE)
            return m_Check.Fail("%s: object size %u cannot hold a node record", acWhat, header.m_uiObjectSize);
        if (header.m_uiObjectSize > header.m_uiTotalSize)
            return m_Check.Fail("%s: object size %u is beyond its total size %u", acWhat, header.m_uiObjectSize,
                                header.m_uiTotalSize);

        auto* pBlock = static_cast<uint8_t*>(AllocBlock(header.m_uiTotalSize));
        if (!pBlock)
            return m_Check.Fail("%s: no memory for its %u bytes", acWhat, header.m_uiTotalSize);
        // Stored in the chunk before anything else can fail, so that Refuse frees the block
        // through FreeAll.
        rChunk.m_pDataBlock = pBlock;
        rChunk.m_uiDataSize = header.m_uiTotalSize;
        rChunk.m_cDataClassId = header.m_cClassId;
        rChunk.m_uiDataObjectSize = header.m_uiObjectSize;
        std::memset(pBlock, 0, OV_IMAGE_HEADER_SIZE);
        if (!ReadAt(pFile, uiOffset + OV_IMAGE_HEADER_SIZE, header.m_uiTotalSize - OV_IMAGE_HEADER_SIZE,
                    pBlock + OV_IMAGE_HEADER_SIZE))
            return m_Check.Fail("%s: its %u bytes could not be read", acWhat, header.m_uiTotalSize);
        // Must come before the slots are resolved. The failure text is already in m_Check, so only
        // false is passed on.
        if (!OvRelocatePointers(pBlock, header.m_uiTotalSize, acWhat, m_Check))
            return false;
        const OvImageBlockView block(pBlock, header.m_uiTotalSize);
        const char* pcText = nullptr;
        if (!block.ResolveText(offsetof(OvNodeBaseRecord, m_pcName), &pcText))
            return m_Check.Fail("%s: the object's name is not a text ending inside the block", acWhat);
        if (!block.ResolveText(offsetof(OvNodeBaseRecord, m_pcTag), &pcText))
            return m_Check.Fail("%s: the object's tag is not a text ending inside the block", acWhat);
        if (!ApplyRecordFunctions(OvGetImageRecordFunctionsOfClassId(header.m_cClassId), nullptr, block, 0, acWhat,
                                  m_Check))
            return false;
        // The loader gives other threads a moment after every chunk.
        OvThreadYield();
    }
    return true;
}

// --- Build ---------------------------------------------------------------------------------------

OvDefFileNode* OvDefImage::Build(const OvDefImageRequest& request)
{
    // Build works once per read: it ends in Built or Refused, and a further call gives null until
    // an image has been read again. ReadFrom can check an image without a file manager, but
    // building needs one.
    if (m_eState != OvImageReadState::Ready || !m_pFiles)
        return nullptr;

    // Parent and attach node stay alive for the whole load.
    OvNodeBase* pParent = request.m_pParent;
    OvNodeBase* pAttach = request.m_pAttach;
    if (pParent)
        pParent->AddRef();
    if (pAttach)
        pAttach->AddRef();

    OvDefFileNode* pRoot = nullptr;
    // Binds by class id and stored size together. The result may be null or have no factory, and
    // both cases end in the refusal below.
    const OV_RTTI* pRecord = BindLoadedObjectClass(m_Header.m_cClassId, m_Header.m_uiObjectSize);
    if (pRecord && pRecord->GetFactory())
    {
        OvDummyBaseClass* pObject = pRecord->GetFactory()();
        pRoot = dynamic_cast<OvDefFileNode*>(pObject);
        // The factory may produce an object of another class; it is of no use as a root and is
        // destroyed here.
        if (!pRoot)
            delete pObject;
    }
    // The same functions as in CheckRoot, now with an object to fill, and taken from the class
    // actually bound instead of searched by class id.
    if (pRoot &&
        !ApplyRecordFunctions(OvGetImageRecordFunctions(pRecord), pRoot, GetRootBlock(), 0, "the root", m_Check))
    {
        // The root block has not been handed over yet, so the object goes first and Refuse then
        // frees the block it may point into.
        delete pRoot;
        pRoot = nullptr;
    }
    if (!pRoot)
    {
        // Keeps the more exact message if a record function has already reported one.
        if (!m_Check.HasFailed())
            m_Check.Fail("no class takes a root of class id %s and %u bytes", ClassIdText(m_Header.m_cClassId).c_str(),
                         m_Header.m_uiObjectSize);
        Refuse();
        OvNodeBase::Release(pAttach);
        OvNodeBase::Release(pParent);
        return nullptr;
    }

    // From here the root has the block, and the function no longer takes the refusal path.
    pRoot->BeginLoading(this, TakeRootBlock());
    pRoot->m_uiLoadFlags |= request.m_uiFlags;
    // Set for as long as definitions and instances are made, because data objects reach the
    // headers of their own image through it. It must be null again before Build returns.
    m_pFiles->m_pCurrentImage = pRoot;
    pRoot->ForgetName();
    pRoot->SetName(m_RootName.c_str());
    // Clears both bits first, so that a bit stored in the image does not survive when the request
    // leaves it out.
    pRoot->m_uiExtFlags = (pRoot->m_uiExtFlags & ~kRootExtFlags) |
                          ((request.m_uiFlags & OV_LOAD_ROOT_EXT_8000) ? 0x8000u : 0u) |
                          ((request.m_uiFlags & OV_LOAD_ROOT_EXT_4000) ? 0x4000u : 0u);
    pRoot->OnLoaded();
    pRoot->FinishLoading();
    pRoot->m_uiBaseFlags |= Bnf_CreationFromFile;
    // Comes after OnLoaded, since instances are made from the definitions it builds.
    if (request.m_uiFlags & OV_LOAD_MAKE_INSTANCES)
        pRoot->MakeInstances(request);
    // The reference handed to the caller, who must release it.
    pRoot->AddRef();
    m_pFiles->m_pCurrentImage = nullptr;

    // Lifted only after loading is done, on the root, its definitions and its instances alike.
    // Empty entries in either list are skipped.
    pRoot->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
    for (uint32_t i = 0; i < pRoot->GetDefinitionCount(); ++i)
    {
        if (OvDefNode* pDef = pRoot->GetDefinitionAt(i))
            pDef->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
    }
    for (uint32_t i = 0; i < pRoot->GetImageInstanceCount(); ++i)
    {
        if (OvSgNode* pInstance = pRoot->GetImageInstanceAt(i))
            pInstance->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
    }

    // The matching releases for the two references taken at the start; the refusal path above
    // makes its own.
    OvNodeBase::Release(pAttach);
    OvNodeBase::Release(pParent);
    // Blocks nothing took (data blocks of skipped or reused headers) go now.
    FreeAll();
    // Set after FreeAll, which leaves NotFound.
    m_eState = OvImageReadState::Built;
    return pRoot;
}

// Reads and builds in one go. Null stands for a missing file as well as for a refused image; the
// state tells them apart.
OvDefFileNode* OvDefImage::Load(const OvDefImageRequest& request)
{
    if (Read(request.m_pcFileName) != OvImageReadState::Ready)
        return nullptr;
    return Build(request);
}
