#pragma once
// The engine's event-queue template, declared once. Each subsystem that queues
// nodes defines the specialization for its own node type (the animator's stream
// queue in anim/, the audio manager's music queue in audio/), so one name never
// carries two definitions in a program.
template <class T>
class Ov_TEventQueueItem;

template <class T>
class Ov_TEventQueue;
