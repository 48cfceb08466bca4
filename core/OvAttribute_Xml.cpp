// The XML element writer of attribute trees.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/OvAttribute.h"
#include "core/OvDataTypeBase.h"
#include "core/OvDataTypeTable.h"
#include "core/OvFile.h"
#include "core/OvStringFile.h"
#include "core/OvXmlParser.h"

namespace
{
// The indentation shared by every write: four blanks per open element.
constexpr size_t kIndentStep = 4;
char s_acIndent[1024];
size_t s_uiIndent = 0;

// Writes the bytes with '&' and '<' as references, which the reader decodes; every
// other byte, a NUL included, goes out unchanged.
bool WriteEscaped(OvFile* pFile, const char* pc, size_t uiLength)
{
    size_t uiRun = 0;
    for (size_t i = 0; i <= uiLength; ++i)
    {
        const bool bEnd = i == uiLength;
        const char c = bEnd ? 0 : pc[i];
        if (!bEnd && c != '&' && c != '<' && c != 0)
            continue;
        if (i > uiRun && pFile->Printf("%.*s", int(i - uiRun), pc + uiRun) < 0)
            return false;
        uiRun = i + 1;
        if (bEnd)
            break;
        const int iResult = c == '&' ? pFile->Printf("&amp;") : c == '<' ? pFile->Printf("&lt;") : pFile->Printf("%c", 0);
        if (iResult < 0)
            return false;
    }
    return true;
}

bool WriteValue(const OvAttribute* pAttribute, OvFile* pFile)
{
    if (!pAttribute->m_Text.IsEmpty())
        return WriteEscaped(pFile, pAttribute->m_Text.GetCString(), pAttribute->m_Text.GetLength());
    if (pAttribute->m_iCount == -1)
        return true;
    const OvDataTypeBase* pDataType = pAttribute->m_pDataType;
    if (!pDataType && pAttribute->GetTypeCode() != 0)
        pDataType = OvDataTypeTable::GetDataType(pAttribute->GetTypeCode());
    if (!pDataType)
        return true;
    OvStringFile capture;  // the converter's text, escaped and checked before it goes out
    pDataType->WriteText(&capture, *pAttribute);
    return WriteEscaped(pFile, capture.Text().data(), capture.Text().size());
}

// Levels of the subtree, the attribute itself counting 1; counted without recursion.
int32_t SubtreeDepth(const OvAttribute* pRoot)
{
    int32_t iDeepest = 0;
    std::vector<std::pair<const OvAttribute*, int32_t>> pending{{pRoot, 1}};
    while (!pending.empty())
    {
        const auto [pNode, iDepth] = pending.back();
        pending.pop_back();
        if (iDepth > iDeepest)
            iDeepest = iDepth;
        for (int32_t i = 0; i < pNode->GetChildCount(); ++i)
            pending.emplace_back(pNode->GetChild(i), iDepth + 1);
    }
    return iDeepest;
}

bool WriteElement(const OvAttribute* pAttribute, OvFile* pFile)
{
    std::memset(s_acIndent + s_uiIndent, ' ', kIndentStep);
    s_uiIndent += kIndentStep;
    s_acIndent[s_uiIndent] = 0;

    const char* pcName = pAttribute->m_Name.GetCString();
    const int32_t iChildren = pAttribute->GetChildCount();
    bool bOk = pFile->Printf("%s<%s>", s_acIndent, pcName) >= 0;
    if (bOk)
        bOk = iChildren > 0 ? pFile->Printf("\n") >= 0 : WriteValue(pAttribute, pFile);
    for (int32_t i = 0; bOk && i < iChildren; ++i)
        bOk = WriteElement(pAttribute->GetChild(i), pFile);
    if (bOk)
    {
        bOk = (iChildren > 0 ? pFile->Printf("%s</%s>\n", s_acIndent, pcName) : pFile->Printf("</%s>\n", pcName)) >= 0;
    }

    s_uiIndent -= kIndentStep;
    s_acIndent[s_uiIndent] = 0;
    return bOk;
}
}  // namespace

int OvAttribute::WriteXml(const OvAttribute* pAttribute, OvFile* pFile)
{
    if (!pAttribute || !pFile)
        return 0;
    // The indentation holds OV_XML_MAX_DEPTH levels, and the reader takes no more.
    static_assert(OV_XML_MAX_DEPTH * kIndentStep < sizeof(s_acIndent));
    const int32_t iOpen = int32_t(s_uiIndent / kIndentStep);
    if (iOpen + SubtreeDepth(pAttribute) > OV_XML_MAX_DEPTH)
        return 0;
    return WriteElement(pAttribute, pFile) ? 1 : 0;
}
