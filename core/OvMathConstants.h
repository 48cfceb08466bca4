// The named colour and vector constants of the maths code, visible to every source
// file that includes this header. All are compile-time constants, so they are valid in
// static initialisers. Colours are (r, g, b, a); vectors are OvVector3 with w = 0.
// Thread: any. Errors: none.
#pragma once

#include "core/OvRGBA.h"
#include "core/OvVector2.h"
#include "core/OvVector3.h"

inline constexpr OvRGBA ColourClear{0, 0, 0, 0};
inline constexpr OvRGBA ColourHalf{128, 128, 128, 128};
inline constexpr OvRGBA ColourFull{255, 255, 255, 255};
inline constexpr OvRGBA ColourWhiteClear{255, 255, 255, 0};
inline constexpr OvRGBA ColourBlackOpaque{0, 0, 0, 255};
inline constexpr OvRGBA ColourPaleBlue{128, 128, 255, 255};
inline constexpr OvRGBA ColourDarkGreenHalf{0, 128, 0, 128};
inline constexpr OvRGBA ColourGrey162{162, 162, 162, 255};
inline constexpr OvRGBA ColourAzure{0, 128, 255, 255};

// Thirteen hues, each opaque and at alpha 128, 64 and 32.
inline constexpr OvRGBA ColourWhite{255, 255, 255, 255};
inline constexpr OvRGBA ColourWhite128{255, 255, 255, 128};
inline constexpr OvRGBA ColourWhite64{255, 255, 255, 64};
inline constexpr OvRGBA ColourWhite32{255, 255, 255, 32};
inline constexpr OvRGBA ColourBlack{0, 0, 0, 255};
inline constexpr OvRGBA ColourBlack128{0, 0, 0, 128};
inline constexpr OvRGBA ColourBlack64{0, 0, 0, 64};
inline constexpr OvRGBA ColourBlack32{0, 0, 0, 32};
inline constexpr OvRGBA ColourGrey{128, 128, 128, 255};
inline constexpr OvRGBA ColourGrey128{128, 128, 128, 128};
inline constexpr OvRGBA ColourGrey64{128, 128, 128, 64};
inline constexpr OvRGBA ColourGrey32{128, 128, 128, 32};
inline constexpr OvRGBA ColourDarkGrey{64, 64, 64, 255};
inline constexpr OvRGBA ColourDarkGrey128{64, 64, 64, 128};
inline constexpr OvRGBA ColourDarkGrey64{64, 64, 64, 64};
inline constexpr OvRGBA ColourDarkGrey32{64, 64, 64, 32};
inline constexpr OvRGBA ColourLightGrey{192, 192, 192, 255};
inline constexpr OvRGBA ColourLightGrey128{192, 192, 192, 128};
inline constexpr OvRGBA ColourLightGrey64{192, 192, 192, 64};
inline constexpr OvRGBA ColourLightGrey32{192, 192, 192, 32};
inline constexpr OvRGBA ColourRed{255, 0, 0, 255};
inline constexpr OvRGBA ColourRed128{255, 0, 0, 128};
inline constexpr OvRGBA ColourRed64{255, 0, 0, 64};
inline constexpr OvRGBA ColourRed32{255, 0, 0, 32};
inline constexpr OvRGBA ColourGreen{0, 255, 0, 255};
inline constexpr OvRGBA ColourGreen128{0, 255, 0, 128};
inline constexpr OvRGBA ColourGreen64{0, 255, 0, 64};
inline constexpr OvRGBA ColourGreen32{0, 255, 0, 32};
inline constexpr OvRGBA ColourBlue{0, 0, 255, 255};
inline constexpr OvRGBA ColourBlue128{0, 0, 255, 128};
inline constexpr OvRGBA ColourBlue64{0, 0, 255, 64};
inline constexpr OvRGBA ColourBlue32{0, 0, 255, 32};
inline constexpr OvRGBA ColourCyan{0, 255, 255, 255};
inline constexpr OvRGBA ColourCyan128{0, 255, 255, 128};
inline constexpr OvRGBA ColourCyan64{0, 255, 255, 64};
inline constexpr OvRGBA ColourCyan32{0, 255, 255, 32};
inline constexpr OvRGBA ColourYellow{255, 255, 0, 255};
inline constexpr OvRGBA ColourYellow128{255, 255, 0, 128};
inline constexpr OvRGBA ColourYellow64{255, 255, 0, 64};
inline constexpr OvRGBA ColourYellow32{255, 255, 0, 32};
inline constexpr OvRGBA ColourMagenta{255, 0, 255, 255};
inline constexpr OvRGBA ColourMagenta128{255, 0, 255, 128};
inline constexpr OvRGBA ColourMagenta64{255, 0, 255, 64};
inline constexpr OvRGBA ColourMagenta32{255, 0, 255, 32};
inline constexpr OvRGBA ColourOrange{255, 128, 0, 255};
inline constexpr OvRGBA ColourOrange128{255, 128, 0, 128};
inline constexpr OvRGBA ColourOrange64{255, 128, 0, 64};
inline constexpr OvRGBA ColourOrange32{255, 128, 0, 32};
inline constexpr OvRGBA ColourLime{128, 255, 0, 255};
inline constexpr OvRGBA ColourLime128{128, 255, 0, 128};
inline constexpr OvRGBA ColourLime64{128, 255, 0, 64};
inline constexpr OvRGBA ColourLime32{128, 255, 0, 32};

inline constexpr OvVector3 VectorZero{0.0f, 0.0f, 0.0f};
inline constexpr OvVector3 VectorQuarter{0.25f, 0.25f, 0.25f};
inline constexpr OvVector3 VectorThird{0.333333f, 0.333333f, 0.333333f};  // the float nearest 0.333333, not nearest 1/3
inline constexpr OvVector3 VectorHalf{0.5f, 0.5f, 0.5f};
inline constexpr OvVector3 VectorOne{1.0f, 1.0f, 1.0f};
inline constexpr OvVector3 VectorMinusOne{-1.0f, -1.0f, -1.0f};
inline constexpr OvVector3 VectorTwo{2.0f, 2.0f, 2.0f};
inline constexpr OvVector3 VectorTen{10.0f, 10.0f, 10.0f};
inline constexpr OvVector3 VectorHundred{100.0f, 100.0f, 100.0f};
inline constexpr OvVector3 VectorUnitX{1.0f, 0.0f, 0.0f};
inline constexpr OvVector3 VectorUnitY{0.0f, 1.0f, 0.0f};
inline constexpr OvVector3 VectorUnitZ{0.0f, 0.0f, 1.0f};
inline constexpr OvVector3 VectorNegX{-1.0f, 0.0f, 0.0f};
inline constexpr OvVector3 VectorNegY{0.0f, -1.0f, 0.0f};
inline constexpr OvVector3 VectorNegZ{0.0f, 0.0f, -1.0f};
inline constexpr OvVector3 VectorUp{0.0f, 1.0f, 0.0f};  // Y is up
inline constexpr OvVector3 VectorPi{3.14159265358979f, 3.14159265358979f, 3.14159265358979f};
inline constexpr OvVector3 VectorTiny{1.17549435e-37f, 1.17549435e-37f, 1.17549435e-37f};  // ten times the smallest normal float
inline constexpr OvVector3 VectorHuge{3.40282347e+37f, 3.40282347e+37f, 3.40282347e+37f};  // the largest float divided by ten
inline constexpr OvVector3 VectorMilli{0.001f, 0.001f, 0.001f};

// The corners of the cube of half size 1: corner i has x = +1 when bit 2 of i is set,
// y = +1 when bit 1 is set, z = +1 when bit 0 is set, else -1.
inline constexpr OvVector3 VectorCorner0{-1.0f, -1.0f, -1.0f};
inline constexpr OvVector3 VectorCorner1{-1.0f, -1.0f, 1.0f};
inline constexpr OvVector3 VectorCorner2{-1.0f, 1.0f, -1.0f};
inline constexpr OvVector3 VectorCorner3{-1.0f, 1.0f, 1.0f};
inline constexpr OvVector3 VectorCorner4{1.0f, -1.0f, -1.0f};
inline constexpr OvVector3 VectorCorner5{1.0f, -1.0f, 1.0f};
inline constexpr OvVector3 VectorCorner6{1.0f, 1.0f, -1.0f};
inline constexpr OvVector3 VectorCorner7{1.0f, 1.0f, 1.0f};

// The texture coordinate that the primitive batching and the debug drawing write at
// all four corners of their untextured quads.
inline constexpr OvVector2 PlainQuadUv{0.96875f, 0.53125f};
