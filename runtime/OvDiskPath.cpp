/*
 * Finds and opens the file an engine path means on a case-sensitive disk. OpenDiskFile first
 * unifies the separators, then strips the developers' prefix, and only then lets CaseFixPath
 * correct the path one level at a time, scanning a folder through MatchInFolder where a name is
 * not found as typed.
 */
#include "runtime/OvDiskPath.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "runtime/OvMacDiskFile.h"

namespace
{
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(const char* pcA, const char* pcB, size_t uiLength)
{
    for (size_t i = 0; i < uiLength; ++i)
    {
        if (LowerAscii(pcA[i]) != LowerAscii(pcB[i]))
            return false;
    }
    return true;
}

// The system's text for an error number; safe on any thread.
const char* ErrorText(int iError, char* pcBuffer, size_t uiSize)
{
    // The GNU form answers a pointer (maybe not into the buffer), the POSIX form a status.
    auto Pick = [pcBuffer](auto result) -> const char* {
        // The lambda is generic so that the branch that does not fit the platform's return type is
        // discarded at compile time.
        if constexpr (std::is_pointer_v<decltype(result)>)
            return result;
        else
            return result == 0 ? pcBuffer : "Unknown error";
    };
    return Pick(strerror_r(iError, pcBuffer, uiSize));
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The entry of the folder (the working folder when empty) whose name equals pcName
// ignoring letter case, or pcName itself when none does.
std::string MatchInFolder(const std::string& folder, const std::string& name)
{
    DIR* pDir = opendir(folder.empty() ? "." : folder.c_str());
    if (!pDir)
        return name;
    std::string match = name;
    while (const dirent* pEntry = readdir(pDir))
    {
        if (std::strlen(pEntry->d_name) == name.size() && EqualNoCase(pEntry->d_name, name.c_str(), name.size()))
        {
            match = pEntry->d_name;
            // The first match wins, so among names differing only in case the folder's reading
            // order decides.
            break;
        }
    }
    closedir(pDir);
    return match;
}
}  // namespace

OvString CaseFixPath(const char* pcPath)
{
    if (!pcPath)
        return OvString();
    if (access(pcPath, F_OK) == 0)
        return OvString(pcPath);

    std::string result;
    const char* pc = pcPath;
    for (;;)
    {
        const char* pcEnd = pc;
        while (*pcEnd && *pcEnd != '/' && *pcEnd != '\\')
            ++pcEnd;
        const std::string name(pc, size_t(pcEnd - pc));
        // A leading, doubled or trailing separator gives an empty name, which is not looked up:
        // "/Data" starts with result "/", and "Data" is then sought there. After a level without a
        // match, the typed name stays in the path.
        if (!name.empty() && !Exists(result + name))
            result += MatchInFolder(result, name);
        else
            result += name;
        if (!*pcEnd)
            break;
        result += '/';
        pc = pcEnd + 1;
    }
    return OvString(result.c_str());
}

OvMacDiskFile* OpenDiskFile(const char* pcPath, const char* pcMode)
{
    std::string path = pcPath ? pcPath : "";
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }

    const size_t uiPrefix = std::strlen(OV_DEVELOPER_IMAGE_PREFIX);
    std::string stripped;
    stripped.reserve(path.size());
    for (size_t i = 0; i < path.size();)
    {
        // The length test comes first so that the comparison stays inside the string.
        if (path[i] == 'Z' && path.size() - i >= uiPrefix &&
            EqualNoCase(path.c_str() + i, OV_DEVELOPER_IMAGE_PREFIX, uiPrefix))
        {
            i += uiPrefix;
            continue;
        }
        stripped += path[i++];
    }

    const OvString fixed = CaseFixPath(stripped.c_str());
    std::FILE* pStream = pcMode ? std::fopen(fixed.GetCString(), pcMode) : nullptr;
    if (!pStream)
    {
        // errno is saved before later calls can change it; without a mode fopen never ran, so
        // EINVAL stands in.
        const int iError = pcMode ? errno : EINVAL;
        char acError[256];
        std::printf("COULD NOT OPEN: %s (%s)\n", stripped.c_str(), ErrorText(iError, acError, sizeof(acError)));
        return nullptr;
    }
    return new OvMacDiskFile(pStream, fixed);
}
