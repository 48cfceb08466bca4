/*
 * Fills an image writer from a text of one statement a line. Each line is split into a leading
 * word and its fields, and the branch for that word reads the fields and changes the writer at
 * once. Attribute and field statements act on the latest header or data block, so their order in
 * the text matters. Two things wait until the whole text is read: data labels are resolved to
 * block indices, and raw words and relocation entries go into a callback for the image block.
 */
#include "tools/pack/OvPackDescription.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackDescriptionLine.h"

namespace
{
// The largest object a data line may ask for: far above any resource record, far
// below a size that would make one line allocate gigabytes.
constexpr int64_t kMaxDataObjectSize = int64_t(16) << 20;
}  // namespace

// Stops at the first bad line or unresolved label; whatever earlier lines put into the writer
// stays there.
bool OvParsePackDescription(const std::string& text, OvImageWriter& rWriter, std::string& rError)
{
    // Maps a label to its block index. When two data lines use the same label, the later one
    // overwrites the entry.
    std::map<std::string, int32_t> blockLabels;
    // Kept as index and label, because a header may name a data block that appears further down
    // the text.
    std::vector<std::pair<uint32_t, std::string>> headerBlocks;  // header index, data label
    // Raw words and entries of the image block, added when it is laid out.
    auto pokes = std::make_shared<std::vector<std::pair<OvPackRef, uint32_t>>>();
    // Shared pointers, since the callback installed at the end still needs both lists after this
    // function has returned.
    auto raws = std::make_shared<std::vector<std::vector<uint32_t>>>();

    std::stringstream in(text);
    std::string line;
    for (int iLine = 1; std::getline(in, line); ++iLine)
    {
        const size_t uiHash = line.find('#');
        // Cuts only when no quote stands before the '#', so a quoted value such as "a#b" survives.
        // With an earlier quote the line goes to the splitter whole.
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
        // The reader works on this line's error string, which is tested once after all the
        // branches, so a branch can carry on past a bad field without its own exit.
        OvPackLineReader r(fields, error);
        if (word == "root")
        {
            // The current values serve as defaults, so a root line changes only the settings it
            // names.
            rWriter.m_uiVersion = uint32_t(r.Number("version", rWriter.m_uiVersion));
            rWriter.m_uiLoadFlags = uint32_t(r.Number("loadflags", rWriter.m_uiLoadFlags));
            rWriter.m_uiBaseFlags = uint32_t(r.Number("base", rWriter.m_uiBaseFlags));
            rWriter.m_uiExtFlags = uint32_t(r.Number("ext", rWriter.m_uiExtFlags));
            if (r.Has("tag"))
            {
                rWriter.m_bHasTag = true;
                rWriter.m_Tag = r.Text("tag");
            }
        }
        else if (word == "header")
        {
            OvPackHeader header;
            header.m_cClassId = r.Id("class", header.m_cClassId);
            header.m_cDefClassId = r.Id("def", header.m_cDefClassId);
            header.m_bHasName = r.Has("name");
            header.m_Name = r.Text("name");
            header.m_bHasTag = r.Has("tag");
            header.m_Tag = r.Text("tag");
            header.m_iParentIndex = int32_t(r.Number("parent", -1));
            header.m_uiBaseFlags = uint32_t(r.Number("base", header.m_uiBaseFlags));
            header.m_uiExtFlags = uint32_t(r.Number("ext", header.m_uiExtFlags));
            header.m_uiMask = uint32_t(r.Number("mask", header.m_uiMask));
            header.m_uiVersion = uint32_t(r.Number("version", 0));
            // The separate flag lets a data offset of 0 be told apart from a line that gives none.
            if (r.Has("dataoffset"))
            {
                header.m_bSetDataOffset = true;
                header.m_uiDataOffset = uint32_t(r.Number("dataoffset", 0));
            }
            header.m_bUnterminatedName = r.Number("unterminated", 0) != 0;
            const uint32_t uiIndex = rWriter.AddHeader(header);
            if (r.Has("data"))
                headerBlocks.emplace_back(uiIndex, r.Text("data"));
        }
        else if (word == "attr")
        {
            if (rWriter.m_Headers.empty())
                r.Fail("an attribute before any header");
            OvPackAttribute attribute;
            const std::string name = r.Text("name");
            // An explicit type wins; otherwise the code follows from the fields present: 11 with
            // text, 5 with int, 7 for the rest, keyed values included.
            const uint32_t uiType = uint32_t(r.Number("type", r.Has("text") ? 11 : (r.Has("int") ? 5 : 7)));
            if (r.Has("keys"))
                attribute = OvPackAttribute::AnimatedFloat(name, r.Floats("keys"), r.Floats("times"),
                                                           r.Float("loop", 0.0f));
            else if (r.Has("text"))
                attribute = OvPackAttribute::Text(name, r.Text("text"), uiType);
            else if (r.Has("int"))
                attribute = OvPackAttribute::Int(name, int32_t(r.Number("int", 0)), uiType);
            else
                attribute = OvPackAttribute::Float(name, r.Float("float", 0.0f));
            // Set after construction so that the code chosen above holds for each kind of
            // attribute, including the float forms, which are not given it.
            attribute.m_uiTypeCode = uiType;
            attribute.m_bStep = r.Number("step", 0) != 0;
            // The failure noted above does not leave the branch, so the empty test is repeated
            // here: back() on an empty vector is undefined.
            if (r.Ok() && !rWriter.m_Headers.empty())
                rWriter.m_Headers.back().m_Attributes.push_back(attribute);
        }
        else if (word == "data")
        {
            OvPackDataBlock block;
            block.m_cClassId = r.Id("class", 0);
            const int64_t iSize = r.Number("size", 96);
            // Clamped before narrowing to 32 bits. A size of 4294967392 would otherwise turn into
            // 96 and pass; clamped, it becomes 16777216, differs from iSize and is refused below.
            block.m_uiObjectSize = uint32_t(std::clamp<int64_t>(iSize, 0, kMaxDataObjectSize));
            block.m_bHasName = r.Has("name");
            block.m_Name = r.Text("name");
            block.m_bHasTag = r.Has("tag");
            block.m_Tag = r.Text("tag");
            block.m_uiBaseFlags = uint32_t(r.Number("base", block.m_uiBaseFlags));
            block.m_uiExtFlags = uint32_t(r.Number("ext", block.m_uiExtFlags));
            // m_Fields holds only what lies behind the first 96 bytes, zeroed: a size of 240 gives
            // 144 entries, and 96 or less gives none.
            if (iSize != int64_t(block.m_uiObjectSize))
                r.Fail("size " + std::to_string(iSize) + " is outside 0 to " + std::to_string(kMaxDataObjectSize) +
                       " bytes");
            else if (block.m_uiObjectSize > 96)
                block.m_Fields.assign(block.m_uiObjectSize - 96, 0);
            blockLabels[r.Text("label")] = int32_t(rWriter.AddDataBlock(block));
        }
        else if (word == "field")
        {
            if (rWriter.m_DataBlocks.empty())
                r.Fail("a field before any data block");
            else
            {
                OvPackDataBlock& rBlock = rWriter.m_DataBlocks.back();
                // In 64 bits, so no offset wraps round past the check.
                const int64_t iOffset = r.Number("offset", 0);
                const int64_t iWidth = r.Has("text") ? 8 : 4;  // a text field is a pointer slot
                // The whole field has to fit. In a 104-byte object a word may start at 96 to 100,
                // a text only at 96. For objects too small for any field the signed limit falls
                // below 96, so every offset is refused.
                if (iOffset < 96 || iOffset > int64_t(rBlock.m_uiObjectSize) - iWidth)
                {
                    r.Fail("the field at " + std::to_string(iOffset) + " lies outside the object's own bytes (96 to " +
                           std::to_string(rBlock.m_uiObjectSize) + ")");
                }
                else if (r.Has("text"))
                {
                    // Text offsets count from the start of the object, unlike the positions in
                    // m_Fields, which start at byte 96.
                    rBlock.m_Texts.emplace_back(uint32_t(iOffset), r.Text("text"));
                }
                else
                {
                    const uint32_t uiWord = uint32_t(r.Number("word", 0));
                    // Offset 100 lands at position 4 of m_Fields. Copying with memcpy matters
                    // because the offset need not be a multiple of four.
                    std::memcpy(rBlock.m_Fields.data() + (iOffset - 96), &uiWord, 4);
                }
            }
        }
        else if (word == "knob")
        {
            // Most overrides pair a value with a flag, so that 0 can be asked for. The size delta
            // and the relocation flags have no flag and default to their current values, so a
            // later knob line that omits them keeps them.
            OvPackBlock::FinishOptions& rFinish = rWriter.m_RootFinish;
            if (r.Has("version"))
                rWriter.m_uiVersion = uint32_t(r.Number("version", 47));
            if (r.Has("classid"))
            {
                rFinish.m_bSetClassId = true;
                rFinish.m_cClassId = r.Id("classid", 0);
            }
            if (r.Has("rootsize"))
            {
                rFinish.m_bSetObjectSize = true;
                rFinish.m_uiObjectSize = uint32_t(r.Number("rootsize", 336));
            }
            if (r.Has("total"))
            {
                rFinish.m_bSetTotalSize = true;
                rFinish.m_uiTotalSize = uint32_t(r.Number("total", 0));
            }
            rFinish.m_iTotalSizeDelta = r.Number("totaldelta", rFinish.m_iTotalSizeDelta);
            rFinish.m_uiRelocFlagsOr = uint32_t(r.Number("relocflags", rFinish.m_uiRelocFlagsOr));
            if (r.Has("chunkcount"))
            {
                rWriter.m_bSetChunkCount = true;
                rWriter.m_uiChunkCount = uint32_t(r.Number("chunkcount", 0));
            }
            if (r.Has("filesize"))
            {
                rWriter.m_bSetFileSize = true;
                rWriter.m_uiFileSize = uint32_t(r.Number("filesize", 0));
            }
        }
        else if (word == "poke")
        {
            // Only recorded here, because the place is given as a reference plus delta and the
            // block it belongs to is not laid out yet.
            pokes->emplace_back(OvPackRef(r.Text("at"), r.Number("delta", 0)), uint32_t(r.Number("word", 0)));
        }
        else if (word == "reloc")
        {
            // The order flags, slot, target is what the callback below relies on when it passes
            // the three words on by position.
            raws->push_back({uint32_t(r.Number("flags", 0)), uint32_t(r.Number("slot", 0)),
                             uint32_t(r.Number("target", 0))});
        }
        else
        {
            r.Fail("unknown statement \"" + word + "\"");
        }
        if (!error.empty())
        {
            rError = "line " + std::to_string(iLine) + ": " + error;
            return false;
        }
    }

    // Runs after the last line, when every label is known. A header whose label matches no block
    // fails the whole description.
    for (const auto& entry : headerBlocks)
    {
        auto it = blockLabels.find(entry.second);
        if (it == blockLabels.end())
        {
            rError = "header " + std::to_string(entry.first) + ": no data block \"" + entry.second + "\"";
            return false;
        }
        rWriter.m_Headers[entry.first].m_iDataBlock = it->second;
    }
    // With nothing recorded, a callback already set on the writer is left as it was; otherwise it
    // is replaced.
    if (!pokes->empty() || !raws->empty())
    {
        // Captures the pointers by value, which keeps the lists alive as long as the callback.
        // Words are patched first, then the raw entries are added, each in text order.
        rWriter.m_Customise = [pokes, raws](OvPackBlock& rBlock) {
            for (const auto& poke : *pokes)
                rBlock.PatchWord(poke.first, poke.second);
            for (const auto& raw : *raws)
                rBlock.AddRawRelocation(raw[0], raw[1], raw[2]);
        };
    }
    return true;
}
