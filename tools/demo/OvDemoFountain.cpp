/*
 * Puts the particle fountain into the demo in two halves: one appends a dot texture and its
 * material to a level under construction, the other returns text entries for the particle system.
 * They meet only through kDemoFountainMaterial, which the particle type names, so the level needs
 * that material for the dots to be drawn. The tuning values come from the header's constants.
 */
#include "tools/demo/OvDemoFountain.h"

#include <cstdio>

#include "tools/pack/OvPackLevelImage.h"

void OvAddDemoFountainMaterial(OvLevelImageBuilder& rLevel)
{
    OvLevelTexture dot{"Demo_Tex_Dot", 16, 16, false, OvRGBA(200, 235, 255, 255)};
    dot.m_bSoftDot = true;
    // The texture index is the list's size before the push below, so it points at the dot: with
    // three textures present it is 3. Pushing the dot first would leave it one too high.
    OvLevelMaterial material{kDemoFountainMaterial, int32_t(rLevel.m_Textures.size()), true, true};
    rLevel.m_Textures.push_back(dot);
    rLevel.m_Materials.push_back(material);
}

std::string OvDemoFountainEntries()
{
    const std::string name = kDemoFountainName;
    const float s = kDemoFountainSpread;
    char acEmitter[512];
    // The direction's sideways parts run from -0.35 to 0.35 against 1 upwards, a lean of up to
    // about 19 degrees along each axis.
    std::snprintf(acEmitter, sizeof(acEmitter),
                  "<OvDefParticleEmitterNode><ConstantSpawn>1</ConstantSpawn><SpawnRatePps>%g</SpawnRatePps>"
                  "<PosMin>-0.05 0 -0.05</PosMin><PosMax>0.05 0 0.05</PosMax><VelMin>%g</VelMin><VelMax>%g</VelMax>"
                  "<DirMin>%g 1 %g</DirMin><DirMax>%g 1 %g</DirMax></OvDefParticleEmitterNode>",
                  double(kDemoFountainRate), double(kDemoFountainSpeed[0]), double(kDemoFountainSpeed[1]), double(-s),
                  double(-s), double(s), double(s));
    const double h = double(kDemoFountainHalfSize);
    char acType[640];
    // Equal minimum and maximum give every dot the same life and size. At 20 a second for 2
    // seconds, about 40 are alive at once.
    std::snprintf(acType, sizeof(acType),
                  "<OvDefParticleNodeBase><MinLife>%g</MinLife><MaxLife>%g</MaxLife>"
                  "<AlphaStrategy>1</AlphaStrategy></OvDefParticleNodeBase>"
                  "<OvDefStaticParticleNode><SclMin>%g %g %g</SclMin><SclMax>%g %g %g</SclMax>"
                  "<MaterialUIDName>%s</MaterialUIDName>"
                  "<RenderListOverride>4</RenderListOverride></OvDefStaticParticleNode>",
                  double(kDemoFountainLife), double(kDemoFountainLife), h, h, h, h, h, h, kDemoFountainMaterial);
    // The type takes its system's force and plane (both on by default; said here for the reader).
    const std::string local = "<OvDefBasicParticleNode><UseLocalParticleColls>1</UseLocalParticleColls>"
                              "<UseLocalParticleAffectors>1</UseLocalParticleAffectors></OvDefBasicParticleNode>";
    // Below the system's definition, so the system's instance makes them, at its
    // place on the floor: the force's Z axis (the way it pushes) turned to -y,
    // the plane's (its front) to +y.
    char acPull[384];
    // With X left alone, the two rows still make a proper rotation, and a positive Force pushes
    // down. A dot sent straight up at 2.6 against a pull of 4 rises about 0.85 m and lands after
    // 1.3 s, early enough to bounce.
    std::snprintf(acPull, sizeof(acPull),
                  "<OvDefTransformNode><vRowY>0 0 1 0</vRowY><vRowZ>0 -1 0 0</vRowZ></OvDefTransformNode>"
                  "<OvDefParticleForceBase><Force>%g</Force><FalloffType>0</FalloffType></OvDefParticleForceBase>",
                  double(kDemoFountainPull));
    char acFloor[384];
    std::snprintf(acFloor, sizeof(acFloor),
                  "<OvDefTransformNode><vRowY>0 0 -1 0</vRowY><vRowZ>0 1 0 0</vRowZ></OvDefTransformNode>"
                  "<OvDefParticleCollBase><Type>1</Type><BounceMult>%g</BounceMult></OvDefParticleCollBase>",
                  double(kDemoFountainBounce));
    char acPlace[256];
    // Only the instance carries the position. Its Y is kDemoFloorHeight, which puts the bounce
    // plane level with the floor.
    std::snprintf(acPlace, sizeof(acPlace),
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>",
                  double(kDemoFountainPosition[0]), double(kDemoFountainPosition[1]),
                  double(kDemoFountainPosition[2]));
    const std::string system = "<OvParent>OPAM-OPSD:" + name + "_SystemDef</OvParent>";
    // Emitter, force and plane hang below the system, the type below the emitter. The links are by
    // name, so each suffix must match wherever it is repeated.
    return "<D-OPAM-OPSD><OvNodeName>" + name + "_SystemDef</OvNodeName></D-OPAM-OPSD>"
           "<D-OPAM-OPED><OvNodeName>" + name + "_EmitterDef</OvNodeName>" + system + acEmitter + "</D-OPAM-OPED>"
           "<D-OPAM-OPPB><OvNodeName>" + name + "_TypeDef</OvNodeName><OvParent>OPAM-OPED:" + name +
           "_EmitterDef</OvParent>" + acType + local + "</D-OPAM-OPPB>"
           "<D-OPAM-OPFL><OvNodeName>" + name + "_PullDef</OvNodeName>" + system + acPull + "</D-OPAM-OPFL>"
           "<D-OPAM-OPCP><OvNodeName>" + name + "_FloorDef</OvNodeName>" + system + acFloor + "</D-OPAM-OPCP>"
           "<I-OPAM-OPSI><OvNodeName>" + name + "</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>" + acPlace +
           "<OvDefNodeName>" + name + "_SystemDef</OvDefNodeName></I-OPAM-OPSI>";
}
