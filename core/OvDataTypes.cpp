/*
 * Turns bound attribute values into text and text back into values, one converter per value type.
 * Writers start from m_pValue and print the values one after another. The numeric parsers find
 * value i by skipping the fields of the values before it, scan it, and store just the parts that
 * scanned, so short text leaves the rest of memory as it was. Numbers and class ids are copied
 * with memcpy, which needs no alignment. File names pass through the application's project paths,
 * tags through the owning node, and node pointers through the pending list of OvDataTypeTable.
 */
#include "core/OvDataTypes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "core/OvFile.h"
#include "core/OvNodeBase.h"

namespace
{
// A fixed set of blanks that, unlike isspace, depends on no locale and accepts negative char
// values.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text behind the first n blank-separated fields, with the blanks after them:
// where value i starts once the fields of the values before it are consumed.
const char* SkipFields(const char* pc, int32_t n)
{
    // Counts from the start of the text on each call: for "1 2 3" and n = 2 it returns "3". When
    // the fields run out it returns the empty end of the text, on which a numeric scan reads
    // nothing. With n = 0 the text comes back as it is, leading blanks included.
    for (int32_t k = 0; k < n && *pc; ++k)
    {
        while (IsBlank(*pc))
            ++pc;
        while (*pc && !IsBlank(*pc))
            ++pc;
        while (IsBlank(*pc))
            ++pc;
    }
    return pc;
}

// Values an attribute describes. A bit field (bit index set, count = bit width)
// is one value: the word that holds it.
int32_t ValueCount(const OvAttribute& attr)
{
    // With bit index 3 and count 5 this gives 1, while the same count without a bit index gives 5.
    // A count of zero or less makes the converters' loops do nothing.
    return attr.m_iBitIndex >= 0 ? 1 : attr.m_iCount;
}

const char* SourceText(const OvAttribute& source)
{
    return source.m_Text.GetCString();
}

// Mask of the bits a bit field covers inside its word; all bits for a whole word.
uint32_t FieldBits(const OvAttribute& attr)
{
    if (attr.m_iBitIndex < 0)
        return 0xFFFFFFFFu;
    // A shift by 32 or more is undefined for a 32-bit word, so such an index covers no bits.
    if (attr.m_iBitIndex >= 32)
        return 0;
    // A width below 1 counts as one bit, and 32 or more is handled apart because 1u << 32 is
    // undefined. Index 4 with width 3 gives 7 << 4 = 0x70; bits shifted past the top of the word
    // fall away.
    const int32_t iWidth = attr.m_iCount < 1 ? 1 : attr.m_iCount;
    const uint32_t uiLow = iWidth >= 32 ? 0xFFFFFFFFu : ((1u << iWidth) - 1u);
    return uiLow << attr.m_iBitIndex;
}

// Writes iCount groups of uiFloats floats, iStride bytes apart, each group with
// pcFormat; groups are separated by a blank when the format ends without one.
void WriteFloatGroups(OvFile* pFile, const OvAttribute& attr, int iFloats, size_t uiStride, bool bBlankBetween)
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBase = static_cast<const uint8_t*>(attr.m_pValue);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        if (i > 0 && bBlankBetween)
            pFile->Printf(" ");
        // Room for the largest group; iFloats must be 2, 3 or 4, and the default cases below take
        // it as 4.
        float af[4];
        // Copies just the floats of the group, so padding up to the stride is never read.
        memcpy(af, pBase + size_t(i) * uiStride, sizeof(float) * size_t(iFloats));
        switch (iFloats)
        {
        case 2:
            pFile->Printf("%f %f", double(af[0]), double(af[1]));
            break;
        case 3:
            pFile->Printf("%f %f %f", double(af[0]), double(af[1]), double(af[2]));
            break;
        default:
            pFile->Printf("%f %f %f %f", double(af[0]), double(af[1]), double(af[2]), double(af[3]));
            break;
        }
    }
}

// Reads iCount groups of iFloats floats; only the floats that scanned are stored.
void ParseFloatGroups(const OvAttribute& attr, const OvAttribute& source, void* pDest, int iFloats, size_t uiStride)
{
    if (!pDest)
        return;
    uint8_t* pBase = static_cast<uint8_t*>(pDest);
    const char* pcText = SourceText(source);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        // Group i starts after i * iFloats numbers: the second group of three begins at field 3.
        const char* pc = SkipFields(pcText, i * iFloats);
        float af[4];
        int iRead = 0;
        switch (iFloats)
        {
        case 2:
            iRead = sscanf(pc, "%f %f", &af[0], &af[1]);
            break;
        case 3:
            iRead = sscanf(pc, "%f %f %f", &af[0], &af[1], &af[2]);
            break;
        default:
            iRead = sscanf(pc, "%f %f %f %f", &af[0], &af[1], &af[2], &af[3]);
            break;
        }
        // sscanf fills its targets in order, so the first iRead floats are valid and the rest of
        // af is not. "1 2 x" read as three floats stores 1 and 2 and keeps the old third one. At
        // the end of the text iRead is negative and nothing is stored.
        if (iRead > 0)
            memcpy(pBase + size_t(i) * uiStride, af, sizeof(float) * size_t(iRead));
    }
}

// The node that owns a name or tag field: the object the attribute was parsed for.
OvNodeBase* OwnerNode(void* pOwner)
{
    // The cast cannot check anything: pOwner must have started as a pointer to the object's
    // OvDummyBaseClass part.
    return pOwner ? static_cast<OvDummyBaseClass*>(pOwner)->GetThis() : nullptr;
}
}  // namespace

// ---- Node name (2) -----------------------------------------------------------

void OvDataTypeNodeNameString::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    // The field is itself a char pointer, so m_pValue is the address of that pointer. A null name
    // writes nothing.
    const char* pcName = *static_cast<char* const*>(attr.m_pValue);
    if (pcName)
        pFile->Printf("%s", pcName);
}

void OvDataTypeNodeNameString::ParseText(const OvAttribute&, const OvAttribute&, void*, void*) const
{
    // A node's name is never taken from its attribute text.
}

// ---- 32-bit integers (5, 6) --------------------------------------------------

void OvDataTypeu32::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBase = static_cast<const uint8_t*>(attr.m_pValue);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        uint32_t uiValue;
        memcpy(&uiValue, pBase + size_t(i) * 4, 4);
        // The mask applies to the word as it stands, without a shift: 0x1234 with mask 0xFF is
        // written as "00000034 ". A bit field therefore keeps its position in the text, which is
        // where ParseText expects it.
        pFile->Printf("%08x ", uiValue & attr.m_uiMask);
    }
}

void OvDataTypeu32::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    if (!pDest)
        return;
    uint8_t* pBase = static_cast<uint8_t*>(pDest);
    const char* pcText = SourceText(source);
    const int32_t iCount = ValueCount(attr);
    // For bits 0x70, a word 0xABCD and the text "00000020" give 0xAB8D | 0x20 = 0xABAD. For a
    // whole word the mask is all ones and the text replaces everything.
    const uint32_t uiBits = FieldBits(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        unsigned int uiRead = 0;
        // A field that is not hexadecimal keeps its old value, and the loop goes on: "1 zz 3" sets
        // the first and third values. The end of the text gives EOF, which is also not 1.
        if (sscanf(SkipFields(pcText, i), "%08x ", &uiRead) != 1)
            continue;
        uint32_t uiValue;
        memcpy(&uiValue, pBase + size_t(i) * 4, 4);
        // A bit field takes only its own bits from the text; the rest of the word stays.
        uiValue = (uiValue & ~uiBits) | (uint32_t(uiRead) & uiBits);
        memcpy(pBase + size_t(i) * 4, &uiValue, 4);
    }
}

int OvDataTypeu32::Compare(const OvAttribute& a, const OvAttribute& b) const
{
    if (!a.m_pValue || !b.m_pValue)
        return 0;
    // The count comes from b, and a count below one still compares one word.
    int32_t iCount = ValueCount(b);
    if (iCount <= 0)
        iCount = 1;
    return memcmp(a.m_pValue, b.m_pValue, size_t(iCount) * 4) == 0 ? 1 : 0;
}

int OvDataTypeu32::Clamp(OvAttribute& attr) const
{
    if (!attr.m_pValue)
        return 1;
    uint32_t uiWord;
    memcpy(&uiWord, attr.m_pValue, 4);
    const uint32_t uiBits = FieldBits(attr);
    // Also keeps an index of 32 or more away from the shifts below.
    if (uiBits == 0)
        return 1;
    // A bit field is clamped as the number it holds; the other bits of its word stay.
    const int iShift = attr.m_iBitIndex >= 0 ? attr.m_iBitIndex : 0;
    // Bits 0x70 of the word 0x157 hold 0x50, which is the number 5. With a maximum of 3 the word
    // becomes 0x107 | 0x30 = 0x137.
    const uint32_t uiValue = (uiWord & uiBits) >> iShift;
    uint32_t uiClamped = uiValue;
    if (attr.GetTypeCode() == ATTR_TYPE_S32)
    {
        // The bounds are cast to signed too, so 0xFFFFFFFF counts as -1 and lies below a minimum
        // of 0 instead of above every maximum.
        const int32_t iValue = int32_t(uiValue);
        const int32_t iMin = int32_t(attr.m_Type.m_Min);
        const int32_t iMax = int32_t(attr.m_Type.m_Max);
        if (iValue < iMin)
            uiClamped = uint32_t(iMin);
        else if (iValue > iMax)
            uiClamped = uint32_t(iMax);
    }
    else
    {
        if (uiValue < attr.m_Type.m_Min)
            uiClamped = attr.m_Type.m_Min;
        else if (uiValue > attr.m_Type.m_Max)
            uiClamped = attr.m_Type.m_Max;
    }
    if (uiClamped == uiValue)
        return 1;
    // The final mask cuts off bits of a bound too wide for the field, which would otherwise spill
    // into its neighbours.
    uiWord = (uiWord & ~uiBits) | ((uiClamped << iShift) & uiBits);
    memcpy(attr.m_pValue, &uiWord, 4);
    return 0;
}

// ---- Float (7) -----------------------------------------------------------------

void OvDataTypef32::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBase = static_cast<const uint8_t*>(attr.m_pValue);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        float fValue;
        memcpy(&fValue, pBase + size_t(i) * 4, 4);
        // "%f" writes six decimals, so finer detail is lost in the text: 0.1234567 becomes
        // "0.123457".
        pFile->Printf("%f ", double(fValue));
    }
}

void OvDataTypef32::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    if (!pDest)
        return;
    uint8_t* pBase = static_cast<uint8_t*>(pDest);
    const char* pcText = SourceText(source);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        float fValue;
        // fValue is set only if the scan succeeds, so it must not be copied otherwise.
        if (sscanf(SkipFields(pcText, i), "%f ", &fValue) == 1)
            memcpy(pBase + size_t(i) * 4, &fValue, 4);
    }
}

int OvDataTypef32::Clamp(OvAttribute& attr) const
{
    if (!attr.m_pValue)
        return 1;
    float fValue;
    memcpy(&fValue, attr.m_pValue, 4);
    const float fMin = attr.m_Type.GetMinFloat();
    const float fMax = attr.m_Type.GetMaxFloat();
    float fClamped = fValue;
    // NaN compares false with everything and would slip through both range tests, so it is caught
    // by name and becomes the minimum.
    if (std::isnan(fClamped) || fClamped < fMin)
        fClamped = fMin;
    // Not an else: the maximum has the last word. With minimum 5 and maximum 2, a value of 1 goes
    // to 5 and then to 2.
    if (fClamped > fMax)
        fClamped = fMax;
    // Compared by bytes, because as floats a NaN would differ even from itself.
    if (memcmp(&fClamped, &fValue, 4) == 0)
        return 1;
    memcpy(attr.m_pValue, &fClamped, 4);
    return 0;
}

// ---- Class id (9) --------------------------------------------------------------

void OvDataType_OvClassId::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBase = static_cast<const uint8_t*>(attr.m_pValue);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        const uint8_t* p = pBase + size_t(i) * 4;
        // The bytes go out in memory order, so the text shows the letters as they are stored,
        // whatever the machine's byte order.
        pFile->Printf("%c%c%c%c ", p[0], p[1], p[2], p[3]);
    }
}

void OvDataType_OvClassId::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    if (!pDest)
        return;
    uint8_t* pBase = static_cast<uint8_t*>(pDest);
    const char* pcText = SourceText(source);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        char ac[4];
        // Unlike the number formats, %c takes blanks as characters. The first id must therefore
        // start right at the beginning of the text; for later ones SkipFields has already passed
        // the blanks.
        const int iRead = sscanf(SkipFields(pcText, i), "%c%c%c%c ", &ac[0], &ac[1], &ac[2], &ac[3]);
        // Short text replaces just the leading letters: "AB" changes two bytes and leaves the
        // other two.
        if (iRead > 0)
            memcpy(pBase + size_t(i) * 4, ac, size_t(iRead));
    }
}

// ---- String (11) ---------------------------------------------------------------

void OvDataType_OvString::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const OvString* pString = static_cast<const OvString*>(attr.m_pValue);
    if (!pString->IsEmpty())
        pFile->Printf("%s", pString->GetCString());
}

void OvDataType_OvString::ParseText(const OvAttribute&, const OvAttribute& source, void* pDest, void*) const
{
    // Takes the whole text as one string, blanks included, with no splitting into fields.
    if (pDest)
        static_cast<OvString*>(pDest)->AssignCString(source.m_Text.GetChars());
}

// ---- Matrix (13) ---------------------------------------------------------------

void OvDataType_OvMatrix44::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBase = static_cast<const uint8_t*>(attr.m_pValue);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        float af[16];
        // A matrix is 16 floats in 64 bytes, written four at a time. The blank ending each group
        // of four also separates one matrix from the next.
        memcpy(af, pBase + size_t(i) * 64, 64);
        for (int r = 0; r < 4; ++r)
            pFile->Printf("%f %f %f %f ", double(af[r * 4]), double(af[r * 4 + 1]), double(af[r * 4 + 2]),
                          double(af[r * 4 + 3]));
    }
}

void OvDataType_OvMatrix44::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    if (!pDest)
        return;
    uint8_t* pBase = static_cast<uint8_t*>(pDest);
    const char* pcText = SourceText(source);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        float af[16];
        // Matrix i starts at field i * 16, so the second one begins behind 16 numbers.
        const int iRead = sscanf(SkipFields(pcText, i * 16), "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f",
                                 &af[0], &af[1], &af[2], &af[3], &af[4], &af[5], &af[6], &af[7], &af[8], &af[9],
                                 &af[10], &af[11], &af[12], &af[13], &af[14], &af[15]);
        // Five numbers would replace the first four floats and the fifth, leaving the other eleven
        // alone.
        if (iRead > 0)
            memcpy(pBase + size_t(i) * 64, af, sizeof(float) * size_t(iRead));
    }
}

// ---- Vectors and float colour (14 to 17) -----------------------------------------

void OvDataType_OvVector2::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    // Two floats fill the 8-byte stride, so the values lie directly behind one another.
    WriteFloatGroups(pFile, attr, 2, 8, true);
}

void OvDataType_OvVector2::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    ParseFloatGroups(attr, source, pDest, 2, 8);
}

void OvDataType_OvVector3::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    // Three floats in a 16-byte stride: 12 bytes are printed and the last 4 are skipped. ParseText
    // must use the same stride, or the second vector would land in the first one's padding.
    WriteFloatGroups(pFile, attr, 3, 16, true);
}

void OvDataType_OvVector3::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    ParseFloatGroups(attr, source, pDest, 3, 16);
}

void OvDataType_OvVector4::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    WriteFloatGroups(pFile, attr, 4, 16, true);
}

void OvDataType_OvVector4::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    ParseFloatGroups(attr, source, pDest, 4, 16);
}

void OvDataType_OvfRGBA::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    // Same layout and text as a four-float vector; the components go out in the order they are
    // stored.
    WriteFloatGroups(pFile, attr, 4, 16, true);
}

void OvDataType_OvfRGBA::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    ParseFloatGroups(attr, source, pDest, 4, 16);
}

// ---- Byte colour (18) ------------------------------------------------------------
// Memory order b, g, r, a; the text is the colour word 0xAARRGGBB.

void OvDataType_OvRGBA::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const uint8_t* pBase = static_cast<const uint8_t*>(attr.m_pValue);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        const uint8_t* p = pBase + size_t(i) * 4;
        // Printed from the last byte to the first: the bytes 10 20 30 ff in memory become
        // "ff302010 ".
        pFile->Printf("%02x%02x%02x%02x ", unsigned(p[3]), unsigned(p[2]), unsigned(p[1]), unsigned(p[0]));
    }
}

void OvDataType_OvRGBA::ParseText(const OvAttribute& attr, const OvAttribute& source, void* pDest, void*) const
{
    if (!pDest)
        return;
    uint8_t* pBase = static_cast<uint8_t*>(pDest);
    const char* pcText = SourceText(source);
    const int32_t iCount = ValueCount(attr);
    for (int32_t i = 0; i < iCount; ++i)
    {
        unsigned int au[4];   // a, r, g, b
        // The four pairs stand without blanks between them, so a colour is a single field and
        // value i lies i fields in.
        const int iRead = sscanf(SkipFields(pcText, i), "%02x%02x%02x%02x ", &au[0], &au[1], &au[2], &au[3]);
        uint8_t* p = pBase + size_t(i) * 4;
        // The first pair goes to the last byte. The text "80ff" sets alpha to 0x80 and red to 0xff
        // and keeps green and blue; a failed scan gives iRead of 0 or less and the loop does not
        // run.
        for (int k = 0; k < iRead; ++k)
            p[3 - k] = uint8_t(au[k]);
    }
}

// ---- File name (19) --------------------------------------------------------------

void OvDataType_FileNameString::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    const char* pcValue = static_cast<const OvString*>(attr.m_pValue)->GetCString();
    char acRelative[OV_PROJECT_PATH_SIZE];
    OvApplicationInterface* pApp = OvGetApplication();
    // acRelative is read only when the call reports success. Without an application, or when the
    // path cannot be made relative, the stored name is written instead.
    std::string path = (pApp && pApp->MakeProjectRelativePath(pcValue, acRelative)) ? acRelative : pcValue;
    // Works on the copy, so the bound value keeps its own separators while tex\wood goes out as
    // tex/wood.
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    pFile->Printf("%s", path.c_str());
}

void OvDataType_FileNameString::ParseText(const OvAttribute&, const OvAttribute& source, void* pDest, void*) const
{
    if (!pDest)
        return;
    OvString* pValue = static_cast<OvString*>(pDest);
    char acFull[OV_PROJECT_PATH_SIZE];
    OvApplicationInterface* pApp = OvGetApplication();
    // If the path cannot be resolved, the text is stored as it was read.
    if (pApp && pApp->ResolveProjectPath(SourceText(source), acFull))
        pValue->AssignCString(acFull);
    else
        pValue->AssignCString(source.m_Text.GetChars());
}

// ---- Node tag (20) ---------------------------------------------------------------

void OvDataTypeNodeTagString::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    // As with the node name, m_pValue is the address of a char pointer, and a null tag writes
    // nothing.
    const char* pcTag = *static_cast<char* const*>(attr.m_pValue);
    if (pcTag)
        pFile->Printf("%s", pcTag);
}

void OvDataTypeNodeTagString::ParseText(const OvAttribute&, const OvAttribute& source, void*, void* pOwner) const
{
    // The tag goes through the node's SetTag, which owns the text; without an
    // owning node there is nothing to set.
    if (OvNodeBase* pNode = OwnerNode(pOwner))
        pNode->SetTag(source.m_Text.GetChars());
}

// ---- Node pointer (22) -----------------------------------------------------------

void OvDataType_NodePointer::WriteText(OvFile* pFile, const OvAttribute& attr) const
{
    if (!pFile || !attr.m_pValue)
        return;
    // m_pValue is the address of the pointer field. An empty field still writes a word, and
    // ParseText queues that word as a name like any other.
    const OvNodeBase* pNode = *static_cast<OvNodeBase* const*>(attr.m_pValue);
    pFile->Printf("%s", pNode ? pNode->GetNameOrDefault() : "null");
}

// The whole text is taken as one name. Until the list is resolved the field keeps its old pointer,
// and pDest must stay valid; an owner that goes away earlier has to have its entries forgotten
// first.
void OvDataType_NodePointer::ParseText(const OvAttribute&, const OvAttribute& source, void* pDest, void* pOwner) const
{
    // The named node may not exist yet: the field is filled when the loader resolves.
    if (pDest)
        OvDataTypeTable::AddPendingNodePointer(source.m_Text, static_cast<OvNodeBase**>(pDest), pOwner);
}
