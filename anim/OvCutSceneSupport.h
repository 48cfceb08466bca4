#pragma once
// What cut-scenes share: the text rules of the authoring tags in node names, the
// class tests by name and by class id, the tree searches the build and the start
// and stop use, and the two interfaces through which cut-scenes reach folders built
// later (the actor's home node, the adventure game's act-ending flag and episode).
//
// Ownership: searches that answer "referenced" hand a counted reference to the
// caller; collecting searches store plain pointers. Thread: main thread.
// Errors: none; misses answer null, false or leave the text as it was.
#include <string>

#include "core/OvClassId.h"

class OvDefNode;
class OvNodeBase;
class OvSgNode;
struct OvPtrArray;

// --- Text rules ----------------------------------------------------------------------------
// True when some position of A holds B's first character (both upper-cased) and B,
// compared ignoring case, fits from there. An empty A or B never matches.
bool OvCutSceneContains(const char* pcText, const char* pcPart);
// Cuts rText before the first position whose character equals rPattern[0] exactly
// and from which the pattern matches ignoring case; answers the part after the
// match. Without a match the text is unchanged and the answer is the whole text.
std::string OvCutSceneSplitAtFirst(std::string& rText, const char* pcPattern);
// The part after the last '|', '\' or '/' (a separator in the first position
// does not count).
std::string OvCutSceneLeafName(const char* pcName);
// "OV_AREA_" with the remainder of the name after its first "OV_AREA_", cut
// before its first "|".
std::string OvCutSceneAreaKey(const char* pcName);

// --- Class tests -----------------------------------------------------------------------------
// The node's class or one of its parent classes has the name / the class id.
bool OvIsOfClassName(const OvNodeBase* pNode, const char* pcClassName);
bool OvIsOfClassId(const OvNodeBase* pNode, OvClassId cClassId);

// --- Tree searches ---------------------------------------------------------------------------
// The definition itself or its nearest parent whose name contains the text
// (ignoring case), referenced, or null.
OvDefNode* FindTaggedSelfOrAncestor(OvDefNode* pDef, const char* pcText);
// The nearest parent definition (never pDef) of exactly that class id, referenced,
// or null.
OvDefNode* FindAncestorOfClassId(OvDefNode* pDef, OvClassId cClassId);
// Appends every node below pNode of that class id (or a parent class of it).
void CollectDescendantsOfClassId(OvSgNode* pNode, OvClassId cClassId, OvPtrArray* pArray);
// pWanted when it lies on the parent chain above pNode, else null.
OvSgNode* FindAncestorNode(OvSgNode* pNode, OvSgNode* pWanted);

// --- Interfaces of higher folders -------------------------------------------------------------
// Implemented by the actor class ('OARS'): the transform node the actor was placed
// under when it was first set up.
class OvCutSceneActor
{
public:
    virtual ~OvCutSceneActor() = default;
    virtual OvSgNode* GetCutSceneHomeNode() = 0;
};

// Implemented by the adventure-game manager, which installs itself when it opens
// (null removes). Without one the act never ends and the episode is -1.
class OvCutSceneGameState
{
public:
    virtual ~OvCutSceneGameState() = default;
    virtual bool IsActEnding() = 0;
    virtual int GetEpisode() = 0;

    static void Install(OvCutSceneGameState* pState);
    static OvCutSceneGameState* Get();
};

// Class ids of the higher folders' classes that cut-scenes test for.
inline constexpr OvClassId OV_ACTOR_CLASS_ID = OvMakeClassId("OARS");
inline constexpr OvClassId OV_NARRATIVE_MANAGER_CLASS_ID = OvMakeClassId("ONAM");
