/*
 * Generates project entry text for two effects: a tracer parented to the wheel instance, and a
 * tube under the demo scene standing at the point OvDemoTubeBase works out. Each effect is a
 * definition followed by an instance that refers to it by name.
 */
#include "tools/demo/OvDemoCurveFx.h"

#include <cstdio>

void OvDemoTubeBase(float* pfOut)
{
    // Only the depth comes from the third pillar: m_afCentre is a ground-plane pair, so its
    // element 1 is the z coordinate.
    const OvDemoPillar& violet = OvDemoPillars()[2];
    pfOut[0] = kDemoTubeBaseX;
    pfOut[1] = kDemoFloorHeight;
    pfOut[2] = violet.m_afCentre[1];
}

std::string OvDemoCurveFxEntries()
{
    float afBase[3];
    OvDemoTubeBase(afBase);
    // One factor fills all three diagonal places of the tube's matrix, keeping the scale uniform.
    // Positions are the last row of each matrix, so the tracer's moves it kDemoWheelHalfLength
    // along x.
    const double s = kDemoTubeScale;
    // snprintf cuts longer text short instead of overrunning, which would lose the closing tags,
    // so enlarge the buffer if the entries grow. The arguments must follow the order of the
    // format's placeholders exactly.
    char acEntries[2048];
    // Attribute values go in a section per class that declares them.
    std::snprintf(acEntries, sizeof(acEntries),
                  "<D-OVSX-OXTR><OvNodeName>%sDef</OvNodeName><OvDefSfxTracer>"
                  "<m_fThickness>%g</m_fThickness><m_uiAlphaMode>%u</m_uiAlphaMode><HistStep>%g</HistStep>"
                  "<StrMaterialUid>%s</StrMaterialUid></OvDefSfxTracer></D-OVSX-OXTR>"
                  "<I-OVSX-OXTr><OvNodeName>%s</OvNodeName><OvParent>OETM-OSEN:%s</OvParent>"
                  "<OvDefNodeName>%sDef</OvDefNodeName><OvSgTransformNode>"
                  "<m_LocalToWorld>1 0 0 0 0 1 0 0 0 0 1 0 %g 0 0 1</m_LocalToWorld></OvSgTransformNode>"
                  "</I-OVSX-OXTr>"
                  "<D-OVSX-OXSC><OvNodeName>%sDef</OvNodeName><OvDefSfxArcCylinderNode>"
                  "<Radius>%g</Radius><Pinch>%g</Pinch></OvDefSfxArcCylinderNode></D-OVSX-OXSC>"
                  "<I-OVSX-OXSc><OvNodeName>%s</OvNodeName><OvParent>OSCM-OSCN:Demo_Scene:0</OvParent>"
                  "<OvDefNodeName>%sDef</OvDefNodeName><OvSgTransformNode>"
                  "<m_LocalToWorld>%g 0 0 0 0 %g 0 0 0 0 %g 0 %g %g %g 1</m_LocalToWorld></OvSgTransformNode>"
                  "<OvSgRenderNode><m_ColourMul>%g %g %g %g</m_ColourMul></OvSgRenderNode></I-OVSX-OXSc>",
                  kDemoTracerName, double(kDemoTracerThickness), kDemoTracerAlphaMode, double(kDemoTracerHistStep),
                  kDemoCurveFxMaterial,
                  kDemoTracerName, kDemoWheelInstanceName, kDemoTracerName, double(kDemoWheelHalfLength),
                  kDemoTubeName, double(kDemoTubeRadius), double(kDemoTubePinch), kDemoTubeName, kDemoTubeName, s, s,
                  s, double(afBase[0]), double(afBase[1]), double(afBase[2]), double(kDemoTubeTint[0]),
                  double(kDemoTubeTint[1]), double(kDemoTubeTint[2]), double(kDemoTubeTint[3]));
    return acEntries;
}
