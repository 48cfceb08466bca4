/*
 * Builds the demo fountain in two separate halves: project entries as tagged text, and the shader
 * cache files its particles are drawn with. The entry text is put together from small helpers that
 * wrap ready-made sections in a definition or an instance, and the two are tied together purely by
 * matching names. The cache half writes every program pair once per quality level and stops at the
 * first failure.
 */
#include "tools/demo/OvDemoVFountain.h"

#include <cstdio>

#include "tools/pack/OvPackShaderCache.h"
#include "tools/pack/OvPackVParticlePrograms.h"

namespace
{
// Levels run from 0 to 3; each gets its own cache files, though the programs are the same.
constexpr uint32_t kFountainQualityLevels = 4;
}  // namespace

std::string OvDemoVParticleDef(const std::string& name, const char* pcClass, const char* pcSuffix,
                               const std::string& body)
{
    // Name and body are pasted in unescaped, so both must already be valid markup.
    return std::string("<D-OPVM-") + pcClass + "><OvNodeName>" + name + pcSuffix + "Def</OvNodeName>" + body +
           "</D-OPVM-" + pcClass + ">";
}

// The suffix must be the one given to the definition: "_Pull" yields the instance
// "Demo_VFountain_Pull", which refers to "Demo_VFountain_PullDef".
std::string OvDemoVParticleInst(const std::string& name, const char* pcClass, const char* pcSuffix,
                                const std::string& parent, const std::string& body)
{
    return std::string("<I-OPVM-") + pcClass + "><OvNodeName>" + name + pcSuffix + "</OvNodeName><OvParent>" + parent +
           "</OvParent>" + body + "<OvDefNodeName>" + name + pcSuffix + "Def</OvDefNodeName></I-OPVM-" + pcClass + ">";
}

std::string OvDemoVParticlePlace(const float (&afPosition)[3])
{
    char acPlace[256];
    std::snprintf(acPlace, sizeof(acPlace),
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>",
                  double(afPosition[0]), double(afPosition[1]), double(afPosition[2]));
    return acPlace;
}

std::string OvDemoVFountainEntries()
{
    const std::string name = kDemoVFountainName;
    // With a speed of 4.5 this gives a range of 4 to 5.
    const float fLow = kDemoVFountainSpeed - 0.5f, fHigh = kDemoVFountainSpeed + 0.5f;
    char acEmitter[512];
    // Straight up with a little spread: the direction box is normalised, the
    // speed drawn between fLow and fHigh.
    std::snprintf(acEmitter, sizeof(acEmitter),
                  "<OvDefVParticleEmitterNode><SpawnRate>%g</SpawnRate><PosMin>-0.1 0 -0.1 0</PosMin>"
                  "<PosMax>0.1 0.05 0.1 0</PosMax><DirMin>-0.12 1 -0.12 0</DirMin><DirMax>0.12 1 0.12 0</DirMax>"
                  "<VelMin>%g</VelMin><VelMax>%g</VelMax></OvDefVParticleEmitterNode>",
                  double(kDemoVFountainRate), double(fLow), double(fHigh));
    char acStyle[512];
    // Minimum and maximum are equal for life and scale, so only the colour varies. At 60 particles
    // a second living 1.8 s, about 108 are alive at once.
    std::snprintf(acStyle, sizeof(acStyle),
                  "<OvDefVParticleStyleBase><LifeMin>%g</LifeMin><LifeMax>%g</LifeMax></OvDefVParticleStyleBase>"
                  "<OvDefVParticleStyleStandard><AlphaFade>1</AlphaFade>"
                  "<ColourMin>0.45 0.7 1 1</ColourMin><ColourMax>0.7 0.9 1 1</ColourMax>"
                  "<ScaleMin>%g %g %g 0</ScaleMin><ScaleMax>%g %g %g 0</ScaleMax></OvDefVParticleStyleStandard>",
                  double(kDemoVFountainLife), double(kDemoVFountainLife), double(kDemoVFountainHalfSize),
                  double(kDemoVFountainHalfSize), double(kDemoVFountainHalfSize), double(kDemoVFountainHalfSize),
                  double(kDemoVFountainHalfSize), double(kDemoVFountainHalfSize));
    char acForce[256];
    // A particle rising at 4.5 against a pull of 5 peaks after 0.9 s and is back at its start
    // height at 1.8 s, just as its life ends.
    std::snprintf(acForce, sizeof(acForce),
                  "<OvDefVParticleForceBase><Force>%g</Force><FalloffPower>0</FalloffPower></OvDefVParticleForceBase>",
                  double(kDemoVFountainPull));
    // The force's Z axis (the way it pushes) turned to -y.
    const std::string turned = "<OvSgTransformNode><m_LocalToWorld>1 0 0 0 0 0 1 0 0 -1 0 0 0 0 0 1</m_LocalToWorld>"
                               "</OvSgTransformNode>";
    // The style hangs below the emitter, while emitter and pull hang below the system. The turn
    // goes on the pull's instance, not its definition.
    return OvDemoVParticleDef(name, "OVPS", "", "") + OvDemoVParticleDef(name, "OVPE", "_Emitter", acEmitter) +
           OvDemoVParticleDef(name, "OVPD", "_Style", acStyle) + OvDemoVParticleDef(name, "OPVD", "_Pull", acForce) +
           OvDemoVParticleInst(name, "OVPs", "", "OSCM-OSCN:Demo_Scene:0", OvDemoVParticlePlace(kDemoVFountainPosition)) +
           OvDemoVParticleInst(name, "OVPe", "_Emitter", "OPVM-OVPs:" + name, "") +
           OvDemoVParticleInst(name, "OVPd", "_Style", "OPVM-OVPe:" + name + "_Emitter", "") +
           OvDemoVParticleInst(name, "OPVd", "_Pull", "OPVM-OVPs:" + name, turned);
}

// On failure, files already written stay in the folder.
bool OvWriteDemoVFountainPrograms(const std::filesystem::path& cache, std::string& rError)
{
    for (const OvSfxProgramPair& pair : OvVParticleFaceCamPrograms())
        for (uint32_t uiLevel = 0; uiLevel < kFountainQualityLevels; ++uiLevel)
            if (!WriteShaderCacheFiles(cache.string(), pair.m_auiKey, uiLevel, OV_VPARTICLE_FACE_CAM_MASK,
                                       pair.m_pcVertex, pair.m_pcFragment, &rError))
                return false;
    return true;
}
