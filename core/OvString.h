#pragma once
// OvString: the engine's text type. One pointer to the characters of a heap block
// that carries a 12-byte header in front of them (reference count, length,
// capacity). Copies share the block; the first write to a shared block makes it
// private (copy on write). A null pointer is the empty string.
//
// Ownership: each OvString holds one reference on its block; the last release
// frees it. Character pointers handed out stay valid until the string is next
// changed, assigned or released.
// Threads: block reference counts change atomically, so copies of one text may
// live on different threads; a single OvString object is used by one thread at
// a time.
// Errors: bad input (null texts, null formats) is taken as the empty text;
// programmer errors (an index or length beyond the block) fail an assertion.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class OvStringArray;

#if defined(__GNUC__)
#define OV_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define OV_PRINTF_FORMAT(fmt, first)
#endif

// The header stored just in front of the characters.
struct OvStringHeader
{
    int32_t m_iRefCount;     // strings sharing the block
    uint32_t m_uiLength;     // characters in use, terminator not counted
    uint32_t m_uiCapacity;   // characters allocated, terminator included
};
static_assert(sizeof(OvStringHeader) == 12, "the string header is 12 bytes");

class OvString
{
public:
    OvString() noexcept : m_pc(nullptr) {}
    OvString(const char* pcText) : m_pc(nullptr) { InitFromCString(pcText); }
    OvString(const char* pcText, uint32_t uiMaxChars) : m_pc(nullptr) { InitFromCStringN(pcText, uiMaxChars); }
    OvString(const OvString& other) noexcept;
    OvString(OvString&& other) noexcept : m_pc(other.m_pc) { other.m_pc = nullptr; }
    ~OvString() { Release(); }

    OvString& operator=(const OvString& other) { Assign(other); return *this; }
    OvString& operator=(OvString&& other) noexcept;
    OvString& operator=(const char* pcText) { AssignCString(pcText); return *this; }

    // Construction and assignment. On a string that already holds a block the
    // Init forms release it first, so they equal AssignCString.
    void InitFromCString(const char* pcText);
    void InitFromCStringN(const char* pcText, uint32_t uiMaxChars);
    void Assign(const OvString& other);
    void AssignCString(const char* pcText);
    void Release();
    void Empty() { Release(); }
    // Adds a reference to the block without a new owner; the caller balances it.
    // Returns the new count, 0 for the null string.
    int32_t AddRef();

    // Queries.
    uint32_t GetLength() const;
    uint32_t GetCapacity() const;   // 0 for the null string; block size is capacity + 12
    int32_t GetRefCount() const;    // 0 for the null string
    bool IsEmpty() const { return GetLength() == 0; }
    bool IsNull() const { return m_pc == nullptr; }
    // The characters, or the module's empty text for the null string.
    const char* GetCString() const { return m_pc ? m_pc : GetEmptyText(); }
    // The characters, or null for the null string.
    const char* GetChars() const { return m_pc; }
    char operator[](uint32_t uiIndex) const;

    bool IsEqual(const OvString& other) const;
    bool IsNotEqual(const OvString& other) const { return !IsEqual(other); }
    bool IsEqualCString(const char* pcText) const;
    bool IsNotEqualCString(const char* pcText) const;
    // Three-way comparisons answering -1, 0 or 1; bytes compare as signed 8-bit.
    int Compare(const OvString& other) const;
    int CompareNoCase(const OvString& other) const;

    bool operator==(const OvString& other) const { return IsEqual(other); }
    bool operator!=(const OvString& other) const { return !IsEqual(other); }

    // Changing the text; each makes a shared block private first.
    char* MakeUnique();
    // Sets the length to n, reallocating only when the block is shared or too
    // small (blocks grow to 32, 64, 128, 256, 512 bytes, then exact sizes).
    // Characters beyond the old length are left for the caller to fill.
    void SetLength(uint32_t n);
    char* GetBuffer(uint32_t n);
    void ReleaseBuffer(uint32_t n);
    void MakeUpper();
    void MakeLower();
    void AppendChar(char c);
    void AppendCString(const char* pcText);
    void Append(const OvString& other);
    void AppendInt(int32_t iValue);
    void AppendIntValue(int32_t iValue) { AppendInt(iValue); }
    void AppendFloat(float fValue);

    // printf-style formatting that replaces the text; returns the C library's
    // result (characters written, negative on an encoding error).
    int FormatV(const char* pcFormat, va_list args);
    int Format(const char* pcFormat, ...) OV_PRINTF_FORMAT(2, 3);
    int Printf(const char* pcFormat, ...) OV_PRINTF_FORMAT(2, 3);
    // The first-pass size estimate FormatV sizes its buffer from (without the
    // terminator). The text may come out longer; FormatV then grows the buffer.
    static size_t EstimateFormatLength(const char* pcFormat, va_list args);

    // New strings from two parts.
    static OvString Concat(const OvString& a, const OvString& b);
    static OvString ConcatCString(const OvString& a, const char* pcText);

    // Appends the tokens of this string to the array; returns how many were
    // appended. With keepEmpty, each delimiter directly following another yields
    // an empty string (leading and trailing delimiters yield none).
    int Split(OvStringArray& array, const char* pcDelimiters, bool bKeepEmpty) const;

    // The module's one static empty C text, used for the text of a null string.
    static const char* GetEmptyText();

private:
    OvStringHeader* GetHeader() const;

    char* m_pc;   // characters of the block, or null
};

static_assert(sizeof(OvString) == sizeof(char*), "an OvString is a single pointer");

// A new string from a C text (null when the text is null) with b appended.
OvString ConcatCStringString(const char* pcText, const OvString& b);
