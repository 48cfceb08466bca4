/*
 * Builds the meshes of the reference grid and the cube, creates their scene instances, and moves a
 * node by game pad. Each BuildMesh fills a new resource through MeshWriter (constructor, then
 * Vertex and Index, then Finish) and only afterwards creates its runtime data and uploads it.
 * CreateInstance later copies that resource's boxes into the instance, so the mesh has to be built
 * first for the boxes to mean anything. The controller works apart from the meshes: its Update
 * re-attaches its parent node where needed and then adds the pad's movement to that node's local
 * matrix.
 */
#include "render/debug/OvGadgetNodes.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "render/OvAreaManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgAreaNode.h"
#include "render/debug/OvDebugGeometry.h"
#include "render/debug/OvGadgetManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

using namespace OvDebugGeometry;

// The records take the addresses of the parent record and of the manager's instance pointer, not
// their values. The manager need not exist yet when these statics are set up; the pointer can be
// filled in later.
OV_RTTI OvDefGridNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefGridNode", &OvDefRuntimeEntityNode::s_Rtti,
                              OvMakeClassId("OGGD"), 0, sizeof(OvDefGridNode), &OvGadgetManager::s_pInstance,
                              &OvNewObject<OvDefGridNode>);
OV_RTTI OvDefCube::s_Rtti(OV_CLASS_KIND_NODE, "OvDefCube", &OvDefRuntimeEntityNode::s_Rtti, OvMakeClassId("OGGC"), 0,
                          sizeof(OvDefCube), &OvGadgetManager::s_pInstance, &OvNewObject<OvDefCube>);
OV_RTTI OvSgGadNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgGadNode", &OvSgEntityNode::s_Rtti, OvMakeClassId("OGGI"), 0,
                            sizeof(OvSgGadNode), &OvGadgetManager::s_pInstance, &OvNewObject<OvSgGadNode>);
OV_RTTI OvDefControllerNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefControllerNode", &OvDefNode::s_Rtti,
                                    OvMakeClassId("OGCD"), 0, sizeof(OvDefControllerNode),
                                    &OvGadgetManager::s_pInstance, &OvNewObject<OvDefControllerNode>);
OV_RTTI OvSgControllerNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgControllerNode", &OvSgNode::s_Rtti,
                                   OvMakeClassId("OGCI"), 0, sizeof(OvSgControllerNode),
                                   &OvGadgetManager::s_pInstance, &OvNewObject<OvSgControllerNode>);

namespace
{
// The UV every gadget vertex carries: the flat texel of the overlay texture.
constexpr float kGadgetUv[2] = {OV_PRIM_FLAT_U, OV_PRIM_FLAT_V};

// Writes a code-built mesh into a definition's new resource: streams, one
// section with one packet, vertices and indices, both boxes.
class MeshWriter
{
public:
    // Sets the counts before creating the streams, because Vertex and Index copy straight to an
    // offset in them. The caller must write no more than uiVertices vertices and uiIndices
    // indices, and may pass a normal to Vertex only when bNormals is set, since no normal stream
    // is created otherwise.
    MeshWriter(OvDefRuntimeEntityNode* pDef, uint32_t uiVertices, uint32_t uiIndices, bool bNormals,
               uint32_t uiKind, const char* pcMaterial)
    {
        m_pResource = new OvResEntity;
        m_pResource->m_uiResourceFlags |= OV_RES_ENTITY_RUNTIME;
        pDef->SetAssociatedNode(m_pResource);
        pDef->SetVertexCount(uiVertices);
        pDef->SetIndexCount(uiIndices);
        pDef->CreatePositionStreams(1);
        pDef->CreateColourStreams(1);
        pDef->CreateUvStreams(1);
        if (bNormals)
            pDef->CreateNormalStreams(1);
        pDef->CreateIndexStreams(1);

        OvEntitySection section = OvEntitySection::MakeInitial();
        // The box starts inside out, minimum above maximum, so the first vertex replaces both
        // ends. Starting from zero would wrongly keep the origin in the box of a mesh that lies
        // away from it.
        section.m_LocalMin = OvVector3(1000000.0f, 1000000.0f, 1000000.0f);
        section.m_LocalMax = OvVector3(-1000000.0f, -1000000.0f, -1000000.0f);
        section.m_fWord32 = 1.0f;
        section.m_uiSubmitFlags = OV_SECTION_SUBMIT_CREATED;
        std::vector<OvEntitySection> sections{section};
        m_pResource->SetSections(std::move(sections));
        OvDefMaterialNode* pMaterial = OvFindMaterialByName(pcMaterial);
        m_pPacket = m_pResource->AddPacket(0, pMaterial, uiKind, 0, 0);
        // The packet holds its own reference to the material, so the one from the lookup is given
        // back.
        OvNodeBase::Release(pMaterial);
        m_pPacket->m_uiFirstVertex = 0;
    }

    void Vertex(const OvVector3& p, uint32_t uiColour, const OvVector3* pNormal = nullptr)
    {
        OvResEntity& r = *m_pResource;
        // The offsets below are this number times the element size: 16 bytes for a position or
        // normal (three floats and a zero), 4 for a colour, 8 for a UV. Vertex 3 thus has its
        // position at byte 48, its colour at 12 and its UV at 24.
        const uint32_t n = m_uiVertices++;
        const float afPosition[4] = {p.x, p.y, p.z, 0.0f};
        std::memcpy(r.m_aStreams[OV_STREAMS_POSITION][0].data() + 16 * n, afPosition, 16);
        std::memcpy(r.m_aStreams[OV_STREAMS_COLOUR][0].data() + 4 * n, &uiColour, 4);
        std::memcpy(r.m_aStreams[OV_STREAMS_TEXCOORD][0].data() + 8 * n, kGadgetUv, 8);
        if (pNormal)
        {
            const float afNormal[4] = {pNormal->x, pNormal->y, pNormal->z, 0.0f};
            std::memcpy(r.m_aStreams[OV_STREAMS_NORMAL][0].data() + 16 * n, afNormal, 16);
        }
        Extend(r.GetSection(0)->m_LocalMin, r.GetSection(0)->m_LocalMax, p);
        Extend(r.m_Bounds.m_LocalMin, r.m_Bounds.m_LocalMax, p);
        // No transform is applied here, so the world box takes in the same points as the local
        // one.
        Extend(r.m_Bounds.m_WorldMin, r.m_Bounds.m_WorldMax, p);
    }

    void Index(uint16_t uiIndex)
    {
        std::memcpy(m_pResource->m_aStreams[OV_STREAMS_INDEX][0].data() + 2 * m_uiIndices++, &uiIndex, 2);
    }

    // Call it after the last Vertex, since it records the count reached so far and not the count
    // reserved. Both values are cut to 16 bits, which suits the grid (616 vertices, 308 lines) and
    // the cube (8 vertices, 12 triangles).
    void Finish(uint32_t uiPrimitives)
    {
        m_pPacket->m_uiVertexSpan = uint16_t(m_uiVertices);
        m_pPacket->m_uiPrimitiveCount = uint16_t(uiPrimitives);
    }

    uint32_t GetVertexCount() const { return m_uiVertices; }
    OvResEntity* GetResource() const { return m_pResource; }

private:
    static void Extend(OvVector3& rMin, OvVector3& rMax, const OvVector3& p)
    {
        rMin = OvVector3(std::fmin(rMin.x, p.x), std::fmin(rMin.y, p.y), std::fmin(rMin.z, p.z));
        rMax = OvVector3(std::fmax(rMax.x, p.x), std::fmax(rMax.y, p.y), std::fmax(rMax.z, p.z));
    }

    OvResEntity* m_pResource = nullptr;   // the definition's associated node
    OvEntityPacket* m_pPacket = nullptr;
    uint32_t m_uiVertices = 0;
    uint32_t m_uiIndices = 0;
};

// The resource's four box vectors, zero without a resource.
OvBoundingBox ResourceBox(OvDefEntityNode* pDef)
{
    OvBoundingBox box{OvVector3(), OvVector3()};
    if (OvResEntityBase* pResource = pDef->GetResource())
    {
        box.vMin = pResource->m_Bounds.m_LocalMin;
        box.vMax = pResource->m_Bounds.m_LocalMax;
        box.vMin2 = pResource->m_Bounds.m_WorldMin;
        box.vMax2 = pResource->m_Bounds.m_WorldMax;
    }
    return box;
}

// Sets or clears one bit of uiTarget and leaves the others alone. With uiTargetBit 7, true ors in
// 0x80 and false masks it out, so a bit already set in the target does not survive a false.
uint32_t CopyBit(uint32_t uiTarget, uint32_t uiTargetBit, bool bOn)
{
    return bOn ? uiTarget | (1u << uiTargetBit) : uiTarget & ~(1u << uiTargetBit);
}

void SetColourMul(OvSgRenderNode* pNode, float fR, float fG, float fB)
{
    pNode->m_State.m_Colours.ColourMul = OvVector4{fR, fG, fB, 1.0f};
}

float CameraMoveSpeed()
{
    OvApp* pApp = OvGetApp();
    // A missing app, an empty manager slot and a manager of another type all give null here, and
    // so the default speed.
    auto* pOverlay = pApp ? dynamic_cast<OvDebugOverlayInterface*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr;
    return pOverlay ? pOverlay->GetCameraMoveSpeed() : OV_DEFAULT_CAMERA_MOVE_SPEED;
}

OvSgNode* DefaultScene()
{
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    return pScenes ? pScenes->GetDefaultScene() : nullptr;
}
}  // namespace

// --- Grid ---------------------------------------------------------------------------------------------

int OvDefGridNode::BuildMesh()
{
    // Lines share no vertices, so there are as many indices as vertices and one reserve count
    // serves both. The families below make 80 + 80 + 61 + 61 + 13 + 13 = 308 lines, which is 616
    // vertices and fits the 620 reserved. Raise the reserve before adding lines.
    MeshWriter mesh(this, OV_GRID_RESERVED_VERTICES, OV_GRID_RESERVED_VERTICES, false, OV_PRIM_LINE_LIST,
                    "Ov_Material_Debug_3D");
    struct Family
    {
        uint32_t m_uiLines;
        float m_fFirst;
        float m_fStep;
        bool m_bAlongZ;     // the running value is z (lines along x)
        float m_fFrom;      // the other coordinate at the first and second vertex
        float m_fTo;
        uint32_t m_uiColour;
    };
    // Two thick markers of the positive z and x axes, the fine grid, the coarse grid.
    static const Family kFamilies[6] = {
        {80, -0.001f, 0.000025f, false, 0.0f, 30.0f, 0xFF0000FFu},
        {80, -0.001f, 0.000025f, true, 0.0f, 30.0f, 0xFFFF0000u},
        {61, -30.0f, 1.0f, false, -30.0f, 30.0f, 0x80808080u},
        {61, -30.0f, 1.0f, true, -30.0f, 30.0f, 0x80808080u},
        {13, -60.0f, 10.0f, false, -60.0f, 60.0f, 0x80C0C0C0u},
        {13, -60.0f, 10.0f, true, -60.0f, 60.0f, 0x80C0C0C0u},
    };
    // Lifts the lines just above y = 0, so they do not coincide with a floor drawn at that height.
    constexpr float kHeight = 0.001f;
    for (const Family& family : kFamilies)
    {
        // Each line adds the step to the last value. The steps 1 and 10 are exact in floating
        // point, so 61 lines from -30 end at 30 and 13 lines from -60 end at 60. The 80 marker
        // lines run from -0.001 to about 0.000975, close enough together to look like one thick
        // line.
        float fValue = family.m_fFirst;
        for (uint32_t i = 0; i < family.m_uiLines; ++i, fValue += family.m_fStep)
        {
            if (family.m_bAlongZ)
            {
                mesh.Vertex(OvVector3(family.m_fFrom, kHeight, fValue), family.m_uiColour);
                mesh.Vertex(OvVector3(family.m_fTo, kHeight, fValue), family.m_uiColour);
            }
            else
            {
                mesh.Vertex(OvVector3(fValue, kHeight, family.m_fFrom), family.m_uiColour);
                mesh.Vertex(OvVector3(fValue, kHeight, family.m_fTo), family.m_uiColour);
            }
        }
    }
    // Vertices were written in pairs, so counting up in order joins 0 with 1, 2 with 3 and so on.
    for (uint32_t n = 0; n < mesh.GetVertexCount(); ++n)
        mesh.Index(uint16_t(n));
    mesh.Finish(mesh.GetVertexCount() / 2);

    OvResEntity* pResource = mesh.GetResource();
    pResource->m_uiResourceWord |= OV_GADGET_GRID_RESOURCE_FLAG;
    pResource->CreateRuntimeData();
    // The upload comes after all streams, counts and the resource flag are in place; vertices
    // written later would not be part of it.
    pResource->UploadGeometry();
    pResource->m_uiExtFlags |= OV_GADGET_EXT_FLAG;
    m_uiExtFlags |= OV_GADGET_EXT_FLAG;
    return 1;
}

OvSgNode* OvDefGridNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pGadget = new OvSgGadNode;
    // This reference is the one handed to the caller, and it also keeps the new node alive while
    // Instantiate works on it.
    pGadget->AddRef();
    Instantiate(pGadget, uiId, pcName, pParent, bWithChildren, 1);
    if (GetResource())
    {
        pGadget->FillBoxes(ResourceBox(this));
        pGadget->BuildMaterialOverrides();
    }
    pGadget->m_uiExtFlags |= OV_GADGET_EXT_FLAG;
    const uint32_t d = m_uiRenderFlags;
    uint32_t i = pGadget->m_uiRenderFlags;
    // Carries five definition flags over to other bit positions; bit 22 is inverted on the way. If
    // d is 0x8, bit 7 is set from bit 3, bit 9 is set because bit 22 is clear, and bits 8, 10 and
    // 14 are cleared, whatever Instantiate left in them.
    i = CopyBit(i, 7, d & (1u << 3));
    i = CopyBit(i, 8, d & (1u << 4));
    i = CopyBit(i, 9, !(d & (1u << 22)));
    i = CopyBit(i, 10, d & (1u << 13));
    i = CopyBit(i, 14, d & (1u << 14));
    pGadget->m_uiRenderFlags = i;
    return pGadget;
}

// --- Cube ---------------------------------------------------------------------------------------------

OvDefCube::OvDefCube() = default;

void OvDefCube::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons are set before the check, so they are filled in even when no attribute root is
    // passed. The attribute itself is added only for exactly this class, not for one derived from
    // it.
    s_Rtti.m_pcIcon = "Icons/OvEntityNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvEntityNode.bmp";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("Dimensions", MakeAttributeType(15u), &Dimensions);
}

int OvDefCube::BuildMesh()
{
    // The sum is zero only when all three sizes are zero or too small for their squares to
    // register. A flat box such as (1, 0, 1) still gets a mesh. Leaving before MeshWriter runs
    // means no resource is attached.
    if (Dimensions.x * Dimensions.x + Dimensions.y * Dimensions.y + Dimensions.z * Dimensions.z == 0.0f)
        return 0;
    MeshWriter mesh(this, OV_CUBE_VERTICES, OV_CUBE_INDICES, true, OV_PRIM_TRIANGLE_LIST, "Ov_Material_OvROS_Tex3D");
    const float hx = Dimensions.x * 0.5f, hy = Dimensions.y * 0.5f, hz = Dimensions.z * 0.5f;
    // Corners 0 to 3 go round the bottom and 4 to 7 round the top, with corner n + 4 directly
    // above corner n. The index table relies on this order.
    const OvVector3 aCorners[8] = {{hx, -hy, hz}, {-hx, -hy, hz}, {-hx, -hy, -hz}, {hx, -hy, -hz},
                                   {hx, hy, hz},  {-hx, hy, hz},  {-hx, hy, -hz},  {hx, hy, -hz}};
    for (const OvVector3& corner : aCorners)
    {
        // The eight corners are shared by three faces each, so a normal points from the centre
        // through its corner. For a unit cube the length is about 0.866 and each component about
        // 0.577 in size. A corner at the centre gets a zero normal instead of a division by zero.
        const float fLength = std::sqrt(corner.x * corner.x + corner.y * corner.y + corner.z * corner.z);
        const OvVector3 normal =
            fLength > kEpsilon ? OvVector3(corner.x / fLength, corner.y / fLength, corner.z / fLength) : OvVector3();
        mesh.Vertex(corner, 0xFFFFFFFFu, &normal);
    }
    // Two triangles per face; the first six indices use corners 0, 3, 4 and 7, the +x side. All
    // twelve wind the same way: the cross product of the first two edges points into the box. Keep
    // that when editing, or culling would treat faces differently.
    static constexpr uint16_t kIndices[OV_CUBE_INDICES] = {0, 4, 7, 0, 7, 3, 1, 4, 0, 4, 1, 5, 2, 5, 1, 2, 6, 5,
                                                           2, 3, 7, 2, 7, 6, 6, 4, 5, 6, 7, 4, 0, 2, 1, 2, 0, 3};
    for (uint16_t uiIndex : kIndices)
        mesh.Index(uiIndex);
    mesh.Finish(12);
    mesh.GetResource()->CreateRuntimeData();
    mesh.GetResource()->UploadGeometry();
    return 1;
}

OvSgNode* OvDefCube::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pGadget = new OvSgGadNode;
    pGadget->AddRef();
    Instantiate(pGadget, uiId, pcName, pParent, bWithChildren, 1);
    // Needs no check for a resource, because ResourceBox answers zero boxes when the definition
    // has none.
    pGadget->FillBoxes(ResourceBox(this));
    return pGadget;
}

// --- Gadget instance ----------------------------------------------------------------------------------

void OvSgGadNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvInstance.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvInstance.bmp";
}

// --- Controller -----------------------------------------------------------------------------------------

OvSgNode* OvDefControllerNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                              int bWithChildren)
{
    auto* pController = new OvSgControllerNode;
    pController->AddRef();
    Instantiate(pController, uiId, pcName, pParent, bWithChildren, 1);
    return pController;
}

// Runs in two steps: first the parent node is hung under the area or scene that fits its position,
// then the pad moves and turns it. The area is looked up before the move, so crossing a border
// takes effect at the next update.
void OvSgControllerNode::Update()
{
    auto* pNode = dynamic_cast<OvSgRenderNode*>(GetParent());
    if (!pNode)
        return;
    // Kept alive while it changes parents.
    pNode->AddRef();
    const OvMatrix44& world = pNode->GetWorldMatrix(FrameBufferIndex.load());
    const OvVector3 position(world.m[3][0], world.m[3][1], world.m[3][2]);
    OvAreaManager* pAreas = OvAreaManager::Get();
    OvSgAreaNode* pArea = pAreas ? pAreas->FindAreaAtPoint(position) : nullptr;
    // An area wins over the default scene. The cast is needed because the two branches have
    // different pointer types.
    OvSgNode* pHome = pArea ? static_cast<OvSgNode*>(pArea) : DefaultScene();
    // Without an area and a default scene the node stays where it is.
    OvSgNode* pOldParent = pNode->GetParent();
    // A node without a parent is left detached, and one already in the right place is not touched.
    // The tint therefore changes only when the node really moves to another parent.
    if (pHome && pOldParent && pOldParent != pHome)
    {
        pNode->RemoveFromTree(0, 1);
        pHome->AddChildFirst(pNode);
        if (pArea)
            SetColourMul(pNode, 1.0f, 1.0f, 1.0f);
        else
            SetColourMul(pNode, 1.0f, 0.0f, 0.0f);
    }
    // Gives back the reference from the area lookup, after the last use of pArea; it is null
    // outside every area.
    OvNodeBase::Release(pArea);

    OvVector4 aAxes[3];
    aAxes[0] = Point(1, 0, 0);
    aAxes[1] = Point(0, 1, 0);
    aAxes[2] = Point(0, 0, 1);
    ComputeCameraRelativeAxes(ActiveCamera(), pNode, aAxes);
    const OvVector4 side = aAxes[0];
    OvVector4 forward = aAxes[2];
    // Drops the height and restores unit length, so looking up or down does not slow the walk:
    // (0.6, -0.8, 0) becomes (1, 0, 0). With a camera looking almost straight down, too little is
    // left to divide by and the short vector is kept.
    forward.y = 0.0f;
    const float fFlat = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    if (fFlat > kEpsilon)
    {
        forward.x /= fFlat;
        forward.z /= fFlat;
    }
    const OvVector4 up = Point(0, 1, 0);
    // The distance for this update: a time step of 0.02 at speed 5 gives 0.1.
    const float d = GetDeltaTime() * CameraMoveSpeed();

    OvVector4 offset = Point(0, 0, 0);
    OvInputManager* pInput = OvInputManager::Get();
    if (OvInputDevice* pPad = pInput ? pInput->GetGamepad(0) : nullptr)
    {
        // Within each pair the first button wins when both are held. The three pairs add up, so
        // the node can go forward, sideways and up in one update.
        if (pPad->IsHeld(0x01))
            offset = Add(offset, forward, d);
        else if (pPad->IsHeld(0x02))
            offset = Add(offset, forward, -d);
        if (pPad->IsHeld(0x04))
            offset = Add(offset, side, d);
        else if (pPad->IsHeld(0x08))
            offset = Add(offset, side, -d);
        if (pPad->IsHeld(0x20))
            offset = Add(offset, up, d);
        else if (pPad->IsHeld(0x10))
            offset = Add(offset, up, -d);
    }

    // Without a writable local matrix, the offset is dropped and the node neither moves nor turns.
    if (OvMatrix44* pLocal = pNode->GetLocalMatrixForWrite())
    {
        OvMatrix44& m = *pLocal;
        m.m[3][0] += offset.x;
        m.m[3][1] += offset.y;
        m.m[3][2] += offset.z;
        // Keeps the node from sinking below height 0 of its local space.
        if (m.m[3][1] < 0.0f)
            m.m[3][1] = 0.0f;
        // Turns only on a sideways move longer than about 0.0003, the root of this limit. Standing
        // still or going straight up or down keeps the old facing.
        if (offset.x * offset.x + offset.z * offset.z > 1e-7f)
        {
            float dx = offset.x, dz = offset.z;
            const float fLength = std::sqrt(dx * dx + dz * dz);
            if (fLength > kEpsilon)
            {
                dx /= fLength;
                dz /= fLength;
            }
            // Facing the way it goes, upright; any scale is lost.
            const float aRows[3][3] = {{dz, 0.0f, -dx}, {0.0f, 1.0f, 0.0f}, {dx, 0.0f, dz}};
            // Replaces the upper 3 x 3 part only, so the position in row 3 stays. Moving along +x
            // (dx = 1, dz = 0) gives the rows (0, 0, -1), (0, 1, 0) and (1, 0, 0): the third row,
            // the node's z axis, points along the move.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.m[r][c] = aRows[r][c];
        }
    }
    // Matches the AddRef at the top and stays last, since everything before it uses pNode.
    OvNodeBase::Release(pNode);
}
