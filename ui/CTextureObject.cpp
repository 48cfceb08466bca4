/*
 * Resolves the texture ids of a textured quad's record into entry pointers, swaps the drawn
 * texture on request, and hands the quad to the layout view for drawing. Link-time lookups and
 * swaps share one helper, and a swap that finds nothing leaves the object as it was.
 */
#include "ui/CTextureObject.h"

#include "ui/CLayoutView.h"
#include "ui/CustomTextureManager.h"
#include "ui/ObjectManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/UiObjectKinds.h"
#include "ui/UiPackage.h"

namespace
{
CustomTextureEntry* FindIn(const UiPackage* pPackage, uint32_t uiId)
{
    // A package's FindTexture falls back to the global table itself, so the lines below serve only
    // a null package.
    if (pPackage)
        return pPackage->m_CustomTextures.FindTexture(uiId);
    const CustomTextureTable* pGlobal = OvVelaToolManager::FindGlobalTextures();
    return pGlobal ? pGlobal->Find(uiId) : nullptr;
}
}  // namespace

CTextureObject::CTextureObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    ResolveTrack(0x08);
    Reset();
}

void CTextureObject::ResolveLinks()
{
    if (const uint32_t uiLinked = RecordWord(0x0c))
        m_pLinked = ObjectManager::Get().Find(uiLinked);
    m_pTexture = FindIn(m_pPackage, RecordWord(0x00));
    m_pSecondTexture = FindIn(m_pPackage, RecordWord(0x04));
}

bool CTextureObject::SetTexture(uint32_t uiId)
{
    return SetTextureFromPackage(uiId, m_pPackage);
}

bool CTextureObject::SetTextureFromPackage(uint32_t uiId, UiPackage* pPackage)
{
    CustomTextureEntry* pEntry = FindIn(pPackage, uiId);
    if (!pEntry)
        return false;
    m_pTexture = pEntry;
    EditRenderState();
    return true;
}

bool CTextureObject::Draw()
{
    if (!IsUiObjectShown(*this))
        return false;
    GetUiLayoutView().DrawTextureObject(m_State, m_pParent, *this);
    // A hidden object returns above and so keeps its dirty flag.
    m_bDirty = false;
    return true;
}
