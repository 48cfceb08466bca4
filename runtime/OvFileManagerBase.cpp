/*
 * Opens files from packs or disk, replaces whole files, hands out image memory and starts and
 * stops the loader thread. Reads ask the open packs before the disk, while writes go straight to
 * the disk, and the text variants wrap whatever the plain ones return. Open prepares the embedded
 * thread and passes it to a thread manager, which leads back into Run; Close and the destructor
 * share one stop routine. Image memory goes through two replaceable function pointers shared by
 * the whole program.
 */
#include "runtime/OvFileManagerBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/OV_RTTI.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvDiskPath.h"
#include "runtime/OvMacDiskFile.h"
#include "runtime/OvMemoryManager.h"
#include "runtime/OvPackFileManager.h"
#include "runtime/OvPackedFile.h"
#include "runtime/OvTextFile.h"
#include "runtime/OvThreadManager.h"

OV_RTTI OvFileManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvFileManagerBase", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OFMB"), 0, 352, nullptr, nullptr);

namespace
{
void* AllocFromMemoryManager(uint32_t uiTag, size_t size, uint32_t uiAlign)
{
    // The source is looked up at each call, and FreeToMemoryManager chooses the same way, so a
    // block returns to where it came from as long as the memory manager's existence does not
    // change in between.
    if (auto* pManager = dynamic_cast<OvMemoryManager*>(OvMemoryManagerBase::GetExisting()))
        return pManager->Alloc(uiTag, size, uiAlign);
    return OvMalloc(size, uiAlign);
}

void FreeToMemoryManager(uint32_t uiTag, void* p)
{
    if (auto* pManager = dynamic_cast<OvMemoryManager*>(OvMemoryManagerBase::GetExisting()))
        pManager->Free(uiTag, p);
    else
        OvFree(p);
}

std::atomic<OvImageAllocFunction> g_pfnImageAlloc{&AllocFromMemoryManager};
std::atomic<OvImageFreeFunction> g_pfnImageFree{&FreeToMemoryManager};

// The thread manager that starts the loader: the application's, else the global one.
OvThreadManagerBase* FindThreadManager()
{
    if (OvApp* pApp = OvGetApp())
    {
        if (auto* pThreads = dynamic_cast<OvThreadManagerBase*>(pApp->GetCachedManager(OvCached_Thread)))
            return pThreads;
    }
    return OvThreadManager::Get();
}

// Disk files are allowed unless the application says otherwise (it never does).
bool DiskFilesAllowed()
{
    const OvApp* pApp = OvGetApp();
    // With no application there is no flag to consult, and the disk is allowed.
    return !pApp || (pApp->m_uiAppFlags & OV_APP_DISK_FILES) != 0;
}

// Folds only the letters A to Z and looks for no terminator, so both texts must hold at least
// uiLength characters.
bool EqualNoCase(const char* pcA, const char* pcB, size_t uiLength)
{
    for (size_t i = 0; i < uiLength; ++i)
    {
        char a = pcA[i], b = pcB[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// The path a disk open of pcName uses: separators made '/', the developers' image
// prefix removed and the letter case fixed, as OpenDiskFile does.
std::string DiskPathOf(const char* pcName)
{
    std::string path = pcName;
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    const size_t uiPrefix = std::strlen(OV_DEVELOPER_IMAGE_PREFIX);
    std::string stripped;
    for (size_t i = 0; i < path.size();)
    {
        // A match must begin with a capital 'Z', though the rest may be in any case, and the
        // prefix is removed wherever it occurs. The length test has to precede EqualNoCase, which
        // would otherwise read past the end.
        if (path[i] == 'Z' && path.size() - i >= uiPrefix && EqualNoCase(&path[i], OV_DEVELOPER_IMAGE_PREFIX, uiPrefix))
        {
            i += uiPrefix;
            continue;
        }
        stripped += path[i++];
    }
    return CaseFixPath(stripped.c_str()).GetCString();
}

std::atomic<uint32_t> g_uiTemporaryCounter{0};

// Creates a hidden temporary file beside pcTarget (ListDirectory skips it should a
// crash leave it behind), with the target's permissions when it exists. Answers
// the open descriptor and its path, or -1.
int CreateTemporaryBeside(const std::string& target, std::string& rTemporary)
{
    // Staying in the target's folder keeps the later rename within one file system. For
    // "save/a.txt", process 1234 and counter 0 the result is "save/.a.txt.1234-0.tmp"; without a
    // slash the folder part is empty and the current folder is used.
    const size_t uiSlash = target.rfind('/');
    const std::string folder = uiSlash == std::string::npos ? std::string() : target.substr(0, uiSlash + 1);
    const std::string name = uiSlash == std::string::npos ? target : target.substr(uiSlash + 1);
    // A target ending in '/' names a folder, which cannot be replaced by a file.
    if (name.empty())
    {
        errno = EISDIR;
        return -1;
    }
    struct stat existing{};
    const bool bExists = stat(target.c_str(), &existing) == 0;
    // O_EXCL refuses a name that already exists, such as one left by an earlier process with the
    // same id; the next counter value is then tried. Any other error ends the search at once, with
    // errno left for the caller.
    for (int iAttempt = 0; iAttempt < 100; ++iAttempt)
    {
        char acSuffix[48];
        std::snprintf(acSuffix, sizeof(acSuffix), ".%ld-%u.tmp", long(getpid()), g_uiTemporaryCounter.fetch_add(1));
        rTemporary = folder + "." + name + acSuffix;
        if (rTemporary.size() >= OV_PATH_SIZE)
        {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int iFd = open(rTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (iFd >= 0)
        {
            // The mode given to open is narrowed by the process's umask, so the old file's bits
            // are set explicitly; the mask drops the file type from st_mode.
            if (bExists)
                fchmod(iFd, existing.st_mode & 07777);
            return iFd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
}  // namespace

OvFileManagerBase::OvFileManagerBase()
{
    m_iPriority = OV_FILE_MANAGER_PRIORITY;
    SetMainThread();
}

OvFileManagerBase::~OvFileManagerBase()
{
    // The thread must be gone before the requests are dropped, or it could still take one from a
    // queue.
    StopLoaderThread();
    DropAllRequests();
    m_LoaderThread.ClearName();
    OvNodeBase::Release(m_pNodeReference);
    m_pNodeReference = nullptr;
}

void OvFileManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvFileNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvFileNode.bmp";
    s_Rtti.m_iClassFlagB = 0;
}

// --- Life cycle and the loader thread ----------------------------------------------------

int OvFileManagerBase::Open()
{
    SetMainThread();
    if (OvApplicationInterface* pApplication = OvGetApplication())
        pApplication->JoinUpdateList(this);
    // The running flag and the target are set before AddThread, because the new thread may enter
    // Run immediately and its loop lasts only while the flag is set.
    m_LoaderThread.m_bRunning.store(1, std::memory_order_release);
    m_LoaderThread.m_pRunTarget = this;
    if (OvThreadManagerBase* pThreads = FindThreadManager())
        pThreads->AddThread(&m_LoaderThread, OvString(OV_LOADER_THREAD_NAME), OV_LOADER_THREAD_VALUE);
    return 1;
}

void OvFileManagerBase::Close()
{
    StopLoaderThread();
}

void OvFileManagerBase::StopLoaderThread()
{
    if (m_LoaderThread.IsRunning() == 1)
        m_LoaderThread.Stop();
}

void OvFileManagerBase::Run(OvThreadBase* pThread)
{
    FileServiceLoop(pThread);
}

// --- Opening files ------------------------------------------------------------------------

OvFile* OvFileManagerBase::OpenFile(const char* pcName, int bForceDisk)
{
    if (!pcName)
        return nullptr;
    if (OvPackFileManager* pPacks = OvPackFileManager::Get())
    {
        if (OvPackedFile* pPacked = pPacks->OpenPackedFile(pcName))
            return pPacked;
    }
    // bForceDisk overrides the application's flag but not the packs: a packed file of the same
    // name still wins.
    if (bForceDisk || DiskFilesAllowed())
        return OpenDiskFile(pcName, "r");
    return nullptr;
}

OvFile* OvFileManagerBase::OpenFileForWrite(const char* pcName)
{
    return pcName ? OpenDiskFile(pcName, "w") : nullptr;
}

OvFile* OvFileManagerBase::OpenText(const char* pcName, int bForceDisk)
{
    OvFile* pFile = OpenFile(pcName, bForceDisk);
    // The wrapper takes over the opened file, so the caller destroys only the text file.
    return pFile ? new OvTextFile(pFile, OvTextFile::NEWLINE_CR_LF) : nullptr;
}

OvFile* OvFileManagerBase::OpenTextForWrite(const char* pcName)
{
    OvFile* pFile = OpenFileForWrite(pcName);
    return pFile ? new OvTextFile(pFile, OvTextFile::NEWLINE_CR_LF) : nullptr;
}

bool OvFileManagerBase::FileExists(const char* pcName)
{
    if (!pcName)
        return false;
    if (OvPackFileManager* pPacks = OvPackFileManager::Get())
    {
        if (pPacks->HasPackedFile(pcName))
            return true;
    }
    char acPath[OV_PATH_SIZE];
    // acPath is read only after ResolveDataPath has succeeded. The stat below accepts folders as
    // well as files.
    if (!DiskFilesAllowed() || !ResolveDataPath(pcName, acPath))
        return false;
    struct stat status{};
    return stat(acPath, &status) == 0;
}

// --- Whole-file replacement ---------------------------------------------------------------

int OvFileManagerBase::ReplaceTextFile(const char* pcName, OvFileWriter pfnWrite, void* pUser)
{
    if (!pcName || !*pcName || !pfnWrite || std::strlen(pcName) >= OV_PATH_SIZE)
        return 0;
    const std::string target = DiskPathOf(pcName);
    std::string temporary;
    const int iFd = CreateTemporaryBeside(target, temporary);
    std::FILE* pStream = iFd >= 0 ? fdopen(iFd, "w") : nullptr;
    if (!pStream)
    {
        // Saved first, since close and remove may overwrite errno.
        const int iError = errno;
        if (iFd >= 0)
        {
            // When fdopen fails the descriptor still belongs to this function, so it is closed by
            // hand and the empty temporary file removed.
            close(iFd);
            std::remove(temporary.c_str());
        }
        std::printf("Could not save %s (%s)\n", target.c_str(), std::strerror(iError));
        return 0;
    }

    // The disk file carries the target's name although its stream writes to the temporary one.
    OvFile* pFile = new OvTextFile(new OvMacDiskFile(pStream, OvString(target.c_str())), OvTextFile::NEWLINE_CR_LF);
    const int iWritten = pfnWrite(pFile, pUser);
    // Every byte must be on the disk before the old file goes: a failed flush is a
    // full disk, and the sync keeps a crash right after the rename from leaving an
    // empty file behind.
    bool bStored = false;
    int iError = 0;
    if (iWritten == 1)
    {
        // Cleared so that a stream error which sets no errno is reported as EIO and not as some
        // older failure.
        errno = 0;
        // The flush comes before the sync because fsync sees only what has left the stream's own
        // buffer.
        bStored = std::fflush(pStream) == 0 && !std::ferror(pStream) && fsync(fileno(pStream)) == 0;
        iError = bStored ? 0 : (errno ? errno : EIO);
    }
    OvDestroyAndNull(pFile);  // closes the stream

    // The rename swaps the files in one step, so a reader opening the target finds either the old
    // version or the complete new one.
    if (bStored && std::rename(temporary.c_str(), target.c_str()) == 0)
        return 1;
    // Reaching this with bStored set means the rename itself failed, and errno holds its reason.
    if (bStored)
        iError = errno;
    std::remove(temporary.c_str());
    // When pfnWrite answers anything but 1 there is no system error to name, hence the shorter
    // line.
    if (iWritten == 1)
        std::printf("Could not save %s (%s)\n", target.c_str(), std::strerror(iError));
    else
        std::printf("Could not save %s\n", target.c_str());
    return 0;
}

// --- Image memory -------------------------------------------------------------------------

void* OvFileManagerBase::AllocImage(size_t size)
{
    return g_pfnImageAlloc.load()(OV_IMAGE_MEMORY_TAG, size, OV_IMAGE_MEMORY_ALIGN);
}

void OvFileManagerBase::FreeImage(void* pMemory)
{
    // Null stops here, so an installed free function is not called with it.
    if (pMemory)
        g_pfnImageFree.load()(OV_IMAGE_MEMORY_TAG, pMemory);
}

int OvFileManagerBase::FreeNodeImage(OvNodeBase* pNode)
{
    return OvReleaseNodeImageBlock(pNode);
}

void OvFileManagerBase::SetImageMemoryFunctions(OvImageAllocFunction pfnAlloc, OvImageFreeFunction pfnFree)
{
    // Each pointer is replaced atomically but the two are not replaced together; a block allocated
    // before the change is freed by whichever function is installed later.
    g_pfnImageAlloc.store(pfnAlloc ? pfnAlloc : &AllocFromMemoryManager);
    g_pfnImageFree.store(pfnFree ? pfnFree : &FreeToMemoryManager);
}
