#pragma once
// OvDemoShaderCache: the program cache files the act draws with, at every
// graphics quality: the level's lit entity programs, the window copy, the UI's
// and the overlay's flat programs, the screen effects' hand-written pairs and
// the V-particle fountain's. The keys and the per-quality writer are declared
// in OvDemoEpisode.h.
//
// Ownership: plain functions. Thread: any. Errors: false with a message naming the file.
#include <filesystem>
#include <string>

bool OvDemoWriteShaderCache(const std::filesystem::path& cache, std::string& rError);
