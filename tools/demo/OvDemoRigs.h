#pragma once
// OvDemoRigs: a foe's animation set for the demo episode, written under its
// body's entity: a small rig (the animator the actor finds on its transform
// node) and below it an animation controller holding one state per entry, each
// state playing one short one-channel stream of the rig. The controller steps
// its states through the animator above it, and the actor binds the first
// controller below its parent, so both are written before the actor's
// definition; each state's animation entry names its stream, which the loader
// resolves once the level is in. The streams stand outside the entity: one
// under the rig would play on its own, besides the controller's copy.
//
// Names: the controller "<name>_Controller", the rig "<name>_Rig", each state
// "<name><state>" (so a request for "<state>" finds it) and its stream
// "<name><state>_Stream"; each stream sways the first joint slightly, or (a
// rearing state) pitches it up, lifted, and holds it there. A rig
// with a striding state gains a "Distance" channel after its joints, and each
// striding stream a locator channel over it that carries the stride forward.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <string>
#include <vector>

class OvImageWriter;

struct OvDemoRigState
{
    std::string m_Suffix;       // e.g. "_Walk"
    float m_fSeconds = 0.5f;    // the stream's length
    bool m_bLooped = false;
    float m_fStride = 0.0f;     // m forward over the stream: its root motion, which walks the actor
    float m_fRear = 0.0f;       // degrees the first joint (and what hangs on it) pitches nose up, lifted, and holds
};

struct OvDemoRig
{
    std::string m_Name;                      // e.g. "Skarnthrall"
    std::vector<std::string> m_Joints;       // the rig's channels; each after the first hangs below the first
    std::vector<OvDemoRigState> m_States;    // in the controller's order (a request takes the first match)
    bool m_bHoldsPose = false;               // the "_Hold" stream under the rig
    // The sway of a state without rearing as a whole pose of the first joint
    // (its turn, scale and offset), for a rig whose meshes ride on that joint:
    // the lone offset curve the others keep is a channel too short to sample,
    // which leaves the joint unturned and unscaled, so nothing on it is drawn.
    bool m_bSwaysWholePose = false;
};

// Writes the controller, its states and their entries and the rig under the
// parent header, and the streams; the rig's header index in *puiRig when asked.
bool OvDemoAddRig(OvImageWriter& rWriter, const OvDemoRig& rig, int32_t iParent, std::string& rError,
                  uint32_t* puiRig = nullptr);
