#pragma once
// OvFileManagerBase: the single place through which the engine opens, tests,
// lists, creates and removes its files and folders, and turns paths into
// canonical, project-relative or absolute form. It also owns the loader thread,
// which its Open starts through the thread manager ("W: 0: FileServing") and its
// Close stops. The platform class OvFileManager (runtime/OvFileManager.h) is the
// one the engine makes.
//
// Loading by name and the loader thread: RequestFileLoad loads a workspace
// (".RUR"), a project (".ZOV") or a definition image at once on the caller's
// thread, or queues the request (flag 0x10); QueueLoad queues a job of the
// caller's making. The loader thread serves one job per pass from the highest of
// six priority queues. A queued user job runs whole on the loader thread. A queued
// named request is split: the loader thread only reads, parses and checks the
// file; the nodes are made on the main thread, in Update (the file manager is
// first in the update list) or in a Wait on the main thread, which also sets the
// request's state 4. Only one image loads at a time, under the image lock; the
// lock is never held across frames, so a load on the main thread never waits for
// work that only the main thread can do.
//
// Files are looked for in the open packs first (runtime/OvPackFileManager.h), then
// on the disk. Paths hold at most 511 characters, use '/' and accept '\'; every path
// operation works on 512-byte buffers on the stack.
//
// Ownership: the manager is made by OvFileManager's class record and lives for the
// program. Files it hands out belong to the caller, who closes them by destroying
// them. The loader thread is embedded; the destructor stops it before anything
// goes.
// Thread: the open, test, path and folder operations keep no shared state and may
// be called from any thread. Open, Close and Update run on the main thread; the
// main thread is the one that made the manager (or opened it last). QueueLoad and
// asynchronous requests may come from any thread; requests made at once build
// their nodes on the caller's thread, which must be the main thread.
// Errors: operations answer false, 0 or null; OpenDiskFile prints its
// "COULD NOT OPEN" line for a disk file that cannot be opened, ReplaceTextFile one
// line for a file it could not replace.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "core/OvApplicationInterface.h"
#include "core/OvManagerBase.h"
#include "core/OvSpinLock.h"
#include "core/OvString.h"
#include "runtime/OvAsyncFileJob.h"
#include "runtime/OvFileHandle.h"
#include "runtime/OvFileJobQueue.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "runtime/OvThreadBase.h"

class OvDefAsyncFileHandle;
class OvDefFileNode;
class OvFile;
class OvPendingFileLoad;
class OvThreadManagerBase;

// Size of every path buffer: 511 characters and the terminator.
inline constexpr size_t OV_PATH_SIZE = 512;
// The file manager opens first of all managers.
inline constexpr int32_t OV_FILE_MANAGER_PRIORITY = -999;
// Image memory: the memory manager's tag and alignment for definition images.
inline constexpr uint32_t OV_IMAGE_MEMORY_TAG = 5;
inline constexpr uint32_t OV_IMAGE_MEMORY_ALIGN = 128;
// The loader thread's name and the value handed to AddThread with it.
inline constexpr const char* OV_LOADER_THREAD_NAME = "FileServing";
inline constexpr int32_t OV_LOADER_THREAD_VALUE = 5;
// The loader loop's sleep between passes, in microseconds, and the further sleep
// of every pass while the application has a thread manager, in milliseconds.
inline constexpr uint32_t OV_LOADER_SLEEP_MICROSECONDS = 16666;
inline constexpr uint32_t OV_LOADER_PASS_SLEEP_MILLISECONDS = 20;

// Memory entry points for definition images (tag, size, alignment); tests install
// their own to watch what the file manager asks for.
using OvImageAllocFunction = void* (*)(uint32_t uiTag, size_t size, uint32_t uiAlign);
using OvImageFreeFunction = void (*)(uint32_t uiTag, void* p);

// A folder's entries as ListDirectory fills them: one record per entry, in the
// order the platform returns them, and the folder's path without a trailing '/'.
// Entries accumulate over calls; Clear empties the listing.
struct OvDirectoryListing
{
    uint32_t GetCount() const { return uint32_t(m_Entries.size()); }
    const OvFileHandleBase& Get(uint32_t uiIndex) const { return m_Entries[uiIndex]; }
    void Clear()
    {
        m_Entries.clear();
        m_Folder = OvString();
    }

    std::vector<OvFileHandleBase> m_Entries;
    OvString m_Folder;
};

class OvFileManagerBase : public OvManagerBase, public OvProjectPathInterface
{
public:
    // "OvFileManagerBase", 'OFMB', parent OvManagerBase, no factory.
    static OV_RTTI s_Rtti;

    // Open priority -999; the loader thread is named "NoName", running, not started.
    OvFileManagerBase();
    // Stops the loader thread, empties the queues from 5 down to 0 and drops the
    // requests waiting for the main thread (each request it never finished ends in
    // state 4 with no result), then releases the thread's name and the node reference.
    ~OvFileManagerBase() override;

    // --- Manager operations replaced here ------------------------------------------
    // Icons "Icons/OvFileNode.bmp", editor flag B cleared; no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Joins the application's update list and starts the loader thread through the
    // thread manager's AddThread ("FileServing", 5). Returns 1 (a missing thread
    // manager, or a thread that cannot start, leaves the manager without a loader).
    int Open() override;
    // Stops the loader thread while it runs.
    void Close() override;
    // The loader thread's body: FileServiceLoop.
    void Run(OvThreadBase* pThread) override;
    // The main-thread half of the queued requests whose files the loader read.
    void Update() override;

    // --- File-manager operations ------------------------------------------------------
    virtual void ReservedFileHook() {}
    // The suffix of definition-image files on this platform.
    virtual const char* GetPlatformSuffix() const { return ".Epc"; }
    // Queues a caller's job at priority uiFlags >> 24 (held to 0..5) in a new
    // request record named "UserJob" with the tag text, in state 2; the loader
    // thread runs it, sets the tag "Done" and state 4. Returns a counted
    // reference to the record. The caller keeps the job alive until it has run.
    virtual OvDefAsyncFileHandle* QueueLoad(OvUserAsyncFileJob* pJob, const char* pcTag, uint32_t uiFlags);
    // Loads a named file at once on the caller's thread and returns a counted
    // reference to its node, or null: ".ZOV" (any case) through the project
    // manager, ".RUR" through the workspace manager, each followed by the
    // workspace manager's FinishLoad (and LinkManagers for a workspace); anything
    // else as the definition image "<name without extension>.Epc", or the image
    // already loaded under the unchanged name unless flag 0x20 is set. With flag
    // 0x10 the request is queued instead (priority uiFlags >> 24, held to 0..5)
    // and the answer is a counted reference to its request record.
    // ppParent and ppAttach point at the caller's node pointers (null pointers
    // when not wanted); ppOut, when given, receives a synchronous image's scene
    // instance.
    virtual OvNodeBase* RequestFileLoad(const char* pcName, uint32_t uiFlags, OvNodeBase** ppParent,
                                        OvNodeBase** ppAttach, OvNodeBase** ppOut);
    // Loads the definition image the record names, whole, on the caller's
    // thread; the root (or nothing) goes into the record's result. The caller
    // holds the image lock.
    virtual void OnThreadCallback(OvDefAsyncFileHandle* pRequest);
    // OpenFile wrapped in a text file with CR LF line ends; null when not opened.
    virtual OvFile* OpenText(const char* pcName, int bForceDisk);
    // OpenFileForWrite wrapped in a text file with CR LF line ends; null when not opened.
    virtual OvFile* OpenTextForWrite(const char* pcName);
    // A file to read: from the first open pack that holds the name, else from the
    // disk (when bForceDisk is set or the application allows disk files); null when
    // neither has it.
    virtual OvFile* OpenFile(const char* pcName, int bForceDisk);
    // A disk file opened to write (packs are never written), or null.
    virtual OvFile* OpenFileForWrite(const char* pcName);
    // True when a pack holds the name, else when the resolved path exists on disk.
    virtual bool FileExists(const char* pcName);
    // pcPath taken relative to the folder of pcBasePath, normalised, into pcOut
    // (OV_PATH_SIZE bytes); 1 on success.
    int MakeAbsolutePath(const char* pcBasePath, const char* pcPath, char* pcOut) override;
    // pcTarget made relative to the folder of pcBasePath into pcOut (OV_PATH_SIZE
    // bytes); 1 on success. *piIsRelative (when given) is 1 when pcOut is relative to
    // that folder, 0 when the target shares no leading folder with it and comes back
    // unchanged.
    int MakeRelativePath(const char* pcBasePath, const char* pcTarget, char* pcOut, int* piIsRelative) override;
    virtual int ReservedFileQueryA() { return 0; }
    virtual int ReservedFileQueryB() { return 0; }
    // Does nothing here; the platform class keeps a registry.
    virtual void ReleaseRegistered(OvDummyBaseClass* pObject) {}
    // Memory for an image from the memory manager (tag 5, alignment 128), or null.
    virtual void* AllocImage(size_t size);
    // Gives image memory back to the memory manager (tag 5); null is ignored.
    virtual void FreeImage(void* pMemory);
    // True when the folder exists afterwards; missing parents are created (0777).
    virtual bool CreateDirectory(const char* pcName);
    // A handle positioned on the folder's first entry, or with no stream when the
    // folder cannot be opened or is empty.
    virtual OvFileHandle OpenDirectory(const char* pcName);
    // True and the next entry (names beginning with '.' skipped) in the handle;
    // false at the end, where the stream is closed.
    virtual bool ReadNextEntry(OvFileHandle& rHandle);
    // Closes the handle's stream if open.
    virtual void CloseDirectory(OvFileHandle& rHandle);
    // Appends the folder's entries (names beginning with '.' skipped) to the
    // listing and sets its folder; true when the folder could be read.
    virtual bool ListDirectory(const char* pcName, OvDirectoryListing& rListing);
    // True when the file was removed.
    virtual bool RemoveFile(const char* pcName);

    // --- Paths (pcOut holds OV_PATH_SIZE bytes) ---------------------------------------
    // pcFolder and pcName with exactly one separator between them; pcOut may be
    // pcFolder's own buffer. False when the two are longer than 510 characters.
    static bool JoinPath(const char* pcFolder, const char* pcName, char* pcOut);
    // In place: "." and "name/.." removed, separators made '/', everything in front
    // of a volume root ("C:/") dropped; a leading '/', leading ".." and doubled
    // separators stay. False for a path over 511 characters or a ".." above the
    // volume root.
    static bool NormalisePath(char* pcPath);
    // The data root joined with the name, normalised and its letter case fixed
    // against the disk.
    static bool ResolveDataPath(const char* pcName, char* pcOut);

    // --- Whole-file replacement -----------------------------------------------------
    // Writes a file so that a crash or a full disk never loses the previous version:
    // pfnWrite (file, pUser) writes into a text file with CR LF line ends on a
    // hidden temporary file beside pcName; when it answers 1 and every byte reached
    // the disk, the temporary file is renamed over pcName and the answer is 1.
    // Otherwise the temporary file is removed, pcName stays as it was, a line is
    // printed and the answer is 0. The file is destroyed before this returns.
    int ReplaceTextFile(const char* pcName, OvFileWriter pfnWrite, void* pUser);

    // The release of the image block a FromFile node was made from (the
    // application's FreeImage comes here): 1 when the node owned one, which goes
    // back to the memory it came from; 0 otherwise.
    int FreeNodeImage(OvNodeBase* pNode);

    // Installs image memory entry points (null restores the memory manager's).
    static void SetImageMemoryFunctions(OvImageAllocFunction pfnAlloc, OvImageFreeFunction pfnFree);

    OvThreadBase& GetLoaderThread() { return m_LoaderThread; }

    // --- The loader's queues and the main-thread half ---------------------------------
    // One pass of the loader's scan: takes the head of the highest queue that has
    // one and runs it. False when every queue was empty.
    bool ServeOneJob();
    // Every file manager runs a queued job or reads a queued request at once on
    // the caller's thread instead of on the loader thread (a request's build
    // still waits for the main thread's next update): the loader's speed then
    // cannot decide in which frame a load finishes. Counted runs that must
    // repeat exactly set it.
    static inline bool s_bServeAtOnce = false;
    // Runs, in order, the main-thread half of every queued request the loader has
    // read: builds its nodes, stores the result and sets state 4. Main thread only.
    void RunMainThreadSteps();
    // Requests read by the loader and waiting for RunMainThreadSteps.
    uint32_t GetMainThreadStepCount() const;
    // Whether the calling thread is the main thread.
    bool IsMainThread() const { return std::this_thread::get_id() == m_MainThread.load(std::memory_order_relaxed); }
    // Makes the calling thread the main thread (the constructor's and Open's).
    void SetMainThread() { m_MainThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    // The main-thread half of a request the loader read: makes (or finds) its node
    // from what was read. Returns a counted reference, or null. Record's Run calls it.
    OvNodeBase* BuildPendingLoad(OvDefAsyncFileHandle* pRequest, std::unique_ptr<OvPendingFileLoad> pPending);

protected:
    // The loader thread's loop, run until the thread's running flag is cleared.
    void FileServiceLoop(OvThreadBase* pThread);
    // Runs a record taken from a queue (the loader's reference comes with it).
    void RunQueuedJob(OvDefAsyncFileHandle* pRecord);
    // Queues a new record (holding the loader's reference) at the flags'
    // priority, or runs it now when s_bServeAtOnce is set.
    void QueueRecord(OvDefAsyncFileHandle* pRecord, uint32_t uiFlags);
    // The loader-thread half of a named request: reads what it names and keeps
    // it in the record.
    void ReadForRequest(OvDefAsyncFileHandle* pRecord);
    // Drops every queued and waiting request without running it (destruction):
    // each ends in state 4 with no result.
    void DropAllRequests();
    // Close's stop, also the destructors' first act: the thread must not run on
    // into a manager that is being destroyed.
    void StopLoaderThread();

public:
    // --- Fields, in the engine's order ----------------------------------------------
    OvNodeBase* m_pNodeReference = nullptr;    // counted; released by the destructor
    OvDefFileNode* m_pCurrentImage = nullptr;  // the image root being loaded
    OvThreadBase m_LoaderThread;               // runs FileServiceLoop
    OvFileJobQueue m_aQueues[OV_LOAD_QUEUE_COUNT];  // by priority; 5 is served first
    OvSpinLock m_ImageLock;                    // held while a definition image loads

private:
    // Requests the loader has read, in order, each with the loader's reference;
    // guarded by m_MainStepLock (never held while a request is built or released).
    std::deque<OvDefAsyncFileHandle*> m_MainSteps;
    mutable OvSpinLock m_MainStepLock;
    std::atomic<std::thread::id> m_MainThread;
};
