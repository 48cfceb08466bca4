/*
 * Supplies a UI text object's string, font and measured width, and passes the object to the layout
 * view for drawing. The text comes from a generator if one is set, otherwise from a string in a
 * package's text list; drawing and measuring both get it through DecodeCurrentText.
 */
#include "ui/CTextObject.h"

#include "ui/CLayoutView.h"
#include "ui/ObjectManager.h"
#include "ui/UiObjectKinds.h"
#include "ui/UiPackage.h"
#include "ui/UiText.h"

CTextObject::CTextObject(const UiObjectEntryView& entry) : CObjectEntry(entry)
{
    ResolveTrack(0x08);
    if (m_pPackage)
        m_pcString = FindUiString(m_pPackage->m_TextList, RecordWord(0x04));
    if (const uint32_t uiLinked = RecordWord(0x0c))
        m_pLinked = ObjectManager::Get().Find(uiLinked);
    // Must follow ResolveTrack, because Reset evaluates frame 0 of the track.
    Reset();
}

// Repeats the constructor's lookup, for a linked object that was created later.
void CTextObject::ResolveLinks()
{
    if (const uint32_t uiLinked = RecordWord(0x0c))
        m_pLinked = ObjectManager::Get().Find(uiLinked);
}

bool CTextObject::SetTextId(uint32_t uiId)
{
    return SetTextIdFromPackage(uiId, m_pPackage);
}

bool CTextObject::SetTextIdFromPackage(uint32_t uiId, const UiPackage* pPackage)
{
    const char* pcString = pPackage ? FindUiString(pPackage->m_TextList, uiId) : nullptr;
    if (!pcString)
        return false;
    m_pcString = pcString;
    // The generator takes precedence when decoding, so it must go for the new string to show.
    m_pGenerator = nullptr;
    EditRenderState();
    return true;
}

void CTextObject::DecodeCurrentText(uint16_t* pusOut) const
{
    if (m_pGenerator)
    {
        char acBuffer[UI_TEXT_BUFFER_UNITS];
        acBuffer[0] = 0;
        m_pGenerator->Generate(acBuffer);
        acBuffer[UI_TEXT_BUFFER_UNITS - 1] = 0;   // a generator that fills the buffer still ends
        DecodeUtf8(pusOut, acBuffer);
        return;
    }
    DecodeUtf8(pusOut, m_pcString);
}

int32_t CTextObject::MeasureText() const
{
    uint16_t ausText[UI_TEXT_BUFFER_UNITS];
    DecodeCurrentText(ausText);
    return MeasureLineWidth(GetFont(), ausText);
}

UiFont CTextObject::GetFont() const
{
    return FindFont(RecordWord(0x00));
}

bool CTextObject::Draw()
{
    if (!IsUiObjectShown(*this))
        return false;
    if (!m_pGenerator && !m_pcString)
        return false;
    GetUiLayoutView().DrawTextObject(m_State, m_pParent, *this);
    // Cleared only after drawing, so a text that was not shown stays dirty.
    m_bDirty = false;
    return true;
}
