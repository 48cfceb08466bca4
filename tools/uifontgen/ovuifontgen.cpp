// ovuifontgen: rasterises the UI packages' typeface with FreeType and writes its
// glyph tables and coverage page as C++ (tools/pack/OvUiFontGlyphs.h declares
// them), with the font's licence notice beside the output:
//
//   ovuifontgen <font.ttf> <OvUiFontGlyphs.cpp>
//
// Run by the build; the font is DejaVu Sans as the Debian package
// "fonts-dejavu-core" installs it. Two faces share one page: the body text and
// the titles. Each glyph keeps its own width, bearings and advance as FreeType's
// hinted rendering gives them at the face's pixel size, and the face keeps the
// font's kerning pairs among the printable ASCII characters. The output depends
// only on the font file and the FreeType version: running it twice writes the
// same bytes. Exit status 1, with a message naming the file and the package that
// provides it, when the font cannot be read.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kFontPackage = "fonts-dejavu-core";
constexpr uint32_t kPageWidth = 512;
// Empty texels around each image: the page is sampled half a texel off its
// corner and filtered, so neighbours must not bleed in.
constexpr uint32_t kPadding = 2;
// Body text and titles, in pixels of the 1280 x 720 layout (cap heights 15 and 20).
constexpr uint32_t kPixelSizes[] = {20, 28};

constexpr const char* kNotice =
    "The UI packages' font (OvUiFontGlyphs.cpp, the \"SCREEN_FONT_PAGE\" texture of\n"
    "every UI package the demo writes) is rendered from DejaVu Sans, as packaged by\n"
    "Debian (package \"fonts-dejavu-core\", file\n"
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf), by tools/uifontgen/ovuifontgen.cpp.\n"
    "\n"
    "DejaVu fonts (https://dejavu-fonts.github.io/)\n"
    "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.\n"
    "Bitstream Vera is a trademark of Bitstream, Inc.\n"
    "DejaVu changes are in public domain.\n"
    "License: bitstream-vera\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of the fonts accompanying this license (\"Fonts\") and associated\n"
    "documentation files (the \"Font Software\"), to reproduce and distribute the\n"
    "Font Software, including without limitation the rights to use, copy, merge,\n"
    "publish, distribute, and/or sell copies of the Font Software, and to permit\n"
    "persons to whom the Font Software is furnished to do so, subject to the\n"
    "following conditions:\n"
    "\n"
    "The above copyright and trademark notices and this permission notice shall\n"
    "be included in all copies of one or more of the Font Software typefaces.\n"
    "\n"
    "The Font Software may be modified, altered, or added to, and in particular\n"
    "the designs of glyphs or characters in the Fonts may be modified and\n"
    "additional glyphs or characters may be added to the Fonts, only if the fonts\n"
    "are renamed to names not containing either the words \"Bitstream\" or the word\n"
    "\"Vera\".\n"
    "\n"
    "This License becomes null and void to the extent applicable to Fonts or Font\n"
    "Software that has been modified and is distributed under the \"Bitstream\n"
    "Vera\" names.\n"
    "\n"
    "The Font Software may be sold as part of a larger software package but no\n"
    "copy of one or more of the Font Software typefaces may be sold by itself.\n"
    "\n"
    "THE FONT SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS\n"
    "OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT OF COPYRIGHT, PATENT,\n"
    "TRADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL BITSTREAM OR THE GNOME\n"
    "FOUNDATION BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, INCLUDING\n"
    "ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL DAMAGES,\n"
    "WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF\n"
    "THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN THE\n"
    "FONT SOFTWARE.\n"
    "\n"
    "Except as contained in this notice, the names of Gnome, the Gnome\n"
    "Foundation, and Bitstream Inc., shall not be used in advertising or\n"
    "otherwise to promote the sale, use or other dealings in this Font Software\n"
    "without prior written authorization from the Gnome Foundation or Bitstream\n"
    "Inc., respectively. For further information, contact: fonts at gnome dot\n"
    "org.\n";

struct Glyph
{
    uint16_t m_usCode = 0;
    uint32_t m_uiX = 0, m_uiY = 0, m_uiWidth = 0, m_uiHeight = 0;
    int32_t m_iOffsetX = 0, m_iAdvance = 0, m_iOffsetY = 0;
    std::vector<uint8_t> m_Coverage;   // m_uiWidth x m_uiHeight
};

struct Pair
{
    uint16_t m_usPrevious, m_usCurrent;
    int32_t m_iAdjust;
};

struct Face
{
    uint32_t m_uiPixelSize = 0;
    int32_t m_iLineHeight = 0;
    int32_t m_iCapHeight = 0;
    std::vector<Glyph> m_Glyphs;
    std::vector<Pair> m_Pairs;
};

// The codes of a face: printable ASCII, for body text Latin-1's letters and signs
// (typed names), and the fallback glyph (drawn as '?') for every other code.
std::vector<uint16_t> Codes(bool bLatin1)
{
    std::vector<uint16_t> codes;
    for (uint16_t c = 32; c < 127; ++c)
        codes.push_back(c);
    for (uint16_t c = 161; bLatin1 && c < 256; ++c)
        if (c != 173)
            codes.push_back(c);
    codes.push_back(0xFFFF);
    return codes;
}

bool Render(FT_Face face, uint32_t uiPixelSize, Face& rOut, const char* pcFont)
{
    if (FT_Set_Pixel_Sizes(face, 0, uiPixelSize) != 0)
    {
        std::fprintf(stderr, "ovuifontgen: %s: cannot set the size %u\n", pcFont, uiPixelSize);
        return false;
    }
    const int32_t iAscender = int32_t(face->size->metrics.ascender >> 6);
    rOut.m_uiPixelSize = uiPixelSize;
    rOut.m_iLineHeight = int32_t((face->size->metrics.height + 32) >> 6);
    for (uint16_t usCode : Codes(uiPixelSize == kPixelSizes[0]))
    {
        const FT_ULong ulChar = usCode == 0xFFFF ? '?' : usCode;
        if (FT_Load_Char(face, ulChar, FT_LOAD_RENDER) != 0)
        {
            std::fprintf(stderr, "ovuifontgen: %s: no glyph for U+%04X\n", pcFont, unsigned(ulChar));
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        Glyph glyph;
        glyph.m_usCode = usCode;
        glyph.m_uiWidth = slot->bitmap.width;
        glyph.m_uiHeight = slot->bitmap.rows;
        glyph.m_iOffsetX = slot->bitmap_left;
        glyph.m_iAdvance = int32_t((slot->advance.x + 32) >> 6);
        // The drawing puts an image's top at the line top minus this offset.
        glyph.m_iOffsetY = slot->bitmap_top - iAscender;
        glyph.m_Coverage.resize(size_t(glyph.m_uiWidth) * glyph.m_uiHeight);
        for (uint32_t y = 0; y < glyph.m_uiHeight; ++y)
            for (uint32_t x = 0; x < glyph.m_uiWidth; ++x)
                glyph.m_Coverage[size_t(y) * glyph.m_uiWidth + x] =
                    slot->bitmap.buffer[ptrdiff_t(y) * slot->bitmap.pitch + ptrdiff_t(x)];
        if (usCode == 'H')
            rOut.m_iCapHeight = int32_t(glyph.m_uiHeight);
        rOut.m_Glyphs.push_back(std::move(glyph));
    }
    if (FT_HAS_KERNING(face))
        for (uint16_t a = 33; a < 127; ++a)
            for (uint16_t b = 33; b < 127; ++b)
            {
                FT_Vector kerning;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT,
                                   &kerning) == 0 &&
                    (kerning.x >> 6) != 0)
                    rOut.m_Pairs.push_back(Pair{a, b, int32_t(kerning.x >> 6)});
            }
    return true;
}

// Shelf packing in code order, faces one after the other; the page's height is
// the next power of two.
uint32_t Pack(std::vector<Face>& rFaces)
{
    uint32_t uiX = kPadding, uiY = kPadding, uiShelf = 0;
    for (Face& rFace : rFaces)
        for (Glyph& rGlyph : rFace.m_Glyphs)
        {
            if (rGlyph.m_Coverage.empty())
                continue;
            if (uiX + rGlyph.m_uiWidth + kPadding > kPageWidth)
            {
                uiX = kPadding;
                uiY += uiShelf + kPadding;
                uiShelf = 0;
            }
            rGlyph.m_uiX = uiX;
            rGlyph.m_uiY = uiY;
            uiX += rGlyph.m_uiWidth + kPadding;
            uiShelf = std::max(uiShelf, rGlyph.m_uiHeight);
        }
    const uint32_t uiUsed = uiY + uiShelf + kPadding;
    uint32_t uiHeight = 1;
    while (uiHeight < uiUsed)
        uiHeight *= 2;
    return uiHeight;
}

void WriteBytes(std::ostream& out, const uint8_t* pBytes, size_t uiCount)
{
    char acHex[8];
    for (size_t i = 0; i < uiCount; ++i)
    {
        std::snprintf(acHex, sizeof(acHex), "%u,", unsigned(pBytes[i]));
        out << acHex << ((i % 32 == 31) ? "\n" : "");
    }
    out << "\n";
}

void WriteEscaped(std::ostream& out, const char* pcText)
{
    out << "\"";
    for (const char* p = pcText; *p; ++p)
    {
        if (*p == '\n')
            out << "\\n\"\n\"";
        else if (*p == '"' || *p == '\\')
            out << '\\' << *p;
        else
            out << *p;
    }
    out << "\"";
}

std::string Source(const std::vector<Face>& faces, uint32_t uiPageHeight)
{
    std::vector<uint8_t> page(size_t(kPageWidth) * uiPageHeight, 0);
    for (const Face& face : faces)
        for (const Glyph& glyph : face.m_Glyphs)
            for (uint32_t y = 0; y < glyph.m_uiHeight; ++y)
                std::copy_n(&glyph.m_Coverage[size_t(y) * glyph.m_uiWidth], glyph.m_uiWidth,
                            &page[size_t(glyph.m_uiY + y) * kPageWidth + glyph.m_uiX]);

    std::ostringstream out;
    out << "// Written by tools/uifontgen/ovuifontgen.cpp from DejaVu Sans at build time; do not edit.\n"
           "// The font's licence: OvUiFontGlyphs.NOTICE beside this file.\n"
           "#include \"tools/pack/OvUiFontGlyphs.h\"\n\n"
           "namespace\n{\n";
    for (size_t f = 0; f < faces.size(); ++f)
    {
        out << "const OvUiFontGlyphData kGlyphs" << f << "[] = {\n";
        for (const Glyph& g : faces[f].m_Glyphs)
            out << "    {" << g.m_usCode << ", " << g.m_uiX << ", " << g.m_uiY << ", " << g.m_uiWidth << ", "
                << g.m_uiHeight << ", " << g.m_iOffsetX << ", " << g.m_iAdvance << ", " << g.m_iOffsetY << ", "
                << (g.m_Coverage.empty() ? 0 : 1) << "},\n";
        out << "};\n";
        out << "const OvUiFontPairData kPairs" << f << "[] = {\n";
        for (const Pair& p : faces[f].m_Pairs)
            out << "    {" << p.m_usPrevious << ", " << p.m_usCurrent << ", " << p.m_iAdjust << "},\n";
        if (faces[f].m_Pairs.empty())
            out << "    {0, 0, 0},\n";
        out << "};\n";
    }
    out << "}  // namespace\n\n";
    out << "const uint32_t kOvUiFontPageWidth = " << kPageWidth << ";\n";
    out << "const uint32_t kOvUiFontPageHeight = " << uiPageHeight << ";\n";
    out << "const uint8_t kOvUiFontPage[] = {\n";
    WriteBytes(out, page.data(), page.size());
    out << "};\n";
    out << "const OvUiFontFaceData kOvUiFontFaces[] = {\n";
    for (size_t f = 0; f < faces.size(); ++f)
        out << "    {" << faces[f].m_uiPixelSize << ", " << faces[f].m_iLineHeight << ", " << faces[f].m_iCapHeight
            << ", kGlyphs" << f << ", " << faces[f].m_Glyphs.size() << ", kPairs" << f << ", "
            << faces[f].m_Pairs.size() << "},\n";
    out << "};\n";
    out << "const uint32_t kOvUiFontFaceCount = " << faces.size() << ";\n";
    out << "const char kOvUiFontNotice[] =\n";
    WriteEscaped(out, kNotice);
    out << ";\n";
    return out.str();
}

// Writes the file only when its bytes change, so the build does not recompile
// what did not change.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
        {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "ovuifontgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ovuifontgen <font.ttf> <OvUiFontGlyphs.cpp>\n");
        return 2;
    }
    const char* pcFont = argv[1];
    const std::filesystem::path output = argv[2];
    std::error_code error;
    if (!std::filesystem::is_regular_file(pcFont, error))
    {
        std::fprintf(stderr,
                     "ovuifontgen: the UI font %s is missing; install the Debian package \"%s\" "
                     "(tools/install-deps.sh does)\n",
                     pcFont, kFontPackage);
        return 1;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        std::fprintf(stderr, "ovuifontgen: FreeType does not start\n");
        return 1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, pcFont, 0, &face) != 0)
    {
        std::fprintf(stderr,
                     "ovuifontgen: the UI font %s cannot be read as a font; reinstall the Debian package \"%s\"\n",
                     pcFont, kFontPackage);
        FT_Done_FreeType(library);
        return 1;
    }
    std::vector<Face> faces;
    bool bOk = true;
    for (uint32_t uiSize : kPixelSizes)
        bOk = bOk && Render(face, uiSize, faces.emplace_back(), pcFont);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!bOk)
        return 1;
    const uint32_t uiPageHeight = Pack(faces);
    std::filesystem::path notice = output;
    notice.replace_extension(".NOTICE");
    if (!WriteIfChanged(output, Source(faces, uiPageHeight)) || !WriteIfChanged(notice, kNotice))
        return 1;
    return 0;
}
