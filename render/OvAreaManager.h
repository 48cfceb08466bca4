#pragma once
// OvAreaManager: the manager singleton of the area classes ('OARM', open priority
// -940, editor category "Gfx"): area definitions, area instances and the area
// chunk. Besides the list handling of every manager it finds the area that
// contains a point, and its Close has the portal system let go of every area.
//
// Ownership: the class record owns the singleton. The lookups hand a reference to
// the caller. Thread: main thread (the workspace loader's lookup runs in the
// main-thread half of a load). Errors: lookups answer null; nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvSgAreaNode;
class OvVector3;

// Manager flag word bit set by the area manager's factory.
inline constexpr uint32_t OV_AREA_MANAGER_FLAG = 0x10u;
inline constexpr int32_t OV_AREA_MANAGER_PRIORITY = -940;

class OvAreaManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvAreaManager* Get();

    // Name "OvAreaManager", priority -940, manager flag 0x10.
    OvAreaManager();
    ~OvAreaManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Icon "Icons/OvAreaNode.bmp", category "Gfx", class flag B 1; no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Update() override {}
    void Render() override {}
    // Sets the icon names again; answers 1.
    int Open() override;
    // The base Close, the portal system's DetachArea for every area instance, the
    // base Close again.
    void Close() override;

    // The first listed area instance that has a parent, is Enabled and whose first
    // bounds record holds the point (boundaries included); one reference for the
    // caller, or null.
    OvSgAreaNode* FindAreaAtPoint(const OvVector3& point);
    // The same without the parent and Enabled tests.
    OvSgAreaNode* FindAnyAreaAtPoint(const OvVector3& point);

    uint32_t m_uiDebugFlags = 0;   // bit 0: the area debug view

private:
    OvSgAreaNode* FindArea(const OvVector3& point, bool bLiveOnly);
};
