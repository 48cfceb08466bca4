// The file manager's path operations: joining, normalising, resolving against the
// data root, and making paths relative to or absolute from a file's folder. All of
// them work on 512-byte buffers on the stack.
#include <algorithm>
#include <cstring>

#include "runtime/OvApp.h"
#include "runtime/OvDiskPath.h"
#include "runtime/OvFileManagerBase.h"

namespace
{
constexpr size_t MAX_PATH_LENGTH = OV_PATH_SIZE - 1;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// One item of a split path: a name, or a single separator.
struct PathItem
{
    uint16_t m_uiStart;
    uint16_t m_uiLength;   // 1 for a separator
    bool m_bSeparator;
};

// Splits a path of at most 511 characters: each name followed by a separator gives
// a name item and a separator item, an empty name only the separator item, and
// the text after the last separator, if any, a last name item. So a leading '/'
// and doubled separators survive. Answers the number of items (at most 511).
uint32_t SplitPath(const char* pcPath, PathItem* pItems)
{
    uint32_t uiCount = 0;
    uint32_t uiStart = 0;
    uint32_t i = 0;
    for (; pcPath[i]; ++i)
    {
        if (!IsSeparator(pcPath[i]))
            continue;
        if (i > uiStart)
            pItems[uiCount++] = {uint16_t(uiStart), uint16_t(i - uiStart), false};
        pItems[uiCount++] = {uint16_t(i), 1, true};
        uiStart = i + 1;
    }
    if (i > uiStart)
        pItems[uiCount++] = {uint16_t(uiStart), uint16_t(i - uiStart), false};
    return uiCount;
}

bool IsName(const char* pcPath, const PathItem& item, const char* pcName)
{
    return !item.m_bSeparator && item.m_uiLength == std::strlen(pcName) &&
           std::memcmp(pcPath + item.m_uiStart, pcName, item.m_uiLength) == 0;
}

bool IsVolumeName(const char* pcPath, const PathItem& item)
{
    return !item.m_bSeparator && std::memchr(pcPath + item.m_uiStart, ':', item.m_uiLength) != nullptr;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Two separators are equal; two names when they have the same length and the same
// characters, ignoring letter case and counting '/' and '\' equal.
bool ItemsEqual(const char* pcA, const PathItem& a, const char* pcB, const PathItem& b)
{
    if (a.m_bSeparator || b.m_bSeparator)
        return a.m_bSeparator && b.m_bSeparator;
    if (a.m_uiLength != b.m_uiLength)
        return false;
    for (uint32_t i = 0; i < a.m_uiLength; ++i)
    {
        const char ca = pcA[a.m_uiStart + i];
        const char cb = pcB[b.m_uiStart + i];
        if (IsSeparator(ca) && IsSeparator(cb))
            continue;
        if (LowerAscii(ca) != LowerAscii(cb))
            return false;
    }
    return true;
}

// The folder of a path: up to and including its last separator (empty without one).
// The path has at most 511 characters.
void CopyFolderOf(const char* pcPath, char* pcOut)
{
    size_t uiLength = 0;
    for (size_t i = 0; pcPath[i]; ++i)
    {
        if (IsSeparator(pcPath[i]))
            uiLength = i + 1;
    }
    std::memcpy(pcOut, pcPath, uiLength);
    pcOut[uiLength] = 0;
}

bool FitsPath(const char* pcPath)
{
    return pcPath && std::strlen(pcPath) <= MAX_PATH_LENGTH;
}
}  // namespace

bool OvFileManagerBase::JoinPath(const char* pcFolder, const char* pcName, char* pcOut)
{
    if (!pcFolder || !pcName || !pcOut)
        return false;
    const size_t uiFolder = std::strlen(pcFolder);
    const size_t uiName = std::strlen(pcName);
    if (uiFolder + uiName + 1 > MAX_PATH_LENGTH)
        return false;

    // Built aside: the output may be either input's buffer.
    char acJoined[OV_PATH_SIZE];
    std::memcpy(acJoined, pcFolder, uiFolder);
    size_t uiLength = uiFolder;
    const char* pcRest = pcName;
    if (uiLength > 0)
    {
        const bool bFolderEnds = IsSeparator(acJoined[uiLength - 1]);
        const bool bNameStarts = IsSeparator(pcName[0]);
        if (bFolderEnds && bNameStarts)
            ++pcRest;
        else if (!bFolderEnds && !bNameStarts)
            acJoined[uiLength++] = '/';
    }
    const size_t uiRest = std::strlen(pcRest);
    std::memcpy(acJoined + uiLength, pcRest, uiRest + 1);
    std::memcpy(pcOut, acJoined, uiLength + uiRest + 1);
    return true;
}

bool OvFileManagerBase::NormalisePath(char* pcPath)
{
    if (!FitsPath(pcPath))
        return false;
    char acPath[OV_PATH_SIZE];
    std::strcpy(acPath, pcPath);
    PathItem aItems[OV_PATH_SIZE];
    const uint32_t uiCount = SplitPath(acPath, aItems);

    // The volume root: the last name with a ':' that a separator follows, directly
    // or after one more separator. Everything in front of it is dropped.
    int32_t iRoot = -1;
    for (int32_t k = int32_t(uiCount) - 1; k >= 1 && iRoot < 0; --k)
    {
        if (!aItems[k].m_bSeparator)
            continue;
        if (IsVolumeName(acPath, aItems[k - 1]))
            iRoot = k - 1;
        else if (k >= 3 && aItems[k - 1].m_bSeparator && IsVolumeName(acPath, aItems[k - 2]))
            iRoot = k - 2;
    }

    PathItem aKept[OV_PATH_SIZE];
    uint32_t uiKept = 0;
    for (uint32_t i = iRoot >= 0 ? uint32_t(iRoot) : 0; i < uiCount; ++i)
    {
        const PathItem& item = aItems[i];
        if (IsName(acPath, item, "."))
        {
            // The separators after it go with it: a doubled one left behind would
            // turn a relative path into an absolute one (".//x" is "x", not "/x").
            while (i + 1 < uiCount && aItems[i + 1].m_bSeparator)
                ++i;
            continue;
        }
        if (IsName(acPath, item, ".."))
        {
            int32_t iLastName = int32_t(uiKept) - 1;
            while (iLastName >= 0 && aKept[iLastName].m_bSeparator)
                --iLastName;
            if (iLastName >= 0 && iRoot >= 0 && aKept[iLastName].m_uiStart == aItems[iRoot].m_uiStart)
                return false;  // above the volume root
            if (iLastName >= 0 && !IsName(acPath, aKept[iLastName], ".."))
            {
                // The name goes with every separator kept after it, and the ".."
                // with the separators after it, for the same reason as above.
                uiKept = uint32_t(iLastName);
                while (i + 1 < uiCount && aItems[i + 1].m_bSeparator)
                    ++i;
                continue;
            }
        }
        aKept[uiKept++] = item;
    }

    size_t uiLength = 0;
    for (uint32_t i = 0; i < uiKept; ++i)
    {
        if (aKept[i].m_bSeparator)
        {
            pcPath[uiLength++] = '/';
            continue;
        }
        std::memcpy(pcPath + uiLength, acPath + aKept[i].m_uiStart, aKept[i].m_uiLength);
        uiLength += aKept[i].m_uiLength;
    }
    pcPath[uiLength] = 0;
    return true;
}

bool OvFileManagerBase::ResolveDataPath(const char* pcName, char* pcOut)
{
    const OvApp* pApp = OvGetApp();
    const char* pcRoot = pApp ? pApp->GetDataRoot() : "";
    if (!JoinPath(pcRoot, pcName, pcOut) || !NormalisePath(pcOut))
        return false;
    const OvString fixed = CaseFixPath(pcOut);
    const size_t uiLength = std::min<size_t>(fixed.GetLength(), MAX_PATH_LENGTH);
    std::memcpy(pcOut, fixed.GetCString(), uiLength);
    pcOut[uiLength] = 0;
    return true;
}

int OvFileManagerBase::MakeAbsolutePath(const char* pcBasePath, const char* pcPath, char* pcOut)
{
    if (!FitsPath(pcBasePath) || !pcPath || !pcOut)
        return 0;
    char acFolder[OV_PATH_SIZE];
    CopyFolderOf(pcBasePath, acFolder);
    return JoinPath(acFolder, pcPath, pcOut) && NormalisePath(pcOut) ? 1 : 0;
}

int OvFileManagerBase::MakeRelativePath(const char* pcBasePath, const char* pcTarget, char* pcOut, int* piIsRelative)
{
    if (!FitsPath(pcBasePath) || !FitsPath(pcTarget) || !pcOut)
        return 0;
    char acFolder[OV_PATH_SIZE];
    CopyFolderOf(pcBasePath, acFolder);
    PathItem aBase[OV_PATH_SIZE];
    PathItem aTarget[OV_PATH_SIZE];
    const uint32_t uiBase = SplitPath(acFolder, aBase);
    uint32_t uiTarget = SplitPath(pcTarget, aTarget);
    const PathItem* pFileName = nullptr;
    if (uiTarget > 0 && !aTarget[uiTarget - 1].m_bSeparator)
        pFileName = &aTarget[--uiTarget];

    uint32_t uiCommon = 0;
    while (uiCommon < uiBase && uiCommon < uiTarget &&
           ItemsEqual(acFolder, aBase[uiCommon], pcTarget, aTarget[uiCommon]))
        ++uiCommon;

    if (uiCommon == 0)
    {
        // Not related to the base folder: the target as it is.
        if (piIsRelative)
            *piIsRelative = 0;
        std::strcpy(pcOut, pcTarget);
        return 1;
    }

    if (piIsRelative)
        *piIsRelative = 1;
    char acRelative[OV_PATH_SIZE] = "";
    char acName[OV_PATH_SIZE];
    for (uint32_t i = uiCommon; i < uiBase; ++i)
    {
        if (!aBase[i].m_bSeparator && !JoinPath(acRelative, "..", acRelative))
            return 0;
    }
    auto JoinItem = [&](const PathItem& item) {
        std::memcpy(acName, pcTarget + item.m_uiStart, item.m_uiLength);
        acName[item.m_uiLength] = 0;
        return JoinPath(acRelative, acName, acRelative);
    };
    for (uint32_t i = uiCommon; i < uiTarget; ++i)
    {
        if (!aTarget[i].m_bSeparator && !JoinItem(aTarget[i]))
            return 0;
    }
    if (pFileName && !JoinItem(*pFileName))
        return 0;
    std::strcpy(pcOut, acRelative);
    return 1;
}
