/*
 * Builds and tears down a cut-scene from the definition file that carries this node's name.
 * BuildFromFile loads the file, walks its definitions and sorts them by export tag and class into
 * builders, which append to m_Items what has to be played or placed. Names tie the parts together:
 * keys cut from definition names select the area and the animator instance. Stop ends the items
 * but keeps them and the file; those go in DeleteRuntimeData or the destructor.
 */
#include "anim/OvDefAnimationCutSceneNode.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "anim/OvAnimationCutsceneManager.h"
#include "anim/OvAnimationManager.h"
#include "anim/OvCutSceneItem.h"
#include "anim/OvCutSceneSupport.h"
#include "anim/OvDefAnimStreamNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvCString.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvAttributeTarget.h"
#include "render/OvAreaManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvMessageManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

OV_RTTI OvDefAnimationCutSceneNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAnimationCutSceneNode", &OvDefNode::s_Rtti,
                                           OvMakeClassId("OCSD"), 0, OV_DEF_NODE_STORED_SIZE,
                                           &OvAnimationCutsceneManager::s_pInstance,
                                           &OvNewObject<OvDefAnimationCutSceneNode>);

namespace
{
constexpr OvClassId kAnimatorDefId = OvMakeClassId("OAMD");
constexpr uint32_t kSpeechCategory = 3;

OvSgNode* DefaultScene()
{
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    return pScenes ? pScenes->GetDefaultScene() : nullptr;
}

// The first instance of the first area definition whose name contains the key.
OvSgNode* FindArea(const std::string& key)
{
    OvAreaManager* pAreas = OvAreaManager::Get();
    for (OvDefNode* pDef = pAreas ? pAreas->m_pDefNodes : nullptr; pDef; pDef = pDef->m_pNextDef)
    {
        if (pDef->GetInstanceCount() > 0 && OvCutSceneContains(pDef->GetName(), key.c_str()))
            return pDef->GetInstance(0);
    }
    return nullptr;
}

// The first animator definition of the animation manager whose name contains the
// key and that has an instance.
OvDefNode* FindInstancedAnimatorDef(const std::string& key)
{
    OvAnimationManager* pAnim = OvAnimationManager::Get();
    for (OvDefNode* pDef = pAnim ? pAnim->m_pDefNodes : nullptr; pDef; pDef = pDef->m_pNextDef)
    {
        if (OvIsOfClassName(pDef, "OvDefAnimatorNode") && pDef->GetInstanceCount() > 0 &&
            OvCutSceneContains(pDef->GetName(), key.c_str()))
            return pDef;
    }
    return nullptr;
}

// The animator instance a stream of the cut-scene plays on (see the build rules).
OvSgNode* FindStreamAnimator(const std::string& key)
{
    if (OvDefNode* pDef = FindInstancedAnimatorDef(key))
    {
        // The first instance is the fallback when no name matches exactly. The loop does not stop
        // at a match, so the last matching instance wins.
        OvSgNode* pChosen = pDef->GetInstance(0);
        std::string wanted = key;
        wanted = OvCutSceneSplitAtFirst(wanted, "OV_ANIMATOR_");
        for (uint32_t i = 0; i < pDef->GetInstanceCount(); ++i)
        {
            OvSgNode* pInstance = pDef->GetInstance(i);
            std::string name = pInstance->GetNameOrDefault();
            OvCutSceneSplitAtFirst(name, ":");
            const std::string value = OvCutSceneSplitAtFirst(name, "OV_ANIMATOR_");
            // An instance matches with the wanted text itself or with "_0" added: for "Guard" both
            // "Guard" and "Guard_0" fit, but "Guard_1" does not.
            if (value == wanted || value == wanted + "_0")
                pChosen = pInstance;
        }
        return pChosen;
    }
    // No instanced definition matched, so animator instances are searched by their own names
    // instead.
    OvAnimationManager* pAnim = OvAnimationManager::Get();
    for (OvSgNode* pNode = pAnim ? pAnim->m_pSgNodes : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        if (OvIsOfClassName(pNode, "OvSgAnimatorNode") && OvCutSceneContains(pNode->GetName(), key.c_str()))
            return pNode;
    }
    return nullptr;
}

void SendToNarrative(const char* pcText, uint32_t uiParam)
{
    if (OvMessageManager* pMessages = OvMessageManager::Get())
        pMessages->SendToManager(OV_NARRATIVE_MANAGER_CLASS_ID, pcText, uiParam);
}

// The speech id of an audio file name: the file's base name without its
// extension, every "SID_" taken out, read as a decimal number (0 when none).
int SpeechIdOf(const char* pcFileName)
{
    std::string base = pcFileName ? pcFileName : "";
    const size_t uiSlash = base.find_last_of("\\/");
    if (uiSlash != std::string::npos)
        base = base.substr(uiSlash + 1);
    const size_t uiDot = base.find_last_of('.');
    if (uiDot != std::string::npos)
        base.resize(uiDot);
    std::string rest;
    for (size_t i = 0; i < base.size();)
    {
        // The first letter must be a capital S, while the other three characters match in either
        // case. "VO/SID_0123.wav" becomes "SID_0123", then "0123", and yields 123; "EN_SID_5"
        // becomes "EN_5", which does not start with a number and yields 0.
        if (base[i] == 'S' && i + 4 <= base.size() && StringCompareNoCaseN(base.c_str() + i, "SID_", 4) == 0)
        {
            i += 4;
            continue;
        }
        rest += base[i++];
    }
    const long lValue = std::strtol(rest.c_str(), nullptr, 10);
    // Where long has 64 bits, a number such as 3000000000 fits it but not an int, so it answers 0
    // rather than a converted, unrelated id.
    if (lValue > INT32_MAX || lValue < INT32_MIN)
        return 0;
    return int(lValue);
}
}  // namespace

OvDefAnimationCutSceneNode::OvDefAnimationCutSceneNode() = default;

OvDefAnimationCutSceneNode::~OvDefAnimationCutSceneNode()
{
    // The items were made from the file's definitions, so they go before this node gives up its
    // reference to the file.
    ClearItems();
    OvNodeBase::Release(m_File);
    m_File = nullptr;
    OvNodeBase::Release(m_Root);
    m_Root = nullptr;
}

void OvDefAnimationCutSceneNode::ClearItems()
{
    // Items go last to first, so a later item's instance never outlives the
    // nodes an earlier one restored.
    while (!m_Items.empty())
        m_Items.pop_back();
}

void OvDefAnimationCutSceneNode::DeleteRuntimeData()
{
    ClearItems();
    OvNodeBase::Release(m_File);
    // Cleared so that the destructor does not release the same reference again. m_Root is not
    // touched here; Stop and the destructor release it.
    m_File = nullptr;
    OvDefNode::DeleteRuntimeData();
}

void OvDefAnimationCutSceneNode::AddItem(OvDefNode* pDef, OvSgNode* pTarget, OvSgNode* pPlacement,
                                         OvSgNode* pAnimator)
{
    auto item = std::make_unique<OvCutSceneItem>();
    item->Init(pDef, pTarget, pPlacement);
    // Of the builders here, only BuildStream passes an animator; the other items skip the
    // collecting step.
    if (pAnimator)
        item->CollectSceneNodes(pAnimator);
    m_Items.push_back(std::move(item));
}

void OvDefAnimationCutSceneNode::BuildExported(OvDefNode* pDef, OvSgNode* pRoot)
{
    OvSgNode* pArea = FindArea(OvCutSceneAreaKey(pDef->GetName()));
    if (!pArea)
        pArea = DefaultScene();
    // A given root takes precedence; the area found by name, or else the default scene, is used
    // only without one.
    AddItem(pDef, pRoot ? pRoot : pArea, nullptr, nullptr);
}

void OvDefAnimationCutSceneNode::BuildStream(OvDefNode* pDef, OvSgNode* pRoot)
{
    auto* pStream = dynamic_cast<OvDefAnimStreamNode*>(pDef);
    // Runs ahead of the early returns below, so a stream that gets no item still lengthens the
    // cut-scene. With m_fDuration at 12.5, a stream of 10 changes nothing and one of 14 raises it
    // to 14.
    if (pStream && pStream->m_fDuration > m_fDuration)
        m_fDuration = pStream->m_fDuration;
    OvAnimationManager* pAnim = OvAnimationManager::Get();
    if (pAnim)
    {
        // The lookup uses this definition's tag as a name. A hit means that no item is made, and
        // the reference the lookup returned is given back first.
        if (OvDefNode* pKnown = pAnim->FindDefNodeByName(pDef->GetTagOrDefault()))
        {
            OvNodeBase::Release(pKnown);
            return;
        }
    }
    std::string key = pDef->GetNameOrDefault();
    // The result is dropped because the call is made for what it leaves in key; the next split
    // works on that remainder.
    OvCutSceneSplitAtFirst(key, "_Anim_");
    key = OvCutSceneSplitAtFirst(key, "::");
    const size_t uiBar = key.find_last_of('|');
    // Only the part after the last bar counts: "Rig|Body|Guard" becomes "Guard".
    if (uiBar != std::string::npos)
        key = key.substr(uiBar + 1);
    OvSgNode* pArea = FindArea(OvCutSceneAreaKey(pDef->GetNameOrDefault()));
    OvSgNode* pAnimator = FindStreamAnimator(key);
    if (!pAnimator)
        return;
    // CreateInstance copies this bit into an instance's loop flag, so it is cleared before the
    // item is made. The change is to the definition itself, and nothing in this class's code shown
    // here sets it again.
    if (pStream)
        pStream->m_uiFlags &= ~0x1u;
    // The stream plays on the animator, while the root or area is passed separately as the
    // placement.
    AddItem(pDef, pAnimator, pRoot ? pRoot : pArea, pAnimator);
}

void OvDefAnimationCutSceneNode::BuildSpeech(OvDefNode* pDef)
{
    if (OvAttribute* pCategory = FindClassAttribute(pDef, OvString("Category")))
        WriteAttributeValue(pCategory, pDef, float(kSpeechCategory));
    const char* pcFile = "";
    if (OvAttribute* pFile = FindClassAttribute(pDef, OvString("AudioFilename")))
    {
        // The attribute is found through the class, so it must be bound to this object before
        // m_pValue is read. The type code is checked as well, since the cast to OvString holds
        // only for string values.
        pFile->BindToObject(static_cast<OvDummyBaseClass*>(static_cast<OvNodeBase*>(pDef)));
        if (pFile->m_pValue && pFile->GetTypeCode() == ATTR_TYPE_STRING)
            pcFile = static_cast<const OvString*>(pFile->m_pValue)->GetCString();
    }
    // Sent even when no file name was found; the id is then 0.
    SendToNarrative("AddSidToIgnore", uint32_t(SpeechIdOf(pcFile)));
}

void OvDefAnimationCutSceneNode::BuildAnimatorOf(OvDefNode* pDef, OvSgNode* pRoot)
{
    OvDefNode* pParent = pDef->GetParentDef();
    if (!pParent)
        return;
    OvDefNode* pAnimatorDef = nullptr;
    if (pParent->GetRtti() && pParent->GetRtti()->GetClassId() == kAnimatorDefId)
    {
        pAnimatorDef = pParent;
        // The ancestor search below hands back a counted reference. Taking one here too lets the
        // single Release at the end serve both branches.
        pAnimatorDef->AddRef();
    }
    else
    {
        pAnimatorDef = FindAncestorOfClassId(pParent, kAnimatorDefId);
    }
    if (!pAnimatorDef)
        return;
    std::string key = pAnimatorDef->GetNameOrDefault();
    key = OvCutSceneSplitAtFirst(key, "::");
    // An animator definition that already has an instance and whose name contains the key is
    // enough; no second item is added for it.
    if (!FindInstancedAnimatorDef(key))
        AddItem(pAnimatorDef, pRoot ? pRoot : DefaultScene(), nullptr, nullptr);
    OvNodeBase::Release(pAnimatorDef);
}

int OvDefAnimationCutSceneNode::BuildFromFile(OvSgNode* pRoot)
{
    OvFileManager* pFiles = OvFileManager::Get();
    OvNodeBase* pLoaded = pFiles ? pFiles->RequestFileLoad(GetNameOrDefault(), 0, nullptr, nullptr, nullptr) : nullptr;
    auto* pFile = dynamic_cast<OvDefFileNode*>(pLoaded);
    // m_File takes its own reference before the loader's is released, so the file cannot be freed
    // in between. A loaded node of another class leaves m_File null, and the build answers 0.
    OvSetCountedLink(m_File, pFile);
    OvNodeBase::Release(pLoaded);
    if (!m_File)
        return 0;
    for (uint32_t i = 0; i < m_File->GetDefinitionCount(); ++i)
    {
        OvDefNode* pDef = m_File->GetDefinitionAt(i);
        if (!pDef)
            continue;
        // A tag on the definition or on an ancestor keeps it out of the class-based builders
        // below. Only a definition whose own leaf name has the tag becomes an item, so the
        // children of an exported node do not get items of their own.
        if (OvDefNode* pTagged = FindTaggedSelfOrAncestor(pDef, "OV_FORCEEXPORT_"))
        {
            OvNodeBase::Release(pTagged);
            if (OvCutSceneContains(OvCutSceneLeafName(pDef->GetName()).c_str(), "OV_FORCEEXPORT_"))
                BuildExported(pDef, pRoot);
            continue;
        }
        if (OvIsOfClassName(pDef, "OvDefAnimStreamNode"))
            BuildStream(pDef, pRoot);
        const bool bAudio = OvIsOfClassName(pDef, "OvDefAudioNode");
        if (bAudio)
            BuildSpeech(pDef);
        // Audio and camera definitions may sit below an animator; that animator needs an item of
        // its own if no instance of it exists yet.
        if (bAudio || OvIsOfClassName(pDef, "OvDefCameraNode"))
            BuildAnimatorOf(pDef, pRoot);
    }
    // Linked only after a successful load and held until Stop or the destructor releases it.
    OvSetCountedLink(m_Root, pRoot);
    return 1;
}

int OvDefAnimationCutSceneNode::Stop(int bReset)
{
    // While this flag is set, SampleAnimCurveKeys8 snaps times to 1/30-second frames: 1.05 s gives
    // floor(31.5) = 31 and samples at about 1.033 s. Clearing it returns those curves to unsnapped
    // times.
    if (OvAnimationManager* pAnim = OvAnimationManager::Get())
        pAnim->m_bCutScene = 0;
    SendToNarrative("ResetSidToIgnore", 0);
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (m_File && pWindows && pCameras)
    {
        for (uint32_t i = 0; i < m_File->GetDefinitionCount(); ++i)
        {
            OvDefNode* pDef = m_File->GetDefinitionAt(i);
            if (!OvIsOfClassName(pDef, "OvDefCameraNode"))
                continue;
            for (uint32_t j = 0; j < pDef->GetInstanceCount(); ++j)
            {
                // Each camera instance of the file is swapped for the default camera before the
                // items are ended below.
                if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(pDef->GetInstance(j)))
                    pWindows->ReplaceCamera(pCameras->GetDefaultCamera(), pCamera);
            }
        }
    }
    for (auto& item : m_Items)
        item->End(bReset);
    if (m_Root)
    {
        // The root outlives the cut-scene, so its animator link is cleared before the reference is
        // dropped. Nulling m_Root makes a second Stop skip this block.
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(m_Root))
            pTransform->m_pAnimator = nullptr;
        OvNodeBase::Release(m_Root);
        m_Root = nullptr;
    }
    return 1;
}
