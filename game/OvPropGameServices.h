#pragma once
// OvPropGameServices: what the scripted props (the prop node and the shark,
// vine and vis-eye) need of the adventure-game manager and of actors: the
// manager's instance list, the player's actor, the actor that owns a physics
// body, and the two actor orders the creatures give (kill with a damage kind,
// switch behaviour by name).
//
// The adventure-game manager implements this and installs itself with
// OvSetPropGameServices when it opens. Until then the default answers the
// instance list and the player from the script registry's adventure game
// (OvGetScriptGameServices) and finds no actor by body; KillActor and
// SetActorBehaviour are the actor's own Kill and SetBehaviour, so tests can
// record the orders in place of carrying them out.
//
// Ownership: the installer keeps its object alive while it is installed.
// Thread: main thread. Errors: none; a missing manager answers null.
class OvSgActorNode;
class OvSgBodyNode;
class OvSgNode;

class OvPropGameServices
{
public:
    virtual ~OvPropGameServices() = default;
    // Head of the manager's instance list (linked through m_pNextInstance), or null.
    virtual OvSgNode* GetFirstInstance();
    // The player's actor (no reference), or null.
    virtual OvSgActorNode* GetPlayerActor();
    // The actor whose collision body this is (no reference), or null.
    virtual OvSgActorNode* FindActorByBody(OvSgBodyNode* pBody) { return nullptr; }
    // OvSgActorNode::Kill: the damage kind ("venom" is death cause 4); nothing
    // when it is already dead or there is no actor.
    virtual void KillActor(OvSgActorNode* pActor, const char* pcDamage);
    // OvSgActorNode::SetBehaviour by name ("wait" puts it into WAIT at once).
    virtual void SetActorBehaviour(OvSgActorNode* pActor, const char* pcName);
};

// Installs the services (null restores the default); returns the previous ones.
OvPropGameServices* OvSetPropGameServices(OvPropGameServices* pServices);
// Never null.
OvPropGameServices& OvGetPropGameServices();
