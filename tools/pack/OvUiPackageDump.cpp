/*
 * Walks the two byte streams of a set side by side and appends a readable listing. Chunks in the
 * dat stream and blocks in the rel stream are paired purely by order, so each stream has its own
 * cursor, moved by the size its own header stores. Byte reads go through WordAt, which tolerates
 * short data, and OvUiDumpPackage feeds the walk with one file pair per suffix.
 */
#include "tools/pack/OvUiPackageDump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t uiAt)
{
    // A read that would run past the end yields 0, so callers can pass offsets taken from damaged
    // data.
    uint32_t uiValue = 0;
    if (uiAt + 4 <= bytes.size())
        std::memcpy(&uiValue, bytes.data() + uiAt, 4);
    return uiValue;
}

std::string Format(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pcFormat, ...)
{
    // A line longer than 255 characters is cut, not overrun.
    char acLine[256];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acLine, sizeof(acLine), pcFormat, args);
    va_end(args);
    return acLine;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& rBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    rBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

void OvUiDumpSet(const std::vector<uint8_t>& dat, const std::vector<uint8_t>& rel, std::string& rListing)
{
    rListing += Format("dat %zu bytes, rel %zu bytes\n", dat.size(), rel.size());
    size_t uiPos = 0, uiBlock = 0;
    for (uint32_t uiIndex = 0; uiPos < dat.size(); ++uiIndex)
    {
        if (dat.size() - uiPos < 16)
        {
            rListing += Format("  %zu stray bytes at %zu\n", dat.size() - uiPos, uiPos);
            return;
        }
        char acCode[5] = {};
        std::memcpy(acCode, dat.data() + uiPos, 4);
        for (char& c : acCode)
            if (c && (c < 0x20 || c > 0x7E))
                c = '?';
        const uint32_t uiSize = WordAt(dat, uiPos + 4);
        rListing += Format("chunk %u at %zu \"%s\" size %u parameter %u payload %u\n", uiIndex, uiPos, acCode, uiSize,
                           WordAt(dat, uiPos + 8), uiSize >= 16 ? uiSize - 16 : 0);
        if (uiBlock + 20 <= rel.size())
        {
            const uint32_t uiBlockSize = WordAt(rel, uiBlock + 4);
            rListing += Format("  block at %zu size %u\n", uiBlock, uiBlockSize);
            // Records start after the 20-byte block header and must fit both the real data and the
            // stored block size; a size below 28 lists none.
            for (size_t r = uiBlock + 20; r + 8 <= rel.size() && r + 8 <= uiBlock + uiBlockSize; r += 8)
            {
                const uint32_t uiTag = uint32_t(rel[r]) | (uint32_t(rel[r + 1]) << 8);
                const uint32_t uiOffset = WordAt(rel, r + 4);
                if (uiTag == 0)
                {
                    rListing += "    end\n";
                    break;
                }
                // Record offsets count from the payload, hence the 16 bytes added for the chunk
                // header.
                rListing += Format("    reloc tag %u offset %u -> %u\n", uiTag, uiOffset,
                                   WordAt(dat, uiPos + 16 + size_t(uiOffset)));
            }
            // A stored size of 0 would reread this block for the next chunk, so the cursor jumps
            // past the end instead.
            uiBlock += uiBlockSize ? uiBlockSize : rel.size();
        }
        else
        {
            rListing += "  no relocation block\n";
        }
        // Checked only after printing, so the damaged header is still listed; a size of 0 would
        // otherwise loop forever.
        if (uiSize < 16 || uiSize > dat.size() - uiPos)
        {
            rListing += "  the chunk size is damaged; the listing stops\n";
            return;
        }
        uiPos += uiSize;
    }
}

bool OvUiDumpPackage(const std::string& path, std::string& rListing)
{
    static const char* const kSets[] = {"", "_EN", "_JP", "_FR", "_SP", "_GE", "_IT"};
    bool bAny = false;
    for (const char* pcSuffix : kSets)
    {
        std::vector<uint8_t> dat, rel;
        if (!ReadFile(path + pcSuffix + ".dat", dat))
            continue;
        ReadFile(path + pcSuffix + ".rel", rel);
        bAny = true;
        rListing += Format("set \"%s\"\n", *pcSuffix ? pcSuffix : "base");
        OvUiDumpSet(dat, rel, rListing);
    }
    return bAny;
}
