#pragma once
// OvDummyBaseClass: the root of every object that has a class record: nodes,
// files, chunk headers and the runtime-data objects of resources. It carries no
// data, only the first eight operations every such class keeps; the node base
// turns the placeholders into its own operations.
//
// Ownership: whoever holds the pointer, usually an owning field that is emptied
// with DestroyAndNull. Thread: that of the owner. Errors: none.
#include "core/OvPtrArray.h"

class OvAttribute;
class OvMenu;
class OvNodeBase;

// Derives from the pointer array's owned-object base so that owning arrays
// (a class record's owned objects) destroy these objects correctly.
class OvDummyBaseClass : public OvOwnedObject
{
public:
    OvDummyBaseClass() = default;
    ~OvDummyBaseClass() override = default;
    OvDummyBaseClass(const OvDummyBaseClass&) = delete;
    OvDummyBaseClass& operator=(const OvDummyBaseClass&) = delete;

    // Clears the caller's pointer, then destroys this object. The pointer is
    // cleared first because it may live inside the object being destroyed.
    virtual void DestroyAndNull(OvDummyBaseClass*& rpCaller)
    {
        rpCaller = nullptr;
        delete this;
    }

    // Placeholders that the node base turns into its operations of the same name.
    virtual void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) {}
    virtual OvDummyBaseClass* CreateNew() { return nullptr; }
    // The node behind this object, or null when the object is not a node.
    virtual OvNodeBase* GetThis() { return nullptr; }
    virtual void SetName(const char* pcName) {}
    virtual void DeleteRuntimeData() {}
};

// Destroys an owned object through its deleting destructor and clears the
// pointer; a null pointer is left alone.
template <class T>
inline void OvDestroyAndNull(T*& rp)
{
    if (rp)
    {
        OvDummyBaseClass* p = rp;
        rp = nullptr;
        p->DestroyAndNull(p);
    }
}
