// The functions kvelmenu exports: per-window owner-drawn popup menus. A
// window handle is the host's QWidget* as an opaque pointer; strings are 1251.
#pragma once

#include <cstdint>

#define KVEL_EXPORT extern "C" __attribute__((visibility("default")))

using KvelWindow = void*;

KVEL_EXPORT int16_t AttachContextMenu(KvelWindow window);
KVEL_EXPORT void AddItem2ContextMenu(int16_t handle, int32_t separator, const char* text, const char* pictureFile, int32_t enabled);
KVEL_EXPORT void RemoveAllItemsInContextMenu(int16_t handle);
KVEL_EXPORT void RemoveContextMenu(int16_t handle);
KVEL_EXPORT int32_t ShowContextMenu(int16_t handle, KvelWindow window, int32_t x, int32_t y);
