#pragma once
// OvResNode: the base of resource nodes (textures, meshes, collision objects,
// animation streams, navigation meshes, light and visibility volumes). It adds
// the link back to the definition that holds it and the two operations through
// which the image loader shares resources. It has no class record; each resource
// class registers its own.
//
// Ownership: the definition holds a counted reference on its resource (its
// associated node); the back link is not counted and is cleared by the
// definition when it lets the resource go. Lifetime, thread and errors: as
// OvNodeBase.
#include "core/OvNodeBase.h"

class OvDefNode;
class OvFile;

class OvResNode : public OvNodeBase
{
public:
    void SetName(const char* pcName) override { OvNodeBase::SetName(pcName); }

    // The resource that stands for this one; the image loader shares resources
    // by it. Every resource class answers itself.
    virtual OvResNode* GetSharedResource() { return this; }
    // Told with the open image file after the resource was loaded; nothing here.
    virtual void ResourceNotify(OvFile* pImageFile) {}

    // The definition whose associated node this resource is, or null.
    OvDefNode* GetDefinition() const { return m_pDefinition; }
    void SetDefinition(OvDefNode* pDef) { m_pDefinition = pDef; }

private:
    OvDefNode* m_pDefinition = nullptr;  // not counted: the definition holds us
};
