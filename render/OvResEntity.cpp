/*
 * Keeps a mesh as a tree of sections, each with a chain of packets that draw index ranges, along
 * with its vertex streams and a chain of coarser levels. The image reader checks a stored mesh
 * completely before it fills any object from it. CreateRuntimeData then goes through Prepare,
 * which for every level ties packets to the materials of the image being loaded, lists the
 * sections that have packets and prepares the GPU data. Sections only point at packets and
 * palettes; the resource's stores own them. Drawing and uploading are handed to the render back
 * end.
 */
#include "render/OvResEntity.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "render/OvRenderBackEnd.h"
#include "core/OvChunkHeaderBase.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"

// No creation function is given, unlike the record of OvResEntity below, so this class serves as a
// base and is not made through its record.
OV_RTTI OvResEntityBase::s_Rtti(OV_CLASS_KIND_NODE, "OvResEntityBase", &OvNodeBase::s_Rtti, OV_DEFAULT_CLASS_ID, 0,
                                OV_RES_ENTITY_BASE_STORED_SIZE, &OvEntityManager::s_pInstance, nullptr);
OV_RTTI OvResEntity::s_Rtti(OV_CLASS_KIND_NODE, "OvResEntity", &OvResEntityBase::s_Rtti, OvMakeClassId("OVER"), 0,
                            OV_RES_ENTITY_STORED_SIZE, &OvEntityManager::s_pInstance, &OvNewObject<OvResEntity>);

// --- Plain records ---------------------------------------------------------------------

OvEntitySection OvEntitySection::MakeInitial()
{
    OvEntitySection section;
    // Minimum above maximum marks a box that holds nothing: the first point merged by min and max
    // replaces both corners. A zeroed box would wrongly keep the origin inside.
    section.m_LocalMin = OvVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    section.m_LocalMax = OvVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    return section;
}

OvEntityBox OvEntityBox::MakeEmpty()
{
    OvEntityBox box;
    box.m_LocalMin = box.m_WorldMin = OvVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    box.m_LocalMax = box.m_WorldMax = OvVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    return box;
}

// --- OvResEntityBase -------------------------------------------------------------------

OvResEntityBase::OvResEntityBase() = default;

OvResEntityBase::~OvResEntityBase()
{
    // Packets hold counted references on their materials, and destroying the store would not give
    // them back, so each link is cleared first.
    for (OvEntityPacket& rPacket : m_PacketStore)
        SetPacketMaterial(rPacket, nullptr);
    OvNodeBase::Release(m_pNextLod);
    m_pNextLod = nullptr;
}

// The result is that of Prepare, so 0 means that the GPU data of some level could not be prepared.
int OvResEntityBase::CreateRuntimeData()
{
    OvNodeBase::CreateRuntimeData();
    return Prepare();
}

void OvResEntityBase::SetNextLod(OvResEntityBase* pNext)
{
    // A level already above this one would close the chain into a loop.
    for (OvResEntityBase* p = pNext; p; p = p->m_pNextLod)
    {
        if (p == this)
            return;
    }
    OvSetCountedLink(m_pNextLod, pNext);
}

int OvResEntityBase::Prepare()
{
    // The build request is raised only for a mesh that is neither marked as run-time nor as
    // stored; otherwise the bit stays as it was.
    if (!(m_uiResourceFlags & OV_RES_ENTITY_RUNTIME) && !(m_uiResourceWord & OV_RES_WORD_STORED))
        m_uiResourceWord |= OV_RES_WORD_BUILD_GPU;
    // Materials are resolved and leaves listed before the GPU step, so that step sees finished
    // packets. The loop below keeps the same order.
    BuildLeaves();
    if (!PrepareGpuData())
        return 0;
    OvResEntityBase* pPrevious = this;
    for (OvResEntityBase* pLevel = m_pNextLod; pLevel; pLevel = pLevel->m_pNextLod)
    {
        // Levels are renumbered from this one on, whatever numbers they were stored with: a head
        // at 0 gives 1, 2, 3 down the chain.
        pLevel->m_iLodLevel = pPrevious->m_iLodLevel + 1;
        // The definition is handed down before BuildLeaves, which takes the name for its messages
        // from it.
        pLevel->SetDefinition(GetDefinition());
        pLevel->m_uiWord100 = m_uiWord100;
        // Only the build bit is taken from the head level; the other bits of the level's word are
        // its own and survive.
        pLevel->m_uiResourceWord =
            (pLevel->m_uiResourceWord & ~OV_RES_WORD_BUILD_GPU) | (m_uiResourceWord & OV_RES_WORD_BUILD_GPU);
        pLevel->BuildLeaves();
        // A failure ends the walk at once. Levels already prepared stay so, and the coarser ones
        // are not touched.
        if (!pLevel->PrepareGpuData())
            return 0;
        pPrevious = pLevel;
    }
    return 1;
}

// Replacing the vector invalidates pointers to the old sections. Packets of the old sections
// remain in the store until the resource is destroyed.
void OvResEntityBase::SetSections(std::vector<OvEntitySection> sections)
{
    m_Sections = std::move(sections);
    RebuildLeafList();
}

// Sections and other packets keep the returned address, so the store must not move its elements
// when it grows. A plain vector of packets would leave those links dangling.
OvEntityPacket* OvResEntityBase::NewPacket()
{
    m_PacketStore.emplace_back();
    return &m_PacketStore.back();
}

// The bytes are copied, so the caller's buffer may go away afterwards. Empty input gives null and
// not an empty palette, and the result lives no longer than this resource.
const uint8_t* OvResEntityBase::NewPalette(const uint8_t* pBytes, uint32_t uiLength)
{
    if (!pBytes || uiLength == 0)
        return nullptr;
    m_PaletteStore.emplace_back(pBytes, pBytes + uiLength);
    return m_PaletteStore.back().data();
}

// Every change of a packet's material has to go through here: writing the pointer directly would
// upset the count that the destructor later gives back.
void OvResEntityBase::SetPacketMaterial(OvEntityPacket& rPacket, OvNodeBase* pMaterial)
{
    OvSetCountedLink(rPacket.m_pMaterial, pMaterial);
}

// Appends to the end of the section's chain, so packets keep the order in which they were added.
// Kind, first index and count are stored in 16 bits and must not exceed 65535.
OvEntityPacket* OvResEntityBase::AddPacket(uint32_t uiSection, OvNodeBase* pMaterial, uint32_t uiKind,
                                           uint32_t uiFirstIndex, uint32_t uiPrimitiveCount)
{
    OvEntitySection* pSection = GetSection(uiSection);
    // An unknown section is turned down before a packet is taken from the store, so nothing is
    // left behind unlinked.
    if (!pSection)
        return nullptr;
    OvEntityPacket* pPacket = NewPacket();
    pPacket->m_uiPrimitiveKind = uint16_t(uiKind);
    pPacket->m_uiFirstIndex = uint16_t(uiFirstIndex);
    pPacket->m_uiPrimitiveCount = uint16_t(uiPrimitiveCount);
    SetPacketMaterial(*pPacket, pMaterial);
    // Walking the address of each link lets an empty chain and a filled one end the same way: the
    // null link found is the one to fill.
    OvEntityPacket** ppLink = &pSection->m_pFirstPacket;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNext;
    *ppLink = pPacket;
    // The first packet turns a section into a leaf, so the list has to be made again.
    RebuildLeafList();
    return pPacket;
}

namespace
{
// Carried through the untyped user pointer of ForEachPacket. The image is null outside a load, and
// the name serves the messages only.
struct ResolveContext
{
    const OvDefFileNode* m_pImage;
    const char* m_pcEntity;
};

// Points the packet at the definition made by the image's chunk header of its
// stored index. The index comes from the data: it is bounded by the image's
// header count before any header is looked at.
void ResolveSectionMaterialRef(OvEntitySection& rSection, OvEntityPacket& rPacket, void* pUser)
{
    const auto& context = *static_cast<const ResolveContext*>(pUser);
    // This only reports. The packet's material is still resolved below, since the kind has no part
    // in that.
    if (rPacket.m_uiPrimitiveKind > 5)
        std::printf("OvResEntity: a packet has primitive kind %u, which names no drawing mode; it is not drawn (%s)\n",
                    unsigned(rPacket.m_uiPrimitiveKind), context.m_pcEntity);
    // Indices name headers of the image being loaded; outside a load (runtime data
    // made again later) there is nothing to resolve against and the packets keep
    // what they hold.
    if (rPacket.m_iImageMaterial < 0 || !context.m_pImage)
        return;
    // The old material is dropped before the lookup, so the failing paths below leave the packet
    // with none instead of a stale one.
    OvResEntityBase::SetPacketMaterial(rPacket, nullptr);
    const uint32_t uiIndex = uint32_t(rPacket.m_iImageMaterial);
    const OvChunkHeaderBase* pHeader = nullptr;
    if (uiIndex < context.m_pImage->GetChunkHeaderCount())
        pHeader = context.m_pImage->GetChunkHeader(uiIndex);
    if (!pHeader)
    {
        std::printf("OvResEntity: material %u names no chunk header of the image; the packet has no material (%s)\n",
                    uiIndex, context.m_pcEntity);
        return;
    }
    // A header of another kind would tie the packet to an unrelated definition
    // (the entity's own, making a reference cycle).
    if (!OvGetEntityMaterialAccess().IsMaterial(pHeader->m_pDefNode))
    {
        std::printf("OvResEntity: chunk header %u made no material; the packet has no material (%s)\n", uiIndex,
                    context.m_pcEntity);
        return;
    }
    // The packet takes its own counted reference, so the definition outlives the header's use of
    // it.
    OvResEntityBase::SetPacketMaterial(rPacket, pHeader->m_pDefNode);
}

void ReleaseSectionMaterialRef(OvEntitySection& rSection, OvEntityPacket& rPacket, void* pUser)
{
    OvResEntityBase::SetPacketMaterial(rPacket, nullptr);
}
}  // namespace

int OvResEntityBase::BuildLeaves()
{
    // Only meshes read from an image carry header indices. One built in code got its materials
    // through AddPacket and must keep them.
    if (!m_Sections.empty() && IsLoadedInPlace())
    {
        const OvFileManager* pFiles = OvFileManager::Get();
        OvNodeBase* pDef = GetDefinition();
        // The file manager or its current image may be missing, which the callback takes as
        // nothing to resolve. The definition's name is preferred because it identifies the entity
        // in the log.
        ResolveContext context{pFiles ? pFiles->m_pCurrentImage : nullptr,
                               pDef ? pDef->GetNameOrDefault() : GetNameOrDefault()};
        ForEachPacket(&ResolveSectionMaterialRef, &context);
    }
    // The walk used these bits for parent indices; they are wiped while the special-sort bit that
    // it found stays for later use.
    for (OvEntitySection& rSection : m_Sections)
        rSection.m_uiScratch &= ~OV_SECTION_SCRATCH_PARENT_MASK;
    RebuildLeafList();
    return 1;
}

void OvResEntityBase::DeleteRuntimeData()
{
    // Coarser levels are torn down first, each passing the call on to its own next level. The
    // links themselves stay, so the chain can be prepared again.
    if (m_pNextLod)
        m_pNextLod->DeleteRuntimeData();
    // Undoes what BuildLeaves resolved, under the same condition; materials given in code stay
    // with their packets until the destructor.
    if (!m_Sections.empty() && IsLoadedInPlace())
        ForEachPacket(&ReleaseSectionMaterialRef, nullptr);
    m_Leaves.clear();
    OvResNode::DeleteRuntimeData();
}

// Gives the indices, in ascending order, of the sections that have at least one packet. If section
// 0 only groups 1 and 2, which both have packets, the list is 1, 2. Entries are 16 bits wide, so
// section indices must stay below 65536.
void OvResEntityBase::RebuildLeafList()
{
    m_Leaves.clear();
    for (uint32_t i = 0; i < m_Sections.size(); ++i)
    {
        if (m_Sections[i].m_pFirstPacket)
            m_Leaves.push_back(uint16_t(i));
    }
}

// Walks the tree from section 0 and leaves two things in each visited section's scratch word: its
// parent's index and whether it needs special sorting. Sections that cannot be reached from 0 get
// no callback.
void OvResEntityBase::ForEachPacket(PacketCallback pfnCallback, void* pUser)
{
    // The scratch words are cleared even when there is no callback, so marks from an earlier walk
    // never mix with this one.
    for (OvEntitySection& rSection : m_Sections)
        rSection.m_uiScratch = 0;
    if (m_Sections.empty() || !pfnCallback)
        return;
    const int32_t iCount = int32_t(m_Sections.size());
    // Links are checked when an image is read; a tree built in code is still
    // walked at most once per section.
    std::vector<uint8_t> visited(m_Sections.size(), 0);
    std::vector<int32_t> stack{0};
    while (!stack.empty())
    {
        const int32_t i = stack.back();
        stack.pop_back();
        if (i < 0 || i >= iCount || visited[i])
            continue;
        visited[i] = 1;
        OvEntitySection& rSection = m_Sections[i];
        // The root reads 0 here, the same as a child of section 0, so the value alone does not
        // tell the two apart.
        const uint32_t uiParent = rSection.m_uiScratch & OV_SECTION_SCRATCH_PARENT_MASK;
        // A sibling shares this section's parent, while a child gets this section as its parent.
        // The sibling is pushed first, so the child is popped first. With 0 having child 1, and 1
        // having sibling 2 and child 3, the visit runs 0, 1, 3, 2; section 3 gets parent 1 and
        // section 2 gets parent 0.
        if (rSection.m_iNextSibling >= 0 && rSection.m_iNextSibling < iCount)
        {
            uint32_t& rSibling = m_Sections[rSection.m_iNextSibling].m_uiScratch;
            rSibling = (rSibling & ~OV_SECTION_SCRATCH_PARENT_MASK) | uiParent;
            stack.push_back(rSection.m_iNextSibling);
        }
        if (rSection.m_iFirstChild >= 0 && rSection.m_iFirstChild < iCount)
        {
            uint32_t& rChild = m_Sections[rSection.m_iFirstChild].m_uiScratch;
            rChild = (rChild & ~OV_SECTION_SCRATCH_PARENT_MASK) | uint32_t(i);
            stack.push_back(rSection.m_iFirstChild);
        }
        for (OvEntityPacket* pPacket = rSection.m_pFirstPacket; pPacket; pPacket = pPacket->m_pNext)
        {
            // The callback runs before the sort test because it may set or clear the material:
            // resolving makes the new material count, and releasing leaves nothing to test.
            pfnCallback(rSection, *pPacket, pUser);
            // One packet with sort bits marks its whole section, and later packets without any do
            // not take the mark away.
            if ((pPacket->m_pMaterial && OvGetEntityMaterialAccess().GetSortBits(pPacket->m_pMaterial) != 0) ||
                (rSection.m_uiScratch & OV_SECTION_SCRATCH_SPECIAL_SORT))
                rSection.m_uiScratch |= OV_SECTION_SCRATCH_SPECIAL_SORT;
        }
    }
}

// --- OvResEntity ----------------------------------------------------------------------

OvResEntity::OvResEntity() = default;

OvResEntity::~OvResEntity()
{
    // Only a mesh that got buffers goes to the back end, so one that was never uploaded can be
    // destroyed without needing it.
    if (m_uiVertexBuffer != 0 || m_uiIndexBuffer != 0)
        OvGetRenderBackEnd()->ReleaseEntityGeometry(this);
}

void OvResEntity::Draw(OvEntitySection* pSection, OvDisplayListEntry* pEntry)
{
    OvGetRenderBackEnd()->DrawEntitySection(this, pSection, pEntry);
}

void OvResEntity::DrawWithMaterialOverride(OvEntitySection* pSection, OvDisplayListEntry* pEntry,
                                           OvNodeBase* pMaterial)
{
    OvGetRenderBackEnd()->DrawEntitySectionWithMaterial(this, pSection, pEntry, pMaterial);
}

void OvResEntity::UploadGeometry()
{
    // The count goes up before the call and does not depend on how the upload turns out.
    ++m_uiUploadCount;
    OvGetRenderBackEnd()->UploadEntityGeometry(this);
}

// Grows the given box instead of starting afresh, so several meshes can be merged into one. Start
// from OvEntityBox::MakeEmpty to get a tight result. A mesh without positions leaves the box
// alone.
void OvResEntity::ComputeBounds(OvEntityBox& rBox) const
{
    if (m_aStreams[OV_STREAMS_POSITION].empty())
        return;
    const std::vector<uint8_t>& positions = m_aStreams[OV_STREAMS_POSITION][0];
    // The lower of the stated count and the complete 16-byte entries is used: 4 vertices over 40
    // bytes of data reads only 2.
    const size_t uiVertices = std::min<size_t>(m_uiVertexCount, positions.size() / 16);
    OvVector3 minimum = rBox.m_LocalMin;
    OvVector3 maximum = rBox.m_LocalMax;
    for (size_t v = 0; v < uiVertices; ++v)
    {
        float af[3];
        // Copying the bytes avoids reading floats through a pointer whose alignment the byte
        // vector does not promise.
        std::memcpy(af, positions.data() + v * 16, sizeof(af));
        minimum = OvVector3(std::min(minimum.x, af[0]), std::min(minimum.y, af[1]), std::min(minimum.z, af[2]));
        maximum = OvVector3(std::max(maximum.x, af[0]), std::max(maximum.y, af[1]), std::max(maximum.z, af[2]));
    }
    // No transform is applied here, so the world box is a copy of the local one until the owner
    // moves it.
    rBox.m_LocalMin = rBox.m_WorldMin = minimum;
    rBox.m_LocalMax = rBox.m_WorldMax = maximum;
}

// Takes over counts, bounds and a deep copy of the streams; sections, packets, stride, unit map
// and GPU buffers stay as they are. The source must be another object, since the lists are cleared
// before they are read.
void OvResEntity::CopyVertexDataFrom(const OvResEntity& source)
{
    m_uiVertexCount = source.m_uiVertexCount;
    m_uiIndexCount = source.m_uiIndexCount;
    m_Bounds = source.m_Bounds;
    for (uint32_t uiList = 0; uiList < OV_STREAM_LIST_COUNT; ++uiList)
    {
        m_aStreams[uiList].clear();
        for (const std::vector<uint8_t>& stream : source.m_aStreams[uiList])
        {
            std::vector<uint8_t> copy(stream.size(), 0);
            // Colour arrays start all 255 before the copy, as the engine fills them.
            if (uiList == OV_STREAMS_COLOUR)
                std::fill(copy.begin(), copy.end(), uint8_t(255));
            std::copy(stream.begin(), stream.end(), copy.begin());
            m_aStreams[uiList].push_back(std::move(copy));
        }
    }
}

// --- Image reading ----------------------------------------------------------------------

// Checks and reads the mesh resource of an entity data block: the chain of
// levels of detail, each level's sections (counts, sibling and child links within
// the count and without cycles), packets (chains inside the block, without
// cycles, index ranges within the level's indices), palettes and streams. With
// an object the checked block is read into it and the further levels it makes.
class OvEntityImageReader
{
public:
    static bool Run(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                    OvImageCheck& rCheck)
    {
        std::vector<uint32_t> levels;
        uint32_t uiAt = uiOffset;
        // Levels at separate places in the block cannot outnumber the records that fit in it, so
        // this bounds the chain even when its records overlap.
        const uint32_t uiMaxLevels = block.GetSize() / OV_RES_ENTITY_STORED_SIZE + 1;
        for (;;)
        {
            // Returning to an offset already walked means a loop. Without this test a level naming
            // itself as its next one would never end.
            if (std::find(levels.begin(), levels.end(), uiAt) != levels.end() || levels.size() >= uiMaxLevels)
                return rCheck.Fail("mesh resource: its level-of-detail chain goes round in a loop");
            OvResEntityRecord record{};
            if (!block.ReadRecord(uiAt, record))
                return rCheck.Fail("mesh resource level %zu at %u: its %u-byte record runs past the block's %u bytes",
                                   levels.size(), uiAt, OV_RES_ENTITY_STORED_SIZE, block.GetSize());
            if (!CheckLevel(block, uiAt, record, uint32_t(levels.size()), rCheck))
                return false;
            levels.push_back(uiAt);
            uint32_t uiNext = 0;
            // A null slot ends the chain normally, one pointing outside fails the block, and
            // otherwise the next round checks the level it names.
            const OvSlotState eState =
                block.ResolveSlot(uiAt + uint32_t(offsetof(OvResEntityBaseRecord, m_pNextLod)), &uiNext);
            if (eState == OvSlotState::Null)
                break;
            if (eState == OvSlotState::Outside)
                return rCheck.Fail("mesh resource level %zu at %u: its next level points outside the block",
                                   levels.size() - 1, uiAt);
            uiAt = uiNext;
        }

        auto* pFirst = dynamic_cast<OvResEntity*>(pObject);
        // Without a mesh object the call is a check alone. No object is filled until the whole
        // chain has passed, so a bad third level cannot leave the first two half built.
        if (!pFirst)
            return true;
        OvResEntity* pPrevious = nullptr;
        for (uint32_t uiLevel : levels)
        {
            // The first level fills the caller's object, while each further one gets an object of
            // its own that is linked behind the level before it.
            OvResEntity* pResource = pPrevious ? new OvResEntity : pFirst;
            // Every level lies in the image, as the first does.
            pResource->m_uiBaseFlags |= Bnf_FromFile;
            ReadLevel(block, uiLevel, *pResource);
            if (pPrevious)
                pPrevious->SetNextLod(pResource);
            pPrevious = pResource;
        }
        return true;
    }

private:
    static bool CheckLevel(const OvImageBlockView& block, uint32_t uiAt, const OvResEntityRecord& record,
                           uint32_t uiLevel, OvImageCheck& rCheck)
    {
        const int32_t iCount = record.m_Base.m_iSectionCount;
        if (iCount < 0)
            return rCheck.Fail("mesh resource level %u: section count %d is negative", uiLevel, iCount);
        uint32_t uiSections = 0;
        bool bNull = false;
        // The size is multiplied in 64 bits, so a huge count cannot wrap round to a small range
        // that would pass. A null pointer is accepted only together with a count of 0.
        if (!block.ResolveRange(uiAt + uint32_t(offsetof(OvResEntityBaseRecord, m_pSections)),
                                uint64_t(iCount) * sizeof(OvEntitySectionRecord), &uiSections, &bNull) ||
            (bNull && iCount != 0))
            return rCheck.Fail("mesh resource level %u: its %d sections do not lie inside the block", uiLevel, iCount);

        // Links stay within the count, and the tree from section 0 reaches no
        // section twice.
        std::vector<uint8_t> reached(size_t(iCount), 0);
        std::vector<int32_t> stack;
        // Section 0 is the root, so a mesh without sections has nothing to walk.
        if (iCount > 0)
            stack.push_back(0);
        while (!stack.empty())
        {
            const int32_t i = stack.back();
            stack.pop_back();
            // Two parents naming the same child fail here as well, even with no true loop, because
            // the drawing walk expects a tree. The index is in range, as links are tested before
            // they are pushed.
            if (reached[i])
                return rCheck.Fail("mesh resource level %u: section %d is reached twice; the section links go round "
                                   "in a loop",
                                   uiLevel, i);
            reached[i] = 1;
            OvEntitySectionRecord section{};
            block.ReadRecord(uiSections + uint32_t(i) * sizeof(OvEntitySectionRecord), section);
            for (int32_t iLink : {int32_t(section.m_iNextSibling), int32_t(section.m_iFirstChild)})
            {
                // Here -1 means no link; anything lower, or at or past the count, is refused
                // before it can index a section.
                if (iLink < -1 || iLink >= iCount)
                    return rCheck.Fail("mesh resource level %u: section %d links to section %d beyond the %d sections",
                                       uiLevel, i, iLink, iCount);
                if (iLink >= 0)
                    stack.push_back(iLink);
            }
        }
        // ReadLevel reads every section, reachable or not, so this pass covers all of them: links
        // of those the walk missed, then palettes and packets.
        for (int32_t i = 0; i < iCount; ++i)
        {
            const uint32_t uiSection = uiSections + uint32_t(i) * sizeof(OvEntitySectionRecord);
            OvEntitySectionRecord section{};
            block.ReadRecord(uiSection, section);
            if (!reached[i] && (section.m_iNextSibling < -1 || section.m_iNextSibling >= iCount ||
                                section.m_iFirstChild < -1 || section.m_iFirstChild >= iCount))
                return rCheck.Fail("mesh resource level %u: section %d links beyond the %d sections", uiLevel, i,
                                   iCount);
            uint32_t uiPalette = 0;
            if (!block.ResolveRange(uiSection + uint32_t(offsetof(OvEntitySectionRecord, m_pPalette)),
                                    section.m_uiPaletteLength, &uiPalette, &bNull) ||
                (bNull && section.m_uiPaletteLength != 0))
                return rCheck.Fail("mesh resource level %u: section %d: its %u palette bytes do not lie inside the block",
                                   uiLevel, i, unsigned(section.m_uiPaletteLength));
            if (!CheckPackets(block, uiSection, record, uiLevel, i, rCheck))
                return false;
        }
        // A stream list is an array of 8-byte slots, each pointing at one stream, so both the
        // array and the data behind every slot have to lie inside the block.
        for (uint32_t uiList = 0; uiList < OV_STREAM_LIST_COUNT; ++uiList)
        {
            const uint32_t uiStreams = record.m_auiStreamCounts[uiList];
            uint32_t uiArray = 0;
            if (!block.ResolveRange(uiAt + uint32_t(offsetof(OvResEntityRecord, m_apStreamLists)) + 8 * uiList,
                                    uint64_t(uiStreams) * 8, &uiArray, &bNull) ||
                (bNull && uiStreams != 0))
                return rCheck.Fail("mesh resource level %u: the %u streams of list %u do not lie inside the block",
                                   uiLevel, uiStreams, uiList);
            const uint64_t uiBytes = StreamBytes(record, uiList);
            for (uint32_t s = 0; s < uiStreams; ++s)
            {
                uint32_t uiData = 0;
                if (!block.ResolveRange(uiArray + 8 * s, uiBytes, &uiData, &bNull) || (bNull && uiBytes != 0))
                    return rCheck.Fail("mesh resource level %u: stream %u of list %u: its %llu bytes do not lie "
                                       "inside the block",
                                       uiLevel, s, uiList, static_cast<unsigned long long>(uiBytes));
            }
        }
        return true;
    }

    static uint64_t StreamBytes(const OvResEntityRecord& record, uint32_t uiList)
    {
        // The index list is sized by the index count and the others by the vertex count. Widening
        // to 64 bits first keeps a large count from wrapping; 4 vertices of 16 bytes give 64.
        const uint64_t uiElements = uiList == OV_STREAMS_INDEX ? record.m_uiIndexCount : record.m_uiVertexCount;
        return uiElements * kOvStreamElementSize[uiList];
    }

    static bool CheckPackets(const OvImageBlockView& block, uint32_t uiSection, const OvResEntityRecord& record,
                             uint32_t uiLevel, int32_t iSection, OvImageCheck& rCheck)
    {
        const uint32_t uiMaxPackets = block.GetSize() / sizeof(OvEntityPacketRecord) + 1;
        // The walk follows slots, not packets: first the section's own slot, then the next slot
        // inside each packet. An empty chain is therefore just a null first slot.
        uint32_t uiSlot = uiSection + uint32_t(offsetof(OvEntitySectionRecord, m_pFirstPacket));
        for (uint32_t n = 0;; ++n)
        {
            uint32_t uiPacket = 0;
            bool bNull = false;
            if (!block.ResolveRange(uiSlot, sizeof(OvEntityPacketRecord), &uiPacket, &bNull))
                return rCheck.Fail("mesh resource level %u: section %d: packet %u does not lie inside the block",
                                   uiLevel, iSection, n);
            if (bNull)
                return true;
            // More packets than records fit in the block can only come from a chain that revisits
            // some of them.
            if (n >= uiMaxPackets)
                return rCheck.Fail("mesh resource level %u: section %d: its packets go round in a loop", uiLevel,
                                   iSection);
            OvEntityPacketRecord packet{};
            block.ReadRecord(uiPacket, packet);
            // The end is exclusive and summed in 64 bits. First index 6 with 6 indices ends at 12,
            // which passes for a mesh of 12 indices and fails for one of 11.
            const uint64_t uiEnd =
                uint64_t(packet.m_uiFirstIndex) + PrimitiveIndexCount(packet.m_uiPrimitiveKind, packet.m_uiPrimitiveCount);
            if (uiEnd > record.m_uiIndexCount)
                return rCheck.Fail("mesh resource level %u: section %d: packet %u draws indices up to %llu of %u",
                                   uiLevel, iSection, n, static_cast<unsigned long long>(uiEnd),
                                   record.m_uiIndexCount);
            uiSlot = uiPacket + uint32_t(offsetof(OvEntityPacketRecord, m_pNext));
        }
    }

    // Takes the first three floats. The resource's bounds are stored four floats apart, hence the
    // offsets 0, 4, 8 and 12 in ReadLevel.
    static OvVector3 Vector(const float* pf) { return OvVector3(pf[0], pf[1], pf[2]); }

    // Must run only after CheckLevel has passed for the same offset: counts and most range results
    // are used here without another test.
    static void ReadLevel(const OvImageBlockView& block, uint32_t uiAt, OvResEntity& rResource)
    {
        OvResEntityRecord record{};
        block.ReadRecord(uiAt, record);
        const OvResEntityBaseRecord& base = record.m_Base;
        rResource.m_uiWord104 = base.m_uiWord104;
        rResource.m_uiResourceWord = base.m_uiResourceWord;
        rResource.m_Bounds.m_LocalMin = Vector(&base.m_afBounds[0]);
        rResource.m_Bounds.m_LocalMax = Vector(&base.m_afBounds[4]);
        rResource.m_Bounds.m_WorldMin = Vector(&base.m_afBounds[8]);
        rResource.m_Bounds.m_WorldMax = Vector(&base.m_afBounds[12]);
        rResource.m_uiResourceFlags = base.m_uiResourceFlags;
        rResource.m_iLodLevel = base.m_iLodLevel;
        rResource.m_iFirstMorphChannel = base.m_iFirstMorphChannel;
        rResource.m_uiMorphChannelCount = base.m_uiMorphChannelCount;
        rResource.m_uiBoxIndex = base.m_uiBoxIndex;

        uint32_t uiSections = 0;
        bool bNull = false;
        const int32_t iCount = base.m_iSectionCount;
        block.ResolveRange(uiAt + uint32_t(offsetof(OvResEntityBaseRecord, m_pSections)),
                           uint64_t(iCount) * sizeof(OvEntitySectionRecord), &uiSections, &bNull);
        // The sections are collected aside and handed over in one move, packets already chained,
        // so the leaf list built by SetSections is complete.
        std::vector<OvEntitySection> sections;
        sections.reserve(size_t(iCount));
        for (int32_t i = 0; i < iCount; ++i)
        {
            const uint32_t uiSection = uiSections + uint32_t(i) * sizeof(OvEntitySectionRecord);
            OvEntitySectionRecord stored{};
            block.ReadRecord(uiSection, stored);
            OvEntitySection section;
            section.m_LocalMin = Vector(stored.m_afLocalMin);
            section.m_LocalMax = Vector(stored.m_afLocalMax);
            section.m_fWord32 = stored.m_fWord32;
            section.m_uiWord36 = stored.m_uiWord36;
            section.m_uiFlags = stored.m_uiFlags;
            std::memcpy(section.m_aReserved44, stored.m_aReserved44, sizeof(section.m_aReserved44));
            section.m_uiSubmitFlags = stored.m_uiSubmitFlags;
            section.m_uiBoxIndex = stored.m_uiBoxIndex;
            section.m_iNextSibling = stored.m_iNextSibling;
            section.m_iFirstChild = stored.m_iFirstChild;
            section.m_uiPaletteLength = stored.m_uiPaletteLength;
            section.m_auiPvsNumber[0] = stored.m_auiPvsNumber[0];
            section.m_auiPvsNumber[1] = stored.m_auiPvsNumber[1];
            section.m_uiCullClass = stored.m_uiCullClass;
            section.m_uiScratch = stored.m_uiScratch;
            uint32_t uiPalette = 0;
            if (block.ResolveRange(uiSection + uint32_t(offsetof(OvEntitySectionRecord, m_pPalette)),
                                   stored.m_uiPaletteLength, &uiPalette, &bNull) &&
                !bNull)
                section.m_pPalette = rResource.NewPalette(block.At(uiPalette), stored.m_uiPaletteLength);

            // The link starts inside the local section and then moves into the stored packets. The
            // section is copied into the vector only after the loop, when its first link is
            // already set.
            OvEntityPacket** ppLink = &section.m_pFirstPacket;
            uint32_t uiSlot = uiSection + uint32_t(offsetof(OvEntitySectionRecord, m_pFirstPacket));
            uint32_t uiPacket = 0;
            while (block.ResolveRange(uiSlot, sizeof(OvEntityPacketRecord), &uiPacket, &bNull) && !bNull)
            {
                OvEntityPacketRecord packet{};
                block.ReadRecord(uiPacket, packet);
                OvEntityPacket* pPacket = rResource.NewPacket();
                pPacket->m_uiPrimitiveKind = packet.m_uiPrimitiveKind;
                pPacket->m_uiWord2 = packet.m_uiWord2;
                pPacket->m_uiFirstVertex = packet.m_uiFirstVertex;
                pPacket->m_uiVertexSpan = packet.m_uiVertexSpan;
                pPacket->m_uiFirstIndex = packet.m_uiFirstIndex;
                pPacket->m_uiPrimitiveCount = packet.m_uiPrimitiveCount;
                pPacket->m_uiMaterialSlot = packet.m_uiMaterialSlot;
                pPacket->m_uiWord14 = packet.m_uiWord14;
                pPacket->m_uiWord16 = packet.m_uiWord16;
                // Any negative index becomes -1, meaning that no header is named. The material
                // itself stays unset until BuildLeaves looks the index up.
                pPacket->m_iImageMaterial = packet.m_iMaterial < 0 ? -1 : packet.m_iMaterial;
                *ppLink = pPacket;
                ppLink = &pPacket->m_pNext;
                uiSlot = uiPacket + uint32_t(offsetof(OvEntityPacketRecord, m_pNext));
            }
            sections.push_back(section);
        }
        rResource.SetSections(std::move(sections));

        rResource.m_uiVertexCount = record.m_uiVertexCount;
        rResource.m_uiIndexCount = record.m_uiIndexCount;
        rResource.m_uiVertexStride = record.m_uiVertexStride;
        std::memcpy(rResource.m_aucUnitMap, record.m_aucUnitMap, sizeof(rResource.m_aucUnitMap));
        for (uint32_t uiList = 0; uiList < OV_STREAM_LIST_COUNT; ++uiList)
        {
            rResource.m_aStreams[uiList].clear();
            const uint32_t uiStreams = record.m_auiStreamCounts[uiList];
            uint32_t uiArray = 0;
            if (!block.ResolveRange(uiAt + uint32_t(offsetof(OvResEntityRecord, m_apStreamLists)) + 8 * uiList,
                                    uint64_t(uiStreams) * 8, &uiArray, &bNull) ||
                bNull)
                continue;
            const uint64_t uiBytes = StreamBytes(record, uiList);
            for (uint32_t s = 0; s < uiStreams; ++s)
            {
                uint32_t uiData = 0;
                // One vector is added for every slot, even for streams of 0 bytes, so the stream
                // numbers match those of the image.
                std::vector<uint8_t> bytes(size_t(uiBytes), 0);
                if (block.ResolveRange(uiArray + 8 * s, uiBytes, &uiData, &bNull) && !bNull)
                    std::memcpy(bytes.data(), block.At(uiData), size_t(uiBytes));
                rResource.m_aStreams[uiList].push_back(std::move(bytes));
            }
        }
    }
};

namespace
{
// Registers the reader during static initialisation, so that stored records of this class are
// checked and read through Run.
const bool g_bResEntityRegistered =
    (OvRegisterImageRecordFunction(&OvResEntity::s_Rtti, &OvEntityImageReader::Run), true);
}  // namespace
