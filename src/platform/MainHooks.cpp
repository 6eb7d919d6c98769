/*
 * Holds the one installed hooks pointer, null until set() installs one.
 */
#include "platform/MainHooks.h"

namespace {
IMainWindowHooks* g_hooks = nullptr;
}

IMainWindowHooks* MainHooks::get()
{
    return g_hooks;
}

void MainHooks::set(IMainWindowHooks* hooks)
{
    g_hooks = hooks;
}
