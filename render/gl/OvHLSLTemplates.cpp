/*
 * Shader source texts kept as C strings, each with a vertex stage entered at VS_main and a pixel
 * stage entered at PS_main. The stages sit in NO_VS and NO_PS blocks, so defining one of these
 * macros compiles the other stage alone. The 3D texts are templates: their marked tokens must be
 * replaced before an HLSL compiler sees them, and the fixed lines share local variables with
 * whatever is put in. The 2D and full-target texts carry no tokens; the full-target ones are
 * joined from macros for the common vertex stage, samplers and pixel input, followed by their own
 * PS_main.
 */
#include "render/gl/OvHLSLTemplates.h"

// Tokens are the marker byte 0xAC followed by the name.
#define OVT "\xAC"

namespace HLSLBuilder
{
const char Ov_HLSL_Default3D_Tex_RTDLS[] =
    "// Ov_HLSL_Default3D_Tex_RTDLS\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_IN_TANGENT\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_PRELIGHT_STREAM_DECL\n"
    "};\n"
    "\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0; // diffuse\n"
    "\tfloat4 Colour1 : COLOR1; // rgb pre-lit colour, a fog intensity\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\tfloat4 f3CurrentNormalWorld : TEXCOORD1; // w carries the clip-space w\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_WORLDTANGENT\n"
    "\t" OVT "OV_TOKEN_VS_OUT_TANGENT_BITANGENT\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_VERTEX_IN_LIGHTSPACE\n"
    "};\n"
    "\n"
    "" OVT "OV_TOKEN_FN_VS_COMPUTE_DOF\n"
    "\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tOut.f3CurrentNormalWorld = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_VS_SETUP_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_SETUP_TANGENT\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_TANGENT_SKINNING_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDPOS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDTANGENT_FRAG\n"
    "\tfloat3 VertToEye = normalize(m_WorldEyePosition.xyz - f4CurrentVertexWorld.xyz);\n"
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n"
    "\t//" OVT "OV_TOKEN_PARTICLE\n"
    "\tfloat fspecpower = m_Constants.y;\n"
    "\t" OVT "OV_TOKEN_VS_PASSTHROUGH_PRELIGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SH_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_ENDLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n"
    "\t" OVT "OV_TOKEN_VS_UV_TRANSFORMS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_FOG\n"
    "\t" OVT "OV_TOKEN_VS_ATMOS_SCATTER_DECL\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_DOF_DEPTH\n"
    "\t" OVT "OV_TOKEN_VS_FRESNEL\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL\n"
    "\tOut.f4CurrentVertexWorld = f4CurrentVertexWorld;\n"
    "\t" OVT "OV_TOKEN_VS_VERTEX_IN_LIGHTSPACE\n"
    "\tOut.f3CurrentNormalWorld.w = Out.ClipSpacePosition.w;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1; // rgb pre-light, a fog\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_WORLDNORMAL\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_WORLDTANGENT\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_VERTEX_IN_LIGHTSPACE\n"
    "};\n"
    "\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4CurrentVertexWorld = In.f4CurrentVertexWorld;\n"
    "\t" OVT "OV_TOKEN_PS_NORMAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_INITIAL_DIFFUSE\n"
    "\tfloat4 LightMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 EmissionMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat4 fg;\n"
    "\t" OVT "OV_TOKEN_PS_VERT_TO_EYE\n"
    "\t" OVT "OV_TOKEN_PS_READNORMALMAP_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_GENERATE_PARALLAX_OFFSET\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_PS_OCCLUSION_READ\n"
    "\tDiffuse.rgb *= Occlusion.r;\n"
    "\tfloat fspecpower = m_Ps_Constants.y;\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_GLOSS_FRAG\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(In.Colour1.rgb, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\tfloat fSolbake0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_SOLBAKESHADOW\n"
    "\t" OVT "OV_TOKEN_PS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_SH_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_SPOTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_ENDLIGHTS_FRAG\n"
    "\tDiffuse.xyz += f4CurrentVertexColAcc.xyz * Occlusion.g;\n"
    "\t" OVT "OV_TOKEN_PS_BLENDEDTEXTURES_FRAG\n"
    "\t" OVT "OV_TOKEN_MOD_LIGHTMAP_NORMALMAP\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_SHADOWMAP\n"
    "\tDiffuse *= In.Colour;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_PRELIGHT_MOD_NORMALMAP\n"
    "\tDiffuse.rgb += LightMap.rgb;\n"
    "\tOut *= Diffuse;\n"
    "\tOut.rgb += f4SpecularAccumulator.rgb;\n"
    "\tOut.rgb += EmissionMap.rgb;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_CUBE_ENV\n"
    "\t//" OVT "OV_TOKEN_ADD_ON_CUBE\n"
    "\tOut = Out * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;\n"
    "\t" OVT "OV_TOKEN_PS_ATMOS_SCATTER_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_FOG\n"
    "\t" OVT "OV_TOKEN_PS_SIMPLE_RIM\n"
    "\t" OVT "OV_TOKEN_NEGATIVE_FRAG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

// The projected coordinate travels undivided in UV0 and is divided by w per pixel, because
// dividing per vertex would interpolate wrongly across a triangle: (2, 1, z, 4) reads at (0.5,
// 0.25). Only xy is divided, so z keeps its own value for the fade: z of 0 or less gives alpha 0,
// 0.0004 gives 0.3, and from 1/750 up alpha is kept. The fade follows the colour multiply and add,
// since the added constant could otherwise bring alpha back behind the projector. Colour1 is
// cleared before the fog token, as clearing it later would wipe out anything stored there.
const char Ov_HLSL_Projector_Default3D[] =
    "// Projector: projected texture on 3D geometry\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat4 Normal0 : NORMAL0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1;\n"
    "\tfloat4 UV0 : TEXCOORD2; // projected coordinate\n"
    "};\n"
    "" OVT "OV_TOKEN_FN_VS_COMPUTE_DOF\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat3 f3Normal0 = In.Normal0.xyz;\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\tfloat4 f4CurrentVertexWorld = MulRowMajor(m_WorldMatrix, f4CurrentVertexPos);\n"
    "\tfloat3 f3CurrentNormalWorld = MulRowMajor((float3x3)m_WorldMatrix, f3Normal0);\n"
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_ENDLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n"
    "\tOut.Colour1 = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\t" OVT "OV_TOKEN_VS_UV_TRANSFORMS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_FOG\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_DOF_DEPTH\n"
    "\t" OVT "OV_TOKEN_VS_FRESNEL\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1;\n"
    "\tfloat4 UV0 : TEXCOORD2;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t// every stage reads at the projected coordinate\n"
    "\tIn.UV0.xy = In.UV0.xy / In.UV0.w;\n"
    "\t" OVT "OV_TOKEN_PS_BLENDEDTEXTURES_FRAG\n"
    "\tOut = Out * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;\n"
    "\t// nothing is projected behind the projector\n"
    "\tOut.a *= saturate(In.UV0.z * 750.0f);\n"
    "\t" OVT "OV_TOKEN_PS_FOG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

const char Ov_HLSL_Default3D_ProjectionPaint_RTDLS[] =
    "// Ov_HLSL_Default3D_ProjectionPaint_RTDLS\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\tfloat4 Normal0 : NORMAL0;\n"
    "\tfloat4 UV0 : TEXCOORD0;\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 UV0 : TEXCOORD0; // clip-space position seen from the painting camera\n"
    "\tfloat4 ProjData0 : TEXCOORD1;\n"
    "};\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\t// x, y ortho scales; z, w sine and cosine of the brush rotation\n"
    "\tfloat4 f4CameraData = m_DeformerWeightsPos0;\n"
    "\tOut.UV0 = MulRowMajor(m_LocalToClipWVP, In.LocalSpacePosition0);\n"
    "\t// the mesh's own texture coordinate mapped to the render target\n"
    "\tOut.ClipSpacePosition = float4(In.UV0.x * 2.0f - 1.0f, (1.0f - In.UV0.y) * 2.0f - 1.0f, 0.0f, 1.0f);\n"
    "\tfloat3 f3Normal = float3(dot(In.Normal0.xyz, m_LocalToClipWVP[0].xyz), dot(In.Normal0.xyz, m_LocalToClipWVP[1].xyz),\n"
    "\t\tdot(In.Normal0.xyz, m_LocalToClipWVP[2].xyz));\n"
    "\tf3Normal.xy *= f4CameraData.xy;\n"
    "\tf3Normal = normalize(f3Normal);\n"
    "\tOut.ProjData0 = float4(1.0f / (f4CameraData.y - f4CameraData.x), f4CameraData.z, f4CameraData.w,\n"
    "\t\tsaturate(dot(f3Normal, float3(0.0f, 0.0f, -1.0f)) * 4.0f));\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 UV0 : TEXCOORD0;\n"
    "\tfloat4 ProjData0 : TEXCOORD1;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat4 fg;\n"
    "\t// m_Ps_User5.x is 0 for perspective and 1 for orthographic cameras\n"
    "\tfloat o = (1.0f - m_Ps_User5.x) / In.UV0.z;\n"
    "\tIn.UV0.xy = m_Ps_User5.x * In.UV0.xy + In.UV0.xy * o;\n"
    "\tIn.UV0.xy += float2(m_Ps_User7.z, m_Ps_User7.w);\n"
    "\tIn.UV0.xy = float2(In.UV0.x * In.ProjData0.z - In.UV0.y * In.ProjData0.y, In.UV0.x * In.ProjData0.y + In.UV0.y * In.ProjData0.z);\n"
    "\tIn.UV0.xy *= float2(m_Ps_User7.x, m_Ps_User7.y);\n"
    "\tIn.UV0.xy = In.UV0.xy * 0.5f + 0.5f;\n"
    "\tIn.UV0.y = 1.0f - In.UV0.y;\n"
    "\t" OVT "OV_TOKEN_PS_BLENDEDTEXTURES_FRAG\n"
    "\tOut *= m_Ps_User6;\n"
    "\tOut.a *= saturate((m_Ps_User5.y * In.ProjData0.w + (1.0f - m_Ps_User5.y)) * m_Ps_ColourMul_ToFix.a);\n"
    "\tOut.a *= min(1.0f, (1.0f - saturate(In.UV0.z) * m_Ps_User5.w) * 20.0f);\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

// World position, normal and the three light-space positions occupy TEXCOORD0, 1, 5, 6 and 7,
// which leaves 2, 3 and 4 for the scattering and UV tokens. The light matrices are applied to the
// local position after skinning, so they must include the world transform. Unlike in the default
// template, Diffuse starts from the ambient constant, the shadow token comes before the lights,
// and the vertex lighting is added before the end-lights token. fNDotV is taken above the
// normal-map token, which therefore cannot affect it, and is 0 on faces turned away. shininess
// starts at 1, leaving specular at full strength by default.
const char Ov_HLSL_CustomCarPaint[] =
    "// Ov_HLSL_CustomCarPaint\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_NORMAL\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_PRELIGHT_STREAM_DECL\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1;\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\tfloat4 f3CurrentNormalWorld : TEXCOORD1;\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "\tfloat4 f4CurrentVertexWorldLight2 : TEXCOORD5;\n"
    "\tfloat4 f4CurrentVertexWorldLight1 : TEXCOORD6;\n"
    "\tfloat4 f4CurrentVertexWorldLight0 : TEXCOORD7;\n"
    "};\n"
    "" OVT "OV_TOKEN_FN_VS_COMPUTE_DOF\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tOut.f3CurrentNormalWorld = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_VS_SETUP_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDPOS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL_FRAG\n"
    "\tfloat3 VertToEye = normalize(m_WorldEyePosition.xyz - f4CurrentVertexWorld.xyz);\n"
    "\t" OVT "OV_TOKEN_VS_EYEVECTOR\n"
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n"
    "\tfloat fspecpower = m_Constants.y;\n"
    "\t" OVT "OV_TOKEN_VS_PASSTHROUGH_PRELIGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SH_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_ENDLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n"
    "\t" OVT "OV_TOKEN_VS_UV_TRANSFORMS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_FOG\n"
    "\t" OVT "OV_TOKEN_VS_ATMOS_SCATTER_DECL\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_DOF_DEPTH\n"
    "\t" OVT "OV_TOKEN_VS_FRESNEL\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL\n"
    "\tOut.f4CurrentVertexWorld = f4CurrentVertexWorld;\n"
    "\tOut.f4CurrentVertexWorldLight0 = mul(m_LightToClipWVP0, f4CurrentVertexPos);\n"
    "\tOut.f4CurrentVertexWorldLight1 = mul(m_LightToClipWVP1, f4CurrentVertexPos);\n"
    "\tOut.f4CurrentVertexWorldLight2 = mul(m_LightToClipWVP2, f4CurrentVertexPos);\n"
    "\tOut.f3CurrentNormalWorld.w = Out.ClipSpacePosition.w;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1;\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_WORLDNORMAL\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "\tfloat4 f4CurrentVertexWorldLight2 : TEXCOORD5;\n"
    "\tfloat4 f4CurrentVertexWorldLight1 : TEXCOORD6;\n"
    "\tfloat4 f4CurrentVertexWorldLight0 : TEXCOORD7;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4CurrentVertexWorld = In.f4CurrentVertexWorld;\n"
    "\t" OVT "OV_TOKEN_PS_NORMAL_FRAG\n"
    "\tfloat4 Diffuse = m_Ps_LightAmbient;\n"
    "\tfloat4 LightMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 EmissionMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat4 fg;\n"
    "\thalf shininess = 1.0f;\n"
    "\thalf brightness = 0.0f;\n"
    "\t" OVT "OV_TOKEN_PS_MICROFLAKESRANDOM_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_VERT_TO_EYE\n"
    "\thalf fNDotV = saturate(dot(f3CurrentNormalWorld, VertToEye));\n"
    "\t" OVT "OV_TOKEN_PS_READNORMALMAP_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_GENERATE_PARALLAX_OFFSET\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_PS_OCCLUSION_READ\n"
    "\tDiffuse.rgb *= Occlusion.r;\n"
    "\tfloat fspecpower = m_Ps_Constants.y;\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_GLOSS_FRAG\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(In.Colour1.rgb, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_SHADOWMAP\n"
    "\t" OVT "OV_TOKEN_PS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_RADIALLIGHTS_FRAG\n"
    "\tDiffuse.xyz += f4CurrentVertexColAcc.xyz * Occlusion.g;\n"
    "\t" OVT "OV_TOKEN_PS_ENDLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_CAR_TEXTURE_BLENDING\n"
    "\t" OVT "OV_TOKEN_MOD_LIGHTMAP_NORMALMAP\n"
    "\tDiffuse *= In.Colour;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_PRELIGHT_MOD_NORMALMAP\n"
    "\tDiffuse.rgb += LightMap.rgb;\n"
    "\tOut *= Diffuse;\n"
    "\tOut.rgb += EmissionMap.rgb;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_CUBE_ENV\n"
    "\tOut.rgb += f4SpecularAccumulator.rgb * shininess;\n"
    "\tOut = Out * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;\n"
    "\t" OVT "OV_TOKEN_PS_ATMOS_SCATTER_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_FOG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

const char Ov_HLSL_Default3D_ToShadowMap[] =
    "// To Shadow Map\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "};\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat3 f3Normal0 = float3(0.0f, 0.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\tfloat4 f4CurrentVertexWorld = MulRowMajor(m_WorldMatrix, f4CurrentVertexPos);\n"
    "\tfloat3 f3CurrentNormalWorld = m_WorldMatrix[2].xyz;\n"
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_SHADOWMAP\n"
    "\tOut.Colour0 = In.Colour0;\n"
    "\t" OVT "OV_TOKEN_VS_UV_TRANSFORMS_FRAG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 rgba = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_SHADOWMAP_READ_BASE_TEXTURE\n"
    "\tclip(min(In.Colour0.a, rgba.a) - 0.9f);\n"
    "\treturn float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "}\n"
    "#endif\n";

// The two z pre-pass templates differ only in their first line.
#define OV_ZPREPASS_BODY \
    "#ifndef NO_VS\n" \
    "struct VS_INPUT\n" \
    "{\n" \
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n" \
    "\tfloat4 Colour0 : COLOR0;\n" \
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n" \
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n" \
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n" \
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n" \
    "};\n" \
    "struct VS_OUTPUT\n" \
    "{\n" \
    "\tfloat4 ClipSpacePosition : POSITION;\n" \
    "\tfloat4 Colour0 : COLOR0;\n" \
    "\tfloat4 Colour1 : COLOR1;\n" \
    "};\n" \
    "" OVT "OV_TOKEN_FN_VS_COMPUTE_DOF\n" \
    "VS_OUTPUT VS_main(VS_INPUT In)\n" \
    "{\n" \
    "\tVS_OUTPUT Out;\n" \
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n" \
    "\tfloat4 f4CurrentVertexPos;\n" \
    "\tfloat3 f3Normal0 = float3(0.0f, 0.0f, 1.0f);\n" \
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n" \
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n" \
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n" \
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n" \
    "\tfloat4 f4CurrentVertexWorld = MulRowMajor(m_WorldMatrix, f4CurrentVertexPos);\n" \
    "\tfloat3 f3CurrentNormalWorld = m_WorldMatrix[2].xyz;\n" \
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n" \
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n" \
    "\t" OVT "OV_TOKEN_VS_OUTPUT_DOF_DEPTH\n" \
    "\treturn Out;\n" \
    "}\n" \
    "#endif\n" \
    "#ifndef NO_PS\n" \
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n" \
    "float4 PS_main() : COLOR\n" \
    "{\n" \
    "\treturn float4(0.0f, 0.0f, 0.0f, 0.0f);\n" \
    "}\n" \
    "#endif\n"

// Only the depth carries information: PS_main takes no input and returns zero for every pixel.
// Unlike the shadow-map template it has no alpha test, so a see-through texel covers what lies
// behind it like a solid one. The vertex has to go through the same deformer, skinning and
// particle steps as in the later colour pass, or the depths of the two passes would not match.
// Both accumulators start at zero and no light token adds to them. The line break that ends the
// first line matters: without it the // comment would swallow the #ifndef NO_VS that the macro
// begins with.
const char Ov_HLSL_Default3D_ZPrepass1[] =
    "// z Prepass (first form)\n" OV_ZPREPASS_BODY;

// Compiles to the same program as the first form, since only the leading comment differs. An edit
// to the shared body therefore changes both; to make the two forms behave differently, one of them
// needs a body of its own. The macro is undefined right after this string, so another text built
// on it has to stand above that point.
const char Ov_HLSL_Default3D_ZPrepass2[] =
    "// z Prepass (second form)\n" OV_ZPREPASS_BODY;

#undef OV_ZPREPASS_BODY

// Draws the deformed and skinned mesh in its vertex colour and fog, with no samplers, lights,
// particles or texture coordinates. f3Normal0 is a constant because the input declares no normal,
// and both accumulators are zero because no light token adds to them. The fixed text assigns none
// of the three outputs, so the transform and fog expansions have to set ClipSpacePosition, Colour0
// and Colour1 between them. The pixel stage starts from the interpolated Colour0 and hands it to
// the fog token. Its fixed lines do not read m_Ps_ColourMul_ToFix or m_Ps_ColourAdd_ToFix, so a
// caller cannot tint the result through those constants as in Ov_HLSL_Default3D_Colour.
const char Ov_HLSL_Default3D_ProjectTo_Tex[] =
    "// Default3D_ProjectTo_Tex\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1;\n"
    "};\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat3 f3Normal0 = float3(0.0f, 0.0f, 1.0f);\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n"
    "\t" OVT "OV_TOKEN_VS_FOG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 Out = In.Colour0;\n"
    "\t" OVT "OV_TOKEN_PS_FOG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

// Takes the skinned local position straight to clip space with m_LocalToClipWVP, so unlike the
// templates with a transform token it needs neither a world position nor colour accumulators.
// f4CurrentVertexPos is declared without a value: the deformer and skinning tokens must leave the
// final local position in it, even for a mesh that uses neither. The pixel stage multiplies first
// and adds second, alpha included: vertex colour 0.5 with multiplier 0.5 and addend 0.25 gives
// 0.5. A multiplier of 0 thus paints the whole mesh in the flat added colour.
const char Ov_HLSL_Default3D_Colour[] =
    "// Ov_HLSL_Default3D_Colour\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "};\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\t" OVT "OV_TOKEN_VS_SETUP_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\tOut.ClipSpacePosition = MulRowMajor(m_LocalToClipWVP, f4CurrentVertexPos);\n"
    "\tOut.Colour0 = In.Colour0;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\treturn In.Colour0 * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;\n"
    "}\n"
    "#endif\n";

// Follows Ov_HLSL_Default3D_Tex_RTDLS without its tangent and light-space tokens and, in the pixel
// stage, without the spot-light, SH, shadow-map, solbake-shadow, rim and negative tokens. The
// shadow and solbake contributions remain as locals set to 1.0, so a light expansion that
// multiplies by them still compiles and stays at full strength. The lines that remain keep the
// order of the full template, so a change to the shared arithmetic belongs in both strings. Two
// tokens stand behind //: only the first line of what replaces them is commented out, and a
// replacement of several lines would put live code there.
const char Ov_HLSL_Default3D_Tex_RTDLS_Reduced[] =
    "// Ov_HLSL_Default3D_Tex_RTDLS (reduced)\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_NORMAL\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_PRELIGHT_STREAM_DECL\n"
    "};\n"
    "\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0; // diffuse\n"
    "\tfloat4 Colour1 : COLOR1; // rgb pre-lit colour, a fog intensity\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\tfloat4 f3CurrentNormalWorld : TEXCOORD1; // w carries the clip-space w\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "};\n"
    "\n"
    "" OVT "OV_TOKEN_FN_VS_COMPUTE_DOF\n"
    "\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tOut.f3CurrentNormalWorld = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_VS_SETUP_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDPOS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL_FRAG\n"
    "\tfloat3 VertToEye = normalize(m_WorldEyePosition.xyz - f4CurrentVertexWorld.xyz);\n"
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n"
    "\t//" OVT "OV_TOKEN_PARTICLE\n"
    "\tfloat fspecpower = m_Constants.y;\n"
    "\t" OVT "OV_TOKEN_VS_PASSTHROUGH_PRELIGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SH_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_ENDLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n"
    "\t" OVT "OV_TOKEN_VS_UV_TRANSFORMS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_FOG\n"
    "\t" OVT "OV_TOKEN_VS_ATMOS_SCATTER_DECL\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_DOF_DEPTH\n"
    "\t" OVT "OV_TOKEN_VS_FRESNEL\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL\n"
    "\tOut.f4CurrentVertexWorld = f4CurrentVertexWorld;\n"
    "\tOut.f3CurrentNormalWorld.w = Out.ClipSpacePosition.w;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1; // rgb pre-light, a fog\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_WORLDNORMAL\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "};\n"
    "\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4CurrentVertexWorld = In.f4CurrentVertexWorld;\n"
    "\t" OVT "OV_TOKEN_PS_NORMAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_INITIAL_DIFFUSE\n"
    "\tfloat4 LightMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 EmissionMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat4 fg;\n"
    "\t" OVT "OV_TOKEN_PS_VERT_TO_EYE\n"
    "\t" OVT "OV_TOKEN_PS_READNORMALMAP_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_GENERATE_PARALLAX_OFFSET\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_PS_OCCLUSION_READ\n"
    "\tDiffuse.rgb *= Occlusion.r;\n"
    "\tfloat fspecpower = m_Ps_Constants.y;\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_GLOSS_FRAG\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(In.Colour1.rgb, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\tfloat fSolbake0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_PS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_ENDLIGHTS_FRAG\n"
    "\tDiffuse.xyz += f4CurrentVertexColAcc.xyz * Occlusion.g;\n"
    "\t" OVT "OV_TOKEN_PS_BLENDEDTEXTURES_FRAG\n"
    "\t" OVT "OV_TOKEN_MOD_LIGHTMAP_NORMALMAP\n"
    "\tDiffuse *= In.Colour;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_PRELIGHT_MOD_NORMALMAP\n"
    "\tDiffuse.rgb += LightMap.rgb;\n"
    "\tOut *= Diffuse;\n"
    "\tOut.rgb += f4SpecularAccumulator.rgb;\n"
    "\tOut.rgb += EmissionMap.rgb;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_CUBE_ENV\n"
    "\t//" OVT "OV_TOKEN_ADD_ON_CUBE\n"
    "\tOut = Out * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;\n"
    "\t" OVT "OV_TOKEN_PS_ATMOS_SCATTER_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_FOG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

// Besides the tokens, the names between bars must be replaced by numbers, and OV_LAST_UV_PLUS_1 by
// the same one in both structs, or ScreenPosition would not link. ScreenPosition copies the clip
// position after the transform token, so the pixel stage can find its place on screen: clip xy (1,
// -2) with w 4 reads the scene at (0.625, 0.25), shifted by the normal's xy times
// m_Ps_EffectAttr.z. The surface alpha sets the mix: scene 0.8, surface 0.4 and alpha 0.25 give
// 0.7. Mixing comes before the multiply by Diffuse, so the scene seen through the surface is lit
// and tinted too.
const char Ov_HLSL_Refract[] =
    "// Refraction\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 LocalSpacePosition0 : POSITION0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_SKIN_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_NORMAL\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\t" OVT "OV_TOKEN_VS_IN_PARTICLE_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_UV_STREAM_VS_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_DEFORMER_STREAM_DECL\n"
    "\t" OVT "OV_TOKEN_VS_IN_PRELIGHT_STREAM_DECL\n"
    "};\n"
    "\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0; // diffuse\n"
    "\tfloat4 Colour1 : COLOR1; // rgb pre-lit colour, a fog intensity\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\tfloat4 f3CurrentNormalWorld : TEXCOORD1; // w carries the clip-space w\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "\tfloat4 ScreenPosition : TEXCOORD|OV_LAST_UV_PLUS_1|;\n"
    "};\n"
    "\n"
    "" OVT "OV_TOKEN_FN_VS_COMPUTE_DOF\n"
    "\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    "\tfloat4 f4CurrentVertexPos0 = In.LocalSpacePosition0;\n"
    "\tfloat4 f4CurrentVertexPos;\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tOut.f3CurrentNormalWorld = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_VS_SETUP_NORMAL\n"
    "\t" OVT "OV_TOKEN_VS_DEFMOER_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SKINNING_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDPOS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL_FRAG\n"
    "\tfloat3 VertToEye = normalize(m_WorldEyePosition.xyz - f4CurrentVertexWorld.xyz);\n"
    "\t" OVT "OV_TOKEN_VS_PARTICLE_FRAG\n"
    "\t//" OVT "OV_TOKEN_PARTICLE\n"
    "\tfloat fspecpower = m_Constants.y;\n"
    "\t" OVT "OV_TOKEN_VS_PASSTHROUGH_PRELIGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_SH_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_ENDLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_XFORM_POS_APPLY_VS_COLOUR\n"
    "\t" OVT "OV_TOKEN_VS_UV_TRANSFORMS_FRAG\n"
    "\t" OVT "OV_TOKEN_VS_FOG\n"
    "\t" OVT "OV_TOKEN_VS_ATMOS_SCATTER_DECL\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_DOF_DEPTH\n"
    "\t" OVT "OV_TOKEN_VS_FRESNEL\n"
    "\t" OVT "OV_TOKEN_VS_WORLDNORMAL\n"
    "\tOut.f4CurrentVertexWorld = f4CurrentVertexWorld;\n"
    "\tOut.ScreenPosition = Out.ClipSpacePosition;\n"
    "\tOut.f3CurrentNormalWorld.w = Out.ClipSpacePosition.w;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "\n"
    "#ifndef NO_PS\n"
    "" OVT "OV_TOKEN_PS_TEXTURE_SAMPLERS_FRAG\n"
    "\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour : COLOR0;\n"
    "\tfloat4 Colour1 : COLOR1; // rgb pre-light, a fog\n"
    "\tfloat4 f4CurrentVertexWorld : TEXCOORD0;\n"
    "\t" OVT "OV_TOKEN_VS_OUTPUT_WORLDNORMAL\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_ATMOS_SCATTER_STREAM\n"
    "\t" OVT "OV_TOKEN_VS_OUT_PS_IN_UV_STREAM\n"
    "\tfloat4 ScreenPosition : TEXCOORD|OV_LAST_UV_PLUS_1|;\n"
    "};\n"
    "\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4CurrentVertexWorld = In.f4CurrentVertexWorld;\n"
    "\t" OVT "OV_TOKEN_PS_NORMAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_INITIAL_DIFFUSE\n"
    "\tfloat4 LightMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 EmissionMap = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat4 Out = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\tfloat4 fg;\n"
    "\t" OVT "OV_TOKEN_PS_VERT_TO_EYE\n"
    "\t" OVT "OV_TOKEN_PS_READNORMALMAP_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_GENERATE_PARALLAX_OFFSET\n"
    "\tfloat4 Occlusion = float4(1.0f, 1.0f, 1.0f, 1.0f);\n"
    "\t" OVT "OV_TOKEN_PS_OCCLUSION_READ\n"
    "\tDiffuse.rgb *= Occlusion.r;\n"
    "\tfloat fspecpower = m_Ps_Constants.y;\n"
    "\t" OVT "OV_TOKEN_PS_BLEND_GLOSS_FRAG\n"
    "\tfloat4 f4CurrentVertexColAcc = float4(In.Colour1.rgb, 0.0f);\n"
    "\tfloat4 f4SpecularAccumulator = float4(0.0f, 0.0f, 0.0f, 0.0f);\n"
    "\tfloat fShadowMap0_LightContribution = 1.0f;\n"
    "\tfloat fSolbake0_LightContribution = 1.0f;\n"
    "\t" OVT "OV_TOKEN_PS_STARTLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_DIRECTIONAL_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_POINTLISGHT_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_RADIALLIGHTS_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_ENDLIGHTS_FRAG\n"
    "\tDiffuse.xyz += f4CurrentVertexColAcc.xyz * Occlusion.g;\n"
    "\t" OVT "OV_TOKEN_PS_BLENDEDTEXTURES_FRAG\n"
    "\t// the scene behind, bent by the normal\n"
    "\tfloat2 f2Screen = (In.ScreenPosition.xy * rcp(In.ScreenPosition.w)) * 0.5 + 0.5;\n"
    "\tfloat4 f4Behind = tex2D(Texture|OV_LAST_TEXTURE|, f2Screen + f3CurrentNormalWorld.xy * m_Ps_EffectAttr.z);\n"
    "\tOut.rgb = lerp(f4Behind.rgb, Out.rgb, Out.a);\n"
    "\t" OVT "OV_TOKEN_MOD_LIGHTMAP_NORMALMAP\n"
    "\tDiffuse *= In.Colour;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_PRELIGHT_MOD_NORMALMAP\n"
    "\tDiffuse.rgb += LightMap.rgb;\n"
    "\tOut *= Diffuse;\n"
    "\tOut.rgb += f4SpecularAccumulator.rgb;\n"
    "\tOut.rgb += EmissionMap.rgb;\n"
    "\t" OVT "OV_TOKEN_PS_ADD_CUBE_ENV\n"
    "\t//" OVT "OV_TOKEN_ADD_ON_CUBE\n"
    "\tOut = Out * m_Ps_ColourMul_ToFix + m_Ps_ColourAdd_ToFix;\n"
    "\t" OVT "OV_TOKEN_PS_ATMOS_SCATTER_FRAG\n"
    "\t" OVT "OV_TOKEN_PS_FOG\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n";

}  // namespace HLSLBuilder

namespace HLSLBuilder
{
// 2D vertices arrive in screen units; m_ViewportData maps them to clip space
// (xy scale, zw offset), so one program serves every window size.
#define OV_2D_VS_MAP                                                                  \
    "\tOut.ClipSpacePosition = float4(In.ScreenPosition.xy * m_ViewportData.xy + m_ViewportData.zw, " \
    "In.ScreenPosition.z, 1.0);\n"

// The interpolated vertex colour is the final pixel colour; no texture or constant changes it. The
// position depends wholly on m_ViewportData, which must be set before drawing. With (0.01, -0.01,
// -1, 1), which suits a 200 by 200 target whose y points down, the point (50, 150) maps to (-0.5,
// -0.5). The output w is fixed at 1, so no perspective divide takes place and the caller's z
// becomes the depth unchanged; a z outside the clip range makes the geometry disappear.
const char Ov_HLSL_Default2D_NoTex[] =
    "// Ov_HLSL_Default2D_NoTex\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 ScreenPosition : POSITION0;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "};\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    OV_2D_VS_MAP
    "\tOut.Colour0 = In.Colour0;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\treturn In.Colour0;\n"
    "}\n"
    "#endif\n";

// Uses the same position mapping as the untextured program and multiplies one texture by the
// vertex colour in all four channels: a white vertex leaves the texture unchanged, and texel alpha
// 0.5 with vertex alpha 0.5 gives 0.25. Texture0 is tied to register s0 in the text itself, since
// no sampler token stands here, so the picture has to be bound to stage 0. UV0 passes through
// without a flip, unlike in the blur and final bloom programs, which read at 1 - v; a caller that
// moves a quad between them has to allow for that.
const char Ov_HLSL_Default2D_Tex[] =
    "// Ov_HLSL_Default2D_Tex\n"
    "#ifndef NO_VS\n"
    "struct VS_INPUT\n"
    "{\n"
    "\tfloat4 ScreenPosition : POSITION0;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat2 UV0 : TEXCOORD0;\n"
    "};\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "\tfloat4 ClipSpacePosition : POSITION;\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat2 UV0 : TEXCOORD0;\n"
    "};\n"
    "VS_OUTPUT VS_main(VS_INPUT In)\n"
    "{\n"
    "\tVS_OUTPUT Out;\n"
    OV_2D_VS_MAP
    "\tOut.Colour0 = In.Colour0;\n"
    "\tOut.UV0 = In.UV0;\n"
    "\treturn Out;\n"
    "}\n"
    "#endif\n"
    "#ifndef NO_PS\n"
    "sampler2D Texture0 : register(s0);\n"
    "struct PS_INPUT\n"
    "{\n"
    "\tfloat4 Colour0 : COLOR0;\n"
    "\tfloat2 UV0 : TEXCOORD0;\n"
    "};\n"
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\treturn tex2D(Texture0, In.UV0) * In.Colour0;\n"
    "}\n"
    "#endif\n";

// Full-target passes: the blit manager draws one quad over the virtual screen,
// so the vertex stage maps it like the 2D programs and passes the vertex colour
// and the texture coordinate through. The samplers are each program's own.
#define OV_POST_VS                                                    \
    "#ifndef NO_VS\n"                                                 \
    "struct VS_INPUT\n"                                               \
    "{\n"                                                             \
    "\tfloat4 ScreenPosition : POSITION0;\n"                          \
    "\tfloat4 Colour0 : COLOR0;\n"                                    \
    "\tfloat2 UV0 : TEXCOORD0;\n"                                     \
    "};\n"                                                            \
    "struct VS_OUTPUT\n"                                              \
    "{\n"                                                             \
    "\tfloat4 ClipSpacePosition : POSITION;\n"                        \
    "\tfloat4 Colour0 : COLOR0;\n"                                    \
    "\tfloat2 UV0 : TEXCOORD0;\n"                                     \
    "};\n"                                                            \
    "VS_OUTPUT VS_main(VS_INPUT In)\n"                                \
    "{\n"                                                             \
    "\tVS_OUTPUT Out;\n"                                              \
    OV_2D_VS_MAP                                                      \
    "\tOut.Colour0 = In.Colour0;\n"                                   \
    "\tOut.UV0 = In.UV0;\n"                                           \
    "\treturn Out;\n"                                                 \
    "}\n"                                                             \
    "#endif\n"                                                        \
    "#ifndef NO_PS\n"

// Has to agree with the VS_OUTPUT in OV_POST_VS, because the two stages are linked by semantic: a
// value added there for the pixel stage must be added here under the same TEXCOORD or COLOR
// number. ClipSpacePosition is left out since the rasteriser consumes it. Colour0 stays in the
// struct even though many of the programs never read it, which lets them all share one vertex
// stage. The macro must come before PS_main, which names PS_INPUT as its parameter type.
#define OV_POST_PS_INPUT                                              \
    "struct PS_INPUT\n"                                               \
    "{\n"                                                             \
    "\tfloat4 Colour0 : COLOR0;\n"                                    \
    "\tfloat2 UV0 : TEXCOORD0;\n"                                     \
    "};\n"

// The register number is the texture stage, so which texture the caller binds where is part of
// each program's contract. A program lists just the samplers it reads. Stage 0 mostly holds the
// picture being processed, but it is the first plane in the YUV program and the blurred glare in
// the first luminance composite. The depth-of-field program writes out three declarations of its
// own on the same registers, with names that tell sharp frame, blurred frame and depth apart.
#define OV_POST_SAMPLER0 "sampler2D Texture0 : register(s0);\n"
// What stage 1 holds differs by program: the second plane for YUV, the adapted luminance for the
// bright extract, the frame for the first luminance composite and the glare for the second. The
// two composites thus take frame and glare in opposite order, so replacing one by the other also
// means exchanging the bindings. Bound the wrong way round, the first would still look right, as
// it only adds the two colours, and so would the second, which adds them before tone mapping.
#define OV_POST_SAMPLER1 "sampler2D Texture1 : register(s1);\n"
// Read by the two programs that join all three sampler macros: as the third plane when converting
// YUV, and as the adapted luminance in the second luminance composite. The composite samples it at
// the fixed point (0.5, 0.5), so every pixel of the frame is scaled by the same factor, whereas
// the YUV program reads it at the pixel's own coordinate.
#define OV_POST_SAMPLER2 "sampler2D Texture2 : register(s2);\n"

// Copies the texel as it is, alpha included. The vertex colour reaches the pixel stage but is not
// read, so a caller cannot tint or fade the copy through it; if blending is on, the alpha comes
// from the texture. The order of the pieces matters: OV_POST_VS ends by opening the NO_PS block,
// the sampler and input declarations then fall inside it, and the last line of this string closes
// it. The other full-target programs follow the same pattern, and one without that final #endif
// would not compile.
const char Ov_HLSL_Blit[] =
    "// Ov_HLSL_Blit\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\treturn tex2D(Texture0, In.UV0);\n"
    "}\n"
    "#endif\n";

// Nine taps along one axis, texture v flipped. m_Ps_User0 holds the texel step
// (x for the horizontal pass, y for the vertical one); m_Ps_User1 the weights of
// the taps one to four texels out; the centre weight is the unit normal density
// at 0, which the caller's weights are scaled against.
#define OV_BLUR_PS(AXIS)                                                                               \
    "float4 PS_main(PS_INPUT In) : COLOR\n"                                                            \
    "{\n"                                                                                              \
    "\tfloat2 f2UV = float2(In.UV0.x, 1.0 - In.UV0.y);\n"                                               \
    "\tfloat2 f2Step = float2(" AXIS ");\n"                                                            \
    "\tfloat4 f4Sum = tex2D(Texture0, f2UV) * 0.19947115;\n"                                           \
    "\tf4Sum += (tex2D(Texture0, f2UV - f2Step) + tex2D(Texture0, f2UV + f2Step)) * m_Ps_User1.x;\n"   \
    "\tf4Sum += (tex2D(Texture0, f2UV - 2.0 * f2Step) + tex2D(Texture0, f2UV + 2.0 * f2Step)) * m_Ps_User1.y;\n" \
    "\tf4Sum += (tex2D(Texture0, f2UV - 3.0 * f2Step) + tex2D(Texture0, f2UV + 3.0 * f2Step)) * m_Ps_User1.z;\n" \
    "\tf4Sum += (tex2D(Texture0, f2UV - 4.0 * f2Step) + tex2D(Texture0, f2UV + 4.0 * f2Step)) * m_Ps_User1.w;\n" \
    "\tf4Sum.a = 1.0;\n"                                                                               \
    "\treturn saturate(f4Sum);\n"                                                                      \
    "}\n"                                                                                              \
    "#endif\n"

// m_Ps_User0 multiplies and m_Ps_User1 adds to hue (in turns), saturation and
// value; their w are the brightness added and the contrast. The target clamps.
const char Ov_HLSL_HsvChange[] =
    "// Ov_HLSL_HsvChange\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Source = tex2D(Texture0, In.UV0);\n"
    "\tfloat v = max(f4Source.r, max(f4Source.g, f4Source.b));\n"
    "\tfloat d = v - min(f4Source.r, min(f4Source.g, f4Source.b));\n"
    "\tfloat s = (v != 0.0) ? d / v : 0.0;\n"
    "\tfloat h = 0.0;\n"
    "\tif (s != 0.0)\n"
    "\t{\n"
    "\t\tif (f4Source.r == v)\n"
    "\t\t\th = (f4Source.g - f4Source.b) / d;\n"
    "\t\telse if (f4Source.g == v)\n"
    "\t\t\th = 2.0 + (f4Source.b - f4Source.r) / d;\n"
    "\t\telse\n"
    "\t\t\th = 4.0 + (f4Source.r - f4Source.g) / d;\n"
    "\t\th = h * (60.0 / 360.0);\n"
    "\t\tif (h < 0.0)\n"
    "\t\t\th = h + 1.0;\n"
    "\t}\n"
    "\tfloat4 f4Hsv = float4(h, s, v, 0.0) * m_Ps_User0 + m_Ps_User1;\n"
    "\tfloat4 f4Out;\n"
    "\tif (f4Hsv.y == 0.0)\n"
    "\t{\n"
    "\t\tf4Out = float4(f4Hsv.z, f4Hsv.z, f4Hsv.z, 0.0);\n"
    "\t}\n"
    "\telse\n"
    "\t{\n"
    "\t\tfloat h6 = f4Hsv.x / (60.0 / 360.0);\n"
    "\t\tfloat i = floor(h6);\n"
    "\t\tfloat f = h6 - i;\n"
    "\t\tfloat p = f4Hsv.z * (1.0 - f4Hsv.y);\n"
    "\t\tfloat q = f4Hsv.z * (1.0 - f4Hsv.y * f);\n"
    "\t\tfloat t = f4Hsv.z * (1.0 - f4Hsv.y * (1.0 - f));\n"
    "\t\tif (i == 0.0)\n"
    "\t\t\tf4Out = float4(f4Hsv.z, t, p, 0.0);\n"
    "\t\telse if (i == 1.0)\n"
    "\t\t\tf4Out = float4(q, f4Hsv.z, p, 0.0);\n"
    "\t\telse if (i == 2.0)\n"
    "\t\t\tf4Out = float4(p, f4Hsv.z, t, 0.0);\n"
    "\t\telse if (i == 3.0)\n"
    "\t\t\tf4Out = float4(p, q, f4Hsv.z, 0.0);\n"
    "\t\telse if (i == 4.0)\n"
    "\t\t\tf4Out = float4(t, p, f4Hsv.z, 0.0);\n"
    "\t\telse\n"
    "\t\t\tf4Out = float4(f4Hsv.z, p, q, 0.0);\n"
    "\t}\n"
    "\tf4Out = f4Out + float4(m_Ps_User0.w, m_Ps_User0.w, m_Ps_User0.w, m_Ps_User0.w);\n"
    "\tf4Out = f4Out * (1.0 + m_Ps_User1.w);\n"
    "\tf4Out.a = 1.0;\n"
    "\treturn f4Out;\n"
    "}\n"
    "#endif\n";

// Video frames come as three planes; the full-range BT.601 matrix turns them to RGB.
const char Ov_HLSL_YuvToRgb[] =
    "// Ov_HLSL_YuvToRgb\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_SAMPLER1
    OV_POST_SAMPLER2
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat3 f3Yuv = float3(tex2D(Texture0, In.UV0).r, tex2D(Texture1, In.UV0).r - 0.5, "
    "tex2D(Texture2, In.UV0).r - 0.5);\n"
    "\tfloat3 f3Rgb;\n"
    "\tf3Rgb.r = f3Yuv.x + 1.402 * f3Yuv.z;\n"
    "\tf3Rgb.g = f3Yuv.x - 0.344136 * f3Yuv.y - 0.714136 * f3Yuv.z;\n"
    "\tf3Rgb.b = f3Yuv.x + 1.772 * f3Yuv.y;\n"
    "\treturn float4(saturate(f3Rgb), 1.0);\n"
    "}\n"
    "#endif\n";

// The argument is one string literal, so its comma does not split the macro's arguments; it
// becomes float2(m_Ps_User0.x, 0.0) in the shader. With a step of 1/256 the nine taps reach from
// -4/256 to +4/256 around the pixel. Each outer weight counts twice, once per side, so brightness
// is kept when 0.19947115 + 2 * (x + y + z + w) = 1, that is when the four weights in m_Ps_User1
// sum to about 0.40026; a larger sum brightens the picture until saturate cuts it off. Alpha is
// forced to one, so the source's alpha is lost.
const char Ov_HLSL_BlurH[] = "// Ov_HLSL_BlurH\n" OV_POST_VS OV_POST_SAMPLER0 OV_POST_PS_INPUT OV_BLUR_PS("m_Ps_User0.x, 0.0");
// Does the same along y and reads the step from m_Ps_User0.y, so one constant can serve both
// passes. Run on the result of the horizontal pass, it completes a 9 by 9 blur with 9 + 9 = 18
// texture reads per pixel instead of 81. Each pass flips v once, so the two together give back the
// original orientation; using one pass alone, or adding a third, leaves the picture upside down
// relative to its source. Both need the same weights in m_Ps_User1 for an even blur in the two
// directions.
const char Ov_HLSL_BlurV[] = "// Ov_HLSL_BlurV\n" OV_POST_VS OV_POST_SAMPLER0 OV_POST_PS_INPUT OV_BLUR_PS("0.0, m_Ps_User0.y");

// Colour multiplier in m_Ps_User0; tint colour and amount in m_Ps_User1. The grey
// is taken before the multiply, so a full tint ignores the multiplier.
const char Ov_HLSL_ColourFilter[] =
    "// Post-process colour-change filter (second form): multiply, then blend towards a tinted grey\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 c = tex2D(Texture0, In.UV0);\n"
    "\tfloat fAverage = (c.r + c.g + c.b) * 0.33333;\n"
    "\tc.rgb = c.rgb * m_Ps_User0.rgb;\n"
    "\tc.a = In.Colour0.a;\n"
    "\tc.rgb = c.rgb * (1.0 - m_Ps_User1.a) + fAverage * m_Ps_User1.rgb * m_Ps_User1.a;\n"
    "\treturn saturate(c);\n"
    "}\n"
    "#endif\n";

// m_Ps_User0: threshold min, threshold max, bloom gain, desaturation;
// m_Ps_User1: luminance weights of r, g, b and the overall gain (also the alpha).
const char Ov_HLSL_BloomFilter[] =
    "// Bloom filter: keeps what is brighter than the threshold\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 c = tex2D(Texture0, In.UV0);\n"
    "\tfloat fLum = (c.r * m_Ps_User1.x + c.g * m_Ps_User1.y + c.b * m_Ps_User1.z) * m_Ps_User1.w;\n"
    "\tfloat a = saturate(fLum - m_Ps_User0.x) / (m_Ps_User0.y - m_Ps_User0.x) * m_Ps_User0.z;\n"
    "\tfloat4 f4Colour = float4(c.r * a, c.g * a, c.b * a, m_Ps_User1.w);\n"
    "\treturn saturate(m_Ps_User0.w * float4(a, a, a, a) + (1.0 - m_Ps_User0.w) * f4Colour);\n"
    "}\n"
    "#endif\n";

// Five-tap cross average; m_Ps_User0.xy is one texel, m_Ps_User1.xyz the
// luminance weights.
const char Ov_HLSL_Luminance1[] =
    "// Luminance texture generation (first form): five-tap cross average\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 c = tex2D(Texture0, In.UV0);\n"
    "\tc += tex2D(Texture0, In.UV0 + float2(-m_Ps_User0.x, 0.0));\n"
    "\tc += tex2D(Texture0, In.UV0 + float2(m_Ps_User0.x, 0.0));\n"
    "\tc += tex2D(Texture0, In.UV0 + float2(0.0, -m_Ps_User0.y));\n"
    "\tc += tex2D(Texture0, In.UV0 + float2(0.0, m_Ps_User0.y));\n"
    "\tfloat3 f3Rgb = 0.2 * c.rgb;\n"
    "\tfloat fLum = dot(f3Rgb, m_Ps_User1.xyz);\n"
    "\treturn saturate(float4(fLum, fLum, fLum, 1.0));\n"
    "}\n"
    "#endif\n";

// m_Ps_User0: near plane, focus target and far plane as depth-buffer values, and
// the blend towards the blurred copy.
const char Ov_HLSL_DepthOfField[] =
    "// Depth of field: sharp and blurred frame mixed by depth\n"
    OV_POST_VS
    "sampler2D BackBuffer : register(s0);\n"
    "sampler2D BlurredBackBuffer : register(s1);\n"
    "sampler2D DepthBuffer : register(s2);\n"
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Crisp = tex2D(BackBuffer, In.UV0);\n"
    "\tfloat4 f4Blurry = tex2D(BlurredBackBuffer, In.UV0);\n"
    "\tfloat fDepth = tex2D(DepthBuffer, In.UV0).x;\n"
    "\tfloat t;\n"
    "\tif (fDepth < m_Ps_User0.y)\n"
    "\t\tt = saturate((m_Ps_User0.y - fDepth) / (m_Ps_User0.y - m_Ps_User0.x));\n"
    "\telse\n"
    "\t\tt = saturate((fDepth - m_Ps_User0.y) / (m_Ps_User0.z - m_Ps_User0.y));\n"
    "\treturn float4(f4Crisp.rgb + (f4Blurry.rgb - f4Crisp.rgb) * (t * m_Ps_User0.w), 1.0);\n"
    "}\n"
    "#endif\n";

// The four texels of a 2 by 2 target (m_Ps_User0.xy is half its size in texture
// units); luminance weights in m_Ps_User1.xyz; m_Ps_User0.w is the alpha, so an
// "over" blend moves the target that fraction towards the new mean.
const char Ov_HLSL_Luminance2[] =
    "// Luminance texture generation (second form): mean of four samples\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Mean = tex2D(Texture0, In.UV0 + float2(-m_Ps_User0.x, -m_Ps_User0.y)) * 0.25;\n"
    "\tf4Mean += tex2D(Texture0, In.UV0 + float2(m_Ps_User0.x, -m_Ps_User0.y)) * 0.25;\n"
    "\tf4Mean += tex2D(Texture0, In.UV0 + float2(-m_Ps_User0.x, m_Ps_User0.y)) * 0.25;\n"
    "\tf4Mean += tex2D(Texture0, In.UV0 + float2(m_Ps_User0.x, m_Ps_User0.y)) * 0.25;\n"
    "\tfloat fLum = dot(f4Mean.rgb, m_Ps_User1.xyz);\n"
    "\treturn saturate(float4(fLum, fLum, fLum, m_Ps_User0.w));\n"
    "}\n"
    "#endif\n";

// Stage 0 the picture, stage 1 the adapted luminance (one texel). m_Ps_User0:
// threshold rgb and pre-gain; m_Ps_User1.x the post-gain.
const char Ov_HLSL_LuminanceBrightest[] =
    "// Luminance extract brightest\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_SAMPLER1
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Picture = tex2D(Texture0, In.UV0);\n"
    "\tfloat fAdapted = tex2D(Texture1, float2(0.5, 0.5)).r;\n"
    "\tfloat3 f3Bright = saturate(f4Picture.rgb - m_Ps_User0.rgb) * m_Ps_User0.w * (1.0 - fAdapted) * m_Ps_User1.x;\n"
    "\treturn float4(f3Bright, 1.0);\n"
    "}\n"
    "#endif\n";

// Stage 0 the blurred glare, stage 1 the copy of the frame.
const char Ov_HLSL_LuminanceFinal1[] =
    "// Luminance final composite (first form): frame plus glare\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_SAMPLER1
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Glare = tex2D(Texture0, In.UV0);\n"
    "\tfloat4 f4Frame = tex2D(Texture1, In.UV0);\n"
    "\treturn float4(f4Frame.rgb + f4Glare.rgb, 1.0);\n"
    "}\n"
    "#endif\n";

// One blurred level tinted by m_Ps_User0 (its alpha is the output alpha).
const char Ov_HLSL_BloomFinal[] =
    "// Final bloom composite\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Level = tex2D(Texture0, float2(In.UV0.x, 1.0 - In.UV0.y));\n"
    "\treturn float4(f4Level.rgb * m_Ps_User0.rgb, m_Ps_User0.a);\n"
    "}\n"
    "#endif\n";

// The picture unchanged but opaque; the constants are not read.
const char Ov_HLSL_ColourFilterOpaque[] =
    "// Post-process colour-change filter (first form): alpha forced to one\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 c = tex2D(Texture0, In.UV0);\n"
    "\tc.a = 1.0;\n"
    "\treturn saturate(c);\n"
    "}\n"
    "#endif\n";

// Stage 0 the frame, stage 1 the blurred glare, stage 2 the adapted luminance.
// m_Ps_User0: exposure and range. A dark adapted scene gets a factor above one.
// Not clamped: the frame buffer clamps.
const char Ov_HLSL_LuminanceFinal2[] =
    "// Luminance final composite (second form): tone mapped\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_SAMPLER1
    OV_POST_SAMPLER2
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat4 f4Frame = tex2D(Texture0, In.UV0);\n"
    "\tfloat4 f4Glare = tex2D(Texture1, In.UV0);\n"
    "\tfloat k = m_Ps_User0.x;\n"
    "\tfloat r = m_Ps_User0.y;\n"
    "\tfloat3 c = (f4Frame.rgb + f4Glare.rgb) * r;\n"
    "\tfloat a = tex2D(Texture2, float2(0.5, 0.5)).r * r;\n"
    "\tfloat fFactor = k * (k / a + 1.0) / (k + 1.0);\n"
    "\treturn float4(c * fFactor, 1.0);\n"
    "}\n"
    "#endif\n";

// Light shafts: 64 samples of the frame copy along the line towards the light's
// point in texture space (m_Ps_User1.xy), each weaker by the decay.
// m_Ps_User0: density, weight, decay, exposure.
const char Ov_HLSL_LuminanceFinal3[] =
    "// Luminance final composite (third form): radial light shafts\n"
    OV_POST_VS
    OV_POST_SAMPLER0
    OV_POST_PS_INPUT
    "float4 PS_main(PS_INPUT In) : COLOR\n"
    "{\n"
    "\tfloat2 f2UV = In.UV0;\n"
    "\tfloat2 f2Delta = (f2UV - m_Ps_User1.xy) * (1.0 / 64.0) * m_Ps_User0.x;\n"
    "\tfloat3 f3Colour = float3(0.0, 0.0, 0.0);\n"
    "\tfloat fDecay = 1.0;\n"
    "\tfor (int i = 0; i < 64; i++)\n"
    "\t{\n"
    "\t\tf2UV = saturate(f2UV - f2Delta);\n"
    "\t\tf3Colour += tex2D(Texture0, f2UV).rgb * fDecay * m_Ps_User0.y;\n"
    "\t\tfDecay = fDecay * m_Ps_User0.z;\n"
    "\t}\n"
    "\treturn float4(f3Colour * m_Ps_User0.w, 1.0) * In.Colour0;\n"
    "}\n"
    "#endif\n";

#undef OV_BLUR_PS
#undef OV_POST_SAMPLER2
#undef OV_POST_SAMPLER1
#undef OV_POST_SAMPLER0
#undef OV_POST_PS_INPUT
#undef OV_POST_VS
#undef OV_2D_VS_MAP
}  // namespace HLSLBuilder
