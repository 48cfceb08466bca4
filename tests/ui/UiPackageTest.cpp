/*
 * Writes small UI packages to a temporary folder, opens and links them, and checks what reaches
 * the chunk handlers and what is left after freeing. A package has a base set and, with a suffix,
 * a language set; linking checks a set's chunks and passes them by four-character code to the
 * registered handlers. The tests' own chunks go to a recording handler whose log shows order,
 * words and relocation counts. Handlers, fonts and scenes live in process-wide registries, so a
 * test frees its package before it ends, and linking runs with ChunkHandlerLock held.
 */
#include <gtest/gtest.h>

#include <functional>

#include "runtime/OvTestTextureCreate.h"
#include "UiTestSupport.h"
#include "core/OvStringIdHash.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/CustomTextureManager.h"
#include "ui/SceneManager.h"
#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiPackage.h"
#include "tools/pack/OvUiPackageKinds.h"

using namespace uitest;

namespace
{
class UiPackageTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture although the handler map outlives them; a repeated call
    // keeps the handlers already installed.
    void SetUp() override { RegisterDefaultChunkHandlers(); }

    // Opens and links a package under the lock, as the tool node does.
    UiPackage* OpenAndLink(const std::string& name, const char* pcSuffix = nullptr)
    {
        UiPackage* pPackage = OpenUiPackage(name, pcSuffix);
        OvSpinLockGuard guard(ChunkHandlerLock);
        // EXPECT, so that a package that failed to link still goes back to the caller, who owns it
        // and has to free it.
        EXPECT_TRUE(LinkUiPackage(pPackage));
        return pPackage;
    }

    TempFolder m_Folder{"UiPackageTest"};
    // Handlers made with ScopedHandler write here. They are locals of a test body and so are gone
    // before the log is.
    std::vector<HandlerEvent> m_Log;
};

// Keeps the order of the log, so comparing with a list also checks the order of the calls, and a
// chunk that was registered twice would show.
std::vector<uint32_t> Registered(const std::vector<HandlerEvent>& log, const char* pcKind = "register")
{
    std::vector<uint32_t> parameters;
    for (const HandlerEvent& e : log)
        if (e.m_Kind == pcKind)
            parameters.push_back(e.m_uiParameter);
    return parameters;
}
}  // namespace

TEST(UiStringIdTest, KnownIdsAndCaseAndLanguageSuffixes)
{
    // Literal values pin the hash function itself; comparing two calls would not notice a changed
    // algorithm.
    EXPECT_EQ(StringIdHash(""), 0x10601BECu);
    EXPECT_EQ(StringIdHash("abc"), 0x83C969CAu);
    EXPECT_EQ(StringIdHash("TITLETXT\\TITLETXT"), 0x71EC4640u);
    EXPECT_NE(StringIdHash("ABC"), StringIdHash("abc"));

    // Indices 0 to 5 have their own suffix. The others tried, on both sides of the range and down
    // to INT32_MIN, give "_EN", so a negative index must not reach a table.
    const std::pair<int32_t, const char*> cases[] = {{0, "_EN"},  {1, "_JP"},  {2, "_FR"}, {3, "_SP"},
                                                     {4, "_GE"},  {5, "_IT"},  {6, "_EN"}, {15, "_EN"},
                                                     {-1, "_EN"}, {16, "_EN"}, {INT32_MIN, "_EN"}};
    for (const auto& [iIndex, pcSuffix] : cases)
        EXPECT_STREQ(GetUiLanguageSuffix(iIndex), pcSuffix) << iIndex;
}

TEST_F(UiPackageTest, ChunksWithHandlersAreCheckedAndRegisteredInOrderAndOthersSkipped)
{
    // Only "TSTA" gets a handler. The "NONE" chunk between the two is well formed and is passed
    // over without ending the walk.
    ScopedHandler handler("TSTA", m_Log);
    OvUiPackageWriter writer;
    OvUiPayloadWriter& first = writer.m_Base.AddChunk("TSTA", 7).m_Payload;
    first.Word(0xCAFEF00D);
    // The label follows later in the payload: the word, this reference and the float take 12
    // bytes, so the stored value is 12.
    first.Ref("second", 0);
    first.Float(1.5f);
    first.Label("second");
    first.Text("Hi");
    OvUiPayloadWriter& skipped = writer.m_Base.AddChunk("NONE", 8).m_Payload;
    skipped.Ref("far", 0);
    skipped.Label("far");
    skipped.Word(1);
    OvUiPayloadWriter& third = writer.m_Base.AddChunk("TSTA", 9).m_Payload;
    third.Label("top");
    // A reference may name a place past its label: "top" is at 0, so the two words hold 4 and 0.
    third.Ref("top", 4);
    third.Ref("top", 0);
    Write(writer, m_Folder / "Pkg");

    UiPackage* pPackage = OpenAndLink(m_Folder / "Pkg");
    ASSERT_EQ(Registered(m_Log), (std::vector<uint32_t>{7, 9}));
    // Stored references stay payload offsets; the words, floats and strings are as written.
    float fHalf = 1.5f;
    uint32_t uiHalf;
    // The log holds raw words, so the float is compared by its bits.
    std::memcpy(&uiHalf, &fHalf, 4);
    // "Hi" with its zero bytes fills one word, 48 69 00 00, which reads as 0x6948 in little-endian
    // order.
    EXPECT_EQ(m_Log[0].m_Words, (std::vector<uint32_t>{0xCAFEF00D, 12, uiHalf, 0x6948}));
    EXPECT_EQ(m_Log[0].m_uiRelocations, 1u);
    EXPECT_EQ(m_Log[1].m_Words, (std::vector<uint32_t>{4, 0}));
    EXPECT_EQ(m_Log[1].m_uiRelocations, 2u);
    EXPECT_EQ(pPackage->m_bLinked, 1);
    EXPECT_EQ(pPackage->m_bChunksLinked, 1);

    FreeUiPackage(pPackage);
    // FreeUiPackage takes the pointer by reference and clears it, which makes the second call
    // below one on null.
    EXPECT_EQ(pPackage, nullptr);
    EXPECT_EQ(Registered(m_Log, "unregister"), (std::vector<uint32_t>{7, 9}));
    FreeUiPackage(pPackage);   // null: nothing
    // Two registrations and two removals; the call on null added nothing.
    EXPECT_EQ(m_Log.size(), 4u);
}

TEST_F(UiPackageTest, ATerminatingFirstRecordRelocatesNothingAndEmptyFilesLinkNothing)
{
    ScopedHandler handler("TSTA", m_Log);
    OvUiPackageWriter writer;
    OvUiChunkWriter& chunk = writer.m_Base.AddChunk("TSTA", 1);
    chunk.m_Payload.Label("a");
    chunk.m_Payload.Ref("a", 3000);   // would be refused if it were checked
    // The walk over the relocation records ends at once, so the chunk still registers, with a
    // count of 0.
    chunk.m_bTerminatorFirst = true;
    Write(writer, m_Folder / "First");
    UiPackage* pPackage = OpenAndLink(m_Folder / "First");
    ASSERT_EQ(Registered(m_Log), (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_Log[0].m_uiRelocations, 0u);
    FreeUiPackage(pPackage);

    // Drops the events of the first package, its removal included, so that the empty log below
    // speaks for the next two.
    m_Log.clear();
    OvUiPackageWriter empty;
    empty.m_Base.m_bWriteEmpty = true;
    Write(empty, m_Folder / "Empty");
    ASSERT_TRUE(fs::exists(m_Folder / "Empty.dat"));
    EXPECT_EQ(fs::file_size(m_Folder / "Empty.dat"), 0u);
    pPackage = OpenAndLink(m_Folder / "Empty");
    // A file of zero bytes counts as no data: the pointer stays null and linking still succeeds.
    EXPECT_EQ(pPackage->m_BaseDat.m_pData, nullptr);
    EXPECT_TRUE(m_Log.empty());
    FreeUiPackage(pPackage);

    // No files at all: it opens and links, registering nothing.
    pPackage = OpenAndLink(m_Folder / "Missing", "_FR");
    EXPECT_TRUE(m_Log.empty());
    // A null package fails, unlike a package whose files are missing.
    EXPECT_FALSE(LinkUiPackage(nullptr));
    FreeUiPackage(pPackage);
}

TEST_F(UiPackageTest, TheLanguageSetsKeyFramesWinAndGpuBuffersGoAfterLinking)
{
    OvUiPackageWriter writer;
    // Tracks with ids from 1 and one key each. The sets get 3 and 5, so the count alone tells
    // which set won.
    auto tracks = [](uint32_t uiCount) {
        std::vector<OvUiTrack> list(uiCount);
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            list[i].m_uiId = i + 1;
            list[i].m_Keys.resize(1);
        }
        return list;
    };
    OvUiAddKeyFrames(writer.m_Base, tracks(3));
    writer.m_Base.m_Gpu.assign(32, 1);
    writer.m_LanguageSuffix = "_GE";
    OvUiAddKeyFrames(writer.m_Language, tracks(5));
    writer.m_Language.m_Gpu.assign(16, 2);
    Write(writer, m_Folder / "Keys");

    // Opened without OpenAndLink, because the GPU buffers are there only between opening and
    // linking.
    UiPackage* pPackage = OpenUiPackage(m_Folder / "Keys", "_GE");
    EXPECT_NE(pPackage->m_BaseGpu.m_pData, nullptr);
    EXPECT_NE(pPackage->m_LanguageGpu.m_pData, nullptr);
    EXPECT_EQ(pPackage->m_LanguageGpuPath, (m_Folder / "Keys") + "_GE.gpu");
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        ASSERT_TRUE(LinkUiPackage(pPackage));
        EXPECT_TRUE(LinkUiPackage(pPackage));   // once linked, at once
    }
    EXPECT_EQ(pPackage->m_KeyFrames.m_uiCount, 5u);
    // The key frames are read in place, right behind the 16-byte header of the language file's
    // first chunk, so that buffer has to stay for as long as the package is in use.
    EXPECT_EQ(pPackage->m_KeyFrames.m_Payload.GetData(), pPackage->m_LanguageDat.m_pData + 16);
    EXPECT_EQ(pPackage->m_BaseGpu.m_pData, nullptr);
    EXPECT_EQ(pPackage->m_LanguageGpu.m_pData, nullptr);
    // A size other than 0 therefore does not mean the buffer is still there; test the pointer.
    EXPECT_EQ(pPackage->m_BaseGpu.m_uiSize, 32u);   // sizes stay
    // The texture store must let go of its GPU pointer as well, or it would point into the freed
    // buffer.
    EXPECT_EQ(pPackage->m_CustomTextures.GetStore().m_pGpuData, nullptr);
    FreeUiPackage(pPackage);
}

TEST_F(UiPackageTest, DefaultHandlersInstallOnceAndListsAreMostRecentFirst)
{
    UiChunkHandler* pKeys = ChunkHandlerMap::Find(UiFourCc("KFRM"));
    ASSERT_NE(pKeys, nullptr);
    // This handler is not among those SetUp installs, so tests that need "PTEX" register it
    // themselves.
    RegisterCustomTextureHandler();
    UiChunkHandler* pTextures = ChunkHandlerMap::Find(UiFourCc("PTEX"));
    ASSERT_NE(pTextures, nullptr);
    RegisterDefaultChunkHandlers();
    RegisterCustomTextureHandler();
    EXPECT_EQ(ChunkHandlerMap::Find(UiFourCc("KFRM")), pKeys);
    EXPECT_EQ(ChunkHandlerMap::Find(UiFourCc("PTEX")), pTextures);
    // The loop variable is a plain pointer, while UiFourCc takes an array of five characters. The
    // cast holds because each code is four characters and a terminator.
    for (const char* pcCode : {"SCNE", "OBJS", "FONT", "TEXT"})
        EXPECT_NE(ChunkHandlerMap::Find(UiFourCc(*reinterpret_cast<const char(*)[5]>(pcCode))), nullptr) << pcCode;
    // A taken code is refused and its first handler stays; Insert does not replace.
    EXPECT_FALSE(ChunkHandlerMap::Insert(UiFourCc("KFRM"), std::make_unique<RecordingHandler>(m_Log)));
    EXPECT_EQ(ChunkHandlerMap::Find(UiFourCc("KFRM")), pKeys);

    OvUiPackageWriter writer;
    for (uint32_t i = 0; i < 2; ++i)
    {
        OvUiAddObjects(writer.m_Base, {});
        // The first word carries the chunk's number, so the order of the lists can be read back
        // below.
        OvUiAddFont(writer.m_Base, {}).m_Payload.PatchWord(0, i);
        OvUiAddText(writer.m_Base, {}).m_Payload.PatchWord(0, i);
        OvUiScene scene;
        scene.m_uiId = 100 + i;
        OvUiAddScenes(writer.m_Base, {scene});
    }
    Write(writer, m_Folder / "Lists");
    // The font list is shared by the whole process, so the test counts from what is already in it.
    const size_t uiFontsBefore = GetUiFontList().size();
    UiPackage* pPackage = OpenAndLink(m_Folder / "Lists");
    ASSERT_EQ(pPackage->m_ObjectChunks.size(), 2u);
    // Both chunks lie in one file buffer, so the higher address belongs to the chunk written
    // later, and that one comes first.
    EXPECT_GT(pPackage->m_ObjectChunks[0].GetData(), pPackage->m_ObjectChunks[1].GetData());
    ASSERT_EQ(pPackage->m_TextList.size(), 2u);
    EXPECT_EQ(pPackage->m_TextList[0].Word(0), 1u);
    EXPECT_EQ(pPackage->m_TextList[1].Word(0), 0u);
    ASSERT_EQ(GetUiFontList().size(), uiFontsBefore + 2);
    EXPECT_EQ(GetUiFontList()[0].Word(0), 1u);
    for (uint32_t uiScene : {100u, 101u})
    {
        ASSERT_NE(SceneManager::Get().FindScene(uiScene), nullptr);
        EXPECT_EQ(SceneManager::Get().FindScene(uiScene)->m_pPackage, pPackage);
    }
    FreeUiPackage(pPackage);
    // Freeing takes the package's fonts and scenes out of the shared registries, which would
    // otherwise refer to a package that is gone.
    EXPECT_EQ(GetUiFontList().size(), uiFontsBefore);
    EXPECT_EQ(SceneManager::Get().FindScene(100), nullptr);
    EXPECT_EQ(SceneManager::Get().FindScene(101), nullptr);
}

// --- Refusals ------------------------------------------------------------------------------------

namespace
{
// One way to spoil a set. m_Break gets the base set after its two good chunks were added, so
// m_Chunks.back() is chunk 3 unless the case adds another.
struct RefusalCase
{
    const char* m_pcName;
    const char* m_pcMessage;   // a part of the message
    std::function<void(OvUiSetWriter&)> m_Break;
};

// A PTEX chunk with one 4 x 4 image and one reference to it; uiCut takes bytes off the image's
// end. Dxt1 needs 8 bytes and 24-bit colour 4 * 4 * 3 = 48, so a cut of 4 leaves either one short.
OvUiPtexDesc OneImage(OvUiDdsFormat eFormat = OvUiDdsFormat::Argb32, uint32_t uiCut = 0)
{
    OvUiPtexDesc desc;
    desc.m_Images.push_back(OvUiMakeDds(4, 4, eFormat, 0xFF102030, uiCut));
    desc.m_References.push_back(OvUiTextureReference{"Tex"});
    return desc;
}
}  // namespace

TEST_F(UiPackageTest, ABrokenSetIsRefusedWholeWithOneMessageAndTheOtherSetStillLinks)
{
    ScopedHandler handler("TSTA", m_Log);
    // Without this handler the PTEX chunks would be skipped like those of an unknown code, and
    // their cases would not be refused.
    RegisterCustomTextureHandler();
    OvTestTextureCreate textures;
    const RefusalCase cases[] = {
        {"size below 16", "below 16", [](OvUiSetWriter& s) { s.m_Chunks.back().m_iStoredSize = 8; }},
        {"size past the end", "past the end", [](OvUiSetWriter& s) { s.m_Chunks.back().m_iStoredSize = 4000; }},
        {"a gap at the end", "ends inside a chunk header", [](OvUiSetWriter& s) { s.m_iDatTail = 5; }},
        {"an overrun at the end", "past the end", [](OvUiSetWriter& s) { s.m_iDatTail = -4; }},
        {"too few blocks", "no block", [](OvUiSetWriter& s) { s.m_uiDroppedBlocks = 1; }},
        {"no terminating record", "no terminating record",
         [](OvUiSetWriter& s) {
             // Gives the chunk a real relocation record, so that the records run to the end of the
             // block and nothing closes them.
             s.m_Chunks.back().m_Payload.Ref("end");
             s.m_Chunks.back().m_bNoTerminator = true;
         }},
        {"a block below 28 bytes", "below 28", [](OvUiSetWriter& s) { s.m_Chunks.back().m_iBlockSize = 20; }},
        {"a relocation past the payload", "past the payload",
         [](OvUiSetWriter& s) { s.m_Chunks.back().m_ExtraRelocations.push_back({1, 4000}); }},
        {"an unaligned relocation", "unaligned",
         [](OvUiSetWriter& s) { s.m_Chunks.back().m_ExtraRelocations.push_back({1, 2}); }},
        {"a relocated word past the payload", "names offset 5000",
         [](OvUiSetWriter& s) { s.m_Chunks.back().m_Payload.Ref("end", 5000); }},
        {"PTEX with R too large", "texture references do not fit",
         [](OvUiSetWriter& s) {
             OvUiPtexDesc d = OneImage();
             // Claims 60 references where one is stored.
             d.m_iStoredRefCount = 60;
             OvUiAddPtex(s, d);
         }},
        {"PTEX with T too large", "image table",
         [](OvUiSetWriter& s) {
             OvUiPtexDesc d = OneImage();
             d.m_iStoredImageCount = 1000;
             OvUiAddPtex(s, d);
         }},
        {"an image index equal to T", "names image 1 of 1",
         [](OvUiSetWriter& s) {
             OvUiPtexDesc d = OneImage();
             // Images count from 0, so with a single image index 1 is the first one out of range.
             d.m_References[0].m_uiImage = 1;
             OvUiAddPtex(s, d);
         }},
        {"an image table outside the payload", "image table",
         [](OvUiSetWriter& s) {
             OvUiPtexDesc d = OneImage();
             d.m_iTableOffset = 100000;
             OvUiAddPtex(s, d);
         }},
        {"an image outside the payload", "lies outside the payload",
         [](OvUiSetWriter& s) {
             OvUiPtexDesc d = OneImage();
             d.m_iFirstImageOffset = 100000;
             OvUiAddPtex(s, d);
         }},
        {"a DDS image shorter than its pixels", "shorter than its 8 bytes",
         [](OvUiSetWriter& s) { OvUiAddPtex(s, OneImage(OvUiDdsFormat::Dxt1, 4)); }},
        {"a 24-bit image shorter than its pixels", "shorter than its 48 bytes",
         [](OvUiSetWriter& s) { OvUiAddPtex(s, OneImage(OvUiDdsFormat::Rgb24, 4)); }},
    };
    int iCase = 0;
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        // Each case expects an exact list of ids, so the events of the case before have to go.
        m_Log.clear();
        OvUiPackageWriter writer;
        // Chunk 1 is good and comes before the broken part. It must not register either, which
        // holds only if the whole set is checked before a handler sees any of it.
        writer.m_Base.AddChunk("TSTA", 1).m_Payload.Word(11);
        OvUiChunkWriter& last = writer.m_Base.AddChunk("TSTA", 3);
        // The label is at offset 0, so the case that refers to "end" plus 5000 names offset 5000
        // exactly.
        last.m_Payload.Label("end");
        last.m_Payload.Word(12);
        c.m_Break(writer.m_Base);
        writer.m_LanguageSuffix = "_SP";
        writer.m_Language.AddChunk("TSTA", 2).m_Payload.Word(13);
        // Every case gets files of its own, so none can read what an earlier one left.
        const std::string path = m_Folder / ("Broken" + std::to_string(iCase++));
        Write(writer, path);

        ::testing::internal::CaptureStderr();
        // Linking still reports success when one set is refused; the two set flags below tell
        // which of them is in.
        UiPackage* pPackage = OpenAndLink(path, "_SP");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Registered(m_Log), (std::vector<uint32_t>{2}));
        EXPECT_FALSE(pPackage->m_bBaseSetLinked);
        EXPECT_TRUE(pPackage->m_bLanguageSetLinked);
        EXPECT_NE(err.find("UI package \"" + path + ".dat\": chunk "), std::string::npos) << err;
        EXPECT_NE(err.find(c.m_pcMessage), std::string::npos) << err;
        EXPECT_NE(err.find(" at offset "), std::string::npos) << err;
        // One line break means one message: checking ends at the first fault.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(pPackage->m_CustomTextures.GetStore().m_Images.empty());
        FreeUiPackage(pPackage);
        // Only what was registered is unregistered; the refused chunks 1 and 3 do not appear here
        // either.
        EXPECT_EQ(Registered(m_Log, "unregister"), (std::vector<uint32_t>{2}));
    }
    // No case, the broken PTEX chunks included, got as far as asking for a texture.
    EXPECT_TRUE(textures.m_Requests.empty());
}
