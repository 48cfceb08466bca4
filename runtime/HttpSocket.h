#pragma once
// HttpSocket: a minimal HTTP client over one TCP stream socket, made for one
// exchange: Connect, Send one request text, read the reply line by line with
// ReceiveLine, Close. The progress report posts with it, and FetchUrlText (below)
// fetches a whole resource with it.
//
// Proxy: Connect reads the `http_proxy` variable ("http://host:port/"); unset or
// empty means no proxy. A connection whose port text begins with "80" ("80",
// "8080") then goes to the proxy instead, and Send rewrites a GET or POST request
// line into the absolute form "GET http://host/path ..." that a proxy expects.
// Other ports connect directly.
//
// Timeouts: connects and each socket read or write give up after the timeouts of
// SetTimeouts (5 seconds each by default), so a dead or silent server never
// hangs the caller; a timeout counts as a failure.
//
// Ownership: the caller owns the object; the socket belongs to it from a
// successful Connect until Close, an error that closes it, or destruction.
// Thread: one thread at a time per object. SetTimeouts may be called from any
// thread and applies to later connects.
// Errors: operations answer 0 on failure and leave a short text in
// GetErrorText ("getaddrinfo: %s\n", "Socket closed by host", ...). Signals are
// never raised by a peer that goes away.
#include <cstddef>
#include <cstdint>

// Field sizes, terminator included.
inline constexpr size_t OV_HTTP_HOST_SIZE = 64;
inline constexpr size_t OV_HTTP_PORT_SIZE = 6;
inline constexpr size_t OV_HTTP_ERROR_SIZE = 64;

// Default connect and per-read/write timeouts, in milliseconds.
inline constexpr int32_t OV_HTTP_DEFAULT_TIMEOUT_MS = 5000;

class HttpSocket
{
public:
    // Calls Init.
    HttpSocket();
    // Closes a connection that is still open.
    ~HttpSocket();
    HttpSocket(const HttpSocket&) = delete;
    HttpSocket& operator=(const HttpSocket&) = delete;

    // Closes an open connection, then: socket 0, not connected, empty host, port
    // and proxy fields, "No error"; sets the global initialised flag.
    void Init();
    // Reads `http_proxy` into the proxy fields. Unset or empty changes nothing;
    // a value that is not "[http://]host[:port][/...]" with a host that fits the
    // field and a port of 1 to 65535 (80 when none is given) clears them.
    void ReadSystemProxy();
    // Resolves (any address family) and connects to the host and port, or to the
    // proxy in proxy mode. Answers 1 when connected, else 0. A host or port text
    // that does not fit its field is refused rather than cut. An open connection
    // is closed first.
    int Connect(const char* pcHost, const char* pcPort);
    // Sends the whole request text (rewritten in proxy mode); 1 when all of it
    // went out, else 0 (the connection is then closed).
    int Send(const char* pcRequest);
    // Reads one line, newline included, into the buffer of iSize characters and
    // terminates it. 1 for a whole line, or for a last piece of text before the
    // peer closed or an error; 0 when nothing was read, or when iSize - 1
    // characters came without a newline (the buffer then holds them).
    int ReceiveLine(char* pcBuffer, int32_t iSize);
    // Reads up to iSize bytes of whatever has arrived (at least one, waiting up
    // to the read timeout). Answers the count, 0 when the peer closed, -1 on an
    // error or timeout (the connection is then closed).
    int32_t ReceiveBytes(void* pBuffer, int32_t iSize);
    // Shuts the connection down and closes it: the close result, or 0 when there
    // was nothing to close.
    int Close();

    bool IsConnected() const { return m_bConnected != 0; }
    // In proxy mode: a proxy host is set and the port text begins with "80".
    bool IsProxyMode() const;
    const char* GetErrorText() const { return m_acErrorText; }
    const char* GetHost() const { return m_acHost; }
    const char* GetPort() const { return m_acPort; }
    const char* GetProxyHost() const { return m_acProxyHost; }
    const char* GetProxyPort() const { return m_acProxyPort; }

    // The connect timeout and the timeout of each socket read and write, in
    // milliseconds (values below 1 are taken as 1). For every HttpSocket.
    static void SetTimeouts(int32_t iConnectMs, int32_t iReceiveMs);
    static int32_t GetConnectTimeout();
    static int32_t GetReceiveTimeout();

    // --- Fields, in the engine's order -------------------------------------------
    int32_t m_iSocket = 0;                            // descriptor while connected
    uint8_t m_bConnected = 0;
    char m_acHost[OV_HTTP_HOST_SIZE] = {};            // host asked for by Connect
    char m_acPort[OV_HTTP_PORT_SIZE] = {};            // port text asked for by Connect
    char m_acProxyHost[OV_HTTP_HOST_SIZE] = {};       // empty: no proxy
    char m_acProxyPort[OV_HTTP_PORT_SIZE] = {};       // decimal text
    char m_acErrorText[OV_HTTP_ERROR_SIZE] = {};      // the last error

private:
    // Closes the connection after a failed send or read and records why.
    void FailConnection();
    void SetError(const char* pcText);
};

// Fetches the whole resource at an "http://host[:port][/path]" address with one
// GET through HttpSocket (honouring the proxy), following no redirect. Answers the
// body as a new text on the C heap (the body's bytes and a NUL; a single NUL for
// an empty body) which the caller frees with free(), or null on any failure: a bad
// address, no connection, a status other than 200, a malformed or cut reply, a
// body over 1 MiB, or a server that takes longer than three read timeouts in all.
char* FetchUrlText(const char* pcUrl);
