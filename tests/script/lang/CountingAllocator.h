// CountingAllocator.h - a lua_Alloc for tests that counts, checks and fails.
//
// Keeps every live block with its size, so it can tell the live bytes at any
// moment and catch a caller that resizes or frees a block with a size other
// than the one it was given (a size mismatch is recorded in `errors`). It can
// refuse the n-th non-free request, every shrink, or any block above a size,
// and calls an optional observer before each request. Owned by the test that
// opens the state with it; must outlive the state. Single thread.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct CountingAllocator {
    struct Request {
        size_t osize;
        size_t nsize;
        bool refused;
    };

    // Refuse the n-th request that asks for memory (1-based; 0: never).
    size_t failAt = 0;
    // Refuse requests that shrink a block.
    bool failShrinks = false;
    // Refuse requests above this size.
    size_t maxBlock = static_cast<size_t>(1) << 30;
    // Called before each request with (block, osize, nsize).
    std::function<void(void *, size_t, size_t)> observer;

    std::map<void *, size_t> live;
    size_t liveBytes = 0;
    size_t requests = 0; // requests that asked for memory
    std::vector<Request> log;
    std::vector<std::string> errors;

    static void *Alloc(void *ud, void *ptr, size_t osize, size_t nsize)
    {
        return static_cast<CountingAllocator *>(ud)->Realloc(ptr, osize, nsize);
    }

    void *Realloc(void *ptr, size_t osize, size_t nsize)
    {
        if (observer)
            observer(ptr, osize, nsize);
        if (ptr != nullptr) {
            auto it = live.find(ptr);
            if (it == live.end())
                errors.push_back("unknown block");
            else if (it->second != osize)
                errors.push_back("block of " + std::to_string(it->second) + " bytes passed as " + std::to_string(osize));
        } else if (osize != 0) {
            errors.push_back("null block with size " + std::to_string(osize));
        }
        if (nsize == 0) {
            log.push_back({osize, nsize, false});
            if (ptr != nullptr) {
                auto it = live.find(ptr);
                if (it != live.end()) {
                    liveBytes -= it->second;
                    live.erase(it);
                }
                std::free(ptr);
            }
            return nullptr;
        }
        requests++;
        bool refuse = (failAt != 0 && requests == failAt) || (failShrinks && ptr != nullptr && nsize < osize) ||
                      nsize > maxBlock;
        log.push_back({osize, nsize, refuse});
        if (refuse)
            return nullptr;
        // The old entry goes first: the old address is not used after realloc.
        size_t oldSize = 0;
        if (ptr != nullptr) {
            auto it = live.find(ptr);
            if (it != live.end()) {
                oldSize = it->second;
                live.erase(it);
            }
        }
        void *block = std::realloc(ptr, nsize);
        if (block == nullptr) {
            if (ptr != nullptr)
                live.emplace(ptr, oldSize);
            return nullptr;
        }
        liveBytes -= oldSize;
        live[block] = nsize;
        liveBytes += nsize;
        return block;
    }
};
