/*
 * Serves reads of one directory entry as if it were a whole file, by shifting positions into the
 * pack's shared disk file. Each packed file keeps its own position, so a read must seek the disk
 * file again, with the pack's mutex held across both steps. The atomic count of open files ties
 * the two lifetimes together: it is raised and lowered by OvPackedFile and checked when the pack
 * is destroyed.
 */
#include "runtime/OvPackedFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>


// Does not depend on NDEBUG, so the check stays in every build.
#define OV_PACK_ASSERT(expr) ((expr) ? (void)0 : PackAssertFailed(__FILE__, __LINE__, #expr))

namespace
{
[[noreturn]] void PackAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}
}  // namespace

// --- Open pack ---------------------------------------------------------------------------

OvOpenPack::OvOpenPack(const OvString& name, OvFile* pDiskFile, OvPackDirectory* pDirectory)
    : m_Name(name), m_pDiskFile(pDiskFile), m_pDirectory(pDirectory)
{
    pthread_mutex_init(&m_Mutex, nullptr);
}

OvOpenPack::~OvOpenPack()
{
    // A packed file keeps a plain pointer to its pack and directory entry.
    OV_PACK_ASSERT(GetOpenFileCount() == 0);
    OvDestroyAndNull(m_pDiskFile);
    std::free(m_pDirectory);  // one block with its entries and names
    m_pDirectory = nullptr;
    pthread_mutex_destroy(&m_Mutex);
}

// --- Packed file -------------------------------------------------------------------------

OvPackedFile::OvPackedFile(OvOpenPack* pPack, const OvPackDirectoryEntry* pEntry)
    : OvFile(pPack->m_Name), m_pPack(pPack), m_pEntry(pEntry)
{
    m_pPack->m_iOpenFiles.fetch_add(1, std::memory_order_acq_rel);
}

OvPackedFile::~OvPackedFile()
{
    // Touches the pack, which must therefore still exist here.
    m_pPack->m_iOpenFiles.fetch_sub(1, std::memory_order_acq_rel);
}

bool OvPackedFile::Seek(int32_t iOffset)
{
    // A negative offset would read bytes in front of the entry, from another file.
    if (iOffset < 0 || uint32_t(iOffset) >= m_pEntry->m_uiSize)
        return false;
    m_iPosition = iOffset;
    return true;
}

bool OvPackedFile::ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount)
{
    uiCount = 0;
    if (m_iPosition < 0 || uint32_t(m_iPosition) >= m_pEntry->m_uiSize || !m_pPack->m_pDiskFile)
        return false;
    // For an entry of 100 bytes at offset 1000, a request for 20 at position 90 is cut to 10,
    // seeks the disk file to 1090 and leaves the position at 100; the next read returns false.
    const uint32_t uiLeft = m_pEntry->m_uiSize - uint32_t(m_iPosition);
    const uint32_t uiWanted = std::min(uiSize, uiLeft);
    if (uiWanted == 0)
        return false;
    // Added in 64 bits so the sum cannot wrap, then limited to what the disk file's signed 32-bit
    // Seek can take.
    const uint64_t uiAt = uint64_t(m_pEntry->m_uiOffset) + uint64_t(m_iPosition);
    if (uiAt > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;

    pthread_mutex_lock(&m_pPack->m_Mutex);
    uint32_t uiRead = 0;
    const bool bRead = m_pPack->m_pDiskFile->Seek(int32_t(uiAt)) &&
                       m_pPack->m_pDiskFile->ReadCount(uiWanted, pBuffer, uiRead);
    pthread_mutex_unlock(&m_pPack->m_Mutex);
    if (!bRead)
        return false;
    uiCount = uiRead;
    // Advances by what the disk delivered, which may be less than was asked for.
    m_iPosition += int32_t(uiRead);
    return true;
}

int OvPackedFile::GetChar()
{
    // Unsigned, so a byte of 255 is returned as 255 and stays distinct from the -1 for failure.
    unsigned char uc = 0;
    return Read(1, &uc) ? int(uc) : -1;
}

void* OvPackedFile::GetHandle()
{
    return m_pPack->m_pDiskFile ? m_pPack->m_pDiskFile->GetHandle() : nullptr;
}
