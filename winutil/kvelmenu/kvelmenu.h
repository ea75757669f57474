// The functions kvelmenu exports: per-window owner-drawn popup menus. A window
// handle is a handle of the window layer (platform::wnd::FromWidget for a host
// widget); strings are 1251.
#pragma once

#include <cstdint>

#include "platform/wnd/Window.h"

#define KVEL_EXPORT extern "C" __attribute__((visibility("default")))

using KvelWindow = platform::wnd::HWND;

KVEL_EXPORT int16_t AttachContextMenu(KvelWindow window);
KVEL_EXPORT void AddItem2ContextMenu(int16_t handle, int32_t separator, const char* text, const char* pictureFile, int32_t enabled);
KVEL_EXPORT void RemoveAllItemsInContextMenu(int16_t handle);
KVEL_EXPORT void RemoveContextMenu(int16_t handle);
KVEL_EXPORT int32_t ShowContextMenu(int16_t handle, KvelWindow window, int32_t x, int32_t y);
