#pragma once
// OvPackDescription: the text form of an image description, which the command-line
// packer reads. One statement per line, "#" starts a comment, values are
// key=value words (texts in double quotes; numbers decimal or 0x hex; class ids
// four characters):
//
//   root version=47 loadflags=0 base=0x40080383 ext=0x1f tag="Level"
//   header class=OCHB def=OBDN name="Rock" tag="Stone" parent=-1 base=0x40080381
//          ext=0x1f mask=1023 data=rock
//   attr name="m_fScale" type=7 float=1.5          (to the last header)
//   attr name="m_iCount" type=5 int=3
//   attr name="m_Text" type=11 text="hello"
//   attr name="m_fX" keys=0,1,2 times=0,1,2 loop=3 step=0
//   data label=rock class=OTXR size=128 name="RockTex" tag="x"
//   field offset=96 word=0x1234                    (to the last data block)
//   field offset=104 text="pixels"                 (a slot and the text it points at)
//   knob version=45 classid=OVDX rootsize=300 total=20 totaldelta=8 chunkcount=9
//        filesize=100 relocflags=0x6
//   poke at=header:0 delta=52 word=7               (a word at a labelled place of the image)
//   reloc flags=0 slot=272 target=9000             (a raw relocation entry of the image)
//
// Thread: any. Errors: false with "line N: ..." in rError.
#include <string>

class OvImageWriter;

bool OvParsePackDescription(const std::string& text, OvImageWriter& rWriter, std::string& rError);
