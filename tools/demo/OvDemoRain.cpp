/*
 * Builds the weather as one string of four entries: a definition each for rain and ripples, then
 * an instance of each. Numbers are first printed into fixed buffers, then wrapped with a class tag
 * and a node name. The instances add the scene as parent, a position and the name of their
 * definition.
 */
#include "tools/demo/OvDemoRain.h"

#include <cstdio>

namespace
{
std::string Place(const float (&afAt)[3])
{
    // The fixed text and three %g values of at most a dozen or so characters fit easily; a longer
    // format needs a larger buffer, as snprintf would cut off the closing tag.
    char ac[256];
    std::snprintf(ac, sizeof(ac),
                  "<OvSgTransformNode><TransX>%g</TransX><TransY>%g</TransY><TransZ>%g</TransZ></OvSgTransformNode>",
                  double(afAt[0]), double(afAt[1]), double(afAt[2]));
    return ac;
}

std::string Entry(const char* pcKind, const char* pcClass, const std::string& name, const std::string& body)
{
    // Kind and class form both the opening and the closing tag, as in D-OPAM-OPRR. Name and body
    // go in unescaped, so they must already be valid markup.
    return std::string("<") + pcKind + "-OPAM-" + pcClass + "><OvNodeName>" + name + "</OvNodeName>" + body + "</" +
           pcKind + "-OPAM-" + pcClass + ">";
}
}  // namespace

std::string OvDemoRainEntries()
{
    const std::string rain = kDemoRainName;
    const std::string ripples = kDemoRipplesName;
    const float* c = kDemoRainColour;
    // The drop count 400 comes out as 00000190. The colour's fourth float is written twice, as the
    // last of ColourRGB and again as ColourA.
    char acRain[640];
    // Counts are written as the attribute text has them: eight hex digits.
    std::snprintf(acRain, sizeof(acRain),
                  "<OvDefRain><NumParticles>%08x</NumParticles><FalloffDistance>%g</FalloffDistance>"
                  "<ScaleX>%g</ScaleX><ScaleY>%g</ScaleY><Speed>%g</Speed><ColourRGB>%g %g %g %g</ColourRGB>"
                  "<ColourA>%g</ColourA><MaterialUIDName>Demo_Mat_Plaster</MaterialUIDName></OvDefRain>",
                  kDemoRainDrops, double(kDemoWeatherFalloff), double(kDemoRainHalfWidth),
                  double(kDemoRainHalfLength), double(kDemoRainSpeed), double(c[0]), double(c[1]), double(c[2]),
                  double(c[3]), double(c[3]));
    const float* r = kDemoRippleColour;
    char acRipples[640];
    std::snprintf(acRipples, sizeof(acRipples),
                  "<OvDefRipples><NumParticles>%08x</NumParticles><FalloffDistance>%g</FalloffDistance>"
                  "<ScaleX>%g</ScaleX><Speed>%g</Speed><MaterialDefUid>Demo_Mat_Plaster</MaterialDefUid>"
                  "<ColourRGB>%g %g %g %g</ColourRGB><ColourA>%g</ColourA></OvDefRipples>",
                  kDemoRipples, double(kDemoWeatherFalloff), double(kDemoRippleRadius), double(kDemoRippleSpeed),
                  double(r[0]), double(r[1]), double(r[2]), double(r[3]), double(r[3]));
    char acGround[96];
    // An absolute height, not a depth below the node, which stands 5 above it.
    std::snprintf(acGround, sizeof(acGround), "<OvSgRain><GroundHeight>%g</GroundHeight></OvSgRain>",
                  double(kDemoFloorHeight));
    const std::string scene = "<OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>";
    // Definition and instance classes differ only in the case of the last letter, OPRR against
    // OPRr. The "Def" suffix must match in both places, since the instance finds its definition by
    // that name.
    return Entry("D", "OPRR", rain + "Def", acRain) + Entry("D", "OPRP", ripples + "Def", acRipples) +
           Entry("I", "OPRr", rain,
                 scene + Place(kDemoRainPosition) + acGround + "<OvDefNodeName>" + rain + "Def</OvDefNodeName>") +
           Entry("I", "OPRp", ripples,
                 scene + Place(kDemoRipplesPosition) + "<OvDefNodeName>" + ripples + "Def</OvDefNodeName>");
}
