// The progress report: its JSON body byte for byte, and the exchange with a
// report service the test runs on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OvAdventureGameTestSupport.h"
#include "OvProfileTestSupport.h"
#include "core/OvStringIdHash.h"
#include "game/ProfileTree.h"
#include "runtime/HttpSocket.h"
#include "runtime/OvApp.h"
#include "runtime/OvReleasedEpisodes.h"

namespace
{
// How the test service answers each connection.
enum class Answer
{
    Ok,
    NotFound,
    // The connection is closed without a byte of reply, so the client sees the stream end before a
    // status line.
    Close,
    // The connection stays open without a reply, so only the client's own receive timeout can end
    // the exchange.
    Silent
};

// A one-thread HTTP service on a free loopback port: it records each request
// (head and the body its Content-Length names) and answers as told.
class ReportService
{
public:
    // The socket is already listening when the constructor returns, so a client may connect at
    // once, even before the thread first polls.
    explicit ReportService(Answer eAnswer) : m_eAnswer(eAnswer)
    {
        m_iListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        // The port was left at 0, which makes bind choose a free one; getsockname reads back which
        // one it was.
        getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &length);
        m_iPort = ntohs(address.sin_port);
        listen(m_iListen, 8);
        // Started last, because Serve uses the listening socket from its first step.
        m_Thread = std::thread([this] { Serve(); });
    }
    // The thread must be joined before the listening socket is closed, since Serve still polls and
    // accepts on it until it sees the flag.
    ~ReportService()
    {
        m_bStop = true;
        m_Thread.join();
        close(m_iListen);
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_iPort); }
    // Returns a copy made under the lock, because the service thread may add a request while the
    // test reads the list.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }
    // Counts accepted connections, including those on which no complete request arrived.
    int Connections() const { return m_iConnections; }

private:
    void Serve()
    {
        while (!m_bStop)
        {
            pollfd wait{m_iListen, POLLIN, 0};
            // The short wait lets the loop look at m_bStop about every 20 ms. A blocking accept
            // would leave the destructor waiting in join for a client that never comes.
            if (poll(&wait, 1, 20) <= 0)
                continue;
            const int iClient = accept(m_iListen, nullptr, nullptr);
            if (iClient < 0)
                continue;
            ++m_iConnections;
            const std::string request = ReadRequest(iClient);
            {
                // The request is stored before the reply is sent, so a client that has its answer
                // is sure to find its request in Requests().
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
            }
            const char* pcReply = m_eAnswer == Answer::Ok         ? "HTTP/1.1 200 OK\r\n\r\n"
                                  : m_eAnswer == Answer::NotFound ? "HTTP/1.1 404 Not Found\r\n\r\n"
                                                                  : nullptr;
            if (pcReply)
                send(iClient, pcReply, std::strlen(pcReply), MSG_NOSIGNAL);
            // Closing a silent connection here would show the client an end of stream instead of a
            // timeout, so the socket is kept in m_Held until the service stops. The loop goes on
            // accepting, so further connections are still counted.
            if (m_eAnswer == Answer::Silent)
            {
                while (!m_bStop && m_Held.size() < 16)
                {
                    m_Held.push_back(iClient);
                    break;
                }
                continue;
            }
            close(iClient);
        }
        // Runs once the loop has seen the stop flag, and therefore before join returns in the
        // destructor.
        for (int iHeld : m_Held)
            close(iHeld);
    }
    // TCP may deliver the request in pieces, so chunks are gathered until the head and the
    // announced body are complete. If the client closes or sends nothing for two seconds, the text
    // received so far is returned.
    static std::string ReadRequest(int iClient)
    {
        std::string text;
        char acBuffer[1024];
        for (;;)
        {
            pollfd wait{iClient, POLLIN, 0};
            if (poll(&wait, 1, 2000) <= 0)
                break;
            const ssize_t iRead = recv(iClient, acBuffer, sizeof(acBuffer), 0);
            if (iRead <= 0)
                break;
            text.append(acBuffer, size_t(iRead));
            const size_t uiEnd = text.find("\r\n\r\n");
            const size_t uiLength = text.find("Content-Length: ");
            // The 4 skips the blank line that ends the head, and the 16 skips the text
            // "Content-Length: " to reach its number. With the blank line found at 100 and a
            // length of 482, reading ends at 586 bytes. A request without that header is read
            // until the client closes or the wait runs out.
            if (uiEnd != std::string::npos && uiLength != std::string::npos &&
                text.size() >= uiEnd + 4 + std::strtoul(text.c_str() + uiLength + 16, nullptr, 10))
                break;
        }
        return text;
    }

    Answer m_eAnswer;
    int m_iListen = -1;
    int m_iPort = 0;
    // Set by the test's thread and read by the service thread, hence atomic.
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_iConnections{0};
    std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
    // Only the service thread touches this list, so it needs no lock.
    std::vector<int> m_Held;
    // Declared last, so the members that Serve uses are constructed before the thread is.
    std::thread m_Thread;
};

// Sets or clears an environment variable while it lives.
class ScopedVariable
{
public:
    // The old value is copied before the change, because setenv or unsetenv may invalidate the
    // pointer getenv returned. m_bHad keeps a variable that was set to an empty text apart from
    // one that was not set, so the destructor can restore either state.
    ScopedVariable(const char* pcName, const char* pcValue) : m_Name(pcName)
    {
        const char* pcOld = std::getenv(pcName);
        m_bHad = pcOld != nullptr;
        m_Old = pcOld ? pcOld : "";
        if (pcValue)
            setenv(pcName, pcValue, 1);
        else
            unsetenv(pcName);
    }
    ~ScopedVariable()
    {
        if (m_bHad)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_bHad = false;
};

// Formats a list as the report does, with each number in quotes: 0 and 50 give [ "0", "50" ].
std::string Array(const std::vector<std::string>& items)
{
    std::string text = "[ ";
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? ", \"" : "\"") + items[i] + "\"";
    return text + " ]";
}

// The two line ends after the closing brace belong to the body, so they count in its size and in
// the request's Content-Length.
std::string ExpectedBody(uint32_t uiId, const std::vector<std::string>& percent, const std::vector<std::string>& play,
                         const std::vector<std::string>& acts, const std::vector<std::string>& cards)
{
    return "{\r\n\t\"PlayerID\": \"" + std::to_string(uiId) + "\",\r\n\t\"EpisodePercentComplete\": " + Array(percent) +
           ",\r\n\t\"EpisodePlayTime\": " + Array(play) + ",\r\n\t\"ActCompletionTime\": " + Array(acts) +
           ",\r\n\t\"Collectibles\": " + Array(cards) + "\r\n}\r\n\r\n";
}

ProfileTree Named(const char* pcName)
{
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, pcName, false);
    return tree;
}

// The entry's own value is the reached act and its children hold the times. Episode 2 with {10,
// 20} becomes EPISODE_2 with the value 2, ACT_1_TIME 10 and ACT_2_TIME 20.
void AddEpisode(ProfileTree& rTree, int32_t iEpisode, int32_t iReached, const std::vector<int32_t>& times)
{
    ProfileEntry episode(PROFILE_INT, std::to_string(iReached).c_str(), ("EPISODE_" + std::to_string(iEpisode)).c_str());
    for (size_t i = 0; i < times.size(); ++i)
    {
        ProfileEntry time(PROFILE_INT, std::to_string(times[i]).c_str(), ("ACT_" + std::to_string(i + 1) + "_TIME").c_str());
        episode.AddChild(time, false);
    }
    rTree.AddEntry(episode, false);
}
}  // namespace

TEST(ProfileTreeReportTest, TheBodyListsProgressInFrontEndEpisodeOrder)
{
    // The report has a fixed shape whatever the profile holds: four episodes, three act times for
    // each of them, and fifty cards. What the profile lacks is written as 0.
    const std::vector<std::string> zero4(4, "0"), zero12(12, "0"), zero50(50, "0");
    ProfileTree bare = Named("Ann");
    std::string body;
    ASSERT_TRUE(bare.BuildStatsBody("id", {}, body));
    // The player id is the hash of the profile name followed directly by the identifier, here
    // "Ann" and "id".
    const uint32_t uiId = StringIdHash("Annid");
    EXPECT_EQ(body, ExpectedBody(uiId, zero4, zero4, zero12, zero50));
    // 482 bytes with a one-digit player id.
    EXPECT_EQ(body.size(), 481 + std::to_string(uiId).size());

    ProfileTree tree = Named("Ann");
    AddEpisode(tree, 1, 3, {100, 200, 300});
    AddEpisode(tree, 2, 2, {10, 20});
    tree.RecordCollectable(nullptr, "Zero", 0.0f, nullptr);
    tree.RecordCollectable(nullptr, "Late", 77.0f, nullptr);
    tree.RecordCollectable(nullptr, "NoTime", 5.0f, nullptr);
    tree.RecordCollectable(nullptr, "Negative", -4.0f, nullptr);
    // Index 2 is "NoTime", the third card recorded. Without its Time child it is still a card the
    // player has, and it is reported as 1.
    tree.FindEntry("Collectables", false)->m_Children[2]->RemoveChild("Time");
    // The order of this list, not the order of recording, decides each card's place in the report.
    // "Missing" was never recorded and gives 0.
    std::vector<std::string> cards = {"Missing", "Zero", "Late", "NoTime", "Negative"};
    for (int i = 0; i < 50; ++i)
        cards.push_back("Late");   // only the first fifty are reported
    ASSERT_TRUE(tree.BuildStatsBody("id", cards, body));
    std::vector<std::string> cardValues = {"0", "0", "77", "1", "1"};
    // Five values are listed and 45 more "77" fill the fifty places, though 55 names were passed
    // in.
    cardValues.resize(50, "77");
    // EPISODE_2 takes the first place and EPISODE_1 the second. Reached act 2 gives 50 percent and
    // act 3 gives 100. The play times are the sums 10 + 20 = 30 and 100 + 200 + 300 = 600, and the
    // act times follow the same episode order, three places each.
    EXPECT_EQ(body, ExpectedBody(uiId, {"50", "100", "0", "0"}, {"30", "600", "0", "0"},
                                 {"10", "20", "0", "100", "200", "300", "0", "0", "0", "0", "0", "0"}, cardValues));

    // The same name and player identifier give the same id; no name, no report.
    ProfileTree twin = Named("Ann");
    std::string twinBody;
    ASSERT_TRUE(twin.BuildStatsBody("id", {}, twinBody));
    // The id starts after 17 characters and a 32-bit number has at most 10 digits, so the first 40
    // characters contain all of it. The rest of the two bodies differs because the twin has no
    // progress.
    EXPECT_EQ(twinBody.substr(0, 40), body.substr(0, 40));
    ProfileTree nameless;
    EXPECT_FALSE(nameless.BuildStatsBody("id", {}, body));
}

TEST(ProfileTreeReportTest, ActTimesAreReadCheckedAndSummedWithoutOverflow)
{
    // A profile as a damaged or edited file may hold it: act times summing past
    // 2^31 - 1 are summed in 64 bits and the play time clamped.
    OvApp app;
    agtest::ProfileFiles files(app);
    std::filesystem::create_directories(files.Profiles());
    const std::string path = files.Profiles() + "/Eve_Profile.xml";
    agtest::ProfileFiles::Write(path,
                                "<Starwake_Profile><Name><Type>STRING</Type><Value>Eve</Value></Name><EPISODE_1><Type>"
                                "INT</Type><Value>1</Value><ACT_1_TIME><Type>INT</Type><Value>2147483647</Value>"
                                "</ACT_1_TIME><ACT_2_TIME><Type>INT</Type><Value>1</Value></ACT_2_TIME></EPISODE_1>"
                                "</Starwake_Profile>");
    ProfileTree loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    std::string body;
    ASSERT_TRUE(loaded.BuildStatsBody("id", {}, body));
    // The two times add up to 2147483648, one more than the limit, and are reported as 2147483647.
    // EPISODE_1 is the second item of the list, after the 0 of the episode placed first.
    EXPECT_NE(body.find("\"EpisodePlayTime\": [ \"0\", \"2147483647\", \"0\", \"0\" ]"), std::string::npos) << body;
    EXPECT_NE(body.find("\"ActCompletionTime\": [ \"0\", \"0\", \"0\", \"2147483647\", \"1\", \"0\","),
              std::string::npos)
        << body;

    // Each act time as text: what a report shows for it, and the play time of
    // three acts holding it.
    struct Case
    {
        const char* pcText;
        const char* pcAct;
        const char* pcPlay;
    };
    // Three acts of 100 give 300, and three of 2147483647 clamp to that same number. A time that
    // is itself out of range, such as 2147483648, counts as 0 instead of being clamped, and so do
    // negative, empty and wordy texts.
    const Case cases[] = {
        {"100", "100", "300"},
        {"0", "0", "0"},
        {"-5", "0", "0"},
        {"2147483647", "2147483647", "2147483647"},
        {"2147483648", "0", "0"},
        {"99999999999999999999", "0", "0"},
        {"", "0", "0"},
        {"soon", "0", "0"},
    };
    for (const Case& c : cases)
    {
        ProfileTree tree = Named("Ann");
        // EPISODE_2 fills the first place of each list, so the searches below can match from the
        // opening bracket.
        ProfileEntry episode(PROFILE_INT, "3", "EPISODE_2");
        for (int iAct = 1; iAct <= 3; ++iAct)
        {
            ProfileEntry time(PROFILE_INT, c.pcText, ("ACT_" + std::to_string(iAct) + "_TIME").c_str());
            episode.AddChild(time, false);
        }
        tree.AddEntry(episode, false);
        ASSERT_TRUE(tree.BuildStatsBody("id", {}, body));
        const std::string act = std::string("\"") + c.pcAct + "\"";
        EXPECT_NE(body.find("\"EpisodePlayTime\": [ \"" + std::string(c.pcPlay) + "\","), std::string::npos)
            << c.pcText << body;
        EXPECT_NE(body.find("\"ActCompletionTime\": [ " + act + ", " + act + ", " + act + ","), std::string::npos)
            << c.pcText << body;
    }
}

TEST(ProfileTreeReportTest, TheRequestReachesTheServiceByteForByte)
{
    // Clears http_proxy for the length of the test, so a proxy configured on the machine plays no
    // part in the exchange.
    ScopedVariable proxy("http_proxy", nullptr);
    ReportService service(Answer::Ok);
    ProfileTree tree = Named("Ann");
    EXPECT_EQ(tree.SendStats(service.Host().c_str(), "player", {}), OV_REPORT_DELIVERED);
    std::string body;
    // The same name, identifier and cards give the same text again, so this body can stand for the
    // one that was sent.
    tree.BuildStatsBody("player", {}, body);
    const std::vector<std::string> requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "POST /Starwake/tag/api/game/create HTTP/1.1\r\nHost: " + service.Host() +
                               "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                               body);

    // Without a name nothing is sent; nor to a host text that would break the request head.
    ProfileTree nameless;
    EXPECT_EQ(nameless.SendStats(service.Host().c_str(), "player", {}), OV_REPORT_REFUSED);
    EXPECT_EQ(tree.SendStats((service.Host() + "\r\nX-Injected: 1").c_str(), "player", {}), OV_REPORT_UNREACHABLE);
    EXPECT_EQ(tree.SendStats("", "player", {}), OV_REPORT_UNREACHABLE);
    // The count is still that of the first send: none of the three calls above reached the
    // service, although one of them held its real address.
    EXPECT_EQ(service.Connections(), 1);
}

TEST(ProfileTreeReportTest, OnlyA200AnswerCountsAndASilentServiceTimesOut)
{
    ScopedVariable proxy("http_proxy", nullptr);
    // The timeouts are static and outlive this test, so the old values are kept here and put back
    // at the end.
    const int32_t iConnect = HttpSocket::GetConnectTimeout();
    const int32_t iReceive = HttpSocket::GetReceiveTimeout();
    HttpSocket::SetTimeouts(300, 300);
    // An answer other than 200 is a refusal, whereas no answer at all, whether by closing or by
    // silence, counts as unreachable.
    const struct
    {
        Answer eAnswer;
        OvReportResult eResult;
    } cases[] = {{Answer::Ok, OV_REPORT_DELIVERED},
                 {Answer::NotFound, OV_REPORT_REFUSED},
                 {Answer::Close, OV_REPORT_UNREACHABLE},
                 {Answer::Silent, OV_REPORT_UNREACHABLE}};
    ProfileTree tree = Named("Ann");
    for (const auto& c : cases)
    {
        ReportService service(c.eAnswer);
        EXPECT_EQ(tree.SendStats(service.Host().c_str(), "", {}), c.eResult) << int(c.eAnswer);
        // UploadStats sends a second report and reduces the outcome to a bool: true only where
        // SendStats gives OV_REPORT_DELIVERED.
        EXPECT_EQ(tree.UploadStats(service.Host().c_str(), "", {}), c.eAnswer == Answer::Ok);
    }
    HttpSocket::SetTimeouts(iConnect, iReceive);
}

namespace agtest
{
TEST_F(AdventureGameTest, ReportsGoOnlyToAConfiguredHostAndStopAtOneThatDoesNotAnswer)
{
    ProfileFiles files(m_App);
    ScopedVariable proxy("http_proxy", nullptr);
    for (const char* pcName : {"Ann", "Bob", "Cy"})
    {
        ProfileTree tree;
        tree.SetEntry("Name", PROFILE_STRING, pcName, false);
        ASSERT_TRUE(m_pManager->AddProfile(tree));
    }
    {
        ReportService service(Answer::Ok);
        // A service is running, but its address is not in the variable, so nothing may connect to
        // it. Clearing the variable also hides a value set on the machine.
        ScopedVariable host(OV_SERVICE_HOST_VARIABLE, nullptr);
        EXPECT_EQ(m_pManager->UploadStats(0), OV_REPORT_UNREACHABLE);
        m_pManager->SaveAllProfiles();
        EXPECT_EQ(service.Connections(), 0);
    }
    {
        ReportService service(Answer::Ok);
        ScopedVariable host(OV_SERVICE_HOST_VARIABLE, service.Host().c_str());
        m_pManager->SaveAllProfiles();
        // One report for each of the three profiles.
        EXPECT_EQ(service.Connections(), 3);
    }
    const int32_t iConnect = HttpSocket::GetConnectTimeout();
    const int32_t iReceive = HttpSocket::GetReceiveTimeout();
    HttpSocket::SetTimeouts(300, 300);
    {
        ReportService service(Answer::Silent);
        ScopedVariable host(OV_SERVICE_HOST_VARIABLE, service.Host().c_str());
        m_pManager->SaveAllProfiles();
        // The first report times out and the other two are not tried, so one dead host costs a
        // single wait and not one for each profile.
        EXPECT_EQ(service.Connections(), 1);
    }
    HttpSocket::SetTimeouts(iConnect, iReceive);
    // Every profile was saved all the same.
    for (const char* pcName : {"Ann", "Bob", "Cy"})
        EXPECT_TRUE(ProfileFiles::Exists(files.Profiles() + "/" + pcName + "_Profile/" + pcName + "_Profile.xml"));
    m_pManager->m_Profiles.clear();
}

TEST_F(AdventureGameTest, TheEndOfAnEpisodeReportsTheCurrentProfileOnly)
{
    ProfileFiles files(m_App);
    ScopedVariable proxy("http_proxy", nullptr);
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, "Ann", false);
    ASSERT_TRUE(m_pManager->AddProfile(tree));
    ReportService service(Answer::Ok);
    ScopedVariable host(OV_SERVICE_HOST_VARIABLE, service.Host().c_str());
    // The service and its count last over both passes, so -1, meaning no current profile, has to
    // come first: it leaves the count at 0, and profile 0 then raises it to 1.
    for (const int32_t iProfile : {-1, 0})
    {
        SCOPED_TRACE(iProfile);
        m_pManager->m_iProfile = iProfile;
        m_pManager->m_iEpisode = 2;
        m_pManager->m_iAct = 5;
        Frame();
        // The act is reset in both passes, so the episode ends in the same way with or without a
        // profile to report.
        EXPECT_EQ(m_pManager->m_iAct, -1);
        EXPECT_EQ(service.Connections(), iProfile == -1 ? 0 : 1);
    }
    m_pManager->m_Profiles.clear();
}
}  // namespace agtest
