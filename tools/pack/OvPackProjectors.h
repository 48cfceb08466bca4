#pragma once
// The projector chunk ('OPDH', 336 bytes) for the image writer: a record with the
// values of a new header and the header description that carries it. The
// projector's mesh and material come as an entity resource the caller adds.
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <string>

#include "render/light/OvDefProjectorHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

// The fields a projection chunk (projector, shadow projector) starts with in a new
// header: the chunk base, channel -1, the identity placement, no LOD, fields of view
// 90, near 0.01, far 1000.
template <class TRecord>
void OvPackFillProjectionDefaults(TRecord& rRecord, uint32_t uiStoredSize)
{
    rRecord.m_Base.m_uiObjectSize = uiStoredSize;
    rRecord.m_Base.m_iParentIndex = -1;
    rRecord.m_Base.m_uiMask = 1023;
    rRecord.m_Base.m_uiBaseFlags = 0x40080381u;
    rRecord.m_Base.m_uiExtFlags = 0x1Fu;
    rRecord.m_iAnimatorChannel = -1;
    for (int i = 0; i < 4; ++i)
    {
        rRecord.m_afLocalMatrix[i * 5] = 1.0f;
        rRecord.m_afLodDistances[i] = -1.0f;
    }
    rRecord.m_fHorizFov = 90.0f;
    rRecord.m_fVertFov = 90.0f;
    rRecord.m_fNear = 0.01f;
    rRecord.m_fFar = 1000.0f;
    rRecord.m_iLodIndex = -1;
}

// A new projector record: fields of view 90, near 0.01, far 1000, channel -1,
// the identity placement, render-node parameters -1 and 0, fog and atmosphere off.
OvDefProjectorHeaderRecord OvPackDefaultProjectorRecord();

// iDataBlock: the writer's data block of the projector's mesh resource, -1 none.
OvPackHeader OvPackProjectorHeader(const std::string& name, const OvDefProjectorHeaderRecord& record,
                                   int32_t iDataBlock = -1);
