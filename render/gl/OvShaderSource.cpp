/*
 * Assembles the source text of a shader from a fixed prelude of constants and helpers and a body
 * written by a definition object, and reports which constants that body names.
 * GenerateShaderSource finds the definition in the manager's effective table, empties the shared
 * body, lets Build fill it and joins both parts in a static output string. ScanShaderConstantUsage
 * reads the same body, so it has to run after Build and before the next generation empties it.
 * Body and output are shared between calls, so two generations must not overlap.
 */
#include "render/gl/OvShaderSource.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/OvString.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderDefinitionTable.h"
#include "render/gl/OvShaderManager.h"

// GenerateShaderSource sets this again on every call, so a value stored from outside does not
// choose the table it reads.
float ShaderModelLevel = 2.0f;

namespace
{
// Texts above this many characters are refused.
constexpr size_t OV_SHADER_SOURCE_MAX = 0x3FFFF;

// Constant names by mask bit (bit 0 is never set).
const char* const s_apcConstantNames[] = {
    nullptr,
    "m_Ps_EffectAttr",
    "m_Ps_LightAmbient",
    "m_Ps_Constants",
    "m_Ps_LightAttribute",
    "m_Ps_ParralaxScaleBias",
    "m_WorldEyePosition",
    "m_LightAmbient",
    "m_EffectAttr",
    "m_Time",
    "m_WorldMatrix",
    "ViewI",
    "LocalToView",
    "m_Constants",
    "m_LightAttribute",
};

// Case-insensitive substring search.
bool ContainsNoCase(const char* pcText, const char* pcName)
{
    const size_t uiNameLength = std::strlen(pcName);
    const size_t uiTextLength = std::strlen(pcText);
    // An empty name counts as not found; without this test pcName[0] would be the terminator.
    if (uiNameLength == 0 || uiTextLength < uiNameLength)
        return false;
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be
    // where char is signed.
    const int iFirst = std::toupper(static_cast<unsigned char>(pcName[0]));
    // The sum keeps the whole name inside the text: 10 characters and a 6-character name allow
    // starts 0 to 4.
    for (size_t i = 0; i + uiNameLength <= uiTextLength; ++i)
    {
        // Comparing one character first spares the full comparison at most positions that cannot
        // match.
        if (std::toupper(static_cast<unsigned char>(pcText[i])) != iFirst)
            continue;
        if (strncasecmp(pcText + i, pcName, uiNameLength) == 0)
            return true;
    }
    return false;
}
}  // namespace

namespace HLSLBuilder
{
// Goes in front of every generated body, so bodies can use these constants, macros and functions
// without declaring them. NO_VS and NO_PS leave out the vertex or pixel constants. Some registers
// carry several names: m_LightData0 to 3 are the rows of env30-33 that m_LightToClipWVP0 also
// covers, so one write changes both views. MulRowMajor swaps its operands to suit row-major
// matrices. The SamplePCF functions blend four neighbouring texels by the fraction of uv / fTexel;
// a point a quarter texel along u gives f.x = 0.25. It stays an array, not a pointer, because its
// length is taken with sizeof.
const char ShaderHeaderPrelude[] =
R"OVPRELUDE(// ------------------------------------------------------------------------------------------
// VertexShaderConstants
// ------------------------------------------------------------------------------------------
#ifndef NO_VS
float4 m_ViewportData : register(env0);
float4x4 m_LocalToClipWVP : register(env1); // env1-4
float4x4 m_WorldMatrix : register(env5); // env5-8
float3 m_WorldEyePosition : register(env9);
float4 m_LightColour0 : register(env10);
float4 m_LightPosOrDirWithRangeInW0 : register(env11); // xyz position or direction, w = 1 / range
float4 m_LightColour1 : register(env12);
float4 m_LightPosOrDirWithRangeInW1 : register(env13); // xyz position or direction, w = 1 / range
float4 m_LightColour2 : register(env14);
float4 m_LightPosOrDirWithRangeInW2 : register(env15); // xyz position or direction, w = 1 / range
float4 m_LightColour3 : register(env16);
float4 m_LightPosOrDirWithRangeInW3 : register(env17); // xyz position or direction, w = 1 / range
float4 m_LightColour4 : register(env18);
float4 m_LightPosOrDirWithRangeInW4 : register(env19); // xyz position or direction, w = 1 / range
float4 m_LightColour5 : register(env20);
float4 m_LightPosOrDirWithRangeInW5 : register(env21); // xyz position or direction, w = 1 / range
float4 m_LightColour6 : register(env22);
float4 m_LightPosOrDirWithRangeInW6 : register(env23); // xyz position or direction, w = 1 / range
float4 m_LightColour7 : register(env24);
float4 m_LightPosOrDirWithRangeInW7 : register(env25); // xyz position or direction, w = 1 / range
float4 m_SpotLightDir0 : register(env26);
float4 m_SpotLightControl0 : register(env27);
float4 m_SpotLightDir1 : register(env28);
float4 m_SpotLightControl1 : register(env29);
float4x4 m_LightToClipWVP0 : register(env30); // env30-33
float4 m_LightData0 : register(env30);
float4 m_LightData1 : register(env31);
float4 m_LightData2 : register(env32);
float4 m_LightData3 : register(env33);
float4x4 m_LightToClipWVP1 : register(env34); // env34-37
float4 m_LightData4 : register(env34);
float4 m_LightData5 : register(env35);
float4 m_LightData6 : register(env36);
float4 m_LightData7 : register(env37);
float4x4 m_LightToClipWVP2 : register(env38); // env38-41
float4 m_LightData8 : register(env38);
float4 m_LightData9 : register(env39);
float4 m_LightData10 : register(env40);
float4 m_LightData11 : register(env41);
float4 m_FogConstants : register(env42); // x fog near, y minimum fog intensity, z one over the fog range, w fog intensity range
float4 m_ProjectionVector : register(env43);
float4 m_EffectAttr : register(env44);
float4x4 m_WorldToClip : register(env45); // env45-48
float4 m_Spare2 : register(env49);
float4 m_DeformerWeightsPos0 : register(env50);
float4 m_DeformerWeightsPos1 : register(env51);
float4 m_ViewRowX : register(env52);
float4 m_ViewRowY : register(env53);
float4 m_ViewRowZ : register(env54);
float4 m_TextureMtxU0 : register(env55);
float4 m_TextureMtxV0 : register(env56);
float4 m_TextureMtxU1 : register(env57);
float4 m_TextureMtxV1 : register(env58);
float4 m_TextureMtxU2 : register(env59);
float4 m_TextureMtxV2 : register(env60);
float4 m_TextureMtxU3 : register(env61);
float4 m_TextureMtxV3 : register(env62);
float4 m_TextureMtxU4 : register(env63);
float4 m_TextureMtxV4 : register(env64);
float4 m_TextureMtxU5 : register(env65);
float4 m_TextureMtxV5 : register(env66);
float4 m_TextureMtxU6 : register(env67);
float4 m_TextureMtxV6 : register(env68);
float4 m_TextureMtxU7 : register(env69);
float4 m_TextureMtxV7 : register(env70);
float4 m_Time : register(env71);
float4x4 m_Projector : register(env72); // env72-75
float4 m_Projector0 : register(env72);
float4 m_Projector1 : register(env73);
float4 m_Projector2 : register(env74);
float4 m_Projector3 : register(env75);
float4 m_LightAttribute : register(env76);
float4 m_DOFConstants : register(env77); // x near plane, y focal point, z far plane
float4 m_DOFConstantsExt : register(env78);
// atmospheric scatter
float4 cSunDirection : register(c0); // w = sun intensity
float4 cPreCalcs : register(c1);
float4 cBetaRayleigh : register(c2);
float4 cBetaMie : register(c3);
float4 cMieParams : register(c4);
float4 cSHData[9] : register(c5); // spherical harmonics, c5-c13
float4x4 m_LocalToView : register(c14); // c14-c17
float4 m_Constants : register(c18);
float4x4 m_BoneStart[ 38 ] : register(c19); // 38 bone matrices from c19 on
#endif

// ------------------------------------------------------------------------------------------
// PixelShaderConstants
// ------------------------------------------------------------------------------------------
#ifndef NO_PS
float4 m_Ps_User0 : register(env0);
float4 m_Ps_User1 : register(env1);
float4 m_Ps_User2 : register(env2);
float4 m_Ps_User3 : register(env3);
float4 m_Ps_User4 : register(env4);
float4 m_Ps_User5 : register(env5);
float4 m_Ps_User6 : register(env6);
float4 m_Ps_User7 : register(env6);
float4 m_Ps_LightData0 : register(env0); // global
float4 m_Ps_WorldEyePos : register(env1);
float4 m_Ps_FogColour : register(env2);
float4 m_Ps_LightAmbient : register(env3);
#define m_Ps_HDRMax (m_Ps_LightAmbient.w) // env3.w
float4 m_Ps_LightColour0 : register(env4);
float4 m_Ps_LightPosOrDirWithRangeInW0 : register(env5);
float4 m_Ps_LightColour1 : register(env6);
float4 m_Ps_LightPosOrDirWithRangeInW1 : register(env7);
float4 m_Ps_LightColour2 : register(env8);
float4 m_Ps_LightPosOrDirWithRangeInW2 : register(env9);
float4 m_Ps_LightColour3 : register(env10);
float4 m_Ps_LightPosOrDirWithRangeInW3 : register(env11);
float4 m_Ps_LightColour4 : register(env12);
float4 m_Ps_LightPosOrDirWithRangeInW4 : register(env13);
float4 m_Ps_LightColour5 : register(env14);
float4 m_Ps_LightPosOrDirWithRangeInW5 : register(env15);
float4 m_Ps_LightColour6 : register(env16);
float4 m_Ps_LightPosOrDirWithRangeInW6 : register(env17);
#define m_Ps_AlphaGain4 (m_Ps_LightColour0.w) // env4.w
#define m_Ps_AlphaGain5 (m_Ps_LightColour1.w) // env6.w
#define m_Ps_AlphaGain6 (m_Ps_LightColour2.w) // env8.w
#define m_Ps_AlphaGain7 (m_Ps_LightColour3.w) // env10.w
float4 m_PS_SHData[7] : register(env12); // env12-18, shared with lights 4-6
float4 m_Ps_SpotLightDir0 : register(env20);
float4 m_Ps_SpotLightDir1 : register(env21);
float4 m_Ps_SpotLightControl : register(env22);
float4 m_Ps_ShadowMapData0 : register(env24);
#define m_Ps_ShadowMapNearPlane (m_Ps_ShadowMapData0.r) // env24.r
#define m_Ps_ShadowMapFarPlane (m_Ps_ShadowMapData0.g) // env24.g
#define m_Ps_ShadowMapLBC (m_Ps_ShadowMapData0.b) // env24.b
float4 m_Ps_Effect_Parameters : register(env25);
#define m_Ps_NegativeAmount (m_Ps_Effect_Parameters.r) // env25.r
#define m_Ps_RimMultiplier (m_Ps_Effect_Parameters.g) // env25.g
float4 m_Ps_LightAttribute : register(env26);
float4 m_Ps_AlphaGainStage0to3 : register(env27);
#define m_Ps_AlphaGain0 (m_Ps_AlphaGainStage0to3.x) // env27.x
#define m_Ps_AlphaGain1 (m_Ps_AlphaGainStage0to3.y) // env27.y
#define m_Ps_AlphaGain2 (m_Ps_AlphaGainStage0to3.z) // env27.z
#define m_Ps_AlphaGain3 (m_Ps_AlphaGainStage0to3.w) // env27.w
float4 m_Ps_EffectAttr : register(env28);
float4 m_Ps_ColourMul_ToFix : register(env29);
float4 m_Ps_ColourAdd_ToFix : register(env30);
float4 m_Ps_Constants : register(env31);
#define m_Ps_One (m_Ps_Constants.z) // env31.z
#define m_Ps_Aspect (m_Ps_Constants.w) // env31.w
#endif

// Matrices are given row-major.
#define MulRowMajor(a, b) mul(b, a)

#ifndef NO_PS
float3x3 compute_tangent_frame_O3(float3 normal, float3 position, float2 uv)
{
    return float3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}
#endif

float UnitRandom(float2 seed)
{
    return frac(sin(dot(seed, float2(12.9898f, 78.233f))) * 43758.5453f);
}

float4 SamplePCF(sampler2D s, float2 uv)
{
    const float fTexel = 1.0f / 1024.0f;
    float4 t00 = tex2D(s, uv + float2(0.0f, 0.0f));
    float4 t10 = tex2D(s, uv + float2(fTexel, 0.0f));
    float4 t01 = tex2D(s, uv + float2(0.0f, fTexel));
    float4 t11 = tex2D(s, uv + float2(fTexel, fTexel));
    float2 f = frac(uv / fTexel);
    return lerp(lerp(t00, t10, f.x), lerp(t01, t11, f.x), f.y);
}

float SamplePCF_SR(sampler2D s, float2 uv)
{
    const float fTexel = 1.0f / 2048.0f;
    float t00 = tex2D(s, uv + float2(0.0f, 0.0f)).r;
    float t10 = tex2D(s, uv + float2(fTexel, 0.0f)).r;
    float t01 = tex2D(s, uv + float2(0.0f, fTexel)).r;
    float t11 = tex2D(s, uv + float2(fTexel, fTexel)).r;
    float2 f = frac(uv / fTexel);
    return lerp(lerp(t00, t10, f.x), lerp(t01, t11, f.x), f.y);
}

sampler2D g_Sampler_ShadowMap0 : register(s7);

// ------------------------------------------------------------------------------------------
// Util functions
// ------------------------------------------------------------------------------------------
)OVPRELUDE";

OvString& ShaderBody()
{
    // Created on first use and never deleted, so the reference stays valid until the process ends,
    // even while other static objects are destroyed.
    static OvString* s_pBody = new OvString;
    return *s_pBody;
}
}  // namespace HLSLBuilder

// Does nothing, so a definition that does not override it leaves the body empty and the generated
// source is the prelude alone.
void OvShaderDefinitionBase::Build(const char*, OvShader*)
{
}

// Gives each name in s_apcConstantNames the bit of its array position. A body that names m_Time
// (9) and m_WorldMatrix (10) gives 0x200 | 0x400 = 0x600. The order of the array is therefore part
// of the mask's meaning, and a new name belongs at the end.
uint32_t ShaderConstantUsageOf(const char* pcBody)
{
    uint32_t uiMask = 0;
    if (!pcBody || !*pcBody)
        return 0;
    // Starts at 1 because entry 0 is null and must not reach strlen. The bound follows the array,
    // whose 15 entries give bits 1 to 14; a 32-bit mask has room up to bit 31.
    for (uint32_t uiBit = 1; uiBit < sizeof(s_apcConstantNames) / sizeof(s_apcConstantNames[0]); ++uiBit)
        if (ContainsNoCase(pcBody, s_apcConstantNames[uiBit]))
            uiMask |= 1u << uiBit;
    return uiMask;
}

// Replaces the shader's mask with that of the current body; it does not add to an earlier one. The
// definition argument is not used, so the result depends only on what the last Build left behind.
void ScanShaderConstantUsage(OvShaderDefinitionBase*, OvShader* pShader)
{
    if (!pShader)
        return;
    // The body is scanned without the prelude, which declares m_Time, m_WorldMatrix and others
    // itself and would set their bits for every shader.
    pShader->m_uiConstantMask = ShaderConstantUsageOf(HLSLBuilder::ShaderBody().GetCString());
}

// Answers the finished source, or null when the table, the entry or its definition is missing or
// the text is too long. The pointer leads into a static string that the next successful call
// overwrites, so a caller that needs the text longer has to copy it. The third argument is
// ignored.
const char* GenerateShaderSource(uint32_t uiIndex, uint32_t uiListBit, uint32_t, OvShader* pShader)
{
    static std::string* s_pOutput = new std::string;

    // With 2.0 set here, the steps below arrive at level 2 and its table.
    ShaderModelLevel = 2.0f;
    float fLevel = std::floor(ShaderModelLevel);
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0;
    // converting NaN or a negative number below -1 to an unsigned integer is undefined.
    if (!(fLevel >= 0.0f))
        fLevel = 0.0f;
    // The upper limit matches the last of the four table levels, 0 to 3.
    if (fLevel > 3.0f)
        fLevel = 3.0f;
    const uint32_t uiLevel = uint32_t(fLevel);
    OvString& rBody = HLSLBuilder::ShaderBody();
    // Emptied before the first early return, so a missing table or definition does not leave the
    // previous shader's body for a later scan.
    rBody = "";

    // Null until the manager has built its tables, and again after its Clear.
    const ShaderDefinitionTable* pTable = OvGetShaderManager().GetEffectiveTable(uiLevel);
    if (!pTable)
        return nullptr;
    // Any non-zero list bit means the custom list.
    const std::vector<ShaderDefinitionEntry>& rList = pTable->GetList(uiListBit ? 1u : 0u);
    // Index 0 is refused in both lists, so a usable definition sits at 1 or higher; a list of 5
    // entries serves indices 1 to 4.
    if (uiIndex == 0 || uiIndex >= rList.size())
        return nullptr;
    const ShaderDefinitionEntry& rEntry = rList[uiIndex];
    if (!rEntry.m_pDefinition)
        return nullptr;

    // Build has no return value, so its text has to arrive in ShaderBody(), which is read next.
    // The shader pointer is handed on unchecked and may be null if the caller passed null.
    rEntry.m_pDefinition->Build(rEntry.m_pcTemplate, pShader);

    // Length first, so a refused text never touches the output.
    const size_t uiPrelude = sizeof(HLSLBuilder::ShaderHeaderPrelude) - 1;
    const size_t uiBody = rBody.GetLength();
    // The limit covers prelude and body together: 262,143 characters still pass, one more is
    // refused. After a refusal the body keeps its text, while the output still holds the last
    // accepted source.
    if (uiPrelude + uiBody > OV_SHADER_SOURCE_MAX)
        return nullptr;
    // Assigning replaces the previous source and can reuse its storage; pointers answered earlier
    // must be treated as invalid from here on.
    s_pOutput->assign(HLSLBuilder::ShaderHeaderPrelude, uiPrelude);
    s_pOutput->append(rBody.GetCString(), uiBody);
    return s_pOutput->c_str();
}
