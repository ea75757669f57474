// The functions kvelctl exports to host programs. A window handle is a handle
// of the window layer (a host widget gets one from platform::wnd::FromWidget);
// strings are 1251; handles are the 16-bit slot numbers of the library's table
// (-1 on failure).
#pragma once

#include <cstdint>

#include "platform/wnd/Window.h"

#define KVEL_EXPORT extern "C" __attribute__((visibility("default")))

using KvelWindow = platform::wnd::HWND;

// Error list.
KVEL_EXPORT int16_t AttachErrorList(KvelWindow window);
KVEL_EXPORT int32_t AddItem2ErrorList(int16_t handle, int16_t type, int32_t code, const char* text, const char* extraText);
KVEL_EXPORT void RemoveAllItemsInErrorList(int16_t handle);
KVEL_EXPORT void RemoveErrorList(int16_t handle);
KVEL_EXPORT void SetGetErrorListDrawEnable(int16_t handle, int32_t* value, int32_t set);
KVEL_EXPORT int32_t GetErrorListRef(int16_t handle, int32_t x, int32_t y, char* buffer, int32_t bufferSize);
KVEL_EXPORT void SendMouseWheelInErrorList(int16_t handle, uintptr_t wParam, intptr_t lParam);
KVEL_EXPORT int32_t IsMouseOverErrorList(int16_t handle);
KVEL_EXPORT int32_t Exp2FileFromErrorList(int16_t handle, const char* fileName, int32_t overwrite);

// Bitmap files.
KVEL_EXPORT int32_t CreateBitmapMask(const char* pictureFile, const char* maskFile);
KVEL_EXPORT int32_t CreateDisabledBitmap(const char* pictureFile, const char* maskFile, const char* outputFile, uint32_t tint);

// Window helpers.
KVEL_EXPORT int32_t DrawSplitterTracker(KvelWindow window, int32_t drawSecond, int32_t x2, int32_t y2, int32_t x1, int32_t y1,
                                        int32_t width, int32_t height);
KVEL_EXPORT int32_t GetCursorPosInWnd(KvelWindow window, int32_t* x, int32_t* y);
KVEL_EXPORT KvelWindow CreateSizeGrip(KvelWindow parent, int32_t* width, int32_t* height);
KVEL_EXPORT int32_t MoveSizeGrip(KvelWindow parent, KvelWindow grip);
KVEL_EXPORT int32_t DestroySizeGrip(KvelWindow grip);
KVEL_EXPORT int32_t GetSmallCaptionFont(char* faceName, int32_t* size);
