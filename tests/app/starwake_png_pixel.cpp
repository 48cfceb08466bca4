// starwake_png_pixel: prints "r g b" of one pixel of a PNG the engine's writer
// made (a screenshot), so the end-to-end runs can check what the program drew.
//   starwake_png_pixel <file.png> <x> <y>     (x, y from the top left)
// With -brighter it compares two screenshots of one size and prints
// "<count> <left> <top> <right> <bottom>": how many pixels of the first are
// brighter (r + g + b more than 30 higher) than in the second, and the box
// around them (all 0 for none); with -changed, the same of the pixels that
// differ at all.
//   starwake_png_pixel -brighter <a.png> <b.png>
//   starwake_png_pixel -changed <a.png> <b.png>
// With -near it prints the same of the pixels of one picture whose red, green
// and blue each lie within the tolerance of the given colour; given an area,
// only that part is searched.
//   starwake_png_pixel -near <file.png> <r> <g> <b> <tolerance> [<left> <top> <width> <height>]
// With -ocr it writes the picture for a text reader (Tesseract): grey, inverted
// (light text on the game's dark panels becomes dark text on light), scaled up
// by a whole factor, as a binary PGM file; given an area, only that part.
//   starwake_png_pixel -ocr <file.png> <factor> <out.pgm> [<left> <top> <width> <height>]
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
#include <utility>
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

struct Picture
{
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiChannels = 0;
    std::vector<uint8_t> m_Rows;   // each row behind its filter byte
    const uint8_t* Pixel(uint32_t x, uint32_t y) const
    {
        return &m_Rows[(1 + size_t(m_uiWidth) * m_uiChannels) * y + 1 + size_t(x) * m_uiChannels];
    }
};

// Reads the picture of a PNG file; the message of what stopped it, or empty.
std::string ReadPicture(const char* pcPath, Picture& rPicture)
{
    std::ifstream in(pcPath, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin()))
        return std::string("not a PNG file: ") + pcPath;

    uint32_t uiWidth = 0, uiHeight = 0, uiChannels = 0;
    std::vector<uint8_t> stream;
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const uint32_t uiLength = BigEndian32(&file[at]);
        if (uiLength > file.size() - at - 12)
            return "a chunk runs past the end of the file";
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* pData = &file[at + 8];
        if (type == "IHDR")
        {
            if (uiLength != 13 || pData[8] != 8 || (pData[9] != 2 && pData[9] != 6) || pData[12] != 0)
                return "only 8-bit RGB or RGBA pictures without interlacing are read";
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
        return "no header or no picture data";

    // The zlib header, then stored blocks: a header byte, LEN and its complement.
    std::vector<uint8_t> rows;
    size_t at = 2;
    for (bool bFinal = false; !bFinal;)
    {
        if (at + 5 > stream.size())
            return "the picture data ends inside a block header";
        const uint8_t uiHeader = stream[at];
        if ((uiHeader >> 1) & 3u)
            return "only stored deflate blocks are read";
        bFinal = uiHeader & 1u;
        const uint32_t uiLength = uint32_t(stream[at + 1]) | uint32_t(stream[at + 2]) << 8;
        const uint32_t uiComplement = uint32_t(stream[at + 3]) | uint32_t(stream[at + 4]) << 8;
        if ((uiLength ^ 0xFFFFu) != uiComplement || at + 5 + uiLength > stream.size())
            return "a stored block's length is damaged";
        rows.insert(rows.end(), stream.begin() + std::ptrdiff_t(at + 5), stream.begin() + std::ptrdiff_t(at + 5 + uiLength));
        at += 5 + uiLength;
    }

    const size_t uiRowBytes = 1 + size_t(uiWidth) * uiChannels;
    if (rows.size() < uiRowBytes * uiHeight)
        return "the picture data is short";
    for (uint32_t y = 0; y < uiHeight; ++y)
        if (rows[uiRowBytes * y] != 0)
            return "only rows without a filter are read";
    rPicture.m_uiWidth = uiWidth;
    rPicture.m_uiHeight = uiHeight;
    rPicture.m_uiChannels = uiChannels;
    rPicture.m_Rows = std::move(rows);
    return std::string();
}

// Counts the pixels of the first picture that bTest (first, second) picks.
template <class Test>
int Compare(const char* pcFirst, const char* pcSecond, Test bTest)
{
    Picture a, b;
    std::string error = ReadPicture(pcFirst, a);
    if (error.empty())
        error = ReadPicture(pcSecond, b);
    if (!error.empty())
        return Refuse(error);
    if (a.m_uiWidth != b.m_uiWidth || a.m_uiHeight != b.m_uiHeight)
        return Refuse("the two pictures differ in size");
    uint32_t uiCount = 0, uiLeft = a.m_uiWidth, uiTop = a.m_uiHeight, uiRight = 0, uiBottom = 0;
    for (uint32_t y = 0; y < a.m_uiHeight; ++y)
        for (uint32_t x = 0; x < a.m_uiWidth; ++x)
        {
            const uint8_t* pA = a.Pixel(x, y);
            const uint8_t* pB = b.Pixel(x, y);
            if (!bTest(pA, pB))
                continue;
            ++uiCount;
            uiLeft = std::min(uiLeft, x);
            uiTop = std::min(uiTop, y);
            uiRight = std::max(uiRight, x);
            uiBottom = std::max(uiBottom, y);
        }
    if (uiCount == 0)
        uiLeft = uiTop = 0;
    std::printf("%u %u %u %u %u\n", uiCount, uiLeft, uiTop, uiRight, uiBottom);
    return 0;
}
// The area (ppcArea: left, top, width, height, or null for the whole
// picture) into ralArea; false when it does not lie inside the picture.
bool ReadArea(const Picture& rPicture, char** ppcArea, long (&ralArea)[4])
{
    ralArea[0] = ralArea[1] = 0;
    ralArea[2] = long(rPicture.m_uiWidth);
    ralArea[3] = long(rPicture.m_uiHeight);
    if (ppcArea)
        for (int i = 0; i < 4; ++i)
            ralArea[i] = std::strtol(ppcArea[i], nullptr, 10);
    return ralArea[0] >= 0 && ralArea[1] >= 0 && ralArea[2] >= 1 && ralArea[3] >= 1 &&
           ralArea[0] + ralArea[2] <= long(rPicture.m_uiWidth) && ralArea[1] + ralArea[3] <= long(rPicture.m_uiHeight);
}

// The pixels near a colour (ppcColour: r, g, b, tolerance) in the area
// (ppcArea: left, top, width, height, or null for all).
int Near(const char* pcPicture, char** ppcColour, char** ppcArea)
{
    Picture picture;
    const std::string error = ReadPicture(pcPicture, picture);
    if (!error.empty())
        return Refuse(error);
    long alColour[4];
    for (int i = 0; i < 4; ++i)
        alColour[i] = std::strtol(ppcColour[i], nullptr, 10);
    long alArea[4];
    if (!ReadArea(picture, ppcArea, alArea))
        return Refuse("the area lies outside the picture");
    uint32_t uiCount = 0, uiLeft = 0, uiTop = 0, uiRight = 0, uiBottom = 0;
    for (uint32_t y = uint32_t(alArea[1]); y < uint32_t(alArea[1] + alArea[3]); ++y)
        for (uint32_t x = uint32_t(alArea[0]); x < uint32_t(alArea[0] + alArea[2]); ++x)
        {
            const uint8_t* p = picture.Pixel(x, y);
            if (std::labs(p[0] - alColour[0]) > alColour[3] || std::labs(p[1] - alColour[1]) > alColour[3] ||
                std::labs(p[2] - alColour[2]) > alColour[3])
                continue;
            uiLeft = uiCount == 0 ? x : std::min(uiLeft, x);
            uiTop = uiCount == 0 ? y : uiTop;
            uiRight = std::max(uiRight, x);
            uiBottom = y;
            ++uiCount;
        }
    std::printf("%u %u %u %u %u\n", uiCount, uiLeft, uiTop, uiRight, uiBottom);
    return 0;
}

// ppcArea: left, top, width and height of the part to read, or null for all.
int ForReading(const char* pcPicture, const char* pcFactor, const char* pcOut, char** ppcArea)
{
    Picture picture;
    const std::string error = ReadPicture(pcPicture, picture);
    if (!error.empty())
        return Refuse(error);
    const long lFactor = std::strtol(pcFactor, nullptr, 10);
    if (lFactor < 1 || lFactor > 8)
        return Refuse("the factor is 1 to 8");
    long alArea[4];
    if (!ReadArea(picture, ppcArea, alArea))
        return Refuse("the area lies outside the picture");
    const uint32_t uiFactor = uint32_t(lFactor);
    const uint32_t uiWidth = uint32_t(alArea[2]) * uiFactor, uiHeight = uint32_t(alArea[3]) * uiFactor;
    std::vector<uint8_t> grey(size_t(uiWidth) * uiHeight);
    for (uint32_t y = 0; y < uiHeight; ++y)
        for (uint32_t x = 0; x < uiWidth; ++x)
        {
            const uint8_t* p =
                picture.Pixel(uint32_t(alArea[0]) + x / uiFactor, uint32_t(alArea[1]) + y / uiFactor);
            grey[size_t(y) * uiWidth + x] = uint8_t(255 - (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
        }
    std::ofstream out(pcOut, std::ios::binary | std::ios::trunc);
    out << "P5\n" << uiWidth << " " << uiHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(grey.data()), std::streamsize(grey.size()));
    out.close();
    return out ? 0 : Refuse(std::string("cannot write ") + pcOut);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "-brighter")
        return Compare(argv[2], argv[3], [](const uint8_t* pA, const uint8_t* pB) {
            return int(pA[0]) + pA[1] + pA[2] > int(pB[0]) + pB[1] + pB[2] + 30;
        });
    if (argc == 4 && std::string(argv[1]) == "-changed")
        return Compare(argv[2], argv[3], [](const uint8_t* pA, const uint8_t* pB) {
            return pA[0] != pB[0] || pA[1] != pB[1] || pA[2] != pB[2];
        });
    if ((argc == 7 || argc == 11) && std::string(argv[1]) == "-near")
        return Near(argv[2], argv + 3, argc == 11 ? argv + 7 : nullptr);
    if ((argc == 5 || argc == 9) && std::string(argv[1]) == "-ocr")
        return ForReading(argv[2], argv[3], argv[4], argc == 9 ? argv + 5 : nullptr);
    if (argc != 4)
        return Refuse(
            "usage: starwake_png_pixel <file.png> <x> <y> | -brighter <a.png> <b.png> | -changed <a.png> <b.png> | -near <file.png> <r> <g> <b> <tolerance> [<left> <top> <width> <height>] | -ocr <file.png> <factor> <out.pgm> [<left> <top> <width> <height>]");
    Picture picture;
    const std::string error = ReadPicture(argv[1], picture);
    if (!error.empty())
        return Refuse(error);
    const long lX = std::strtol(argv[2], nullptr, 10);
    const long lY = std::strtol(argv[3], nullptr, 10);
    if (lX < 0 || lY < 0 || uint64_t(lX) >= picture.m_uiWidth || uint64_t(lY) >= picture.m_uiHeight)
        return Refuse("the pixel lies outside the picture");
    const uint8_t* pPixel = picture.Pixel(uint32_t(lX), uint32_t(lY));
    std::printf("%u %u %u\n", pPixel[0], pPixel[1], pPixel[2]);
    return 0;
}
