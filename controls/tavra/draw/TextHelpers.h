// Small text and rectangle helpers of the sheet-form control's engine (narrow
// strings are code page 1251).
#pragma once

#include <cstddef>

#include "controls/tavra/template/ByteBuffer.h"
#include "platform/gdi/Gdi.h"

// In place: a blank between groups of three digits of the integer part (before the
// first '.'), counted from its end; a leading '-' stays with the digits. The buffer
// must have room for (length - 1) / 3 more characters.
void GroupDigits(char* text);
int CountChar(const char* text, char ch);
void NormalizeRect(platform::gdi::Rect& rect);
// A copy of the text in the buffer (which grows or shrinks in its blocks); none for no text.
char* AssignInBlocks(CByteBuffer& buffer, const char* text);
// In place: every backslash followed by 'n' becomes ch.
void UnescapeNewlines(char* text, char ch);
// The text after the count-th occurrence of ch; none when there are fewer.
const char* SkipFields(const char* text, int count, char ch);
// Converts text to UTF-16 into buffer (size in 16-bit units, terminator included)
// when it fits and returns 0; otherwise writes nothing and returns the size needed.
int WideSizeNeeded(char16_t* buffer, int size, const char* text);
constexpr int Align4(int n) { return (n + 3) & ~3; }
// a * b / c rounded to the nearest, as the platform's MulDiv; -1 for c == 0.
int MulDiv(int a, int b, int c);
