#pragma once
// OvResNode: the base of resource nodes (textures, meshes, collision objects,
// animation streams, navigation meshes, light and visibility volumes). It adds
// no fields, only the two operations through which the image loader shares
// resources. It has no class record; each resource class registers its own.
//
// Ownership, lifetime, thread and errors: as OvNodeBase.
#include "core/OvNodeBase.h"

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
};
