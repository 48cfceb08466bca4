#pragma once
// OvLuaNodeMethods: the methods scripts call on engine nodes of seven classes:
// every node (OvNodeBase, 28), scene-graph nodes (OvSgNode, 9), scripted props
// (OvSgPropNode, 18), the shark prop (6), the vis-eye prop (2), timeline nodes
// (2) and interactables (2). Each Register... function stores its class's own
// methods, in their fixed order, into the method table at the top of the stack;
// the engine bindings fill a class's table with the methods of the class and of
// each of its ancestors.
//
// Every method is a wrapper closure over its target (OvLuaWrapper.h). Methods of
// the "member" form check the object (stack position 1) as a node of their
// class; those of the "free" form take the node as an ordinary first argument.
// Classes of higher folders (props, timelines, interactables, splines,
// animation streams, actors, entities, inventory and collectable items) are
// tested by class name, and their operations are reached through the
// interfaces of OvScriptPropServices.h.
//
// Ownership: a node value gives back its reference through "__gc" exactly once;
// the value then no longer stands for a node. Finders take no reference (the
// push does); FindChildNodeByPartialName hands its reference to the push.
// Thread: main thread, inside the script state.
// Errors: argument errors are the wrappers' script errors; failed searches put
// their message on the script manager's message lines and answer nil; the
// attribute setters leave unknown names, flagged attributes and unhandled types
// alone without a message.
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/OvLuaWrapper.h"

class OvAttribute;
class OvNodeBase;
class OvSgNode;
struct lua_State;

// --- Method registrations (into the table at the top of the stack) ---------------------
void RegisterNodeMethods(lua_State* pState);
void RegisterSgNodeMethods(lua_State* pState);
void RegisterPropMethods(lua_State* pState);
void RegisterPropSharkMethods(lua_State* pState);
void RegisterPropVisEyeMethods(lua_State* pState);
void RegisterTimelineMethods(lua_State* pState);
void RegisterInteractableMethods(lua_State* pState);

// --- The searches and setters behind the methods ----------------------------------------
// Whether the node's class is, or derives from, the class of that name.
bool LuaNodeIsKindOf(const OvNodeBase* pNode, const char* pcClass);
// The relative search by class: the ancestors and their children, then below
// the node, then below its siblings. Null when none; no reference is taken.
OvSgNode* LuaFindRelativeOfClass(OvSgNode* pNode, const char* pcClass);
// The first node of a depth-first class search over pFirst, its later siblings
// and everything below them (the node, then its later siblings' search, then its
// children's); null when none.
OvSgNode* LuaFindDescendantOfClass(OvSgNode* pFirst, const char* pcClass);
// The tag search of "FindNodeByTag" (below the siblings ignoring case, then the
// siblings, the node and its ancestors exactly). Null when none or no parent.
OvSgNode* LuaFindRelativeByTag(OvSgNode* pNode, const char* pcTag);
// The attribute of that name along the node's class chain (own class first), or
// null. Does not bind it.
OvAttribute* LuaFindNodeAttribute(OvNodeBase* pNode, const char* pcName);

// Attribute setters (the targets of "SetAttr" ... "SetAttrString").
void LuaSetAttr(OvNodeBase* pNode, const char* pcName, float fValue);
void LuaSetAttrVector(OvNodeBase* pNode, const char* pcName, const OvVector3& value);
void LuaSetAttrNodePointer(OvNodeBase* pNode, const char* pcName, OvNodeBase* pValue);
void LuaSetAttrF2(OvNodeBase* pNode, const char* pcName, float fA, float fB);
void LuaSetAttrF3(OvNodeBase* pNode, const char* pcName, float fA, float fB, float fC);
void LuaSetAttrF4(OvNodeBase* pNode, const char* pcName, float fA, float fB, float fC, float fD);
void LuaSetAttrString(OvNodeBase* pNode, const char* pcName, const char* pcValue);

// --- Method forms for classes known by name ---------------------------------------------

// A node parameter of the named class (classes this folder cannot include).
template <const char* pcClass>
struct OvLuaNodeOfClass
{
    OvNodeBase* m_pNode = nullptr;
};

// A parameter that receives a node value even when it no longer stands for a
// node (for "__gc"); other values are refused as "Orvane object".
struct OvLuaNodeValue
{
    lua_State* m_pState;
    int m_iIndex;
};

namespace OvLuaMethodDetail
{
// True (and the node) when the value at the index is a live node value of the class.
bool GetNodeOfClass(lua_State* pState, int iIndex, const char* pcClass, OvNodeBase** ppNode);
// True when the value is a node value, live or given back.
bool IsNodeValue(lua_State* pState, int iIndex);

// A member-form method whose target is a free routine taking the object first:
// the count check counts the object, the object is checked at stack position 1
// as a node of the named class, and the count message prints a member code.
template <const char* pcClass, bool bConst, class R, class O, class... A>
struct MemberForm
{
    using Target = R (*)(O*, A...);
    static constexpr bool kVoid = std::is_void_v<R>;
    static constexpr int kParams = int(sizeof...(A));
    static constexpr int kExpected = kParams + 1;

    template <size_t I>
    static void CheckOne(lua_State* L)
    {
        using P = std::tuple_element_t<I, std::tuple<A...>>;
        OvLuaDetail::ArgOf<P>::Check(L, int(I) + 2, int(I) + 1);
    }
    template <size_t I>
    static auto GetOne(lua_State* L)
    {
        using P = std::tuple_element_t<I, std::tuple<A...>>;
        return OvLuaDetail::ArgOf<P>::Get(L, int(I) + 2);
    }

    template <size_t... I>
    static int Run(lua_State* L, std::index_sequence<I...>)
    {
        if (lua_status(L) != LUA_YIELD2 && lua_gettop(L) != kExpected)
            OvLuaRaiseArgCount(L, kExpected, true, bConst, kVoid, kParams, false);
        Target target;
        std::memcpy(static_cast<void*>(&target), lua_touserdata(L, lua_upvalueindex(1)), sizeof(Target));
        OvNodeBase* pNode = nullptr;
        if (!GetNodeOfClass(L, 1, pcClass, &pNode))
            OvLuaRaiseNotA(L, -1, g_OrvaneObjectBindingClass.m_pcName, "");
        // Every check may raise, so all run before any value with a destructor exists.
        (CheckOne<sizeof...(I) - 1 - I>(L), ...);
        std::tuple<decltype(GetOne<I>(L))...> args{GetOne<I>(L)...};
        O* pObject = static_cast<O*>(pNode);
        if constexpr (kVoid)
        {
            target(pObject, std::get<I>(args)...);
            return 0;
        }
        else
        {
            auto result = target(pObject, std::get<I>(args)...);
            OvLuaDetail::Result<std::remove_cvref_t<R>>::Push(L, result);
            return 1;
        }
    }
    static int Call(lua_State* L) { return Run(L, std::index_sequence_for<A...>{}); }
};
}  // namespace OvLuaMethodDetail

namespace OvLuaDetail
{
template <const char* pcClass>
struct Arg<OvLuaNodeOfClass<pcClass>>
{
    using Stored = OvLuaNodeOfClass<pcClass>;
    static void Check(lua_State* L, int i, int k)
    {
        if (!OvLuaMethodDetail::GetNodeOfClass(L, i, pcClass, nullptr))
            OvLuaRaiseNotA(L, k, g_OrvaneObjectBindingClass.m_pcName, "");
    }
    static Stored Get(lua_State* L, int i)
    {
        Stored node;
        OvLuaMethodDetail::GetNodeOfClass(L, i, pcClass, &node.m_pNode);
        return node;
    }
};

template <>
struct Arg<OvLuaNodeValue>
{
    using Stored = OvLuaNodeValue;
    static void Check(lua_State* L, int i, int k)
    {
        if (!OvLuaMethodDetail::IsNodeValue(L, i))
            OvLuaRaiseNotA(L, k, g_OrvaneObjectBindingClass.m_pcName, "");
    }
    static Stored Get(lua_State* L, int i) { return OvLuaNodeValue{L, i}; }
};
}  // namespace OvLuaDetail

// Stores a member-form method of the named class under the name in the table at
// the top of the stack. bConst only shows in the count message's code.
template <const char* pcClass, bool bConst = false, class R, class O, class... A>
void OvLuaRegisterMemberForm(lua_State* pState, const char* pcName, R (*pfnTarget)(O*, A...))
{
    static_assert(std::is_base_of_v<OvNodeBase, O>, "the object of a node method is a node");
    using W = OvLuaMethodDetail::MemberForm<pcClass, bConst, R, O, A...>;
    OvLuaDetail::PushClosure(pState, pfnTarget, &W::Call);
    lua_setfield(pState, -2, pcName);
}

// Class names of the node classes whose methods are here.
inline constexpr char OV_SCRIPT_NODE_BASE_CLASS[] = "OvNodeBase";
inline constexpr char OV_SCRIPT_SG_NODE_CLASS[] = "OvSgNode";
