/*
 * Turns label definitions and their instances into text drawn at a point in the world.
 * CreateInstance makes an OvSgLabel; its Update composes the display text from its own strings and
 * the definition's, and its Render sends that text to the overlay with a colour and scale worked
 * out from both. The composed text is a cache: it is built while empty and kept until Reset clears
 * it, so an update must come before the first visible draw.
 */
#include "render/debug/OvLabelNodes.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "render/debug/OvGadgetManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

OV_RTTI OvDefLabel::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLabel", &OvDefTransformNode::s_Rtti, OvMakeClassId("OGGL"), 0,
                           sizeof(OvDefLabel), &OvGadgetManager::s_pInstance, &OvNewObject<OvDefLabel>);
OV_RTTI OvSgLabel::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLabel", &OvSgTransformNode::s_Rtti, OvMakeClassId("OGGl"), 0,
                          sizeof(OvSgLabel), &OvGadgetManager::s_pInstance, &OvNewObject<OvSgLabel>);

namespace
{
// The position in this list is the stored value, so index 4 is "Centre", the default. Render
// passes the number on unchanged, so reordering names would change what saved values mean.
const char* const kAlignmentNames[] = {"TopLeft",  "CentreLeft",  "BottomLeft",  "TopCentre",  "Centre",
                                       "BottomCentre", "TopRight", "CentreRight", "BottomRight"};

std::string Bytes(const OvString& text)
{
    // Copies by length, so a zero byte inside the text does not cut it short.
    return std::string(text.GetCString(), text.GetLength());
}

uint32_t Channel(float fMul, float fColour, float fAdd)
{
    // The fraction is dropped, not rounded: 0.5 gives 127.5 and so 127. The limits are tested
    // before the conversion because a float outside the range of the integer cannot be converted
    // reliably.
    const float v = (fMul * fColour + fAdd) * 255.0f;
    if (v < 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint32_t(v);
}
}  // namespace

// --- Definition ---------------------------------------------------------------------------------------

void OvDefLabel::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("Label", MakeAttributeType(0xBu), &Label, 1);
    pRoot->AddAttribute("Colour", MakeAttributeType(0x20011u), &Colour, 1);
    // This and "ColourA" are further views of the same Colour field, so a change through one shows
    // in the others.
    pRoot->AddAttribute("ColourRGB", MakeAttributeType(0x10511u), &Colour, 1);
    pRoot->AddAttribute("ColourA", MakeAttributeType(0x10007u), &Colour.w, 1);
    // One value, as the other attributes: a count of -1 would make it a field
    // without a value, never read from or written to a file.
    if (OvAttribute* pAlignment = pRoot->AddAttribute("Alignment", MakeAttributeType(0x705u), &Alignment, 1))
        for (const char* pcName : kAlignmentNames)
            pAlignment->AddEnumName(pcName);
    pRoot->AddAttribute("fScale", MakeAttributeType(0x7u), &fScale, 1);
}

OvSgNode* OvDefLabel::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pLabel = new OvSgLabel;
    Instantiate(pLabel, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pLabel, m_iAnimatorControlChannelIndex);
    pLabel->AddRef();
    return pLabel;
}

// --- Instance ------------------------------------------------------------------------------------------

void OvSgLabel::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("Prefix", MakeAttributeType(0xBu), &Prefix, 1);
    pRoot->AddAttribute("Override", MakeAttributeType(0xBu), &Override, 1);
    pRoot->AddAttribute("Postfix", MakeAttributeType(0xBu), &Postfix, 1);
    pRoot->AddAttribute("ColourMul", MakeAttributeType(0x11u), &ColourMul, 1);
    pRoot->AddAttribute("ColourAdd", MakeAttributeType(0x11u), &ColourAdd, 1);
    pRoot->AddAttribute("fScaleMul", MakeAttributeType(0x7u), &fScaleMul, 1);
}

OvDefLabel* OvSgLabel::GetLabelDefinition() const
{
    return dynamic_cast<OvDefLabel*>(GetDefinition());
}

std::string OvSgLabel::Compose(const OvString& prefix, const OvString& text, const OvString& postfix)
{
    // The parts are joined before the scan, so an escape may begin in one part and end in the
    // next.
    std::string s = Bytes(prefix) + Bytes(text) + Bytes(postfix);
    // "0x" and two more bytes at i become the byte those two hexadecimal digits
    // name (0 when they are no digits); the scan resumes past the three bytes
    // that follow it.
    auto convertCode = [&s](size_t& ri) {
        // Needs four bytes from ri on; a shorter tail such as "0x4" stays as plain text.
        if (!(ri + 3 < s.size() && s[ri] == '0' && s[ri + 1] == 'x'))
            return false;
        unsigned int uiCode = 0;
        // One digit is enough for a match: "41" gives 0x41, the letter A, while "4G" gives 4.
        if (std::sscanf(s.substr(ri + 2, 2).c_str(), "%2x", &uiCode) != 1)
            uiCode = 0;
        s[ri] = char(uiCode);
        s.erase(ri + 1, 3);
        ri += 4;
        return true;
    };
    size_t i = 0;
    // Written as i + 1 because size() - 1 would wrap to a huge number for an empty text.
    while (i + 1 < s.size())
    {
        if (s[i] == '\\' && s[i + 1] == 'n')
        {
            s[i] = '\n';
            s.erase(i + 1, 1);
            // The byte after the line break may start a character code, never
            // another line break.
            ++i;
            if (!convertCode(i))
                ++i;
        }
        else if (!convertCode(i))
        {
            ++i;
        }
    }
    return s;
}

uint32_t OvSgLabel::ColourWord(const OvVector4& mul, const OvVector4& colour, const OvVector4& add)
{
    // For colour (1, 0.5, 0, 1) with the default mul and add this gives 0xFFFF7F00.
    return Channel(mul.w, colour.w, add.w) << 24 | Channel(mul.x, colour.x, add.x) << 16 |
           Channel(mul.y, colour.y, add.y) << 8 | Channel(mul.z, colour.z, add.z);
}

void OvSgLabel::Update()
{
    // Later changes to the strings do not show until Reset. If composing gives an empty text, it
    // is tried again at each update.
    if (!m_DisplayText.empty())
        return;
    OvDefLabel* pDef = GetLabelDefinition();
    if (!pDef)
        return;
    // Override replaces only the definition's Label; Prefix and Postfix still surround it.
    m_DisplayText = Compose(Prefix, Override.IsEmpty() ? pDef->Label : Override, Postfix);
}

int OvSgLabel::Reset(OvMessage* pMessage)
{
    m_DisplayText.clear();
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgLabel::Render()
{
    OvDefLabel* pDef = GetLabelDefinition();
    if (!pDef || m_DisplayText.empty())
        return;
    OvApp* pApp = OvGetApp();
    auto* pText = pApp ? dynamic_cast<OvDebugTextSink*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr;
    if (!pText)
        return;
    const OvMatrix44& world = GetWorldMatrix(FrameBufferIndex.load());
    const float afPosition[3] = {world.m[3][0], world.m[3][1], world.m[3][2]};
    // The length goes along with the pointer because the text may contain zero bytes.
    pText->DrawWorldText(ColourWord(ColourMul, pDef->Colour, ColourAdd), afPosition, int32_t(pDef->Alignment),
                         m_DisplayText.data(), int32_t(m_DisplayText.size()), pDef->fScale * fScaleMul);
}
