/*
 * Keeps the updater in use, falling back to a static default whose check posts its finished
 * notification before it returns.
 */
#include "platform/CocoaGameUpdater.h"

#include "platform/CocoaGameApplication.h"

namespace
{
CocoaGameUpdater g_DefaultUpdater;
CocoaGameUpdater* g_pUpdater = nullptr;
}  // namespace

void CocoaGameUpdater::CheckForUpdatesInBackground()
{
    CocoaGameApplication::Shared().PostNotification(COCOAGAME_UPDATE_DRIVER_FINISHED);
}

CocoaGameUpdater* CocoaGameUpdater::SetShared(CocoaGameUpdater* pUpdater)
{
    CocoaGameUpdater* pPrevious = g_pUpdater;
    g_pUpdater = pUpdater;
    return pPrevious;
}

CocoaGameUpdater* CocoaGameUpdater::GetShared()
{
    // Never null, unlike the previous updater SetShared answers.
    return g_pUpdater ? g_pUpdater : &g_DefaultUpdater;
}
