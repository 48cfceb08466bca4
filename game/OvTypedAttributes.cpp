/*
 * Converts plain variables to text children of an attribute group and back, with a short type code
 * choosing the conversion. Writing appends one child per entry and reports nothing, while reading
 * stops at the first problem and leaves its reason in a per-thread string. A null name ends the
 * list early in both directions. AddAttributeGroup creates the empty group such a list can be
 * written into.
 */
#include "game/OvTypedAttributes.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/OvAttribute.h"
#include "core/OvString.h"

namespace
{
// One string per thread, so parallel reads of different groups cannot overwrite each other's
// reason.
thread_local std::string t_LastError;

// A null type code matches nothing: writing then leaves the child without text, and reading fails.
bool Is(const char* pcType, const char* pcCode)
{
    return pcType && std::strcmp(pcType, pcCode) == 0;
}

// The text is valid when the character after the converted part ends the text
// or is white space; only that one character counts.
bool EndsNumber(const char* pcEnd)
{
    // "12 cards" therefore passes as 12 and "12abc" is refused. A text without characters ends at
    // once, so it passes as 0.
    return *pcEnd == 0 || *pcEnd == ' ' || *pcEnd == '\t' || *pcEnd == '\n' || *pcEnd == '\v' || *pcEnd == '\f' ||
           *pcEnd == '\r';
}

bool Fail(std::string reason)
{
    t_LastError = std::move(reason);
    return false;
}
}  // namespace

void WriteAttributes(OvAttribute* pGroup, std::initializer_list<OvTypedEntry> entries)
{
    if (!pGroup)
        return;
    for (const OvTypedEntry& entry : entries)
    {
        if (!entry.m_pcName)
            break;
        // An unbound string attribute: its text is all it carries.
        OvAttribute* pChild = pGroup->AddAttribute(entry.m_pcName, MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1);
        // An entry that gets no child is skipped; the remaining ones are still written.
        if (!pChild)
            continue;
        pChild->m_pValue = nullptr;
        pChild->m_iOffset = -1;
        pChild->m_iCount = -1;
        // The longest text is the largest negative float: sign, 39 digits, point and 6 decimals
        // make 47 characters.
        char acText[64];
        if (Is(entry.m_pcType, "u"))
        {
            std::snprintf(acText, sizeof(acText), "%u", *static_cast<const uint32_t*>(entry.m_pValue));
            pChild->SetText(acText);
        }
        else if (Is(entry.m_pcType, "OvS"))
            pChild->SetText(*static_cast<const OvString*>(entry.m_pValue));
        else if (Is(entry.m_pcType, "s"))
            pChild->SetText(*static_cast<const char* const*>(entry.m_pValue));
        else if (Is(entry.m_pcType, "i"))
        {
            std::snprintf(acText, sizeof(acText), "%d", *static_cast<const int32_t*>(entry.m_pValue));
            pChild->SetText(acText);
        }
        else if (Is(entry.m_pcType, "f"))
        {
            // Six decimals are kept, so 0.0000001 is stored as "0.000000" and reads back as 0.
            std::snprintf(acText, sizeof(acText), "%.6f", double(*static_cast<const float*>(entry.m_pValue)));
            pChild->SetText(acText);
        }
    }
}

bool ReadAttributes(OvAttribute* pGroup, std::initializer_list<OvTypedEntry> entries)
{
    t_LastError.clear();
    for (const OvTypedEntry& entry : entries)
    {
        if (!entry.m_pcName)
            break;
        // A null group takes the same path as a missing child and fails at the first entry.
        OvAttribute* pChild = pGroup ? pGroup->FindChild(entry.m_pcName) : nullptr;
        if (!pChild)
            return Fail(std::string("missing entry for \"") + entry.m_pcName + "\".");
        const char* pcText = pChild->m_Text.GetCString();
        char* pcEnd = nullptr;
        if (Is(entry.m_pcType, "u"))
        {
            // Through the widest conversion, so "-1" wraps to the largest value.
            const unsigned long long ullValue = std::strtoull(pcText, &pcEnd, 0);
            // Checked before the store, so a refused text leaves the variable as it was.
            if (!EndsNumber(pcEnd))
                return Fail(std::string("invalid number \"") + pcText + "\".");
            *static_cast<uint32_t*>(entry.m_pValue) = uint32_t(ullValue);
        }
        else if (Is(entry.m_pcType, "OvS"))
            *static_cast<OvString*>(entry.m_pValue) = pChild->m_Text;
        else if (Is(entry.m_pcType, "i"))
        {
            long long llValue = std::strtoll(pcText, &pcEnd, 0);
            if (!EndsNumber(pcEnd))
                return Fail(std::string("invalid number \"") + pcText + "\".");
            // Clamped before narrowing: "3000000000" becomes 2147483647 instead of wrapping to a
            // negative number.
            llValue = llValue < INT32_MIN ? INT32_MIN : llValue > INT32_MAX ? INT32_MAX : llValue;
            *static_cast<int32_t*>(entry.m_pValue) = int32_t(llValue);
        }
        else if (Is(entry.m_pcType, "f"))
            *static_cast<float*>(entry.m_pValue) = float(std::strtod(pcText, nullptr));
        else
            return Fail("");
    }
    // Also reached when a null name ended the list; entries behind it were neither read nor
    // checked.
    return true;
}

// The pointer leads into the thread's own string, so copy the text before the next ReadAttributes
// on this thread.
const char* GetTypedAttributesError()
{
    return t_LastError.c_str();
}

OvAttribute* AddAttributeGroup(OvAttribute* pParent, const char* pcName)
{
    OvAttribute* pGroup = pParent->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_NONE), nullptr, -1);
    pGroup->m_pValue = nullptr;
    pGroup->m_iOffset = -1;
    return pGroup;
}
