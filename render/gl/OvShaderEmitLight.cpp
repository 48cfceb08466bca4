/*
 * Builds the lighting part of a vertex or pixel program by pasting text templates together. The
 * key words give the number of lights of each type and the lighting model; a table turns type and
 * model into a diffuse and a specular text, and each light's copy has its infixes replaced by
 * stage and light numbers before it is appended. The emitted texts talk to each other through
 * shared shader variables, so the variable block must come before the lights, and within a light
 * the diffuse text must come before the specular one. Spherical harmonics are separate blocks,
 * switched by description flags.
 */
#include <string>

#include "core/OvString.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderToken.h"

namespace HLSLBuilder
{
namespace
{
// Light set-up shared by the diffuse texts: colour, direction to the light and
// the distance attenuation (light ends at its range: w holds 1 / range).
#define OV_LIGHT_COLOUR "\tLightColour = m|_VsPs_|LightColour|_Lx_|;\n"
// The direction is taken straight from the constant, with no vertex position involved. The
// intensity is set to 1.0 so that the diffuse models shared with positional lights can multiply by
// it unconditionally.
#define OV_DIRECTIONAL_SETUP                                                   \
    OV_LIGHT_COLOUR                                                            \
    "\tVertToLightVec = normalize(m|_VsPs_|LightPosOrDirWithRangeInW|_Lx_|.xyz);\n" \
    "\tAttenuatedIntensity = 1.0;\n"
// The attenuation is 1 / distance - 1 / range, clamped to 0..1. With range 10 (w = 0.1), distance
// 2 gives 0.5 - 0.1 = 0.4, distance 10 gives 0, and distance 0.5 gives 1.9, clamped to 1. The
// vector is normalized last because the attenuation needs its real length.
#define OV_POSITIONAL_SETUP                                                                          \
    OV_LIGHT_COLOUR                                                                                  \
    "\tVertToLightVec = m|_VsPs_|LightPosOrDirWithRangeInW|_Lx_|.xyz - f4CurrentVertexWorld.xyz;\n" \
    "\tAttenuatedIntensity = rsqrt(dot(VertToLightVec, VertToLightVec));\n"                         \
    "\tAttenuatedIntensity = saturate(AttenuatedIntensity - m|_VsPs_|LightPosOrDirWithRangeInW|_Lx_|.w);\n" \
    "\tVertToLightVec = normalize(VertToLightVec);\n"
// Adds to the colour, so lights sum up in any order; alpha is left untouched.
#define OV_ACCUMULATE "\tf4CurrentVertexColAcc.xyz += LightColour.xyz * FinalIntensity;\n"

const char s_acDirectionalNL[] =
    "\t// directional light |_Lx_| \n" OV_DIRECTIONAL_SETUP
    "\tcLdotN = saturate(dot(f3CurrentNormalWorld.xyz, VertToLightVec));\n"
    "\tFinalIntensity = cLdotN;\n" OV_ACCUMULATE;

const char s_acPointBlinn[] =
    "\t// point light |_Lx_| \n" OV_POSITIONAL_SETUP
    "\tcLdotN = saturate(dot(f3CurrentNormalWorld.xyz, VertToLightVec));\n"
    "\tFinalIntensity = AttenuatedIntensity * cLdotN;\n" OV_ACCUMULATE;

// The arithmetic equals that of the point text and only the emitted comment differs.
const char s_acRadialBlinn[] =
    "\t// radial light |_Lx_| \n" OV_POSITIONAL_SETUP
    "\tcLdotN = saturate(dot(f3CurrentNormalWorld.xyz, VertToLightVec));\n"
    "\tFinalIntensity = AttenuatedIntensity * cLdotN;\n" OV_ACCUMULATE;

const char s_acSpotBlinn[] =
    "\t// spot light |_Lx_| \n" OV_POSITIONAL_SETUP
    "\tcLdotN = saturate(dot(f3CurrentNormalWorld.xyz, VertToLightVec));\n"
    "\tSpotDirection = m|_VsPs_|SpotLightDir|_SLx_|.xyz;\n"
    "\trho = dot(VertToLightVec, SpotDirection);\n"
    "\tinner = m|_VsPs_|SpotLightControl[|_SLxInner_|];\n"
    "\touter = m|_VsPs_|SpotLightControl[|_SLxOuter_|];\n"
    "\tspotFalloff = saturate((rho - outer) * rcp(inner - outer));\n"
    "\tFinalIntensity = AttenuatedIntensity * spotFalloff;\n"
    "\tf4CurrentVertexColAcc.xyz += LightColour.xyz * FinalIntensity * cLdotN;\n";

// At shininessM 1 the power has exponent 0 and the plain N.L term remains. At 2, LdotN 0.5 and
// VdotN 0.8 give 0.4 * 0.5 = 0.2 before attenuation. Needs VertToEye, which the variable block
// does not declare.
#define OV_MINNAERT                                                                       \
    "\tLdotN = saturate(dot(f3CurrentNormalWorld.xyz, VertToLightVec));\n"                \
    "\tVdotN = saturate(dot(f3CurrentNormalWorld.xyz, VertToEye));\n"                     \
    "\tFinalIntensity = AttenuatedIntensity * pow(LdotN * VdotN, shininessM - 1.0) * LdotN;\n" OV_ACCUMULATE

const char s_acDirectionalMinnaert[] = "\t// directional light |_Lx_|, Minnaert \n" OV_DIRECTIONAL_SETUP OV_MINNAERT;
const char s_acPointMinnaert[] = "\t// point light |_Lx_|, Minnaert \n" OV_POSITIONAL_SETUP OV_MINNAERT;
const char s_acRadialMinnaert[] = "\t// radial light |_Lx_|, Minnaert \n" OV_POSITIONAL_SETUP OV_MINNAERT;

// Roughness 0 gives fA = 1 and fB = 0, which is the plain N.L term; roughness 0.5 gives fA of
// about 0.78 and fB of about 0.33. LdotN stays unclamped for the angles, and cLdotN then removes
// light from behind. The inner braces scope the float declarations, so the text can be repeated
// for several lights without redeclaring a name.
#define OV_OREN_NAYAR                                                                                   \
    "\tLdotN = dot(f3CurrentNormalWorld.xyz, VertToLightVec);\n"                                        \
    "\tVdotN = dot(f3CurrentNormalWorld.xyz, VertToEye);\n"                                             \
    "\t{\n"                                                                                             \
    "\t\tfloat fSigma2 = Roughness.x * Roughness.x;\n"                                                  \
    "\t\tfloat fA = 1.0 - 0.5 * fSigma2 * rcp(fSigma2 + 0.33);\n"                                       \
    "\t\tfloat fB = 0.45 * fSigma2 * rcp(fSigma2 + 0.09);\n"                                            \
    "\t\tfloat fThetaI = acos(LdotN);\n"                                                                \
    "\t\tfloat fThetaR = acos(VdotN);\n"                                                                \
    "\t\tfloat fCosPhi = dot(normalize(VertToEye - f3CurrentNormalWorld.xyz * VdotN),"                  \
    " normalize(VertToLightVec - f3CurrentNormalWorld.xyz * LdotN));\n"                                 \
    "\t\tfloat fAlpha = max(fThetaI, fThetaR);\n"                                                       \
    "\t\tfloat fBeta = min(fThetaI, fThetaR);\n"                                                        \
    "\t\tcLdotN = saturate(LdotN);\n"                                                                   \
    "\t\tFinalIntensity = AttenuatedIntensity * cLdotN * (fA + fB * max(0.0, fCosPhi) * sin(fAlpha) * tan(fBeta));\n" \
    "\t}\n" OV_ACCUMULATE

const char s_acDirectionalOrenNayar[] = "\t// directional light |_Lx_|, Oren-Nayar \n" OV_DIRECTIONAL_SETUP OV_OREN_NAYAR;
const char s_acPointOrenNayar[] = "\t// point light |_Lx_|, Oren-Nayar \n" OV_POSITIONAL_SETUP OV_OREN_NAYAR;
const char s_acRadialOrenNayar[] = "\t// radial light |_Lx_|, Oren-Nayar \n" OV_POSITIONAL_SETUP OV_OREN_NAYAR;

// Specular models; the gloss infix stands right after the colour. ATTEN is the
// attenuation factor of positional lights (directional lights have none).
#define OV_SPEC_ACCUMULATE                                                \
    "\tf4SpecularAccumulator.xyz += LightColour.xyz|_GLOSS_|* fSpecTerm;\n" \
    "\tf4SpecularAccumulator.w += fSpecTerm;\n"
// LightReflection holds the half vector here, despite its name. The ATTEN argument is a string
// literal that joins its neighbours at compile time, so it must be a literal or a macro for one.
// VertToLightVec and AttenuatedIntensity come from the light's diffuse text.
#define OV_BLINN_PHONG(ATTEN)                                                                        \
    "\t// Blinn-Phong specular\n"                                                                    \
    "\tLightReflection = normalize(VertToEye + VertToLightVec);\n"                                   \
    "\tfSpecTerm = pow(saturate(dot(f3CurrentNormalWorld.xyz, LightReflection)), fspecpower)" ATTEN \
    " * fSpecMul * Occlusion.b;\n" OV_SPEC_ACCUMULATE
// Replaces the power by the rational form s / (n - n * s + s), with s for N.H and n for
// fspecpower. It gives 1 at s = 1 for any nonzero n; at n = 10 and s = 0.9 it gives 0.9 / 1.9,
// about 0.47, where the power would give about 0.35.
#define OV_SCHLICK(ATTEN)                                                                    \
    "\t// Schlick specular\n"                                                                \
    "\tLightReflection = normalize(VertToEye + VertToLightVec);\n"                           \
    "\tfSpecTerm = saturate(dot(f3CurrentNormalWorld.xyz, LightReflection));\n"              \
    "\tfSpecTerm = fSpecTerm * rcp(fspecpower - fspecpower * fSpecTerm + fSpecTerm)" ATTEN \
    " * fSpecMul * Occlusion.b;\n" OV_SPEC_ACCUMULATE
// 12.566371 is 4 * pi. The 0.0001 floors keep each divisor above zero at grazing angles and at
// roughness 0. LdotN is floored at 0 instead, so a surface facing away gets no highlight.
#define OV_WARD_ISO(ATTEN)                                                                                     \
    "\t// isotropic Ward specular\n"                                                                           \
    "\tLightReflection = normalize(VertToEye + VertToLightVec);\n"                                             \
    "\t{\n"                                                                                                    \
    "\t\tfloat fNdotH = max(dot(f3CurrentNormalWorld.xyz, LightReflection), 0.0001);\n"                        \
    "\t\tfloat fM2 = max(Roughness.x * Roughness.x, 0.0001);\n"                                                \
    "\t\tfloat fTan2 = (1.0 - fNdotH * fNdotH) * rcp(fNdotH * fNdotH);\n"                                      \
    "\t\tLdotN = max(dot(f3CurrentNormalWorld.xyz, VertToLightVec), 0.0);\n"                                   \
    "\t\tVdotN = max(dot(f3CurrentNormalWorld.xyz, VertToEye), 0.0001);\n"                                     \
    "\t\tfSpecTerm = LdotN * exp(-fTan2 * rcp(fM2)) * rcp(12.566371 * fM2 * sqrt(max(LdotN * VdotN, 0.0001)))" ATTEN \
    " * fSpecMul * Occlusion.b;\n"                                                                             \
    "\t}\n" OV_SPEC_ACCUMULATE
// The tangent frame is made from the normal alone, with no mesh tangents. The small z in the
// helper axis matters for a normal of (0, 1, 0): the cross product is then (0.001, 0, 0), which
// normalizes to (1, 0, 0), where a pure y axis would give a zero vector. Roughness.x stretches the
// highlight along f3X and Roughness.y along f3Y.
#define OV_WARD_ANISO(ATTEN)                                                                                   \
    "\t// anisotropic Ward specular\n"                                                                         \
    "\tLightReflection = normalize(VertToEye + VertToLightVec);\n"                                             \
    "\t{\n"                                                                                                    \
    "\t\tfloat3 f3X = normalize(cross(f3CurrentNormalWorld.xyz, float3(0.0, 1.0, 0.001)));\n"                  \
    "\t\tfloat3 f3Y = cross(f3CurrentNormalWorld.xyz, f3X);\n"                                                 \
    "\t\tfloat fNdotH = max(dot(f3CurrentNormalWorld.xyz, LightReflection), 0.0001);\n"                        \
    "\t\tfloat fHX = dot(LightReflection, f3X) * rcp(max(Roughness.x, 0.0001));\n"                             \
    "\t\tfloat fHY = dot(LightReflection, f3Y) * rcp(max(Roughness.y, 0.0001));\n"                             \
    "\t\tLdotN = max(dot(f3CurrentNormalWorld.xyz, VertToLightVec), 0.0);\n"                                   \
    "\t\tVdotN = max(dot(f3CurrentNormalWorld.xyz, VertToEye), 0.0001);\n"                                     \
    "\t\tfSpecTerm = LdotN * exp(-2.0 * (fHX * fHX + fHY * fHY) * rcp(1.0 + fNdotH))"                          \
    " * rcp(12.566371 * max(Roughness.x * Roughness.y, 0.0001) * sqrt(max(LdotN * VdotN, 0.0001)))" ATTEN     \
    " * fSpecMul * Occlusion.b;\n"                                                                             \
    "\t}\n" OV_SPEC_ACCUMULATE
// fD is the Beckmann distribution, fF Schlick's Fresnel term and fG the masking term. With FrsBias
// 0.04, fF goes from 0.04 when looking along the half vector to nearly 1 at grazing angles. LdotN
// 0 makes fG 0 and so ends the highlight, and saturate limits the sharp peak of fD at small
// DistrMul.
#define OV_COOK_TORRANCE(ATTEN)                                                                                \
    "\t// Cook-Torrance specular\n"                                                                            \
    "\tLightReflection = normalize(VertToEye + VertToLightVec);\n"                                             \
    "\t{\n"                                                                                                    \
    "\t\tfloat fNdotH = max(dot(f3CurrentNormalWorld.xyz, LightReflection), 0.0001);\n"                        \
    "\t\tfloat fVdotH = max(dot(VertToEye, LightReflection), 0.0001);\n"                                       \
    "\t\tLdotN = max(dot(f3CurrentNormalWorld.xyz, VertToLightVec), 0.0);\n"                                   \
    "\t\tVdotN = max(dot(f3CurrentNormalWorld.xyz, VertToEye), 0.0001);\n"                                     \
    "\t\tfloat fM2 = max(DistrMul * DistrMul, 0.0001);\n"                                                      \
    "\t\tfloat fD = exp((fNdotH * fNdotH - 1.0) * rcp(fM2 * fNdotH * fNdotH)) * rcp(fM2 * pow(fNdotH, 4.0));\n" \
    "\t\tfloat fF = FrsBias + (1.0 - FrsBias) * pow(1.0 - fVdotH, 5.0);\n"                                     \
    "\t\tfloat fG = min(1.0, min(2.0 * fNdotH * VdotN * rcp(fVdotH), 2.0 * fNdotH * LdotN * rcp(fVdotH)));\n"  \
    "\t\tfSpecTerm = saturate(fD * fF * fG * rcp(3.14159265 * VdotN))" ATTEN " * fSpecMul * Occlusion.b;\n"    \
    "\t}\n" OV_SPEC_ACCUMULATE
// Here LightReflection really is the mirrored light direction, compared with the eye instead of
// the normal. The negation is needed because reflect takes a vector that points towards the
// surface.
#define OV_PHONG(ATTEN)                                                                            \
    "\t// Phong specular\n"                                                                        \
    "\tLightReflection = reflect(-VertToLightVec, f3CurrentNormalWorld.xyz);\n"                    \
    "\tfSpecTerm = pow(saturate(dot(LightReflection, VertToEye)), fspecpower)" ATTEN              \
    " * fSpecMul * Occlusion.b;\n" OV_SPEC_ACCUMULATE

// The leading space and asterisk belong to the text, since it is pasted right behind a closing
// bracket. Directional lights paste nothing.
#define OV_POS " * AttenuatedIntensity"
#define OV_DIR ""

// Indexed by lighting model. Models 1 and 7 change the diffuse text only and keep Blinn-Phong
// here. The directional array below must keep the same order, because one model number indexes
// both.
const char* const s_apcSpecPositional[8] = {OV_BLINN_PHONG(OV_POS), OV_BLINN_PHONG(OV_POS), OV_SCHLICK(OV_POS),
                                            OV_WARD_ISO(OV_POS),    OV_WARD_ANISO(OV_POS),  OV_COOK_TORRANCE(OV_POS),
                                            OV_PHONG(OV_POS),       OV_BLINN_PHONG(OV_POS)};
const char* const s_apcSpecDirectional[8] = {OV_BLINN_PHONG(OV_DIR), OV_BLINN_PHONG(OV_DIR), OV_SCHLICK(OV_DIR),
                                             OV_WARD_ISO(OV_DIR),    OV_WARD_ANISO(OV_DIR),  OV_COOK_TORRANCE(OV_DIR),
                                             OV_PHONG(OV_DIR),       OV_BLINN_PHONG(OV_DIR)};

// Diffuse and specular texts by light type and lighting model. The row of the ambient type stays
// null.
struct LightTable
{
    LightFragments m_a[5][8];
    LightTable()
    {
        for (uint32_t m = 0; m < 8; ++m)
        {
            m_a[0][m] = {nullptr, nullptr};
            m_a[OV_LIGHT_DIRECTIONAL][m] = {s_acDirectionalNL, s_apcSpecDirectional[m]};
            m_a[OV_LIGHT_POINT][m] = {s_acPointBlinn, s_apcSpecPositional[m]};
            m_a[OV_LIGHT_SPOT][m] = {s_acSpotBlinn, s_apcSpecPositional[m]};
            m_a[OV_LIGHT_RADIAL][m] = {s_acRadialBlinn, s_apcSpecPositional[m]};
        }
        // These overrides must follow the loop, which would otherwise overwrite them. Spot lights
        // have none, so they keep the same diffuse text under all eight models.
        m_a[OV_LIGHT_DIRECTIONAL][1].m_pcDiffuse = s_acDirectionalMinnaert;
        m_a[OV_LIGHT_POINT][1].m_pcDiffuse = s_acPointMinnaert;
        m_a[OV_LIGHT_RADIAL][1].m_pcDiffuse = s_acRadialMinnaert;
        m_a[OV_LIGHT_DIRECTIONAL][7].m_pcDiffuse = s_acDirectionalOrenNayar;
        m_a[OV_LIGHT_POINT][7].m_pcDiffuse = s_acPointOrenNayar;
        m_a[OV_LIGHT_RADIAL][7].m_pcDiffuse = s_acRadialOrenNayar;
    }
};

const char s_acLightVariables[] =
    "\t// light working variables\n"
    "\tfloat4 LightColour = float4(0.0, 0.0, 0.0, 0.0);\n"
    "\tfloat3 VertToLightVec = float3(0.0, 0.0, 0.0);\n"
    "\tfloat3 LightReflection = float3(0.0, 0.0, 0.0);\n"
    "\tfloat fSpecTerm = 0.0;\n"
    "\tfloat AttenuatedIntensity = 0.0;\n"
    "\tfloat FinalIntensity = 0.0;\n"
    "\tfloat fSpecMul = m|_VsPs_|Constants.x;\n"
    "\tfloat LdotN = 0.0;\n"
    "\tfloat cLdotN = 0.0;\n"
    "\tfloat VdotN = 0.0;\n"
    "\tfloat2 Roughness = float2(m|_VsPs_|EffectAttr.y, m|_VsPs_|EffectAttr.z);\n"
    "\tfloat DistrMul = m|_VsPs_|EffectAttr.y;\n"
    "\tfloat FrsBias = m|_VsPs_|EffectAttr.z;\n"
    "\tfloat shininessM = m|_VsPs_|EffectAttr.w;\n"
    "\tfloat3 SpotDirection = float3(0.0, 0.0, 0.0);\n"
    "\tfloat rho = 0.0;\n"
    "\tfloat inner = 0.0;\n"
    "\tfloat outer = 0.0;\n"
    "\tfloat spotFalloff = 0.0;\n";

// Each count is four bits of key word 5, so at most 15 lights per type. The word 0x2013 means 3
// directional, 1 point, 0 radial and 2 spot lights. Radial sits below spot in the word although
// its type constant is the higher one.
uint32_t LightCount(const ShaderBuildDesc& desc, uint32_t uiType)
{
    switch (uiType)
    {
        case OV_LIGHT_DIRECTIONAL: return desc.Key(5) & 0xFu;
        case OV_LIGHT_POINT: return (desc.Key(5) >> 4) & 0xFu;
        case OV_LIGHT_RADIAL: return (desc.Key(5) >> 8) & 0xFu;
        case OV_LIGHT_SPOT: return (desc.Key(5) >> 12) & 0xFu;
        default: return 0;
    }
}

// The model is in bits 16-19 of key word 6: 0x00050000 selects model 5. The fallback to 0 keeps
// the result a valid column of the light table.
uint32_t LightingModel(const ShaderBuildDesc& desc)
{
    const uint32_t uiModel = (desc.Key(6) >> 16) & 0xFu;
    return uiModel > 7 ? 0u : uiModel;   // models 8-15 do not occur
}

// Appends one resolved copy of the light text per light of the given type. puiFlags may be null,
// as it is for the vertex stage.
void EmitLights(ShaderFrag& rFrag, const ShaderBuildDesc& desc, uint32_t uiType, bool bPixel, uint32_t* puiFlags)
{
    const uint32_t uiCount = LightCount(desc, uiType);
    // Spot lights are numbered after the point lights.
    const uint32_t uiFirst = uiType == OV_LIGHT_POINT ? LightCount(desc, OV_LIGHT_DIRECTIONAL)
                             : uiType == OV_LIGHT_SPOT ? LightCount(desc, OV_LIGHT_POINT)
                                                       : 0u;
    const LightFragments* pEntry = GetLightFragments(uiType, LightingModel(desc));
    if (!pEntry)
        return;
    // One buffer serves all calls and is never freed. Its content is appended to the fragment
    // before the next light overwrites it, so the function must stay on one thread and must not be
    // re-entered.
    static OvString* s_pResult = new OvString;
    for (uint32_t j = 0; j < uiCount; ++j)
    {
        SizedShaderFrag<4096u> specular;
        SizedShaderFrag<4096u> gloss;
        if (desc.SpecularSelector())
        {
            // The gloss factor lands between colour and term: the line becomes LightColour.xyz*
            // GlossMap.xyz * fSpecTerm. The vertex stage never gets it, as the map is read per
            // pixel.
            if (bPixel && desc.Has(OV_DESC_GLOSS_MAP))
                gloss.Append("* GlossMap.xyz ");
            specular.Append(pEntry->m_pcSpecular);
            if (bPixel && pEntry->m_pcSpecular && puiFlags)
                *puiFlags |= 1u;
        }
        // Diffuse goes first because the specular text reads the VertToLightVec and
        // AttenuatedIntensity it computes. They are joined before substitution so that one pass
        // resolves the infixes of both.
        const std::string text = std::string(pEntry->m_pcDiffuse) + specular.GetText();
        // With two directional lights, the second point light (j = 1) gets number 3 and reads
        // m_Ps_LightColour3 in a pixel program or m_LightColour3 in a vertex program.
        const std::string light = std::to_string(uiFirst + j);
        const std::string index = std::to_string(j);
        // Spot cone limits are stored in pairs: spot light 1 reads inner from element 2 and outer
        // from element 3.
        const std::string inner = std::to_string(2 * j);
        const std::string outer = std::to_string(2 * j + 1);
        ShaderTokenEntry aTable[6];
        uint32_t uiEntries = 0;
        aTable[uiEntries++].Set("_VsPs_", bPixel ? "_Ps_" : "_");
        aTable[uiEntries++].Set("_Lx_", light.c_str());
        aTable[uiEntries++].Set("_GLOSS_", gloss.GetText());
        if (bPixel)
        {
            aTable[uiEntries++].Set("_SLx_", index.c_str());
            aTable[uiEntries++].Set("_SLxInner_", inner.c_str());
            aTable[uiEntries++].Set("_SLxOuter_", outer.c_str());
        }
        SubstituteShaderTokens(aTable, uiEntries, OV_SHADER_INFIX_MARKER, OV_SHADER_INFIX_MARKER, text.c_str(),
                               *s_pResult);
        rFrag.Append(s_pResult->GetCString());
    }
}

// Resolves the stage infix alone, since the block names no light. It has its own static buffer,
// under the same one-thread rule as the lights.
void EmitLightVariables(ShaderFrag& rFrag, const char* pcStage)
{
    static OvString* s_pResult = new OvString;
    ShaderTokenEntry entry;
    entry.Set("_VsPs_", pcStage);
    SubstituteShaderTokens(&entry, 1, OV_SHADER_INFIX_MARKER, OV_SHADER_INFIX_MARKER, s_acLightVariables, *s_pResult);
    rFrag.Append(s_pResult->GetCString());
}
}  // namespace

// The table is built on the first call and lives until the program ends, so the returned pointer
// can be kept. Both arguments are checked before indexing, and a model above 7 returns null
// instead of falling back to 0.
const LightFragments* GetLightFragments(uint32_t uiType, uint32_t uiModel)
{
    static const LightTable s_Table;
    if (uiType == OV_LIGHT_AMBIENT || uiType > OV_LIGHT_RADIAL || uiModel > 7)
        return nullptr;
    return &s_Table.m_a[uiType][uiModel];
}

// The mask covers all four light counts. Without any light, or with lighting done per pixel, no
// vertex light text follows that would need the variables.
void EmitVertexLightVariables(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if ((desc.Key(5) & 0xFFFFu) == 0 || desc.PerPixel())
        return;
    EmitLightVariables(rFrag, "_");
}

// Written even when the key has no lights: the specular part of the pixel spherical harmonics
// reads fSpecMul, which is declared in this block.
void EmitPixelLightVariables(ShaderFrag& rFrag, const ShaderBuildDesc&)
{
    EmitLightVariables(rFrag, "_Ps_");
}

// The PerPixel tests here and in EmitPixelLights are opposites, so a caller can call both for each
// type and only one stage gets the lights.
void EmitVertexLights(ShaderFrag& rFrag, const ShaderBuildDesc& desc, uint32_t uiType)
{
    if (desc.PerPixel())
        return;
    EmitLights(rFrag, desc, uiType, false, nullptr);
}

// The flag is only ever set, never cleared, so one variable can collect the result over several
// light types. The caller must initialize it.
void EmitPixelLights(ShaderFrag& rFrag, const ShaderBuildDesc& desc, uint32_t uiType, uint32_t& ruiFlags)
{
    if (!desc.PerPixel())
        return;
    EmitLights(rFrag, desc, uiType, true, &ruiFlags);
}

// Second-order lighting: cSHData[0..2] hold the linear and constant parts per colour channel,
// [3..5] the products xz, yz, xy and zz in that order, and [6] the x * x - y * y part. For normal
// (0, 0, 1), red is cSHData[0].z + cSHData[0].w + cSHData[3].w. The clamped result is added to the
// colour.
void EmitVertexSH(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (!desc.Has(OV_DESC_VERTEX_SH))
        return;
    rFrag.Append("\t// spherical harmonics\n"
                 "\t{\n"
                 "\t\tfloat4 f4SHNormal = float4(f3CurrentNormalWorld.xyz, 1.0);\n"
                 "\t\tfloat4 f4SHQuad = f3CurrentNormalWorld.xzyz * f3CurrentNormalWorld.zyxz;\n"
                 "\t\tfloat3 f3SH;\n"
                 "\t\tf3SH.r = dot(f4SHNormal, cSHData[0]) + dot(f4SHQuad, cSHData[3]);\n"
                 "\t\tf3SH.g = dot(f4SHNormal, cSHData[1]) + dot(f4SHQuad, cSHData[4]);\n"
                 "\t\tf3SH.b = dot(f4SHNormal, cSHData[2]) + dot(f4SHQuad, cSHData[5]);\n"
                 "\t\tf3SH += cSHData[6].rgb * (f3CurrentNormalWorld.x * f3CurrentNormalWorld.x"
                 " - f3CurrentNormalWorld.y * f3CurrentNormalWorld.y);\n"
                 "\t\tf4CurrentVertexColAcc.xyz += saturate(f3SH);\n"
                 "\t}\n");
}

// Differs from the vertex version in two ways. The products are in the order xy, yz, zz, zx, so
// coefficients packed for one stage do not fit the other. The colour is assigned and not added, so
// this block must come before the pixel lights or their diffuse light is lost.
void EmitPixelSH(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (!desc.Has(OV_DESC_PIXEL_SH))
        return;
    std::string text =
        "\t// spherical harmonics\n"
        "\t{\n"
        "\t\tfloat4 f4SHNormal = float4(f3CurrentNormalWorld.xyz, 1.0);\n"
        "\t\tfloat4 f4SHQuad = f3CurrentNormalWorld.xyzz * f3CurrentNormalWorld.yzzx;\n"
        "\t\tfloat3 f3SH;\n"
        "\t\tf3SH.r = dot(f4SHNormal, m_PS_SHData[0]) + dot(f4SHQuad, m_PS_SHData[3]);\n"
        "\t\tf3SH.g = dot(f4SHNormal, m_PS_SHData[1]) + dot(f4SHQuad, m_PS_SHData[4]);\n"
        "\t\tf3SH.b = dot(f4SHNormal, m_PS_SHData[2]) + dot(f4SHQuad, m_PS_SHData[5]);\n"
        "\t\tf3SH += m_PS_SHData[6].rgb * (f3CurrentNormalWorld.x * f3CurrentNormalWorld.x"
        " - f3CurrentNormalWorld.y * f3CurrentNormalWorld.y);\n"
        "\t\tf4CurrentVertexColAcc.rgb = f3SH;\n";
    if (desc.SpecularSelector())
    {
        // For unit vectors, the dot product of the mirrored eye vector with the normal equals N.V,
        // so this highlight is strongest where the surface faces the viewer. It is tinted by f3SH
        // and needs no light direction.
        text += "\t\tfloat fSHSpec = pow(saturate(dot(reflect(-VertToEye, f3CurrentNormalWorld.xyz),"
                " f3CurrentNormalWorld.xyz)), fspecpower) * fSpecMul * Occlusion.b;\n";
        text += desc.Has(OV_DESC_GLOSS_MAP) ? "\t\tf4SpecularAccumulator.rgb += f3SH * fSHSpec * GlossMap.xyz;\n"
                                            : "\t\tf4SpecularAccumulator.rgb += f3SH * fSHSpec;\n";
    }
    text += "\t}\n";
    rFrag.Append(text.c_str());
}
}  // namespace HLSLBuilder
