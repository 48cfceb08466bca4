#pragma once
// The text form of a UI package, in the line form of the image packer's
// descriptions (tools/pack/OvPackDescriptionLine.h):
//
//   set name=base                          (or name=language suffix=_FR; chunks go to it)
//   set name=base tail=3 dropblocks=1      (knobs: stray bytes after the chunks, blocks left out)
//   gpu size=64                            (a ".gpu" of that many bytes for the set)
//   chunk fourcc=KFRM param=0              (a new chunk; knobs size=, blocksize=, noterminator=1)
//   word value=7 | float value=0.5 | text value="Hello" | id name="TITLETXT\\TITLETXT"
//   label name=keys | ref label=keys delta=4 | align to=16
//   reloc tag=1 offset=8                   (a raw relocation record of the chunk)
//   dds label=img width=8 height=8 format=dxt1 colour=0xFF00FF00 cut=0
//                                          (formats rgb24 argb32 dxt1 ... dxt5)
//   track name="Fade" stride=40 width=0.1 height=0.2     ("KFRM"; strides 40, 56, 100)
//   key frame=0 label="A" red=255 alpha=0 x=0.5 y=0.5 sx=1 sy=1 visible=1 rotation=0
//       depth=0 corners=0xRRGGBBAA                       (to the last track)
//   object name="MENU\\PANEL" kind=GROP track="Fade" priority=5 pivotx=0 pivoty=0
//          children="MENU\\A,MENU\\B" linked="MENU\\A" callback=0   ("OBJS")
//          blend=0 texture="Tex" (TXTR); font=1 string="TITLE" align=1 wrap=1 fit=1
//          fitwidth=0.5 offsetx=0 offsety=0 (TEXT)
//   font id=1 lineheight=16 scalex=0.001 scaley=0.002                  ("FONT")
//   glyph code=65 page="Page" x=0 y=0 width=8 height=12 offsetx=0 advance=10 offsety=0 image=1
//   kerning first=65 second=66 adjust=-2                 (glyphs and pairs go to the last font)
//   string name="TITLE" text="Hello"                      ("TEXT")
//          blend=0 texture="Tex" (TXTR), font=1 string="TITLE" align=1 wrap=1 fit=1
//          fitwidth=0.5 offsetx=0 offsety=0 (TEXT)
//   font id=1 lineheight=16 scalex=0.001 scaley=0.002                  ("FONT")
//   glyph code=65 page="Page" x=0 y=0 width=8 height=12 offsetx=0 advance=10 offsety=0 image=1
//   kerning first=65 second=66 adjust=-2                 (to the last font)
//   string name="TITLE" text="Hello"                      ("TEXT")
//   scene name="MENU" fit=0 width=1280 height=720 roots="MENU\\PANEL"    ("SCNE")
//   Names become StringIdHash ids (a leading digit: the number itself); tracks,
//   objects and scenes of a set become their chunks when the next chunk or set
//   starts, or at the end.
//
// Thread: any. Errors: false with "line N: ..." in rError.
#include <string>

class OvUiPackageWriter;

bool OvParseUiPackageDescription(const std::string& text, OvUiPackageWriter& rWriter, std::string& rError);
