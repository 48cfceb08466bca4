#include "tools/demo/OvDemoEffects.h"

#include <cstdio>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvPackLevelImage.h"

void OvAddDemoFlareMaterial(OvLevelImageBuilder& rLevel)
{
    OvLevelTexture dot{"Demo_Tex_Flare", 16, 16, false, OvRGBA(255, 255, 255, 255)};
    dot.m_bSoftDot = true;
    OvLevelMaterial material{kDemoFlareMaterial, int32_t(rLevel.m_Textures.size())};
    material.m_bAdditive = true;
    rLevel.m_Textures.push_back(dot);
    rLevel.m_Materials.push_back(material);
}

// God rays under the warm light, in the scene: a definition and its
// instance, both the project's, tuned so that the shafts lighten the frame
// without washing it out.
std::string OvDemoGodRaysEntries()
{
    const OvDemoLight& warm = OvDemoLights().front();
    char acEntries[1024];
    const double x = warm.m_afPosition[0] + kDemoGodRaysOffset[0], y = warm.m_afPosition[1] + kDemoGodRaysOffset[1],
                 z = warm.m_afPosition[2] + kDemoGodRaysOffset[2];
    // Attribute values go in a section per class that declares them.
    std::snprintf(acEntries, sizeof(acEntries),
                  "<D-OVSX-OGOF><OvNodeName>%sDef</OvNodeName></D-OVSX-OGOF>"
                  "<I-OVSX-OGOf><OvNodeName>%s</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>"
                  "<OvDefNodeName>%sDef</OvDefNodeName>"
                  "<OvSgTransformNode><TransX>%f</TransX><TransY>%f</TransY><TransZ>%f</TransZ></OvSgTransformNode>"
                  "<OvSgGodRays><Density>0.6</Density><Weight>0.6</Weight><Decay>0.95</Decay>"
                  "<Exposure>0.05</Exposure><BlendCol.r>1.0</BlendCol.r><BlendCol.g>0.8</BlendCol.g>"
                  "<BlendCol.b>0.5</BlendCol.b></OvSgGodRays></I-OVSX-OGOf>",
                  kDemoGodRaysName, kDemoGodRaysName, kDemoGodRaysName, x, y, z);
    return acEntries;
}

// The sparks: the particle system, emitter (sixty a second, at the system's
// place) and Basic type definitions, and the system's instance in the act's
// scene. Each quad starts at a random angle,
// turns at up to a turn a second either way and shrinks over its second.
std::string OvDemoSparksEntries()
{
    const std::string name = kDemoSparksName;
    char acType[512];
    std::snprintf(acType, sizeof(acType),
                  "<OvDefParticleNodeBase><MinLife>1</MinLife><MaxLife>1</MaxLife>"
                  "<ScaleStrategy>1</ScaleStrategy></OvDefParticleNodeBase>"
                  "<OvDefBasicParticleNode><ZRotMin>-1</ZRotMin><ZrotMax>1</ZrotMax></OvDefBasicParticleNode>"
                  "<OvDefStaticParticleNode><SclMin>%g %g %g</SclMin><SclMax>%g %g %g</SclMax>"
                  "<MaterialUIDName>Demo_Mat_Plaster</MaterialUIDName>"
                  "<RenderListOverride>4</RenderListOverride></OvDefStaticParticleNode>",
                  double(kDemoSparksHalfSize), double(kDemoSparksHalfSize), double(kDemoSparksHalfSize),
                  double(kDemoSparksHalfSize), double(kDemoSparksHalfSize), double(kDemoSparksHalfSize));
    char acPlace[256];
    std::snprintf(acPlace, sizeof(acPlace),
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>",
                  double(kDemoSparksPosition[0]), double(kDemoSparksPosition[1]), double(kDemoSparksPosition[2]));
    return "<D-OPAM-OPSD><OvNodeName>" + name + "_SystemDef</OvNodeName></D-OPAM-OPSD>"
           "<D-OPAM-OPED><OvNodeName>" + name + "_EmitterDef</OvNodeName><OvParent>OPAM-OPSD:" + name +
           "_SystemDef</OvParent><OvDefParticleEmitterNode><SpawnRatePps>60</SpawnRatePps></OvDefParticleEmitterNode>"
           "</D-OPAM-OPED>"
           "<D-OPAM-OPPB><OvNodeName>" + name + "_TypeDef</OvNodeName><OvParent>OPAM-OPED:" + name +
           "_EmitterDef</OvParent>" + acType + "</D-OPAM-OPPB>"
           "<I-OPAM-OPSI><OvNodeName>" + name + "</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>" + acPlace +
           "<OvDefNodeName>" + name + "_SystemDef</OvDefNodeName></I-OPAM-OPSI>";
}

// The branched lightning across the room, in the scene: a definition and its
// instance, both the project's; the ends sit on the pillar tops. It draws with
// its default material.
std::string OvDemoLightningEntries()
{
    const OvDemoPillar& teal = OvDemoPillars()[0];
    const OvDemoPillar& gold = OvDemoPillars()[1];
    const double fTop = kDemoFloorHeight + kDemoPillarHeight;
    char acEntries[1024];
    std::snprintf(acEntries, sizeof(acEntries),
                  "<D-OVSX-OXLB><OvNodeName>%sDef</OvNodeName><OvDefSfxLightningNode>"
                  "<Jitter>%g</Jitter><Drift>%g</Drift><Thickness>%g</Thickness>"
                  "<StartColour>0.55 0.75 1 1</StartColour><EndColour>1 1 1 1</EndColour>"
                  "</OvDefSfxLightningNode></D-OVSX-OXLB>"
                  "<I-OVSX-OXLb><OvNodeName>%s</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>"
                  "<OvDefNodeName>%sDef</OvDefNodeName>"
                  "<OvSgSfxLightningNode><NodeSpace>1</NodeSpace><StartPoint>%g %g %g</StartPoint>"
                  "<EndPoint>%g %g %g</EndPoint></OvSgSfxLightningNode></I-OVSX-OXLb>",
                  kDemoLightningName, double(kDemoLightningJitter), double(kDemoLightningDrift),
                  double(kDemoLightningThickness), kDemoLightningName, kDemoLightningName,
                  double(teal.m_afCentre[0]), fTop, double(teal.m_afCentre[1]), double(gold.m_afCentre[0]), fTop,
                  double(gold.m_afCentre[1]));
    return acEntries;
}

// The world effects of the act, as project entries: the fountain in the
// scene, the lens flare (a definition with its three elements) under the cool
// light's instance, and the swoosh under the wheel's entity instance, its Z
// axis along the wheel's orange bar. Unsigned words are written in hexadecimal,
// as the attribute text form reads them.
std::string OvDemoWorldEffectEntries()
{
    const OvDemoLight& cool = OvDemoLights()[1];
    char acFountain[1024];
    std::snprintf(acFountain, sizeof(acFountain),
                  "<D-OVSX-OXFT><OvNodeName>%sDef</OvNodeName><OvDefSfxFountain>"
                  "<NumStrips>%x</NumStrips><NumPoints>10</NumPoints><GroundY>%g</GroundY>"
                  "<VelMin>%g</VelMin><VelMax>%g</VelMax><ElevMin>%g</ElevMin><ElevMax>%g</ElevMax>"
                  "<RandMul>0.6</RandMul><Col>%g %g %g %g</Col><StrMaterialUid>Demo_Mat_Plaster</StrMaterialUid>"
                  "</OvDefSfxFountain></D-OVSX-OXFT>"
                  "<I-OVSX-OXFt><OvNodeName>%s</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>"
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>"
                  "<OvDefNodeName>%sDef</OvDefNodeName></I-OVSX-OXFt>",
                  kDemoArcFountainName, kDemoArcFountainStrips, double(kDemoFloorHeight), double(kDemoArcFountainSpeed[0]),
                  double(kDemoArcFountainSpeed[1]), double(kDemoArcFountainElevation[0]),
                  double(kDemoArcFountainElevation[1]), double(kDemoArcFountainColour[0]), double(kDemoArcFountainColour[1]),
                  double(kDemoArcFountainColour[2]), double(kDemoArcFountainColour[3]), kDemoArcFountainName,
                  double(kDemoArcFountainPosition[0]), double(kDemoArcFountainPosition[1]),
                  double(kDemoArcFountainPosition[2]), kDemoArcFountainName);
    const std::string flareDef = std::string(kDemoFlareName) + "Def";
    // A soft round dot added onto the picture, so that its elements read as
    // glows of the light (an untextured material drew them as dark squares).
    std::string flare = "<D-OVSX-OXLF><OvNodeName>" + flareDef + "</OvNodeName><OvDefSfxLensFlare><MaterialUid>" +
                        kDemoFlareMaterial + "</MaterialUid></OvDefSfxLensFlare></D-OVSX-OXLF>";
    // The origin flare on the light, a small ring past the centre, a wide glow at the mirror point.
    const char* const apcElements[kDemoFlareElements] = {
        "<Scale>28</Scale><Colour>1 1 1 0.9</Colour>",
        "<Scale>14</Scale><Colour>0.7 0.9 1 0.6</Colour><Position>0.4</Position>",
        "<Scale>36</Scale><Colour>0.5 0.7 1 0.4</Colour><Position>1</Position><AngleScale>1</AngleScale>"};
    for (uint32_t i = 0; i < kDemoFlareElements; ++i)
        flare += "<D-OVSX-OXFL><OvNodeName>" + flareDef + "_" + std::to_string(i) + "</OvNodeName><OvParent>OVSX-OXLF:" +
                 flareDef + "</OvParent><OvDefSfxFlare>" + apcElements[i] + "</OvDefSfxFlare></D-OVSX-OXFL>";
    flare += "<I-OVSX-OXLf><OvNodeName>" + std::string(kDemoFlareName) + "</OvNodeName><OvParent>OLIM-OSLN:" +
             cool.m_pcName + ":0</OvParent><OvSgSfxLensFlare><bOcclude>0</bOcclude></OvSgSfxLensFlare>"
             "<OvDefNodeName>" + flareDef + "</OvDefNodeName></I-OVSX-OXLf>";
    char acSwoosh[1024];
    std::snprintf(acSwoosh, sizeof(acSwoosh),
                  "<D-OVSX-OXSW><OvNodeName>%sDef</OvNodeName><OvDefSfxSwoosh>"
                  "<Quads>20</Quads><Width>4</Width><Length>%g</Length>"
                  "<Start_Colour>1 0.55 0.15 0.9</Start_Colour><End_Colour>1 0.85 0.4 0.6</End_Colour>"
                  "</OvDefSfxSwoosh></D-OVSX-OXSW>"
                  "<I-OVSX-OXSw><OvNodeName>%s</OvNodeName><OvParent>OETM-OSEN:%s:0</OvParent>"
                  "<OvSgTransformNode><m_LocalToWorld>0 1 0 0 0 0 1 0 1 0 0 0 0 0 0 1</m_LocalToWorld>"
                  "</OvSgTransformNode><OvDefNodeName>%sDef</OvDefNodeName></I-OVSX-OXSw>",
                  kDemoSwooshName, double(kDemoWheelHalfLength), kDemoSwooshName, kDemoWheelName, kDemoSwooshName);
    return std::string(acFountain) + flare + acSwoosh;
}
