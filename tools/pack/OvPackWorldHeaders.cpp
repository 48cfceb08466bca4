#include "tools/pack/OvPackWorldHeaders.h"

namespace
{
template <class Record>
OvPackHeader MakeHeader(OvClassId cClassId, OvClassId cDefClassId, const std::string& name,
                        const Record& record)
{
    OvPackHeader header;
    header.m_cClassId = cClassId;
    header.m_cDefClassId = cDefClassId;
    header.m_Name = name;
    header.m_uiMask = record.m_Base.m_uiMask;
    header.m_Extra = OvPackRecordTail(record);
    return header;
}
}  // namespace

OvPackHeader OvPackSceneHeader(const std::string& name, const OvDefSceneHeaderRecord& record)
{
    return MakeHeader(OvMakeClassId("OSDH"), OvMakeClassId("OSDN"), name, record);
}

OvPackHeader OvPackDefCameraHeader(const std::string& name, const OvDefCameraHeaderRecord& record)
{
    return MakeHeader(OvMakeClassId("OCEH"), OvMakeClassId("OCEN"), name, record);
}

OvPackHeader OvPackSgCameraHeader(const std::string& name, const OvSgCameraHeaderRecord& record)
{
    return MakeHeader(OvMakeClassId("OCIH"), OvMakeClassId("OCIN"), name, record);
}
