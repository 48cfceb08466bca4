/*
 * Makes the parts the demo's foes are assembled from. Materials and body meshes go into the level
 * builder first; sounds and actor definitions follow once the level is in the writer, because both
 * hang under the index of the body's entity there. The sound headers and the WAV writer take their
 * paths from the same constants.
 */
#include "tools/demo/OvDemoSkarnKit.h"

#include <algorithm>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvPackAudioHeaders.h"
#include "tools/pack/OvPackWav.h"

int32_t OvDemoAddFoeMaterial(OvLevelImageBuilder& rLevel, const std::string& name, OvRGBA colour)
{
    // The index is read before the push, so it is the new texture's own: with 3 textures present
    // it is 3. Names are not looked up, so each call appends a new pair.
    const int32_t iTexture = int32_t(rLevel.m_Textures.size());
    rLevel.m_Textures.push_back({"Demo_Tex_" + name, 4, 4, false, colour});
    rLevel.m_Materials.push_back({"Demo_Mat_" + name, iTexture, false, false});
    return int32_t(rLevel.m_Materials.size()) - 1;
}

OvLevelMesh OvDemoFoeBody(const char* pcName, int32_t iMaterial, float x, float z)
{
    // The mesh has no geometry yet; callers append boxes in its own frame, where height 0 is the
    // floor.
    OvLevelMesh body;
    body.m_Name = pcName;
    body.m_iMaterial = iMaterial;
    body.m_afPosition[0] = x;
    body.m_afPosition[1] = kDemoFloorHeight;
    body.m_afPosition[2] = z;
    return body;
}

void OvDemoAddFoeSound(OvImageWriter& rWriter, const std::string& name, const char* pcFile, float fVolume,
                       int32_t iParent)
{
    OvPackHeader sound = OvPackAudioHeader(
        name, OvPackDefaultAudioHeaderRecord(),
        {OvPackAttribute::Text("AudioFilename", pcFile, 19), OvPackAttribute::Float("Volume", fVolume)});
    sound.m_iParentIndex = iParent;
    rWriter.AddHeader(sound);
}

OvPackHeader OvDemoFoeActor(OvClassId cClassId, const std::string& name, int32_t iParent, int32_t iBehaviour,
                            const OvDemoFoeSenses& senses)
{
    OvPackHeader actor;
    actor.m_cDefClassId = cClassId;
    actor.m_Name = name;
    actor.m_iParentIndex = iParent;
    // Level 2 is the warning, level 3 the danger. Hearing danger takes the smaller range, so it
    // never exceeds sight danger: the Diver's 1.7 and 2.5 give 1.7.
    actor.m_Attributes = {OvPackAttribute::Int("m_uiRelationshipToHumanPlayer", 1),   // Foe
                          OvPackAttribute::Int("m_ActorType", 1),                     // NPC
                          OvPackAttribute::Int("StartUp_Behaviour", iBehaviour, 6),
                          OvPackAttribute::Int("GiveActorCollision", 1),   // solid to the player
                          OvPackAttribute::Float("m_fAlertLevel2FovX", senses.m_fAngle),
                          OvPackAttribute::Float("m_fAlertLevel3FovX", senses.m_fAngle),
                          OvPackAttribute::Float("m_fAlertLevel2SightDistance", senses.m_fSight),
                          OvPackAttribute::Float("m_fAlertLevel3SightDistance", senses.m_fDanger),
                          OvPackAttribute::Float("m_fAlertLevel2HearingDistance", senses.m_fHearing),
                          OvPackAttribute::Float("m_fAlertLevel3HearingDistance", std::min(senses.m_fDanger, senses.m_fHearing))};
    return actor;
}

bool OvDemoWriteFoeSounds(const std::filesystem::path& root, std::string& rError)
{
    constexpr uint32_t kRate = 22050;
    // Lengths are in samples: 22050 * 2 / 5 is 8820, or 0.4 s; the thud's 4410 last 0.2 s.
    const std::vector<int16_t> zap =
        OvPackTone(kRate * 2 / 5, kRate, {{620.0f, 0.25f}, {1240.0f, 0.15f}, {1860.0f, 0.1f}}, 0.002f, 0.1f);
    const std::vector<int16_t> thud = OvPackTone(kRate / 5, kRate, {{70.0f, 0.4f}, {140.0f, 0.15f}}, 0.002f, 0.12f);
    // A failed zap skips the thud, so rError keeps the first failure.
    return OvPackWriteWavFile((root / kDemoFoeZapFile).string(), 1, kRate, zap, rError) &&
           OvPackWriteWavFile((root / kDemoFoeThudFile).string(), 1, kRate, thud, rError);
}
