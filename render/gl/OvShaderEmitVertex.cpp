/*
 * Builds the HLSL text for vertex inputs, vertex outputs and the vertex shader body, plus the
 * pixel half of fog and scatter. In the body the position flows from f4CurrentVertexPos0 through
 * the deformer text and then skinning into f4CurrentVertexPos, and on to clip space, with
 * particles taking their own route. Deformer, skinning and particle texts come from tables built
 * once, while the other emitters format theirs on each call. Declarations and body code test the
 * same descriptor bits, so a change to one side must be matched on the other.
 */
#include <cmath>
#include <string>

#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderEmit.h"
#include "render/gl/OvShaderFrag.h"
#include "render/gl/OvShaderSource.h"

namespace HLSLBuilder
{
namespace
{
const char s_acUVOutputFormat[] = "\tfloat4 UV%d\t\t\t\t\t\t\t\t: TEXCOORD%d;\n";

// Rounds the level down and clamps it to 0..3, so 2.9 gives 2 and 5 gives 3. The negated
// comparison also sends NaN to 0, because converting NaN to an integer is undefined.
uint32_t ShaderModelLevelIndex()
{
    const float fLevel = std::floor(ShaderModelLevel);
    if (!(fLevel >= 0.0f))
        return 0;
    return fLevel > 3.0f ? 3u : uint32_t(fLevel);
}

// Adds weighted offsets to f4CurrentVertexPos0, so it must run before the skinning text reads that
// variable. Weights are packed four to a register: target 5 uses m_DeformerWeightsPos1.y.
std::string MakeDeformerFragment(uint32_t uiCount)
{
    if (uiCount == 0)
        return "\n";
    std::string text;
    for (uint32_t j = 0; j < uiCount; ++j)
        text += FormatText("\tf4CurrentVertexPos0.xyz += In.LocalSpaceDeformerPosition%u.xyz * m_DeformerWeightsPos%u.%c;\n",
                           j, j / 4, "xyzw"[j % 4]);
    return text;
}

// uiMode is the number of bones blended, at most 4 because it indexes "xyzw". Mode 0 still has to
// copy the position, as later text reads f4CurrentVertexPos.
std::string MakeSkinningFragment(uint32_t uiMode)
{
    if (uiMode == 0)
        return "\tf4CurrentVertexPos = f4CurrentVertexPos0;\n";
    // w is set to 1 so that the bones' translation applies. The weights are used as they come,
    // without renormalising, so they should add up to 1.
    std::string text = "\tf4CurrentVertexPos0.w = 1.0f;\n\tf4CurrentVertexPos = ";
    for (uint32_t c = 0; c < uiMode; ++c)
    {
        const char cComponent = "xyzw"[c];
        text += FormatText("%sMulRowMajor(m_BoneStart[In.BoneIndices.%c], f4CurrentVertexPos0) * In.Boneweight.%c",
                           c ? "\n\t\t+ " : "", cComponent, cComponent);
    }
    // The normal follows the first bone alone, which saves matrix work but makes the choice of
    // bone in x matter.
    text += ";\n\tf3Normal0 = MulRowMajor((float3x3)m_BoneStart[In.BoneIndices.x], f3Normal0);\n";
    return text;
}

// Expands a particle corner around f4CurrentVertexWorld, which must be computed beforehand, and
// writes Out.ClipSpacePosition itself. Kind 1 faces the view on both axes, kind 2 keeps y upright
// in the world, and kind 3 keeps x along the world axis. Kinds 4 and 5 face the view and add a
// wobble.
std::string MakeParticleFragment(uint32_t uiKind)
{
    if (uiKind == 0)
        return " // no particles\n";
    std::string text =
        "\t{\n"
        "\t\tfloat4 f4LocalPos = f4CurrentVertexPos;\n"
        "\t\tfloat3 f3Centre = f4CurrentVertexWorld.xyz;\n";
    if (uiKind == 3)
        text += "\t\tfloat3 dx = float3(In.LocalSpaceParticleCentrePosition.x, 0.0f, 0.0f);\n";
    else
        text += "\t\tfloat3 dx = m_ViewRowX.xyz * In.LocalSpaceParticleCentrePosition.x;\n";
    if (uiKind == 2)
        text += "\t\tfloat3 dy = float3(0.0f, In.LocalSpaceParticleCentrePosition.y, 0.0f);\n";
    else
        text += "\t\tfloat3 dy = m_ViewRowY.xyz * In.LocalSpaceParticleCentrePosition.y;\n";
    if (uiKind == 4 || uiKind == 5)
    {
        // The differing factors per axis give particles at different places different phases.
        // Subtracting 0.5 from the sine makes the swing uneven, from -1.5 to 0.5 times
        // m_EffectAttr.
        text += "\t\tfloat3 f3Wobble = (sin(m_EffectAttr.w * m_Time.x + f3Centre * float3(5.123f, 4.321f, 6.213f)) - 0.5f)"
                " * m_EffectAttr.xyz;\n";
        if (uiKind == 5)
            text += "\t\tf3Wobble = float3(0.0f, f3Wobble.y, 0.0f);\n";
        // Mixing the direction to the eye with the direction to the corner fans the normals
        // outwards, so the flat quad shades as if it were rounded.
        text += "\t\tf3Centre += f3Wobble;\n"
                "\t\tf3CurrentNormalWorld = normalize(normalize(m_WorldEyePosition.xyz - f3Centre) + normalize(dx + dy));\n";
    }
    // The local position is put back and the world position recomputed from it, so text that
    // follows sees the particle's centre rather than the expanded corner.
    text +=
        "\t\tfloat4 f4Billboard = float4(f3Centre + dx + dy, 1.0f);\n"
        "\t\tOut.ClipSpacePosition = MulRowMajor(m_WorldToClip, f4Billboard);\n"
        "\t\tf4CurrentVertexPos = f4LocalPos;\n"
        "\t\tf4CurrentVertexWorld = MulRowMajor(m_WorldMatrix, f4CurrentVertexPos);\n"
        "\t}\n";
    return text;
}

// Builds all N texts on the first call and hands out pointers that stay valid while the static
// table lives. An index past the end gets the last entry. The makers here share one function type,
// so N alone separates the tables: a second maker with an N already in use would silently get the
// first one's texts.
template <uint32_t N, typename F>
const char* TableEntry(uint32_t uiIndex, F make)
{
    static const struct Table
    {
        std::string m_aText[N];
        explicit Table(F f)
        {
            for (uint32_t i = 0; i < N; ++i)
                m_aText[i] = f(i);
        }
    } s_Table(make);
    return s_Table.m_aText[uiIndex < N ? uiIndex : N - 1].c_str();
}
}  // namespace

// Entries run from 0 to 8 targets; the 4-bit count passed by EmitDeformerFrag can reach 15, and
// anything above 8 gets the text for 8.
const char* GetDeformerFragment(uint32_t uiCount)
{
    return TableEntry<9>(uiCount, MakeDeformerFragment);
}

// The 3-bit mode can reach 7; modes above 4 get the four-bone text, which keeps the component
// index in range.
const char* GetSkinningFragment(uint32_t uiMode)
{
    return TableEntry<5>(uiMode, MakeSkinningFragment);
}

const char* GetParticleFragment(uint32_t uiKind)
{
    return TableEntry<6>(uiKind, MakeParticleFragment);
}

// Uses the TEXCOORD of the last UV stream: 3 streams with a shift of 0 give TEXCOORD2. A particle
// material therefore needs at least one UV stream.
void EmitParticleStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.ParticleKind() == 0)
        return;
    AppendFormat(rFrag, "float4 LocalSpaceParticleCentrePosition\t\t: TEXCOORD%i; // particle centre, corner offset in xy\n",
                 int(desc.UVStreamCount()) - 1 + int(UVInputShift(desc)));
}

// Inputs are numbered by stream, one register each, unlike the outputs, which pack two streams
// together.
void EmitUVStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    const uint32_t uiShift = UVInputShift(desc);
    for (uint32_t i = 0; i < desc.UVStreamCount(); ++i)
        AppendFormat(rFrag, "\tfloat4 UV%d\t\t\t\t\t\t\t\t: TEXCOORD%d;\n", int(i), int(i + uiShift));
}

// Key(7) holds the first POSITION index in bits 0-3 and the count in bits 16-19. A key of 0x20001
// declares two targets, on POSITION1 and POSITION2.
void EmitDeformerStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    const uint32_t uiCount = (desc.Key(7) >> 16) & 0xFu;
    const uint32_t uiFirst = desc.Key(7) & 0xFu;
    for (uint32_t i = 0; i < uiCount; ++i)
        AppendFormat(rFrag, "float4 LocalSpaceDeformerPosition%d\t\t: POSITION%d; // deformer target %d\n", int(i),
                     int(uiFirst + i), int(i));
}

// Tests the same field that EmitSkinningFrag uses for the bone count. The registers are fixed, so
// a skinned mesh's UV inputs have to stay below TEXCOORD6.
void EmitSkinStreamDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (((desc.Key(0) >> 17) & 7u) == 0)
        return;
    rFrag.Append("\tfloat4 BoneIndices\t\t\t\t\t: TEXCOORD6;\n\tfloat4 Boneweight\t\t\t\t\t: TEXCOORD7;\n");
}

// Bit 10 also makes EmitVertexColourAccumulate read In.Colour1, so the two tests must agree.
void EmitPrelightStreamDecl(ShaderFrag& rF1, ShaderFrag&, ShaderFrag&, ShaderFrag&, const ShaderBuildDesc& desc)
{
    if (desc.Key(0) & (1u << 10))
        rF1.Append("float4 Colour1\t\t\t\t\t\t: COLOR1;");
}

// Declares one output register per two distinct streams, in the order the stages first use them.
// This relies on both streams of a register being met one after the other: streams 0, 1, 2 declare
// UV0 and UV1. Cube stages take no UV, since their direction is computed per pixel.
void EmitUVOutputDecl(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.StageCount() == 0)
        return;
    const uint32_t uiLevel = ShaderModelLevelIndex();
    const char* pcFormat = uiLevel == 0 ? "\n" : s_acUVOutputFormat;
    // A normal map takes one more interpolator, so UV0 moves from TEXCOORD2 to TEXCOORD3.
    // EmitAtmosphericScatter makes the same allowance.
    const uint32_t uiBase = desc.Has(OV_DESC_NORMAL_MAP) ? 3u : 2u;
    bool abSeen[16] = {};
    uint32_t uiCount = 0;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        if (desc.IsCubeStage(i))
            continue;
        const uint32_t s = desc.StageUVStream(i);
        if (abSeen[s])
            continue;
        abSeen[s] = true;
        if (++uiCount & 1u)
        {
            if (uiLevel == 0)
                rFrag.Append(pcFormat);
            else
                AppendFormat(rFrag, s_acUVOutputFormat, int(s / 2), int(s / 2 + uiBase));
        }
    }
}

// Writes each distinct stream once, and the first stage that uses a stream decides its kind and
// matrix. Stream numbers must stay below 16, the size of abSeen. The text reads
// f3CurrentNormalWorld, f4CurrentVertexWorld and, for kinds 5 and 6, Out.ClipSpacePosition, so it
// has to follow the code that sets them.
void EmitUVTransforms(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.StageCount() == 0)
        return;
    const bool bNormalMapping = desc.Has(OV_DESC_NORMAL_MAP);
    bool abSeen[16] = {};
    uint32_t uiCount = 0;
    uint32_t uiLastRegister = 0;
    for (uint32_t i = 0; i < desc.StageCount(); ++i)
    {
        if (desc.IsCubeStage(i))
            continue;
        const uint32_t s = desc.StageUVStream(i);
        if (abSeen[s])
            continue;
        abSeen[s] = true;
        const int r = int(s / 2);
        const int si = int(s);
        const int st = int(i);
        const char* c1 = (s & 1u) ? "z" : "x";
        const char* c2 = (s & 1u) ? "w" : "y";
        switch (desc.StageUVKind(i))
        {
            case 0:
            case 1:
            case 7:
                AppendFormat(rFrag,
                             "\tOut.UV%d.%s = dot(In.UV%d.xyzw, m_TextureMtxU%d.xyzw);\n"
                             "\tOut.UV%d.%s = dot(In.UV%d.xyzw, m_TextureMtxV%d.xyzw);\n",
                             r, c1, si, st, r, c2, si, st);
                break;
            // Looks the texture up by normal direction; the 0.5 recentres the result, so a normal
            // at right angles to both matrix rows hits the middle of the texture.
            case 2:
                AppendFormat(rFrag,
                             "\tOut.UV%d.%s = dot(f3CurrentNormalWorld.xyz, m_TextureMtxU%d.xyz) + 0.5;\n"
                             "\tOut.UV%d.%s = dot(f3CurrentNormalWorld.xyz, m_TextureMtxV%d.xyz) + 0.5;\n",
                             r, c1, st, r, c2, st);
                break;
            case 3:
                AppendFormat(rFrag,
                             "\tOut.UV%d.x = dot(f4CurrentVertexPos, m_Projector0);\n"
                             "\tOut.UV%d.y = dot(f4CurrentVertexPos, m_Projector1);\n"
                             "\tOut.UV%d.z = dot(f4CurrentVertexPos, m_Projector2);\n"
                             "\tOut.UV%d.w = dot(f4CurrentVertexPos, m_Projector3);\n",
                             si, si, si, si);
                break;
            // Refracts the eye ray and projects it to the screen. A ratio of 0 lands on 0.5, and y
            // is flipped because texture v runs downwards.
            case 4:
                AppendFormat(rFrag,
                             "\t{\n"
                             "\t\tfloat3 I = f4CurrentVertexWorld.xyz - m_WorldEyePosition.xyz;\n"
                             "\t\tfloat3 T = refract(I, f3CurrentNormalWorld.xyz, 1.0f / 1.51714f);\n"
                             "\t\tT = MulRowMajor((float3x3)m_LocalToClipWVP, T);\n"
                             "\t\tT.x = ((T.x / T.z) + 1.0f) * 0.5f;\n"
                             "\t\tT.y = 1.0f - ((T.y / T.z) + 1.0f) * 0.5f;\n"
                             "\t\tOut.UV%d.%s = T.x;\n"
                             "\t\tOut.UV%d.%s = T.y;\n"
                             "\t}\n",
                             r, c1, r, c2);
                break;
            case 5:
            case 6:
                // The values stay undivided here; StageRead divides them per pixel.
                AppendFormat(rFrag,
                             "\tOut.UV%d.%s = Out.ClipSpacePosition.x;\n"
                             "\tOut.UV%d.%s = Out.ClipSpacePosition.y;\n",
                             r, c1, r, c2);
                // Without a normal map the distortion is added per vertex from the texture matrix,
                // before the divide. With one, StageRead shifts the lookup per pixel instead.
                if (desc.StageUVKind(i) == 6 && !bNormalMapping)
                    AppendFormat(rFrag,
                                 "\tOut.UV%d.%s += dot(In.UV%d.xyzw, m_TextureMtxU%d.xyzw);\n"
                                 "\tOut.UV%d.%s -= (1.0 - dot(In.UV%d.xyzw, m_TextureMtxV%d.xyzw));\n",
                                 r, c1, si, st, r, c2, si, st);
                break;
            default:
                rFrag.Append(" ");
                break;
        }
        uiLastRegister = uint32_t(r);
        ++uiCount;
    }
    // An odd number of streams leaves half of the last register unwritten, and a shader output
    // must be written in full. Streams 0, 1, 2 fill UV1.xy, so UV1.zw are zeroed.
    if (uiCount & 1u)
        AppendFormat(rFrag, "Out.UV%d.z=0.0f;\nOut.UV%d.w=0.0f;\n", int(uiLastRegister), int(uiLastRegister));
}

void EmitVertexColourAccumulate(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.Key(5) & 0xFFFFu)
        rFrag.Append("\n\n");
    if (desc.Key(0) & (1u << 10))
        rFrag.Append("    f4CurrentVertexColAcc = f4CurrentVertexColAcc+In.Colour1;\n");
}

// The particle text has already written the clip position, so it must not be overwritten here. For
// other geometry Colour1.a starts at 0, which the pixel fog reads as no fog until EmitFog's vertex
// text replaces it.
void EmitTransformAndColourPass(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.ParticleKind() != 0)
        rFrag.Append("\tOut.Colour0 = In.Colour0;\n"
                     "\tf4SpecularAccumulator.w = 0.0f;\n"
                     "\tOut.Colour1 = f4CurrentVertexColAcc + f4SpecularAccumulator;\n");
    else
        rFrag.Append("\tOut.ClipSpacePosition = MulRowMajor(m_LocalToClipWVP, f4CurrentVertexPos);\n"
                     "\tOut.Colour0 = In.Colour0;\n"
                     "\tOut.Colour1 = float4(f4CurrentVertexColAcc.rgb + f4SpecularAccumulator.rgb, 0.0f);\n");
}

void EmitClipSpacePosition(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    if (desc.ParticleKind() != 0)
        rFrag.Append(";\n");
    else
        rFrag.Append("\n\tOut.ClipSpacePosition\t= MulRowMajor( m_LocalToClipWVP , f4CurrentVertexPos );\n\n");
}

// The vertex text needs the clip position and must follow the write of Out.Colour1, or its alpha
// would be lost. With near 10, z 0.025 and w 0.8, a vertex at depth 30 gets 0.5, then 0.4, and the
// pixel becomes 40% fog colour.
void EmitFog(ShaderFrag& rVertex, ShaderFrag& rPixel, const ShaderBuildDesc& desc)
{
    if (!desc.Has(OV_DESC_FOG))
        return;
    // x fog near, y minimum intensity, z one over the range, w intensity range.
    rVertex.Append("\t{\n"
                   "\t\tfloat fFogIntensity = saturate((Out.ClipSpacePosition.w - m_FogConstants.x) * m_FogConstants.z);\n"
                   "\t\tOut.Colour1.a = fFogIntensity * m_FogConstants.w;\n"
                   "\t}\n");
    rPixel.Append("Out.rgb=m_Ps_FogColour.rgb*(In.Colour1.a)+Out.rgb*(1.0f-In.Colour1.a);");
}

// Blur is 0 at m_DOFConstants.y and rises to 1 at x on the near side and z on the far side, so y
// must differ from both. With x 5, y 10 and z 30, depths 7.5 and 20 both give 0.5, while depth 10
// is lifted from 0 to 0.02.
void EmitDepthOfField(ShaderFrag& rFunction, ShaderFrag& rOutput, const ShaderBuildDesc& desc)
{
    if (!desc.Has(OV_DESC_DEPTH_OF_FIELD))
        return;
    // The lower bound keeps alpha-tested pixels from being rejected at zero alpha.
    rFunction.Append("float ComputerDepthBlur(float depth)\n"
                     "{\n"
                     "\tfloat f;\n"
                     "\tif (depth < m_DOFConstants.y)\n"
                     "\t\tf = (depth - m_DOFConstants.y) / (m_DOFConstants.x - m_DOFConstants.y);\n"
                     "\telse\n"
                     "\t\tf = (depth - m_DOFConstants.y) / (m_DOFConstants.z - m_DOFConstants.y);\n"
                     "\tf = clamp(f, 0.02f, 1.0f);\n"
                     "\treturn f;\n"
                     "}\n");
    rOutput.Append("//dead\n\n");
}

// Computes the in-scattered light per vertex and adds it per pixel; light already in Out is not
// dimmed. Within cPreCalcs.w of the eye the depth is 0, extinction is 1 and nothing is added.
// Density falls as the vertex rises above the eye. Keep g below 1 in magnitude, or the Mie divisor
// can reach zero when looking along the sun direction.
void EmitAtmosphericScatter(ShaderFrag& rDecl, ShaderFrag& rVertex, ShaderFrag& rPixel, const ShaderBuildDesc& desc)
{
    if (!(desc.Key(0) & (1u << 12)))
        return;
    // Picks the first TEXCOORD past the packed UV outputs. Three streams without a normal map use
    // TEXCOORD2 and 3, so this gives 3 + 1 = 4.
    const int iRegister = int((desc.Has(OV_DESC_NORMAL_MAP) ? 4u : 3u) + desc.UVStreamCount() / 2);
    AppendFormat(rDecl,
                 "// ---- atmospheric scatter ----\n"
                 "float4 Colour2\t\t: TEXCOORD%d;\n"
                 "// -----------------------------\n",
                 iRegister);
    rVertex.Append(
        "\t{\n"
        "\t\tOut.Colour2 = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
        "\t\tfloat3 eyeToVert = f4CurrentVertexWorld.xyz - m_WorldEyePosition.xyz;\n"
        "\t\tfloat fDepth = max(0.0f, length(eyeToVert) - cPreCalcs.w);\n"
        "\t\tfloat cosTheta = dot(cSunDirection.rgb, normalize(eyeToVert));\n"
        "\t\tfloat fDensityR = exp(-eyeToVert.y * cBetaRayleigh.w) * fDepth;\n"
        "\t\tfloat fDensityM = exp(-eyeToVert.y * cBetaMie.w) * fDepth;\n"
        "\t\tfloat3 f3Extinction = exp(-(cBetaRayleigh.rgb * fDensityR + cBetaMie.rgb * fDensityM));\n"
        "\t\tfloat3 f3Rayleigh = 0.0596831f * cBetaRayleigh.rgb * (2.0f + 0.5f * cosTheta * cosTheta);\n"
        "\t\tfloat eyeY = m_WorldEyePosition.y;\n"
        "\t\tfloat g = cMieParams.x + cMieParams.y * eyeY + cMieParams.z * cosTheta + cMieParams.w * eyeY * cosTheta;\n"
        "\t\tfloat3 f3Mie = 0.079577472f * cBetaMie.rgb * (1.0f - g * g) / pow(1.0f + g * g - 2.0f * g * cosTheta, 1.5f);\n"
        "\t\tOut.Colour2.rgb = (f3Rayleigh + f3Mie) * cPreCalcs.rgb * (1.0f - f3Extinction) * cSunDirection.w;\n"
        "\t\tOut.Colour2.a = 0.0f;\n"
        "\t\tOut.Colour2 = saturate(Out.Colour2);\n"
        "\t}\n");
    rPixel.Append("// atmospheric scatter\nOut.rgb += In.Colour2.rgb;\n");
}

// Mode 1 fades alpha where the surface turns edge-on, and mode 2 fades it where the surface faces
// the eye: a dot product of 0.2 scales alpha by 0.2 or 0.8. It multiplies Out.Colour0.a, so it
// must follow the text that assigns Colour0.
void EmitFresnel(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    const uint32_t uiMode = (desc.Key(6) >> 20) & 3u;
    if (uiMode != 1 && uiMode != 2)
        return;
    AppendFormat(rFrag,
                 "\t{\n"
                 "\t\tfloat fresnel = abs(dot(f3CurrentNormalWorld.xyz, normalize(m_WorldEyePosition.xyz - f4CurrentVertexWorld.xyz)));\n"
                 "\t\tOut.Colour0.a *=saturate(%sfresnel);\n"
                 "\t}\n",
                 uiMode == 2 ? "1-" : "");
}

void EmitDeformerFrag(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    rFrag.Append(GetDeformerFragment((desc.Key(7) >> 16) & 0xFu));
}

void EmitSkinningFrag(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    rFrag.Append(GetSkinningFragment((desc.Key(0) >> 17) & 7u));
}

void EmitParticleFrag(ShaderFrag& rFrag, const ShaderBuildDesc& desc)
{
    rFrag.Append(GetParticleFragment(desc.ParticleKind()));
}
}  // namespace HLSLBuilder
