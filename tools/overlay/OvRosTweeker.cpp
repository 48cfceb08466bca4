// The tweaker: its tree and menu, its lines, and the six profiles.
#include "tools/overlay/OvRosTweeker.h"

#include "core/OvDataTypeBase.h"
#include "core/OvDataTypeTable.h"
#include "core/OvDummyBaseClass.h"
#include "core/OvFile.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvFileManager.h"
#include "tools/overlay/OvRosWidgets.h"

namespace
{
// Keeps a tree of attributes bound to engine fields, shows it as window lines and moves its values
// to and from XML profiles. BuildMenu adds the save and reload buttons and then makes lines for
// the whole tree, so attributes meant to appear with them must be added first. A selected button
// line sends its command to OnCommand, which picks the profile. Saving copies the tree into a
// document; reloading parses a whole document before matching its elements to the tree by name.
constexpr const char* kHeaderName = "--------------------";

bool SkipWhenSaving(const OvAttribute& rAttribute)
{
    // SaveAttributeChildren does not descend into a child rejected here, so that child's whole
    // subtree stays out of the file.
    return rAttribute.HasFlag(ATTR_NOT_SAVED) || (rAttribute.GetKind() & ATTR_WIDGET_MASK) == ATTR_KIND_GROUP_HEADER;
}

int WriteDocument(OvFile* pFile, void* pDocument)
{
    return static_cast<OvXmlDocument*>(pDocument)->Save(pFile);
}
}  // namespace

OvRosTweeker::OvRosTweeker()
{
    SetTitle(OV_ROS_TWEEKER_TITLE);
    m_Root.SetName(OV_ROS_TWEEKER_ROOT);
    InitAttributeType(m_Root.m_Type, ATTR_KIND_GROUP_HEADER, 0, 0x7FFFFFFFu);
    m_Root.m_Type.m_fStep = 0.1f;
    m_Root.m_Type.m_fCoarseStep = 1.0f;
    m_Root.m_iCount = -1;
    m_Root.m_pValue = nullptr;
    for (int32_t i = 0; i < OV_ROS_PROFILE_COUNT; ++i)
    {
        OvString name;
        name.Format("Profile%d", i);
        m_ProfileNames.Add(name);
    }
}

OvRosTweeker::~OvRosTweeker()
{
    m_ProfileNames.Clear();
    // The lines (deleted by the window) never touch their attributes again.
    m_Root.DestroyChildren();
}

// Lines send iFromWidget 0 and clicked widgets send 1. Command 3 saves profile 2 and command 9
// reloads it; the answer is 0 on failure or for a number outside both ranges.
int OvRosTweeker::OnCommand(OvRosWindowBase* pSender, int32_t iFromWidget, int32_t iCommand)
{
    if (iFromWidget != 0)
        return OvRosWindow::OnCommand(pSender, iFromWidget, iCommand);
    if (iCommand >= 1 && iCommand <= 6)
    {
        // A selected button line sends its command every frame, so without this one click would
        // save again and again.
        if (pSender)
            pSender->SetSelected(false);
        return SaveProfile(iCommand - 1) ? 1 : 0;
    }
    if (iCommand >= 7 && iCommand <= 12)
    {
        if (pSender)
            pSender->SetSelected(false);
        return ReloadProfile(iCommand - 7) ? 1 : 0;
    }
    return 0;
}

// Changes the file that later saves and reloads use; the menu captions are built from the index
// and stay as they are.
void OvRosTweeker::SetProfileName(const char* pcName, int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= m_ProfileNames.GetCount())
        return;
    m_ProfileNames[iIndex] = OvString(pcName ? pcName : "");
}

const char* OvRosTweeker::GetProfileName(int32_t iIndex) const
{
    if (iIndex < 0 || iIndex >= m_ProfileNames.GetCount())
        return "";
    const char* pc = m_ProfileNames[iIndex].GetCString();
    return pc ? pc : "";
}

void OvRosTweeker::BuildMenu()
{
    if (m_bMenuBuilt)
        return;
    m_bMenuBuilt = true;
    OvAttribute* pRoot = GetRootAttribute();
    auto addButtons = [pRoot](const char* pcFormat, int32_t iFirstCommand) {
        pRoot->AddAttribute(kHeaderName, MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1, -1, 0xFFFFFFFFu,
                            nullptr);
        for (int32_t i = 0; i < OV_ROS_PROFILE_COUNT; ++i)
        {
            OvString name;
            name.Format(pcFormat, i);
            OvAttributeAction action;
            // With i = 2 the command is 3 under the save header and 9 under the reload header. The
            // null value below makes the line a button despite its f32 type.
            action.SetPackedCodes(0, uint16_t(iFirstCommand + i));
            pRoot->AddAttribute(name, MakeAttributeType(ATTR_TYPE_F32), nullptr, 0, 0, 0, &action);
        }
    };
    addButtons("Save_Profile_%d", 1);
    addButtons("Reload_Profile_%d", 7);
    AddAttributeLines(pRoot, OV_ROS_MENU_TOP);
}

// A null or childless attribute gets no line and fY comes back unchanged. With two shown leaves
// and fY = -30, the attribute lands at -30, the leaves at -45 and -60, and -75 is returned.
float OvRosTweeker::AddAttributeLines(OvAttribute* pAttribute, float fY)
{
    if (!pAttribute || pAttribute->GetChildCount() == 0)
        return fY;
    auto addLine = [this](OvAttribute* pFor, float fAt) {
        auto* pLine = new OvRosWidgetAttribute(pFor);
        // PlaceInParent reads the position, so it has to be set first.
        pLine->SetPosition(0.0f, fAt, 0.0f);
        // Its own line from the start, not the window-sized default rectangle.
        pLine->PlaceInParent(*this);
        AddChild(pLine);
    };
    addLine(pAttribute, fY);
    fY -= OV_ROS_LINE_HEIGHT;
    for (int32_t i = 0; i < pAttribute->GetChildCount(); ++i)
    {
        OvAttribute* pChild = pAttribute->GetChild(i);
        if (!pChild || pChild->HasFlag(ATTR_NOT_SAVED))
            continue;
        if (pChild->GetChildCount() > 0)
        {
            // The recursive call adds the child's own line as well as its subtree, so the loop
            // must not add another.
            fY = AddAttributeLines(pChild, fY);
            continue;
        }
        addLine(pChild, fY);
        fY -= OV_ROS_LINE_HEIGHT;
    }
    return fY;
}

// --- Profiles ---------------------------------------------------------------------------------

bool OvRosTweeker::SaveProfile(int32_t iIndex)
{
    OvXmlDocument document;
    document.GetRoot().SetName(OV_ROS_PROFILE_ROOT);
    OvAttribute* pRoot = GetRootAttribute();
    // The root is copied without the SkipWhenSaving test, which would reject it as a group header.
    // An empty tree saves just the document's root element.
    if (pRoot->GetChildCount() > 0)
    {
        OvAttribute* pTop = document.GetRoot().AddBoundCopy(nullptr, *pRoot);
        SaveAttributeChildren(pTop, pRoot);
    }
    OvFileManager* pFiles = OvFileManager::Get();
    if (!pFiles)
        return false;
    // Written beside the old profile and renamed over it, so a failed write keeps it.
    return pFiles->ReplaceTextFile(GetProfileName(iIndex), &WriteDocument, &document) == 1;
}

void OvRosTweeker::SaveAttributeChildren(OvAttribute* pCopy, const OvAttribute* pSource)
{
    for (int32_t i = 0; i < pSource->GetChildCount(); ++i)
    {
        const OvAttribute* pChild = pSource->GetChild(i);
        if (!pChild || SkipWhenSaving(*pChild))
            continue;
        OvAttribute* pChildCopy = pCopy->AddBoundCopy(nullptr, *pChild);
        SaveAttributeChildren(pChildCopy, pChild);
    }
}

bool OvRosTweeker::ReloadProfile(int32_t iIndex)
{
    OvFileManager* pFiles = OvFileManager::Get();
    if (!pFiles)
        return false;
    OvFile* pFile = pFiles->OpenFile(GetProfileName(iIndex), 0);
    if (!pFile)
        return false;
    OvXmlDocument document;
    const int iLoaded = document.Load(pFile);
    // Closed before the result is tested, so the failure return below does not leave the file
    // open.
    OvDestroyAndNull(pFile);
    // The parser's message counts too: a file cut short inside an unclosed
    // element can come back as loaded with only part of its tree.
    const char* pcError = document.GetErrorText();
    if (!iLoaded || (pcError && *pcError))
        return false;
    ApplyProfileAttributes(GetRootAttribute(), &document.GetRoot());
    return true;
}

void OvRosTweeker::ApplyProfileAttributes(OvAttribute* pTarget, OvAttribute* pLoaded)
{
    for (int32_t i = 0; i < pTarget->GetChildCount(); ++i)
    {
        OvAttribute* pChild = pTarget->GetChild(i);
        if (!pChild || pChild->HasFlag(ATTR_NOT_SAVED))
            continue;
        // The whole loaded tree is passed down, not the matching group, so an element is found
        // even when its nesting in the file differs.
        if (pChild->GetChildCount() > 0)
            ApplyProfileAttributes(pChild, pLoaded);
        // Names are looked up over the whole loaded tree at every level.
        const OvAttribute* pMatch = OvAttribute::FindByName(pLoaded, pChild->m_Name);
        if (!pMatch)
            continue;
        // Copied before the test for a bound field, so a line without one takes the loaded text
        // too. ParseText is then given this attribute, not the loaded element.
        pChild->m_Text = pMatch->m_Text;
        // The field the attribute is bound to; without one (buttons, headers) nothing is written.
        OvDataTypeBase* pType = OvDataTypeTable::GetDataType(pChild->GetTypeCode());
        if (!pType || pChild->m_iCount <= 0 || !pChild->m_pValue)
            continue;
        pType->ParseText(*pChild, *pChild, pChild->m_pValue, nullptr);
        // A hand-edited or damaged file must not put a value outside the range
        // the wheel allows into an engine field.
        OvRosApplyStep(*pChild, 0.0f);
    }
}
