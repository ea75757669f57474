#include "controls/tavra/draw/PrinterDevice.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/Files.h"

CPrinterDevice::~CPrinterDevice() = default;

int CPrinterDevice::SetMapMode(int mode) {
    const int previous = mapMode_;
    mapMode_ = mode;
    return previous;
}

void CPrinterDevice::SetWindowOrg(int, int) {}

void CPrinterDevice::SetViewportOrg(int, int) {}

namespace {

// A printer of the drawing layer. A PDF target takes one file per print
// document: the first at the given path, later ones numbered beside it.
class CGdiPrinterDevice : public CPrinterDevice {
public:
    CGdiPrinterDevice(std::string queue, std::string pdfPath, int dpi, int copies)
        : queue_(std::move(queue)), pdfPath_(std::move(pdfPath)), dpi_(dpi), copies_(copies) {}

    ~CGdiPrinterDevice() override {
        // A document still open is abandoned, not printed.
        if (docStarted_) AbortDoc();
    }

    bool Open() {
        dc_ = platform::gdi::Dc::CreatePrinter(queue_, queue_.empty() ? DocumentPath(1) : std::string(), dpi_,
                                               copies_);
        return dc_ != nullptr;
    }

    platform::gdi::Dc* Dc() override { return dc_.get(); }

    int StartDoc(const std::string& docName) override {
        if (docStarted_) return kSpError;
        ++documents_;
        if (documents_ > 1 || !dc_) {
            // The previous document's output is finished: the next one gets a fresh printer.
            dc_ = platform::gdi::Dc::CreatePrinter(queue_, queue_.empty() ? DocumentPath(documents_) : std::string(),
                                                   dpi_, copies_);
            if (!dc_) return kSpError;
        }
        dc_->SetDocumentName(docName);
        if (queue_.empty()) {
            // The output file must be creatable now, not only when the first page begins.
            platform::win::File file;
            if (!file.Open(DocumentPath(documents_), platform::win::File::kWrite, 0, platform::win::File::kCreateAlways))
                return kSpError;
        }
        docStarted_ = true;
        pages_ = 0;
        return documents_;
    }

    bool Reset(const CDevMode& mode) override {
        if (!dc_) return false;
        if ((mode.fields & kPaperSizeField) && mode.paperSize != CDevMode::kPaperA4) return false;
        if (!(mode.fields & kOrientationField)) return true;
        return dc_->SetPageOrientation(mode.orientation == CDevMode::kLandscape);
    }

    int StartPage() override {
        if (!docStarted_ || !dc_) return kSpError;
        if (!dc_->StartPage()) return kSpError;
        ++pages_;
        return 1;
    }

    // The layer finishes a page when the next one starts or the document ends.
    int EndPage() override { return docStarted_ && pages_ > 0 ? 1 : kSpError; }

    int EndDoc() override {
        if (!docStarted_) return kSpError;
        docStarted_ = false;
        if (pages_ == 0) {
            // Nothing was printed: no empty file is left behind.
            if (queue_.empty()) platform::win::DeleteFile(DocumentPath(documents_));
            return 1;
        }
        return dc_->EndDoc() ? 1 : kSpError;
    }

    int AbortDoc() override {
        if (!docStarted_) return kSpError;
        docStarted_ = false;
        if (!queue_.empty()) return dc_->AbortDoc() ? 1 : kSpError;
        // A PDF writer cannot cancel: the output is closed and removed.
        if (pages_ > 0) dc_->EndDoc();
        platform::win::DeleteFile(DocumentPath(documents_));
        return 1;
    }

private:
    static constexpr uint32_t kPaperSizeField = CDevMode::kPaperSizeField;
    static constexpr uint32_t kOrientationField = CDevMode::kOrientationField;

    std::string DocumentPath(int number) const {
        if (number <= 1) return pdfPath_;
        const size_t slash = pdfPath_.find_last_of('/');
        size_t dot = pdfPath_.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = pdfPath_.size();
        return pdfPath_.substr(0, dot) + "-" + std::to_string(number) + pdfPath_.substr(dot);
    }

    std::string queue_;
    std::string pdfPath_;
    int dpi_;
    int copies_;
    std::unique_ptr<platform::gdi::Dc> dc_;
    bool docStarted_ = false;
    int documents_ = 0;
    int pages_ = 0;
};

}  // namespace

std::unique_ptr<CPrinterDevice> OpenPrinterDevice(const std::string& queue, const std::string& pdfPath, int dpi,
                                                  int copies) {
    if (queue.empty() && pdfPath.empty()) return nullptr;
    auto device = std::make_unique<CGdiPrinterDevice>(queue, pdfPath, dpi, copies);
    if (!device->Open()) return nullptr;
    return device;
}
