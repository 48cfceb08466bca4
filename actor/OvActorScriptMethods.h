#pragma once
// OvActorScriptMethods: the method table scripts see on every actor (and, by
// the parent walk of the engine bindings, on every derived enemy kind): speech
// with its wait, inventory, the AI's movement values and targets, behaviour,
// animation with its waits, facing and teleports, the physics, stealth and
// movement switches, splines, weapon fire, death, invisibility fading, glow and
// patrol pauses. The table joins the engine bindings under "OvSgActorNode"
// before main.
//
// The methods only store values or call the actor's own operations; every
// refusal is a script message line ending with a node's name in brackets, and
// no method raises a script error of its own (the wrappers still reject a wrong
// self, argument count or kind).
// Thread: main thread, inside a script resume. Errors: as above.
#include <cstdint>
#include <string>

struct lua_State;

// Stores the 67 actor methods, in their fixed order, into the table at the top
// of the stack.
void RegisterActorMethods(lua_State* pState);

// What "say" measures a line by: the text without a leading speech id ("SID_"
// anywhere in it drops the first nine characters of a text longer than eight)
// and without the blanks and control or high bytes before it.
std::string ActorSpeechWorkingCopy(const char* pcText);
