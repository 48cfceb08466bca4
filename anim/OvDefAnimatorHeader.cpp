/*
 * Turns stored rig chunks into animator definitions in two stages. While an image is read, the
 * registered record function checks the chunk, copies its arrays into a local rig and moves that
 * into the header. Later CreateDefNode builds a definition from the header's own copies, so it
 * does not go back to the image block. The instance chunk header only fills in its class words.
 */
#include "anim/OvDefAnimatorHeader.h"

#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefAnimatorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefAnimatorHeader", &OvChunkHeaderBase::s_Rtti,
                                    OvMakeClassId("OVAD"), 0, OV_DEF_ANIMATOR_HEADER_STORED_SIZE,
                                    &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimatorHeader>);
OV_RTTI OvSgAnimatorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvSgAnimatorHeader", &OvChunkHeaderBase::s_Rtti,
                                   OvMakeClassId("OVAI"), 0, OV_CHUNK_HEADER_STORED_SIZE,
                                   &OvAnimationManager::s_pInstance, &OvNewObject<OvSgAnimatorHeader>);

namespace
{
// Reads and checks the rig's arrays; fills rRig.
bool ReadRig(const OvImageBlockView& block, uint32_t uiOffset, const OvDefAnimatorHeaderRecord& record,
             OvImageCheck& rCheck, OvAnimatorRig& rRig)
{
    const uint32_t uiChannels = record.m_uiChannelCount;
    // Links and names cover channels and extras together, bind matrices cover channels only. The
    // sum is 64 bits wide so that neither it nor the byte sizes below can wrap: 0xFFFFFFFF
    // channels plus 1 extra gives 0x100000000, not 0.
    const uint64_t uiAll = uint64_t(uiChannels) + record.m_uiExtraCount;
    uint32_t uiBind = 0, uiLinks = 0, uiNames = 0;
    bool bNull = false;
    // The offset passed is that of the reference field inside the chunk; the block turns it into
    // the offset of the data. 64 is the byte size of one stored matrix, as in the copy loop below.
    // A null reference is accepted only when the array is empty.
    if (!block.ResolveRange(uiOffset + offsetof(OvDefAnimatorHeaderRecord, m_pBindMatrices), uint64_t(uiChannels) * 64,
                            &uiBind, &bNull) ||
        (bNull && uiChannels != 0))
        return rCheck.Fail("rig chunk at %u: its %u bind matrices do not lie inside the image", uiOffset, uiChannels);
    if (!block.ResolveRange(uiOffset + offsetof(OvDefAnimatorHeaderRecord, m_pLinks), uiAll * sizeof(OvAnimatorLink),
                            &uiLinks, &bNull) ||
        (bNull && uiAll != 0))
        return rCheck.Fail("rig chunk at %u: its links do not lie inside the image", uiOffset);
    if (!block.ResolveRange(uiOffset + offsetof(OvDefAnimatorHeaderRecord, m_pNames), uiAll * 8, &uiNames, &bNull) ||
        (bNull && uiAll != 0))
        return rCheck.Fail("rig chunk at %u: its names do not lie inside the image", uiOffset);

    // Filling starts only after all three ranges have resolved, so the loops below can read by
    // index.
    rRig.m_uiChannelCount = uiChannels;
    rRig.m_uiExtraCount = record.m_uiExtraCount;
    rRig.m_uiGroupCount = record.m_uiGroupCount;
    rRig.m_BindMatrices.assign(uiChannels, OvMatrix44::Identity);
    for (uint32_t j = 0; j < uiChannels; ++j)
        std::memcpy(rRig.m_BindMatrices[j].m, block.At(uiBind + 64 * j), 64);
    rRig.m_Links.assign(size_t(uiAll), OvAnimatorLink{0, -1});
    rRig.m_Names.assign(size_t(uiAll), std::string());
    rRig.m_HasName.assign(size_t(uiAll), 0);
    for (uint32_t j = 0; j < uiAll; ++j)
    {
        // Extras follow the channels in one run: with 3 channels and 2 extras, indexes 3 and 4 are
        // the extras.
        block.ReadRecord(uiLinks + j * uint32_t(sizeof(OvAnimatorLink)), rRig.m_Links[j]);
        const char* pcName = nullptr;
        // Names are 8-byte references, each resolved on its own. One that resolves to null is not
        // a failure: the entry stays empty with its flag at 0, which keeps a missing name apart
        // from an empty one.
        if (!block.ResolveText(uiNames + 8 * j, &pcName))
            return rCheck.Fail("rig chunk at %u: the name of channel %u does not lie inside the image", uiOffset, j);
        if (pcName)
        {
            rRig.m_Names[j] = pcName;
            rRig.m_HasName[j] = 1;
        }
        // A parent must come before its child: the model matrices are built in order.
        const int32_t iParent = rRig.m_Links[j].m_iParent;
        // Only channels are held to this order, extras are not. Channel 3 may name -1, 0, 1 or 2;
        // naming 3, 7 or -2 refuses the image.
        if (j < uiChannels && iParent != -1 && !(iParent >= 0 && uint32_t(iParent) < j))
            return rCheck.Fail("rig chunk at %u: channel %u (\"%s\") names parent %d, which does not come before it",
                               uiOffset, j, pcName ? pcName : "NoName", iParent);
    }
    return true;
}

// The rig is built in a local and handed over only after every check has passed, so a refused
// chunk leaves the header's settings as they were.
bool ReadAnimatorHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck)
{
    OvDefAnimatorHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("rig chunk at %u runs past its block", uiOffset);
    OvAnimatorRig rig;
    if (!ReadRig(block, uiOffset, record, rCheck, rig))
        return false;
    // An object of another type still has its chunk checked, but receives nothing.
    if (auto* pHeader = dynamic_cast<OvDefAnimatorHeader*>(pObject))
        pHeader->ReadStoredSettings(record, std::move(rig));
    return true;
}

// Registration happens as a side effect of initializing this constant; the comma operator drops
// the call's result and yields true.
const bool g_bAnimatorHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefAnimatorHeader::s_Rtti, &ReadAnimatorHeaderRecord), true);
}  // namespace

OvDefAnimatorHeader::OvDefAnimatorHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_ANIMATOR_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefAnimatorNode::s_Rtti.GetClassId();
}

OvDefAnimatorHeader::~OvDefAnimatorHeader() = default;

void OvDefAnimatorHeader::ReadStoredSettings(const OvDefAnimatorHeaderRecord& record, OvAnimatorRig rig)
{
    m_iControlChannel = record.m_iControlChannel;
    m_uiTransformFlags = record.m_uiTransformFlags;
    std::memcpy(m_LocalToWorld.m, record.m_afLocalMatrix, sizeof(record.m_afLocalMatrix));
    // The rig came in by value, so its arrays change hands here without another copy.
    m_Rig = std::move(rig);
}

OvDefNode* OvDefAnimatorHeader::CreateDefNode()
{
    auto* pDef = new OvDefAnimatorNode;
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvAnimationManager::Get());
    // The stored settings and the rig are written last, so they replace whatever the calls above
    // left in these fields.
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iControlChannel;
    // SetRig copies from the rig, so the header keeps its own and can build a further definition.
    pDef->SetRig(m_Rig);
    return pDef;
}

OvSgAnimatorHeader::OvSgAnimatorHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiObjectSize = OV_CHUNK_HEADER_STORED_SIZE;
    m_cDefClassId = OvSgAnimatorNode::s_Rtti.GetClassId();
}
