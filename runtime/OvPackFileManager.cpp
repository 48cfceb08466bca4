/*
 * Looks up file names across a linked list of open packs and lays out the sorted directories those
 * lookups search. OvBuildPackDirectory and FindPackedFile both pass names through MakePackName and
 * order them with CompareNames; the binary search works only while both sides share these two
 * functions. OpenPackedFile and HasPackedFile walk the list from the front and stop at the first
 * hit, so the order of AddPack calls decides which pack answers. Packed files point into their
 * pack, so they must be gone before ReleasePacks runs.
 */
#include "runtime/OvPackFileManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/OV_RTTI.h"
#include "runtime/OvPackedFile.h"

OvNodeBase* OvPackFileManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewPackFileManager()
{
    return new OvPackFileManager;
}

// Pack names are at most 511 characters, as every engine path.
constexpr size_t PACK_NAME_SIZE = 512;

// Folds only A to Z, whatever the locale; bytes above 127 pass through unchanged.
unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
}  // namespace

OV_RTTI OvPackFileManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPackFileManager", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OPFM"), 0, 192, &OvPackFileManager::s_pInstance,
                                  &NewPackFileManager);

OvPackFileManager* OvPackFileManager::Get()
{
    // The cast of a null slot gives null, so callers can test the result before the singleton
    // exists.
    return dynamic_cast<OvPackFileManager*>(s_pInstance);
}

OvPackFileManager::OvPackFileManager()
{
    SetName("OvPackFileManager");
}

OvPackFileManager::~OvPackFileManager()
{
    ReleasePacks();
}

void OvPackFileManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Utils";
}

void OvPackFileManager::Close()
{
    ReleasePacks();
}

void OvPackFileManager::ReleasePacks()
{
    // The head moves on before the delete, because the link is inside the record being destroyed.
    // The list is empty afterwards, so the destructor's call after Close finds nothing to do.
    while (OvOpenPack* pPack = m_pFirstPack)
    {
        m_pFirstPack = pPack->m_pNext;
        delete pPack;
    }
}

void OvPackFileManager::AddPack(OvOpenPack* pPack)
{
    if (!pPack)
        return;
    // The link is cleared because the pack becomes the tail; a pack must therefore not be in a
    // list already.
    pPack->m_pNext = nullptr;
    // Walking the links rather than the packs lets an empty list take the same path: the link
    // written is then m_pFirstPack itself.
    OvOpenPack** ppLink = &m_pFirstPack;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNext;
    *ppLink = pPack;
}

bool OvPackFileManager::MakePackName(const char* pcName, char* pcOut)
{
    if (!pcName)
        return false;
    size_t uiOut = 0;
    for (const char* pc = pcName; *pc; ++pc)
    {
        const char c = (*pc == '/') ? '\\' : *pc;
        // Looks at the last character written, not the last one read, so mixed runs collapse too:
        // a//b/\c becomes a\b\c. A single leading separator is kept.
        if (c == '\\' && uiOut > 0 && pcOut[uiOut - 1] == '\\')
            continue;
        // Keeps one byte for the terminator. The limit counts characters after collapsing, so a
        // longer input with doubled separators can still fit. On failure pcOut is left without a
        // terminator.
        if (uiOut + 1 >= PACK_NAME_SIZE)
            return false;
        pcOut[uiOut++] = c;
    }
    pcOut[uiOut] = 0;
    return true;
}

int OvPackFileManager::CompareNames(const char* pcA, const char* pcB)
{
    // Bytes are compared unsigned, so those above 127 sort after ASCII whether or not plain char
    // is signed.
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(pcA);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(pcB);
    for (;; ++pa, ++pb)
    {
        const int iA = LowerAscii(*pa);
        const int iB = LowerAscii(*pb);
        // The end of a string counts as 0, so a prefix sorts first: "ab" against "abc" gives 0 -
        // 99, which is below 0.
        if (iA != iB || iA == 0)
            return iA - iB;
    }
}

int32_t OvPackFileManager::FindPackedFile(const OvOpenPack* pPack, const char* pcName)
{
    if (!pPack || !pPack->m_pDirectory || !pPack->m_pDirectory->m_pEntries)
        return -1;
    const OvPackDirectory& directory = *pPack->m_pDirectory;
    if (directory.m_uiCount == 0)
        return -1;
    char acName[PACK_NAME_SIZE];
    if (!MakePackName(pcName, acName))
        return -1;

    // The range lo to hi is never empty inside the loop: the count is at least 1, and each branch
    // returns before it would cross the bounds. With four entries and a name after them all, mid
    // goes 1, 2, 3 and the search ends at hi == mid.
    int64_t lo = 0;
    int64_t hi = int64_t(directory.m_uiCount) - 1;
    for (;;)
    {
        const int64_t mid = (lo + hi) / 2;
        const int iOrder = CompareNames(acName, directory.m_pEntries[mid].m_pcName);
        if (iOrder == 0)
            return int32_t(mid);
        if (iOrder < 0)
        {
            if (lo == mid)
                return -1;
            hi = mid - 1;
        }
        else
        {
            if (hi == mid)
                return -1;
            lo = mid + 1;
        }
    }
}

OvPackedFile* OvPackFileManager::OpenPackedFile(const char* pcName)
{
    for (OvOpenPack* pPack = m_pFirstPack; pPack; pPack = pPack->m_pNext)
    {
        const int32_t iIndex = FindPackedFile(pPack, pcName);
        if (iIndex >= 0)
            return new OvPackedFile(pPack, &pPack->m_pDirectory->m_pEntries[iIndex]);
    }
    return nullptr;
}

int OvPackFileManager::HasPackedFile(const char* pcName)
{
    for (OvOpenPack* pPack = m_pFirstPack; pPack; pPack = pPack->m_pNext)
    {
        if (FindPackedFile(pPack, pcName) >= 0)
            return 1;
    }
    return 0;
}

OvPackDirectory* OvBuildPackDirectory(const OvPackEntrySource* pSources, uint32_t uiCount)
{
    if (uiCount > 0 && !pSources)
        return nullptr;

    // One block: the header, the entries, then the names one after the other.
    size_t uiNameBytes = 0;
    // This pass checks and measures every name before anything is allocated. The second pass can
    // then ignore MakePackName's result and write straight into the block: "a/b" and "c" take 4 +
    // 2 bytes.
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        char acName[PACK_NAME_SIZE];
        if (!OvPackFileManager::MakePackName(pSources[i].m_pcName, acName))
            return nullptr;
        uiNameBytes += std::strlen(acName) + 1;
    }
    constexpr size_t uiAlign = alignof(OvPackDirectoryEntry);
    // Rounds the header size up to the entries' alignment. The names come last because characters
    // need no alignment.
    const size_t uiEntriesAt = (sizeof(OvPackDirectory) + uiAlign - 1) / uiAlign * uiAlign;
    const size_t uiNamesAt = uiEntriesAt + size_t(uiCount) * sizeof(OvPackDirectoryEntry);
    char* pBlock = static_cast<char*>(std::malloc(uiNamesAt + uiNameBytes));
    if (!pBlock)
        return nullptr;

    auto* pDirectory = new (pBlock) OvPackDirectory{};
    pDirectory->m_uiCount = uiCount;
    pDirectory->m_pEntries = uiCount ? reinterpret_cast<OvPackDirectoryEntry*>(pBlock + uiEntriesAt) : nullptr;
    char* pcNames = pBlock + uiNamesAt;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvPackFileManager::MakePackName(pSources[i].m_pcName, pcNames);
        new (&pDirectory->m_pEntries[i]) OvPackDirectoryEntry{pcNames, pSources[i].m_uiSize, pSources[i].m_uiOffset};
        pcNames += std::strlen(pcNames) + 1;
    }
    // The lookup is a binary search in this order; equal names keep their order.
    std::stable_sort(pDirectory->m_pEntries, pDirectory->m_pEntries + uiCount,
                     [](const OvPackDirectoryEntry& a, const OvPackDirectoryEntry& b) {
                         // Sorting moves only the entries; the names stay where they were written,
                         // so each m_pcName remains valid.
                         return OvPackFileManager::CompareNames(a.m_pcName, b.m_pcName) < 0;
                     });
    return pDirectory;
}
