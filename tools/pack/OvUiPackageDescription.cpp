#include "tools/pack/OvUiPackageDescription.h"

#include <set>
#include <sstream>

#include "tools/pack/OvPackDescriptionLine.h"
#include "tools/pack/OvUiPackageWriter.h"

namespace
{
const std::set<std::string> kPayloadWords = {"word", "float", "text", "id", "label", "ref", "align", "reloc", "dds"};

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

bool OvParseUiPackageDescription(const std::string& text, OvUiPackageWriter& rWriter, std::string& rError)
{
    OvUiSetWriter* pSet = &rWriter.m_Base;
    std::stringstream in(text);
    std::string line;
    for (int iLine = 1; std::getline(in, line); ++iLine)
    {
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
        OvPackLineReader r(fields, error);
        OvUiChunkWriter* pChunk = pSet->m_Chunks.empty() ? nullptr : &pSet->m_Chunks.back();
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
            pSet->m_iDatTail = int32_t(r.Number("tail", pSet->m_iDatTail));
            pSet->m_uiDroppedBlocks = uint32_t(r.Number("dropblocks", pSet->m_uiDroppedBlocks));
            pSet->m_bWriteEmpty = pSet->m_bWriteEmpty || r.Number("empty", 0) != 0;
        }
        else if (word == "gpu")
        {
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
                chunk.m_iStoredSize = r.Number("size", -1);
                chunk.m_iBlockSize = r.Number("blocksize", -1);
                chunk.m_bNoTerminator = r.Number("noterminator", 0) != 0;
            }
        }
        else if (!pChunk && kPayloadWords.count(word))
        {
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
            if (!ParseFormat(r.Text("format", "argb32"), eFormat))
                r.Fail("unknown image format \"" + r.Text("format") + "\"");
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
    return true;
}
