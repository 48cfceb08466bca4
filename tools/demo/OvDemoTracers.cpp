/*
 * Supplies the two halves of the tracer effect: a material in the level and the particle system's
 * project entries as text. The halves meet only through the material's name, so both take it from
 * kDemoTracerMaterial. The entries are formatted piece by piece from the header's constants, then
 * joined into definitions and one instance.
 */
#include "tools/demo/OvDemoTracers.h"

#include <cstdio>

#include "tools/pack/OvPackLevelImage.h"

void OvAddDemoTracerMaterial(OvLevelImageBuilder& rLevel)
{
    OvLevelTexture white{"Demo_Tex_Tracer", 4, 4, false, OvRGBA(255, 255, 255, 255)};
    // The material takes the texture list's size as its index, so it must be built before the
    // texture is pushed; afterwards the index would be one too high.
    OvLevelMaterial material{kDemoTracerMaterial, int32_t(rLevel.m_Textures.size())};
    material.m_bAdditive = true;
    rLevel.m_Textures.push_back(white);
    rLevel.m_Materials.push_back(material);
}

std::string OvDemoTracerEntries()
{
    const std::string name = kDemoTracersName;
    const float s = kDemoTracersSpread;
    char acEmitter[512];
    // The sideways parts run from -0.25 to 0.25 against an upward 1, so a launch leans at most
    // about 14 degrees along one axis and 19 towards a corner.
    std::snprintf(acEmitter, sizeof(acEmitter),
                  "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>%g</SpawnRatePps>"
                  "<PosMin>0 0 0</PosMin><PosMax>0 0 0</PosMax><VelMin>%g</VelMin><VelMax>%g</VelMax>"
                  "<DirMin>%g 1 %g</DirMin><DirMax>%g 1 %g</DirMax></OvDefParticleEmitterNode>",
                  double(kDemoTracersRate), double(kDemoTracersSpeed[0]), double(kDemoTracersSpeed[1]), double(-s),
                  double(-s), double(s), double(s));
    const double w = double(kDemoTracersHalfWidth);
    const float* c = kDemoTracersColour;
    char acType[896];
    // Equal minimum and maximum give every particle the same life and size; at 12 a second and 1 s
    // of life about 12 are alive at once. A history step of 0.05 s spaces the ribbon's samples 0.1
    // to 0.13 m apart at launch speed.
    std::snprintf(acType, sizeof(acType),
                  "<OvDefParticleNodeBase><MinLife>%g</MinLife><MaxLife>%g</MaxLife>"
                  "<AlphaStrategy>1</AlphaStrategy></OvDefParticleNodeBase>"
                  "<OvDefStaticParticleNode><ColBase>%g %g %g %g</ColBase><SclMin>%g %g %g</SclMin>"
                  "<SclMax>%g %g %g</SclMax><MaterialUIDName>%s</MaterialUIDName>"
                  "<RenderListOverride>4</RenderListOverride></OvDefStaticParticleNode>"
                  "<OvDefTracerParticleNode><TracerTaper>1</TracerTaper><HistStepLength>%g</HistStepLength>"
                  "</OvDefTracerParticleNode>",
                  double(kDemoTracersLife), double(kDemoTracersLife), double(c[0]), double(c[1]), double(c[2]),
                  double(c[3]), w, w, w, w, w, w, kDemoTracerMaterial, double(kDemoTracersStep));
    char acPlace[256];
    std::snprintf(acPlace, sizeof(acPlace),
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>",
                  double(kDemoTracersPosition[0]), double(kDemoTracersPosition[1]),
                  double(kDemoTracersPosition[2]));
    // Each OvParent must repeat its parent's class and name exactly: type under emitter, emitter
    // under system. The instance finds the system through OvDefNodeName and carries the position,
    // as the emitter's own offsets are zero.
    return "<D-OPAM-OPSD><OvNodeName>" + name + "_SystemDef</OvNodeName></D-OPAM-OPSD>"
           "<D-OPAM-OPED><OvNodeName>" + name + "_EmitterDef</OvNodeName><OvParent>OPAM-OPSD:" + name +
           "_SystemDef</OvParent>" + acEmitter + "</D-OPAM-OPED>"
           "<D-OPAM-OPPT><OvNodeName>" + name + "_TypeDef</OvNodeName><OvParent>OPAM-OPED:" + name +
           "_EmitterDef</OvParent>" + acType + "</D-OPAM-OPPT>"
           "<I-OPAM-OPSI><OvNodeName>" + name + "</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>" + acPlace +
           "<OvDefNodeName>" + name + "_SystemDef</OvDefNodeName></I-OPAM-OPSI>";
}
