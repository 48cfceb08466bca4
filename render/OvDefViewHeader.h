#pragma once
// OvDefViewHeader: what the reflector and render-target chunk headers share, the
// entity header's fields read from the 336-byte view chunk (OvDefViewHeaderRecord)
// plus its four projection values and the word at byte 256. The classes made from
// it keep the entity header's definition building and add their own fields.
// Ownership: belongs to its image. Thread: main thread (the record is read on the
// loader thread). Errors: a chunk shorter than 336 bytes, or one that runs past
// its block, is refused by the loader's record check, naming the file and offset.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvDefViewHeaderRecord.h"

class OvImageBlockView;
class OvImageCheck;

class OvDefViewHeader : public OvDefEntityHeader
{
public:
    // The fields of a stored view chunk (the base's words are read by the loader).
    void ReadStoredViewSettings(const OvDefViewHeaderRecord& record);

    float m_afProjection[4] = {90.0f, 90.0f, 0.01f, 1000.0f};   // first, second angle, near, far
    uint32_t m_uiViewWord = 0;
};

// The record check and read of a view chunk, naming pcWhat in its messages.
bool OvReadViewHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                            OvImageCheck& rCheck, const char* pcWhat);

// The per-frame render request of the entities that render a view, by update
// mode: 0 withdraws it; 1 makes it and switches to mode 5 (one render per
// reset); 2 makes it; 3 makes it and adds 1/rate to the timer when the timer
// has run out (rate 0: once, then never), then counts fFrameDelta off the
// timer; other modes leave it.
void OvAdvanceViewRequest(uint32_t& rMode, uint32_t& rPending, float& rTimer, uint32_t uiRate, float fFrameDelta);
