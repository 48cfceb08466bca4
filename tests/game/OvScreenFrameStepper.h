#pragma once
// The frame stepper of the game-screen tests: serves the file manager's queued
// jobs on a loader thread, runs the UI tool node's job pass and one UI tick, and
// the application's manager updates, frame by frame, until an element's
// animation is done. Serving wraps a call that may block on a load (a
// manager's first frame) with a loader thread that serves jobs meanwhile.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"

class OvScreenFrameStepper
{
public:
    OvScreenFrameStepper(OvApp& rApp, OvFileManager& rFiles, OvVelaToolNode& rNode)
        : m_rApp(rApp), m_rFiles(rFiles), m_rNode(rNode)
    {
    }

    // Runs fn while a loader thread serves every job queued before or during it.
    template <typename F>
    void Serving(F&& fn)
    {
        std::atomic<bool> bDone{false};
        std::thread loader([&] {
            while (!bDone.load())
                if (!m_rFiles.ServeOneJob())
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            while (m_rFiles.ServeOneJob())
            {
            }
        });
        fn();
        bDone = true;
        loader.join();
    }

    // One frame: queued jobs served, the job pass, one UI tick, the manager updates.
    void Frame()
    {
        Tick();
        m_rApp.UpdateManagers();
    }

    // Frames until the element's animation is done, stopping after the UI tick
    // that finished it (before the managers see it); false after uiLimit frames.
    bool UntilDone(uint32_t uiId, uint32_t uiLimit = 600)
    {
        for (uint32_t i = 0; i < uiLimit; ++i)
        {
            if (SceneManager::Get().IsObjectAnimationDone(uiId))
                return true;
            Tick();
            if (SceneManager::Get().IsObjectAnimationDone(uiId))
                return true;
            m_rApp.UpdateManagers();
        }
        return false;
    }

private:
    void Tick()
    {
        Serving([] {});
        m_rNode.RunJobPass();
        m_rNode.AdvanceTime(1.0f / 60.0f);
    }

    OvApp& m_rApp;
    OvFileManager& m_rFiles;
    OvVelaToolNode& m_rNode;
};
