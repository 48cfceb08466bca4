#pragma once
// OvPackedFile: a read-only file that lies inside a pack, and the open-pack record
// it reads from.
//
// A pack is one disk file holding many data files, with a directory of their
// names, sizes and offsets. The pack-file manager (runtime/OvPackFileManager.h)
// keeps the open packs; the file manager asks it before it goes to the disk.
//
// OvPackDirectory: the directory of a pack, one heap block (the header, the
// entries and their names) made by OvBuildPackDirectory (runtime/OvPackFileManager.h)
// and freed with free(). Its entries are sorted by name ignoring letter case; names
// use '\' between folders and never a doubled separator.
//
// OvOpenPack: one open pack. It owns its disk file and its directory, and its
// mutex serialises every seek-and-read pair on the disk file, so packed files of
// one pack may be read from different threads.
//
// OvPackedFile: made by OvPackFileManager::OpenPackedFile; the caller owns it and
// closes it by destroying it. It counts itself in its pack's open-file count and
// holds no other claim on the pack: every packed file must be closed before its
// pack is released. It takes the pack's name.
// Thread: one thread at a time per packed file (its position is not guarded).
// Errors: operations answer false, -1 or a negative count; nothing is reported.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/OvFile.h"
#include "core/OvString.h"

// One file of a pack.
struct OvPackDirectoryEntry
{
    const char* m_pcName;   // '\' between folders; points into the directory block
    uint32_t m_uiSize;      // bytes
    uint32_t m_uiOffset;    // of the file's first byte within the pack
};

// The directory block: four words nothing reads, the count and the entries.
struct OvPackDirectory
{
    uint32_t m_auiReserved[4];
    uint32_t m_uiCount;
    OvPackDirectoryEntry* m_pEntries;
};

class OvOpenPack
{
public:
    // Takes ownership of the disk file and the directory block (either may be
    // null: a pack without a directory holds nothing).
    OvOpenPack(const OvString& name, OvFile* pDiskFile, OvPackDirectory* pDirectory);
    // Destroys the disk file, frees the directory and destroys the mutex. Every
    // packed file of the pack must have been closed (asserted).
    ~OvOpenPack();
    OvOpenPack(const OvOpenPack&) = delete;
    OvOpenPack& operator=(const OvOpenPack&) = delete;

    int32_t GetOpenFileCount() const { return m_iOpenFiles.load(std::memory_order_acquire); }

    // --- Fields, in the engine's order ---------------------------------------------
    OvString m_Name;                       // every packed file opened from it takes this name
    std::atomic<int32_t> m_iOpenFiles{0};  // OvPackedFile objects open on the pack
    OvFile* m_pDiskFile;                   // owned; all reads go through it
    OvPackDirectory* m_pDirectory;         // owned
    OvOpenPack* m_pNext = nullptr;         // the next open pack of the manager's list
    pthread_mutex_t m_Mutex;               // serialises reads of the disk file
};

class OvPackedFile : public OvFile
{
public:
    // Position 0; counts itself in the pack's open files.
    OvPackedFile(OvOpenPack* pPack, const OvPackDirectoryEntry* pEntry);
    ~OvPackedFile() override;

    int32_t Tell() override { return m_iPosition; }
    // False unless 0 <= iOffset < the entry's size.
    bool Seek(int32_t iOffset) override;
    // Reads at most to the entry's end, under the pack's mutex; the position
    // advances by the count. False for nothing left to read or a failed disk read,
    // with the position unchanged.
    bool ReadCount(uint32_t uiSize, void* pBuffer, uint32_t& uiCount) override;
    bool WriteCount(uint32_t uiSize, const void* pBuffer, uint32_t& uiCount) override
    {
        uiCount = 0;
        return false;
    }
    uint32_t GetSize() override { return m_pEntry->m_uiSize; }
    // Formatted output (Printf comes here too) writes nothing.
    int VPrintf(const char* pcFormat, va_list args) override { return -1; }
    int GetChar() override;
    void UngetChar() override
    {
        if (m_iPosition > 0)
            --m_iPosition;
    }
    // The pack's disk file's handle.
    void* GetHandle() override;
    OvPackedFile* AsPackedFile() override { return this; }

    const OvPackDirectoryEntry* GetEntry() const { return m_pEntry; }
    OvOpenPack* GetPack() const { return m_pPack; }

private:
    OvOpenPack* m_pPack;
    int32_t m_iPosition = 0;
    const OvPackDirectoryEntry* m_pEntry;
};
