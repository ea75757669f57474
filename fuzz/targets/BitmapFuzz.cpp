// A picture file as the mask and grey writers read it: the mask is made from
// it, then the grey picture from it and that mask, and from it as its own mask.
#include <string>

#include "fuzz/FuzzUtil.h"
#include "winutil/kvelctl/kvelctl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz::ScratchFolder("bitmap");
    const std::string picture = folder + "/picture.bmp", mask = folder + "/mask.bmp", grey = folder + "/grey.bmp";
    fuzz::EmptyFolder(folder);
    fuzz::WriteFile(picture, fuzz::AsView(data, size));
    if (CreateBitmapMask(picture.c_str(), mask.c_str())) CreateDisabledBitmap(picture.c_str(), mask.c_str(), grey.c_str(), 0);
    CreateDisabledBitmap(picture.c_str(), picture.c_str(), grey.c_str(), 0x00808080);
    return 0;
}
