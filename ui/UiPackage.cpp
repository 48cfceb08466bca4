/*
 * Loads a UI package, checks it and hands its chunks to handlers chosen by four-character code. A
 * package has a base set and an optional language set, each of a ".dat", a ".rel" and a ".gpu"
 * file. OpenUiPackage reads them, CheckUiPackage may judge them beforehand, LinkUiPackage
 * registers the chunks and FreeUiPackage undoes that and releases the memory. Registered payloads
 * point into the ".dat" buffers, so these live until the package is freed, while the ".gpu"
 * buffers go as soon as linking ends.
 */
#include "ui/UiPackage.h"

#include <cstdio>
#include <fstream>

#include "core/OvFile.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvMemoryManager.h"
#include "ui/UiDefaultChunkHandlers.h"

OvSpinLock ChunkHandlerLock;
// Set only while a package links or is freed, null otherwise. Register and Unregister take no
// package argument, so this is how a handler can tell whose chunk it holds.
UiPackage* CurrentUiPackage = nullptr;
// Stored with release after the handlers are in the map and loaded with acquire, so a thread that
// reads 1 also sees them.
std::atomic<uint8_t> UiPackageLoader::m_bDefaultHandlersRegistered{0};

namespace
{
// Indexed by language; slots 6 to 15 fall back to English.
const char* const kLanguageSuffixes[16] = {"_EN", "_JP", "_FR", "_SP", "_GE", "_IT", "_EN", "_EN",
                                           "_EN", "_EN", "_EN", "_EN", "_EN", "_EN", "_EN", "_EN"};

std::string FourCcText(uint32_t uiFourCc)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first, the order in the file: 0x544E4F46 gives "FONT". Unprintable bytes
        // become '?' so that a damaged code cannot garble the message.
        const char c = char((uiFourCc >> (8 * i)) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// One chunk of a set as the walk finds it.
struct ChunkView
{
    uint32_t m_uiIndex;
    uint32_t m_uiFileOffset;     // of the chunk header in ".dat"
    UiChunkHeader m_Header;
    UiPayload m_Payload;
    UiRelocationList m_Records;
};

struct SetFault
{
    std::string m_Reason;
    uint32_t m_uiChunk = 0;
    uint32_t m_uiFourCc = 0;
    uint32_t m_uiOffset = 0;     // file offset (".dat", or ".rel" when said)
};

// Checks the container of a set and collects its chunks. False with the fault.
bool CollectChunks(const UiPackageFile& dat, const UiPackageFile& rel, std::vector<ChunkView>& rChunks,
                   SetFault& rFault)
{
    // Two cursors move in step: the n-th chunk of ".dat" belongs to the n-th block of ".rel", with
    // nothing but the order to pair them.
    uint64_t uiPos = 0;
    uint64_t uiBlock = 0;
    for (uint32_t uiIndex = 0; uiPos < dat.m_uiSize; ++uiIndex)
    {
        // Noted before the tests, so whichever one fails already has its chunk and offset filled
        // in.
        rFault.m_uiChunk = uiIndex;
        rFault.m_uiOffset = uint32_t(uiPos);
        // Tested by subtraction from the file size, which cannot wrap because the loop keeps uiPos
        // below it.
        if (dat.m_uiSize - uiPos < sizeof(UiChunkHeader))
        {
            rFault.m_Reason = "the file ends inside a chunk header";
            return false;
        }
        ChunkView chunk{};
        chunk.m_uiIndex = uiIndex;
        chunk.m_uiFileOffset = uint32_t(uiPos);
        chunk.m_Header = UiLoad<UiChunkHeader>(dat.m_pData + uiPos);
        rFault.m_uiFourCc = chunk.m_Header.m_uiFourCc;
        // The size counts its own 16-byte header: a chunk of 48 has a payload of 32. A smaller
        // value would make the payload size wrap below, and 0 would keep the walk on the same
        // chunk for ever.
        if (chunk.m_Header.m_uiSize < sizeof(UiChunkHeader))
        {
            rFault.m_Reason = "chunk size " + std::to_string(chunk.m_Header.m_uiSize) + " is below 16";
            return false;
        }
        // Also ensures that uiPos never passes the end of the file, so the walk stops exactly
        // there.
        if (chunk.m_Header.m_uiSize > dat.m_uiSize - uiPos)
        {
            rFault.m_Reason = "chunk size " + std::to_string(chunk.m_Header.m_uiSize) + " runs past the end of the file";
            return false;
        }
        chunk.m_Payload = UiPayload(dat.m_pData + uiPos + sizeof(UiChunkHeader),
                                    chunk.m_Header.m_uiSize - uint32_t(sizeof(UiChunkHeader)));
        // Its relocation block.
        if (uiBlock >= rel.m_uiSize || rel.m_uiSize - uiBlock < UI_MIN_RELOCATION_BLOCK)
        {
            rFault.m_Reason = "the relocation file has no block for it (.rel offset " + std::to_string(uiBlock) + ")";
            return false;
        }
        const UiRelocationBlockHeader block = UiLoad<UiRelocationBlockHeader>(rel.m_pData + uiBlock);
        if (block.m_uiSize < UI_MIN_RELOCATION_BLOCK || block.m_uiSize > rel.m_uiSize - uiBlock)
        {
            rFault.m_Reason = "relocation block size " + std::to_string(block.m_uiSize) + " at .rel offset " +
                              std::to_string(uiBlock) + " is below 28 or runs past the end of the file";
            return false;
        }
        const uint8_t* pRecords = rel.m_pData + uiBlock + sizeof(UiRelocationBlockHeader);
        // Whole 8-byte records only: 20 bytes after the block header make two slots and the last 4
        // are ignored.
        const uint32_t uiSlots = (block.m_uiSize - uint32_t(sizeof(UiRelocationBlockHeader))) / 8u;
        bool bTerminated = false;
        for (uint32_t i = 0; i < uiSlots; ++i)
        {
            // A tag of 0 ends the list and is not counted: with tags set in slots 0 and 1 and 0 in
            // slot 2, the count is 2. Later slots are not looked at.
            if (UiLoad<UiRelocationRecord>(pRecords + 8u * i).m_usTag == 0)
            {
                chunk.m_Records = UiRelocationList{pRecords, i};
                bTerminated = true;
                break;
            }
        }
        if (!bTerminated)
        {
            rFault.m_Reason = "relocation block at .rel offset " + std::to_string(uiBlock) +
                              " has no terminating record";
            return false;
        }
        // Added only once both the chunk and its block have passed, so later steps can use the
        // view without testing bounds again.
        rChunks.push_back(chunk);
        uiPos += chunk.m_Header.m_uiSize;
        uiBlock += block.m_uiSize;
    }
    // An empty ".dat" passes with no chunks, and bytes left in ".rel" after the last used block
    // are no fault.
    return true;
}

// Checks a set whole; false (reported) when it is refused. An absent set passes.
bool CheckSet(const UiPackageFile& dat, const UiPackageFile& rel, const std::string& datPath,
              std::vector<ChunkView>* pChunks)
{
    // A set with just one of its two files counts as absent too. LinkUiChunks makes the same test
    // itself, since a pass here does not mean there is something to link.
    if (!dat.m_pData || !rel.m_pData)
        return true;
    std::vector<ChunkView> chunks;
    SetFault fault;
    bool bOk = CollectChunks(dat, rel, chunks, fault);
    for (size_t i = 0; bOk && i < chunks.size(); ++i)
    {
        const ChunkView& chunk = chunks[i];
        UiChunkHandler* pHandler = ChunkHandlerMap::Find(chunk.m_Header.m_uiFourCc);
        // A chunk of an unknown kind does not refuse the set; linking passes over it as well.
        if (!pHandler)
            continue;
        uint32_t uiPayloadOffset = 0;
        // Relocate goes first, so CheckPayload runs only on a payload whose relocated words are
        // known to lie in range. Both report through the same reason and offset.
        if (!pHandler->Relocate(chunk.m_Payload, chunk.m_Records, fault.m_Reason, uiPayloadOffset) ||
            !pHandler->CheckPayload(chunk.m_Payload, fault.m_Reason, uiPayloadOffset))
        {
            fault.m_uiChunk = chunk.m_uiIndex;
            fault.m_uiFourCc = chunk.m_Header.m_uiFourCc;
            // Turns the payload offset into one in the file: a chunk at 64 with a fault at payload
            // offset 12 is reported at 64 + 16 + 12 = 92.
            fault.m_uiOffset = chunk.m_uiFileOffset + uint32_t(sizeof(UiChunkHeader)) + uiPayloadOffset;
            bOk = false;
        }
    }
    if (!bOk)
    {
        std::fprintf(stderr, "UI package \"%s\": chunk %u \"%s\" at offset %u: %s; the set is not linked\n",
                     datPath.c_str(), fault.m_uiChunk, FourCcText(fault.m_uiFourCc).c_str(), fault.m_uiOffset,
                     fault.m_Reason.c_str());
        return false;
    }
    // Handed over only on success, so a caller never sees the chunks of a refused set.
    if (pChunks)
        *pChunks = std::move(chunks);
    return true;
}

void FreeFile(UiPackageFile& rFile)
{
    if (rFile.m_pData)
        OvFree(rFile.m_pData);
    // Cleared so that a second call does nothing: FreeUiPackage passes the ".gpu" files again
    // after LinkUiPackage released them. The size is left as it was.
    rFile.m_pData = nullptr;
}

void ReadSet(UiPackage& rPackage, const std::string& stem, UiPackageFile& rDat, UiPackageFile& rRel,
             UiPackageFile& rGpu, std::string& rDatPath, std::string& rGpuPath)
{
    rDatPath = stem + ".dat";
    rGpuPath = stem + ".gpu";
    // The results are not looked at: a file that cannot be read leaves its buffer pointer
    // untouched, and the later steps test that pointer.
    ReadWholeUiFile(rDatPath, rDat.m_pData, rDat.m_uiSize, 64);
    ReadWholeUiFile(stem + ".rel", rRel.m_pData, rRel.m_uiSize, 64);
    ReadWholeUiFile(rGpuPath, rGpu.m_pData, rGpu.m_uiSize, 64);
}
}  // namespace

// --- Handlers --------------------------------------------------------------------------------

bool UiChunkHandler::Relocate(const UiPayload& payload, const UiRelocationList& records, std::string& rError,
                              uint32_t& ruiOffset)
{
    // Nothing is patched: the words stay offsets from the payload start, and this only proves that
    // they can be followed.
    for (uint32_t i = 0; i < records.m_uiCount; ++i)
    {
        const uint32_t uiAt = records.Get(i).m_uiOffset;
        // Set before the tests, so on failure it names the record's word.
        ruiOffset = uiAt;
        if ((uiAt & 3u) != 0 || !payload.Has(uiAt, 4))
        {
            rError = "relocation record " + std::to_string(i) + " names offset " + std::to_string(uiAt) +
                     ", which is unaligned or past the payload";
            return false;
        }
        // An offset equal to the size is accepted, as an empty array at the end may have it: in a
        // payload of 64 bytes, 64 passes and 65 fails.
        if (payload.Word(uiAt) > payload.GetSize())
        {
            rError = "the word relocated by record " + std::to_string(i) + " names offset " +
                     std::to_string(payload.Word(uiAt)) + ", past the payload";
            return false;
        }
    }
    return true;
}

std::map<uint32_t, std::unique_ptr<UiChunkHandler>>& ChunkHandlerMap::Map()
{
    // Made on first use, so a call from another static's constructor finds it ready.
    static std::map<uint32_t, std::unique_ptr<UiChunkHandler>> s_Map;
    return s_Map;
}

UiChunkHandler* ChunkHandlerMap::Find(uint32_t uiFourCc)
{
    auto it = Map().find(uiFourCc);
    // The map keeps ownership; the pointer is good until the code is erased.
    return it == Map().end() ? nullptr : it->second.get();
}

bool ChunkHandlerMap::Insert(uint32_t uiFourCc, std::unique_ptr<UiChunkHandler> pHandler)
{
    // A code already present keeps its handler: the answer is false and the one passed in is
    // destroyed.
    return Map().emplace(uiFourCc, std::move(pHandler)).second;
}

bool ChunkHandlerMap::Erase(uint32_t uiFourCc)
{
    return Map().erase(uiFourCc) != 0;
}

void RegisterDefaultChunkHandlers()
{
    if (UiPackageLoader::m_bDefaultHandlersRegistered.load(std::memory_order_acquire))
        return;
    // Insert never replaces, so a handler put in earlier for one of these codes stays in use.
    ChunkHandlerMap::Insert(UiFourCc("KFRM"), std::make_unique<KeyFrameLoader>());
    ChunkHandlerMap::Insert(UiFourCc("SCNE"), std::make_unique<SceneLoader>());
    ChunkHandlerMap::Insert(UiFourCc("OBJS"), std::make_unique<ObjectLoader>());
    ChunkHandlerMap::Insert(UiFourCc("FONT"), std::make_unique<FontLoader>());
    ChunkHandlerMap::Insert(UiFourCc("TEXT"), std::make_unique<TextLoader>());
    UiPackageLoader::m_bDefaultHandlersRegistered.store(1, std::memory_order_release);
}

std::vector<UiPayload>& GetUiFontList()
{
    static std::vector<UiPayload> s_Fonts;
    return s_Fonts;
}

// --- Files -----------------------------------------------------------------------------------

const char* GetUiLanguageSuffix(int32_t iLanguageIndex)
{
    // Any index outside 0 to 15, such as -1 or 16, gives the entry of language 0.
    return kLanguageSuffixes[(iLanguageIndex < 0 || iLanguageIndex > 15) ? 0 : iLanguageIndex];
}

uint32_t ReadWholeUiFile(const std::string& path, uint8_t*& rpBuffer, uint32_t& ruiSize, uint32_t uiAlignment)
{
    // The bytes are gathered here first and copied to the final buffer once their number is known.
    // The outputs change only on success; the caller then owns the buffer and releases it with
    // OvFree. Absent, empty and unreadable files all answer 0.
    std::vector<uint8_t> bytes;
    if (OvFileManager* pFiles = OvFileManager::Get())
    {
        // Asked first, so that an absent file (a missing language set) is not reported.
        if (!pFiles->FileExists(path.c_str()))
            return 0;
        std::unique_ptr<OvFile> pFile(pFiles->OpenFile(path.c_str(), 0));
        if (!pFile)
            return 0;
        const uint32_t uiSize = pFile->GetSize();
        if (uiSize == 0)
            return 0;
        bytes.resize(uiSize);
        uint32_t uiRead = 0;
        pFile->ReadCount(uiSize, bytes.data(), uiRead);
        // A short read shrinks the data to what arrived, and that count is the size reported.
        bytes.resize(uiRead);
    }
    else
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return 0;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The size is handed back in 32 bits, so a larger file is turned down instead of being cut.
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return 0;
    auto* pBuffer = static_cast<uint8_t*>(OvMalloc(bytes.size(), uiAlignment));
    if (!pBuffer)
        return 0;
    std::memcpy(pBuffer, bytes.data(), bytes.size());
    rpBuffer = pBuffer;
    ruiSize = uint32_t(bytes.size());
    return ruiSize;
}

// --- Packages --------------------------------------------------------------------------------

UiPackage* OpenUiPackage(const std::string& name, const char* pcSuffix)
{
    // The handlers must be in the map before the set is checked or linked, because chunks without
    // one are passed over.
    if (!UiPackageLoader::m_bDefaultHandlersRegistered.load(std::memory_order_acquire))
        RegisterDefaultChunkHandlers();
    // The caller owns the package and ends it with FreeUiPackage. It is returned even when no file
    // was found; its buffers tell the difference.
    auto* pPackage = new UiPackage;
    ReadSet(*pPackage, name, pPackage->m_BaseDat, pPackage->m_BaseRel, pPackage->m_BaseGpu, pPackage->m_BaseDatPath,
            pPackage->m_BaseGpuPath);
    // Name "menu" with suffix "_FR" reads "menu_FR.dat", "menu_FR.rel" and "menu_FR.gpu". A null
    // suffix leaves the language set absent.
    if (pcSuffix)
        ReadSet(*pPackage, name + pcSuffix, pPackage->m_LanguageDat, pPackage->m_LanguageRel,
                pPackage->m_LanguageGpu, pPackage->m_LanguageDatPath, pPackage->m_LanguageGpuPath);
    return pPackage;
}

void CheckUiPackage(UiPackage* pPackage)
{
    if (!pPackage)
        return;
    // The verdict is kept, so a fault is reported once. A refused set is skipped when linking; an
    // accepted one is still walked again there, because the chunk list is not stored.
    if (pPackage->m_eBaseCheck == UiPackage::SET_UNCHECKED)
        pPackage->m_eBaseCheck = CheckSet(pPackage->m_BaseDat, pPackage->m_BaseRel, pPackage->m_BaseDatPath, nullptr)
                                     ? UiPackage::SET_ACCEPTED
                                     : UiPackage::SET_REFUSED;
    if (pPackage->m_eLanguageCheck == UiPackage::SET_UNCHECKED)
        pPackage->m_eLanguageCheck =
            CheckSet(pPackage->m_LanguageDat, pPackage->m_LanguageRel, pPackage->m_LanguageDatPath, nullptr)
                ? UiPackage::SET_ACCEPTED
                : UiPackage::SET_REFUSED;
}

bool LinkUiChunks(const UiPackageFile& dat, const UiPackageFile& rel, const std::string& datPath)
{
    std::vector<ChunkView> chunks;
    // The pointers are tested first because CheckSet passes an absent set, which must not count as
    // linked.
    if (!dat.m_pData || !rel.m_pData || !CheckSet(dat, rel, datPath, &chunks))
        return false;
    // Registration starts only after the whole set has passed, so a fault in a late chunk leaves
    // no earlier one registered.
    for (const ChunkView& chunk : chunks)
    {
        if (UiChunkHandler* pHandler = ChunkHandlerMap::Find(chunk.m_Header.m_uiFourCc))
            pHandler->Register(chunk.m_Payload, chunk.m_Header.m_uiParameter);
    }
    return true;
}

void UnlinkUiChunks(const UiPackageFile& dat)
{
    // The set was checked when it linked: every chunk lies inside the buffer.
    uint64_t uiPos = 0;
    while (uiPos + sizeof(UiChunkHeader) <= dat.m_uiSize)
    {
        const UiChunkHeader header = UiLoad<UiChunkHeader>(dat.m_pData + uiPos);
        if (header.m_uiSize < sizeof(UiChunkHeader) || header.m_uiSize > dat.m_uiSize - uiPos)
            return;
        // Gets the same payload and parameter as Register did, so the handler can find its entry
        // by them. The handler must still be in the map.
        if (UiChunkHandler* pHandler = ChunkHandlerMap::Find(header.m_uiFourCc))
            pHandler->Unregister(UiPayload(dat.m_pData + uiPos + sizeof(UiChunkHeader),
                                           header.m_uiSize - uint32_t(sizeof(UiChunkHeader))),
                                 header.m_uiParameter);
        uiPos += header.m_uiSize;
    }
}

bool LinkUiPackage(UiPackage* pPackage)
{
    if (!pPackage)
        return false;
    if (pPackage->m_bLinked)
        return true;
    // Set before the work, so a repeated call returns at once.
    pPackage->m_bLinked = 1;
    CurrentUiPackage = pPackage;
    // A set already refused by the loader thread's check is not looked at again.
    if (pPackage->m_BaseGpu.m_pData)
        pPackage->m_CustomTextures.SetGpuData(pPackage->m_BaseGpu.m_pData, pPackage->m_BaseGpuPath.c_str(),
                                              pPackage->m_BaseGpu.m_uiSize);
    if (pPackage->m_eBaseCheck != UiPackage::SET_REFUSED)
        pPackage->m_bBaseSetLinked =
            LinkUiChunks(pPackage->m_BaseDat, pPackage->m_BaseRel, pPackage->m_BaseDatPath);
    if (pPackage->m_LanguageGpu.m_pData)
        pPackage->m_CustomTextures.SetGpuData(pPackage->m_LanguageGpu.m_pData, pPackage->m_LanguageGpuPath.c_str(),
                                              pPackage->m_LanguageGpu.m_uiSize);
    // Linked after the base set, so its fonts are the more recent ones and FindFont meets them
    // first when both sets have the id.
    if (pPackage->m_eLanguageCheck != UiPackage::SET_REFUSED)
        pPackage->m_bLanguageSetLinked =
            LinkUiChunks(pPackage->m_LanguageDat, pPackage->m_LanguageRel, pPackage->m_LanguageDatPath);
    pPackage->m_bChunksLinked = 1;
    CurrentUiPackage = nullptr;
    // The texture table must drop its pointer before the buffers behind it are released. The
    // ".dat" buffers stay, as the registered payloads point into them.
    pPackage->m_CustomTextures.SetGpuData(nullptr, nullptr, 0);
    FreeFile(pPackage->m_BaseGpu);
    FreeFile(pPackage->m_LanguageGpu);
    // True even when a set was refused or absent; m_bBaseSetLinked and m_bLanguageSetLinked tell
    // what was registered.
    return true;
}

void FreeUiPackage(UiPackage*& rpPackage)
{
    UiPackage* pPackage = rpPackage;
    if (!pPackage)
        return;
    // The handlers called while unlinking may need to know the package, just as when linking.
    CurrentUiPackage = pPackage;
    // A refused or absent set registered nothing, and its bytes may not even form chunks that can
    // be walked.
    if (pPackage->m_bChunksLinked && pPackage->m_bBaseSetLinked)
        UnlinkUiChunks(pPackage->m_BaseDat);
    if (pPackage->m_bChunksLinked && pPackage->m_bLanguageSetLinked)
        UnlinkUiChunks(pPackage->m_LanguageDat);
    // The textures go before the buffers their resources read their pixels from.
    pPackage->m_CustomTextures.ReleaseAll();
    // Comes after unlinking, which still reads the chunk headers from the ".dat" buffers.
    for (UiPackageFile* pFile : {&pPackage->m_BaseDat, &pPackage->m_BaseRel, &pPackage->m_BaseGpu,
                                 &pPackage->m_LanguageDat, &pPackage->m_LanguageRel, &pPackage->m_LanguageGpu})
        FreeFile(*pFile);
    pPackage->m_KeyFrames = UiKeyFrameTable();
    delete pPackage;
    // The caller's pointer is cleared, so a second call with it does nothing; other copies of the
    // pointer are dead from here on.
    rpPackage = nullptr;
    CurrentUiPackage = nullptr;
}
