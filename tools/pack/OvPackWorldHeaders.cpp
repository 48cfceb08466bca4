/*
 * Each builder pairs a chunk's class with its definition's class and hands the record to
 * OvPackRecordHeader, which takes the mask from the base but not its flags.
 */
#include "tools/pack/OvPackWorldHeaders.h"

OvPackHeader OvPackSceneHeader(const std::string& name, const OvDefSceneHeaderRecord& record)
{
    return OvPackRecordHeader(OvMakeClassId("OSDH"), OvMakeClassId("OSDN"), name, record);
}

OvPackHeader OvPackDefCameraHeader(const std::string& name, const OvDefCameraHeaderRecord& record)
{
    return OvPackRecordHeader(OvMakeClassId("OCEH"), OvMakeClassId("OCEN"), name, record);
}

OvPackHeader OvPackSgCameraHeader(const std::string& name, const OvSgCameraHeaderRecord& record)
{
    return OvPackRecordHeader(OvMakeClassId("OCIH"), OvMakeClassId("OCIN"), name, record);
}
