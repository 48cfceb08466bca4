/*
 * Builds the stored records of area and cube map chunks and wraps them into header descriptions. A
 * caller takes a default record, changes the fields it needs and passes it to the matching header
 * function, which goes through OvPackRecordHeaderWithFlags. Portal records made from corners
 * travel beside the area record as raw bytes. Nothing is kept between calls.
 */
#include "tools/pack/OvPackAreaHeaders.h"

#include <cstddef>

#include "tools/pack/OvPackRenderHeaders.h"
#include "tools/pack/OvPackWorldHeaders.h"

namespace
{
// Base values shared by both default records; fields not set here, the object size among them,
// stay zero.
OvChunkHeaderRecord NewBase()
{
    OvChunkHeaderRecord base{};
    base.m_iParentIndex = -1;
    base.m_uiMask = 1023;
    base.m_uiBaseFlags = 0x40080381u;
    base.m_uiExtFlags = 0x1Fu;
    return base;
}
}  // namespace

OvDefAreaHeaderRecord OvPackDefaultAreaHeaderRecord()
{
    OvDefAreaHeaderRecord r{};
    r.m_Base = NewBase();
    // The boxes start inside out, minimum above maximum, so the first point merged by min and max
    // replaces both ends.
    for (int i = 0; i < 3; ++i)
    {
        r.m_afBoundsA[i] = r.m_afBoundsMin[i] = 1000000.0f;
        r.m_afBoundsB[i] = r.m_afBoundsMax[i] = -1000000.0f;
    }
    OvPackDefaultLodAndScatter(r);
    r.m_fFogNear = -1.0f;
    r.m_fFogFar = -1.0f;
    return r;
}

OvPackHeader OvPackAreaHeader(const std::string& name, const OvDefAreaHeaderRecord& record,
                              const std::vector<OvAreaPortalRecord>& portals)
{
    OvPackHeader header = OvPackRecordHeaderWithFlags(OvMakeClassId("OVAH"), OvMakeClassId("ODAN"), name, record);
    if (!portals.empty())
    {
        const char* pcBytes = reinterpret_cast<const char*>(portals.data());
        // The string is built with an explicit length because the records may contain zero bytes,
        // which would otherwise end it early.
        header.m_ExtraTexts.emplace_back(uint32_t(offsetof(OvDefAreaHeaderRecord, m_pPortals)),
                                         std::string(pcBytes, portals.size() * sizeof(OvAreaPortalRecord)));
    }
    return header;
}

OvAreaPortalRecord OvPackMakePortal(const float (&afCorners)[4][3])
{
    OvAreaPortalRecord portal{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            portal.m_afCorners[c][k] = afCorners[c][k];
    return portal;
}

OvDefCubeEnvHeaderRecord OvPackDefaultCubeEnvHeaderRecord()
{
    OvDefCubeEnvHeaderRecord r{};
    r.m_Base = NewBase();
    // Steps of 5 reach the diagonal of a 4x4 matrix held as 16 floats: 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i)
        r.m_afLocalMatrix[i * 5] = 1.0f;
    r.m_iAnimatorChannel = -1;
    r.m_afCameraValues[0] = 90.0f;
    r.m_afCameraValues[1] = 90.0f;
    r.m_afCameraValues[2] = 0.01f;
    r.m_afCameraValues[3] = 1000.0f;
    OvPackDefaultLodAndScatter(r);
    r.m_afFog[0] = -1.0f;
    r.m_afFog[1] = -1.0f;
    return r;
}

OvPackHeader OvPackCubeEnvHeader(const std::string& name, const OvDefCubeEnvHeaderRecord& record)
{
    return OvPackRecordHeaderWithFlags(OvMakeClassId("OCVH"), OvMakeClassId("OCVD"), name, record);
}
