// The file manager's folder operations: creating, reading and listing folders and
// removing files. Every name is resolved against the data root first.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "runtime/OvFileManagerBase.h"

namespace
{
// The resolved folder with a trailing '/', in a buffer one longer than a path.
bool ResolveFolder(const char* pcName, char (&acFolder)[OV_PATH_SIZE + 1])
{
    if (!OvFileManagerBase::ResolveDataPath(pcName, acFolder))
        return false;
    // A name that normalises to nothing ("", ".", "a/..") is the working folder;
    // a bare '/' would make it the file system's root.
    if (acFolder[0] == 0)
    {
        std::strcpy(acFolder, "./");
        return true;
    }
    const size_t uiLength = std::strlen(acFolder);
    if (acFolder[uiLength - 1] != '/')
    {
        acFolder[uiLength] = '/';
        acFolder[uiLength + 1] = 0;
    }
    return true;
}

bool FolderOpens(const char* pcFolder)
{
    DIR* pDir = opendir(pcFolder);
    if (!pDir)
        return false;
    closedir(pDir);
    return true;
}

// Whether an entry is a folder: the entry's own type where the platform gives one,
// else the status of the entry's path.
int32_t IsFolderEntry(const dirent* pEntry, const char* pcFolder)
{
    if (pEntry->d_type == DT_DIR)
        return 1;
    if (pEntry->d_type != DT_UNKNOWN)
        return 0;
    char acPath[2 * OV_PATH_SIZE + 2];
    std::snprintf(acPath, sizeof(acPath), "%s/%s", pcFolder, pEntry->d_name);
    struct stat status{};
    return stat(acPath, &status) == 0 && S_ISDIR(status.st_mode) ? 1 : 0;
}

// Trims one trailing '/' from a folder path.
OvString WithoutTrailingSlash(const char* pcFolder)
{
    const size_t uiLength = std::strlen(pcFolder);
    if (uiLength > 0 && pcFolder[uiLength - 1] == '/')
        return OvString(pcFolder, uint32_t(uiLength - 1));
    return OvString(pcFolder);
}
}  // namespace

bool OvFileManagerBase::CreateDirectory(const char* pcName)
{
    char acFolder[OV_PATH_SIZE + 1];
    if (!pcName || !ResolveFolder(pcName, acFolder))
        return false;
    if (FolderOpens(acFolder))
        return true;
    // Each level in turn; one that exists already (or an empty name in front of a
    // leading '/') just fails.
    for (char* pc = acFolder; *pc; ++pc)
    {
        if (*pc != '/')
            continue;
        *pc = 0;
        mkdir(acFolder, 0777);
        *pc = '/';
    }
    return FolderOpens(acFolder);
}

OvFileHandle OvFileManagerBase::OpenDirectory(const char* pcName)
{
    OvFileHandle handle;
    char acFolder[OV_PATH_SIZE + 1];
    if (!pcName || !ResolveFolder(pcName, acFolder))
        return handle;
    if (DIR* pDir = opendir(acFolder))
    {
        handle.m_pDir = pDir;
        handle.m_Folder = acFolder;
        ReadNextEntry(handle);
    }
    return handle;
}

bool OvFileManagerBase::ReadNextEntry(OvFileHandle& rHandle)
{
    if (!rHandle.m_pDir)
        return false;
    const dirent* pEntry = nullptr;
    while ((pEntry = readdir(rHandle.m_pDir)) != nullptr && pEntry->d_name[0] == '.')
    {
    }
    if (!pEntry)
    {
        rHandle.Close();
        return false;
    }
    rHandle.m_Name = pEntry->d_name;
    rHandle.m_Folder = WithoutTrailingSlash(rHandle.m_Folder.GetCString());
    rHandle.m_iIsDirectory = IsFolderEntry(pEntry, rHandle.m_Folder.GetCString());
    rHandle.m_iWord = 0;
    return true;
}

void OvFileManagerBase::CloseDirectory(OvFileHandle& rHandle)
{
    rHandle.Close();
}

bool OvFileManagerBase::ListDirectory(const char* pcName, OvDirectoryListing& rListing)
{
    char acFolder[OV_PATH_SIZE + 1];
    if (!pcName || !ResolveFolder(pcName, acFolder))
        return false;
    DIR* pDir = opendir(acFolder);
    if (!pDir)
        return false;
    rListing.m_Folder = WithoutTrailingSlash(acFolder);
    while (const dirent* pEntry = readdir(pDir))
    {
        if (pEntry->d_name[0] == '.')
            continue;
        rListing.m_Entries.emplace_back(OvString(pEntry->d_name), rListing.m_Folder,
                                        IsFolderEntry(pEntry, rListing.m_Folder.GetCString()));
    }
    closedir(pDir);
    return true;
}

bool OvFileManagerBase::RemoveFile(const char* pcName)
{
    char acPath[OV_PATH_SIZE];
    return pcName && ResolveDataPath(pcName, acPath) && std::remove(acPath) == 0;
}
