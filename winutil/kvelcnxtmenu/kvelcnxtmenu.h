// The functions kvelcnxtmenu exports: one owner-drawn popup menu bound to one
// window. A window handle is the host's QWidget* as an opaque pointer; strings are 1251.
#pragma once

#include <cstdint>

#define KVEL_EXPORT extern "C" __attribute__((visibility("default")))

using KvelWindow = void*;

KVEL_EXPORT int32_t CreateContextualMenu(KvelWindow window);
KVEL_EXPORT int32_t AddItemToContextualMenu(int32_t separator, const char* text, const char* pictureFile, int32_t enabled);
KVEL_EXPORT int32_t ShowContextualMenu(int32_t x, int32_t y);
KVEL_EXPORT void RemoveContextualMenu();
