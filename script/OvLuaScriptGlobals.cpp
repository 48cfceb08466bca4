/*
 * Saves the global variables of script instances as a tree of XML attributes and puts them back on
 * load. Saving walks the manager's instances and writes each environment table recursively,
 * numbering every table once its contents are written, so that a later meeting with it becomes a
 * "ref". Reading counts tables in the same order, which is why the writing and reading halves must
 * change together. Loading has two steps: LoadManagerState parks the document in the manager and
 * resets the instances, and LoadScriptGlobals, called until it succeeds, waits for them to become
 * idle, restores the values, clears the document and calls "Init".
 */
#include "script/OvLuaScriptGlobals.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvSgNode.h"
#include "core/OvXmlDocument.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"

namespace
{
// Slots one level of writing or reading needs at most: the traversal key and
// value (or the new table and a key and value), plus what the node-value test
// pushes.
constexpr int kStackPerLevel = 6;

// A child of the save tree: a string attribute without a bound value, so the XML
// writer writes its text only.
OvAttribute* AddSaveNode(OvAttribute* pParent, const char* pcName, const char* pcText = nullptr)
{
    OvAttribute* pNode = pParent->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_STRING), nullptr, -1);
    // Without a text the element is only a container or marker, such as "table", "key" or "nil".
    if (pcText)
        pNode->SetText(pcText);
    return pNode;
}

const char* TextOf(const OvAttribute* pNode) { return pNode->m_Text.GetCString(); }
const char* NameOf(const OvAttribute* pNode) { return pNode->m_Name.GetCString(); }

// Whatever follows a number must be nothing or start with white space.
bool EndsCleanly(const char* pcEnd) { return *pcEnd == 0 || std::isspace(static_cast<unsigned char>(*pcEnd)); }

// Holds the reference a search handed over.
class HeldNode
{
public:
    // Takes over a reference that already exists and adds none, so it must not be given a borrowed
    // pointer.
    explicit HeldNode(OvNodeBase* pNode) : m_pNode(pNode) {}
    ~HeldNode() { OvNodeBase::Release(m_pNode); }
    // A copy would release the same single reference a second time.
    HeldNode(const HeldNode&) = delete;
    HeldNode& operator=(const HeldNode&) = delete;
    // Lends the pointer; it is covered by this reference only while the holder lives.
    OvNodeBase* Get() const { return m_pNode; }

private:
    OvNodeBase* m_pNode;
};

// The result carries a reference for the caller, which is why both callers wrap it in HeldNode.
// Having no application looks the same as finding no node.
OvNodeBase* FindNodeByName(const char* pcName)
{
    OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->FindNodeByName(pcName) : nullptr;
}

// Gives an empty string instead of null, so callers can compare it or build messages from it
// directly. The node itself must not be null.
const char* ClassNameOf(const OvNodeBase* pNode)
{
    const OV_RTTI* pRecord = pNode->GetClassRtti();
    return pRecord && pRecord->GetName() ? pRecord->GetName() : "";
}

// The script instances of the manager's list, each with a reference held, so
// that the scripts the caller runs cannot take one away under it.
std::vector<OvSgLuaScriptNode*> HoldInstances(const OvLuaScriptManager* pManager)
{
    std::vector<OvSgLuaScriptNode*> instances;
    // The list is walked to its end before the caller runs any script, so changes that scripts
    // make to the list cannot disturb this walk; instances added later are not visited.
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        // Nodes of other types in the list are passed over and get no reference.
        if (OvSgLuaScriptNode* pScript = dynamic_cast<OvSgLuaScriptNode*>(pNode))
        {
            pScript->AddRef();
            instances.push_back(pScript);
        }
    }
    return instances;
}

// Gives back the one reference per entry taken by HoldInstances. The list is emptied afterwards
// because a release may have been the last one and left its pointer dangling.
void ReleaseInstances(std::vector<OvSgLuaScriptNode*>& rInstances)
{
    for (OvSgLuaScriptNode* pNode : rInstances)
        OvNodeBase::Release(pNode);
    rInstances.clear();
}
}  // namespace

// --- Saving --------------------------------------------------------------------------

void OvLuaScriptGlobals::SaveScriptGlobals(OvLuaScriptManager* pManager, OvAttribute* pTree)
{
    if (!pManager || !pTree)
        return;
    lua_State* pState = pManager->GetState();
    // Added before the state is tested, so the save has this element even without a script state;
    // loading then finds no "Globals" children in it.
    OvAttribute* pLuaData = AddSaveNode(pTree, "LuaData");
    if (!pState)
        return;
    // One numbering serves all instances. A table reachable from two environments is written in
    // full for the first and as a "ref" for the second, so the scripts share it again after
    // loading.
    OvScriptTableNumbers numbers;
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        OvSgLuaScriptNode* pScript = dynamic_cast<OvSgLuaScriptNode*>(pNode);
        if (!pScript || !pScript->GetParent())
            continue;
        // Every pass leaves the stack at this height, whatever the writer pushed meanwhile.
        const int iTop = lua_gettop(pState);
        if (!lua_checkstack(pState, kStackPerLevel))
            return;
        const int iEnvironmentRef = pScript->GetEnvironmentRef();
        if (iEnvironmentRef == OV_SCRIPT_NO_REF)
            lua_pushnil(pState);
        else
            lua_rawgeti(pState, LUA_REGISTRYINDEX, iEnvironmentRef);
        // The outer "Globals" holds the node name first and the inner "Globals" second.
        // RestoreInstance checks both names by position, so the order is part of the format.
        OvAttribute* pGlobals = AddSaveNode(pLuaData, "Globals");
        AddSaveNode(pGlobals, "Node", pScript->GetNameOrDefault());
        OvAttribute* pInner = AddSaveNode(pGlobals, "Globals");
        WriteScriptValue(numbers, pState, lua_gettop(pState), pInner);
        lua_settop(pState, iTop);
    }
}

// Predicts whether WriteScriptValue will produce an element for the value, without writing it. Its
// cases must follow those of the writer; a kind added to one needs adding to the other.
bool OvLuaScriptGlobals::WillWrite(const OvScriptTableNumbers& rNumbers, lua_State* pState, int iIndex)
{
    switch (lua_type(pState, iIndex))
    {
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
        return true;
    case LUA_TTABLE:
    {
        const void* pTable = lua_topointer(pState, iIndex);
        if (rNumbers.m_Numbers.count(pTable))
            return true;
        // A table still being written is an ancestor of this value, so writing it again would
        // never end. The depth already includes the table whose pairs are being looked at, so it
        // is the same figure the writer will test.
        return !rNumbers.m_Writing.count(pTable) && rNumbers.m_iDepth < OV_SCRIPT_SAVE_MAX_TABLE_DEPTH;
    }
    case LUA_TUSERDATA:
        return LuaGetBoundNode(pState, iIndex, nullptr);
    default:
        return false;
    }
}

void OvLuaScriptGlobals::WriteScriptValue(OvScriptTableNumbers& rNumbers, lua_State* pState, int iIndex,
                                          OvAttribute* pParent)
{
    // The code below pushes keys and values, which would make a negative index point at something
    // else.
    iIndex = lua_absindex(pState, iIndex);
    switch (lua_type(pState, iIndex))
    {
    case LUA_TNIL:
        AddSaveNode(pParent, "nil");
        return;
    case LUA_TBOOLEAN:
        AddSaveNode(pParent, "bool", lua_toboolean(pState, iIndex) ? "true" : "false");
        return;
    case LUA_TNUMBER:
    {
        // "%f" in full: the longest double is a little over 300 characters.
        char acText[400];
        // Six decimals are kept: 3 becomes "3.000000" and 0.1234567 becomes "0.123457". The number
        // is read with lua_tonumber because lua_tolstring would turn a number key into a string in
        // place and confuse lua_next.
        std::snprintf(acText, sizeof(acText), "%f", double(lua_tonumber(pState, iIndex)));
        AddSaveNode(pParent, "number", acText);
        return;
    }
    case LUA_TSTRING:
        // Up to the first zero byte.
        AddSaveNode(pParent, "string", lua_tolstring(pState, iIndex, nullptr));
        return;
    case LUA_TTABLE:
        break;
    case LUA_TUSERDATA:
    {
        OvNodeBase* pNode = nullptr;
        // Userdata that is not a live node writes nothing, which leaves the enclosing "key" or
        // "value" empty for the reader to skip.
        if (!LuaGetBoundNode(pState, iIndex, &pNode))
            return;
        OvAttribute* pValue = AddSaveNode(pParent, "node");
        AddSaveNode(pValue, "name", pNode->GetNameOrDefault());
        AddSaveNode(pValue, "type", ClassNameOf(pNode));
        return;
    }
    default:
        return;
    }

    // The address identifies the table, so two names for one table meet the same number while two
    // equal tables stay separate.
    const void* pTable = lua_topointer(pState, iIndex);
    auto itNumber = rNumbers.m_Numbers.find(pTable);
    if (itNumber != rNumbers.m_Numbers.end())
    {
        char acText[16];
        std::snprintf(acText, sizeof(acText), "%u", itNumber->second);
        AddSaveNode(pParent, "ref", acText);
        return;
    }
    // A table that holds itself is left out where it comes back, as unsaved
    // kinds are; so is a table nested deeper than a save may hold.
    if (rNumbers.m_Writing.count(pTable) || rNumbers.m_iDepth >= OV_SCRIPT_SAVE_MAX_TABLE_DEPTH ||
        !lua_checkstack(pState, kStackPerLevel))
        return;

    OvAttribute* pTableNode = AddSaveNode(pParent, "table");
    // Holds only the chain of tables from the outermost down to this one; each is taken out again
    // when its contents are done.
    rNumbers.m_Writing.insert(pTable);
    ++rNumbers.m_iDepth;
    lua_pushnil(pState);
    while (lua_next(pState, iIndex) != 0)
    {
        const int iKey = lua_gettop(pState) - 1;
        const int iValue = iKey + 1;
        // The reader skips a pair with an empty side. A table on the other side
        // is then left out as well, or the writer would number a table that the
        // reader never numbers, and every later "ref" would name the wrong one.
        const bool bKey = WillWrite(rNumbers, pState, iKey);
        // Both answers are needed before either side is written, since each side's treatment
        // depends on the other.
        const bool bValue = WillWrite(rNumbers, pState, iValue);
        // Both elements are added even when they stay empty, which keeps the child count even. For
        // a function stored under key 1, "key" holds a number and "value" has no child, and the
        // reader drops the pair.
        OvAttribute* pKeyNode = AddSaveNode(pTableNode, "key");
        if (bKey && (bValue || lua_type(pState, iKey) != LUA_TTABLE))
            WriteScriptValue(rNumbers, pState, iKey, pKeyNode);
        OvAttribute* pValueNode = AddSaveNode(pTableNode, "value");
        if (bValue && (bKey || lua_type(pState, iValue) != LUA_TTABLE))
            WriteScriptValue(rNumbers, pState, iValue, pValueNode);
        // Drops the value but keeps the key, which lua_next needs to find the following pair.
        lua_settop(pState, iKey);
    }
    --rNumbers.m_iDepth;
    rNumbers.m_Writing.erase(pTable);
    // The number is given after the contents, so inner tables come first: for an outer table
    // holding one inner table, the inner is 0 and the outer 1. The size before insertion is the
    // next free number.
    const uint32_t uiNumber = uint32_t(rNumbers.m_Numbers.size());
    rNumbers.m_Numbers.emplace(pTable, uiNumber);
}

// --- Reading -------------------------------------------------------------------------

bool OvLuaScriptGlobals::ExpectXmlChildren(std::string& rError, const OvAttribute* pNode,
                                           std::initializer_list<const char*> names)
{
    // Used only for the fixed wording and counts; names of any length are appended to the string
    // instead, so they cannot be cut off.
    char acText[96];
    const uint32_t uiChildren = uint32_t(pNode->GetChildCount());
    if (uiChildren != names.size())
    {
        std::snprintf(acText, sizeof(acText), "Expected %u xml-children for \"", uint32_t(names.size()));
        rError = acText;
        rError += NameOf(pNode);
        std::snprintf(acText, sizeof(acText), "\", got %u.", uiChildren);
        rError += acText;
        return false;
    }
    uint32_t i = 0;
    for (const char* pcName : names)
    {
        // The count was checked above, so every index here is in range.
        const OvAttribute* pChild = pNode->GetChild(int32_t(i));
        if (!pChild->IsNamed(pcName))
        {
            rError = "Expected \"";
            rError += pcName;
            std::snprintf(acText, sizeof(acText), "\" for xml-child #%u of \"", i);
            rError += acText;
            rError += NameOf(pNode);
            rError += "\", got \"";
            rError += NameOf(pChild);
            rError += "\".";
            return false;
        }
        ++i;
    }
    return true;
}

bool OvLuaScriptGlobals::ReadScriptValue(OvScriptReadContext& rContext, lua_State* pState, const OvAttribute* pNode)
{
    // On success exactly one value has been pushed. On failure keys, values or half-filled tables
    // may remain and the depth is not wound back, so the caller must reset the stack and stop
    // using the context. The space is requested anew at each level of recursion.
    if (!lua_checkstack(pState, kStackPerLevel))
    {
        rContext.m_Error = "out of script stack space while reading saved values.";
        return false;
    }
    const char* pcText = TextOf(pNode);
    if (pNode->IsNamed("nil"))
    {
        lua_pushnil(pState);
        return true;
    }
    if (pNode->IsNamed("bool"))
    {
        if (std::strcmp(pcText, "true") == 0 || std::strcmp(pcText, "false") == 0)
        {
            lua_pushboolean(pState, pcText[0] == 't');
            return true;
        }
        rContext.m_Error = std::string("invalid bool value \"") + pcText + "\".";
        return false;
    }
    if (pNode->IsNamed("number"))
    {
        char* pcEnd = nullptr;
        const double dValue = std::strtod(pcText, &pcEnd);
        // "1.5" and "1.5 " are accepted, "1.5x" is refused.
        if (!EndsCleanly(pcEnd))
        {
            rContext.m_Error = std::string("invalid number \"") + pcText + "\".";
            return false;
        }
        lua_pushnumber(pState, lua_Number(dValue));
        return true;
    }
    if (pNode->IsNamed("string"))
    {
        lua_pushstring(pState, pcText);
        return true;
    }
    if (pNode->IsNamed("table"))
    {
        const int32_t iChildren = pNode->GetChildCount();
        if (iChildren % 2 != 0)
        {
            rContext.m_Error = "xml-node for table has invalid number of xml-elements";
            return false;
        }
        // The writer applies the same limit, so it does not produce a table that is refused here.
        if (rContext.m_iDepth >= OV_SCRIPT_SAVE_MAX_TABLE_DEPTH)
        {
            char acText[96];
            std::snprintf(acText, sizeof(acText), "tables nested deeper than %d levels.",
                          int(OV_SCRIPT_SAVE_MAX_TABLE_DEPTH));
            rContext.m_Error = acText;
            return false;
        }
        lua_createtable(pState, 0, 0);
        const int iTable = lua_gettop(pState);
        ++rContext.m_iDepth;
        for (int32_t i = 0; i < iChildren; i += 2)
        {
            const OvAttribute* pKey = pNode->GetChild(i);
            const OvAttribute* pValue = pNode->GetChild(i + 1);
            if (!pKey->IsNamed("key"))
            {
                rContext.m_Error = std::string("expected \"key\" attribute, got \"") + NameOf(pKey) + "\".";
                return false;
            }
            // Tested before anything is pushed, so skipping leaves the stack even. Tables on the
            // other side are not counted either, which is what the writer assumes.
            if (pKey->GetChildCount() != 1 || pValue->GetChildCount() != 1)
                continue;
            if (!ReadScriptValue(rContext, pState, pKey->GetChild(0)))
                return false;
            if (!pValue->IsNamed("value"))
            {
                rContext.m_Error = std::string("expected \"value\" attribute, got \"") + NameOf(pValue) + "\".";
                return false;
            }
            if (!ReadScriptValue(rContext, pState, pValue->GetChild(0)))
                return false;
            // Only an edited save holds such a key; storing it would raise an
            // error outside any protected run.
            const int iKeyType = lua_type(pState, -2);
            if (iKeyType == LUA_TNIL || (iKeyType == LUA_TNUMBER && lua_tonumber(pState, -2) != lua_tonumber(pState, -2)))
            {
                rContext.m_Error = "table key is nil or not a number.";
                return false;
            }
            // Takes the key and the value off the stack. A nil value simply leaves no entry.
            lua_rawset(pState, iTable);
        }
        --rContext.m_iDepth;
        // Stores the finished table under the next number, after its contents just as the writer
        // numbers it, starting from 0. The copy is consumed by lua_rawseti and the table itself
        // stays on the stack as the result.
        lua_pushvalue(pState, iTable);
        lua_rawseti(pState, rContext.m_iReadTablesIndex, int(rContext.m_uiTablesRead));
        ++rContext.m_uiTablesRead;
        return true;
    }
    if (pNode->IsNamed("node"))
    {
        if (!ExpectXmlChildren(rContext.m_Error, pNode, {"name", "type"}))
            return false;
        const char* pcName = TextOf(pNode->GetChild(0));
        const char* pcType = TextOf(pNode->GetChild(1));
        HeldNode found(FindNodeByName(pcName));
        if (!found.Get())
        {
            rContext.m_Error = std::string("failed to find node \"") + pcName + "\".";
            return false;
        }
        const char* pcClass = ClassNameOf(found.Get());
        // The class must match exactly; a node of a derived class is refused.
        if (std::strcmp(pcClass, pcType) != 0)
        {
            rContext.m_Error = std::string("expected type \"") + pcType + "\", got class \"" + pcClass +
                               "\" for node \"" + pcName + "\".";
            return false;
        }
        // The pushed value takes its own reference, so the one held here can be dropped on return.
        LuaPushNode(pState, found.Get());
        return true;
    }
    if (pNode->IsNamed("ref"))
    {
        char* pcEnd = nullptr;
        // Base 0 would read a leading zero as octal, but the writer's "%u" produces plain decimal
        // without one. A number not yet read finds an empty slot and gives nil.
        const long lNumber = std::strtol(pcText, &pcEnd, 0);
        if (!EndsCleanly(pcEnd))
        {
            rContext.m_Error = std::string("bad ref \"") + pcText + "\".";
            return false;
        }
        // A number no table can have is none, never another table's.
        if (lNumber < 0 || lNumber > long(INT_MAX))
            lua_pushnil(pState);
        else
            lua_rawgeti(pState, rContext.m_iReadTablesIndex, int(lNumber));
        return true;
    }
    rContext.m_Error = std::string("unknown xml-node type \"") + NameOf(pNode) + "\".";
    return false;
}

// --- Loading -------------------------------------------------------------------------

void OvLuaScriptGlobals::LoadManagerState(OvLuaScriptManager* pManager, OvXmlDocument* pDocument)
{
    if (!pManager)
        return;
    // Set before the resets, so IsLoadComplete already answers 0 while they run. Only the pointer
    // is kept: the document must stay alive until LoadScriptGlobals clears it.
    pManager->m_pPendingSaveDocument = pDocument;
    std::vector<OvSgLuaScriptNode*> instances = HoldInstances(pManager);
    for (OvSgLuaScriptNode* pNode : instances)
        pNode->Reset(nullptr);
    ReleaseInstances(instances);
}

int OvLuaScriptGlobals::IsLoadComplete(const OvLuaScriptManager* pManager)
{
    return pManager && pManager->m_pPendingSaveDocument ? 0 : 1;
}

bool OvLuaScriptGlobals::IsWaitedFor(const OvSgLuaScriptNode* pNode)
{
    // The mask is compared as a whole, so every update bit must be set, here and on each ancestor
    // below. An instance that is not updated cannot be expected to reach the idle state, and
    // waiting for it would hold up the load.
    if ((pNode->m_uiBaseFlags & OV_UPDATE_MASK) != OV_UPDATE_MASK || (pNode->m_uiExtFlags & Bnf_DisableUpdate) ||
        !pNode->GetParent())
        return false;
    for (const OvSgNode* pUp = pNode->GetParent(); pUp; pUp = pUp->GetParent())
    {
        if ((pUp->m_uiBaseFlags & OV_UPDATE_MASK) != OV_UPDATE_MASK)
            return false;
    }
    // Stopped by an error, or never able to start: the instance would never
    // become idle, and the game's load would never complete.
    if (pNode->GetRunState() == OV_SCRIPT_STATE_ERROR)
        return false;
    const OvDefLuaScriptNode* pDef = dynamic_cast<const OvDefLuaScriptNode*>(pNode->GetDefinition());
    return pDef && pDef->m_iCompileState != OV_SCRIPT_COMPILE_FAILED;
}

bool OvLuaScriptGlobals::RestoreInstance(OvScriptReadContext& rContext, lua_State* pState,
                                         const OvAttribute* pGlobals)
{
    if (!ExpectXmlChildren(rContext.m_Error, pGlobals, {"Node", "Globals"}))
        return false;
    const char* pcName = TextOf(pGlobals->GetChild(0));
    // Keeps the node alive to the end of the function; pScript below is the same node, borrowed.
    HeldNode found(FindNodeByName(pcName));
    if (!found.Get())
    {
        rContext.m_Error = std::string("failed to find script node \"") + pcName + "\".";
        return false;
    }
    OvSgLuaScriptNode* pScript = dynamic_cast<OvSgLuaScriptNode*>(found.Get());
    if (!pScript)
    {
        rContext.m_Error = std::string("\"") + found.Get()->GetNameOrDefault() + "\" is " + ClassNameOf(found.Get()) +
                           "; should be a " + OvSgLuaScriptNode::s_Rtti.GetName() + ".";
        return false;
    }
    const OvAttribute* pInner = pGlobals->GetChild(1);
    if (!ExpectXmlChildren(rContext.m_Error, pInner, {"table"}))
        return false;
    const int iTop = lua_gettop(pState);
    if (!ReadScriptValue(rContext, pState, pInner->GetChild(0)))
    {
        lua_settop(pState, iTop);
        return false;
    }
    const int iRead = lua_gettop(pState);
    const int iEnvironmentRef = pScript->GetEnvironmentRef();
    if (iEnvironmentRef == OV_SCRIPT_NO_REF)
    {
        rContext.m_Error = std::string("script node \"") + pcName + "\" has no environment.";
        lua_settop(pState, iTop);
        return false;
    }
    // Entries are copied into the existing environment instead of replacing it. Functions already
    // bound to that table see the restored values, and names absent from the save, such as
    // functions, which are not saved, stay as they are.
    lua_rawgeti(pState, LUA_REGISTRYINDEX, iEnvironmentRef);
    const int iEnvironment = lua_gettop(pState);
    lua_pushnil(pState);
    while (lua_next(pState, iRead) != 0)
    {
        // The stack goes from key, value to key, value, key, value. lua_rawset takes the upper two
        // and the pop removes the value, leaving the key for lua_next.
        lua_pushvalue(pState, -2);
        lua_pushvalue(pState, -2);
        lua_rawset(pState, iEnvironment);
        lua_pop(pState, 1);
    }
    lua_settop(pState, iTop);
    return true;
}

void OvLuaScriptGlobals::LoadScriptGlobals(OvLuaScriptManager* pManager)
{
    if (!pManager || !pManager->m_pPendingSaveDocument)
        return;
    // One instance that is still busy ends the call with nothing changed and the document still
    // pending, so the call has to be repeated later.
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        const OvSgLuaScriptNode* pScript = dynamic_cast<const OvSgLuaScriptNode*>(pNode);
        if (pScript && IsWaitedFor(pScript) && pScript->GetRunState() != OV_SCRIPT_STATE_IDLE)
            return;
    }

    OvXmlDocument* pDocument = pManager->m_pPendingSaveDocument;
    lua_State* pState = pManager->GetState();
    const OvAttribute* pLuaData = pDocument->GetRoot().FindChild("LuaData");
    std::string error;
    if (pState && pLuaData && lua_checkstack(pState, kStackPerLevel))
    {
        const int iTop = lua_gettop(pState);
        lua_createtable(pState, 0, 0);
        // One context and one table list serve all instances, matching the single numbering of the
        // save; a "ref" may name a table read for an earlier instance.
        OvScriptReadContext context;
        context.m_iReadTablesIndex = lua_gettop(pState);
        for (int32_t i = 0; i < pLuaData->GetChildCount(); ++i)
        {
            const OvAttribute* pChild = pLuaData->GetChild(i);
            if (!pChild->IsNamed("Globals"))
                continue;
            if (!RestoreInstance(context, pState, pChild))
            {
                // The first failure ends the restoring, since tables left unread would shift the
                // numbers of all later ones. Instances restored before it keep their values.
                error = context.m_Error;
                break;
            }
        }
        lua_settop(pState, iTop);
    }
    if (!error.empty())
    {
        pManager->PrintMessage("LoadScriptGlobals: %s\n", error.c_str());
        std::fprintf(stderr, "LoadScriptGlobals: %s\n", error.c_str());
    }

    // Cleared before any "Init" runs, so scripts see the load as complete, a nested call returns
    // at once, and a new load begun by a script is not wiped out afterwards.
    pManager->m_pPendingSaveDocument = nullptr;
    std::vector<OvSgLuaScriptNode*> instances = HoldInstances(pManager);
    // Runs after the restore so that "Init" sees the saved values. It is called on every held
    // instance, including those not waited for, and also when the restore failed.
    for (OvSgLuaScriptNode* pNode : instances)
        pNode->CallScriptFunction("Init", 0);
    ReleaseInstances(instances);
}
