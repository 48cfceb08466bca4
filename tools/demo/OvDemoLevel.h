#pragma once
// OvDemoLevel: the act's level image and what stands in it. The room's meshes
// (floor, walls, pillars, the ledge, the wheel, the mirror, the figures, the boxes and
// every foe's and terminal's body), its collision and navigation meshes, and
// the nodes placed in its scene: the player's, the foe's and the examine box's
// actors and interactable, the wheel's and the speech's animators and their
// sounds, the ambience, the lights and light-sample volumes, the intro script's
// node, the bloom filter and the accumulation switch; and the sound files the
// level itself names. The front end's copy of the room is built from the same
// meshes.
//
// Ownership: plain functions and values. Thread: any. Errors: answers false
// with a message naming what could not be built or written.
#include <cstdint>
#include <filesystem>
#include <string>

class OvImageWriter;
class OvLevelImageBuilder;

// The room's textures, materials and meshes, not yet built into an image.
OvLevelImageBuilder OvDemoBuildLevel();
// The act's level image: a scene holding the built level, its collision and
// navigation meshes and every node standing in it.
bool OvDemoBuildActImage(OvImageWriter& rWriter, std::string& rError);
// The two point lights, under the scene chunk.
void OvDemoAddLights(OvImageWriter& rWriter, uint32_t uiScene);
// For a copy of the room without rigs: stands the pieces a rig's channel would
// place (the wheel, the foes' rearing parts) where the act's rigs hold them at rest.
void OvDemoStandRigPiecesInPlace(OvLevelImageBuilder& rLevel);
// The hum, the chime and the speech lines the level plays, and the Vorkan's sounds.
bool OvDemoWriteLevelSounds(const std::filesystem::path& root, std::string& rError);
