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
// Water (custom index 8) and refraction (custom index 11 and level 2 index 24);
// the refraction text names its screen texture and interpolator with "|" infixes.
extern const char Ov_HLSL_Refract[];

// The 2D programs (core indices 2 and 4): screen units placed through m_ViewportData.
extern const char Ov_HLSL_Default2D_NoTex[];
extern const char Ov_HLSL_Default2D_Tex[];
// Post-process programs: blit (custom index 10), HSV colour change (13), YUV
// to RGB (14), horizontal and vertical Gaussian blur (15 and 16).
extern const char Ov_HLSL_Blit[];
extern const char Ov_HLSL_HsvChange[];
extern const char Ov_HLSL_YuvToRgb[];
extern const char Ov_HLSL_BlurH[];
extern const char Ov_HLSL_BlurV[];

inline const char* GetUberTemplate() { return Ov_HLSL_Default3D_Tex_RTDLS; }
inline const char* GetProjectorTemplate() { return Ov_HLSL_Projector_Default3D; }
inline const char* GetProjectionPaintTemplate() { return Ov_HLSL_Default3D_ProjectionPaint_RTDLS; }
inline const char* GetCarPaintTemplate() { return Ov_HLSL_CustomCarPaint; }
}  // namespace HLSLBuilder
