#pragma once
// Cut-scene files for the image writer: a whole definition image of streams,
// rigs, cameras and generic definitions (audio and exported nodes), each named
// and tagged as the authors tag them ("OV_FORCEEXPORT_", "OV_AREA_", "_Anim_",
// "::", "|", "OV_ANIMATOR_", audio files "SID_<digits>.<ext>"), linked into a
// definition tree by parent index. Also the movie definition chunk ('OMOH').
// Ownership: plain values. Thread: any. Errors: a builder that refuses answers
// false with the reason in rError.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvClassId.h"
#include "tools/pack/OvImageWriter.h"

enum class OvPackCutSceneKind
{
    Stream,    // an animation stream (OvDefAnimHeader): m_fDuration, m_uiStreamFlags
    Rig,       // an animator (OvDefAnimatorHeader) with one channel
    Camera,    // a camera definition ('OCEH')
    Generic,   // a header of m_cHeaderId building a definition of m_cDefClassId, with m_Attributes
};

struct OvPackCutSceneNode
{
    OvPackCutSceneKind m_eKind = OvPackCutSceneKind::Generic;
    std::string m_Name;
    bool m_bHasName = true;
    bool m_bHasTag = false;
    std::string m_Tag;
    int32_t m_iParent = -1;                 // index into the node list, -1 for none
    float m_fDuration = 1.0f;               // streams
    uint32_t m_uiStreamFlags = 0;           // streams: bit 0 PlayLooped
    OvClassId m_cHeaderId = OvMakeClassId("OCHB");
    OvClassId m_cDefClassId = OvMakeClassId("OBDN");
    std::vector<OvPackAttribute> m_Attributes;

    // An audio definition of a test or game class named "OvDefAudioNode" (whose
    // header is the generic one) playing the file.
    static OvPackCutSceneNode Audio(const std::string& name, const std::string& file, OvClassId cDefClassId,
                                    int32_t iParent);
};

// Adds every node in order; puiHeaders (when given) receives the header index of
// each. False when a builder refuses or a parent index is not an earlier node.
bool OvPackAddCutScene(OvImageWriter& rWriter, const std::vector<OvPackCutSceneNode>& nodes,
                       std::vector<uint32_t>* puiHeaders, std::string& rError);

// A movie definition chunk: the generic header with class 'OMOH' building an
// 'OMOD' definition.
OvPackHeader OvPackMovieHeader(const std::string& name);


// The text form of a cut-scene file, one definition a line ('#' starts a comment;
// PARENT is the 0-based line index of an earlier definition, or -1):
//   stream NAME DURATION [PARENT]
//   rig NAME [PARENT]
//   camera NAME [PARENT]
//   audio NAME FILE [PARENT]      (class "OvDefAudioNode", 'OAUD')
//   node NAME [PARENT]            (a plain definition)
//   movie NAME                    (an 'OMOH' chunk; it takes no line index)
// False with "line N: ..." in rError for a line that does not read.
bool OvPackParseCutScene(const std::string& text, std::vector<OvPackCutSceneNode>& rNodes,
                         std::vector<std::string>& rMovies, std::string& rError);
