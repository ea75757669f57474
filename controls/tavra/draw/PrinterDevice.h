// A printer device context with its print job, in the order a Windows-style
// printer is driven: StartDoc, then per page a reset of the page setup,
// StartPage and EndPage, then EndDoc or AbortDoc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::gdi {
class Dc;
}

// The part of a printer's DEVMODE the print job sets.
struct CDevMode {
    static constexpr uint32_t kOrientationField = 0x1;   // DM_ORIENTATION
    static constexpr uint32_t kPaperSizeField = 0x2;     // DM_PAPERSIZE
    static constexpr int16_t kPaperA4 = 9;
    static constexpr int16_t kPortrait = 1;
    static constexpr int16_t kLandscape = 2;

    uint32_t fields = 0;
    int16_t orientation = kPortrait;
    int16_t paperSize = kPaperA4;
};

class CPrinterDevice {
public:
    // Spooler results of EndPage and EndDoc (SP_*).
    static constexpr int kSpError = -1;
    static constexpr int kSpAppAbort = -2;
    static constexpr int kSpUserAbort = -3;
    static constexpr int kSpOutOfDisk = -4;
    static constexpr int kSpOutOfMemory = -5;
    static constexpr int kMmText = 1;

    virtual ~CPrinterDevice();

    // The output context, which also answers the device queries.
    virtual platform::gdi::Dc* Dc() = 0;
    // Starts the print document; > 0 on success.
    virtual int StartDoc(const std::string& docName) = 0;
    // Takes a new page setup for the pages that follow (ResetDC).
    virtual bool Reset(const CDevMode& mode) = 0;
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    virtual int EndDoc() = 0;
    virtual int AbortDoc() = 0;

    // Mapping mode and origins: only device pixels (MM_TEXT) exist here, so these
    // only keep what the caller set.
    int SetMapMode(int mode);
    int GetMapMode() const { return mapMode_; }
    void SetWindowOrg(int x, int y);
    void SetViewportOrg(int x, int y);

private:
    int mapMode_ = kMmText;
};

// A printer over the drawing layer: a system print queue (`copies` copies of
// each document), or a PDF file when no queue is named. Null when the printer
// cannot be opened.
std::unique_ptr<CPrinterDevice> OpenPrinterDevice(const std::string& queue, const std::string& pdfPath, int dpi,
                                                  int copies = 1);
