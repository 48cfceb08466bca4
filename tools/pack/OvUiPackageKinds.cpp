/*
 * Turns typed tracks, scenes and objects into chunks of a set. Each builder writes a count and a
 * table of fixed-size entries first, then the variable data those entries point to. The pointers
 * are Ref words bound to labels that carry the entry's index, and they stay 0 until the set's
 * Build resolves them. Table and data loops must therefore walk the same order, which is why
 * sorting comes before the first write.
 */
#include "tools/pack/OvUiPackageKinds.h"

#include <algorithm>
#include <cstring>

#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiPackageWriter.h"

uint32_t OvUiId(const std::string& name)
{
    return StringIdHash(name.c_str());
}

OvUiChunkWriter& OvUiAddKeyFrames(OvUiSetWriter& rSet, std::vector<OvUiTrack> tracks)
{
    // Sorts the by-value parameter, so a caller's own vector keeps its order. Tracks with equal
    // ids end up in unspecified relative order.
    std::sort(tracks.begin(), tracks.end(), [](const OvUiTrack& a, const OvUiTrack& b) { return a.m_uiId < b.m_uiId; });
    OvUiChunkWriter& chunk = rSet.AddChunk("KFRM");
    OvUiPayloadWriter& p = chunk.m_Payload;
    p.Word(uint32_t(tracks.size()));
    for (size_t j = 0; j < tracks.size(); ++j)
    {
        p.Word(tracks[j].m_uiId);
        p.Ref("keys" + std::to_string(j));
        // The key count occupies the low 16 bits and the high half stays 0.
        p.Word(uint32_t(tracks[j].m_Keys.size()) & 0xFFFFu);
        p.Float(tracks[j].m_fWidth);
        p.Float(tracks[j].m_fHeight);
    }
    for (size_t j = 0; j < tracks.size(); ++j)
    {
        p.Label("keys" + std::to_string(j));
        for (const OvUiKey& k : tracks[j].m_Keys)
        {
            p.Word(k.m_uiLabel);
            p.Word(k.m_uiFrame);
            p.Bytes(k.m_aucColour, 4);
            p.Float(k.m_fX);
            p.Float(k.m_fY);
            p.Float(k.m_fScaleX);
            p.Float(k.m_fScaleY);
            // The flag belongs in the upper half of the word at key offset 28: visible 1 gives
            // 0x00010000, which puts the 1 at byte 30.
            p.Word(uint32_t(k.m_usVisible) << 16);
            p.Float(k.m_fRotation);
            p.Float(k.m_fDepth);
            // The common part above is 40 bytes; 16 corner bytes make 56, 15 particle words make
            // 100. Any other stride writes just the 40. The stride itself is not stored in the
            // payload.
            if (tracks[j].m_uiStride == 56)
                p.Bytes(k.m_aucCorners, 16);
            else if (tracks[j].m_uiStride == 100)
                for (uint32_t w : k.m_auiParticle)
                    p.Word(w);
        }
    }
    return chunk;
}

OvUiChunkWriter& OvUiAddScenes(OvUiSetWriter& rSet, std::vector<OvUiScene> scenes)
{
    OvUiChunkWriter& chunk = rSet.AddChunk("SCNE");
    OvUiPayloadWriter& p = chunk.m_Payload;
    p.Word(uint32_t(scenes.size()));
    for (size_t k = 0; k < scenes.size(); ++k)
    {
        p.Word(scenes[k].m_uiId);
        p.Word(uint32_t(scenes[k].m_Roots.size()));
        p.Word(scenes[k].m_uiFitMode);
        p.Ref("roots" + std::to_string(k));
        p.Float(scenes[k].m_fWidth);
        p.Float(scenes[k].m_fHeight);
    }
    for (size_t k = 0; k < scenes.size(); ++k)
    {
        // Set even for a scene with no roots, because Build fails on a Ref whose label is missing.
        p.Label("roots" + std::to_string(k));
        for (uint32_t uiRoot : scenes[k].m_Roots)
            p.Word(uiRoot);
    }
    return chunk;
}

OvUiChunkWriter& OvUiAddObjects(OvUiSetWriter& rSet, std::vector<OvUiObject> objects)
{
    std::sort(objects.begin(), objects.end(),
              [](const OvUiObject& a, const OvUiObject& b) { return a.m_uiId < b.m_uiId; });
    OvUiChunkWriter& chunk = rSet.AddChunk("OBJS");
    OvUiPayloadWriter& p = chunk.m_Payload;
    p.Word(0);
    p.Word(0);
    p.Word(uint32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        p.Word(objects[i].m_uiId);
        // Exactly four characters go out; the fifth in m_acKind is the terminator.
        p.Bytes(objects[i].m_acKind, 4);
        p.Ref("record" + std::to_string(i));
        p.Word(0);
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const OvUiObject& o = objects[i];
        const std::string kind(o.m_acKind, 4);
        p.Label("record" + std::to_string(i));
        const uint32_t uiStart = p.Offset();
        // Pads the current record with zero words up to a byte offset counted from its start. It
        // writes nothing if the record is already that long, so the fields before a call must fit
        // below the offset.
        auto zerosTo = [&](uint32_t uiOffset) {
            while (p.Offset() < uiStart + uiOffset)
                p.Word(0);
        };
        if (kind == "GROP")
        {
            p.Word(o.m_uiTrack);
            p.Word(0);
            p.Word(o.m_uiPriority);
            p.Float(o.m_fPivotX);
            p.Float(o.m_fPivotY);
            p.Word(uint32_t(o.m_Children.size()));
            p.Ref("children" + std::to_string(i));
            // The child ids follow directly after the reference, so for a record starting at
            // payload offset 100 the reference sits at 124 and resolves to 128.
            p.Label("children" + std::to_string(i));
            for (uint32_t uiChild : o.m_Children)
                p.Word(uiChild);
        }
        else if (kind == "GORD" || kind == "GNRC")
        {
            p.Word(o.m_uiTrack);
            p.Word(o.m_uiLinked);
            zerosTo(16);
            p.Word(o.m_uiBlend);
            p.Word(o.m_uiPriority);
            p.Float(o.m_fPivotX);
            p.Float(o.m_fPivotY);
            p.Word(o.m_uiCallback);
        }
        else if (kind == "HELP")
        {
            p.Word(o.m_uiTrack);
            p.Word(0);
            p.Word(o.m_uiPriority);
        }
        else if (kind == "MSGB")
        {
            p.Word(o.m_uiTrack);
            zerosTo(52);
            p.Word(o.m_uiLinked);
            // Linked id took bytes 52 to 55; the priority lands at 96 and ends the record at 100
            // bytes.
            zerosTo(96);
            p.Word(o.m_uiPriority);
        }
        else if (kind == "SCIS")
        {
            p.Word(o.m_uiTrack);
            p.Word(0);
            p.Float(o.m_fPivotX);
            p.Float(o.m_fPivotY);
        }
        else if (kind == "PART")
        {
            p.Word(0);
            p.Word(o.m_uiTrack);
            zerosTo(32);
            p.Word(o.m_uiPriority);
        }
        else if (kind == "TXTR")
        {
            p.Word(o.m_uiTexture);
            p.Word(o.m_uiTexture2);
            p.Word(o.m_uiTrack);
            p.Word(o.m_uiLinked);
            zerosTo(0x24);
            p.Word(o.m_uiBlend);
            p.Word(o.m_uiPriority);
            p.Float(o.m_fPivotX);
            p.Float(o.m_fPivotY);
        }
        else if (kind == "TEXT")
        {
            p.Word(o.m_uiFont);
            p.Word(o.m_uiString);
            p.Word(o.m_uiTrack);
            p.Word(o.m_uiLinked);
            zerosTo(0x20);
            // Three fields share this word: alignment in the low half, wrap at bit 16, fit at bit
            // 24. Alignment 1 with both flags set gives 0x01010001.
            p.Word(o.m_usAlign | (o.m_bWrap ? 1u << 16 : 0u) | (o.m_bFit ? 1u << 24 : 0u));
            p.Float(o.m_fFitWidth);
            zerosTo(0x30);
            p.Word(o.m_uiPriority);
            p.Float(o.m_fOffsetX);
            p.Float(o.m_fOffsetY);
        }
    }
    return chunk;
}
