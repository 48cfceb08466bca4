/*
 * Turns the stored chunk headers of imported particle systems into definition nodes, in two
 * stages. Record functions, registered by class record at start-up, check a header's bytes in the
 * image and fill the header object when there is one to fill. CreateDefNode later builds the node
 * from that object: BuildDefinition does the steps shared by the four classes, then the class
 * fields are copied across. The header must therefore be filled before CreateDefNode runs, and a
 * particle's material can be found only while its image is the file manager's current one.
 */
#include "fx/imported/OvMdlParticleChunks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvNodeBase.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvMdlParticleManager.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"

namespace
{
// Extension flag every member definition of an imported system gains.
constexpr uint32_t kMemberExtFlag = 0x10000000u;

// Indexed like the ramp slots and m_aRamps, so the order must follow the stored slots; the texts
// appear just in error messages.
const char* const kRampNames[OV_MDL_RAMP_COUNT] = {"colour ramp", "opacity ramp", "height ramp", "width ramp",
                                                   "rotation ramp"};

// Shared by the three classes that need no more than a sized record and the attribute-chunk check.
// TRecord fixes the expected size and THeader supplies the member that stores the record. The
// chunks are looked at after the record itself was accepted.
template <class TRecord, class THeader>
bool ReadMemberRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                      OvImageCheck& rCheck, const char* pcWhat)
{
    if (!OvReadSizedChunkRecord(pObject, block, uiOffset, rCheck, pcWhat, uint32_t(sizeof(TRecord)),
                                &THeader::ReadStoredSettings))
        return false;
    return OvMdlCheckAttributeChunks(block, uiOffset, rCheck);
}

// The template is wrapped in plain functions of one signature so that their addresses can be
// registered below.
bool ReadSystemRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                      OvImageCheck& rCheck)
{
    return ReadMemberRecord<OvDefMdlParticleSystemNodeHeaderRecord, OvDefMdlParticleSystemNodeHeader>(
        pObject, block, uiOffset, rCheck, "particle-system chunk");
}

bool ReadEmitterRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                       OvImageCheck& rCheck)
{
    return ReadMemberRecord<OvDefMdlEmitterHeaderRecord, OvDefMdlEmitterHeader>(pObject, block, uiOffset, rCheck,
                                                                               "particle-emitter chunk");
}

bool ReadFieldRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                     OvImageCheck& rCheck)
{
    return ReadMemberRecord<OvDefMdlParticleFieldHeaderRecord, OvDefMdlParticleFieldHeader>(
        pObject, block, uiOffset, rCheck, "particle-field chunk");
}

// Does its own reading because ramps and a name block follow the record. Without a particle header
// as pObject it runs the same checks and stores nothing.
bool ReadParticleRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                        OvImageCheck& rCheck)
{
    // The chunk's own stated size is tested first, since a shorter chunk could still have enough
    // block behind it for ReadRecord to succeed on bytes that are not its own. A longer chunk is
    // accepted.
    const uint32_t uiSize = block.ReadWord(uiOffset + offsetof(OvChunkHeaderRecord, m_uiObjectSize));
    if (uiSize < OV_MDL_PARTICLE_HEADER_SIZE)
        return rCheck.Fail("particle chunk at %u is %u bytes, shorter than %u", uiOffset, uiSize,
                           OV_MDL_PARTICLE_HEADER_SIZE);
    OvDefMdlParticleHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("particle chunk at %u runs past its block", uiOffset);
    if (!OvMdlCheckAttributeChunks(block, uiOffset, rCheck))
        return false;
    // Gives null for a null object as well as for one of another class; both mean check without
    // copying.
    auto* pHeader = dynamic_cast<OvDefMdlParticleHeader*>(pObject);
    for (uint32_t i = 0; i < OV_MDL_RAMP_COUNT; ++i)
    {
        // A fresh ramp on each pass, so a null slot clears what the header held at that index
        // instead of leaving an older ramp there.
        OvMdlRamp ramp;
        bool bPresent = false;
        char acWhat[64];
        std::snprintf(acWhat, sizeof(acWhat), "particle chunk at %u: %s", uiOffset, kRampNames[i]);
        // Slots are 8 bytes apart: for i = 2, the height ramp, the slot is 16 bytes past the
        // first.
        if (!OvMdlReadRamp(block, uiOffset + OV_MDL_RAMP_SLOT_OFFSET + i * 8, acWhat, rCheck,
                           pHeader ? &ramp : nullptr, &bPresent))
            return false;
        if (pHeader)
        {
            pHeader->m_aRamps[i] = std::move(ramp);
            pHeader->m_abHasRamp[i] = bPresent;
        }
    }
    std::vector<std::string> names;
    // The number of texts comes from the record read above; a null block passes and leaves the
    // list empty, whatever that number is.
    if (!OvMdlReadNameBlock(block, uiOffset + OV_MDL_NAME_BLOCK_SLOT_OFFSET, record.m_uiNameCount, rCheck,
                            pHeader ? &names : nullptr))
        return false;
    if (pHeader)
    {
        // Stored last, so the record and names change only when the whole chunk has passed.
        pHeader->m_Record = record;
        pHeader->m_KeptNames = std::move(names);
    }
    return true;
}

// The variable exists for its initialiser: the comma expression makes the four calls in order
// during static initialisation and then yields true. The class records are defined in another
// source file, whose initialisation order relative to this one is not fixed; just their addresses
// are passed here.
const bool g_bMdlRecordsRegistered =
    (OvRegisterImageRecordFunction(&OvDefMdlParticleSystemNodeHeader::s_Rtti, &ReadSystemRecord),
     OvRegisterImageRecordFunction(&OvDefMdlEmitterHeader::s_Rtti, &ReadEmitterRecord),
     OvRegisterImageRecordFunction(&OvDefMdlParticleHeader::s_Rtti, &ReadParticleRecord),
     OvRegisterImageRecordFunction(&OvDefMdlParticleFieldHeader::s_Rtti, &ReadFieldRecord), true);

void Copy3(float (&rOut)[3], const float* pfIn)
{
    std::copy(pfIn, pfIn + 3, rOut);
}

void CopyBoxes(float (&rOut)[4][3], const float (&aafIn)[4][4])
{
    // Stored rows are four floats wide and the definition's are three, so the fourth float of each
    // row is dropped.
    for (int i = 0; i < 4; ++i)
        Copy3(rOut[i], aafIn[i]);
}

// The definition made by the header of the image's chunk-header list at iIndex,
// while that image is being loaded; null outside the list.
OvDefNode* LoadingImageDefinition(int32_t iIndex)
{
    // Depends on the file manager's current image, so building a header outside a load finds no
    // material.
    OvFileManager* pFiles = OvFileManager::Get();
    const OvDefFileNode* pImage = pFiles ? pFiles->m_pCurrentImage : nullptr;
    // The sign is tested before the cast, so -1 is refused as such and not compared as 0xFFFFFFFF.
    if (!pImage || iIndex < 0 || uint32_t(iIndex) >= pImage->GetChunkHeaderCount())
        return nullptr;
    const OvChunkHeaderBase* pHeader = pImage->GetChunkHeader(uint32_t(iIndex));
    // Yields the link as it stands now: a header whose definition is not linked yet gives null.
    return pHeader ? pHeader->m_pDefNode : nullptr;
}
}  // namespace

// --- Shared steps ---------------------------------------------------------------------------------

void OvMdlParticleHeaderBase::InitMdlHeader(const OV_RTTI& headerRecord, const OV_RTTI& defRecord, uint32_t uiSize)
{
    // Takes the ids from the class records, which must be constructed before a header is. The size
    // is that of the stored layout, not the sizeof of the C++ class, which also holds vectors and
    // strings.
    m_cClassId = headerRecord.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = uiSize;
    m_cDefClassId = defRecord.GetClassId();
}

void OvMdlParticleHeaderBase::BuildDefinition(OvDefTransformNode* pDef, bool bReplaceFlags,
                                              const OvMdlTransformRecord& transform)
{
    pDef->CreateRuntimeData();
    // A stored FromFile or list-state bit would lie about where the definition
    // stands: those stay the definition's own.
    if (bReplaceFlags)
        CopyFlagsKeepingLifeState(pDef);
    else
    {
        // These ORed base flags are in force during NameListAndBind and are overwritten after it;
        // the extension flags set next are not written again here.
        pDef->m_uiBaseFlags |= m_uiBaseFlags & ~Bnf_FromFile;
        pDef->m_uiExtFlags |= (m_uiExtFlags & ~Bnf_LifeStateExt) | kMemberExtFlag;
    }
    NameListAndBind(pDef, OvMdlParticleManager::Get());
    // Puts back the stored base flags after binding, with the FromFile bit taken from the
    // definition. If the definition has that bit and the stored word lacks it, the result is the
    // stored word plus FromFile.
    pDef->m_uiBaseFlags = (m_uiBaseFlags & ~Bnf_FromFile) | (pDef->m_uiBaseFlags & Bnf_FromFile);
    // The transform is written after binding, so the stored values win over anything the bound
    // chunks set in these fields.
    pDef->m_uiOvDefTransformFlags = transform.m_uiTransformFlags;
    pDef->m_iAnimatorControlChannelIndex = transform.m_iAnimatorChannel;
    std::memcpy(pDef->m_LocalToWorld.m, transform.m_afLocalMatrix, sizeof(transform.m_afLocalMatrix));
}

// --- The four headers -----------------------------------------------------------------------------

OvDefMdlParticleSystemNodeHeader::OvDefMdlParticleSystemNodeHeader()
{
    InitMdlHeader(s_Rtti, OvDefMdlParticleSystemNode::s_Rtti, OV_MDL_SYSTEM_HEADER_SIZE);
}

OvDefNode* OvDefMdlParticleSystemNodeHeader::CreateDefNode()
{
    auto* pDef = new OvDefMdlParticleSystemNode;
    // Passing true replaces the flags, so a system does not gain kMemberExtFlag here as the other
    // three classes do.
    BuildDefinition(pDef, true, m_Record.m_Transform);
    return pDef;
}

OvDefMdlEmitterHeader::OvDefMdlEmitterHeader()
{
    InitMdlHeader(s_Rtti, OvDefMdlEmitterNode::s_Rtti, OV_MDL_EMITTER_HEADER_SIZE);
}

OvDefNode* OvDefMdlEmitterHeader::CreateDefNode()
{
    auto* pDef = new OvDefMdlEmitterNode;
    // Must come before the field copies: it creates the runtime data and binds the chunks, and the
    // stored fields then have the last word.
    BuildDefinition(pDef, false, m_Record.m_Transform);
    const OvDefMdlEmitterHeaderRecord& r = m_Record;
    Copy3(pDef->m_afDirection, r.m_afDirection);
    Copy3(pDef->m_afSecond, r.m_afSecond);
    CopyBoxes(pDef->m_aafBoxes, r.m_aafBoxes);
    pDef->m_uiKind = r.m_uiKind;
    pDef->m_uiVolumeShape = r.m_uiVolumeShape;
    pDef->m_fRate = r.m_fRate;
    pDef->m_fSpeedMin = r.m_fSpeedMin;
    pDef->m_fSpeedMax = r.m_fSpeedMax;
    pDef->m_fSpread = r.m_fSpread;
    pDef->m_fAroundAxisSpeed = r.m_fAroundAxisSpeed;
    pDef->m_fKept300 = r.m_fKept300;
    pDef->m_fAwayFromCentreSpeed = r.m_fAwayFromCentreSpeed;
    pDef->m_fAlongAxisSpeed = r.m_fAlongAxisSpeed;
    pDef->m_fAwayFromAxisSpeed = r.m_fAwayFromAxisSpeed;
    pDef->m_fRandomSpeed = r.m_fRandomSpeed;
    pDef->m_fDirectionalSpeed = r.m_fDirectionalSpeed;
    pDef->m_fKept324 = r.m_fKept324;
    pDef->m_fKept328 = r.m_fKept328;
    pDef->m_fUScrollRate = r.m_fUScrollRate;
    pDef->m_fVScrollRate = r.m_fVScrollRate;
    pDef->m_uiKept340 = r.m_uiKept340;
    pDef->m_uiFlags = r.m_uiFlags;
    // Comes last because it works from the attribute chunks, which BuildDefinition has to bind
    // first.
    pDef->ReadParticleChunks();
    return pDef;
}

OvDefMdlParticleHeader::OvDefMdlParticleHeader()
{
    InitMdlHeader(s_Rtti, OvDefMdlParticleNode::s_Rtti, OV_MDL_PARTICLE_HEADER_SIZE);
}

OvDefNode* OvDefMdlParticleHeader::CreateDefNode()
{
    auto* pDef = new OvDefMdlParticleNode;
    BuildDefinition(pDef, false, m_Record.m_Transform);
    const OvDefMdlParticleHeaderRecord& r = m_Record;
    std::copy(r.m_afColour, r.m_afColour + 4, pDef->m_afColour);
    pDef->m_fLifetimeMin = r.m_fLifetimeMin;
    pDef->m_fLifetimeMax = r.m_fLifetimeMax;
    // Limits what a stored record can ask for: with the limit of 500, a stored 2000 becomes 500
    // and 120 stays 120.
    pDef->m_uiMaxParticles = std::min(r.m_uiMaxParticles, OV_MDL_MAX_PARTICLES);
    pDef->m_uiColourTableRow = r.m_uiColourTableRow;
    pDef->m_fBaseRotation = r.m_fBaseRotation;
    pDef->m_fWidth = r.m_fWidth;
    pDef->m_fHeight = r.m_fHeight;
    pDef->m_uiParticleFlags = r.m_uiParticleFlags;
    pDef->m_uiOrientationMode = r.m_uiOrientationMode;
    pDef->m_uiKept228 = r.m_uiKept228;
    pDef->m_uiNameCount = r.m_uiNameCount;
    pDef->m_fRotationMin = r.m_fRotationMin;
    pDef->m_fRotationMax = r.m_fRotationMax;
    pDef->m_fSpinMin = r.m_fSpinMin;
    pDef->m_fSpinMax = r.m_fSpinMax;
    pDef->m_fScaleMin = r.m_fScaleMin;
    pDef->m_fScaleMax = r.m_fScaleMax;
    for (uint32_t i = 0; i < OV_MDL_RAMP_COUNT; ++i)
    {
        // Copied, not moved, so the header keeps its ramps and can build another definition. The
        // flag beside each ramp tells a null slot from a ramp with no keys.
        pDef->m_aRamps[i] = m_aRamps[i];
        pDef->m_abHasRamp[i] = m_abHasRamp[i];
    }
    pDef->m_KeptNames = m_KeptNames;
    // The stored index stays as it is, so building the header again finds the
    // same material; a definition never takes itself.
    OvDefNode* pMaterial = LoadingImageDefinition(r.m_iMaterialIndex);
    pDef->SetMaterial(pMaterial == pDef ? nullptr : pMaterial);
    return pDef;
}

OvDefMdlParticleFieldHeader::OvDefMdlParticleFieldHeader()
{
    InitMdlHeader(s_Rtti, OvDefMdlParticleFieldNode::s_Rtti, OV_MDL_FIELD_HEADER_SIZE);
}

OvDefNode* OvDefMdlParticleFieldHeader::CreateDefNode()
{
    auto* pDef = new OvDefMdlParticleFieldNode;
    // Same order as for the emitter: shared steps, then the stored fields, then the particle
    // chunks.
    BuildDefinition(pDef, false, m_Record.m_Transform);
    const OvDefMdlParticleFieldHeaderRecord& r = m_Record;
    pDef->m_uiKind = r.m_uiKind;
    pDef->m_fMagnitude = r.m_fMagnitude;
    pDef->m_fAttenuation = r.m_fAttenuation;
    pDef->m_fMaxDistance = r.m_fMaxDistance;
    pDef->m_uiFieldFlags = r.m_uiFieldFlags;
    Copy3(pDef->m_afDirection, r.m_afDirection);
    CopyBoxes(pDef->m_aafBoxes, r.m_aafBoxes);
    pDef->ReadParticleChunks();
    return pDef;
}
