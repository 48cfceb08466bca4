// starwake_png_pixel: prints "r g b" of one pixel of a PNG the engine's writer
// made (a screenshot), so the end-to-end runs can check what the program drew.
//   starwake_png_pixel <file.png> <x> <y>     (x, y from the top left)
// It reads what runtime/OvPngWriter.h writes: 8-bit RGB or RGBA, not interlaced,
// one zlib stream of stored deflate blocks, every row behind filter byte 0.
// Anything else, or a pixel outside the picture, is refused with a message and
// status 2.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
int Refuse(const std::string& message)
{
    std::fprintf(stderr, "starwake_png_pixel: %s\n", message.c_str());
    return 2;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Refuse("usage: starwake_png_pixel <file.png> <x> <y>");
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin()))
        return Refuse(std::string("not a PNG file: ") + argv[1]);

    uint32_t uiWidth = 0, uiHeight = 0, uiChannels = 0;
    std::vector<uint8_t> stream;
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const uint32_t uiLength = BigEndian32(&file[at]);
        if (uiLength > file.size() - at - 12)
            return Refuse("a chunk runs past the end of the file");
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* pData = &file[at + 8];
        if (type == "IHDR")
        {
            if (uiLength != 13 || pData[8] != 8 || (pData[9] != 2 && pData[9] != 6) || pData[12] != 0)
                return Refuse("only 8-bit RGB or RGBA pictures without interlacing are read");
            uiWidth = BigEndian32(pData);
            uiHeight = BigEndian32(pData + 4);
            uiChannels = pData[9] == 2 ? 3 : 4;
        }
        else if (type == "IDAT")
        {
            stream.insert(stream.end(), pData, pData + uiLength);
        }
        at += 12 + size_t(uiLength);
    }
    if (uiChannels == 0 || stream.size() < 2)
        return Refuse("no header or no picture data");

    // The zlib header, then stored blocks: a header byte, LEN and its complement.
    std::vector<uint8_t> rows;
    size_t at = 2;
    for (bool bFinal = false; !bFinal;)
    {
        if (at + 5 > stream.size())
            return Refuse("the picture data ends inside a block header");
        const uint8_t uiHeader = stream[at];
        if ((uiHeader >> 1) & 3u)
            return Refuse("only stored deflate blocks are read");
        bFinal = uiHeader & 1u;
        const uint32_t uiLength = uint32_t(stream[at + 1]) | uint32_t(stream[at + 2]) << 8;
        const uint32_t uiComplement = uint32_t(stream[at + 3]) | uint32_t(stream[at + 4]) << 8;
        if ((uiLength ^ 0xFFFFu) != uiComplement || at + 5 + uiLength > stream.size())
            return Refuse("a stored block's length is damaged");
        rows.insert(rows.end(), stream.begin() + std::ptrdiff_t(at + 5), stream.begin() + std::ptrdiff_t(at + 5 + uiLength));
        at += 5 + uiLength;
    }

    const long lX = std::strtol(argv[2], nullptr, 10);
    const long lY = std::strtol(argv[3], nullptr, 10);
    if (lX < 0 || lY < 0 || uint64_t(lX) >= uiWidth || uint64_t(lY) >= uiHeight)
        return Refuse("the pixel lies outside the picture");
    const size_t uiRowBytes = 1 + size_t(uiWidth) * uiChannels;
    if (rows.size() < uiRowBytes * uiHeight)
        return Refuse("the picture data is short");
    const uint8_t* pRow = &rows[uiRowBytes * size_t(lY)];
    if (pRow[0] != 0)
        return Refuse("only rows without a filter are read");
    const uint8_t* pPixel = pRow + 1 + size_t(lX) * uiChannels;
    std::printf("%u %u %u\n", pPixel[0], pPixel[1], pPixel[2]);
    return 0;
}
