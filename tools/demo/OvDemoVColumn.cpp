#include "tools/demo/OvDemoVColumn.h"

#include <cstdio>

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
                  "<ColourMin>1 0.55 0.15 1</ColourMin><ColourMax>1 0.8 0.3 1</ColourMax>"
                  "<ScaleMin>%g %g %g 0</ScaleMin><ScaleMax>%g %g %g 0</ScaleMax></OvDefVParticleStyleStandard>",
                  double(kDemoVColumnLife), double(kDemoVColumnLife), double(kDemoVColumnHalfSize),
                  double(kDemoVColumnHalfSize), double(kDemoVColumnHalfSize), double(kDemoVColumnHalfSize),
                  double(kDemoVColumnHalfSize), double(kDemoVColumnHalfSize));
    char acPlace[256];
    std::snprintf(acPlace, sizeof(acPlace),
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>",
                  double(kDemoVColumnPosition[0]), double(kDemoVColumnPosition[1]), double(kDemoVColumnPosition[2]));
    const auto def = [&name](const char* pcClass, const char* pcSuffix, const std::string& body) {
        return std::string("<D-OPVM-") + pcClass + "><OvNodeName>" + name + pcSuffix + "Def</OvNodeName>" + body +
               "</D-OPVM-" + pcClass + ">";
    };
    const auto inst = [&name](const char* pcClass, const char* pcSuffix, const std::string& parent,
                              const std::string& body) {
        return std::string("<I-OPVM-") + pcClass + "><OvNodeName>" + name + pcSuffix + "</OvNodeName><OvParent>" +
               parent + "</OvParent>" + body + "<OvDefNodeName>" + name + pcSuffix + "Def</OvDefNodeName></I-OPVM-" +
               pcClass + ">";
    };
    return def("OVPS", "", "") + def("OVPE", "_Emitter", acEmitter) + def("OVPF", "_Style", acStyle) +
           inst("OVPs", "", "OSCM-OSCN:Demo_Scene:0", acPlace) + inst("OVPe", "_Emitter", "OPVM-OVPs:" + name, "") +
           inst("OVPf", "_Style", "OPVM-OVPe:" + name + "_Emitter", "");
}
