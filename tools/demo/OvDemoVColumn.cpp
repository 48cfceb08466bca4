/*
 * Writes the column's project entries: three definitions (system, emitter, style) and an instance
 * of each. The emitter and style settings are formatted first from the header's constants, then
 * wrapped by the V-particle helpers shared with the fountain.
 */
#include "tools/demo/OvDemoVColumn.h"

#include <cstdio>

#include "tools/demo/OvDemoVFountain.h"

std::string OvDemoVColumnEntries()
{
    const std::string name = kDemoVColumnName;
    char acEmitter[512];
    // Straight up from a small square on the floor.
    std::snprintf(acEmitter, sizeof(acEmitter),
                  "<OvDefVParticleEmitterNode><SpawnRate>%g</SpawnRate><PosMin>-0.12 0 -0.12 0</PosMin>"
                  "<PosMax>0.12 0.05 0.12 0</PosMax><DirMin>0 1 0 0</DirMin><DirMax>0 1 0 0</DirMax>"
                  "<VelMin>%g</VelMin><VelMax>%g</VelMax></OvDefVParticleEmitterNode>",
                  double(kDemoVColumnRate), double(kDemoVColumnSpeed), double(kDemoVColumnSpeed));
    char acStyle[640];
    // Fading and shrinking out: a ring row whose particle has ended keeps no
    // size and no alpha.
    std::snprintf(acStyle, sizeof(acStyle),
                  "<OvDefVParticleStyleBase><LifeMin>%g</LifeMin><LifeMax>%g</LifeMax></OvDefVParticleStyleBase>"
                  "<OvDefVParticleStyleStandard><AlphaFade>1</AlphaFade><ScaleFade>1</ScaleFade>"
                  "<ColourMin>1 0.85 0.45 1</ColourMin><ColourMax>1 0.95 0.7 1</ColourMax>"
                  "<ScaleMin>%g %g %g 0</ScaleMin><ScaleMax>%g %g %g 0</ScaleMax></OvDefVParticleStyleStandard>",
                  double(kDemoVColumnLife), double(kDemoVColumnLife), double(kDemoVColumnHalfSize),
                  double(kDemoVColumnHalfSize), double(kDemoVColumnHalfSize), double(kDemoVColumnHalfSize),
                  double(kDemoVColumnHalfSize), double(kDemoVColumnHalfSize));
    // The instances chain scene, system, emitter, style, each naming its parent by class and full
    // name, so a changed suffix must change in the child's reference too. Only the system is given
    // a place.
    return OvDemoVParticleDef(name, "OVPS", "", "") + OvDemoVParticleDef(name, "OVPE", "_Emitter", acEmitter) +
           OvDemoVParticleDef(name, "OVPF", "_Style", acStyle) +
           OvDemoVParticleInst(name, "OVPs", "", "OSCM-OSCN:Demo_Scene:0", OvDemoVParticlePlace(kDemoVColumnPosition)) +
           OvDemoVParticleInst(name, "OVPe", "_Emitter", "OPVM-OVPs:" + name, "") +
           OvDemoVParticleInst(name, "OVPf", "_Style", "OPVM-OVPe:" + name + "_Emitter", "");
}
