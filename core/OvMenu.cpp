/*
 * Builds and frees trees of labelled menu entries and keeps the menu's flat index in step with
 * them. AddMenuEntry hangs a new entry under its parent, and Register gives it the next slot in
 * the parent's menu. Deleting an entry clears its subtree first and then nulls its own slot, so
 * the index must still exist while OvMenu::Destroy takes the tree down.
 */
#include "core/OvMenu.h"

#include "core/OvMessage.h"
#include "core/OvNodeBase.h"

namespace
{
int32_t g_iLiveEntries = 0;  // main thread only, like the menus themselves
}

int32_t OvMenuEntry::GetLiveCount()
{
    return g_iLiveEntries;
}

OvMenuEntry::OvMenuEntry()
{
    ++g_iLiveEntries;
    Init();
}

OvMenuEntry::~OvMenuEntry()
{
    Clear();
    // Keep the menu's index from pointing at freed memory.
    if (m_pMenu && m_iId >= 0 && m_pMenu->GetEntry(m_iId) == this)
        m_pMenu->m_Entries.m_ppItems[m_iId] = nullptr;
    --g_iLiveEntries;
}

void OvMenuEntry::Init()
{
    m_Label.Release();
    m_pMessage = nullptr;
    m_uiUserData = 0;
    GrowArrayInit(&m_Children);
    m_pParent = nullptr;
    m_pMenu = nullptr;
    m_iId = -1;
    m_aiUserWords[0] = 0;
    m_aiUserWords[1] = -1;
    m_aiUserWords[2] = -1;
    m_aiUserWords[3] = -1;
}

void OvMenuEntry::Clear()
{
    if (m_pMessage)
    {
        m_pMessage->ReleaseNodes();
        m_pMessage->m_Text.Release();
        delete m_pMessage;
        m_pMessage = nullptr;
    }
    for (uint32_t i = 0; i < m_Children.GetCount(); ++i)
    {
        OvMenuEntry* pChild = static_cast<OvMenuEntry*>(m_Children.m_ppItems[i]);
        m_Children.m_ppItems[i] = nullptr;
        delete pChild;  // its destructor clears its own subtree
    }
    m_Label.Release();
    GrowArrayFree(&m_Children);
}

void OvMenuEntry::Register(OvMenu* pMenu)
{
    if (!pMenu || m_pMenu)
        return;
    // The count before the append is the index the entry will get. If the append fails, the entry
    // stays unnumbered and without a menu.
    const uint32_t uiIndex = pMenu->m_Entries.GetCount();
    if (!pMenu->m_Entries.Append(this))
        return;
    m_pMenu = pMenu;
    m_iId = int32_t(uiIndex);
}

OvMenu::OvMenu()
{
    GrowArrayInit(&m_Entries);
    m_Root.Register(this);
}

OvMenu::~OvMenu()
{
    Destroy();
}

// Members are destroyed in reverse order of declaration, so m_Entries goes before m_Root. The null
// menu pointer set here keeps the root's destructor from looking into the dead array.
void OvMenu::Destroy()
{
    m_Root.Destroy();
    GrowArrayFree(&m_Entries);
    // The root stays (held by value) but no longer indexed.
    m_Root.m_pMenu = nullptr;
    m_Root.m_iId = -1;
}

OvMenuEntry* AddMenuEntry(OvMenuEntry* pParent, const char* pcLabel, uint32_t uiFlag, uint32_t uiKind, uint32_t uiId,
                          uint32_t uiParam, uint32_t uiUserData)
{
    if (!pParent)
        return nullptr;
    OvMenuEntry* pEntry = new OvMenuEntry;
    pEntry->m_pMessage = new OvMessage;
    pEntry->m_Label.AssignCString(pcLabel);
    pEntry->m_uiUserData = uiUserData;
    // Flag 1 with id 1 gives the command word 3.
    pEntry->m_pMessage->SetCommand(uint16_t(uiFlag & 1u), uint16_t(uiId & 0x7FFFu));
    pEntry->m_pMessage->m_uiKind = uint16_t(uiKind);
    pEntry->m_pMessage->m_uiParam = uiParam;
    if (!pParent->m_Children.Append(pEntry))
    {
        delete pEntry;
        return nullptr;
    }
    pEntry->m_pParent = pParent;
    // Register does not walk down to children, so entries added under a parent without a menu stay
    // unnumbered even if the parent is registered later.
    if (pParent->m_pMenu)
        pEntry->Register(pParent->m_pMenu);
    return pEntry;
}
