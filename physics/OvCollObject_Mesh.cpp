/*
 * Checks a stored collision mesh inside its image block, points the mesh object at the arrays in
 * place, and then ties each triangle to its mesh and its material. ReadImageRecord comes first and
 * leaves the owner links null; Init or InitWithImage then fills them, and only after that do the
 * triangle accessors work, since they reach the vertices through the owner. SetArrays is the other
 * way in, for arrays handed over directly, and goes through the same CheckArrays. m_Materials runs
 * parallel to the triangle array and holds one counted reference for each triangle that has a
 * material.
 */
#include "physics/OvCollObject_Mesh.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvDefNode.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "physics/OvCollisionCache.h"

OV_RTTI OvCollObject_Mesh::s_Rtti(OV_CLASS_KIND_NODE, "OvCollObject_Mesh", &OvNodeBase::s_Rtti, OvMakeClassId("OCMN"), 0,
                                  OV_COLL_OBJECT_MESH_STORED_SIZE, nullptr, &OvNewObject<OvCollObject_Mesh>);

// --- Triangle accessors -------------------------------------------------------------------

const OvVector3* OvCollMeshTriangle::GetVertex0() const
{
    // This points straight at the stored 16-byte vertex, so the fourth component seen through it
    // is the unused word; GetVertex builds a copy without it.
    return reinterpret_cast<const OvVector3*>(m_pOwner->GetVertices() + m_auiVertex[0]);
}

OvVector3 OvCollMeshTriangle::GetVertex(uint32_t i) const
{
    const OvCollMeshVertex& v = m_pOwner->GetVertices()[m_auiVertex[i]];
    return OvVector3(v.x, v.y, v.z);
}

OvVector3 OvCollMeshTriangle::GetEdge1() const
{
    return GetVertex(1) - GetVertex(0);
}

OvVector3 OvCollMeshTriangle::GetEdge2() const
{
    return GetVertex(2) - GetVertex(0);
}

void OvCollMeshTriangle::GetCentroid(OvVector3& rOut) const
{
    const OvVector3 sum = GetVertex(0) + GetVertex(1) + GetVertex(2);
    rOut.x = sum.x * 0.33333334f;
    rOut.y = sum.y * 0.33333334f;
    rOut.z = sum.z * 0.33333334f;
}

void OvCollMeshTriangle::GetBounds(OvCollisionBounds& rOut) const
{
    rOut.SetEmpty();
    for (uint32_t i = 0; i < 3; ++i)
        rOut.GrowFirst(GetVertex(i));
    rOut.CopyFirstToSecond();
}

// --- Checks -------------------------------------------------------------------------------

bool OvCollObject_Mesh::CheckArrays(const OvCollMeshVertex* pVertices, uint32_t uiVertexCount,
                                    const OvCollMeshTriangle* pTriangles, uint32_t uiTriangleCount,
                                    const OvCollMeshNode* pNodes, uint32_t uiNodeCount, std::string& rMessage,
                                    const void** ppBadWord)
{
    char acText[256];
    // Copies the text into rMessage, so acText may go out of scope. A null pWord means that no
    // single stored word is to blame.
    auto fail = [&](const void* pWord, const char* pcText) {
        rMessage = pcText;
        if (ppBadWord)
            *ppBadWord = pWord;
        return false;
    };
    for (uint32_t i = 0; i < uiTriangleCount; ++i)
    {
        const OvCollMeshTriangle& t = pTriangles[i];
        // A triangle must know its own position, so that code holding only the record can index
        // arrays kept per triangle, such as m_Materials.
        if (t.m_uiOwnIndex != i)
        {
            std::snprintf(acText, sizeof(acText), "triangle %u holds own index %u", i, t.m_uiOwnIndex);
            return fail(&t.m_uiOwnIndex, acText);
        }
        for (uint32_t k = 0; k < 3; ++k)
        {
            // With a vertex count of 0 every index fails here, so triangles cannot pass without
            // vertices.
            if (t.m_auiVertex[k] >= uiVertexCount)
            {
                std::snprintf(acText, sizeof(acText), "triangle %u names vertex %u of %u", i, t.m_auiVertex[k],
                              uiVertexCount);
                return fail(&t.m_auiVertex[k], acText);
            }
        }
    }
    // A mesh without triangles needs no tree, so a node count of 0 is valid for it.
    if (uiTriangleCount == 0)
        return true;
    if (uiNodeCount == 0 || !pNodes)
        return fail(nullptr, "triangles without a tree");
    for (uint32_t i = 0; i < uiNodeCount; ++i)
    {
        const OvCollMeshNode& n = pNodes[i];
        const int32_t aiChild[2] = {n.m_iChildA, n.m_iChildB};
        for (uint32_t k = 0; k < 2; ++k)
        {
            // -1 is the only negative value allowed. With 5 nodes, -1 and 0 to 4 pass, while -2
            // and 5 are refused.
            if (aiChild[k] != -1 && (aiChild[k] < 0 || uint32_t(aiChild[k]) >= uiNodeCount))
            {
                std::snprintf(acText, sizeof(acText), "node %u names child %d of %u", i, aiChild[k], uiNodeCount);
                return fail(k == 0 ? &n.m_iChildA : &n.m_iChildB, acText);
            }
        }
        if (n.m_iTriangle != -1 && (n.m_iTriangle < 0 || uint32_t(n.m_iTriangle) >= uiTriangleCount))
        {
            std::snprintf(acText, sizeof(acText), "node %u names triangle %d of %u", i, n.m_iTriangle,
                          uiTriangleCount);
            return fail(&n.m_iTriangle, acText);
        }
    }
    // Every node reached from the root at most once: no cycle and no shared child,
    // so the walk's stack never holds more than the node count.
    std::vector<uint8_t> seen(uiNodeCount, 0);
    // The walk starts at node 0, which exists because a node count of 0 was refused above. The
    // loop before has checked every child index, so each popped value can index seen and pNodes
    // directly. Nodes that the root does not lead to are not an error.
    std::vector<int32_t> stack{0};
    while (!stack.empty())
    {
        const int32_t iNode = stack.back();
        stack.pop_back();
        // If node 0 names node 1 as both children, 1 is pushed twice: the first pop marks it and
        // the second ends here. A child pointing back to node 0 is caught in the same way.
        if (seen[uint32_t(iNode)])
        {
            std::snprintf(acText, sizeof(acText), "node %d is reached twice from the root", iNode);
            return fail(&pNodes[iNode], acText);
        }
        seen[uint32_t(iNode)] = 1;
        const OvCollMeshNode& n = pNodes[iNode];
        // A triangle index makes the node a leaf, and its child indices are not followed.
        if (n.m_iTriangle != -1)
            continue;
        // B is pushed before A so that A is popped, and therefore visited, first.
        if (n.m_iChildB != -1)
            stack.push_back(n.m_iChildB);
        if (n.m_iChildA != -1)
            stack.push_back(n.m_iChildA);
    }
    return true;
}

bool OvCollObject_Mesh::SetArrays(OvCollMeshVertex* pVertices, uint32_t uiVertexCount, OvCollMeshTriangle* pTriangles,
                                  uint32_t uiTriangleCount, OvCollMeshNode* pNodes, uint32_t uiNodeCount)
{
    std::string message;
    // The check runs before any member changes, so a refused set leaves the mesh with its former
    // arrays and materials.
    if (!CheckArrays(pVertices, uiVertexCount, pTriangles, uiTriangleCount, pNodes, uiNodeCount, message, nullptr))
    {
        std::printf("Collision mesh %s refused: %s\n", m_pcName ? m_pcName : "NoName", message.c_str());
        return false;
    }
    // The held materials belong to the old triangles by index and would be paired with the wrong
    // ones. The new arrays are adopted, not copied, and their owner links are not written here:
    // InitWithImage must run before the accessors are used.
    ReleaseMaterials();
    m_pVertices = pVertices;
    m_uiVertexCount = uiVertexCount;
    m_pTriangles = pTriangles;
    m_uiTriangleCount = uiTriangleCount;
    m_pNodes = pNodes;
    m_uiNodeCount = uiNodeCount;
    return true;
}

bool OvCollObject_Mesh::ReadImageRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                        OvImageCheck& rCheck)
{
    OvCollObject_MeshRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("collision mesh at %u: its %u-byte record runs past the block's %u bytes", uiOffset,
                           OV_COLL_OBJECT_MESH_STORED_SIZE, block.GetSize());
    const char* pcName = nullptr;
    // The name serves only the error messages, so failing to resolve it does not refuse the mesh.
    block.ResolveText(uiOffset + uint32_t(offsetof(OvNodeBaseRecord, m_pcName)), &pcName);
    const char* pcMesh = pcName ? pcName : "NoName";

    struct Array
    {
        const char* pcWhat;
        uint32_t uiSlot;
        uint32_t uiCount;
        uint32_t uiSize;
        uint32_t uiTarget;
        bool bNull;
    };
    Array aArrays[3] = {
        {"nodes", uint32_t(offsetof(OvCollObject_MeshRecord, m_pNodes)), record.m_uiNodeCount, 48, 0, true},
        {"vertices", uint32_t(offsetof(OvCollObject_MeshRecord, m_pVertices)), record.m_uiVertexCount, 16, 0, true},
        {"triangles", uint32_t(offsetof(OvCollObject_MeshRecord, m_pTriangles)), record.m_uiTriangleCount, 48, 0,
         true},
    };
    for (Array& a : aArrays)
    {
        // The product is taken in 64 bits because the count comes from the file: 89478486 records
        // of 48 bytes are 4294967328 bytes, which would wrap to 32 in 32 bits and pass as a tiny
        // range.
        if (!block.ResolveRange(uiOffset + a.uiSlot, uint64_t(a.uiCount) * a.uiSize, &a.uiTarget, &a.bNull))
            return rCheck.Fail("collision mesh \"%s\": its %u %s (slot at %u) do not lie inside the block", pcMesh,
                               a.uiCount, a.pcWhat, uiOffset + a.uiSlot);
        // A null slot is accepted only for an empty array; otherwise the checks below would read
        // through a null pointer.
        if (a.bNull && a.uiCount != 0)
            return rCheck.Fail("collision mesh \"%s\": %u %s behind a null slot at %u", pcMesh, a.uiCount, a.pcWhat,
                               uiOffset + a.uiSlot);
        // Triangles hold an eight-byte owner slot; the others are words.
        const uint32_t uiAlign = a.uiSize == 48 ? 8 : 4;
        // Nodes share the 48-byte size and so fall under the 8-byte rule too. A target of 52 is
        // refused for nodes and triangles (52 % 8 is 4) but accepted for vertices.
        if (!a.bNull && (a.uiTarget % uiAlign) != 0)
            return rCheck.Fail("collision mesh \"%s\": its %s at %u are not %u-byte aligned", pcMesh, a.pcWhat,
                               a.uiTarget, uiAlign);
    }
    // The tint table: its first entry points to a record whose slot at 16 points to
    // one value per triangle. Only the debug view reads it, but it must lie inside
    // the block like everything else.
    const uint32_t uiTintSlot = uiOffset + uint32_t(offsetof(OvCollObject_MeshRecord, m_pTintTable));
    uint32_t uiTintValues = 0;
    bool bTint = false;
    if (record.m_uiTintCount != 0)
    {
        uint32_t uiTable = 0, uiRecord = 0;
        bool bNull = true;
        // Three links are followed, each checked before the next is read: the slot to the table,
        // the table's first entry to the record, and the record's slot to the values.
        if (!block.ResolveRange(uiTintSlot, 8, &uiTable, &bNull))
            return rCheck.Fail("collision mesh \"%s\": its tint table (slot at %u) does not lie inside the block",
                               pcMesh, uiTintSlot);
        if (!bNull)
        {
            // 24 bytes cover the record up to the end of its eight-byte slot at 16, which is read
            // next.
            if (!block.ResolveRange(uiTable, 24, &uiRecord, &bNull))
                return rCheck.Fail("collision mesh \"%s\": its tint record (slot at %u) does not lie inside the block",
                                   pcMesh, uiTable);
            if (!bNull && !block.ResolveRange(uiRecord + 16, uint64_t(record.m_uiTintCount) * 4, &uiTintValues, &bNull))
                return rCheck.Fail("collision mesh \"%s\": its %u tint values (slot at %u) do not lie inside the block",
                                   pcMesh, record.m_uiTintCount, uiRecord + 16);
            // A null link or values off a 4-byte boundary only drop the tint; the mesh itself
            // still loads.
            bTint = !bNull && uiTintValues % 4 == 0;
        }
    }

    // The arrays are checked in place; they are aligned inside the block, which the
    // loader allocates aligned.
    auto* pBytes = const_cast<uint8_t*>(block.GetBytes());
    auto* pNodes = aArrays[0].bNull ? nullptr : reinterpret_cast<OvCollMeshNode*>(pBytes + aArrays[0].uiTarget);
    auto* pVertices = aArrays[1].bNull ? nullptr : reinterpret_cast<OvCollMeshVertex*>(pBytes + aArrays[1].uiTarget);
    auto* pTriangles =
        aArrays[2].bNull ? nullptr : reinterpret_cast<OvCollMeshTriangle*>(pBytes + aArrays[2].uiTarget);
    std::string message;
    const void* pBad = nullptr;
    if (!CheckArrays(pVertices, record.m_uiVertexCount, pTriangles, record.m_uiTriangleCount, pNodes,
                     record.m_uiNodeCount, message, &pBad))
    {
        // The address of the bad word is turned back into an offset in the block for the message.
        // When there is no such word, as for triangles without a tree, the offset of the record's
        // node count is given.
        const uint32_t uiBad = pBad ? uint32_t(static_cast<const uint8_t*>(pBad) - pBytes)
                                    : uiOffset + uint32_t(offsetof(OvCollObject_MeshRecord, m_uiNodeCount));
        return rCheck.Fail("collision mesh \"%s\": %s (at %u)", pcMesh, message.c_str(), uiBad);
    }

    // Without a mesh object the record has still been checked in full; nothing is stored and the
    // block stays unchanged.
    auto* pMesh = dynamic_cast<OvCollObject_Mesh*>(pObject);
    if (!pMesh)
        return true;
    // From here on the mesh points into the block, so the block must outlive its use of these
    // arrays.
    pMesh->m_pNodes = pNodes;
    pMesh->m_uiNodeCount = record.m_uiNodeCount;
    pMesh->m_pVertices = pVertices;
    pMesh->m_uiVertexCount = record.m_uiVertexCount;
    pMesh->m_pTriangles = pTriangles;
    pMesh->m_uiTriangleCount = record.m_uiTriangleCount;
    // Count and pointer are set together: either both describe the tint values or they are 0 and
    // null.
    pMesh->m_uiTintCount = bTint ? record.m_uiTintCount : 0;
    pMesh->m_piTintValues = bTint ? reinterpret_cast<const int32_t*>(pBytes + uiTintValues) : nullptr;
    // The owner slots are the mesh's to write (runtime-data creation); clear them
    // so no stored word is ever taken for an address.
    for (uint32_t i = 0; i < record.m_uiTriangleCount; ++i)
        pTriangles[i].m_pOwner = nullptr;
    return true;
}

namespace
{
// The comma expression runs the registration for its side effect during static initialisation and
// yields true for the constant.
const bool g_bMeshRegistered =
    (OvRegisterImageRecordFunction(&OvCollObject_Mesh::s_Rtti, &OvCollObject_Mesh::ReadImageRecord), true);

const OvDefFileNode* CurrentImage()
{
    // The image whose blocks are being built: its chunk headers are the materials'.
    OvFileManagerBase* pFiles = OvFileManager::Get();
    return pFiles ? pFiles->m_pCurrentImage : nullptr;
}
}  // namespace

// --- Runtime data -------------------------------------------------------------------------

OvCollObject_Mesh::~OvCollObject_Mesh()
{
    ReleaseMaterials();
}

int OvCollObject_Mesh::Init()
{
    // The image is looked up at the time of the call, so this must run while that image is still
    // the current one; InitWithImage takes it explicitly.
    return InitWithImage(CurrentImage());
}

int OvCollObject_Mesh::InitWithImage(const OvDefFileNode* pImage)
{
    // Dropping the old references first lets this run again without leaking counts. The array then
    // gets one null per triangle, so each path that skips a triangle below leaves a valid "no
    // material" entry.
    ReleaseMaterials();
    m_Materials.assign(m_uiTriangleCount, nullptr);
    const char* pcMesh = m_pcName ? m_pcName : "NoName";
    for (uint32_t i = 0; i < m_uiTriangleCount; ++i)
    {
        OvCollMeshTriangle& t = m_pTriangles[i];
        if (t.m_pOwner != this)
            t.m_pOwner = this;
        const int32_t iMaterial = t.m_iMaterial;
        // A negative index means the triangle has no material by design, so nothing is printed.
        if (iMaterial < 0)
            continue;
        OvChunkHeaderBase* pHeader = pImage ? pImage->GetChunkHeader(uint32_t(iMaterial)) : nullptr;
        OvDefNode* pDef = pHeader ? pHeader->m_pDefNode : nullptr;
        // With both outputs null the call serves as a type test: it is false when the header's
        // definition is not a material.
        if (pDef && !OvCollReadMaterialWords(pDef, nullptr, nullptr))
        {
            std::printf("Collision mesh %s: triangle %u names chunk header %d, which made no material\n", pcMesh, i,
                        iMaterial);
            continue;
        }
        // A missing material is reported but does not stop the set-up: the entry stays null and
        // the function still returns 1. The image is tested for null first because the later
        // branches read its header count.
        if (!pDef)
        {
            if (!pImage)
                std::printf("Collision mesh %s: triangle %u names material %d without an image\n", pcMesh, i,
                            iMaterial);
            else if (uint32_t(iMaterial) >= pImage->GetChunkHeaderCount())
                std::printf("Collision mesh %s: triangle %u names material %d past the image's %u chunk headers\n",
                            pcMesh, i, iMaterial, pImage->GetChunkHeaderCount());
            else
                std::printf("Collision mesh %s: triangle %u names chunk header %d, which made no material\n",
                            pcMesh, i, iMaterial);
            continue;
        }
        // One reference is taken per triangle, not per material: 200 triangles sharing a
        // definition hold 200 references, which ReleaseMaterials gives back entry by entry.
        pDef->AddRef();
        m_Materials[i] = pDef;
    }
    return 1;
}

void OvCollObject_Mesh::ReleaseMaterials()
{
    std::vector<OvNodeBase*> materials;
    // The member is emptied before anything is released, so a release that leads back to this mesh
    // finds no entries and cannot give back the same reference twice.
    materials.swap(m_Materials);
    for (OvNodeBase* pMaterial : materials)
    {
        if (pMaterial)
            OvNodeBase::Release(pMaterial);
    }
}

void OvCollObject_Mesh::ReleaseResources()
{
    ReleaseMaterials();
    // Puts back one null per triangle, so the array keeps matching the triangle count after the
    // materials are gone.
    m_Materials.assign(m_uiTriangleCount, nullptr);
    OvNodeBase::DeleteRuntimeData();
}

void OvCollObject_Mesh::SetTriangleMaterial(uint32_t i, OvNodeBase* pMaterial)
{
    if (i >= m_uiTriangleCount)
        return;
    // The array is still empty when no set-up has run since SetArrays; it is grown here so that
    // index i exists.
    if (m_Materials.size() < m_uiTriangleCount)
        m_Materials.resize(m_uiTriangleCount, nullptr);
    // The new reference is taken before the old one is released. If the same material is set again
    // and this entry holds its last reference, the opposite order would destroy it before it is
    // stored.
    if (pMaterial)
        pMaterial->AddRef();
    OvNodeBase* pOld = m_Materials[i];
    m_Materials[i] = pMaterial;
    if (pOld)
        OvNodeBase::Release(pOld);
}

uint32_t OvCollObject_Mesh::GetSurfaceFlags(uint32_t i) const
{
    const OvNodeBase* pMaterial = GetMaterial(i);
    // All bits set is the answer for a triangle without a material, and also for a node that is
    // not a material definition, which SetTriangleMaterial would accept.
    if (!pMaterial)
        return 0xFFFFFFFFu;
    uint32_t uiParticle = 0;
    uint32_t uiFlags = 0xFFFFFFFFu;
    if (!OvCollReadMaterialWords(pMaterial, &uiParticle, &uiFlags))
        return 0xFFFFFFFFu;
    return uiFlags;
}

bool OvCollObject_Mesh::IsVisibilityMesh() const
{
    std::string name = m_pcName ? m_pcName : "NoName";
    // Upper-casing a copy makes the search ignore case, and the tag may stand anywhere:
    // "room_ov_pvs_01" matches. The cast to unsigned char is needed because toupper is undefined
    // for negative char values other than EOF.
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name.find("OV_PVS") != std::string::npos;
}
