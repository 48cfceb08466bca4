// The HTTP client against servers the tests start on 127.0.0.1: the proxy and its
// request rewrite, line reads at the buffer's edges, closed and silent peers,
// resolution and send failures, timeouts, descriptors of failed connects; the
// whole-resource fetch and its reply forms; the released-episodes query.
#include "runtime/HttpSocket.h"

#include <gtest/gtest.h>

#include "OvTestFolders.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/OvReleasedEpisodes.h"

namespace
{
using namespace std::chrono_literals;


// A one-thread HTTP server (it also stands as the proxy) on 127.0.0.1 with an
// ephemeral port. Each connection: read the request up to its empty line (or until
// the client closes), record it, then answer the canned reply and close; or, when
// silent, keep the connection open and answer nothing; or, when resetting, close
// at once with a reset and read nothing.
class TestHttpServer
{
public:
    enum class Mode
    {
        Reply,
        Silent,
        Reset,
    };

    TestHttpServer()
    {
        m_iListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t uiSize = sizeof(address);
        if (bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_iListen, 16) != 0 ||
            getsockname(m_iListen, reinterpret_cast<sockaddr*>(&address), &uiSize) != 0)
        {
            ADD_FAILURE() << "test server could not listen on 127.0.0.1";
        }
        m_Port = std::to_string(ntohs(address.sin_port));
        m_Thread = std::thread([this] { Run(); });
    }
    ~TestHttpServer()
    {
        m_bStop.store(true);
        m_Thread.join();
        for (int iSocket : m_Held)
            close(iSocket);
        close(m_iListen);
    }

    void SetReply(std::string reply)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Mode = Mode::Reply;
        m_Reply = std::move(reply);
    }
    void SetMode(Mode eMode)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Mode = eMode;
    }
    const std::string& Port() const { return m_Port; }
    std::string HostAndPort() const { return "127.0.0.1:" + m_Port; }
    int AcceptCount() const { return m_iAccepted.load(); }

    // Waits until uiCount requests were recorded (at most two seconds) and
    // answers what was recorded.
    std::vector<std::string> WaitForRequests(size_t uiCount)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, 2s, [&] { return m_Requests.size() >= uiCount; });
        return m_Requests;
    }
    // The first line of request i, without its line end.
    std::string RequestLine(size_t i)
    {
        const std::vector<std::string> requests = WaitForRequests(i + 1);
        if (i >= requests.size())
            return "(no request)";
        return requests[i].substr(0, requests[i].find("\r\n"));
    }

private:
    void Run()
    {
        while (!m_bStop.load())
        {
            pollfd entry{m_iListen, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0)
                continue;
            const int iSocket = accept4(m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (iSocket < 0)
                continue;
            m_iAccepted.fetch_add(1);
            Serve(iSocket);
        }
    }

    void Serve(int iSocket)
    {
        Mode eMode;
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            eMode = m_Mode;
            reply = m_Reply;
        }
        if (eMode == Mode::Reset)
        {
            // Reset only once the client has sent: a reset before the client's
            // connect has seen the handshake makes the connect fail instead.
            pollfd entry{iSocket, POLLIN, 0};
            poll(&entry, 1, 2000);
            linger hard{1, 0};
            setsockopt(iSocket, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            close(iSocket);
            return;
        }
        const std::string request = ReadRequest(iSocket);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(request);
        }
        m_Changed.notify_all();
        if (eMode == Mode::Silent)
        {
            m_Held.push_back(iSocket);
            return;
        }
        size_t uiSent = 0;
        while (uiSent < reply.size())
        {
            const ssize_t iCount = send(iSocket, reply.data() + uiSent, reply.size() - uiSent, MSG_NOSIGNAL);
            if (iCount <= 0)
                break;
            uiSent += size_t(iCount);
        }
        // Half-close, then wait briefly for the client to finish, so the reply is
        // never cut short by a reset.
        shutdown(iSocket, SHUT_WR);
        char acDrain[256];
        for (int i = 0; i < 50; ++i)
        {
            pollfd entry{iSocket, POLLIN, 0};
            if (poll(&entry, 1, 10) > 0 && recv(iSocket, acDrain, sizeof(acDrain), 0) <= 0)
                break;
        }
        close(iSocket);
    }

    static std::string ReadRequest(int iSocket)
    {
        std::string request;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
               std::chrono::steady_clock::now() < deadline)
        {
            pollfd entry{iSocket, POLLIN, 0};
            if (poll(&entry, 1, 10) <= 0)
                continue;
            char acBuffer[4096];
            const ssize_t iCount = recv(iSocket, acBuffer, sizeof(acBuffer), 0);
            if (iCount <= 0)
                break;
            request.append(acBuffer, size_t(iCount));
        }
        return request;
    }

    int m_iListen = -1;
    std::string m_Port;
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_iAccepted{0};
    std::vector<int> m_Held;   // silent connections, closed when the server stops
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    Mode m_Mode = Mode::Reply;
    std::string m_Reply;
    std::vector<std::string> m_Requests;
};

// A port on 127.0.0.1 that nothing listens on.
std::string ClosedPort()
{
    const int iSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t uiSize = sizeof(address);
    bind(iSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(iSocket, reinterpret_cast<sockaddr*>(&address), &uiSize);
    close(iSocket);
    return std::to_string(ntohs(address.sin_port));
}

int OpenDescriptorCount()
{
    int iCount = 0;
    if (DIR* pDir = opendir("/proc/self/fd"))
    {
        while (readdir(pDir))
            ++iCount;
        closedir(pDir);
    }
    return iCount;
}

std::string OkReply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// No proxy from the machine, and short timeouts; both put back afterwards.
class HttpSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Environment.Set("http_proxy", nullptr);
        m_Environment.Set(OV_SERVICE_HOST_VARIABLE, nullptr);
        HttpSocket::SetTimeouts(1000, 1000);
    }
    void TearDown() override { HttpSocket::SetTimeouts(OV_HTTP_DEFAULT_TIMEOUT_MS, OV_HTTP_DEFAULT_TIMEOUT_MS); }

    ScopedEnvironment m_Environment;
};

TEST_F(HttpSocketTest, InitLeavesEveryFieldEmptyAndNoError)
{
    HttpSocket client;
    EXPECT_EQ(client.m_iSocket, 0);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_STREQ(client.GetHost(), "");
    EXPECT_STREQ(client.GetPort(), "");
    EXPECT_STREQ(client.GetProxyHost(), "");
    EXPECT_STREQ(client.GetProxyPort(), "");
    EXPECT_STREQ(client.GetErrorText(), "No error");
    EXPECT_EQ(client.Close(), 0);   // nothing to close
    char acLine[8] = "stale";
    EXPECT_EQ(client.ReceiveLine(acLine, sizeof(acLine)), 0);
    EXPECT_STREQ(acLine, "");
    EXPECT_EQ(client.Send("GET / HTTP/1.1\r\n\r\n"), 0);
}

TEST_F(HttpSocketTest, ProxyVariableFillsTheProxyFieldsOrNothing)
{
    struct ProxyCase
    {
        const char* m_pcValue;
        const char* m_pcHost;
        const char* m_pcPort;
    };
    const ProxyCase aCases[] = {
        {"http://proxy.local:3128/", "proxy.local", "3128"},
        {"HTTP://proxy.local:8080", "proxy.local", "8080"},
        {"proxy.local:3128", "proxy.local", "3128"},
        {"http://user:secret@proxy.local:3128/", "proxy.local", "3128"},
        {"http://[::1]:3128/", "::1", "3128"},
        {"http://proxy.local/", "proxy.local", "80"},
        {"https://proxy.local:3128/", "", ""},
        {"http://proxy.local:0/", "", ""},
        {"http://proxy.local:65536/", "", ""},
        {"http://proxy.local:12x/", "", ""},
        {"http://:3128/", "", ""},
        {"http://a-host-name-that-is-much-too-long-for-the-sixty-four-character-field:3128/", "", ""},
    };
    for (const ProxyCase& c : aCases)
    {
        ScopedEnvironment environment;
        environment.Set("http_proxy", c.m_pcValue);
        HttpSocket client;
        client.ReadSystemProxy();
        EXPECT_STREQ(client.GetProxyHost(), c.m_pcHost) << c.m_pcValue;
        EXPECT_STREQ(client.GetProxyPort(), c.m_pcPort) << c.m_pcValue;
    }
    // Unset and empty change nothing.
    for (const char* pcValue : {static_cast<const char*>(nullptr), ""})
    {
        HttpSocket client;
        std::strcpy(client.m_acProxyHost, "kept");
        ScopedEnvironment environment;
        environment.Set("http_proxy", pcValue);
        client.ReadSystemProxy();
        EXPECT_STREQ(client.GetProxyHost(), "kept");
    }
}

// Ports whose text begins with "80" go through the proxy, which receives the
// absolute form of GET and POST request lines; other ports connect directly.
TEST_F(HttpSocketTest, PortsBeginningWith80GoThroughTheProxyWithAbsoluteRequestLines)
{
    TestHttpServer proxy;
    TestHttpServer direct;
    proxy.SetReply("");
    direct.SetReply("");
    m_Environment.Set("http_proxy", ("http://" + proxy.HostAndPort() + "/").c_str());

    struct RouteCase
    {
        const char* m_pcPort;
        const char* m_pcRequest;
        const char* m_pcReceived;
    };
    const RouteCase aCases[] = {
        {"80", "GET /x HTTP/1.1\r\n\r\n", "GET http://service.invalid/x HTTP/1.1"},
        {"8080", "POST /report HTTP/1.1\r\n\r\n", "POST http://service.invalid/report HTTP/1.1"},
        {"80", "HEAD /x HTTP/1.1\r\n\r\n", "HEAD /x HTTP/1.1"},
        {"80", "POST ", "POST "},
        {"80", "GET", "GET"},
    };
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        const RouteCase& c = aCases[i];
        HttpSocket client;
        ASSERT_EQ(client.Connect("service.invalid", c.m_pcPort), 1) << c.m_pcPort;
        EXPECT_TRUE(client.IsProxyMode());
        EXPECT_STREQ(client.GetHost(), "service.invalid");
        EXPECT_EQ(client.Send(c.m_pcRequest), 1);
        client.Close();
        EXPECT_EQ(proxy.RequestLine(i), c.m_pcReceived) << c.m_pcRequest;
    }

    // Another port: straight to the host, request unchanged, the proxy untouched.
    const int iProxyAccepts = proxy.AcceptCount();
    HttpSocket client;
    ASSERT_EQ(client.Connect("127.0.0.1", direct.Port().c_str()), 1);
    EXPECT_FALSE(client.IsProxyMode());
    EXPECT_EQ(client.Send("GET /x HTTP/1.1\r\n\r\n"), 1);
    client.Close();
    EXPECT_EQ(direct.RequestLine(0), "GET /x HTTP/1.1");
    HttpSocket secure;
    secure.Connect("127.0.0.1", "443");
    EXPECT_FALSE(secure.IsProxyMode());
    secure.Close();
    EXPECT_EQ(proxy.AcceptCount(), iProxyAccepts);
}

TEST_F(HttpSocketTest, ReceiveLineStopsAtNewlineBufferEndOrPeerClose)
{
    struct LineCase
    {
        TestHttpServer::Mode m_eMode;
        const char* m_pcReply;
        int32_t m_iSize;
        const char* m_pcLine;
        int m_iResult;
        bool m_bConnectedAfter;
    };
    const LineCase aCases[] = {
        {TestHttpServer::Mode::Reply, "HTTP/1.1 200 OK\r\nrest", 20, "HTTP/1.1 200 OK\r\n", 1, true},
        {TestHttpServer::Mode::Reply, "HTTP/1.1 200 OK\r\nrest", 10, "HTTP/1.1 ", 0, true},
        {TestHttpServer::Mode::Reply, "HTTP/1.1 200 OK\r\n", 18, "HTTP/1.1 200 OK\r\n", 1, true},
        {TestHttpServer::Mode::Reply, "HTTP/1.1 200 OK\r\n", 17, "HTTP/1.1 200 OK\r", 0, true},
        {TestHttpServer::Mode::Reply, "abc", 20, "abc", 1, true},
        {TestHttpServer::Mode::Reply, "", 20, "", 0, true},
        {TestHttpServer::Mode::Reply, "abc", 1, "", 0, true},
        // A server that never answers: the read times out and closes the socket.
        {TestHttpServer::Mode::Silent, "", 20, "", 0, false},
    };
    for (const LineCase& c : aCases)
    {
        // Only the silent server's read is meant to time out: the others get
        // long enough for a busy machine to schedule the server's thread.
        HttpSocket::SetTimeouts(1000, c.m_eMode == TestHttpServer::Mode::Silent ? 200 : 10000);
        TestHttpServer server;
        server.SetReply(c.m_pcReply);
        server.SetMode(c.m_eMode);
        HttpSocket client;
        ASSERT_EQ(client.Connect("127.0.0.1", server.Port().c_str()), 1);
        ASSERT_EQ(client.Send("GET / HTTP/1.1\r\n\r\n"), 1);
        char acLine[32];
        std::memset(acLine, 'X', sizeof(acLine));
        EXPECT_EQ(client.ReceiveLine(acLine, c.m_iSize), c.m_iResult) << c.m_pcReply << " / " << c.m_iSize;
        EXPECT_STREQ(acLine, c.m_pcLine) << c.m_pcReply << " / " << c.m_iSize;
        EXPECT_EQ(acLine[c.m_iSize], 'X') << "wrote past the buffer";
        EXPECT_EQ(client.IsConnected(), c.m_bConnectedAfter);
        if (!c.m_bConnectedAfter)
        {
            EXPECT_STREQ(client.GetErrorText(), "Socket closed by host");
        }
    }
}

TEST_F(HttpSocketTest, FailuresSetTheirErrorTextAndLeaveNothingOpen)
{
    // Empty labels are refused by the resolver itself, so no query leaves the machine.
    HttpSocket unresolved;
    EXPECT_EQ(unresolved.Connect("no..such..host", "80"), 0);
    EXPECT_EQ(std::string(unresolved.GetErrorText()).rfind("getaddrinfo: ", 0), 0u) << unresolved.GetErrorText();
    EXPECT_EQ(unresolved.GetErrorText()[std::strlen(unresolved.GetErrorText()) - 1], '\n');

    // Texts that do not fit their fields are refused, not cut.
    HttpSocket tooLong;
    EXPECT_EQ(tooLong.Connect(std::string(64, 'a').c_str(), "80"), 0);
    EXPECT_EQ(tooLong.Connect("127.0.0.1", "123456"), 0);
    EXPECT_FALSE(tooLong.IsConnected());

    // A refused connect leaves no descriptor behind.
    const std::string closedPort = ClosedPort();
    const int iBefore = OpenDescriptorCount();
    for (int i = 0; i < 5; ++i)
    {
        HttpSocket refused;
        EXPECT_EQ(refused.Connect("127.0.0.1", closedPort.c_str()), 0);
        EXPECT_STREQ(refused.GetErrorText(), "No error");
    }
    EXPECT_EQ(OpenDescriptorCount(), iBefore);

    // A peer that resets: sending fails without a signal and closes the socket.
    TestHttpServer server;
    server.SetMode(TestHttpServer::Mode::Reset);
    HttpSocket client;
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port().c_str()), 1);
    const std::string big(8 << 20, 'x');
    EXPECT_EQ(client.Send(big.c_str()), 0);
    EXPECT_STREQ(client.GetErrorText(), "Socket closed by host");
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.Close(), 0);
    EXPECT_EQ(client.Send("GET / HTTP/1.1\r\n\r\n"), 0);
}

// A listener whose accept queue is full drops new connection attempts, so a
// connect to it waits: the connect timeout must end the wait.
TEST_F(HttpSocketTest, ConnectGivesUpAfterTheConnectTimeout)
{
    const int iListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t uiSize = sizeof(address);
    ASSERT_EQ(bind(iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(iListen, 0), 0);
    getsockname(iListen, reinterpret_cast<sockaddr*>(&address), &uiSize);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i)
    {
        const int iFiller = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(iFiller, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(iFiller);
    }
    std::this_thread::sleep_for(50ms);

    HttpSocket::SetTimeouts(300, 300);
    HttpSocket client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", std::to_string(ntohs(address.sin_port)).c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);   // far below the system's own limit
    EXPECT_FALSE(client.IsConnected());
    for (int iFiller : fillers)
        close(iFiller);
    close(iListen);
}

TEST_F(HttpSocketTest, FetchUrlTextAnswersTheWholeBodyOrNull)
{
    struct FetchCase
    {
        const char* m_pcName;
        std::string m_Reply;
        std::optional<std::string> m_Body;   // nullopt: null expected
    };
    const std::string big(size_t(1) << 20, 'b');
    const FetchCase aCases[] = {
        {"length", OkReply("hello"), "hello"},
        {"empty body", OkReply(""), ""},
        {"HTTP/1.0, read to close", "HTTP/1.0 200 OK\r\n\r\nabc\ndef", "abc\ndef"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3;x=y\r\n!!!\r\n0\r\nT: 1\r\n\r\n",
         "hello!!!"},
        {"largest body", OkReply(big), big},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", std::nullopt},
        {"redirect", "HTTP/1.1 301 Moved\r\nLocation: /y\r\n\r\n", std::nullopt},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", std::nullopt},
        {"status 2000", "HTTP/1.1 2000 OK\r\n\r\nx", std::nullopt},
        {"cut body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", std::nullopt},
        {"cut headers", "HTTP/1.1 200 OK\r\nContent-Le", std::nullopt},
        {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\nx", std::nullopt},
        {"length too big", "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\nx", std::nullopt},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx", std::nullopt},
        {"lengths disagree", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy", std::nullopt},
        {"body over the limit", "HTTP/1.0 200 OK\r\n\r\n" + big + "!", std::nullopt},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n", std::nullopt},
        {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\nab", std::nullopt},
        {"chunk without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY", std::nullopt},
        {"header line too long", "HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'h') + "\r\n\r\nx", std::nullopt},
    };
    TestHttpServer server;
    for (const FetchCase& c : aCases)
    {
        server.SetReply(c.m_Reply);
        char* pcText = FetchUrlText(("http://" + server.HostAndPort() + "/path/a.txt?q=1#frag").c_str());
        if (c.m_Body)
        {
            ASSERT_NE(pcText, nullptr) << c.m_pcName;
            EXPECT_EQ(std::strlen(pcText), c.m_Body->size()) << c.m_pcName;
            EXPECT_TRUE(std::string(pcText) == *c.m_Body) << c.m_pcName;
        }
        else
        {
            EXPECT_EQ(pcText, nullptr) << c.m_pcName;
        }
        std::free(pcText);
    }
    const std::vector<std::string> requests = server.WaitForRequests(std::size(aCases));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], "GET /path/a.txt?q=1 HTTP/1.1\r\nHost: " + server.HostAndPort() +
                               "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpSocketTest, FetchUrlTextRefusesBadAddressesWithoutConnecting)
{
    TestHttpServer server;
    server.SetReply(OkReply("x"));
    const std::string hostPort = server.HostAndPort();
    const std::string aUrls[] = {
        "",
        "ftp://" + hostPort + "/",
        "https://" + hostPort + "/",
        "http://",
        "http:///path",
        "http://user@" + hostPort + "/",
        "http://" + hostPort + "/a b",
        "http://" + hostPort + "/a\r\nX: y",
        "http://127.0.0.1:99999/",
        "http://127.0.0.1:/",
    };
    for (const std::string& url : aUrls)
        EXPECT_EQ(FetchUrlText(url.c_str()), nullptr) << url;
    EXPECT_EQ(FetchUrlText(nullptr), nullptr);
    EXPECT_EQ(server.AcceptCount(), 0);
    EXPECT_EQ(FetchUrlText(("http://127.0.0.1:" + ClosedPort() + "/").c_str()), nullptr);

    // A host with no path fetches "/".
    char* pcText = FetchUrlText(("http://" + hostPort).c_str());
    ASSERT_NE(pcText, nullptr);
    EXPECT_STREQ(pcText, "x");
    std::free(pcText);
    EXPECT_EQ(server.RequestLine(0), "GET / HTTP/1.1");
}

TEST_F(HttpSocketTest, FetchUrlTextGoesThroughTheProxyOnPort80)
{
    TestHttpServer proxy;
    proxy.SetReply(OkReply("via proxy"));
    m_Environment.Set("http_proxy", ("http://" + proxy.HostAndPort()).c_str());
    char* pcText = FetchUrlText("http://service.invalid/Starwake/file.txt");
    ASSERT_NE(pcText, nullptr);
    EXPECT_STREQ(pcText, "via proxy");
    std::free(pcText);
    EXPECT_EQ(proxy.RequestLine(0), "GET http://service.invalid/Starwake/file.txt HTTP/1.1");
}

TEST_F(HttpSocketTest, ReleasedEpisodeCountIsThePositiveLeadingNumberElseMinusOne)
{
    struct CountCase
    {
        const char* m_pcBody;
        int32_t m_iCount;
    };
    const CountCase aCases[] = {
        {"3", 3}, {"0", -1}, {"-2", -1}, {"abc", -1}, {"", -1}, {" 12\n", 12}, {"7 episodes", 7}, {"99999999999", -1},
    };
    TestHttpServer server;
    m_Environment.Set(OV_SERVICE_HOST_VARIABLE, server.HostAndPort().c_str());
    EXPECT_EQ(GetReleasedEpisodesUrl(), "http://" + server.HostAndPort() + OV_RELEASED_EPISODES_PATH);
    for (const CountCase& c : aCases)
    {
        server.SetReply(OkReply(c.m_pcBody));
        EXPECT_EQ(QueryReleasedEpisodeCount(), c.m_iCount) << '"' << c.m_pcBody << '"';
    }
    EXPECT_EQ(server.RequestLine(0), "GET /Starwake/static/Starwake/tag/current/ReleasedEpisodes.txt HTTP/1.1");
    EXPECT_EQ(ParseReleasedEpisodeCount(nullptr), -1);

    server.SetReply("HTTP/1.1 500 Oops\r\nContent-Length: 1\r\n\r\n5");
    EXPECT_EQ(QueryReleasedEpisodeCount(), -1);
}

TEST_F(HttpSocketTest, ReleasedEpisodeCountIsMinusOneForASilentServerOnceTheTimeoutExpires)
{
    HttpSocket::SetTimeouts(1000, 200);
    TestHttpServer server;
    server.SetMode(TestHttpServer::Mode::Silent);
    m_Environment.Set(OV_SERVICE_HOST_VARIABLE, server.HostAndPort().c_str());
    EXPECT_EQ(QueryReleasedEpisodeCount(), -1);
    EXPECT_EQ(server.AcceptCount(), 1);
}

// Without a configured host nothing is fetched: not even through a proxy that
// would catch a request to any host on port 80.
TEST_F(HttpSocketTest, ReleasedEpisodeCountWithoutAHostMakesNoConnection)
{
    TestHttpServer proxy;
    proxy.SetReply(OkReply("3"));
    m_Environment.Set("http_proxy", ("http://" + proxy.HostAndPort()).c_str());
    for (const char* pcHost : {static_cast<const char*>(nullptr), "", "host/evil", "host name", "user@host"})
    {
        ScopedEnvironment environment;
        environment.Set(OV_SERVICE_HOST_VARIABLE, pcHost);
        EXPECT_EQ(GetReleasedEpisodesUrl(), "") << (pcHost ? pcHost : "(unset)");
        EXPECT_EQ(QueryReleasedEpisodeCount(), -1);
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(proxy.AcceptCount(), 0);
}
}  // namespace
