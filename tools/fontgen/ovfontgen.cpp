// ovfontgen: writes the debug overlay's printable glyphs (0x21 to 0x7E) as bitmap
// rows into tools/overlay/OvROSFontGlyphs.cpp, with the font's licence notice
// beside it (OvROSFontGlyphs.NOTICE). The source is GNU Unifont's ".hex" file as
// the Debian package "unifont" installs it (tools/install-deps.sh):
//
//   ovfontgen [/usr/share/unifont/unifont.hex [tools/overlay]]
//
// Each glyph is moved to the left edge of its cell and its ink clipped to the pen
// advance of the overlay's width table, so no glyph runs into the next. Rows are
// 16-bit words, bit x set for an inked pixel in column x. The output depends only
// on the input: running it twice gives the same bytes. Exit status 1, with a
// message naming the file, when the font cannot be read or lacks a glyph.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/overlay/OvROSGlyphTrimTable.h"

namespace
{
constexpr const char* kNotice =
    "The overlay font's printable glyphs (OvROSFontGlyphs.cpp) are taken from\n"
    "GNU Unifont, as packaged by Debian (package \"unifont\", file\n"
    "/usr/share/unifont/unifont.hex), by tools/fontgen/ovfontgen.cpp.\n"
    "\n"
    "GNU Unifont Glyphs (https://unifoundry.com/unifont/)\n"
    "Copyright: 1998-?      Jungshik Shin\n"
    "           1998-2014   Roman Czyborra\n"
    "           2004-2013   Qianqian Fang\n"
    "           2005        Luis Alejandro Gonzalez Miranda\n"
    "           2007-2019   Paul Hardy <unifoundry@unifoundry.com>\n"
    "           2013-2014   Andrew Miller\n"
    "           2017-2019   David Corbett\n"
    "           2018        Johnnie Weaver\n"
    "License: GPL-2+\n"
    "\n"
    "This package is free software; you can redistribute it and/or modify\n"
    "it under the terms of the GNU General Public License as published by\n"
    "the Free Software Foundation; either version 2 of the License, or\n"
    "(at your option) any later version.\n"
    "\n"
    "This package is distributed in the hope that it will be useful,\n"
    "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
    "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the\n"
    "GNU General Public License for more details.\n"
    "\n"
    "You should have received a copy of the GNU General Public License\n"
    "along with this program. If not, see <https://www.gnu.org/licenses/>\n"
    "\n"
    "On Debian systems, the complete text of the GNU General\n"
    "Public License version 2 can be found in \"/usr/share/common-licenses/GPL-2\".\n";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The 16 rows of an 8-pixel-wide ".hex" glyph (32 digits), bit x = column x.
bool ParseGlyph(const std::string& digits, uint16_t auiRows[16])
{
    if (digits.size() != 32)
        return false;
    for (int y = 0; y < 16; ++y)
    {
        const int hi = HexDigit(digits[2 * y]);
        const int lo = HexDigit(digits[2 * y + 1]);
        if (hi < 0 || lo < 0)
            return false;
        const uint32_t uiByte = uint32_t(hi * 16 + lo);
        uint16_t uiRow = 0;
        for (int x = 0; x < 8; ++x)
            if (uiByte & (0x80u >> x))
                uiRow = uint16_t(uiRow | (1u << x));
        auiRows[y] = uiRow;
    }
    return true;
}

// Left-aligned and clipped to the glyph's advance.
void FitGlyph(uint32_t uiCode, uint16_t auiRows[16])
{
    uint32_t uiInk = 0;
    for (int y = 0; y < 16; ++y)
        uiInk |= auiRows[y];
    int iLeft = 0;
    while (iLeft < 16 && uiInk && !(uiInk & (1u << iLeft)))
        ++iLeft;
    const uint32_t uiKeep = (1u << OvROSGlyphAdvancePixels(uiCode)) - 1u;
    for (int y = 0; y < 16; ++y)
        auiRows[y] = uint16_t((uint32_t(auiRows[y]) >> iLeft) & uiKeep);
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string input = argc > 1 ? argv[1] : "/usr/share/unifont/unifont.hex";
    const std::string folder = argc > 2 ? argv[2] : "tools/overlay";
    std::ifstream in(input);
    if (!in)
    {
        std::fprintf(stderr, "ovfontgen: cannot read %s\n", input.c_str());
        return 1;
    }
    uint16_t aauiGlyphs[OV_ROS_PRINTABLE_COUNT][16] = {};
    bool abFound[OV_ROS_PRINTABLE_COUNT] = {};
    std::string line;
    while (std::getline(in, line))
    {
        const size_t uiColon = line.find(':');
        if (uiColon == std::string::npos)
            continue;
        const uint32_t uiCode = uint32_t(std::strtoul(line.substr(0, uiColon).c_str(), nullptr, 16));
        if (uiCode < OV_ROS_FIRST_PRINTABLE || uiCode >= OV_ROS_FIRST_PRINTABLE + OV_ROS_PRINTABLE_COUNT)
            continue;
        std::string digits = line.substr(uiColon + 1);
        while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' '))
            digits.pop_back();
        const uint32_t uiIndex = uiCode - OV_ROS_FIRST_PRINTABLE;
        if (!ParseGlyph(digits, aauiGlyphs[uiIndex]))
        {
            std::fprintf(stderr, "ovfontgen: %s: glyph %04X is not an 8 x 16 glyph\n", input.c_str(), uiCode);
            return 1;
        }
        FitGlyph(uiCode, aauiGlyphs[uiIndex]);
        abFound[uiIndex] = true;
    }
    for (uint32_t i = 0; i < OV_ROS_PRINTABLE_COUNT; ++i)
    {
        if (!abFound[i])
        {
            std::fprintf(stderr, "ovfontgen: %s: no glyph for %04X\n", input.c_str(), i + OV_ROS_FIRST_PRINTABLE);
            return 1;
        }
    }

    std::ostringstream out;
    out << "// Generated by tools/fontgen/ovfontgen.cpp from GNU Unifont (Debian package\n"
           "// \"unifont\"); do not edit. Licence: OvROSFontGlyphs.NOTICE beside this file.\n"
           "// Rows of the printable glyphs 0x21 to 0x7E, top first, bit x = column x.\n"
           "#include \"tools/overlay/OvROSFontGlyphs.h\"\n\n"
           "const uint16_t g_aauiOvROSGlyphRows[OV_ROS_PRINTABLE_COUNT][16] = {\n";
    for (uint32_t i = 0; i < OV_ROS_PRINTABLE_COUNT; ++i)
    {
        const uint32_t uiCode = i + OV_ROS_FIRST_PRINTABLE;
        char acLine[160];
        int iUsed = std::snprintf(acLine, sizeof(acLine), "    {");
        for (int y = 0; y < 16; ++y)
            iUsed += std::snprintf(acLine + iUsed, sizeof(acLine) - size_t(iUsed), "%s0x%03X", y ? ", " : "",
                                   unsigned(aauiGlyphs[i][y]));
        std::snprintf(acLine + iUsed, sizeof(acLine) - size_t(iUsed), "},  // 0x%02X%s%c%s\n", uiCode,
                      uiCode == '\\' ? " backslash" : " '", uiCode == '\\' ? ' ' : char(uiCode),
                      uiCode == '\\' ? "" : "'");
        out << acLine;
    }
    out << "};\n";

    const std::string sourcePath = folder + "/OvROSFontGlyphs.cpp";
    const std::string noticePath = folder + "/OvROSFontGlyphs.NOTICE";
    std::ofstream source(sourcePath, std::ios::binary);
    std::ofstream notice(noticePath, std::ios::binary);
    if (!source || !notice)
    {
        std::fprintf(stderr, "ovfontgen: cannot write into %s\n", folder.c_str());
        return 1;
    }
    source << out.str();
    notice << kNotice;
    return (source.good() && notice.good()) ? 0 : 1;
}
