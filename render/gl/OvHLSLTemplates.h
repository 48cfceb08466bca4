#pragma once
// The builder's own template texts: program text with named tokens (the marker
// byte 0xAC followed by the name) where generated fragments go. The definition
// tables pair them with their definition objects.
//
// Ownership: constant texts. Thread: any. Errors: none.

namespace HLSLBuilder
{
// The uber template of the 3D definitions.
extern const char Ov_HLSL_Default3D_Tex_RTDLS[];
// The projector template (core index 6).
extern const char Ov_HLSL_Projector_Default3D[];
// The projection-paint template (custom index 9).
extern const char Ov_HLSL_Default3D_ProjectionPaint_RTDLS[];
// The custom paint template (custom index 1).
extern const char Ov_HLSL_CustomCarPaint[];
// The other templates of the 3D definitions.
extern const char Ov_HLSL_Default3D_ToShadowMap[];
extern const char Ov_HLSL_Default3D_ZPrepass1[];
extern const char Ov_HLSL_Default3D_ZPrepass2[];
extern const char Ov_HLSL_Default3D_ProjectTo_Tex[];
extern const char Ov_HLSL_Default3D_Colour[];
extern const char Ov_HLSL_Default3D_Tex_RTDLS_Reduced[];
// Refraction (custom index 11 and level 2 index 24); the text names its screen
// texture and interpolator with "|" infixes. Water (custom index 8) builds the
// uber template.
extern const char Ov_HLSL_Refract[];

// The 2D programs (core indices 2 and 4): screen units placed through m_ViewportData.
extern const char Ov_HLSL_Default2D_NoTex[];
extern const char Ov_HLSL_Default2D_Tex[];
// Post-process programs of the custom list, by index: 3 colour filter (multiply
// and tinted grey), 4 bloom filter, 5 five-tap luminance, 10 blit, 12 depth of
// field, 13 HSV colour change, 14 YUV to RGB, 15 and 16 horizontal and vertical
// Gaussian blur, 17 four-sample luminance, 18 luminance extract brightest, 19
// luminance composite (frame plus glare), 20 final bloom composite, 21 opaque
// copy, 22 tone-mapped luminance composite, 23 radial light shafts. Each quad
// comes in virtual screen units like the 2D programs.
extern const char Ov_HLSL_ColourFilter[];
extern const char Ov_HLSL_BloomFilter[];
extern const char Ov_HLSL_Luminance1[];
extern const char Ov_HLSL_Blit[];
extern const char Ov_HLSL_DepthOfField[];
extern const char Ov_HLSL_HsvChange[];
extern const char Ov_HLSL_YuvToRgb[];
extern const char Ov_HLSL_BlurH[];
extern const char Ov_HLSL_BlurV[];
extern const char Ov_HLSL_Luminance2[];
extern const char Ov_HLSL_LuminanceBrightest[];
extern const char Ov_HLSL_LuminanceFinal1[];
extern const char Ov_HLSL_BloomFinal[];
extern const char Ov_HLSL_ColourFilterOpaque[];
extern const char Ov_HLSL_LuminanceFinal2[];
extern const char Ov_HLSL_LuminanceFinal3[];

inline const char* GetUberTemplate() { return Ov_HLSL_Default3D_Tex_RTDLS; }
inline const char* GetProjectorTemplate() { return Ov_HLSL_Projector_Default3D; }
inline const char* GetProjectionPaintTemplate() { return Ov_HLSL_Default3D_ProjectionPaint_RTDLS; }
inline const char* GetCarPaintTemplate() { return Ov_HLSL_CustomCarPaint; }
}  // namespace HLSLBuilder
