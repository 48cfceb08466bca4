/*
 * Builds a default audio chunk record and wraps a record into a header description, with two
 * options that make the stated object size disagree with the stored bytes.
 */
#include "tools/pack/OvPackAudioHeaders.h"

#include "tools/pack/OvPackWorldHeaders.h"

OvDefAudioHeaderRecord OvPackDefaultAudioHeaderRecord()
{
    OvDefAudioHeaderRecord record{};
    record.m_Base.m_uiObjectSize = OV_DEF_AUDIO_HEADER_STORED_SIZE;
    record.m_Base.m_iParentIndex = -1;
    record.m_Base.m_uiMask = 1023;
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    record.m_uiTransformFlags = 1;
    record.m_iAnimatorChannel = -1;
    for (int i = 0; i < 4; ++i)
        record.m_afLocalMatrix[i * 5] = 1.0f;
    return record;
}

OvPackHeader OvPackAudioHeader(const std::string& name, const OvDefAudioHeaderRecord& record,
                               std::vector<OvPackAttribute> attributes, int iCutBytes, bool bBadSize)
{
    OvPackHeader header =
        OvPackRecordHeaderWithFlags(OvMakeClassId("OAUH"), OvMakeClassId("OAUD"), name, record);
    header.m_Attributes = std::move(attributes);
    // Drops bytes from the record's end but still states the full size: a cut of 4 leaves the
    // header claiming 4 bytes more than it has. Zero, negative and overlong cuts change nothing.
    if (iCutBytes > 0 && size_t(iCutBytes) <= header.m_Extra.size())
    {
        header.m_Extra.resize(header.m_Extra.size() - size_t(iCutBytes));
        header.m_bSetObjectSize = true;
        header.m_uiObjectSize = OV_DEF_AUDIO_HEADER_STORED_SIZE;
    }
    // Comes after the cut, so this size wins when both options are used.
    if (bBadSize)
    {
        header.m_bSetObjectSize = true;
        header.m_uiObjectSize = 0x7FFFFFF0u;
    }
    return header;
}
