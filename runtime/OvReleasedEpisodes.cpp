/*
 * Turns an environment setting into a URL, fetches that page and reads a count from its text.
 * QueryReleasedEpisodeCount chains the steps and stops with -1 at the first one that fails.
 */
#include "runtime/OvReleasedEpisodes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/HttpSocket.h"

std::string GetReleasedEpisodesUrl()
{
    const char* pcHost = std::getenv(OV_SERVICE_HOST_VARIABLE);
    if (!pcHost || !pcHost[0])
        return std::string();
    // Only a host and port: anything that could add a path, credentials or a
    // second request line is refused.
    for (const char* pc = pcHost; *pc; ++pc)
    {
        const unsigned char c = static_cast<unsigned char>(*pc);
        // The ranges are spelled out because isalnum depends on the locale. "localhost:8080"
        // passes, while "host/x" is refused whole, not trimmed.
        const bool bAllowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!bAllowed)
            return std::string();
    }
    return std::string("http://") + pcHost + OV_RELEASED_EPISODES_PATH;
}

int32_t ParseReleasedEpisodeCount(const char* pcBody)
{
    if (!pcBody)
        return -1;
    char* pcEnd = nullptr;
    // strtol sets errno only on failure, so a stale ERANGE would reject a good number.
    errno = 0;
    const long iValue = std::strtol(pcBody, &pcEnd, 10);
    // Where long has 64 bits, the INT32_MAX test catches what ERANGE does not.
    if (pcEnd == pcBody || errno == ERANGE || iValue <= 0 || iValue > INT32_MAX)
        return -1;
    return int32_t(iValue);
}

int32_t QueryReleasedEpisodeCount()
{
    const std::string url = GetReleasedEpisodesUrl();
    if (url.empty())
        return -1;
    char* pcBody = FetchUrlText(url.c_str());
    if (!pcBody)
        return -1;
    const int32_t iCount = ParseReleasedEpisodeCount(pcBody);
    std::free(pcBody);
    return iCount;
}
