/*
 * Builds, shares, compares, formats and splits reference-counted text. AllocateBlock starts a
 * block's count at 1 and DropReference frees the block when the count runs out. Code that changes
 * text goes through SetLength or MakeUnique first, which leave the string with a block nobody else
 * shares, then writes characters or the header's length; ReleaseBuffer relies on an earlier
 * GetBuffer for this. Where the source text may lie in the string's own block, a local named keep
 * holds the old block until the work is done. Formatting estimates a size, writes, and writes
 * again if the block was too short.
 */
#include "core/OvString.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>

#include "core/OvStringArray.h"

// Does not depend on NDEBUG, so the checks stay active in every build.
#define OV_STRING_ASSERT(expr) \
    ((expr) ? (void)0 : OvStringAssertFailed(__FILE__, __LINE__, #expr))

namespace
{
[[noreturn]] void OvStringAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}

// The address matters as well as the content: IsEqualCString recognises this array by pointer.
const char s_acEmptyText[1] = {0};

constexpr size_t kHeaderSize = sizeof(OvStringHeader);
// Lengths stay well inside 32 bits so capacity + header never wraps.
constexpr uint32_t kMaxLength = 0xFFFFFF00u;
// Split copies each token through a work buffer of this many bytes.
constexpr size_t kSplitTokenBuffer = 65535;

// Valid only for the non-null character pointer that AllocateBlock returned, not for a pointer
// further into the text.
inline OvStringHeader* HeaderOf(char* pc)
{
    return reinterpret_cast<OvStringHeader*>(pc - kHeaderSize);
}

// The count is a plain int32_t in the header, so once a block can be shared, each access to it has
// to go through this atomic view.
inline std::atomic_ref<int32_t> RefCountOf(OvStringHeader* pHeader)
{
    return std::atomic_ref<int32_t>(pHeader->m_iRefCount);
}

// Block size for a string that grows to n characters: small blocks round up to a
// power of two so strings growing a character at a time reallocate rarely.
size_t GrowBlockSize(uint32_t n)
{
    // The sum covers header, text and terminator. For n = 18 it is 31 and gives a 32-byte block;
    // for n = 19 it is 32 and already moves up to 64. From 512 bytes on the size is exact, so a
    // long text reallocates on every appended character.
    const size_t needed = kHeaderSize + size_t(n) + 1;
    if (needed < 32) return 32;
    if (needed < 64) return 64;
    if (needed < 128) return 128;
    if (needed < 256) return 256;
    if (needed < 512) return 512;
    return needed;
}

// Allocates a block with count 1; returns its characters. Contents unset.
char* AllocateBlock(size_t blockSize, uint32_t uiLength)
{
    // The upper bound keeps the capacity, which counts the terminator too, within the 32-bit
    // header field.
    OV_STRING_ASSERT(blockSize > kHeaderSize && blockSize - kHeaderSize <= size_t(kMaxLength) + 1);
    auto* pHeader = static_cast<OvStringHeader*>(std::malloc(blockSize));
    OV_STRING_ASSERT(pHeader != nullptr);
    pHeader->m_iRefCount = 1;
    pHeader->m_uiLength = uiLength;
    pHeader->m_uiCapacity = uint32_t(blockSize - kHeaderSize);
    return reinterpret_cast<char*>(pHeader) + kHeaderSize;
}

// Leaves no spare room: the capacity is length + 1, so the first append to such a string moves it
// to a block sized by GrowBlockSize.
char* NewExactBlock(const char* pcText, uint32_t uiLength)
{
    char* pc = AllocateBlock(kHeaderSize + size_t(uiLength) + 1, uiLength);
    std::memcpy(pc, pcText, uiLength);
    pc[uiLength] = 0;
    return pc;
}

void DropReference(char* pc)
{
    OvStringHeader* pHeader = HeaderOf(pc);
    // Release order publishes this owner's accesses to the block, and acquire order lets the last
    // owner see them all before it frees the memory.
    const int32_t iBefore = RefCountOf(pHeader).fetch_sub(1, std::memory_order_acq_rel);
    OV_STRING_ASSERT(iBefore > 0);
    if (iBefore == 1)
        std::free(pHeader);
}

// Takes size_t so that callers can add lengths at full width and have the sum checked before it is
// narrowed to 32 bits.
uint32_t CheckedLength(size_t length)
{
    OV_STRING_ASSERT(length <= kMaxLength);
    return uint32_t(length);
}

inline bool PointsInto(const void* p, const char* pcBlock)
{
    if (!p || !pcBlock) return false;
    const OvStringHeader* pHeader = HeaderOf(const_cast<char*>(pcBlock));
    // The pointers may belong to unrelated objects, where a plain < has no specified result;
    // std::less gives a total order.
    const std::less_equal<const void*> le;
    const std::less<const void*> lt;
    return le(pHeader, p) && lt(p, pcBlock + pHeader->m_uiCapacity);
}

// Plain char is signed on some platforms and unsigned on others. Fixing the sign keeps the sort
// order the same everywhere: byte 0xE9 becomes -23 and sorts before 'A'.
inline int SignedByte(char c) { return static_cast<signed char>(c); }

inline int LowerAscii(char c)
{
    const int i = SignedByte(c);
    return (i >= 'A' && i <= 'Z') ? i + ('a' - 'A') : i;
}

// Callers have already ruled out equality; equal values would answer 1.
inline int ThreeWay(int a, int b) { return a < b ? -1 : 1; }

constexpr uint32_t kChunk = sizeof(uint64_t);

// Skips whole 8-byte chunks that are equal; returns the start of the first chunk
// that differs (or of the short tail), the place to go on byte by byte.
inline uint32_t FirstDifferingChunk(const char* pcA, const char* pcB, uint32_t i, uint32_t uiEnd)
{
    for (; uiEnd - i >= kChunk; i += kChunk)
    {
        // memcpy reads the chunks without requiring 8-byte alignment, which text 12 bytes into a
        // block need not have.
        uint64_t a, b;
        std::memcpy(&a, pcA + i, kChunk);
        std::memcpy(&b, pcB + i, kChunk);
        if (a != b)
            break;
    }
    return i;
}

// Walks a printf format and adds up a size estimate, consuming the arguments as
// the conversions do. Reports whether a text argument lies inside pcBlock, so
// FormatV can keep that block alive while it writes.
size_t EstimateFormat(const char* pcFormat, va_list args, const char* pcBlock, bool* pbAliases)
{
    size_t total = 0;
    const char* p = pcFormat;
    while (*p)
    {
        if (*p != '%')
        {
            ++total;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%')
        {
            ++total;
            ++p;
            continue;
        }

        // Flags.
        for (;; ++p)
        {
            if (*p == '#')
                total += 2;
            else if (*p != '-' && *p != '+' && *p != '0' && *p != ' ')
                break;
        }

        size_t width = 0;
        if (*p == '*')
        {
            const int i = va_arg(args, int);
            // Negated in 64 bits because the most negative int has no positive int counterpart. A
            // negative width means left alignment with the same size.
            width = i < 0 ? size_t(-int64_t(i)) : size_t(i);
            ++p;
        }
        else
        {
            while (*p >= '0' && *p <= '9')
                width = width * 10 + size_t(*p++ - '0');
        }

        bool bHasPrecision = false;
        size_t precision = 0;
        if (*p == '.')
        {
            ++p;
            bHasPrecision = true;
            if (*p == '*')
            {
                const int i = va_arg(args, int);
                if (i < 0)
                    bHasPrecision = false;   // a negative precision counts as none
                else
                    precision = size_t(i);
                ++p;
            }
            else
            {
                while (*p >= '0' && *p <= '9')
                    precision = precision * 10 + size_t(*p++ - '0');
            }
        }

        // Size modifiers; remembered so each argument is read at its own width.
        int iLongs = 0;
        bool bLongDouble = false, bIntMax = false, bSize = false, bPtrDiff = false;
        for (;; ++p)
        {
            // 'h' needs no flag, as short and char arguments are promoted to int when passed.
            if (*p == 'l') ++iLongs;
            else if (*p == 'L' || *p == 'q') { bLongDouble = true; iLongs = 2; }
            else if (*p == 'j') bIntMax = true;
            else if (*p == 'z') bSize = true;
            else if (*p == 't') bPtrDiff = true;
            else if (*p != 'h') break;
        }

        const char conversion = *p;
        // The format ended inside a conversion, so stop before stepping over the terminator.
        if (conversion == 0)
            break;
        ++p;

        size_t amount = 0;
        switch (conversion)
        {
        case 's':
        case 'S':
        {
            size_t length;
            if (conversion == 'S' || iLongs > 0)
            {
                const wchar_t* pw = va_arg(args, const wchar_t*);
                length = pw ? std::wcslen(pw) : 6;
            }
            else
            {
                const char* pc = va_arg(args, const char*);
                length = pc ? std::strlen(pc) : 6;   // the C library prints "(null)"
                if (pbAliases && PointsInto(pc, pcBlock))
                    *pbAliases = true;
            }
            amount = length < 1 ? 1 : length;
            if (amount < width) amount = width;
            // The cap comes after the width, so "%200.3s" counts as 3 although it prints 200
            // characters; FormatV makes up the difference with its second pass.
            if (bHasPrecision && amount > precision) amount = precision;
            break;
        }
        case 'c':
        case 'C':
            (void)va_arg(args, int);
            amount = 2;
            if (amount < width) amount = width;
            if (bHasPrecision && amount > precision) amount = precision;
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            if (conversion == 'p') (void)va_arg(args, void*);
            else if (bIntMax) (void)va_arg(args, intmax_t);
            else if (bSize) (void)va_arg(args, size_t);
            else if (bPtrDiff) (void)va_arg(args, ptrdiff_t);
            else if (iLongs >= 2) (void)va_arg(args, long long);
            else if (iLongs == 1) (void)va_arg(args, long);
            else (void)va_arg(args, int);
            // Width and precision can both add digits or padding; the floor of 32 covers ordinary
            // numbers that state neither.
            amount = width + precision;
            if (amount < 32) amount = 32;
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (bLongDouble) (void)va_arg(args, long double);
            else (void)va_arg(args, double);
            amount = width + precision;
            if (amount < 128) amount = 128;
            break;
        // Prints nothing, but its pointer argument still has to be consumed.
        case 'n':
            (void)va_arg(args, void*);
            break;
        default:
            break;
        }
        total += amount;
    }
    return total;
}
} // namespace

const char* OvString::GetEmptyText()
{
    return s_acEmptyText;
}

OvStringHeader* OvString::GetHeader() const
{
    return m_pc ? HeaderOf(m_pc) : nullptr;
}

// Relaxed order is enough for adding a reference, because other already keeps the block alive.
OvString::OvString(const OvString& other) noexcept : m_pc(other.m_pc)
{
    if (m_pc)
        RefCountOf(HeaderOf(m_pc)).fetch_add(1, std::memory_order_relaxed);
}

// Without the self check, Release would clear the pointer about to be taken. If both strings share
// a block, other's own reference keeps it alive through Release.
OvString& OvString::operator=(OvString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_pc = other.m_pc;
        other.m_pc = nullptr;
    }
    return *this;
}

// A null text gives the null string, while an empty text gets a real block of length 0, so IsEmpty
// holds for both and IsNull only for the first. Release reads m_pc, so constructors must set it to
// null beforehand.
void OvString::InitFromCString(const char* pcText)
{
    char* pcNew = pcText ? NewExactBlock(pcText, CheckedLength(std::strlen(pcText))) : nullptr;
    Release();
    m_pc = pcNew;
}

void OvString::InitFromCStringN(const char* pcText, uint32_t uiMaxChars)
{
    // strnlen stops at uiMaxChars, so the text needs no terminator within that range; an earlier 0
    // byte ends it sooner.
    char* pcNew = pcText ? NewExactBlock(pcText, CheckedLength(strnlen(pcText, uiMaxChars))) : nullptr;
    Release();
    m_pc = pcNew;
}

void OvString::Assign(const OvString& other)
{
    if (this == &other)
        return;
    // Take the new reference before dropping the old, in case both share a block.
    char* pcNew = other.m_pc;
    if (pcNew)
        RefCountOf(HeaderOf(pcNew)).fetch_add(1, std::memory_order_relaxed);
    Release();
    m_pc = pcNew;
}

void OvString::AssignCString(const char* pcText)
{
    // The new block is built before the old is released: the text may be our own.
    InitFromCString(pcText);
}

void OvString::Release()
{
    if (m_pc)
    {
        DropReference(m_pc);
        m_pc = nullptr;
    }
}

// The extra reference makes the block count as shared: a later change to this string copies the
// text and leaves that reference on the old block.
int32_t OvString::AddRef()
{
    if (!m_pc)
        return 0;
    return RefCountOf(HeaderOf(m_pc)).fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t OvString::GetLength() const
{
    return m_pc ? HeaderOf(m_pc)->m_uiLength : 0;
}

uint32_t OvString::GetCapacity() const
{
    return m_pc ? HeaderOf(m_pc)->m_uiCapacity : 0;
}

int32_t OvString::GetRefCount() const
{
    // A snapshot: other threads holding copies may change the count right after the load.
    return m_pc ? RefCountOf(HeaderOf(m_pc)).load(std::memory_order_relaxed) : 0;
}

char OvString::operator[](uint32_t uiIndex) const
{
    // The index may equal the length, which reads the terminator; on the null string, index 0
    // reads the static empty text.
    OV_STRING_ASSERT(uiIndex <= GetLength());
    return GetCString()[uiIndex];
}

bool OvString::IsEqual(const OvString& other) const
{
    if (m_pc == other.m_pc)
        return true;
    const uint32_t uiLength = GetLength();
    if (uiLength != other.GetLength())
        return false;
    // Length 0 is tested first because either pointer may be null here: the null string equals an
    // empty block. memcmp also compares text behind embedded 0 bytes.
    return uiLength == 0 || std::memcmp(m_pc, other.m_pc, uiLength) == 0;
}

bool OvString::IsEqualCString(const char* pcText) const
{
    // GetCString returns this very address for a null string, so the pointer test lets a null
    // string equal the text of another null string.
    if (pcText == s_acEmptyText)
        return !m_pc || std::strcmp(m_pc, pcText) == 0;
    if (!pcText || !m_pc)
        return false;
    return std::strcmp(m_pc, pcText) == 0;
}

bool OvString::IsNotEqualCString(const char* pcText) const
{
    if (!m_pc || !pcText)
        return true;
    return std::strcmp(m_pc, pcText) != 0;
}

int OvString::Compare(const OvString& other) const
{
    if (m_pc == other.m_pc)
        return 0;
    const uint32_t uiThis = GetLength(), uiOther = other.GetLength();
    // With a null string on either side the common length is 0, so neither pointer is read and the
    // lengths decide. When the common part matches, the shorter text sorts first: "abc" before
    // "abcd" gives -1.
    const uint32_t uiCommon = uiThis < uiOther ? uiThis : uiOther;
    for (uint32_t i = FirstDifferingChunk(m_pc, other.m_pc, 0, uiCommon); i < uiCommon; ++i)
    {
        const int a = SignedByte(m_pc[i]), b = SignedByte(other.m_pc[i]);
        if (a != b)
            return ThreeWay(a, b);
    }
    if (uiThis == uiOther)
        return 0;
    return uiThis > uiOther ? 1 : -1;
}

int OvString::CompareNoCase(const OvString& other) const
{
    if (m_pc == other.m_pc)
        return 0;
    const uint32_t uiThis = GetLength(), uiOther = other.GetLength();
    const uint32_t uiCommon = uiThis < uiOther ? uiThis : uiOther;
    uint32_t i = 0;
    // For "Hello World" and "hello world" the first chunk differs as raw bytes but matches when
    // folded, so i moves to 8. The 3-byte tail is then folded the same way, i reaches 11 and the
    // loop ends with equal texts.
    while ((i = FirstDifferingChunk(m_pc, other.m_pc, i, uiCommon)) < uiCommon)
    {
        // Bytes that differ may still match once folded; check this chunk only.
        const uint32_t uiChunkEnd = uiCommon - i < kChunk ? uiCommon : i + kChunk;
        for (; i < uiChunkEnd; ++i)
        {
            const int a = LowerAscii(m_pc[i]), b = LowerAscii(other.m_pc[i]);
            if (a != b)
                return ThreeWay(a, b);
        }
    }
    if (uiThis == uiOther)
        return 0;
    return uiThis > uiOther ? 1 : -1;
}

// The acquire load pairs with the release in DropReference: on seeing a count of 1, the former
// sharers are finished with the block and it can be written in place. The copy keeps the full
// capacity, so room reserved earlier is not lost.
char* OvString::MakeUnique()
{
    if (!m_pc)
        return nullptr;
    OvStringHeader* pHeader = HeaderOf(m_pc);
    if (RefCountOf(pHeader).load(std::memory_order_acquire) > 1)
    {
        const size_t blockSize = kHeaderSize + pHeader->m_uiCapacity;
        char* pcNew = AllocateBlock(blockSize, pHeader->m_uiLength);
        std::memcpy(pcNew, m_pc, pHeader->m_uiCapacity);
        DropReference(m_pc);
        m_pc = pcNew;
    }
    return m_pc;
}

void OvString::SetLength(uint32_t n)
{
    OV_STRING_ASSERT(n <= kMaxLength);
    if (m_pc)
    {
        OvStringHeader* pHeader = HeaderOf(m_pc);
        // The strict comparison reserves one byte for the terminator. A null string set to length
        // 10 gets a 32-byte block with capacity 20, so later lengths up to 19 stay in place.
        if (RefCountOf(pHeader).load(std::memory_order_acquire) <= 1 && n < pHeader->m_uiCapacity)
        {
            pHeader->m_uiLength = n;
            m_pc[n] = 0;
            return;
        }
    }

    char* pcNew = AllocateBlock(GrowBlockSize(n), n);
    if (m_pc)
    {
        // Copy the old text with its terminator; a shrinking copy keeps what fits.
        const OvStringHeader* pOld = HeaderOf(m_pc);
        // Shrinking a shared text of 100 characters to 5 allocates capacity 20, so the 101 bytes
        // are cut to 20 and the terminator written at index 5 ends the text.
        size_t copy = size_t(pOld->m_uiLength) + 1;
        const size_t capacity = HeaderOf(pcNew)->m_uiCapacity;
        if (copy > capacity)
            copy = capacity;
        std::memcpy(pcNew, m_pc, copy);
        DropReference(m_pc);
    }
    else
    {
        pcNew[0] = 0;
    }
    pcNew[n] = 0;
    m_pc = pcNew;
}

// Never shortens the text. The length is set to the larger value at once, so ReleaseBuffer has to
// record the real length after the caller has written.
char* OvString::GetBuffer(uint32_t n)
{
    const uint32_t uiLength = GetLength();
    SetLength(n > uiLength ? n : uiLength);
    return m_pc;
}

// Records the length only and writes no terminator, so the caller must have put a 0 byte at index
// n. The header is changed without a sharing check: take no copy of the string between GetBuffer
// and this call, or the copy's length changes too.
void OvString::ReleaseBuffer(uint32_t n)
{
    if (!m_pc)
        return;
    OvStringHeader* pHeader = HeaderOf(m_pc);
    OV_STRING_ASSERT(n < pHeader->m_uiCapacity);
    pHeader->m_uiLength = n;
}

void OvString::MakeUpper()
{
    // Null for the null string, whose length of 0 keeps the loop from running. Bytes outside 'a'
    // to 'z' stay as they are, including those of multi-byte characters.
    char* pc = MakeUnique();
    const uint32_t uiLength = GetLength();
    for (uint32_t i = 0; i < uiLength; ++i)
        if (pc[i] >= 'a' && pc[i] <= 'z')
            pc[i] = char(pc[i] - ('a' - 'A'));
}

void OvString::MakeLower()
{
    char* pc = MakeUnique();
    const uint32_t uiLength = GetLength();
    for (uint32_t i = 0; i < uiLength; ++i)
        if (pc[i] >= 'A' && pc[i] <= 'Z')
            pc[i] = char(pc[i] + ('a' - 'A'));
}

void OvString::AppendChar(char c)
{
    const uint32_t uiLength = GetLength();
    SetLength(uiLength + 1);
    m_pc[uiLength] = c;
    m_pc[uiLength + 1] = 0;
}

void OvString::AppendCString(const char* pcText)
{
    if (!pcText)
        return;
    // Appending part of our own text: keep the old block alive while growing.
    OvString keep;
    // The second reference forces SetLength into a new block, so pcText stays readable. Appending
    // "bc" from inside "abc" reads the old block and gives "abcbc" in the new one.
    if (PointsInto(pcText, m_pc))
        keep = *this;
    const uint32_t uiLength = GetLength();
    const size_t added = std::strlen(pcText);
    SetLength(CheckedLength(uiLength + added));
    std::memcpy(m_pc + uiLength, pcText, added);
    m_pc[uiLength + added] = 0;
}

void OvString::Append(const OvString& other)
{
    const uint32_t uiLength = GetLength();
    // Read before growing, because in a self-append GetLength would afterwards return the new
    // total. Appending "ab" to itself copies 2 bytes to offset 2 and gives "abab".
    const uint32_t uiAdded = other.GetLength();
    // Other is read after growing: if it is this string, its text has moved with
    // us; if it shares our block, SetLength copied and other keeps the old block.
    SetLength(CheckedLength(size_t(uiLength) + uiAdded));
    std::memcpy(m_pc + uiLength, other.GetCString(), uiAdded);
    m_pc[uiLength + uiAdded] = 0;
}

void OvString::AppendInt(int32_t iValue)
{
    // The longest value, "-2147483648", takes 11 characters and a terminator.
    char ac[16];
    std::snprintf(ac, sizeof(ac), "%d", iValue);
    AppendCString(ac);
}

void OvString::AppendFloat(float fValue)
{
    // Format replaces the whole text, so the number is built separately; 1.5 is appended as
    // "1.500000".
    OvString temp;
    temp.Format("%f", double(fValue));
    Append(temp);
}

size_t OvString::EstimateFormatLength(const char* pcFormat, va_list args)
{
    if (!pcFormat)
        return 0;
    va_list copy;
    // Walks a copy so the caller can still use args for the real formatting.
    va_copy(copy, args);
    const size_t total = EstimateFormat(pcFormat, copy, nullptr, nullptr);
    va_end(copy);
    return total;
}

// The arguments are walked up to three times, for the estimate and one or two writes, and each
// walk needs a fresh va_copy because a used va_list cannot be rewound.
int OvString::FormatV(const char* pcFormat, va_list args)
{
    if (!pcFormat)
        pcFormat = s_acEmptyText;

    bool bAliases = PointsInto(pcFormat, m_pc);
    va_list estimateArgs;
    va_copy(estimateArgs, args);
    const size_t total = EstimateFormat(pcFormat, estimateArgs, m_pc, &bAliases);
    va_end(estimateArgs);

    // Formatting from our own text: a second reference makes SetLength write
    // into a new block while the old one is read.
    OvString keep;
    if (bAliases)
        keep = *this;

    const uint32_t uiLength = GetLength();
    // Formatting 42 with "%d" into a null string estimates 32 and asks for length 33, which gives
    // a 64-byte block. The length is then corrected to 2 from the result.
    const size_t needed = total + 1 > uiLength ? total + 1 : uiLength;
    SetLength(CheckedLength(needed));

    va_list formatArgs;
    va_copy(formatArgs, args);
    int iResult = std::vsnprintf(m_pc, GetCapacity(), pcFormat, formatArgs);
    va_end(formatArgs);

    // The estimate can fall short (a width beyond the precision, huge floats):
    // grow to the size the library reported and format again.
    if (iResult >= 0 && uint32_t(iResult) >= GetCapacity())
    {
        SetLength(CheckedLength(size_t(iResult)));
        va_copy(formatArgs, args);
        iResult = std::vsnprintf(m_pc, GetCapacity(), pcFormat, formatArgs);
        va_end(formatArgs);
    }

    if (iResult < 0)
    {
        m_pc[0] = 0;
        HeaderOf(m_pc)->m_uiLength = 0;
    }
    else
    {
        // The header can be written directly because SetLength has already left this string with
        // an unshared block.
        HeaderOf(m_pc)->m_uiLength = uint32_t(iResult);
    }
    return iResult;
}

int OvString::Format(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    const int iResult = FormatV(pcFormat, args);
    va_end(args);
    return iResult;
}

int OvString::Printf(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    const int iResult = FormatV(pcFormat, args);
    va_end(args);
    return iResult;
}

OvString OvString::Concat(const OvString& a, const OvString& b)
{
    const uint32_t uiA = a.GetLength(), uiB = b.GetLength();
    const uint32_t uiLength = CheckedLength(size_t(uiA) + uiB);
    OvString result;
    // Sized by GrowBlockSize so that short results have room for further appends. Two empty inputs
    // still produce a block, not the null string.
    result.m_pc = AllocateBlock(GrowBlockSize(uiLength), uiLength);
    std::memcpy(result.m_pc, a.GetCString(), uiA);
    std::memcpy(result.m_pc + uiA, b.GetCString(), uiB);
    result.m_pc[uiLength] = 0;
    return result;
}

OvString OvString::ConcatCString(const OvString& a, const char* pcText)
{
    // Shares a's block at first; the append then copies it, which leaves a unchanged. With a null
    // text the result simply stays a sharing copy.
    OvString result(a);
    if (pcText)
        result.AppendCString(pcText);
    return result;
}

OvString ConcatCStringString(const char* pcText, const OvString& b)
{
    OvString result(pcText);
    result.Append(b);
    return result;
}

// With bKeepEmpty one delimiter is skipped per token, so "a,,b" gives "a", "" and "b"; otherwise
// the whole run is skipped and the result is "a" and "b". Without delimiters the text is one
// token.
int OvString::Split(OvStringArray& array, const char* pcDelimiters, bool bKeepEmpty) const
{
    const uint32_t uiLength = GetLength();
    if (uiLength == 0)
        return 0;

    const size_t delimiterCount = pcDelimiters ? std::strlen(pcDelimiters) : 0;
    auto isDelimiter = [&](char c) {
        // The count leaves out the terminator of pcDelimiters, so a 0 byte in the text is not
        // taken for a delimiter.
        return delimiterCount != 0 && std::memchr(pcDelimiters, c, delimiterCount) != nullptr;
    };

    // Hold the block: the array may hold this very string and reallocate.
    const OvString keep(*this);
    const char* p = keep.m_pc;
    const char* const pEnd = p + uiLength;
    int iAppended = 0;
    while (p < pEnd)
    {
        if (bKeepEmpty)
        {
            if (isDelimiter(*p))
                ++p;
        }
        else
        {
            while (p < pEnd && isDelimiter(*p))
                ++p;
        }
        if (p >= pEnd)
            break;

        const char* pToken = p;
        while (p < pEnd && !isDelimiter(*p))
            ++p;

        // Tokens pass through a fixed work buffer: cut to its size, and a 0 byte
        // inside the token ends the text.
        size_t tokenLength = size_t(p - pToken);
        // The scan has already passed the whole token, so a token of 70000 characters keeps its
        // first 65534 and the rest is dropped, not split into another token.
        if (tokenLength > kSplitTokenBuffer - 1)
            tokenLength = kSplitTokenBuffer - 1;
        array.Add(OvString(pToken, uint32_t(tokenLength)));
        ++iAppended;
    }
    return iAppended;
}
