#include "tools/pack/OvPackSfxPrograms.h"

namespace
{
const char* const kFullScreenVertex =
    "!!ARBvp1.0\n"
    "PARAM map = program.env[0];\n"
    "MAD result.position.x, vertex.position.x, map.z, map.y;\n"
    "MAD result.position.y, vertex.position.y, map.w, map.x;\n"
    "MOV result.position.zw, vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";

// The 2D stage of the effect passes that sample the frame: texture coordinates
// flipped in v, as the render targets hold the frame's rows the other way up.
const char* const kFlippedVertex =
    "!!ARBvp1.0\n"
    "PARAM map = program.env[0];\n"
    "PARAM flip = { -1.0, 1.0, 0.0, 0.0 };\n"
    "MAD result.position.x, vertex.position.x, map.z, map.y;\n"
    "MAD result.position.y, vertex.position.y, map.w, map.x;\n"
    "MOV result.position.zw, vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "MAD result.texcoord[0].y, vertex.texcoord[0].y, flip.x, flip.y;\n"
    "END\n";

const char* const kCopyOpaqueFragment =
    "!!ARBfp1.0\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MOV_SAT result.color.xyz, c;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

// The effect programs sample with v flipped (v' = 1 - v): the 2D stage puts
// v = 0 at the top of the target, where a render target keeps its last row.
#define OV_SFX_FLIPPED_UV                                \
    "PARAM flip = { 1.0, -1.0, 0.0, 0.0 };\n"            \
    "PARAM base = { 0.0, 1.0, 0.0, 0.0 };\n"             \
    "TEMP uv;\n"                                         \
    "MAD uv, fragment.texcoord[0], flip, base;\n"

// Nine taps along one axis: centre weight fixed, the outer four from c1.
#define OV_SFX_GAUSSIAN(AXIS)                                            \
    "!!ARBfp1.0\n"                                                       \
    "PARAM c0 = program.env[0];\n"                                       \
    "PARAM c1 = program.env[1];\n"                                       \
    "PARAM axis = " AXIS ";\n"                                           \
    "PARAM centre = { 0.19947115, 0.19947115, 0.19947115, 0.19947115 };\n" \
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"                              \
    "PARAM two = { 2.0, 2.0, 2.0, 2.0 };\n"                              \
    "PARAM three = { 3.0, 3.0, 3.0, 3.0 };\n"                            \
    "PARAM four = { 4.0, 4.0, 4.0, 4.0 };\n"                             \
    OV_SFX_FLIPPED_UV                                                    \
    "TEMP step, t, c, s;\n"                                              \
    "MUL step, c0, axis;\n"                                              \
    "TEX c, uv, texture[0], 2D;\n"                                       \
    "MUL s, c, centre;\n"                                                \
    "ADD t, uv, step;\n"                                                 \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.x, s;\n"                                               \
    "SUB t, uv, step;\n"                                                 \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.x, s;\n"                                               \
    "MAD t, step, two, uv;\n"                                            \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.y, s;\n"                                               \
    "MUL t, step, two;\n"                                                \
    "SUB t, uv, t;\n"                                                    \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.y, s;\n"                                               \
    "MAD t, step, three, uv;\n"                                          \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.z, s;\n"                                               \
    "MUL t, step, three;\n"                                              \
    "SUB t, uv, t;\n"                                                    \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.z, s;\n"                                               \
    "MAD t, step, four, uv;\n"                                           \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.w, s;\n"                                               \
    "MUL t, step, four;\n"                                               \
    "SUB t, uv, t;\n"                                                    \
    "TEX c, t, texture[0], 2D;\n"                                        \
    "MAD s, c, c1.w, s;\n"                                               \
    "MOV_SAT result.color.xyz, s;\n"                                     \
    "MOV result.color.w, one.w;\n"                                       \
    "END\n"

const char* const kBloomFilterFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM c1 = program.env[1];\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "PARAM epsilon = { 0.00390625, 0.00390625, 0.00390625, 0.00390625 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP c, l, a, d, colour;\n"
    "TEX c, uv, texture[0], 2D;\n"
    "DP3 l, c, c1;\n"
    "MUL l, l, c1.w;\n"
    "SUB_SAT a, l, c0.x;\n"
    "SUB d, c0.y, c0.x;\n"
    "MAX d, d, epsilon;\n"
    "RCP d, d.x;\n"
    "MUL a, a.x, d.x;\n"
    "MUL a, a, c0.z;\n"
    "MUL colour, c, a.x;\n"
    "MOV colour.w, c1.w;\n"
    "SUB d, one, c0.w;\n"
    "MUL colour, colour, d.x;\n"
    "MAD_SAT result.color, a.x, c0.w, colour;\n"
    "END\n";

const char* const kGaussianHorizontalFragment = OV_SFX_GAUSSIAN("{ 1.0, 0.0, 0.0, 0.0 }");
const char* const kGaussianVerticalFragment = OV_SFX_GAUSSIAN("{ 0.0, 1.0, 0.0, 0.0 }");

// The four texels of the 2 by 2 source (corners clamp onto texel centres).
const char* const kLuminanceFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM c1 = program.env[1];\n"
    "PARAM quarter = { 0.25, 0.25, 0.25, 0.25 };\n"
    "PARAM signs = { 1.0, -1.0, 0.0, 0.0 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP t, c, s, l;\n"
    "ADD t, uv, c0.xyzz;\n"
    "TEX s, t, texture[0], 2D;\n"
    "SUB t, uv, c0.xyzz;\n"
    "TEX c, t, texture[0], 2D;\n"
    "ADD s, s, c;\n"
    "MAD t, c0.xyzz, signs, uv;\n"
    "TEX c, t, texture[0], 2D;\n"
    "ADD s, s, c;\n"
    "MAD t, c0.xyzz, signs.yxzz, uv;\n"
    "TEX c, t, texture[0], 2D;\n"
    "ADD s, s, c;\n"
    "MUL s, s, quarter;\n"
    "DP3 l, s, c1;\n"
    "MOV_SAT result.color.xyz, l;\n"
    "MOV_SAT result.color.w, c0.w;\n"
    "END\n";

const char* const kExtractFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM c1 = program.env[1];\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP q, l, k;\n"
    "TEX q, uv, texture[0], 2D;\n"
    "TEX l, uv, texture[1], 2D;\n"
    "SUB_SAT q, q, c0;\n"
    "SUB k, one, l.x;\n"
    "MUL k, k, c0.w;\n"
    "MUL k, k, c1.x;\n"
    "MUL result.color.xyz, q, k.x;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

const char* const kGlareCompositeFragment =
    "!!ARBfp1.0\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP g, f;\n"
    "TEX g, uv, texture[0], 2D;\n"
    "TEX f, uv, texture[1], 2D;\n"
    "ADD result.color.xyz, f, g;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

const char* const kBloomCompositeFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    OV_SFX_FLIPPED_UV
    "TEMP c;\n"
    "TEX c, uv, texture[0], 2D;\n"
    "MUL result.color.xyz, c, c0;\n"
    "MOV result.color.w, c0.w;\n"
    "END\n";

// The adapted luminance never goes below one byte step, so a black scene
// gives a bright but finite factor.
const char* const kToneMapFragment =
    "!!ARBfp1.0\n"
    "PARAM c0 = program.env[0];\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "PARAM epsilon = { 0.00390625, 0.00390625, 0.00390625, 0.00390625 };\n"
    OV_SFX_FLIPPED_UV
    "TEMP f, g, a, k;\n"
    "TEX f, uv, texture[0], 2D;\n"
    "TEX g, uv, texture[1], 2D;\n"
    "TEX a, uv, texture[2], 2D;\n"
    "ADD f, f, g;\n"
    "MUL f, f, c0.y;\n"
    "MUL a, a.x, c0.y;\n"
    "MAX a, a, epsilon;\n"
    "RCP a, a.x;\n"
    "MAD k, c0.x, a.x, one;\n"
    "MUL k, k, c0.x;\n"
    "ADD a, c0.x, one;\n"
    "RCP a, a.x;\n"
    "MUL k, k, a.x;\n"
    "MUL result.color.xyz, f, k.x;\n"
    "MOV result.color.w, one.w;\n"
    "END\n";

#undef OV_SFX_GAUSSIAN
#undef OV_SFX_FLIPPED_UV

// The default key word with the screen-effect table bit and the index.
constexpr uint32_t EffectKey(uint32_t uiIndex)
{
    return 0x100u | (uiIndex << 1) | 1u;
}
// Entry 3, the colour filter: the texture times the multiplier (constant 0),
// blended towards its average times the tint (constant 1) by the tint's w;
// alpha from the vertex colour; clamped.
const char* const kColourFilterFragment =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[0];\n"
    "PARAM tint = program.env[1];\n"
    "PARAM third = { 0.33333, 0.33333, 0.33333, 0.0 };\n"
    "PARAM one = { 1.0, 1.0, 1.0, 1.0 };\n"
    "TEMP c, avg, grey, keep;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "DP3 avg, c, third;\n"
    "MUL c.xyz, c, mul;\n"
    "MOV c.w, fragment.color.w;\n"
    "MUL grey.xyz, avg, tint;\n"
    "MUL grey.xyz, grey, tint.w;\n"
    "SUB keep, one, tint.w;\n"
    "MAD c.xyz, c, keep, grey;\n"
    "MOV_SAT result.color, c;\n"
    "END\n";

// Entry 12, depth of field: the sharp frame (stage 0) mixed towards the blurred
// one (stage 1) by how far the scene depth (stage 2) lies outside the focus
// zone. Constant 0 holds (near plane, focus, far plane, blend) as z / w of the
// projection, -1 .. 1; the depth texture holds 0 .. 1, taken to that range first.
const char* const kDepthOfFieldFragment =
    "!!ARBfp1.0\n"
    "PARAM k = program.env[0];\n"
    "TEMP crisp, blurry, depth, t;\n"
    "TEX crisp, fragment.texcoord[0], texture[0], 2D;\n"
    "TEX blurry, fragment.texcoord[0], texture[1], 2D;\n"
    "TEX depth, fragment.texcoord[0], texture[2], 2D;\n"
    "MAD depth.x, depth.x, 2.0, -1.0;\n"
    "SUB t.x, k.y, depth.x;\n"
    "SUB t.y, k.y, k.x;\n"
    "RCP t.y, t.y;\n"
    "MUL_SAT t.x, t.x, t.y;\n"
    "SUB t.z, depth.x, k.y;\n"
    "SUB t.w, k.z, k.y;\n"
    "RCP t.w, t.w;\n"
    "MUL_SAT t.z, t.z, t.w;\n"
    "SUB t.y, depth.x, k.y;\n"
    "CMP t.x, t.y, t.x, t.z;\n"
    "MUL t.x, t.x, k.w;\n"
    "SUB blurry, blurry, crisp;\n"
    "MAD result.color.xyz, blurry, t.x, crisp;\n"
    "MOV result.color.w, 1.0;\n"
    "END\n";

// Entry 13, the HSV filter: RGB to HSV, times constant 0 plus constant 1, back
// to RGB, plus the brightness (constant 0's w), times 1 + the contrast
// (constant 1's w); alpha 1. Without branches: every hue sector is computed
// and chosen with CMP, exact comparisons as written.
const char* const kHsvFragment =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[0];\n"
    "PARAM add = program.env[1];\n"
    "PARAM sectors = { 0.0, 1.0, 2.0, 3.0 };\n"
    "TEMP c, hsv, v, d, r, hue, cond, k, i, f, sel, rgb, tmp;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MAX v.x, c.x, c.y;\n"
    "MAX v.x, v.x, c.z;\n"
    "MIN d.x, c.x, c.y;\n"
    "MIN d.x, d.x, c.z;\n"
    "SUB d.x, v.x, d.x;\n"
    "RCP r.x, v.x;\n"
    "MUL r.x, d.x, r.x;\n"
    "CMP hsv.y, -v.x, r.x, 0.0;\n"
    "RCP r.y, d.x;\n"
    "SUB hue.x, c.y, c.z;\n"
    "MUL hue.x, hue.x, r.y;\n"
    "SUB hue.y, c.z, c.x;\n"
    "MAD hue.y, hue.y, r.y, 2.0;\n"
    "SUB hue.z, c.x, c.y;\n"
    "MAD hue.z, hue.z, r.y, 4.0;\n"
    "SGE cond.x, c.x, v.x;\n"
    "SGE cond.y, c.y, v.x;\n"
    "CMP hue.w, -cond.y, hue.y, hue.z;\n"
    "CMP hue.w, -cond.x, hue.x, hue.w;\n"
    "MUL hue.w, hue.w, 0.16666667;\n"
    "ADD tmp.x, hue.w, 1.0;\n"
    "CMP hue.w, hue.w, tmp.x, hue.w;\n"
    "CMP hsv.x, -hsv.y, hue.w, 0.0;\n"
    "MOV hsv.z, v.x;\n"
    "MOV hsv.w, 0.0;\n"
    "MAD hsv, hsv, mul, add;\n"
    "MUL tmp.x, hsv.x, 6.0;\n"
    "FLR i.x, tmp.x;\n"
    "FRC f.x, tmp.x;\n"
    "SUB tmp.y, 1.0, hsv.y;\n"
    "MUL k.y, hsv.z, tmp.y;\n"
    "MUL tmp.z, hsv.y, f.x;\n"
    "SUB tmp.z, 1.0, tmp.z;\n"
    "MUL k.z, hsv.z, tmp.z;\n"
    "SUB tmp.w, 1.0, f.x;\n"
    "MUL tmp.w, hsv.y, tmp.w;\n"
    "SUB tmp.w, 1.0, tmp.w;\n"
    "MUL k.w, hsv.z, tmp.w;\n"
    "MOV k.x, hsv.z;\n"
    "MOV rgb, k.xyzx;\n"
    "SUB sel, i.x, sectors;\n"
    "ABS sel, sel;\n"
    "SUB sel, sel, 0.5;\n"
    "CMP rgb, sel.x, k.xwyx, rgb;\n"
    "CMP rgb, sel.y, k.zxyx, rgb;\n"
    "CMP rgb, sel.z, k.yxwx, rgb;\n"
    "CMP rgb, sel.w, k.yzxx, rgb;\n"
    "SUB sel.x, i.x, 4.0;\n"
    "ABS sel.x, sel.x;\n"
    "SUB sel.x, sel.x, 0.5;\n"
    "CMP rgb, sel.x, k.wyxx, rgb;\n"
    "ABS tmp.x, hsv.y;\n"
    "SGE tmp.x, 0.0, tmp.x;\n"
    "CMP rgb, -tmp.x, hsv.z, rgb;\n"
    "ADD rgb, rgb, mul.w;\n"
    "ADD tmp.x, add.w, 1.0;\n"
    "MUL result.color.xyz, rgb, tmp.x;\n"
    "MOV result.color.w, 1.0;\n"
    "END\n";

// Entry 23, god rays: 64 samples of the frame copy along the line from the
// pixel towards the light (constant 1's xy; the camera's projection turns y
// over as the frame's rows are, so it lies in the texture's coordinates), each weighted by weight x decay^n
// (constant 0: density, weight, decay, exposure), the sum times the exposure,
// alpha 1, times the vertex colour.
const char* const kGodRaysFragment =
    "!!ARBfp1.0\n"
    "PARAM k = program.env[0];\n"
    "PARAM light = program.env[1];\n"
    "TEMP uv, delta, sum, w, s;\n"
    "MOV uv, fragment.texcoord[0];\n"
    "SUB delta, uv, light;\n"
    "MUL delta, delta, 0.015625;\n"
    "MUL delta, delta, k.x;\n"
    "MOV sum, 0.0;\n"
    "MOV w, k.y;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "SUB_SAT uv, uv, delta;\n"
    "TEX s, uv, texture[0], 2D;\n"
    "MAD sum, s, w, sum;\n"
    "MUL w, w, k.z;\n"
    "MUL sum, sum, k.w;\n"
    "MOV sum.w, 1.0;\n"
    "MUL result.color, sum, fragment.color;\n"
    "END\n";

// Five taps of Texture0 (the pixel and one texel offset left, right, up and
// down by env[0].xy), averaged, reduced to luminance by the weights in env[1].
const char* const kGammaLuminanceFragment =
    "!!ARBfp1.0\n"
    "PARAM offset = program.env[0];\n"
    "PARAM weights = program.env[1];\n"
    "PARAM fifth = { 0.2, 0.2, 0.2, 1.0 };\n"
    "TEMP c, s, t;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MOV t, fragment.texcoord[0];\n"
    "SUB t.x, fragment.texcoord[0].x, offset.x;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "ADD t.x, fragment.texcoord[0].x, offset.x;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "MOV t, fragment.texcoord[0];\n"
    "SUB t.y, fragment.texcoord[0].y, offset.y;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "ADD t.y, fragment.texcoord[0].y, offset.y;\n"
    "TEX s, t, texture[0], 2D;\n"
    "ADD c, c, s;\n"
    "MUL c.xyz, c, fifth;\n"
    "DP3_SAT c.x, c, weights;\n"
    "MOV result.color.xyz, c.x;\n"
    "MOV result.color.w, fifth.w;\n"
    "END\n";
}  // namespace

const char* OvSfxFullScreenVertexProgram()
{
    return kFullScreenVertex;
}

const OvSfxProgramPair& OvSfxCopyOpaqueProgram()
{
    // Screen-effect table (bit 0), index 21, over the material's default key word.
    static const OvSfxProgramPair s_Pair = {"copy with alpha forced to 1", {0x12Bu, 0, 0, 0, 0, 0, 0, 0},
                                            kFullScreenVertex, kCopyOpaqueFragment};
    return s_Pair;
}

const std::vector<OvSfxProgramPair>& OvSfxGlowPrograms()
{
    static const std::vector<OvSfxProgramPair> s_Pairs = {
        {"bloom filter", {EffectKey(4), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kBloomFilterFragment},
        {"horizontal Gaussian", {EffectKey(15), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kGaussianHorizontalFragment},
        {"vertical Gaussian", {EffectKey(16), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kGaussianVerticalFragment},
        {"luminance texture generation", {EffectKey(17), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex,
         kLuminanceFragment},
        {"luminance extract brightest", {EffectKey(18), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kExtractFragment},
        {"luminance final composite", {EffectKey(19), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex,
         kGlareCompositeFragment},
        {"final bloom composite", {EffectKey(20), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kBloomCompositeFragment},
        {"tone-mapping composite", {EffectKey(22), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex, kToneMapFragment},
    };
    return s_Pairs;
}

const OvSfxProgramPair& OvSfxColourFilterProgram()
{
    static const OvSfxProgramPair s_Pair = {"colour filter", {EffectKey(3), 0, 0, 0, 0, 0, 0, 0}, kFlippedVertex,
                                            kColourFilterFragment};
    return s_Pair;
}

const OvSfxProgramPair& OvSfxDepthOfFieldProgram()
{
    static const OvSfxProgramPair s_Pair = {"depth of field", {EffectKey(12), 0, 0, 0, 0, 0, 0, 0}, kFlippedVertex,
                                            kDepthOfFieldFragment};
    return s_Pair;
}

const OvSfxProgramPair& OvSfxHsvProgram()
{
    static const OvSfxProgramPair s_Pair = {"HSV filter", {EffectKey(13), 0, 0, 0, 0, 0, 0, 0}, kFlippedVertex,
                                            kHsvFragment};
    return s_Pair;
}

const OvSfxProgramPair& OvSfxGodRaysProgram()
{
    static const OvSfxProgramPair s_Pair = {"god rays, 64 samples", {EffectKey(23), 0, 0, 0, 0, 0, 0, 0},
                                            kFlippedVertex, kGodRaysFragment};
    return s_Pair;
}

const OvSfxProgramPair& OvSfxLuminanceProgram()
{
    static const OvSfxProgramPair s_Pair = {"five-tap luminance", {EffectKey(5), 0, 0, 0, 0, 0, 0, 0}, kFullScreenVertex,
                                            kGammaLuminanceFragment};
    return s_Pair;
}

namespace
{
// The prim manager's vertex stage: the position through the rows it stages in
// registers 1-4 (the virtual screen to clip space for a strip on the screen).
const char* const kPrimVertex =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
const char* const kHeatHazeFragment =
    "!!ARBfp1.0\n"
    "PARAM flip = { 1.0, -1.0, 0.0, 0.0 };\n"
    "PARAM base = { 0.0, 1.0, 0.0, 0.0 };\n"
    "TEMP uv, c;\n"
    "MAD uv, fragment.texcoord[0], flip, base;\n"
    "TEX c, uv, texture[0], 2D;\n"
    "MUL_SAT result.color, c, fragment.color.primary;\n"
    "END\n";
}  // namespace

const std::vector<OvSfxProgramPair>& OvSfxHeatHazePrograms()
{
    // The general table's 2D entry with shader option 0, as the prim manager's
    // strip (one texture stage, vertex colours) completes it in the game and on
    // a bare window layer.
    static const std::vector<OvSfxProgramPair> s_Pairs = {
        {"heat haze", {0x7000108u, 0x10u, 0, 0, 0, 0x500000u, 1, 0x1101u}, kPrimVertex, kHeatHazeFragment},
        {"heat haze, bare window", {0x7000108u, 0x10u, 0, 0, 0, 0x100000u, 1, 0x1101u}, kPrimVertex,
         kHeatHazeFragment},
    };
    return s_Pairs;
}

namespace
{
// Entry 9, projection painting, for entity draws: every vertex goes to its
// first texture coordinate in clip space, (2u - 1, 1 - 2v, 0, 1), so the model
// is drawn where it lies in its texture; the position through the local-to-
// clip rows (registers 1-4) travels on as texcoord 0. The normal, taken into
// clip space by the same rows, x and y times the ortho scales (register 50's
// x, y), normalised, gives the facing value clamp01(-z x 4); texcoord 1 holds
// (facing, sine, cosine) of the brush's rotation.
const char* const kProjectionPaintVertex =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "PARAM cam = program.env[50];\n"
    "PARAM place = { 2.0, -2.0, -1.0, 1.0 };\n"
    "PARAM four = { 4.0, 4.0, 4.0, 4.0 };\n"
    "PARAM zero = { 0.0, 0.0, 0.0, 1.0 };\n"
    "TEMP p, n, t;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD p, vertex.position.w, m[3], p;\n"
    "MOV result.texcoord[0], p;\n"
    "MAD result.position.x, vertex.texcoord[0].x, place.x, place.z;\n"
    "MAD result.position.y, vertex.texcoord[0].y, place.y, place.w;\n"
    "MOV result.position.zw, zero;\n"
    "MUL n, vertex.normal.x, m[0];\n"
    "MAD n, vertex.normal.y, m[1], n;\n"
    "MAD n, vertex.normal.z, m[2], n;\n"
    "MUL n.xy, n, cam;\n"
    "DP3 t.x, n, n;\n"
    "RSQ t.x, t.x;\n"
    "MUL n.xyz, n, t.x;\n"
    "MUL t.x, -n.z, four.x;\n"
    "MAX t.x, t.x, zero.x;\n"
    "MIN t.x, t.x, zero.w;\n"
    "MOV t.yz, cam.zzww;\n"
    "MOV t.w, zero.w;\n"
    "MOV result.texcoord[1], t;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
// The brush at the projected point: (x, y) = P.xy / P.z for a perspective
// camera (constant 5's x 0), P.xy for an orthographic one (x 1); plus the
// offset (constant 7's z, w); rotated (x cos + y sin, -x sin + y cos); scaled
// by constant 7's x, y; u = x / 2 + 0.5, v = 1 - (y / 2 + 0.5). Times the brush
// colour (constant 6). Alpha times clamp01((k5.y x facing + 1 - k5.y) x the
// colour multiply's alpha) and min(1, (1 - clamp01(P.z) x k5.w) x 20).
const char* const kProjectionPaintFragment =
    "!!ARBfp1.0\n"
    "PARAM k5 = program.env[5];\n"
    "PARAM k6 = program.env[6];\n"
    "PARAM k7 = program.env[7];\n"
    "PARAM mul = program.env[29];\n"
    "PARAM half = { 0.5, -0.5, 0.5, 0.5 };\n"
    "PARAM one = { 1.0, 20.0, 0.0, 0.0 };\n"
    "TEMP p, q, r, c, t, f;\n"
    "MOV p, fragment.texcoord[0];\n"
    "MOV f, fragment.texcoord[1];\n"
    "RCP t.x, p.z;\n"
    "MUL q.xy, p, t.x;\n"
    "LRP q.xy, k5.x, p, q;\n"
    "ADD q.xy, q, k7.zwzw;\n"
    "MUL r.x, q.x, f.z;\n"
    "MAD r.x, q.y, f.y, r.x;\n"
    "MUL r.y, q.y, f.z;\n"
    "MAD r.y, -q.x, f.y, r.y;\n"
    "MUL r.xy, r, k7;\n"
    "MAD r.xy, r, half, half.zwzw;\n"
    "TEX c, r, texture[0], 2D;\n"
    "MUL c, c, k6;\n"
    "LRP t.x, k5.y, f.x, one.x;\n"
    "MUL_SAT t.x, t.x, mul.w;\n"
    "MOV_SAT t.y, p.z;\n"
    "MAD t.y, -t.y, k5.w, one.x;\n"
    "MUL t.y, t.y, one.y;\n"
    "MIN t.y, t.y, one.x;\n"
    "MUL t.x, t.x, t.y;\n"
    "MUL c.w, c.w, t.x;\n"
    "MOV result.color, c;\n"
    "END\n";
}  // namespace

const OvSfxProgramPair& OvSfxProjectionPaintProgram()
{
    static const OvSfxProgramPair s_Pair = {"projection painting", {EffectKey(9), 0, 0, 0, 0, 0, 0, 0},
                                            kProjectionPaintVertex, kProjectionPaintFragment};
    return s_Pair;
}
