// The functions kvelcnxtmenu exports: one owner-drawn popup menu bound to one
// window. A window handle is a handle of the window layer
// (platform::wnd::FromWidget for a host widget); strings are 1251.
#pragma once

#include <cstdint>

#include "platform/wnd/Window.h"

#define KVEL_EXPORT extern "C" __attribute__((visibility("default")))

using KvelWindow = platform::wnd::HWND;

KVEL_EXPORT int32_t CreateContextualMenu(KvelWindow window);
KVEL_EXPORT int32_t AddItemToContextualMenu(int32_t separator, const char* text, const char* pictureFile, int32_t enabled);
KVEL_EXPORT int32_t ShowContextualMenu(int32_t x, int32_t y);
KVEL_EXPORT void RemoveContextualMenu();
