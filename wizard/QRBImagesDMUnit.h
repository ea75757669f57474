// The wizard's shared 16 by 16 image list, created before the main form and
// used by its buttons, actions and tree lists.
#pragma once

#include "platform/ui/ImageList.h"

class TQRBImagesDM {
public:
    // Indices with a fixed role; 0 and 1 have none and stay empty.
    enum ImageRole : int {
        imgPackageFailed = 2,  // a package that failed to load
        imgPackageLoaded = 3,  // a package whose data were read
        imgFolder = 4,
        imgAuthentic = 5,      // status codes of the main results
        imgNotAuthentic = 6,
        imgUnknown = 7,        // status not known, or the workstation's state
        imgWorkLog = 8,
        imgCertValid = 9,
        imgCertExpired = 10,
        imgCertRevoked = 11,
        imgCertMissing = 12,
        imgCount = 13,
    };

    // Fills ilImages16 and becomes the module that QRBImagesDM points to.
    TQRBImagesDM();
    ~TQRBImagesDM();
    TQRBImagesDM(const TQRBImagesDM&) = delete;
    TQRBImagesDM& operator=(const TQRBImagesDM&) = delete;

    platform::ui::ImageList ilImages16{16, 16};

    // The picture of one index, drawn here (empty for indices without a role).
    static QImage DrawImage(int index);
};

// The module created by the program block; null before it and after it is freed.
extern TQRBImagesDM* QRBImagesDM;
