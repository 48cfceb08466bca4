// The progress report of a profile: a JSON body posted to the report service.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/OvStringIdHash.h"
#include "game/ProfileTree.h"
#include "runtime/HttpSocket.h"

namespace
{
// Episode numbers in front-end order, the order the report's arrays use.
constexpr int32_t kReportEpisodes[4] = {2, 1, 4, 3};
constexpr int32_t kActs = 3;
constexpr size_t kCardSlots = 50;
constexpr char kStatusOk[] = "HTTP/1.1 200 OK";

void AppendArray(std::string& rBody, const char* pcName, const std::vector<std::string>& items, bool bComma)
{
    rBody += "\t\"";
    rBody += pcName;
    rBody += "\": [ ";
    for (size_t i = 0; i < items.size(); ++i)
    {
        rBody += i ? ", \"" : "\"";
        rBody += items[i];
        rBody += "\"";
    }
    rBody += bComma ? " ],\r\n" : " ]\r\n";
}

// An act time as the profile holds it: a negative, out-of-range or unreadable
// value counts as no time, so a damaged profile can neither overflow the sums
// nor report a negative play time.
int32_t ActTime(const ProfileEntry* pTime)
{
    if (!pTime)
        return 0;
    const char* pcText = pTime->m_sValue.GetCString();
    char* pcEnd = nullptr;
    errno = 0;
    const long long llValue = std::strtoll(pcText, &pcEnd, 10);
    if (pcEnd == pcText || errno == ERANGE || llValue < 0 || llValue > INT32_MAX)
        return 0;
    return int32_t(llValue);
}

std::string Text(const char* pcFormat, int32_t iValue)
{
    char acText[24];
    std::snprintf(acText, sizeof(acText), pcFormat, iValue);
    return acText;
}

// "host", "host:port" or "[v6]:port" into the address to connect to and the
// port text (80 when none is given).
bool SplitHost(const char* pcHost, std::string& rAddress, std::string& rPort, bool& rbExplicitPort)
{
    std::string text = pcHost ? pcHost : "";
    rPort = "80";
    rbExplicitPort = false;
    // The text goes into the request head: blanks and control characters are refused.
    for (const char c : text)
    {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    const size_t uiClose = text.rfind(']');
    const size_t uiColon = text.rfind(':');
    const bool bBracketed = !text.empty() && text.front() == '[';
    // A bare IPv6 literal has several colons and no port.
    const bool bPort =
        uiColon != std::string::npos &&
        (bBracketed ? uiClose != std::string::npos && uiColon == uiClose + 1 : text.find(':') == uiColon);
    if (bPort)
    {
        rPort = text.substr(uiColon + 1);
        text.resize(uiColon);
        rbExplicitPort = true;
    }
    if (bBracketed && text.size() > 2 && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    rAddress = text;
    return !rAddress.empty() && !rPort.empty();
}
}  // namespace

bool ProfileTree::BuildStatsBody(const char* pcUserId, const std::vector<std::string>& cardNames,
                                 std::string& rBody) const
{
    const ProfileEntry* pName = FindEntry("Name", true);
    if (!pName)
        return false;

    std::vector<std::string> percents, playTimes, actTimes;
    for (int32_t iEpisode : kReportEpisodes)
    {
        const ProfileEntry* pEpisode = FindEntry(Text("EPISODE_%u", iEpisode).c_str(), true);
        uint32_t uiPercent = 0;
        int64_t llPlayTime = 0;   // three act times of at most 2^31 - 1 each
        if (pEpisode)
        {
            uiPercent = uint32_t(ProfileInt(pEpisode->m_sValue));
            bool bLastActStarted = false;
            for (int32_t iAct = 1; iAct <= kActs; ++iAct)
            {
                const ProfileEntry* pTime = pEpisode->FindChild(Text("ACT_%u_TIME", iAct).c_str(), true);
                const int32_t iTime = ActTime(pTime);
                llPlayTime += iTime;
                actTimes.push_back(Text("%i", iTime));
                bLastActStarted = pTime && iAct == kActs;
            }
            if (bLastActStarted)
                ++uiPercent;
            uiPercent *= 25;
        }
        else
            actTimes.insert(actTimes.end(), kActs, "0");
        percents.push_back(Text("%u", int32_t(uiPercent)));
        playTimes.push_back(Text("%i", int32_t(llPlayTime > INT32_MAX ? INT32_MAX : llPlayTime)));
    }

    std::vector<std::string> cards(kCardSlots, "0");
    const ProfileEntry* pCards = FindEntry("Collectables", true);
    for (size_t k = 0; k < cardNames.size() && k < kCardSlots; ++k)
    {
        if (!pCards)
            break;
        for (const auto& pCard : pCards->m_Children)
        {
            if (!pCard->m_sValue.IsEqualCString(cardNames[k].c_str()))
                continue;
            const ProfileEntry* pTime = pCard->FindChild("Time", true);
            const int32_t iTime = pTime ? ProfileInt(pTime->m_sValue) : 1;
            cards[k] = Text("%i", iTime < 0 ? 1 : iTime);
            break;
        }
    }

    // The player id hashes the profile's name and the player identifier together.
    std::string idText = pName->m_sValue.GetCString();
    idText += pcUserId ? pcUserId : "";
    char acId[16];
    std::snprintf(acId, sizeof(acId), "%u", StringIdHash(idText.c_str()));

    rBody = "{\r\n\t\"PlayerID\": \"";
    rBody += acId;
    rBody += "\",\r\n";
    AppendArray(rBody, "EpisodePercentComplete", percents, true);
    AppendArray(rBody, "EpisodePlayTime", playTimes, true);
    AppendArray(rBody, "ActCompletionTime", actTimes, true);
    AppendArray(rBody, "Collectibles", cards, false);
    rBody += "}\r\n\r\n";
    return true;
}

OvReportResult ProfileTree::SendStats(const char* pcHost, const char* pcUserId,
                                      const std::vector<std::string>& cardNames) const
{
    std::string address, port;
    bool bExplicitPort = false;
    if (!SplitHost(pcHost, address, port, bExplicitPort))
        return OV_REPORT_UNREACHABLE;
    std::string body;
    if (!BuildStatsBody(pcUserId, cardNames, body))
        return OV_REPORT_REFUSED;

    std::string request = "POST /Starwake/tag/api/game/create HTTP/1.1\r\nHost: ";
    request += pcHost;
    if (!bExplicitPort)
        request += ":80";
    request += "\r\nConnection: close\r\nContent-Length: ";
    request += std::to_string(body.size());
    request += "\r\n\r\n";
    request += body;

    // The socket's connect and read timeouts bound the wait for a silent service.
    HttpSocket socket;
    if (!socket.Connect(address.c_str(), port.c_str()))
        return OV_REPORT_UNREACHABLE;
    OvReportResult eResult = OV_REPORT_REFUSED;
    char acLine[20] = {};
    if (socket.Send(request.c_str()))
    {
        const int iLine = socket.ReceiveLine(acLine, int32_t(sizeof(acLine)));
        if (iLine && std::strncmp(acLine, kStatusOk, sizeof(kStatusOk) - 1) == 0)
            eResult = OV_REPORT_DELIVERED;
        else if (!iLine && acLine[0] == 0)
            eResult = OV_REPORT_UNREACHABLE;   // no answer at all (closed or timed out)
    }
    socket.Close();
    return eResult;
}
