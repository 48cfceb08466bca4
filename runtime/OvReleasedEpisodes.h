#pragma once
// The released-episodes query: how many episodes of the game have been released,
// asked of the game's web service at every start. The game application stores
// the answer (-1 when it is unknown) and hands it to the adventure-game manager.
//
// The service host is not built in: it comes from the STARWAKE_SERVICE_HOST
// environment variable ("host" or "host:port", IPv6 literals in brackets), which
// is unset by default. Without it no connection is made and the count is -1. The
// reply is fetched with FetchUrlText (HttpSocket.h), so the proxy setting and the
// connect and read timeouts apply; a dead or silent server gives -1.
//
// Ownership: none; texts are returned by value.
// Thread: any thread; the query blocks its caller until the fetch ends.
// Errors: every failure gives -1 and is not reported.
#include <cstdint>
#include <string>

// Environment variable naming the service host.
inline constexpr const char* OV_SERVICE_HOST_VARIABLE = "STARWAKE_SERVICE_HOST";
// Path of the released-episodes text on the service host.
inline constexpr const char* OV_RELEASED_EPISODES_PATH = "/Starwake/static/Starwake/tag/current/ReleasedEpisodes.txt";

// "http://" + host + the path, or the empty text when the variable is unset,
// empty or not a plain host with an optional port.
std::string GetReleasedEpisodesUrl();

// The count a reply body gives: its leading decimal integer (blanks before it are
// skipped) when that is above 0 and fits 32 bits, else -1. Null gives -1.
int32_t ParseReleasedEpisodeCount(const char* pcBody);

// Runs the query: -1 without a configured host or on any failure, else the count.
int32_t QueryReleasedEpisodeCount();
