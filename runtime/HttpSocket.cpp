/*
 * Talks plain HTTP over a blocking TCP socket, directly or through the proxy named in the
 * environment, and builds a one-call fetch of a text resource on top. Connect reads the proxy,
 * resolves the name and tries the addresses in turn; Send, ReceiveLine and ReceiveBytes then work
 * on that socket until Close or a failure ends the connection. FetchUrlText runs the whole
 * sequence through an Exchange, which adds a deadline and size limits to the reads. The connected
 * flag guards the calls that use the socket, while the timeouts are shared by all sockets in the
 * process.
 */
#include "runtime/HttpSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Set by Init of any socket and never cleared.
std::atomic<bool> s_bInitialised{false};
// Atomic, since one thread may set the timeouts while another connects.
std::atomic<int32_t> s_iConnectTimeoutMs{OV_HTTP_DEFAULT_TIMEOUT_MS};
std::atomic<int32_t> s_iReceiveTimeoutMs{OV_HTTP_DEFAULT_TIMEOUT_MS};

// Copies a text that fits the field (terminator included); false, field
// untouched, when it does not.
bool CopyField(char* pcField, size_t uiFieldSize, const char* pcText, size_t uiLength)
{
    // Equal length is refused too, because the terminator needs a byte of its own.
    if (uiLength >= uiFieldSize)
        return false;
    std::memcpy(pcField, pcText, uiLength);
    pcField[uiLength] = '\0';
    return true;
}

bool IsHostChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Shuts out blanks, control characters, non-ASCII bytes and the URL's own separators. The
    // colon is let through for bracketed IPv6 hosts; the unbracketed path stops at it beforehand.
    return u > 0x20 && u < 0x7F && c != '/' && c != '@' && c != '[' && c != ']' && c != '?' && c != '#';
}

// A port text of 1 to 5 digits with a value of 1 to 65535.
bool IsPortText(const char* pcText, size_t uiLength)
{
    if (uiLength == 0 || uiLength >= OV_HTTP_PORT_SIZE)
        return false;
    uint32_t uiValue = 0;
    for (size_t i = 0; i < uiLength; ++i)
    {
        if (pcText[i] < '0' || pcText[i] > '9')
            return false;
        uiValue = uiValue * 10 + uint32_t(pcText[i] - '0');
    }
    return uiValue >= 1 && uiValue <= 65535;
}

// The parts of an authority "host", "host:port", "[v6]" or "[v6]:port" (the
// brackets are not part of the host). False when it is none of these.
struct Authority
{
    const char* m_pcHost = nullptr;
    size_t m_uiHostLength = 0;
    const char* m_pcPort = nullptr;   // null: none given
    size_t m_uiPortLength = 0;
    bool m_bBracketed = false;
};

// "[::1]:8080" gives host "::1" and port "8080". A bare "::1" fails because its host part is
// empty, and "host:" fails because its port is. On false, the output may be partly filled. The
// parts point into the input text and live only as long as it does.
bool SplitAuthority(const char* pcText, size_t uiLength, Authority* pOut)
{
    const char* pcEnd = pcText + uiLength;
    const char* pc = pcText;
    if (pc < pcEnd && *pc == '[')
    {
        const char* pcClose = static_cast<const char*>(std::memchr(pc, ']', size_t(pcEnd - pc)));
        if (!pcClose)
            return false;
        pOut->m_pcHost = pc + 1;
        pOut->m_uiHostLength = size_t(pcClose - pc - 1);
        pOut->m_bBracketed = true;
        pc = pcClose + 1;
        for (const char* pcHost = pOut->m_pcHost; pcHost < pcClose; ++pcHost)
        {
            if (!IsHostChar(*pcHost))
                return false;
        }
    }
    else
    {
        pOut->m_pcHost = pc;
        while (pc < pcEnd && *pc != ':')
        {
            if (!IsHostChar(*pc))
                return false;
            ++pc;
        }
        pOut->m_uiHostLength = size_t(pc - pOut->m_pcHost);
    }
    if (pOut->m_uiHostLength == 0)
        return false;
    if (pc == pcEnd)
        return true;
    if (*pc != ':')
        return false;
    ++pc;
    pOut->m_pcPort = pc;
    pOut->m_uiPortLength = size_t(pcEnd - pc);
    return IsPortText(pOut->m_pcPort, pOut->m_uiPortLength);
}

// Waits for a non-blocking connect to finish; true when it connected.
bool WaitForConnect(int iSocket, int32_t iTimeoutMs)
{
    // A fixed deadline, so that a poll interrupted by a signal resumes with the time left instead
    // of starting over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    for (;;)
    {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a negative value from poll, which would take it as waiting without limit.
        if (remaining.count() <= 0)
            return false;
        pollfd entry{iSocket, POLLOUT, 0};
        const int iReady = poll(&entry, 1, int(remaining.count()));
        if (iReady < 0 && errno == EINTR)
            continue;
        if (iReady <= 0)
            return false;
        // Becoming writable means only that the attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int iError = 0;
        socklen_t uiSize = sizeof(iError);
        return getsockopt(iSocket, SOL_SOCKET, SO_ERROR, &iError, &uiSize) == 0 && iError == 0;
    }
}

// A socket connected to the address within the connect timeout, blocking again and
// with read and write timeouts; -1 when it did not connect (nothing is left open).
int ConnectOne(const addrinfo* pAddress)
{
    // Non-blocking, so that connect returns at once and the wait follows our own timeout instead
    // of the system's.
    const int iSocket =
        socket(pAddress->ai_family, pAddress->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, pAddress->ai_protocol);
    if (iSocket < 0)
        return -1;
    bool bConnected = connect(iSocket, pAddress->ai_addr, pAddress->ai_addrlen) == 0;
    if (!bConnected && errno == EINPROGRESS)
        bConnected = WaitForConnect(iSocket, HttpSocket::GetConnectTimeout());
    // Back to blocking mode, as a non-blocking recv would return at once when no data is there and
    // the timeouts set below would have no effect.
    const int iFlags = fcntl(iSocket, F_GETFL);
    if (bConnected && (iFlags < 0 || fcntl(iSocket, F_SETFL, iFlags & ~O_NONBLOCK) < 0))
        bConnected = false;
    if (bConnected)
    {
        const int32_t iMs = HttpSocket::GetReceiveTimeout();
        timeval timeout{};
        // 2500 ms becomes 2 s and 500000 microseconds.
        timeout.tv_sec = iMs / 1000;
        timeout.tv_usec = (iMs % 1000) * 1000;
        bConnected = setsockopt(iSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0 &&
                     setsockopt(iSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) == 0;
    }
    if (!bConnected)
    {
        close(iSocket);
        return -1;
    }
    return iSocket;
}
}  // namespace

HttpSocket::HttpSocket()
{
    Init();
}

HttpSocket::~HttpSocket()
{
    Close();
}

void HttpSocket::Init()
{
    // Has to come first: it needs the descriptor and the flag that are cleared next.
    Close();
    m_iSocket = 0;
    m_bConnected = 0;
    m_acHost[0] = '\0';
    m_acPort[0] = '\0';
    m_acProxyHost[0] = '\0';
    m_acProxyPort[0] = '\0';
    SetError("No error");
    s_bInitialised.store(true);
}

void HttpSocket::ReadSystemProxy()
{
    const char* pcValue = std::getenv("http_proxy");
    // An unset or empty variable leaves the proxy fields as they were.
    if (!pcValue || !pcValue[0])
        return;
    // A value we cannot use means no proxy rather than a half-filled one.
    m_acProxyHost[0] = '\0';
    m_acProxyPort[0] = '\0';

    const char* pc = pcValue;
    if (strncasecmp(pc, "http://", 7) == 0)
        pc += 7;
    else if (std::strstr(pc, "://"))
        return;   // another scheme: this client speaks plain HTTP to its proxy only
    const size_t uiLength = std::strcspn(pc, "/?#");
    // Credentials are not sent; the proxy is the part behind them.
    const char* pcAt = nullptr;
    // Looks for the last '@', so one inside a password does no harm: "user:a@b@proxy:3128" gives
    // "proxy:3128".
    for (const char* pcScan = pc; pcScan < pc + uiLength; ++pcScan)
    {
        if (*pcScan == '@')
            pcAt = pcScan;
    }
    const char* pcAuthority = pcAt ? pcAt + 1 : pc;
    Authority authority;
    if (!SplitAuthority(pcAuthority, size_t(pc + uiLength - pcAuthority), &authority))
        return;
    const char* pcPort = authority.m_pcPort ? authority.m_pcPort : "80";
    const size_t uiPortLength = authority.m_pcPort ? authority.m_uiPortLength : 2;
    if (!CopyField(m_acProxyHost, sizeof(m_acProxyHost), authority.m_pcHost, authority.m_uiHostLength))
        return;
    // An empty proxy host is what switches the proxy off, so a port that does not fit takes the
    // host with it.
    if (!CopyField(m_acProxyPort, sizeof(m_acProxyPort), pcPort, uiPortLength))
        m_acProxyHost[0] = '\0';
}

// Connect uses the answer to choose the address and Send to form the request line, so host, port
// and proxy fields must stay unchanged between the two.
bool HttpSocket::IsProxyMode() const
{
    return m_acProxyHost[0] != '\0' && m_acPort[0] == '8' && m_acPort[1] == '0';
}

int HttpSocket::Connect(const char* pcHost, const char* pcPort)
{
    if (!s_bInitialised.load())
        return 0;
    Close();
    // Read again on each connect, so a changed variable takes effect with the next connection.
    ReadSystemProxy();
    m_acHost[0] = '\0';
    m_acPort[0] = '\0';
    // Null pointers end here as well, with the same error text.
    if (!pcHost || !pcPort || !CopyField(m_acHost, sizeof(m_acHost), pcHost, std::strlen(pcHost)) ||
        !CopyField(m_acPort, sizeof(m_acPort), pcPort, std::strlen(pcPort)))
    {
        m_acHost[0] = '\0';
        SetError("Host or port too long");
        return 0;
    }

    const bool bProxy = IsProxyMode();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    // With a proxy only the proxy's name is resolved here; the target's name travels in the
    // request.
    const int iResult =
        getaddrinfo(bProxy ? m_acProxyHost : m_acHost, bProxy ? m_acProxyPort : m_acPort, &hints, &pList);
    if (iResult != 0)
    {
        std::snprintf(m_acErrorText, sizeof(m_acErrorText), "getaddrinfo: %s\n", gai_strerror(iResult));
        return 0;
    }
    // The connect timeout applies to each address separately: three silent addresses at 1000 ms
    // can take three seconds.
    for (const addrinfo* pAddress = pList; pAddress; pAddress = pAddress->ai_next)
    {
        const int iSocket = ConnectOne(pAddress);
        if (iSocket >= 0)
        {
            freeaddrinfo(pList);
            m_iSocket = iSocket;
            m_bConnected = 1;
            return 1;
        }
    }
    freeaddrinfo(pList);
    return 0;
}

int HttpSocket::Send(const char* pcRequest)
{
    if (!m_bConnected || !pcRequest)
        return 0;
    std::string text(pcRequest);
    if (IsProxyMode() && text.size() > 4)
    {
        size_t uiPrefix = 0;
        if (text.compare(0, 3, "GET") == 0)
            uiPrefix = 4;
        else if (text.size() != 5 && text.compare(0, 4, "POST") == 0)
            uiPrefix = 5;
        if (uiPrefix)
            text = text.substr(0, uiPrefix) + "http://" + m_acHost + text.substr(uiPrefix);
    }
    size_t uiSent = 0;
    while (uiSent < text.size())
    {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that could end the process.
        const ssize_t iCount = send(m_iSocket, text.data() + uiSent, text.size() - uiSent, MSG_NOSIGNAL);
        if (iCount < 0 && errno == EINTR)
            continue;
        if (iCount <= 0)
        {
            FailConnection();
            return 0;
        }
        uiSent += size_t(iCount);
    }
    return 1;
}

// Returns 1 for a line ending in its newline, or for text cut short by the peer closing or
// failing. Returns 0 when nothing came or when the buffer filled up first; in the latter case the
// buffer still holds the text read. Reading byte by byte leaves everything behind the newline in
// the socket for the next call.
int HttpSocket::ReceiveLine(char* pcBuffer, int32_t iSize)
{
    if (!pcBuffer || iSize < 1)
        return 0;
    pcBuffer[0] = '\0';
    if (!m_bConnected)
        return 0;
    int32_t iCount = 0;
    while (iCount < iSize - 1)
    {
        char c = 0;
        const ssize_t iRead = recv(m_iSocket, &c, 1, 0);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead == 0)
        {
            pcBuffer[iCount] = '\0';
            return iCount > 0 ? 1 : 0;
        }
        // A receive timeout arrives here as well and closes the connection.
        if (iRead < 0)
        {
            FailConnection();
            pcBuffer[iCount] = '\0';
            return iCount > 0 ? 1 : 0;
        }
        pcBuffer[iCount++] = c;
        if (c == '\n')
        {
            pcBuffer[iCount] = '\0';
            return 1;
        }
    }
    pcBuffer[iCount] = '\0';
    return 0;
}

// Returns the number of bytes read, which may be fewer than asked for, 0 when the peer has closed,
// or -1 on bad arguments or failure.
int32_t HttpSocket::ReceiveBytes(void* pBuffer, int32_t iSize)
{
    if (!m_bConnected || !pBuffer || iSize < 1)
        return -1;
    for (;;)
    {
        const ssize_t iRead = recv(m_iSocket, pBuffer, size_t(iSize), 0);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead < 0)
        {
            FailConnection();
            return -1;
        }
        return int32_t(iRead);
    }
}

int HttpSocket::Close()
{
    if (!s_bInitialised.load() || !m_bConnected)
        return 0;
    shutdown(m_iSocket, SHUT_RDWR);
    const int iResult = close(m_iSocket);
    // Cleared even if close reported an error, so the same descriptor is not closed twice. A
    // further Close returns 0.
    m_bConnected = 0;
    return iResult;
}

void HttpSocket::FailConnection()
{
    Close();
    SetError("Socket closed by host");
}

void HttpSocket::SetError(const char* pcText)
{
    // The text goes in as an argument, so a percent sign in it is not taken as a format; longer
    // text is cut to the field.
    std::snprintf(m_acErrorText, sizeof(m_acErrorText), "%s", pcText);
}

void HttpSocket::SetTimeouts(int32_t iConnectMs, int32_t iReceiveMs)
{
    // At least 1 ms, because a zero SO_RCVTIMEO means waiting without limit, while a zero connect
    // timeout would give up at once.
    s_iConnectTimeoutMs.store(iConnectMs < 1 ? 1 : iConnectMs);
    s_iReceiveTimeoutMs.store(iReceiveMs < 1 ? 1 : iReceiveMs);
}

int32_t HttpSocket::GetConnectTimeout()
{
    return s_iConnectTimeoutMs.load();
}

int32_t HttpSocket::GetReceiveTimeout()
{
    return s_iReceiveTimeoutMs.load();
}

// --- Whole-resource fetch --------------------------------------------------------------

namespace
{
constexpr size_t kMaxBody = size_t(1) << 20;    // bytes
constexpr size_t kMaxHeaderLine = 8192;         // characters
constexpr int kMaxHeaderLines = 100;

using SteadyClock = std::chrono::steady_clock;

// One exchange of FetchUrlText: the socket and the time it must be over by.
struct Exchange
{
    HttpSocket m_Socket;
    SteadyClock::time_point m_Deadline;

    // Checked between reads, so a blocked read can still run past the deadline until its own
    // timeout ends it.
    bool IsLate() const { return SteadyClock::now() > m_Deadline; }

    // One line without its CR LF. False when the line is longer than the limit,
    // the peer closes or fails before its newline, or time is up.
    bool ReadLine(std::string* pLine)
    {
        pLine->clear();
        // One character per call, so a server that trickles a line is caught by
        // the deadline after each byte rather than after a whole buffer.
        char acPiece[2];
        for (;;)
        {
            // The two-byte buffer holds one character. An ordinary one fills it, giving 0 with
            // length 1, and the loop goes on; a newline gives 1. A closed peer gives 0 with length
            // 0, which the last test turns into failure, as it does a zero byte.
            const int iWhole = m_Socket.ReceiveLine(acPiece, int32_t(sizeof(acPiece)));
            const size_t uiLength = std::strlen(acPiece);
            pLine->append(acPiece, uiLength);
            if (pLine->size() > kMaxHeaderLine || IsLate())
                return false;
            if (iWhole)
            {
                if (uiLength == 0 || acPiece[uiLength - 1] != '\n')
                    return false;
                pLine->pop_back();
                // The CR is optional, so lines ending in a bare LF are accepted too.
                if (!pLine->empty() && pLine->back() == '\r')
                    pLine->pop_back();
                return true;
            }
            if (uiLength != sizeof(acPiece) - 1)
                return false;
        }
    }

    // Exactly uiCount bytes appended to the body; false when the peer stops early.
    bool ReadExactly(std::string* pBody, size_t uiCount)
    {
        char acBlock[4096];
        while (uiCount > 0)
        {
            // Asks for no more than is still missing, so bytes behind the counted part stay in the
            // socket.
            const int32_t iWant = int32_t(uiCount < sizeof(acBlock) ? uiCount : sizeof(acBlock));
            const int32_t iRead = m_Socket.ReceiveBytes(acBlock, iWant);
            if (iRead <= 0 || IsLate())
                return false;
            pBody->append(acBlock, size_t(iRead));
            uiCount -= size_t(iRead);
        }
        return true;
    }

    // Everything until the peer closes; false on an error, time up or too much.
    bool ReadToClose(std::string* pBody)
    {
        char acBlock[4096];
        for (;;)
        {
            const int32_t iRead = m_Socket.ReceiveBytes(acBlock, int32_t(sizeof(acBlock)));
            // Tested before the deadline, so a body whose end arrives late still counts as
            // complete.
            if (iRead == 0)
                return true;
            if (iRead < 0 || IsLate())
                return false;
            pBody->append(acBlock, size_t(iRead));
            if (pBody->size() > kMaxBody)
                return false;
        }
    }

    // Each round reads a size line in hexadecimal, that many bytes, and the empty line behind
    // them; size 0 ends the body. "1A;x" is 1 * 16 + 10 = 26 bytes, with the extension after the
    // semicolon ignored.
    bool ReadChunked(std::string* pBody)
    {
        std::string line;
        for (;;)
        {
            if (!ReadLine(&line))
                return false;
            size_t uiSize = 0;
            size_t uiDigits = 0;
            size_t i = 0;
            for (; i < line.size(); ++i)
            {
                const char c = line[i];
                const int iDigit = (c >= '0' && c <= '9')   ? c - '0'
                                   : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                   : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                            : -1;
                if (iDigit < 0)
                    break;
                // Eight digits reach at most 0xFFFFFFFF, which fits even a 32-bit size_t. Leading
                // zeros count towards the eight.
                if (++uiDigits > 8)
                    return false;
                uiSize = uiSize * 16 + size_t(iDigit);
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (uiDigits == 0 || (i < line.size() && line[i] != ';'))
                return false;
            if (uiSize == 0)
                break;
            // Compares with the room left instead of adding, which could overflow. The body stays
            // within kMaxBody, so the subtraction cannot wrap.
            if (uiSize > kMaxBody - pBody->size())
                return false;
            if (!ReadExactly(pBody, uiSize) || !ReadLine(&line) || !line.empty())
                return false;
        }
        // Trailer fields up to the empty line; the body is complete already.
        for (int iLines = 0; iLines < kMaxHeaderLines; ++iLines)
        {
            // A failed read also ends the trailer successfully; only a run of kMaxHeaderLines
            // non-empty lines is refused.
            if (!ReadLine(&line) || line.empty())
                return true;
        }
        return false;
    }
};

bool StartsWithNoCase(const std::string& text, const char* pcPrefix)
{
    return strncasecmp(text.c_str(), pcPrefix, std::strlen(pcPrefix)) == 0;
}

std::string TrimmedValue(const std::string& line, size_t uiColon)
{
    size_t uiBegin = uiColon + 1;
    size_t uiEnd = line.size();
    while (uiBegin < uiEnd && (line[uiBegin] == ' ' || line[uiBegin] == '\t'))
        ++uiBegin;
    while (uiEnd > uiBegin && (line[uiEnd - 1] == ' ' || line[uiEnd - 1] == '\t'))
        --uiEnd;
    return line.substr(uiBegin, uiEnd - uiBegin);
}

// "HTTP/1.x 200" followed by a blank or the end.
bool IsOkStatusLine(const std::string& line)
{
    // The length test comes first so that the fixed positions exist. "HTTP/1.1 200" passes without
    // a reason text, while "HTTP/1.1 2000" fails on its thirteenth character.
    return line.size() >= 12 && line.compare(0, 7, "HTTP/1.") == 0 && line[7] >= '0' && line[7] <= '9' &&
           line[8] == ' ' && line.compare(9, 3, "200") == 0 && (line.size() == 12 || line[12] == ' ');
}

// Splits "http://authority/path" into what the request needs; false for any
// other form, credentials, or a path that would break the request line.
bool ParseUrl(const char* pcUrl, std::string* pHost, std::string* pPort, std::string* pHostHeader,
              std::string* pPath)
{
    if (!pcUrl || strncasecmp(pcUrl, "http://", 7) != 0)
        return false;
    const char* pc = pcUrl + 7;
    const size_t uiLength = std::strcspn(pc, "/?#");
    Authority authority;
    if (!SplitAuthority(pc, uiLength, &authority))
        return false;
    pHost->assign(authority.m_pcHost, authority.m_uiHostLength);
    pPort->assign(authority.m_pcPort ? std::string(authority.m_pcPort, authority.m_uiPortLength) : "80");
    // The header keeps brackets and port as written, while the host loses them for the name
    // lookup: "[::1]:8080" connects to "::1".
    pHostHeader->assign(pc, uiLength);
    const char* pcPath = pc + uiLength;
    const size_t uiPathLength = std::strcspn(pcPath, "#");
    pPath->assign(pcPath, uiPathLength);
    if (pPath->empty() || (*pPath)[0] != '/')
        pPath->insert(0, "/");
    for (const char c : *pPath)
    {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}
}  // namespace

// Returns the body as a terminated text from malloc, which the caller must free, or null on any
// failure. A status other than 200, redirects included, is a failure. Zero bytes inside the body
// are copied, so string functions would stop at them.
char* FetchUrlText(const char* pcUrl)
{
    std::string host;
    std::string port;
    std::string hostHeader;
    std::string path;
    if (!ParseUrl(pcUrl, &host, &port, &hostHeader, &path))
        return nullptr;

    Exchange exchange;
    if (!exchange.m_Socket.Connect(host.c_str(), port.c_str()))
        return nullptr;
    // Starts after connecting, so connect time does not count. A receive timeout of 1000 ms allows
    // 3000 ms for the exchange.
    exchange.m_Deadline = SteadyClock::now() + std::chrono::milliseconds(3 * int64_t(HttpSocket::GetReceiveTimeout()));
    // "Connection: close" makes the server end the connection after its answer, which is how
    // ReadToClose finds the end of a body without a length.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader +
                                "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (!exchange.m_Socket.Send(request.c_str()))
        return nullptr;

    std::string line;
    if (!exchange.ReadLine(&line) || !IsOkStatusLine(line))
        return nullptr;
    bool bChunked = false;
    bool bHasLength = false;
    size_t uiLength = 0;
    for (int iLines = 0;; ++iLines)
    {
        if (iLines >= kMaxHeaderLines || !exchange.ReadLine(&line))
            return nullptr;
        if (line.empty())
            break;
        const size_t uiColon = line.find(':');
        if (uiColon == std::string::npos)
            return nullptr;
        const std::string value = TrimmedValue(line, uiColon);
        // The name has 17 letters, so a colon at index 17 turns the prefix test into an exact
        // match; 14 does the same for "Content-Length".
        if (uiColon == 17 && StartsWithNoCase(line, "Transfer-Encoding"))
        {
            // The last coding listed decides: "gzip, chunked" yields "chunked".
            const size_t uiLast = value.find_last_of(", \t");
            const std::string last = uiLast == std::string::npos ? value : value.substr(uiLast + 1);
            bChunked = strcasecmp(last.c_str(), "chunked") == 0;
        }
        else if (uiColon == 14 && StartsWithNoCase(line, "Content-Length"))
        {
            // Nine digits at most keep strtoul from overflowing; signs and blanks inside the value
            // are refused.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                return nullptr;
            const size_t uiValue = size_t(std::strtoul(value.c_str(), nullptr, 10));
            // A repeated length is accepted if it agrees with the first.
            if (uiValue > kMaxBody || (bHasLength && uiValue != uiLength))
                return nullptr;
            bHasLength = true;
            uiLength = uiValue;
        }
    }

    std::string body;
    // Chunked coding takes precedence over a length, as HTTP/1.1 requires.
    const bool bRead = bChunked     ? exchange.ReadChunked(&body)
                       : bHasLength ? exchange.ReadExactly(&body, uiLength)
                                    : exchange.ReadToClose(&body);
    exchange.m_Socket.Close();
    if (!bRead)
        return nullptr;
    // The extra byte is for the terminator, so an empty body returns an empty text and not null.
    char* pcText = static_cast<char*>(std::malloc(body.size() + 1));
    if (!pcText)
        return nullptr;
    std::memcpy(pcText, body.data(), body.size());
    pcText[body.size()] = '\0';
    return pcText;
}
