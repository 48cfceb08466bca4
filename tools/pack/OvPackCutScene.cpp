/*
 * Reads a line-based text into a list of cut-scene nodes and writes such a list into an image as
 * linked headers. The parser and the writing step meet only in the node vector, where a parent is
 * a node index and has to come before its child. Writing picks a builder by node kind, then sets
 * the name flag and parent link on the header the builder reported. Movies stay outside the node
 * list: the parser returns only their names, and a separate function makes a header from a name.
 */
#include "tools/pack/OvPackCutScene.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/pack/OvPackAnim.h"
#include "tools/pack/OvPackWorldHeaders.h"

OvPackCutSceneNode OvPackCutSceneNode::Audio(const std::string& name, const std::string& file, OvClassId cDefClassId,
                                             int32_t iParent)
{
    // The kind stays at its default, Generic, and the header class at 'OCHB', so the file name
    // reaches the image as an ordinary text attribute.
    OvPackCutSceneNode node;
    node.m_Name = name;
    node.m_cDefClassId = cDefClassId;
    node.m_iParent = iParent;
    node.m_Attributes.push_back(OvPackAttribute::Text("AudioFilename", file));
    return node;
}

namespace
{
// Answers the new header's index through puiHeader and leaves the parent unset, because only the
// caller knows which header each earlier node became.
bool AddNode(OvImageWriter& rWriter, const OvPackCutSceneNode& node, uint32_t* puiHeader, std::string& rError)
{
    switch (node.m_eKind)
    {
    case OvPackCutSceneKind::Stream:
    {
        OvPackAnimStreamInput input;
        input.m_Name = node.m_Name;
        input.m_bHasTag = node.m_bHasTag;
        input.m_Tag = node.m_Tag;
        input.m_fDuration = node.m_fDuration;
        input.m_fEndTime = node.m_fDuration;
        input.m_uiFlags = node.m_uiStreamFlags;
        input.m_Attributes = node.m_Attributes;
        return OvPackAddAnimStream(rWriter, input, puiHeader, rError);
    }
    case OvPackCutSceneKind::Rig:
    {
        OvPackRigInput input;
        input.m_Name = node.m_Name;
        input.m_bHasTag = node.m_bHasTag;
        input.m_Tag = node.m_Tag;
        // A node has no channel list of its own, so the rig gets this single fixed channel.
        OvPackRigChannel channel;
        channel.m_Name = "Root";
        input.m_Channels.push_back(channel);
        input.m_Attributes = node.m_Attributes;
        return OvPackAddRig(rWriter, input, puiHeader, rError);
    }
    case OvPackCutSceneKind::Camera:
    {
        // The braces zero the whole record, so only the non-zero fields need setting, and the loop
        // over the diagonal is enough to make m_afLocal an identity matrix.
        OvDefCameraHeaderRecord record{};
        record.m_fVertFov = 60.0f;
        record.m_fHorizFov = 80.0f;
        record.m_fNearZ = 0.1f;
        record.m_fFarZ = 1000.0f;
        record.m_fWidthToHeight = 1.0f;
        record.m_uiTransformFlags = 0x1000u;
        for (int i = 0; i < 4; ++i)
            record.m_afLocal[i][i] = 1.0f;
        record.m_iAnimatorChannel = -1;
        OvPackHeader header = OvPackDefCameraHeader(node.m_Name, record);
        header.m_bHasTag = node.m_bHasTag;
        header.m_Tag = node.m_Tag;
        *puiHeader = rWriter.AddHeader(header);
        return true;
    }
    case OvPackCutSceneKind::Generic:
    {
        OvPackHeader header;
        header.m_cClassId = node.m_cHeaderId;
        header.m_cDefClassId = node.m_cDefClassId;
        header.m_bHasName = node.m_bHasName;
        header.m_Name = node.m_Name;
        header.m_bHasTag = node.m_bHasTag;
        header.m_Tag = node.m_Tag;
        header.m_Attributes = node.m_Attributes;
        *puiHeader = rWriter.AddHeader(header);
        return true;
    }
    }
    // Reached only when m_eKind holds a value outside the enumeration, since each case returns.
    rError = "unknown cut-scene node kind";
    return false;
}
}  // namespace

bool OvPackAddCutScene(OvImageWriter& rWriter, const std::vector<OvPackCutSceneNode>& nodes,
                       std::vector<uint32_t>* puiHeaders, std::string& rError)
{
    std::vector<uint32_t> headers;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const OvPackCutSceneNode& node = nodes[i];
        // Refuses a node that names itself as well as a later one: node 2 may name 0 or 1, but not
        // 2. Negative values pass and mean no parent.
        if (node.m_iParent >= int32_t(i))
        {
            rError = "cut-scene node " + std::to_string(i) + " names a parent that is not an earlier node";
            return false;
        }
        uint32_t uiHeader = 0;
        if (!AddNode(rWriter, node, &uiHeader, rError))
            return false;
        // Guards the indexing below against a builder that reports success without a valid index.
        if (uiHeader >= rWriter.m_Headers.size())
        {
            rError = "cut-scene node " + std::to_string(i) + " added no header";
            return false;
        }
        // Repeated here for all kinds because the stream, rig and camera branches do not pass the
        // flag on.
        rWriter.m_Headers[uiHeader].m_bHasName = node.m_bHasName;
        // Translates the node index into a header index. If the writer already held three headers
        // and each node adds one, node 0 is header 3, so a child naming 0 gets parent 3.
        if (node.m_iParent >= 0)
            rWriter.m_Headers[uiHeader].m_iParentIndex = int32_t(headers[size_t(node.m_iParent)]);
        headers.push_back(uiHeader);
    }
    if (puiHeaders)
        *puiHeaders = headers;
    return true;
}

OvPackHeader OvPackMovieHeader(const std::string& name)
{
    OvPackHeader header;
    header.m_cClassId = OvMakeClassId("OMOH");
    header.m_cDefClassId = OvMakeClassId("OMOD");
    header.m_Name = name;
    return header;
}

// Appends to both vectors without clearing them, so parent indices count from the start of rNodes
// as handed in. Entries read before a failing line stay in place.
bool OvPackParseCutScene(const std::string& text, std::vector<OvPackCutSceneNode>& rNodes,
                         std::vector<std::string>& rMovies, std::string& rError)
{
    std::istringstream lines(text);
    std::string line;
    for (int iLine = 1; std::getline(lines, line); ++iLine)
    {
        const size_t uiHash = line.find('#');
        if (uiHash != std::string::npos)
            line.resize(uiHash);
        std::istringstream words(line);
        std::string kind, name;
        if (!(words >> kind))
            continue;
        // Answers false so that a caller can report and leave in one statement. The line number
        // also counts blank, comment and movie lines.
        const auto fail = [&](const char* pcWhat) {
            rError = "line " + std::to_string(iLine) + ": " + pcWhat;
            return false;
        };
        if (!(words >> name))
            return fail("a name is missing");
        OvPackCutSceneNode node;
        node.m_Name = name;
        // Leaves before the push at the end of the loop, so a movie between two definitions does
        // not shift their indices: they remain 0 and 1.
        if (kind == "movie")
        {
            rMovies.push_back(name);
            continue;
        }
        if (kind == "stream")
        {
            node.m_eKind = OvPackCutSceneKind::Stream;
            if (!(words >> node.m_fDuration))
                return fail("a stream needs a duration");
        }
        else if (kind == "rig")
            node.m_eKind = OvPackCutSceneKind::Rig;
        else if (kind == "camera")
            node.m_eKind = OvPackCutSceneKind::Camera;
        else if (kind == "audio")
        {
            std::string file;
            if (!(words >> file))
                return fail("an audio definition needs a file name");
            // Replaces the whole node, name included. The -1 holds unless a parent word follows.
            node = OvPackCutSceneNode::Audio(name, file, OvMakeClassId("OAUD"), -1);
        }
        else if (kind != "node")
            return fail("unknown kind");
        std::string parent;
        if (words >> parent)
        {
            char* pcEnd = nullptr;
            // The end pointer catches trailing characters, so "2x" is refused. The node itself is
            // not in the list yet: with two nodes read, 0 and 1 are accepted and 2 is not.
            const long lParent = std::strtol(parent.c_str(), &pcEnd, 10);
            if (!pcEnd || *pcEnd != '\0' || lParent < -1 || lParent >= long(rNodes.size()))
                return fail("the parent is not an earlier line's index");
            node.m_iParent = int32_t(lParent);
        }
        rNodes.push_back(node);
    }
    return true;
}
