// Exported bitmap writers: load, compute, then write the whole file at once.
#include "winutil/kvelctl/BitmapFiles.h"
#include "winutil/kvelctl/kvelctl.h"

using namespace winutil;

KVEL_EXPORT int32_t CreateBitmapMask(const char* pictureFile, const char* maskFile) {
    if (!pictureFile || !maskFile) return 0;
    Pixels picture;
    // An empty picture is refused here, so the marking and the file layout below work on at least
    // one pixel.
    if (!LoadPixels(pictureFile, picture) || picture.width <= 0 || picture.height <= 0) return 0;
    return WriteNewFile(maskFile, MaskFileBytes(picture.width, picture.height, MarkBackground(picture))) ? 1 : 0;
}

KVEL_EXPORT int32_t CreateDisabledBitmap(const char* pictureFile, const char* maskFile, const char* outputFile, uint32_t tint) {
    if (!pictureFile || !maskFile || !outputFile) return 0;
    Pixels picture, mask;
    int maskDepth = 0;
    if (!LoadPixels(pictureFile, picture) || !LoadPixels(maskFile, mask, &maskDepth)) return 0;
    // The mask must match pixel for pixel, since both are read with the same index. Nothing has
    // been written yet, so a refusal leaves an existing output file as it was.
    if (mask.width != picture.width || mask.height != picture.height || maskDepth != 1) return 0;
    std::vector<uint8_t> white(mask.colors.size());
    // 1 marks a transparent pixel, which the grey picture shows as 255.
    for (size_t i = 0; i < white.size(); ++i) white[i] = (mask.colors[i] & 0xFFFFFF) == 0xFFFFFF;
    return WriteNewFile(outputFile, GreyFileBytes(picture, white, tint)) ? 1 : 0;
}
