#pragma once
// Typed attribute lists: a handful of plain variables kept as text children of an
// attribute group, without declaring attributes for them. A caller names the
// variables as (name, type code, address) entries:
//   "u" uint32_t      written "%u", read with base detection (0x.., 0..)
//   "OvS" OvString    the text itself, both ways
//   "s" const char*   a copy of the characters; write only
//   "i" int32_t       written "%d", read with base detection, saturating
//   "f" float         written "%.6f", read as a decimal number
// Each written child is an unbound string attribute appended to the group, so a
// name written twice gives two children; reading takes the first child of the name.
//
// Ownership: children belong to the group. Thread: the caller's; the group must
// not change meanwhile. Errors: ReadAttributes answers false at the first entry
// that is missing, holds no valid integer or has a code it cannot read; entries
// before it are stored, it and later ones are left alone. Nothing is shown; the
// reason ("missing entry for \"name\".", "invalid number \"text\".") is kept for
// debugging in GetTypedAttributesError.
#include <initializer_list>

class OvAttribute;

struct OvTypedEntry
{
    const char* m_pcName;  // child and element name
    const char* m_pcType;  // "u", "OvS", "s", "i" or "f"
    void* m_pValue;        // the variable; never null
};

void WriteAttributes(OvAttribute* pGroup, std::initializer_list<OvTypedEntry> entries);
// Appends an empty, unbound group child of that name; the new child.
OvAttribute* AddAttributeGroup(OvAttribute* pParent, const char* pcName);
bool ReadAttributes(OvAttribute* pGroup, std::initializer_list<OvTypedEntry> entries);
// The reason the last ReadAttributes of this thread failed ("" after a success
// or a failure without one).
const char* GetTypedAttributesError();
