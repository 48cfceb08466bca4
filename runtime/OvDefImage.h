#pragma once
// OvDefImage: one definition image on its way in, split in the two halves of a
// load so that nothing that touches nodes runs on the loader thread.
//
//   Read (any thread, touches no node, list or manager state): cuts the request's
//   extension, opens "<name>.Epc" through the file manager (packs first), reads
//   the image and every data block its chunk headers name, checks every offset,
//   count and size against its block, and relocates the blocks in place.
//   Build (main thread, the file manager's image lock held by the caller): binds
//   the root to its class, makes the OvDefFileNode from its record and runs the
//   rest of the load (naming, flags, OnLoaded with the chunk headers, data blocks
//   and definitions, instances, clearing Bnf_AsyncOutOfService). The file
//   manager's current image is the root from binding until the instances exist.
//   Load: Read then Build, for synchronous requests on the caller's thread.
//
// A file that is missing or empty loads nothing and says nothing. An image that
// fails a check is refused as a whole: nothing is made or registered, every block
// is freed, and GetMessage names the file and the check ("Levels/Cave.Epc:
// relocation entry 3 (at 1044) of the image: slot at 9000 lies outside its 2048
// bytes"); Read and Build print it as "Definition image refused: <message>".
//
// Image memory: blocks come from the file manager's AllocImage and go back through
// its FreeImage (the C heap when the image has no file manager, for tools). Each
// object made from a block owns it: OvReleaseNodeImageBlock gives it back when the
// object is destroyed (the node base's Destroy reaches it through the
// application's FreeImage and the file manager's FreeNodeImage).
//
// Ownership: the caller owns the OvDefImage; blocks it still holds are freed by
// its destructor (a refused or never-built image). Build hands every block on.
// Thread: one thread at a time per object; Read on the loader thread and Build
// later on the main thread is the intended use. The registry functions below may
// be called from any thread.
// Errors: Read answers a state; Build and Load answer null; see GetMessage.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvClassId.h"
#include "runtime/OvDefImageFormat.h"

class OV_RTTI;
class OvDefFileNode;
class OvDummyBaseClass;
class OvFile;
class OvFileManagerBase;
class OvNodeBase;
struct OvAttributeChunk;

// What a load request hands the image loader. The caller keeps parent and attach
// node alive for the call (the loader holds its own references while it runs).
struct OvDefImageRequest
{
    const char* m_pcFileName = nullptr;   // the requested name, extension included
    uint32_t m_uiFlags = 0;               // OV_LOAD_* bits; every other bit rides along
    OvNodeBase* m_pParent = nullptr;      // window that takes top-level scenes, or null
    OvNodeBase* m_pAttach = nullptr;      // adopts a scene when there is no window, or null
    OvNodeBase** m_ppOut = nullptr;       // receives the scene instance (counted), or null
};

enum class OvImageReadState
{
    NotFound,   // no such file, or an empty one: nothing to report
    Refused,    // a check failed; GetMessage says which
    Ready,      // read, checked and relocated; Build may run
    Built,      // Build made the root and handed every block on
};

// A chunk header as Read found it. Texts and attribute chunks point into the
// image block; the data block, when there is one, is its own block.
struct OvDefImageChunk
{
    uint32_t m_uiOffset = 0;               // of the header in the image
    OvClassId m_cClassId = 0;              // the header's own class
    uint32_t m_uiObjectSize = 0;           // the header's stored size
    int32_t m_iParentIndex = -1;           // checked: -1 or another header's index
    const char* m_pcName = nullptr;
    const char* m_pcTag = nullptr;
    OvAttributeChunk* m_pAttributeChunks = nullptr;
    uint32_t m_uiDataOffset = 0;           // file offset of the data block, 0 for none
    uint8_t* m_pDataBlock = nullptr;       // held by the OvDefImage until handed on
    uint32_t m_uiDataSize = 0;             // total size of the data block
    OvClassId m_cDataClassId = 0;
    uint32_t m_uiDataObjectSize = 0;
};

class OvDefImage
{
public:
    // pFiles opens the files and owns the memory; null: Read by name is not
    // available and blocks come from the C heap (tools).
    explicit OvDefImage(OvFileManagerBase* pFiles);
    ~OvDefImage();
    OvDefImage(const OvDefImage&) = delete;
    OvDefImage& operator=(const OvDefImage&) = delete;

    // The requested name with its extension cut: the scan runs back from the end;
    // a '/' or '\' stops it with nothing cut, a '.' ends the name there. pcOut holds
    // 512 bytes; at most 511 characters are kept.
    static void CutExtension(const char* pcName, char* pcOut);

    // The loader-thread half: see the header comment. May be called again on the
    // same object; what an earlier call held is freed first.
    OvImageReadState Read(const char* pcRequestName);
    // The same from a file the caller opened (and keeps); pcImagePath names it in
    // messages, pcRootName is the name the root will take.
    OvImageReadState ReadFrom(OvFile* pFile, const char* pcImagePath, const char* pcRootName);

    // The main-thread half, after Read answered Ready. Answers the root with one
    // reference for the caller (the request's result), or null (refused: see
    // GetMessage; or nothing read). Needs a file manager.
    OvDefFileNode* Build(const OvDefImageRequest& request);
    // Read and Build on the caller's thread.
    OvDefFileNode* Load(const OvDefImageRequest& request);

    // Quiet images do not print their refusal (tools that show it themselves).
    void SetQuiet(bool bQuiet) { m_bQuiet = bQuiet; }
    OvImageReadState GetState() const { return m_eState; }
    // Empty unless refused.
    const std::string& GetMessage() const { return m_Check.GetMessage(); }
    const std::string& GetImagePath() const { return m_ImagePath; }
    const std::string& GetRootName() const { return m_RootName; }

    // What Read holds (for the root's OnLoaded and for tools).
    const OvImageHeader& GetHeader() const { return m_Header; }
    // The image block; it stays readable after TakeRootBlock while the root lives.
    OvImageBlockView GetRootBlock() const { return OvImageBlockView(m_pRootBlock, m_uiRootSize); }
    uint32_t GetChunkCount() const { return uint32_t(m_Chunks.size()); }
    const OvDefImageChunk& GetChunk(uint32_t uiIndex) const { return m_Chunks[uiIndex]; }
    OvFileManagerBase* GetFileManager() const { return m_pFiles; }

    // Hand-over of blocks to the objects made from them: the OvDefImage no longer
    // frees them (null when it holds nothing).
    uint8_t* TakeRootBlock();
    uint8_t* TakeDataBlock(uint32_t uiChunkIndex);
    // Image memory of this image's file manager (the C heap without one).
    void* AllocBlock(size_t size) const;
    void FreeBlock(void* pBlock) const;

private:
    void FreeAll();
    OvImageReadState Refuse();
    bool CheckRoot();
    bool CheckChunkHeaders();
    bool CheckParentIndices();
    bool CheckAttributeChunks(uint32_t uiIndex, uint32_t uiSlotOffset, OvAttributeChunk** ppFirst);
    bool ReadDataBlocks(OvFile* pFile, uint32_t uiFileSize);

    OvFileManagerBase* m_pFiles = nullptr;
    bool m_bQuiet = false;
    OvImageReadState m_eState = OvImageReadState::NotFound;
    OvImageCheck m_Check;
    std::string m_ImagePath;
    std::string m_RootName;
    OvImageHeader m_Header{};
    uint8_t* m_pRootBlock = nullptr;
    uint32_t m_uiRootSize = 0;
    bool m_bOwnsRootBlock = false;
    std::vector<OvDefImageChunk> m_Chunks;
};

// --- Class-specific stored fields ---------------------------------------------------------

// Reads the stored fields that one class adds to its parent's record, for an object
// at uiOffset of its block. With pObject null it only checks those bytes (on the
// loader thread, before anything is made) and answers false with a message in
// rCheck when they cannot be used; the image is then refused. With an object (on
// the main thread, after the check passed) it fills the object's fields. It must
// read through the view's checked operations only.
using OvImageRecordFunction = bool (*)(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                       OvImageCheck& rCheck);

// Registers the function of a class (a chunk-header class, or a resource class of
// data blocks). The loader applies the functions of the object's class chain,
// root-most first, after its own reading of the node base or the chunk-header
// base; classes without one add nothing. A second registration replaces the first;
// null removes it.
void OvRegisterImageRecordFunction(const OV_RTTI* pRecord, OvImageRecordFunction pfnRead);
// The common body of a record function: reads the class's stored record TRecord at
// uiOffset (a record running past its block refuses the image, naming pcWhat) and
// hands it to the object when it is of class THeader.
template <class TRecord, class THeader>
bool OvReadImageRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                       OvImageCheck& rCheck, const char* pcWhat, void (THeader::*pfnStore)(const TRecord&))
{
    TRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("%s at %u runs past its block", pcWhat, uiOffset);
    if (auto* pHeader = dynamic_cast<THeader*>(pObject))
        (pHeader->*pfnStore)(record);
    return true;
}
// The same for a chunk whose record is fixed at uiStoredSize bytes: a chunk that
// says it is shorter would lend its tail from whatever follows it in the image, so
// it refuses the image, naming pcWhat.
template <class TRecord, class THeader>
bool OvReadSizedChunkRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                            OvImageCheck& rCheck, const char* pcWhat, uint32_t uiStoredSize,
                            void (THeader::*pfnStore)(const TRecord&))
{
    const uint32_t uiSize = block.ReadWord(uiOffset + offsetof(OvChunkHeaderRecord, m_uiObjectSize));
    if (uiSize < uiStoredSize)
        return rCheck.Fail("%s at %u is %u bytes, shorter than %u", pcWhat, uiOffset, uiSize, uiStoredSize);
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, pcWhat, pfnStore);
}
// The registered functions of a class chain, root-most first.
std::vector<OvImageRecordFunction> OvGetImageRecordFunctions(const OV_RTTI* pRecord);
// The functions Read checks an object of that stored class id with: those of the
// first class record with the id that has any (Read binds no class).
std::vector<OvImageRecordFunction> OvGetImageRecordFunctionsOfClassId(OvClassId cClassId);

// The node-base words of a stored node record at the start of a checked block:
// base flags (with FromFile: the texts stay in the block), extension flags without
// the life-state bits (managed, delete pending, flushing, static, singleton), id,
// name and tag (null where the slot does not hold a text inside the block),
// relocation words and the reserved words. Class header, attribute chunks,
// attached objects and the reference count are left alone.
void OvReadStoredNodeBase(OvNodeBase* pNode, const OvImageBlockView& block);

// --- Ownership of image blocks --------------------------------------------------------------

// Records that pNode was made from pBlock (uiSize bytes) and owns it; the image's
// file manager (or the C heap) takes it back.
void OvAdoptNodeImageBlock(OvNodeBase* pNode, uint8_t* pBlock, uint32_t uiSize, const OvDefImage& image);
// Gives the block pNode was made from back to the memory it came from (filled with
// zeros first when bZeroFill); 1 when the node had one, 0 otherwise (a second call
// finds nothing). The file manager's FreeNodeImage forwards to it. Any thread.
int OvReleaseNodeImageBlock(OvNodeBase* pNode, bool bZeroFill = false);
// The block pNode owns, or null.
const uint8_t* OvFindNodeImageBlock(const OvNodeBase* pNode);
