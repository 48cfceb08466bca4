/*
 * Turns a line-based text description into the chunks of a package writer's base and language
 * sets. Each line is split into a statement word and fields, and the word selects a branch that
 * reads the fields with defaults. Payload statements append at once to the current set's last
 * chunk, while tracks, objects, scenes, fonts and strings gather in PendingKinds and are written
 * together at the next set or chunk line or at the end. Keys, glyphs and kerning pairs attach to
 * the latest gathered track or font, so line order matters. The first bad line stops the parse
 * with its number in the error.
 */
#include "tools/pack/OvUiPackageDescription.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "tools/pack/OvPackDescriptionLine.h"
#include "tools/pack/OvUiPackageKinds.h"
#include "tools/pack/OvUiPackageWriter.h"

namespace
{
// Consulted only while the set has no chunk, to tell a misplaced payload statement from an unknown
// word. A new payload statement needs an entry here as well as its branch below.
const std::set<std::string> kPayloadWords = {"word", "float", "text", "id", "label", "ref", "align", "reloc", "dds"};

// A name's id, or a number given as such (decimal or 0x hex).
uint32_t IdOf(const std::string& text)
{
    // A leading digit decides, so a name that starts with one cannot be hashed. Base 0 also reads
    // a leading zero as octal: 010 gives 8.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9')
        return uint32_t(std::strtoul(text.c_str(), nullptr, 0));
    return OvUiId(text);
}

std::vector<uint32_t> IdsOf(const std::string& text)
{
    std::vector<uint32_t> ids;
    std::stringstream in(text);
    std::string item;
    // Empty items are dropped, so "A,,B" gives two ids, but spaces are kept: in "A, B" the second
    // name is hashed with its leading space.
    while (std::getline(in, item, ','))
        if (!item.empty())
            ids.push_back(IdOf(item));
    return ids;
}

// Tracks, objects and scenes of a set, written as chunks when the set's next
// chunk starts, another set is chosen, or the text ends.
struct PendingKinds
{
    std::vector<OvUiTrack> m_Tracks;
    std::vector<OvUiObject> m_Objects;
    std::vector<OvUiScene> m_Scenes;
    std::vector<OvUiFontDesc> m_Fonts;
    std::vector<OvUiStringDesc> m_Strings;

    // Writes the kinds in a fixed order, whatever their order in the text, and skips the empty
    // ones. The reset at the end clears the moved-from lists, so a second flush without new
    // statements adds nothing.
    void Flush(OvUiSetWriter& rSet)
    {
        if (!m_Fonts.empty())
            OvUiAddFont(rSet, std::move(m_Fonts));
        if (!m_Strings.empty())
            OvUiAddText(rSet, std::move(m_Strings));
        if (!m_Tracks.empty())
            OvUiAddKeyFrames(rSet, std::move(m_Tracks));
        if (!m_Objects.empty())
            OvUiAddObjects(rSet, std::move(m_Objects));
        if (!m_Scenes.empty())
            OvUiAddScenes(rSet, std::move(m_Scenes));
        *this = PendingKinds();
    }
};

// Names match exactly, in lower case. On an unknown name rFormat keeps the caller's value.
bool ParseFormat(const std::string& text, OvUiDdsFormat& rFormat)
{
    static const std::pair<const char*, OvUiDdsFormat> kFormats[] = {
        {"rgb24", OvUiDdsFormat::Rgb24}, {"argb32", OvUiDdsFormat::Argb32}, {"dxt1", OvUiDdsFormat::Dxt1},
        {"dxt2", OvUiDdsFormat::Dxt2},   {"dxt3", OvUiDdsFormat::Dxt3},     {"dxt4", OvUiDdsFormat::Dxt4},
        {"dxt5", OvUiDdsFormat::Dxt5}};
    for (const auto& [pcName, eFormat] : kFormats)
    {
        if (text == pcName)
        {
            rFormat = eFormat;
            return true;
        }
    }
    return false;
}
}  // namespace

// Returns false at the first bad line with rError set. The writer may by then hold the chunks of
// earlier lines, while kinds still pending are lost, so a failed writer should not be used as a
// finished package. Blank and comment lines count towards the line number.
bool OvParseUiPackageDescription(const std::string& text, OvUiPackageWriter& rWriter, std::string& rError)
{
    OvUiSetWriter* pSet = &rWriter.m_Base;
    PendingKinds pending;
    std::stringstream in(text);
    std::string line;
    for (int iLine = 1; std::getline(in, line); ++iLine)
    {
        // Cuts a comment only when no quote stands before the hash sign. Without any quote, find
        // returns npos, which is greater than every position, so the cut is made. With a quote
        // before it, as in text="a # b", the line goes whole to OvSplitPackLine.
        const size_t uiHash = line.find('#');
        if (uiHash != std::string::npos && line.find('"') > uiHash)
            line.erase(uiHash);
        std::string word;
        OvPackFields fields;
        std::string error;
        if (!OvSplitPackLine(line, word, fields, error))
        {
            rError = "line " + std::to_string(iLine) + ": " + error;
            return false;
        }
        if (word.empty())
            continue;
        // The reader shares the error string, so a branch may call Fail and carry on with default
        // values; the single check after the branches reports it.
        OvPackLineReader r(fields, error);
        // Looked up again for each line, since set and chunk statements change which chunk is
        // last. Pending kinds are not chunks yet, so payload words after a track still go to the
        // chunk before it.
        OvUiChunkWriter* pChunk = pSet->m_Chunks.empty() ? nullptr : &pSet->m_Chunks.back();
        // Has to run before pSet changes, or the gathered kinds would land in the newly chosen
        // set, and before AddChunk, so that they come ahead of the new chunk.
        if (word == "set" || word == "chunk")
            pending.Flush(*pSet);
        if (word == "set")
        {
            const std::string name = r.Text("name", "base");
            if (name == "base")
                pSet = &rWriter.m_Base;
            else if (name == "language")
            {
                pSet = &rWriter.m_Language;
                rWriter.m_LanguageSuffix = r.Text("suffix", rWriter.m_LanguageSuffix);
            }
            else
                r.Fail("a set is named base or language");
            // The current values serve as defaults, so choosing a set again without these fields
            // leaves them alone. The empty flag can be switched on but not off again.
            pSet->m_iDatTail = int32_t(r.Number("tail", pSet->m_iDatTail));
            pSet->m_uiDroppedBlocks = uint32_t(r.Number("dropblocks", pSet->m_uiDroppedBlocks));
            pSet->m_bWriteEmpty = pSet->m_bWriteEmpty || r.Number("empty", 0) != 0;
        }
        else if (word == "gpu")
        {
            // Replaces the set's GPU data with filler bytes of the given size; a second gpu line
            // does not append.
            pSet->m_Gpu.assign(size_t(r.Number("size", 0)), uint8_t(0xAB));
        }
        else if (word == "chunk")
        {
            const std::string code = r.Text("fourcc");
            if (code.size() != 4)
                r.Fail("\"fourcc\" is not four letters");
            else
            {
                OvUiChunkWriter& chunk = pSet->AddChunk(code.c_str(), uint32_t(r.Number("param", 0)));
                // The size fields stay at -1 when the line does not give them, which keeps "not
                // given" apart from a size of 0.
                chunk.m_iStoredSize = r.Number("size", -1);
                chunk.m_iBlockSize = r.Number("blocksize", -1);
                chunk.m_bNoTerminator = r.Number("noterminator", 0) != 0;
            }
        }
        else if (word == "track")
        {
            OvUiTrack track;
            track.m_uiId = IdOf(r.Text("name"));
            track.m_uiStride = uint32_t(r.Number("stride", 40));
            if (track.m_uiStride != 40 && track.m_uiStride != 56 && track.m_uiStride != 100)
                r.Fail("a key stride is 40, 56 or 100");
            track.m_fWidth = r.Float("width", 0.0f);
            track.m_fHeight = r.Float("height", 0.0f);
            pending.m_Tracks.push_back(track);
        }
        else if (word == "key")
        {
            // A set or chunk line empties the pending list, so a key has to follow its track
            // before the next such line.
            if (pending.m_Tracks.empty())
                r.Fail("a key before any track");
            else
            {
                OvUiKey key;
                key.m_uiLabel = r.Has("label") ? IdOf(r.Text("label")) : 0;
                key.m_uiFrame = uint32_t(r.Number("frame", 0));
                const char* const apcColour[4] = {"red", "green", "blue", "alpha"};
                for (int i = 0; i < 4; ++i)
                    key.m_aucColour[i] = uint8_t(r.Number(apcColour[i], 255));
                key.m_fX = r.Float("x", 0.0f);
                key.m_fY = r.Float("y", 0.0f);
                key.m_fScaleX = r.Float("sx", 1.0f);
                key.m_fScaleY = r.Float("sy", 1.0f);
                key.m_usVisible = uint16_t(r.Number("visible", 1));
                key.m_fRotation = r.Float("rotation", 0.0f);
                key.m_fDepth = r.Float("depth", 0.0f);
                // The top byte goes first: 0x11223344 gives each corner 0x11, 0x22, 0x33, 0x44.
                const uint32_t uiCorner = uint32_t(r.Number("corners", 0));   // one RGBA word for all four
                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < 4; ++i)
                        key.m_aucCorners[c][i] = uint8_t(uiCorner >> (24 - 8 * i));
                pending.m_Tracks.back().m_Keys.push_back(key);
            }
        }
        else if (word == "object")
        {
            OvUiObject object;
            object.m_uiId = IdOf(r.Text("name"));
            const std::string kind = r.Text("kind", "GORD");
            if (kind.size() != 4)
                r.Fail("\"kind\" is not four letters");
            else
                std::memcpy(object.m_acKind, kind.c_str(), 4);
            // An absent reference is stored as 0 and does not go through IdOf. Names that are
            // given are not checked against the objects or tracks declared, so they may refer to
            // later lines.
            object.m_uiTrack = r.Has("track") ? IdOf(r.Text("track")) : 0;
            object.m_uiPriority = uint32_t(r.Number("priority", 0));
            object.m_fPivotX = r.Float("pivotx", 0.0f);
            object.m_fPivotY = r.Float("pivoty", 0.0f);
            object.m_Children = IdsOf(r.Text("children"));
            object.m_uiLinked = r.Has("linked") ? IdOf(r.Text("linked")) : 0;
            object.m_uiCallback = uint32_t(r.Number("callback", 0));
            object.m_uiBlend = uint32_t(r.Number("blend", 0));
            object.m_uiTexture = r.Has("texture") ? IdOf(r.Text("texture")) : 0;
            // A plain number, unlike the texture and string references, to match the numeric id of
            // the font statement.
            object.m_uiFont = uint32_t(r.Number("font", 0));
            object.m_uiString = r.Has("string") ? IdOf(r.Text("string")) : 0;
            object.m_usAlign = uint16_t(r.Number("align", 0));
            object.m_bWrap = r.Number("wrap", 0) != 0;
            object.m_bFit = r.Number("fit", 0) != 0;
            object.m_fFitWidth = r.Float("fitwidth", 0.0f);
            object.m_fOffsetX = r.Float("offsetx", 0.0f);
            object.m_fOffsetY = r.Float("offsety", 0.0f);
            pending.m_Objects.push_back(object);
        }
        else if (word == "font")
        {
            OvUiFontDesc font;
            font.m_uiId = uint32_t(r.Number("id", 0));
            font.m_iLineHeight = int32_t(r.Number("lineheight", 0));
            font.m_fScaleX = r.Float("scalex", 1.0f);
            font.m_fScaleY = r.Float("scaley", 1.0f);
            pending.m_Fonts.push_back(font);
        }
        else if (word == "glyph" || word == "kerning")
        {
            // Like keys, glyphs and pairs belong to the latest font since the last flush.
            OvUiFontDesc* pFont = pending.m_Fonts.empty() ? nullptr : &pending.m_Fonts.back();
            if (!pFont)
                r.Fail("a glyph or kerning pair before any font");
            else if (word == "glyph")
            {
                OvUiGlyphDesc g;
                g.m_usCode = uint16_t(r.Number("code", 0));
                g.m_uiPage = r.Has("page") ? IdOf(r.Text("page")) : 0;
                g.m_usX = uint16_t(r.Number("x", 0));
                g.m_usY = uint16_t(r.Number("y", 0));
                g.m_usWidth = uint16_t(r.Number("width", 0));
                g.m_usHeight = uint16_t(r.Number("height", 0));
                g.m_sOffsetX = int16_t(r.Number("offsetx", 0));
                g.m_sAdvance = int16_t(r.Number("advance", 0));
                g.m_sOffsetY = int16_t(r.Number("offsety", 0));
                g.m_bImage = r.Number("image", 1) != 0;
                pFont->m_Glyphs.push_back(g);
            }
            else
                pFont->m_Pairs.push_back(OvUiKerningDesc{uint16_t(r.Number("first", 0)),
                                                       uint16_t(r.Number("second", 0)),
                                                       int32_t(r.Number("adjust", 0))});
        }
        else if (word == "string")
        {
            pending.m_Strings.push_back(OvUiStringDesc{IdOf(r.Text("name")), r.Text("text")});
        }
        else if (word == "scene")
        {
            OvUiScene scene;
            scene.m_uiId = IdOf(r.Text("name"));
            scene.m_uiFitMode = uint32_t(r.Number("fit", 0));
            scene.m_fWidth = r.Float("width", 1280.0f);
            scene.m_fHeight = r.Float("height", 720.0f);
            scene.m_Roots = IdsOf(r.Text("roots"));
            pending.m_Scenes.push_back(scene);
        }
        else if (!pChunk && kPayloadWords.count(word))
        {
            // The two tests for a missing chunk come before the payload branches, which use pChunk
            // without checking it.
            r.Fail("\"" + word + "\" before any chunk");
        }
        else if (!pChunk)
            r.Fail("unknown statement \"" + word + "\"");
        else if (word == "word")
            pChunk->m_Payload.Word(uint32_t(r.Number("value", 0)));
        else if (word == "float")
            pChunk->m_Payload.Float(r.Float("value", 0.0f));
        else if (word == "text")
            pChunk->m_Payload.Text(r.Text("value"));
        else if (word == "id")
            pChunk->m_Payload.Id(r.Text("name"));
        else if (word == "label")
            pChunk->m_Payload.Label(r.Text("name"));
        else if (word == "ref")
            pChunk->m_Payload.Ref(r.Text("label"), uint32_t(r.Number("delta", 0)));
        else if (word == "align")
            pChunk->m_Payload.Align(uint32_t(r.Number("to", 4)));
        else if (word == "reloc")
            pChunk->m_ExtraRelocations.push_back(
                OvUiRelocation{uint16_t(r.Number("tag", 1)), uint32_t(r.Number("offset", 0))});
        else if (word == "dds")
        {
            OvUiDdsFormat eFormat = OvUiDdsFormat::Argb32;
            // On an unknown format eFormat stays Argb32 and an image is still built, but the line
            // then fails at the check below.
            if (!ParseFormat(r.Text("format", "argb32"), eFormat))
                r.Fail("unknown image format \"" + r.Text("format") + "\"");
            // Aligning before the label makes the label mark the image's first byte and not the
            // padding; aligning after it keeps the next payload item on a 4-byte boundary.
            pChunk->m_Payload.Align(4);
            if (r.Has("label"))
                pChunk->m_Payload.Label(r.Text("label"));
            const std::vector<uint8_t> image =
                OvUiMakeDds(uint32_t(r.Number("width", 4)), uint32_t(r.Number("height", 4)), eFormat,
                            uint32_t(r.Number("colour", 0xFFFFFFFF)), uint32_t(r.Number("cut", 0)));
            pChunk->m_Payload.Bytes(image.data(), image.size());
            pChunk->m_Payload.Align(4);
        }
        else
            r.Fail("unknown statement \"" + word + "\"");
        if (!r.Ok())
        {
            rError = "line " + std::to_string(iLine) + ": " + error;
            return false;
        }
    }
    // No set or chunk line follows the last kinds, so they are written here.
    pending.Flush(*pSet);
    return true;
}
