/*
 * Supplies the name matching, class tests and tree searches that cut-scene code is built on, and
 * holds the one installed game state. The text functions share MatchesAt for the bounds check and
 * the comparison without case. Class tests climb the RTTI parent chain, and tree searches follow
 * parent or sibling links.
 */
#include "anim/OvCutSceneSupport.h"

#include <cctype>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvCString.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "core/OvSgNode.h"

namespace
{
// Not owned: whoever installs a state must install null or another one before destroying it.
OvCutSceneGameState* s_pGameState = nullptr;

int Upper(char c)
{
    // The cast is needed because toupper is undefined for negative char values other than EOF.
    return std::toupper(static_cast<unsigned char>(c));
}

bool MatchesAt(const char* pcText, size_t uiLength, size_t i, const char* pcPattern, size_t uiPattern)
{
    // The length test comes first so that a pattern never runs past the text: with length 8 and a
    // pattern of 3, i = 5 still fits and i = 6 does not.
    return i + uiPattern <= uiLength && StringCompareNoCaseN(pcText + i, pcPattern, uiPattern) == 0;
}
}  // namespace

bool OvCutSceneContains(const char* pcText, const char* pcPart)
{
    if (!pcText || !pcPart || !*pcText || !*pcPart)
        return false;
    const size_t uiLength = std::strlen(pcText);
    const size_t uiPart = std::strlen(pcPart);
    for (size_t i = 0; i < uiLength; ++i)
    {
        if (Upper(pcText[i]) == Upper(pcPart[0]) && MatchesAt(pcText, uiLength, i, pcPart, uiPart))
            return true;
    }
    return false;
}

std::string OvCutSceneSplitAtFirst(std::string& rText, const char* pcPattern)
{
    const size_t uiPattern = pcPattern ? std::strlen(pcPattern) : 0;
    if (uiPattern == 0)
        return rText;
    for (size_t i = 0; i < rText.size(); ++i)
    {
        // The first character must match in case, the rest need not: for "OV_AREA_", "Ov_area_" is
        // found but "ov_AREA_" is not.
        if (rText[i] == pcPattern[0] && MatchesAt(rText.c_str(), rText.size(), i, pcPattern, uiPattern))
        {
            // The tail is copied before resize cuts it off.
            std::string remainder = rText.substr(i + uiPattern);
            rText.resize(i);
            return remainder;
        }
    }
    return rText;
}

std::string OvCutSceneLeafName(const char* pcName)
{
    if (!pcName)
        return std::string();
    return OvManagerBase::GetShortName(pcName);
}

std::string OvCutSceneAreaKey(const char* pcName)
{
    // Works on a copy because the split cuts its argument. "Room_OV_AREA_Hall|Door" leaves
    // "Hall|Door", and the key ends as "OV_AREA_Hall". "Hall|Door" gives the same key, since a
    // miss answers the whole text; null gives "OV_AREA_".
    std::string name = pcName ? pcName : "";
    std::string key = "OV_AREA_" + OvCutSceneSplitAtFirst(name, "OV_AREA_");
    OvCutSceneSplitAtFirst(key, "|");
    return key;
}

bool OvIsOfClassName(const OvNodeBase* pNode, const char* pcClassName)
{
    if (!pNode || !pcClassName)
        return false;
    for (const OV_RTTI* pRecord = pNode->GetRtti(); pRecord; pRecord = pRecord->GetParent())
    {
        if (pRecord->GetName() && std::strcmp(pRecord->GetName(), pcClassName) == 0)
            return true;
    }
    return false;
}

bool OvIsOfClassId(const OvNodeBase* pNode, OvClassId cClassId)
{
    if (!pNode)
        return false;
    for (const OV_RTTI* pRecord = pNode->GetRtti(); pRecord; pRecord = pRecord->GetParent())
    {
        if (pRecord->GetClassId() == cClassId)
            return true;
    }
    return false;
}

OvDefNode* FindTaggedSelfOrAncestor(OvDefNode* pDef, const char* pcText)
{
    for (OvDefNode* pUp = pDef; pUp; pUp = pUp->GetParentDef())
    {
        if (OvCutSceneContains(pUp->GetName(), pcText))
        {
            // The caller must release the answer.
            pUp->AddRef();
            return pUp;
        }
    }
    return nullptr;
}

OvDefNode* FindAncestorOfClassId(OvDefNode* pDef, OvClassId cClassId)
{
    for (OvDefNode* pUp = pDef ? pDef->GetParentDef() : nullptr; pUp; pUp = pUp->GetParentDef())
    {
        // Unlike OvIsOfClassId this looks at the definition's own class only, so a derived class
        // does not match.
        if (pUp->GetRtti() && pUp->GetRtti()->GetClassId() == cClassId)
        {
            pUp->AddRef();
            return pUp;
        }
    }
    return nullptr;
}

void CollectDescendantsOfClassId(OvSgNode* pNode, OvClassId cClassId, OvPtrArray* pArray)
{
    if (!pNode || !pArray)
        return;
    for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        // Appends to what the array already holds, without taking references, and goes on below a
        // match.
        if (OvIsOfClassId(pChild, cClassId))
            pArray->Append(static_cast<void*>(pChild));
        CollectDescendantsOfClassId(pChild, cClassId, pArray);
    }
}

OvSgNode* FindAncestorNode(OvSgNode* pNode, OvSgNode* pWanted)
{
    // The search begins one level up, so pNode itself is never the answer; a null pWanted gives
    // null.
    for (OvSgNode* pUp = pNode ? pNode->GetParent() : nullptr; pUp; pUp = pUp->GetParent())
    {
        if (pUp == pWanted)
            return pUp;
    }
    return nullptr;
}

void OvCutSceneGameState::Install(OvCutSceneGameState* pState)
{
    s_pGameState = pState;
}

OvCutSceneGameState* OvCutSceneGameState::Get()
{
    return s_pGameState;
}
