#pragma once
// OvLuaWrapper: the generic native functions through which scripts call engine
// operations. One wrapper exists per native signature (generated from it here);
// the operation itself travels in the closure's single upvalue, a full userdata
// holding the function pointer or the member-function pointer at its native
// size. A wrapper runs, in this order:
//   1. the count check (skipped while the thread's status is LUA_YIELD2),
//   2. reads the target from the upvalue,
//   3. members only: checks the object at stack position 1,
//   4. checks the parameters from the last to the first, then converts them,
//   5. calls the target (with the state first when its first parameter is the
//      state),
//   6. such a target may yield: when the thread's yield request is set after the
//      call, the wrapper answers -1 and the coroutine is suspended,
//   7. pushes the result, if any.
// The first failing check is the one reported; all errors are raised with
// luaL_error, so they carry the calling script position and stop the coroutine.
//
// Parameter kinds by native type: bool, int32_t, uint32_t, float, const char*
// (valid during the call), OvString / const OvString&, OvVector3 / const
// OvVector3& (a table of length 3), T* of a node class (any class with s_Rtti
// deriving from OvNodeBase), T* of a mini-game class (one that specialises
// OvLuaBoundClass), OvLuaStackIndex (the parameter's stack index), and
// lua_State* as the first parameter. Result kinds: void, bool, int32_t,
// uint32_t, float, const char*, OvString, node pointers, OvLuaCountedRef<T>
// (a node that carries one reference for the receiver), OvVector3 and
// mini-game object pointers.
//
// Register with OvLuaRegisterFunction / OvLuaRegisterMethod on the table at the
// top of the stack (the globals or a class's method table).
//
// Thread: main thread, inside the script state. Errors: as above; a target that
// raises its own error should hold no object with a destructor when it does,
// since errors unwind with a non-local jump.
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/OvNodeBase.h"
#include "core/OvString.h"
#include "core/OvVector3.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingClass.h"
#include "script/lang/lua.h"

// A parameter that receives its own stack index; the target reads the value.
struct OvLuaStackIndex
{
    int m_iIndex;
};

// A node result that carries one reference for the receiver: the wrapper pushes
// it and gives the reference back, so only the script value keeps the node.
template <class T>
struct OvLuaCountedRef
{
    T* m_pNode = nullptr;
};

// Specialise for a mini-game class: static OvLuaBindingClass* Get().
template <class T>
struct OvLuaBoundClass;

// --- Helpers (OvLuaWrapper.cpp) ---------------------------------------------------
// The signature code: "thk", then 't'/'f' for member, const and returns-nothing,
// the number of native parameters, and 't'/'f' for state-first.
void OvLuaSignatureCode(char* pcOut, size_t uiSize, bool bMember, bool bConst, bool bVoid, int iParams, bool bState);
// "wrong number of args for function -- expecting %d ([%s]".
[[noreturn]] void OvLuaRaiseArgCount(lua_State* pState, int iExpected, bool bMember, bool bConst, bool bVoid,
                                     int iParams, bool bState);
// "arg %d is not a %s" and the binding-class forms with " [not userdata]" and " [wrong env]".
[[noreturn]] void OvLuaRaiseNotA(lua_State* pState, int iArg, const char* pcClass, const char* pcSuffix);
// True when the thread's yield request is set (the target called lua_yield or lua_yield2).
bool OvLuaYieldRequested(lua_State* pState);
// Pushes a script vector: a table {x, y, z} with the manager's vector metatable.
void OvLuaPushVector(lua_State* pState, const OvVector3& v);
// Reads a vector parameter (elements 1-3 raw, 0 for non-numbers; w 0).
OvVector3 OvLuaReadVector(lua_State* pState, int iIndex);

namespace OvLuaDetail
{
template <class T>
concept NodeClass = std::is_base_of_v<OvNodeBase, T> && requires { T::s_Rtti; };
template <class T>
concept BoundClass = requires { OvLuaBoundClass<T>::Get(); };

template <class T>
struct Arg;

template <>
struct Arg<bool>
{
    using Stored = bool;
    static void Check(lua_State* L, int i, int k)
    {
        if (lua_type(L, i) != LUA_TBOOLEAN)
            LuaRaiseBindingTypeError(L, i, k, "bool");
    }
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <>
struct Arg<int32_t>
{
    using Stored = int32_t;
    static void Check(lua_State* L, int i, int k)
    {
        if (!lua_isnumber(L, i))
            LuaRaiseBindingTypeError(L, i, k, "number [int]");
    }
    static int32_t Get(lua_State* L, int i) { return int32_t(lua_tointeger(L, i)); }
};

template <>
struct Arg<uint32_t>
{
    using Stored = uint32_t;
    static void Check(lua_State* L, int i, int k)
    {
        if (!lua_isnumber(L, i))
            LuaRaiseBindingTypeError(L, i, k, "number [unsigned int]");
    }
    static uint32_t Get(lua_State* L, int i) { return uint32_t(lua_tointeger(L, i)); }
};

template <>
struct Arg<float>
{
    using Stored = float;
    static void Check(lua_State* L, int i, int k)
    {
        if (!lua_isnumber(L, i))
            LuaRaiseBindingTypeError(L, i, k, "number [float]");
    }
    static float Get(lua_State* L, int i) { return float(lua_tonumber(L, i)); }
};

template <>
struct Arg<const char*>
{
    using Stored = const char*;
    static void Check(lua_State* L, int i, int k)
    {
        if (!lua_isstring(L, i))
            LuaRaiseBindingTypeError(L, i, k, "string");
    }
    static const char* Get(lua_State* L, int i) { return lua_tolstring(L, i, nullptr); }
};

template <>
struct Arg<OvString>
{
    using Stored = OvString;
    static void Check(lua_State* L, int i, int k) { Arg<const char*>::Check(L, i, k); }
    static OvString Get(lua_State* L, int i) { return OvString(lua_tolstring(L, i, nullptr)); }
};

template <>
struct Arg<OvVector3>
{
    using Stored = OvVector3;
    static void Check(lua_State* L, int i, int k)
    {
        if (lua_type(L, i) != LUA_TTABLE || lua_objlen(L, i) != 3)
            LuaRaiseBindingTypeError(L, i, k, "table of length 3");
    }
    static OvVector3 Get(lua_State* L, int i) { return OvLuaReadVector(L, i); }
};

template <>
struct Arg<OvLuaStackIndex>
{
    using Stored = OvLuaStackIndex;
    static void Check(lua_State*, int, int) {}
    static OvLuaStackIndex Get(lua_State*, int i) { return OvLuaStackIndex{i}; }
};

template <NodeClass T>
struct Arg<T*>
{
    using Stored = T*;
    static void Check(lua_State* L, int i, int k)
    {
        OvNodeBase* pNode = nullptr;
        if (!LuaCheckBoundNode(L, i, &T::s_Rtti, &pNode))
            OvLuaRaiseNotA(L, k, g_OrvaneObjectBindingClass.m_pcName, "");
    }
    static T* Get(lua_State* L, int i)
    {
        OvNodeBase* pNode = nullptr;
        LuaGetBoundNode(L, i, &pNode);
        return static_cast<T*>(pNode);
    }
};

template <BoundClass T>
struct Arg<T*>
{
    using Stored = T*;
    static void Check(lua_State* L, int i, int k)
    {
        const OvLuaBindingClass* pClass = OvLuaBoundClass<T>::Get();
        void* pObject = nullptr;
        const OvLuaBindingTest eTest = LuaTestBoundObject(L, i, pClass, &pObject);
        if (eTest == OvLuaBinding_NotUserdata)
            OvLuaRaiseNotA(L, k, pClass->m_pcName, " [not userdata]");
        if (eTest == OvLuaBinding_WrongEnv)
            OvLuaRaiseNotA(L, k, pClass->m_pcName, " [wrong env]");
    }
    static T* Get(lua_State* L, int i)
    {
        void* pObject = nullptr;
        LuaTestBoundObject(L, i, OvLuaBoundClass<T>::Get(), &pObject);
        return static_cast<T*>(pObject);
    }
};

template <class T>
using ArgOf = Arg<std::remove_cvref_t<T>>;

template <class T>
struct Result;

template <>
struct Result<bool>
{
    static void Push(lua_State* L, bool b) { lua_pushboolean(L, b ? 1 : 0); }
};
template <>
struct Result<int32_t>
{
    static void Push(lua_State* L, int32_t i) { lua_pushinteger(L, i); }
};
template <>
struct Result<uint32_t>
{
    static void Push(lua_State* L, uint32_t u) { lua_pushinteger(L, lua_Integer(u)); }
};
template <>
struct Result<float>
{
    static void Push(lua_State* L, float f) { lua_pushnumber(L, f); }
};
template <>
struct Result<const char*>
{
    static void Push(lua_State* L, const char* pc)
    {
        if (pc)
            lua_pushstring(L, pc);
        else
            lua_pushnil(L);
    }
};
template <>
struct Result<OvString>
{
    static void Push(lua_State* L, const OvString& s) { lua_pushlstring(L, s.GetCString(), s.GetLength()); }
};
template <>
struct Result<OvVector3>
{
    static void Push(lua_State* L, const OvVector3& v) { OvLuaPushVector(L, v); }
};
template <NodeClass T>
struct Result<T*>
{
    static void Push(lua_State* L, T* pNode) { LuaPushNode(L, pNode); }
};
template <NodeClass T>
struct Result<OvLuaCountedRef<T>>
{
    static void Push(lua_State* L, OvLuaCountedRef<T> ref)
    {
        LuaPushNode(L, ref.m_pNode);
        OvNodeBase::Release(ref.m_pNode);
    }
};
template <BoundClass T>
struct Result<T*>
{
    static void Push(lua_State* L, T* pObject) { LuaPushBoundObject(L, OvLuaBoundClass<T>::Get(), pObject); }
};

template <class... A>
struct StateFirst : std::false_type
{
};
template <class... A>
struct StateFirst<lua_State*, A...> : std::true_type
{
};

// The object of a member target at stack position 1.
template <class C>
C* CheckObject(lua_State* L)
{
    if constexpr (NodeClass<C>)
    {
        OvNodeBase* pNode = nullptr;
        if (!LuaCheckBoundNode(L, 1, &C::s_Rtti, &pNode))
            OvLuaRaiseNotA(L, -1, g_OrvaneObjectBindingClass.m_pcName, "");
        return static_cast<C*>(pNode);
    }
    else
    {
        Arg<C*>::Check(L, 1, -1);
        return Arg<C*>::Get(L, 1);
    }
}

// The shared body of every wrapper. Target is the stored pointer type; C the
// object class (void for free functions).
template <class Target, class C, bool bConst, class R, class... A>
struct Wrapper
{
    static constexpr bool kMember = !std::is_void_v<C>;
    static constexpr bool kState = StateFirst<A...>::value;
    static constexpr bool kVoid = std::is_void_v<R>;
    static constexpr int kParams = int(sizeof...(A));
    static constexpr int kExpected = kParams + (kMember ? 1 : 0) - (kState ? 1 : 0);

    // Stack position of native parameter k (from 1; the state is position 1).
    static constexpr int StackIndex(int k) { return k + (kMember ? 1 : 0) - (kState ? 1 : 0); }

    template <size_t I>
    static void CheckOne(lua_State* L)
    {
        using P = std::tuple_element_t<I, std::tuple<A...>>;
        if constexpr (!(kState && I == 0))
            ArgOf<P>::Check(L, StackIndex(int(I) + 1), int(I) + 1);
    }
    template <size_t I>
    static auto GetOne(lua_State* L)
    {
        using P = std::tuple_element_t<I, std::tuple<A...>>;
        if constexpr (kState && I == 0)
            return L;
        else
            return ArgOf<P>::Get(L, StackIndex(int(I) + 1));
    }

    template <size_t... I>
    static int Run(lua_State* L, std::index_sequence<I...>)
    {
        if (lua_status(L) != LUA_YIELD2 && lua_gettop(L) != kExpected)
            OvLuaRaiseArgCount(L, kExpected, kMember, bConst, kVoid, kParams, kState);
        Target target;
        std::memcpy(static_cast<void*>(&target), lua_touserdata(L, lua_upvalueindex(1)), sizeof(Target));
        [[maybe_unused]] auto* pObject = [&]() {
            if constexpr (kMember)
                return CheckObject<C>(L);
            else
                return static_cast<void*>(nullptr);
        }();
        // Every check may raise, so all of them run before any value with a
        // destructor exists in this frame.
        (CheckOne<sizeof...(I) - 1 - I>(L), ...);
        std::tuple<decltype(GetOne<I>(L))...> args{GetOne<I>(L)...};
        auto call = [&]() -> decltype(auto) {
            if constexpr (kMember)
                return (pObject->*target)(std::get<I>(args)...);
            else
                return target(std::get<I>(args)...);
        };
        if constexpr (kVoid)
        {
            call();
            if (kState && OvLuaYieldRequested(L))
                return -1;
            return 0;
        }
        else
        {
            auto result = call();
            if (kState && OvLuaYieldRequested(L))
                return -1;
            Result<std::remove_cvref_t<R>>::Push(L, result);
            return 1;
        }
    }
    static int Call(lua_State* L) { return Run(L, std::index_sequence_for<A...>{}); }
};

template <class Target>
void PushClosure(lua_State* L, Target target, lua_CFunction pfnWrapper)
{
    void* pBlock = lua_newuserdata(L, sizeof(Target));
    std::memcpy(pBlock, static_cast<const void*>(&target), sizeof(Target));
    lua_pushcclosure(L, pfnWrapper, 1);
}
}  // namespace OvLuaDetail

// Stores a free function under the name in the table at the top of the stack.
template <class R, class... A>
void OvLuaRegisterFunction(lua_State* pState, const char* pcName, R (*pfnTarget)(A...))
{
    using W = OvLuaDetail::Wrapper<R (*)(A...), void, false, R, A...>;
    OvLuaDetail::PushClosure(pState, pfnTarget, &W::Call);
    lua_setfield(pState, -2, pcName);
}

// Stores a member function (virtual ones dispatch through the object).
template <class R, class C, class... A>
void OvLuaRegisterMethod(lua_State* pState, const char* pcName, R (C::*pfnTarget)(A...))
{
    using W = OvLuaDetail::Wrapper<R (C::*)(A...), C, false, R, A...>;
    OvLuaDetail::PushClosure(pState, pfnTarget, &W::Call);
    lua_setfield(pState, -2, pcName);
}

template <class R, class C, class... A>
void OvLuaRegisterMethod(lua_State* pState, const char* pcName, R (C::*pfnTarget)(A...) const)
{
    using W = OvLuaDetail::Wrapper<R (C::*)(A...) const, C, true, R, A...>;
    OvLuaDetail::PushClosure(pState, pfnTarget, &W::Call);
    lua_setfield(pState, -2, pcName);
}

// The lua_CFunction wrapper of a signature, for tests and tables built by hand.
template <class R, class... A>
constexpr lua_CFunction OvLuaFunctionWrapperOf(R (*)(A...))
{
    return &OvLuaDetail::Wrapper<R (*)(A...), void, false, R, A...>::Call;
}
