#pragma once
// OvDefAudioHeader ('OAUH'): the chunk header from which an audio definition in a
// loaded image is built. Its stored record is OvDefAudioHeaderRecord; the image
// loader checks it against its block before the header takes its values.
// CreateDefNode makes an ordinary OvDefAudioNode on the main thread: flags, name
// and tag from the header, appended to the audio manager's list, the attribute
// chunks bound by name (and registered for animated chunks), then InheretTransform
// from bit 0 of the transform flags, the placement and the channel. It loads no
// sound and calls neither OnLoaded nor OnAttributesChanged.
//
// Ownership: the header belongs to its image and keeps a plain link to the
// definition made from it. Thread: main thread. Errors: a record that runs past its
// block refuses the image with a message naming the file and offset.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvMatrix44.h"

struct OvDefAudioHeaderRecord;

class OvDefAudioHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefAudioHeader();
    OvDefAudioHeader* CreateNew() override { return new OvDefAudioHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvDefNode* CreateDefNode() override;

    // The fields of a stored record (the base's words are read by the loader).
    void ReadStoredSettings(const OvDefAudioHeaderRecord& record);

    uint32_t m_uiTransformFlags = 1;
    OvMatrix44 m_LocalToWorld;
    int32_t m_iAnimatorChannel = -1;
};
