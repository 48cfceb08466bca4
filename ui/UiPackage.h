#pragma once
// UI packages: the files of one screen made by the UI layout tool. A package is
// named by a path without extension and has up to two sets of three files: the
// base set ("<path>.dat", ".rel", ".gpu") and the language set ("<path><suffix>"
// with the same extensions). ".dat" is a sequence of FourCC chunks, ".rel" one
// relocation block per chunk. Linking checks each set whole, then hands each
// chunk's payload to the handler registered for its FourCC in ChunkHandlerMap;
// freeing hands them back and releases the buffers.
//
// A set is checked before anything of it is registered: chunk and block sizes,
// the relocation records (every listed word inside the payload, aligned, holding
// an offset inside the payload) and each handler's own payload check. A set that
// fails is not linked at all and one message names the file, the chunk and the
// offset; the other set still links.
//
// Ownership: OpenUiPackage makes a package for its caller (a load job), which
// frees it with FreeUiPackage. The package owns its file buffers; handlers keep
// views into the ".dat" buffers, valid until the package is freed. The handler
// map owns its handlers.
// Thread: OpenUiPackage and CheckUiPackage touch no shared UI structure and may
// run on the loader thread; LinkUiPackage and FreeUiPackage run on the main
// thread with ChunkHandlerLock held, and CurrentUiPackage is set only inside them.
// Errors: absent files are not reported; refused sets as above.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/OvSpinLock.h"
#include "ui/CustomTextureManager.h"
#include "ui/UiPackageFormat.h"

class UiPackage;

// The relocation records of one chunk, without the terminating record.
struct UiRelocationList
{
    const uint8_t* m_pFirst = nullptr;   // the first 8-byte record (unaligned)
    uint32_t m_uiCount = 0;
    UiRelocationRecord Get(uint32_t i) const { return UiLoad<UiRelocationRecord>(m_pFirst + 8u * i); }
};

class UiChunkHandler
{
public:
    virtual ~UiChunkHandler() = default;
    // Checks every listed word: inside the payload, 4-byte aligned and holding an
    // offset inside the payload. Writes nothing (stored offsets stay offsets).
    // False with the reason and the offset of the bad record's word.
    virtual bool Relocate(const UiPayload& payload, const UiRelocationList& records, std::string& rError,
                          uint32_t& ruiOffset);
    // The handler's own check of its payload before Register; true here.
    virtual bool CheckPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset) { return true; }
    virtual void Register(const UiPayload& payload, uint32_t uiParameter) = 0;
    virtual void Unregister(const UiPayload& payload, uint32_t uiParameter) = 0;
};

// FourCC (as an unsigned word) to handler; insertion never replaces.
class ChunkHandlerMap
{
public:
    static UiChunkHandler* Find(uint32_t uiFourCc);
    // False (the handler is deleted) when the key has a handler already.
    static bool Insert(uint32_t uiFourCc, std::unique_ptr<UiChunkHandler> pHandler);
    // Deletes the key's handler; false when there is none.
    static bool Erase(uint32_t uiFourCc);

private:
    static std::map<uint32_t, std::unique_ptr<UiChunkHandler>>& Map();
};

// Serialises linking and freeing of packages.
extern OvSpinLock ChunkHandlerLock;
// The package being linked or freed; null at all other times.
extern UiPackage* CurrentUiPackage;

struct UiPackageFile
{
    uint8_t* m_pData = nullptr;   // the whole file; null when absent or empty
    uint32_t m_uiSize = 0;
    uint32_t m_uiLoadHandle = 0;  // reads are synchronous: stays 0
};

// The key-frame table of a package: the count and the entries 4 bytes into the
// last "KFRM" payload linked.
struct UiKeyFrameTable
{
    uint32_t m_uiCount = 0;
    UiPayload m_Payload;
};

class UiPackage
{
public:
    // A set's check: not made yet, refused, or accepted (absent sets count as accepted).
    enum SetCheck : int8_t
    {
        SET_UNCHECKED = -1,
        SET_REFUSED = 0,
        SET_ACCEPTED = 1,
    };

    uint8_t m_bLinked = 0;
    uint8_t m_bChunksLinked = 0;
    UiPackageFile m_BaseDat, m_BaseRel, m_BaseGpu;
    UiPackageFile m_LanguageDat, m_LanguageRel, m_LanguageGpu;
    std::string m_BaseDatPath, m_LanguageDatPath;
    std::string m_BaseGpuPath, m_LanguageGpuPath;
    CustomTextureManager m_CustomTextures;
    std::vector<UiPayload> m_TextList;      // TEXT payloads, most recent first
    UiKeyFrameTable m_KeyFrames;
    std::vector<UiPayload> m_ObjectChunks;  // OBJS payloads, most recent first

    // Whether each set was linked (its chunks registered); freeing unlinks only those.
    bool m_bBaseSetLinked = false;
    bool m_bLanguageSetLinked = false;
    SetCheck m_eBaseCheck = SET_UNCHECKED;
    SetCheck m_eLanguageCheck = SET_UNCHECKED;
};

class UiPackageLoader
{
public:
    static std::atomic<uint8_t> m_bDefaultHandlersRegistered;
};

// The suffix of a language index: "_EN" "_JP" "_FR" "_SP" "_GE" "_IT", then "_EN"
// for 6 to 15 and for any index outside 0 to 15.
const char* GetUiLanguageSuffix(int32_t iLanguageIndex);

// Reads a file whole through the file manager (the packs first); 0 when it is
// absent or empty (the outputs untouched). The buffer is freed with OvFree.
uint32_t ReadWholeUiFile(const std::string& path, uint8_t*& rpBuffer, uint32_t& ruiSize, uint32_t uiAlignment);
// Opens a package: reads its files; never null. A null suffix reads no language set.
UiPackage* OpenUiPackage(const std::string& name, const char* pcSuffix);
// Checks both sets once (reporting a refused one); nothing is registered.
void CheckUiPackage(UiPackage* pPackage);
// Links the package (checking it first when not checked yet); true when linked,
// at once when it already was; false for null.
bool LinkUiPackage(UiPackage* pPackage);
// Checks and links one set: registers its chunks and answers true, or reports and
// registers nothing.
bool LinkUiChunks(const UiPackageFile& dat, const UiPackageFile& rel, const std::string& datPath);
void UnlinkUiChunks(const UiPackageFile& dat);
// Unlinks and destroys the package; the pointer becomes null. Null is ignored.
void FreeUiPackage(UiPackage*& rpPackage);
// Installs the five default handlers once; keys with a handler keep it.
void RegisterDefaultChunkHandlers();

// The global font list: FONT payloads of every package, most recent first.
std::vector<UiPayload>& GetUiFontList();
