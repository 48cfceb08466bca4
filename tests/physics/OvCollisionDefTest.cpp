/*
 * Checks how a collision definition, loaded from a packed image or made in code, becomes a physics
 * body with the right shape, coefficients and motion type. Most tests pack a chunk, load it
 * through the fixture, then either create an instance under the shared parent node or call
 * BuildCollision on a local body. In these tests kinds 0, 2 and 3 give a box, sphere or cylinder
 * fitted to the mesh's root box, while 1, 4 and 5 give the mesh itself. The fixture keeps the
 * loaded roots, the instances and the parent until its destructor, which takes them down in
 * dependency order.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/OvAttribute.h"
#include "core/OvSgManager.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvDefCollisionHeader.h"
#include "physics/OvDefCollisionNode.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "physics/OvSgRigidBodyNode.h"
#include "render/gl/OvMaterialManager.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackCollisionDefs.h"

#include "OvTestImageLoad.h"
#include "physics/OvCollPackedMesh.h"

namespace
{
// A mesh whose root box has the centre c and the half extents h (one or two
// triangles spanning the box's corners).
OvPackCollMeshInput BoxSpanningMesh(const OvVector3& c, const OvVector3& h)
{
    OvPackCollMeshInput input;
    input.m_Name = "Span";
    const OvVector3 lo = c - h, hi = c + h;
    // The first triangle spans x and y at the low z, the second spans them at the high z, so
    // together they touch both limits on each axis. A zero half extent also works: with h = (3, 4,
    // 0) both triangles lie in the plane z = c.z.
    input.m_Triangles = {OvPackTri(lo, OvVector3(hi.x, lo.y, lo.z), OvVector3(hi.x, hi.y, lo.z)),
                         OvPackTri(OvVector3(lo.x, lo.y, hi.z), OvVector3(lo.x, hi.y, hi.z), hi)};
    return input;
}

// Loads images through the real loader; definitions and instances are made in
// the test's own thread as in an image's build step.
class OvCollisionDefTest : public ::testing::Test
{
protected:
    OvCollisionDefTest()
    {
        // Shapes take their bounds records from the current cache, so one has to exist before any
        // definition builds a body.
        OvCollisionCache::Install();
        OvTestBuildAndNumberClasses();
        // The process id keeps test processes running at the same time out of each other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("ovcolldef-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_pParent = new OvSgTransformNode;
        // The fixture's own reference keeps the parent alive until the destructor releases it,
        // whatever the instances do with theirs.
        m_pParent->AddRef();
    }
    ~OvCollisionDefTest() override
    {
        // Teardown starts with the manager, so that it no longer lists bodies when the instances
        // carrying them are released below.
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::Get())
            pPhysics->RemoveAllObjects();
        for (OvSgNode* pInstance : m_Instances)
        {
            pInstance->DeleteRuntimeData();
            OvNodeBase::Release(pInstance);
        }
        // The attached body came from an instance released above, so the parent must not keep
        // pointing at it while it is released itself.
        m_pParent->m_pAttachedBody = nullptr;
        OvNodeBase::Release(m_pParent);
        // The roots go after the instances, because the instances were made from definitions that
        // live under these roots.
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        // The managers are drained once the last reference is given up, and before the image
        // folder is removed.
        OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance), OvSgManager::Get(),
                                    OvPhysicsManager::Get(),
                                    dynamic_cast<OvManagerBase*>(OvMaterialManager::s_pInstance)});
        std::error_code ec;
        // The error_code overload reports a failed removal through ec, where the other one would
        // throw out of a destructor.
        std::filesystem::remove_all(m_Folder, ec);
    }
    // The definition built from the image's chunk uiHeader.
    OvDefCollisionNode* Load(OvImageWriter& rWriter, uint32_t uiHeader, const std::string& name)
    {
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(rWriter, m_Folder, name, m_Roots, &message);
        EXPECT_NE(pRoot, nullptr) << message;
        // A failed load or a missing header gives null, as does a node of another class through
        // the cast below, so callers assert on the result before using it.
        if (!pRoot || !pRoot->GetChunkHeader(uiHeader))
            return nullptr;
        return dynamic_cast<OvDefCollisionNode*>(pRoot->GetChunkHeader(uiHeader)->m_pDefNode);
    }
    OvDefCollisionNode* LoadChunk(const OvPackCollisionChunkInput& input)
    {
        OvImageWriter writer;
        uint32_t uiHeader = 0;
        std::string error;
        EXPECT_TRUE(OvPackAddCollisionChunk(writer, input, &uiHeader, error)) << error;
        // The counter gives each image its own file name within a test: the first mesh named
        // "Crate" is loaded as "Crate0".
        return Load(writer, uiHeader, input.m_Mesh.m_Name + std::to_string(m_iImage++));
    }
    OvSgBodyInstanceNode* Instance(OvDefCollisionNode* pDef, OvSgNode* pParent)
    {
        OvSgNode* p = pDef->CreateInstance(0, nullptr, pParent, 0);
        // Recorded before the cast, so the destructor also cleans up a node that turns out to be
        // of another class.
        if (p)
            m_Instances.push_back(p);
        return dynamic_cast<OvSgBodyInstanceNode*>(p);
    }
    OvSgBodyNode* BodyOf(OvSgBodyInstanceNode* pInstance)
    {
        // Null when there is no instance or when it has no body, as happens without a parent;
        // otherwise the first body.
        return pInstance && pInstance->GetBodies().GetCount() ? pInstance->GetBodies()[0] : nullptr;
    }

    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Roots;
    std::vector<OvSgNode*> m_Instances;
    OvSgTransformNode* m_pParent = nullptr;
    int m_iImage = 0;
};
}  // namespace

TEST_F(OvCollisionDefTest, AChunkGivesTheDefaultsAndAStaticMeshBody)
{
    OvPackCollisionChunkInput input;
    input.m_Mesh = OvTwoTriangleFloor();
    // An arbitrary value that differs from the default 0xF0000, so a match shows that the flags
    // came from the chunk.
    input.m_uiCollisionFlags = 0x12345u;
    OvDefCollisionNode* pDef = LoadChunk(input);
    ASSERT_NE(pDef, nullptr);
    EXPECT_STREQ(pDef->GetName(), "Floor");
    EXPECT_EQ(pDef->m_uiCollisionFlags, 0x12345u) << "the chunk's flags";
    EXPECT_EQ(pDef->m_uiShapeKind, 4u);
    ASSERT_NE(dynamic_cast<OvCollObject_Mesh*>(pDef->GetAssociatedNode()), nullptr);

    OvSgBodyInstanceNode* pInstance = Instance(pDef, m_pParent);
    OvSgBodyNode* pBody = BodyOf(pInstance);
    ASSERT_NE(pBody, nullptr);
    auto* pShape = dynamic_cast<OvCollShapeMesh*>(pBody->GetShape());
    ASSERT_NE(pShape, nullptr);
    // The chunk sets none of these coefficients, so the values from here on are the definition's
    // defaults carried through to the shape and the body.
    EXPECT_FLOAT_EQ(pShape->GetRestitution(), 0.1f);
    EXPECT_FLOAT_EQ(pShape->GetFriction(), 0.5f);
    EXPECT_FLOAT_EQ(pShape->GetSecondFriction(), 0.5f);
    EXPECT_FLOAT_EQ(pBody->m_fMass, 10.0f);
    EXPECT_EQ(pBody->m_fLinearDamping, 0.0f);
    EXPECT_EQ(pBody->m_fAngularDamping, 0.0f);
    // The mass of 10 does not make the body move; with m_uiDynamic at its default of 0 it is
    // static.
    EXPECT_TRUE(pBody->IsStatic());

    // Joined the manager, the parent's body field and its linked node; the
    // instance carries it with ext 0x80 and "NoTag".
    OvPhysicsManager* pPhysics = OvPhysicsManager::Get();
    ASSERT_NE(pPhysics, nullptr);
    // A count of exactly 1 relies on the destructor having emptied the manager after earlier
    // tests.
    ASSERT_EQ(pPhysics->GetBodies().GetCount(), 1u);
    EXPECT_EQ(pPhysics->GetBodies()[0], pBody);
    EXPECT_EQ(m_pParent->m_pAttachedBody, pBody);
    EXPECT_EQ(pBody->GetLinkedNode(), m_pParent);
    EXPECT_EQ(pInstance->GetRtti(), &OvSgBodyInstanceNode::s_Rtti);
    EXPECT_TRUE(pInstance->m_uiExtFlags & 0x80u);
    EXPECT_STREQ(pInstance->GetTag(), "NoTag");
    EXPECT_EQ(pInstance->m_iAnimatorControlChannelIndex, -1);

    // Kinds 1 and 5 give the mesh too.
    for (uint32_t uiKind : {1u, 5u})
    {
        // The same definition is rebuilt with another kind, this time straight into a local body
        // with no parent or instance involved.
        pDef->SetShapeKind(uiKind);
        OvSgRigidBodyNode body;
        pDef->BuildCollision(&body);
        EXPECT_NE(dynamic_cast<OvCollShapeMesh*>(body.GetShape()), nullptr) << uiKind;
    }
}

TEST_F(OvCollisionDefTest, TheTagAndTheFirstChannelChunkReachTheInstance)
{
    OvPackCollisionChunkInput input;
    input.m_Mesh = OvTwoTriangleFloor();
    input.m_bHasTag = true;
    input.m_Tag = "Ground";
    // The two names differ only in case and carry different values, so the result shows which of
    // them was taken.
    input.m_Attributes = {OvPackAttribute::Int("M_IANIMATORCONTROLCHANNELINDEX", 7),
                          OvPackAttribute::Int("m_ianimatorcontrolchannelindex", 9)};
    OvDefCollisionNode* pDef = LoadChunk(input);
    ASSERT_NE(pDef, nullptr);
    OvSgBodyInstanceNode* pInstance = Instance(pDef, m_pParent);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_STREQ(pInstance->GetTag(), "Ground");
    EXPECT_EQ(pInstance->m_iAnimatorControlChannelIndex, 7) << "the first matching chunk wins, whatever its case";
    EXPECT_EQ(pInstance->m_iSavedChannel, 7) << "captured for Reset";

    // A definition of its own name: a loaded name that is already listed stands
    // for the definition that has it.
    input.m_Name = "Ledge";
    // With the attributes gone, the channel 3 expected below can only come from m_iChannel.
    input.m_Attributes.clear();
    input.m_iChannel = 3;
    OvDefCollisionNode* pOther = LoadChunk(input);
    ASSERT_NE(pOther, nullptr);
    // Were the name still the one already listed, the first definition would come back and its
    // channel of 7 would hide the new one.
    ASSERT_NE(pOther, pDef);
    OvSgBodyInstanceNode* pSecond = Instance(pOther, m_pParent);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->m_iAnimatorControlChannelIndex, 3);
}

TEST_F(OvCollisionDefTest, TheDefinitionStoredWholeInTheChunkMakesAMovingBoxThatStartsWhereItsParentStands)
{
    OvPackCollisionChunkInput input;
    // A unit cube placed well away from the mesh's origin, so that a body which ignores the root
    // box's centre ends up visibly elsewhere.
    input.m_Mesh = BoxSpanningMesh(OvVector3(0, 3, 10), OvVector3(0.5f, 0.5f, 0.5f));
    input.m_Mesh.m_Name = "Crate";
    input.m_uiCollisionFlags = 0x30000u;
    OvPackStoredCollisionDef stored;
    // Deliberately different from the chunk's 0x30000, so the check on the flags shows which
    // source was used.
    stored.m_uiCollisionFlags = 0x12345u;   // the chunk's flags win
    stored.m_uiShapeKind = OV_COLLISION_SHAPE_BOX;
    stored.m_uiDynamic = 1;
    stored.m_fMass = 2.0f;
    stored.m_fRestitution = 0.3f;
    stored.m_fFriction = 0.25f;
    stored.m_fSecondFriction = 0.75f;
    stored.m_fLinearDamping = 0.2f;
    stored.m_fAngularDamping = 0.4f;
    stored.m_uiUserWord = 42;
    input.m_Definition = stored;
    // Per-field chunks are nobody's any more.
    input.m_Attributes = {OvPackAttribute::Float("m_fMass", 9.0f)};
    OvDefCollisionNode* pDef = LoadChunk(input);
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->m_uiCollisionFlags, 0x30000u);
    EXPECT_EQ(pDef->m_uiShapeKind, OV_COLLISION_SHAPE_BOX);
    EXPECT_EQ(pDef->m_uiDynamic, 1u);
    EXPECT_FLOAT_EQ(pDef->m_fMass, 2.0f);
    EXPECT_FLOAT_EQ(pDef->m_fRestitution, 0.3f);
    EXPECT_FLOAT_EQ(pDef->m_fFriction, 0.25f);
    EXPECT_FLOAT_EQ(pDef->m_fSecondFriction, 0.75f);
    EXPECT_FLOAT_EQ(pDef->m_fLinearDamping, 0.2f);
    EXPECT_FLOAT_EQ(pDef->m_fAngularDamping, 0.4f);
    EXPECT_EQ(pDef->m_uiUserWord, 42u);
    // The parent has to be moved before the instance is made, because the body takes its starting
    // place from the parent at that moment.
    m_pParent->GetLocalMatrixForWrite()->SetRow(3, OvVector3(1, 2, 3));
    OvSgBodyNode* pBody = BodyOf(Instance(pDef, m_pParent));
    ASSERT_NE(pBody, nullptr);
    EXPECT_FALSE(pBody->IsStatic());
    EXPECT_FLOAT_EQ(pBody->m_fMass, 2.0f);
    EXPECT_FLOAT_EQ(pBody->m_fLinearDamping, 0.2f);
    EXPECT_EQ(pBody->m_uiUserWord1, 42u);
    // The box's centre (0, 3, 10) in the parent's place, not at the world's origin.
    EXPECT_NEAR((pBody->GetPosition() - OvVector3(1, 5, 13)).Length(), 0.0f, 1e-5f);
    // The body's position is the box's centre, not the parent's origin. If that offset were not
    // taken back out, the parent would jump from (1, 2, 3) to (1, 5, 13).
    EXPECT_NEAR((m_pParent->GetLocalMatrix()->GetTranslation() - OvVector3(1, 2, 3)).Length(), 0.0f, 1e-5f)
        << "the parent follows the body from where it stands";
    auto* pGroup = dynamic_cast<OvCollShapeGroup*>(pBody->GetShape());
    ASSERT_NE(pGroup, nullptr);
    EXPECT_NE(dynamic_cast<OvCollShapeBox*>(pGroup->GetEntry(0).pShape), nullptr);
    EXPECT_FLOAT_EQ(pGroup->GetEntry(0).pShape->GetFriction(), 0.25f);
}

TEST_F(OvCollisionDefTest, AStoredDefinitionChunkTooShortForItsRecordLeavesTheDefaults)
{
    OvPackCollisionChunkInput input;
    input.m_Mesh = OvTwoTriangleFloor();
    OvPackAttribute shortRecord;
    shortRecord.m_Name = OV_COLLISION_DEFINITION_CHUNK;
    shortRecord.m_uiTypeCode = ATTR_TYPE_BYTES;
    OvPackStoredCollisionDef stored;
    // Set to 1 so that a record used in spite of its length would show up as a dynamic definition;
    // the checks below expect the default 0.
    stored.m_uiDynamic = 1;
    shortRecord.m_Data = OvPackStoredCollisionDefinitionRecord(stored);
    // Four bytes short of a full record, so most of its fields are present, yet none of them may
    // be applied.
    shortRecord.m_Data.resize(OV_DEF_COLLISION_NODE_STORED_SIZE - 4);
    input.m_Attributes = {shortRecord};
    testing::internal::CaptureStdout();
    OvDefCollisionNode* pDef = LoadChunk(input);
    // The capture ends before the first ASSERT, since an early return would otherwise leave stdout
    // captured for the tests that follow.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->m_uiDynamic, 0u);
    EXPECT_EQ(pDef->m_uiShapeKind, OV_COLLISION_SHAPE_MESH);
    EXPECT_FLOAT_EQ(pDef->m_fMass, 10.0f);
    EXPECT_NE(out.find("stored record ignored"), std::string::npos) << out;
    EXPECT_NE(out.find("runs past its block"), std::string::npos) << out;
}

TEST_F(OvCollisionDefTest, WithoutAParentThereIsNoBodyAndWithoutAMeshOnlyTheStaticFlag)
{
    OvPackCollisionChunkInput input;
    input.m_Mesh = OvTwoTriangleFloor();
    OvDefCollisionNode* pDef = LoadChunk(input);
    ASSERT_NE(pDef, nullptr);
    OvSgBodyInstanceNode* pLone = Instance(pDef, nullptr);
    // The instance itself is still created without a parent; only its body is left out, and
    // nothing joins the manager.
    ASSERT_NE(pLone, nullptr);
    EXPECT_EQ(pLone->GetBodies().GetCount(), 0u);
    EXPECT_EQ(OvPhysicsManager::Get()->GetBodies().GetCount(), 0u);

    OvDefCollisionNode bare;
    // Differs from the body's own initial mass of 1, so the check below can tell whether it was
    // passed on.
    bare.m_fMass = 3.0f;
    OvSgRigidBodyNode body;
    bare.BuildCollision(&body);
    EXPECT_EQ(body.GetShape(), nullptr);
    EXPECT_TRUE(body.IsStatic());
    EXPECT_FLOAT_EQ(body.m_fMass, 1.0f) << "no mass without a mesh";
    // The static flag follows m_uiDynamic even when no shape can be built, and a second build on
    // the same body updates it.
    bare.m_uiDynamic = 1;
    bare.BuildCollision(&body);
    EXPECT_FALSE(body.IsStatic());

    // A primitive has no root box to fit over a mesh without nodes: no shape
    // either, only the static flag; the mesh shape itself needs none.
    OvCollTestMesh empty;
    // Finished without a single triangle, which gives a mesh object that exists but has no root
    // node.
    ASSERT_TRUE(empty.Finish());
    empty.m_pMesh->AddRef();  // the test's own reference: the definition only borrows it
    bare.SetAssociatedNode(empty.m_pMesh.get());
    bare.m_uiDynamic = 0;
    for (uint32_t uiKind : {0u, 2u, 3u})
    {
        SCOPED_TRACE(uiKind);
        bare.SetShapeKind(uiKind);
        // A fresh body for each kind, so that a shape or mass left by an earlier pass cannot
        // affect the checks.
        OvSgRigidBodyNode primitive;
        bare.BuildCollision(&primitive);
        EXPECT_EQ(primitive.GetShape(), nullptr);
        EXPECT_TRUE(primitive.IsStatic());
        EXPECT_FLOAT_EQ(primitive.m_fMass, 1.0f);
    }
    bare.SetShapeKind(4);
    OvSgRigidBodyNode meshBody;
    bare.BuildCollision(&meshBody);
    EXPECT_NE(dynamic_cast<OvCollShapeMesh*>(meshBody.GetShape()), nullptr);
    // Locals are destroyed in reverse order, so the mesh goes before bare. Clearing the borrowed
    // pointer keeps bare from holding a mesh that no longer exists.
    bare.SetAssociatedNode(nullptr);
}

TEST_F(OvCollisionDefTest, DampingsAreClampedAndTheUserWordPassed)
{
    OvPackCollisionChunkInput input;
    input.m_Mesh = OvTwoTriangleFloor();
    OvDefCollisionNode* pDef = LoadChunk(input);
    ASSERT_NE(pDef, nullptr);
    // Both dampings are outside the range 0 to 1, one on each side: -0.5 must reach the body as 0
    // and 7 as 1.
    pDef->m_fLinearDamping = -0.5f;
    pDef->m_fAngularDamping = 7.0f;
    pDef->m_uiUserWord = 42;
    pDef->m_uiDynamic = 1;
    pDef->m_fMass = 2.0f;
    OvSgRigidBodyNode body;
    pDef->BuildCollision(&body);
    EXPECT_EQ(body.m_fLinearDamping, 0.0f);
    EXPECT_EQ(body.m_fAngularDamping, 1.0f);
    EXPECT_EQ(body.m_uiUserWord1, 42u);
    EXPECT_FALSE(body.IsStatic());
    // A dynamic body of mass 2 has the inverse mass 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(body.GetInverseMass(), 0.5f);
}

// Stored whole definitions: the record the writer lays out, read back and made
// into a definition by its class, over meshes whose root boxes are known.
TEST_F(OvCollisionDefTest, StoredDefinitionsFitPrimitivesToTheRootBox)
{
    // One row of the table: the shape kind to store and the half extents of the mesh it is fitted
    // to.
    struct Case
    {
        uint32_t uiKind;
        OvVector3 half;
    };
    const OvVector3 centre(1, 2, 3);
    // The extents are chosen so that each fitting rule gives a distinct number. The sphere reaches
    // the box's corner: sqrt(3 * 3 + 4 * 4 + 0) = 5, not the largest extent 4. The cylinder stands
    // along y, with half height 2 and radius 3, the larger of x and z. The box keeps the extents
    // as they are.
    for (const Case& c : {Case{2, OvVector3(3, 4, 0)}, Case{3, OvVector3(1, 2, 3)}, Case{0, OvVector3(1, 2, 3)}})
    {
        SCOPED_TRACE(c.uiKind);
        OvPackStoredCollisionDef stored;
        stored.m_Name = "Stored";
        stored.m_uiShapeKind = c.uiKind;
        stored.m_fFriction = 0.3f;
        stored.m_uiDynamic = 1;
        stored.m_fMass = 4.0f;
        OvImageWriter writer;
        OvPackHeader holder;
        holder.m_Name = "Holder";
        // The holder header only refers to the block by index, so the record's block must be added
        // to the writer first.
        holder.m_iDataBlock = int32_t(writer.AddDataBlock(OvPackStoredCollisionDefinitionBlock(stored)));
        writer.AddHeader(holder);
        const std::vector<uint8_t> bytes = OvTestWriteImage(writer);
        OvTestReadImage image(bytes, "Levels/Stored.Epc", "Stored");
        ASSERT_EQ(image.m_eState, OvImageReadState::Ready) << image.m_Image.GetMessage();
        OvImageCheck check("Levels/Stored.Epc");
        // Reads the record straight from the block, without the fixture's loader. Null means it
        // was refused, with the reason in check.
        OvDefCollisionNode* pDef = OvDefCollisionNode::CreateFromStoredRecord(image.DataBlock(0), 0, check);
        ASSERT_NE(pDef, nullptr) << check.GetMessage();
        EXPECT_STREQ(pDef->GetName(), "Stored");
        EXPECT_EQ(pDef->m_uiShapeKind, c.uiKind);
        EXPECT_FLOAT_EQ(pDef->m_fFriction, 0.3f);

        OvCollTestMesh mesh;
        OvBuildPackedMesh(BoxSpanningMesh(centre, c.half), mesh);
        mesh.m_pMesh->AddRef();  // the test's own reference: the definition only borrows it
        pDef->SetAssociatedNode(mesh.m_pMesh.get());
        const OvCollMeshNode* pRoot = mesh.m_pMesh->GetNode(0);
        // Confirms the input first: if the packed root box were wrong, the shape checks below
        // would fail for a reason unrelated to the fitting.
        ASSERT_NEAR(pRoot->m_afHalfExtents[0], c.half.x, 1e-6f);

        OvSgRigidBodyNode body;
        pDef->BuildCollision(&body);
        // A fitted primitive is not the body's shape itself. It is the single entry of a group,
        // whose local matrix moves it onto the root box's centre.
        auto* pGroup = dynamic_cast<OvCollShapeGroup*>(body.GetShape());
        ASSERT_NE(pGroup, nullptr);
        ASSERT_EQ(pGroup->GetChildCount(), 1u);
        const OvMatrix44& local = pGroup->GetEntry(0).mLocal;
        EXPECT_NEAR((local.GetTranslation() - centre).Length(), 0.0f, 1e-6f) << "on the root box's centre";
        // Row 3 holds the translation, so its last element must stay 1 for the matrix to remain a
        // plain affine transform.
        EXPECT_EQ(local.m[3][3], 1.0f);
        OvCollShape* pChild = pGroup->GetEntry(0).pShape;
        if (c.uiKind == 2)
        {
            auto* pSphere = dynamic_cast<OvCollShapeSphere*>(pChild);
            ASSERT_NE(pSphere, nullptr);
            EXPECT_FLOAT_EQ(pSphere->GetRadius(), 5.0f);
        }
        else if (c.uiKind == 3)
        {
            auto* pCylinder = dynamic_cast<OvCollShapeCylinder*>(pChild);
            ASSERT_NE(pCylinder, nullptr);
            EXPECT_FLOAT_EQ(pCylinder->GetRadius(), 3.0f);
            EXPECT_FLOAT_EQ(pCylinder->GetHalfHeight(), 2.0f);
        }
        else
        {
            auto* pBox = dynamic_cast<OvCollShapeBox*>(pChild);
            ASSERT_NE(pBox, nullptr);
            EXPECT_NEAR((pBox->GetHalfExtents() - c.half).Length(), 0.0f, 1e-6f);
        }
        EXPECT_FLOAT_EQ(pChild->GetFriction(), 0.3f) << "the group hands the coefficients on";
        EXPECT_FALSE(body.IsStatic());
        EXPECT_FLOAT_EQ(body.m_fMass, 4.0f);

        // This definition was handed to the test directly and is not in m_Roots, so it is released
        // here. The mesh is detached first because it is local to this pass, and the flush
        // completes the deferred deletion before the next case starts.
        pDef->SetAssociatedNode(nullptr);
        OvNodeBase::Release(pDef);
        m_App.FlushDeferred();
    }
}

TEST_F(OvCollisionDefTest, AStoredRecordPastItsBlockIsRefused)
{
    // One hundred bytes cannot hold a whole record, so the call must give null and also mark the
    // check as failed, which is how a caller learns that the image is bad.
    std::vector<uint8_t> bytes(100, 0);
    OvImageCheck check("Levels/Short.Epc");
    EXPECT_EQ(OvDefCollisionNode::CreateFromStoredRecord(OvImageBlockView(bytes.data(), 100), 0, check), nullptr);
    EXPECT_TRUE(check.HasFailed());
}

TEST_F(OvCollisionDefTest, AHeaderMadeInCodeHasTheChunkDefaults)
{
    OvDefCollisionHeader header;
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OCDH"));
    EXPECT_EQ(header.m_uiObjectSize, 112u);
    EXPECT_EQ(header.m_cDefClassId, OvMakeClassId("OCDN"));
    // The header and a definition made in code start with the same flags, so an object built
    // without a chunk behaves like one whose chunk left them at the default.
    EXPECT_EQ(header.m_uiCollisionFlags, 0xF0000u);
    EXPECT_EQ(header.m_uiReserved, 0u);
    OvDefCollisionNode def;
    EXPECT_EQ(def.m_uiCollisionFlags, 0xF0000u);
    EXPECT_FLOAT_EQ(def.m_fRestitution, 0.1f);
    EXPECT_FLOAT_EQ(def.m_fMass, 10.0f);
}
