#pragma once
// OvTemplateBase: the second base of every template node class. It holds which
// definition a template stands for (a name and the class id that chooses the
// manager to look it up in) and, once found, the source itself, and it carries
// the duplicate-mode instantiation shared by the plain and the transform
// template: the source makes the instance, the template overwrites the chosen
// properties (base flags, local matrix, name, tag) and adds its own child
// definitions' instances under it.
//
// Ownership: m_pTemplateSource is a counted reference, kept for the template's
// life once found (a later rename or a new node of the same name does not change
// it) and released by the destructor before the name.
// Thread: main thread (templates are made and instantiated while levels load).
// Errors: nothing is reported. No source, a source that is not a definition, or
// a template reached again while it is instantiating (templates that name each
// other in a cycle) give no instance.
#include <cstdint>

#include "core/OvString.h"

class OvAttribute;
class OvDefNode;
class OvMatrix44;
class OvNodeBase;
class OvSgNode;

// m_bFlags of both template definitions (attribute names in quotes).
inline constexpr uint32_t OV_TEMPLATE_DUPLICATE_MODE = 0x1u;        // "m_bDuplicateMode"
inline constexpr uint32_t OV_TEMPLATE_BASE_FLAGS_OVERWRITE = 0x2u;  // "m_bDuplicateModeBaseFlagsOverWrite"
inline constexpr uint32_t OV_TEMPLATE_NAME_OVERWRITE = 0x4u;        // "m_bDuplicateModeNameOverWrite"
// The plain template's tag bit.
inline constexpr uint32_t OV_TEMPLATE_TAG_OVERWRITE = 0x8u;         // "m_bDuplicateModeTagOverWrite"
// The transform template's matrix bit; its tag bit moves up to bit 4.
inline constexpr uint32_t OV_TEMPLATE_TRANSFORM_OVERWRITE = 0x8u;      // "m_bDuplicateModeTransformOverWrite"
inline constexpr uint32_t OV_TEMPLATE_TRANSFORM_TAG_OVERWRITE = 0x10u; // "m_bDuplicateModeTagOverWrite"

// The editor icon of every template class.
inline constexpr const char* OV_TEMPLATE_ICON = "Icons/OvTemplateNode.bmp";

class OvTemplateBase
{
public:
    OvTemplateBase() = default;
    // Releases the source, then the name.
    virtual ~OvTemplateBase();
    OvTemplateBase(const OvTemplateBase&) = delete;
    OvTemplateBase& operator=(const OvTemplateBase&) = delete;

    // --- Fields, in the engine's order -----------------------------------------
    OvString m_TemplateNodeName;               // name of the source definition
    OvNodeBase* m_pTemplateSource = nullptr;   // counted, once found
    uint32_t m_uiTemplateManagerTypeId = 0;    // a class id listed by the source's manager

protected:
    // What a duplicate-mode instance takes from its template.
    struct Overwrites
    {
        bool bBaseFlags = false;
        bool bName = false;
        bool bTag = false;
        const OvMatrix44* pLocalMatrix = nullptr;  // the template's matrix, or null for none
    };

    // The cached source, or a new lookup: the definition of that name in the manager
    // that lists m_uiTemplateManagerTypeId; without such a manager and with
    // bSearchAllManagers, the application's node of that name. A result is kept;
    // null is looked up again next time.
    OvNodeBase* LookUpTemplateSource(const OvNodeBase* pSelf, bool bSearchAllManagers);

    // The duplicate-mode CreateInstance of pTemplate (the template itself): the
    // source's instance with the overwrites applied and the template's child
    // definitions instantiated under it (whatever bWithChildren says). A counted
    // reference, or null.
    OvSgNode* CreateDuplicateInstance(OvDefNode* pTemplate, bool bSearchAllManagers, const Overwrites& overwrites,
                                      uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren);

    // Declares the attributes of a template definition into its class root, in
    // this order: "m_uiTemplateManagerTypeId", "m_TemplateNodeName", the flag bits
    // of ruiFlags (with "m_bDuplicateModeTransformOverWrite" for a transform
    // template) and "m_bFlags".
    void DeclareTemplateAttributes(OvAttribute* pRoot, uint32_t& ruiFlags, bool bTransform);

    // AttachNode of the template definitions: a manager sets m_uiTemplateManagerTypeId
    // to its class id; anything else (or null) changes nothing.
    void AttachTemplateManager(OvNodeBase* pNode);

private:
    bool m_bInstantiating = false;  // inside CreateDuplicateInstance; not stored
};
