// Device contexts over QPainter: a QImage back buffer or a PDF QPrinter.
#include "platform/gdi/Gdi.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/Toolkit.h"
#include "platform/text/CodePage.h"
#include "platform/win/Files.h"
#include "platform/win/TempPath.h"

namespace platform::gdi {

namespace {

// The length counts 1251 bytes, and no terminator is looked for. Null text or a length of zero or
// less gives an empty string. QString copies the characters, so the local buffer may go away on
// return.
QString ToQ(const char* text, int length) {
    if (!text || length <= 0) return QString();
    std::u16string w = platform::text::Cp1251ToUtf16(std::string_view(text, static_cast<size_t>(length)));
    return QString(reinterpret_cast<const QChar*>(w.data()), static_cast<qsizetype>(w.size()));
}

// Goes through unsigned char so that callers can pass codes from 128 up without a sign. A
// conversion that yields nothing gives '?'.
QChar ToQChar(unsigned char ch) {
    char c = static_cast<char>(ch);
    std::u16string w = platform::text::Cp1251ToUtf16(std::string_view(&c, 1));
    return w.empty() ? QChar(u'?') : QChar(w[0]);
}

QColor ToQColor(ColorRef c) { return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))); }

// The average width by the weighted letter frequencies that the classic
// TrueType tables use (newer fonts average over all their glyphs, which
// makes Cyrillic-rich substitutes look wider than the faces they stand for).
int AverageCharWidth(const QFont& font, QPaintDevice* device) {
    // Weights for a to z, then the blank. They add up to 1000, the divisor below, so a font whose
    // characters all advance 8 pixels comes out as 8000 / 1000 = 8.
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                    56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    // Fractional metrics keep the letters' rounding errors from adding up; the sum is rounded
    // once, at the end.
    QFontMetricsF fm(font, device);
    double sum = 0;
    for (int i = 0; i < 26; ++i) sum += weights[i] * fm.horizontalAdvance(QChar(u'a' + i));
    sum += weights[26] * fm.horizontalAdvance(QChar(u' '));
    return static_cast<int>(std::lround(sum / 1000.0));
}

// Right and bottom lie just outside a Rect, and QRect takes a width and height: {10, 20, 110, 50}
// becomes 100 by 30 at (10, 20). Using QRect's own right() later would give 109.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Turns a LogFont into a QFont sized in pixels. The sign of the height chooses its meaning:
// negative is the em height, positive the cell height, and zero asks for a default that grows with
// the resolution. GetTextMetrics relies on the pixel size being set here.
QFont MakeQFont(const LogFont& lf, int dpiY) {
    QFont f(QString::fromStdString(platform::text::Cp1251ToUtf8(MapFaceName(lf.faceName))));
    f.setKerning(false);  // extents are the sums of the characters' advances
    f.setHintingPreference(QFont::PreferNoHinting);
    int h = lf.height;
    // Integer division: 96 dpi gives 12 pixels and 300 dpi gives 37. The result is negated so that
    // the em branch below handles it.
    if (h == 0) h = -std::max(1, dpiY / 8);  // the stock size: 12 pixels at 96 dpi
    if (h < 0) {
        f.setPixelSize(std::max(1, -h));
    } else {
        // A cell height: the em height is the cell height less the internal leading.
        f.setPixelSize(h);
        // The first size is a probe to learn the font's proportions. If a font set to 20 pixels
        // measures 25 high, the em becomes 20 * 20 / 25 = 16, which brings the whole cell back to
        // about 20.
        QFontMetricsF fm(f);
        double em = fm.height() > 0 ? h * h / fm.height() : h;
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    }
    // An unspecified weight becomes 400, the normal one; the others are held to 1 to 1000, the
    // range QFont accepts.
    int weight = lf.weight <= 0 ? 400 : std::clamp(lf.weight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    return f;
}

}  // namespace

// Rectangles that do not meet would produce crossed edges: 0 to 10 against 20 to 30 gives left 20
// and right 10. The result is then a default Rect, so callers have one form of "nothing" to deal
// with.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return Rect{};
    return r;
}

// Lower case and the stripped trailing blanks serve the comparison alone: "Arial Cyr " finds
// "arial cyr", while an unknown face is returned exactly as given. Table keys must therefore be in
// lower case without trailing blanks.
std::string MapFaceName(const std::string& face1251) {
    std::string f = platform::text::AnsiLowerCase(face1251);
    while (!f.empty() && f.back() == ' ') f.pop_back();
    struct Map {
        const char* face;
        const char* family;
    };
    static const Map maps[] = {
        {"arial", "Liberation Sans"},
        {"arial cyr", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"times new roman cyr", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier new cyr", "Liberation Mono"},
        {"tahoma", "DejaVu Sans Condensed"},
    };
    for (const Map& m : maps)
        if (f == m.face) return m.family;
    return face1251;
}

Font::~Font() = default;

// No QFont is made yet. Dc::SelectFont builds one, because a height of 0 depends on the resolution
// of the context the font is selected into.
std::unique_ptr<Font> Font::Create(const LogFont& lf) { return std::unique_ptr<Font>(new Font(lf)); }

struct Dc::Impl {
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPrinter> printer;
    // Declared after image and printer on purpose: members are destroyed in reverse order, so the
    // painter goes while the device it draws on still exists. The Create functions set exactly one
    // of the two devices.
    QPainter painter;
    int dpiX = 96;
    int dpiY = 96;
    // Not owned and not dereferenced after selection; it is kept to be handed back by SelectFont
    // and SelectedFont. Drawing and measuring use qfont and escapement, which are copies.
    Font* selected = nullptr;
    int escapement = 0;  // of the selected font, kept so the font may go first
    QFont qfont;
    ColorRef textColor = 0;
    ColorRef bkColor = Rgb(255, 255, 255);
    // The caller's clip is remembered apart from the painter, which cannot hold one before
    // StartPage has begun it and whose clipping ScrollRect turns off for a while.
    std::optional<Rect> clip;
    bool pageStarted = false;  // printers of CreatePrinter: the output has begun
    // A print queue's document is drawn into this PDF file (1251 path) and
    // handed to the queue when it ends; an abandoned one never reaches it.
    std::string queue;
    // Non-empty as long as the file is still to be dealt with. FinishSpool clears it, which makes
    // a second call, such as the one from the destructor after EndDoc, do nothing.
    std::string spoolFile;
    std::string docName;
    int copies = 1;

    // Ends the drawing of a queue's document and removes its file, printed or not.
    bool FinishSpool(bool print);

    // Fonts are measured against the device they will be drawn on, so that measured and drawn
    // widths agree.
    QPaintDevice* Device() const {
        if (image) return image.get();
        return printer.get();
    }
    QFontMetrics Metrics() const { return QFontMetrics(qfont, Device()); }
};

Dc::Dc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A queue's document that was not ended is dropped and its file removed. For an image or a plain
// PDF an open painter is ended normally, which completes the PDF, so destroying the context is not
// a way to discard one.
Dc::~Dc() {
    if (!impl_) return;
    if (!impl_->queue.empty()) impl_->FinishSpool(false);
    else if (impl_->painter.isActive()) impl_->painter.end();
}

namespace {

extern "C" char** environ;

// Hands a PDF file to a print queue with the print system's own client
// (argument list, no shell) and waits for its answer.
bool SubmitToQueue(const std::string& queueUtf8, const std::string& titleUtf8, int copies, const std::string& file) {
    const std::string count = std::to_string(copies > 0 ? copies : 1);
    // The "--" ends the options, so a file name starting with a dash is still read as a file. The
    // pointers stay valid because the strings behind them outlive the call.
    const char* argv[] = {"lp", "-s", "-d", queueUtf8.c_str(), "-t", titleUtf8.c_str(), "-n", count.c_str(), "--",
                          file.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, so anything but 0
    // means that lp was not started.
    if (::posix_spawnp(&pid, "lp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    // Waiting also reaps the child, which would otherwise remain as a zombie. A signal may
    // interrupt the wait, and that alone is a reason to try again.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    // True means that lp exited with 0, having accepted the job; it does not mean that the paper
    // is out. An lp killed by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The order matters. Ending the painter completes the PDF, so it has to come before the file is
// submitted, and SubmitToQueue returns after lp has exited, so the file is not deleted under it. A
// document without a started page has no active painter and is not sent.
bool Dc::Impl::FinishSpool(bool print) {
    if (spoolFile.empty()) return false;
    const bool drawn = painter.isActive() && painter.end();
    bool ok = false;
    if (print && drawn)
        ok = SubmitToQueue(platform::text::Cp1251ToUtf8(queue), platform::text::Cp1251ToUtf8(docName), copies,
                           platform::win::ToSystemPath(spoolFile));
    platform::win::DeleteFile(spoolFile);
    spoolFile.clear();
    return ok;
}

std::unique_ptr<Dc> Dc::CreateImage(int width, int height, int dpiX, int dpiY) {
    EnsureApplication();
    auto impl = std::make_unique<Impl>();
    // A QImage with a zero side is null and cannot be painted on, hence at least one pixel each
    // way.
    impl->image = std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    impl->image->fill(Qt::white);
    impl->dpiX = dpiX > 0 ? dpiX : 96;
    impl->dpiY = dpiY > 0 ? dpiY : 96;
    // QImage stores its resolution in dots per metre: 96 / 0.0254 is 3779.5, rounded to 3780. Font
    // metrics taken against the image use it.
    impl->image->setDotsPerMeterX(static_cast<int>(std::lround(impl->dpiX / 0.0254)));
    impl->image->setDotsPerMeterY(static_cast<int>(std::lround(impl->dpiY / 0.0254)));
    if (!impl->painter.begin(impl->image.get())) return nullptr;
    impl->painter.setRenderHint(QPainter::Antialiasing, false);
    impl->painter.setRenderHint(QPainter::TextAntialiasing, true);
    impl->qfont = MakeQFont(LogFont{}, impl->dpiY);
    return std::unique_ptr<Dc>(new Dc(std::move(impl)));
}

// Drawing begins right here, so the first page is open on return and NewPage adds the others. The
// printer is fully set up before the painter begins, because QPrinter does not take a new format,
// file name or resolution while it is printing.
std::unique_ptr<Dc> Dc::CreatePdf(const std::string& path, bool landscape, int dpi) {
    EnsureApplication();
    auto impl = std::make_unique<Impl>();
    impl->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *impl->printer;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(platform::win::ToSystemPath(path)));
    p.setResolution(dpi > 0 ? dpi : 300);
    p.setFullPage(true);
    p.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (!impl->painter.begin(&p)) return nullptr;
    impl->dpiX = p.logicalDpiX();
    impl->dpiY = p.logicalDpiY();
    impl->qfont = MakeQFont(LogFont{}, impl->dpiY);
    return std::unique_ptr<Dc>(new Dc(std::move(impl)));
}

// Unlike CreatePdf this leaves the painter idle until StartPage, so that orientation and document
// name can still be set. Null is returned for an unknown queue, for a missing spool file name, and
// when both queue and path are empty.
std::unique_ptr<Dc> Dc::CreatePrinter(const std::string& queue, const std::string& pdfPath, int dpi, int copies) {
    EnsureApplication();
    auto impl = std::make_unique<Impl>();
    impl->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *impl->printer;
    if (!queue.empty()) {
        if (QPrinterInfo::printerInfo(QString::fromStdString(platform::text::Cp1251ToUtf8(queue))).isNull())
            return nullptr;
        impl->queue = queue;
        impl->copies = copies > 0 ? copies : 1;
        impl->spoolFile = platform::win::GetTempFileName(platform::win::GetTempPath(), "prn");
        if (impl->spoolFile.empty()) return nullptr;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(platform::win::ToSystemPath(impl->spoolFile)));
    } else {
        if (pdfPath.empty()) return nullptr;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(platform::win::ToSystemPath(pdfPath)));
    }
    p.setResolution(dpi > 0 ? dpi : 300);
    // With the full page and zero margins, coordinates start at the corner of the sheet.
    // GetDeviceCaps depends on this when it reports offsets of 0 and the same size for the
    // printable area and the paper.
    p.setFullPage(true);
    p.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    impl->dpiX = p.logicalDpiX();
    impl->dpiY = p.logicalDpiY();
    impl->qfont = MakeQFont(LogFont{}, impl->dpiY);
    return std::unique_ptr<Dc>(new Dc(std::move(impl)));
}

// Call it before the StartPage it is meant for, since a page takes the layout in force when it
// opens. Image contexts return false.
bool Dc::SetPageOrientation(bool landscape) {
    if (!impl_->printer) return false;
    return impl_->printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void Dc::SetDocumentName(const std::string& name) {
    // Kept here as well because FinishSpool passes it to lp as the job title.
    impl_->docName = name;
    if (impl_->printer) impl_->printer->setDocName(QString::fromStdString(platform::text::Cp1251ToUtf8(name)));
}

bool Dc::StartPage() {
    if (!impl_->printer) return false;
    // Beginning the painter already opens page one, so newPage is for the later calls. If that
    // beginning failed, pageStarted is still set, and further calls return false here instead of
    // trying again.
    if (impl_->pageStarted) return impl_->painter.isActive() && impl_->printer->newPage();
    impl_->pageStarted = true;
    if (!impl_->painter.begin(impl_->printer.get())) return false;
    // Beginning a painter resets its state. The hints, and a clip that was set earlier and could
    // only be recorded in impl_, have to be applied now.
    impl_->painter.setRenderHint(QPainter::Antialiasing, false);
    impl_->painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (impl_->clip) impl_->painter.setClipRect(ToQRect(*impl_->clip));
    return true;
}

bool Dc::IsPrinter() const { return impl_->printer != nullptr; }

int Dc::GetDeviceCaps(int index) const {
    QPaintDevice* d = impl_->Device();
    switch (index) {
        case kLogPixelsX: return impl_->dpiX;
        case kLogPixelsY: return impl_->dpiY;
        case kHorzRes:
        case kPhysicalWidth: return d->width();
        case kVertRes:
        case kPhysicalHeight: return d->height();
        case kPhysicalOffsetX:
        case kPhysicalOffsetY: return 0;
        default: return 0;
    }
}

// Returns the previous font so that a caller can select it back; null selects the default font.
// The description is read here once, so the Font may be destroyed afterwards as long as the
// returned pointer is not used.
Font* Dc::SelectFont(Font* font) {
    Font* previous = impl_->selected;
    impl_->selected = font;
    impl_->escapement = font ? font->Description().escapement : 0;
    impl_->qfont = MakeQFont(font ? font->Description() : LogFont{}, impl_->dpiY);
    return previous;
}

Font* Dc::SelectedFont() const { return impl_->selected; }

bool Dc::GetTextMetrics(TextMetric& tm) const {
    QFontMetrics fm = impl_->Metrics();
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.height = tm.ascent + tm.descent;
    int em = impl_->qfont.pixelSize();
    // The part of the cell above the em: ascent 15 and descent 4 with a 16 pixel em give 19 - 16 =
    // 3.
    tm.internalLeading = em > 0 ? std::max(0, tm.height - em) : 0;
    tm.externalLeading = std::max(0, fm.leading());
    tm.aveCharWidth = AverageCharWidth(impl_->qfont, impl_->Device());
    tm.maxCharWidth = fm.maxWidth();
    tm.overhang = 0;
    return true;
}

// Null text has width 0 but still the height of a line. The loop must add up the same advances as
// TextOut: characters of 7, 7 and 4 pixels measure 18.
Size Dc::GetTextExtent(const char* text, int length) const {
    QFontMetrics fm = impl_->Metrics();
    Size s;
    // Whole-pixel advances per character, as the text is drawn.
    for (int i = 0; text && i < length; ++i) s.cx += fm.horizontalAdvance(ToQChar(static_cast<unsigned char>(text[i])));
    s.cy = fm.ascent() + fm.descent();
    return s;
}

bool Dc::GetCharAbcWidths(unsigned char ch, AbcWidth& abc) const {
    QFontMetrics fm = impl_->Metrics();
    QChar q = ToQChar(ch);
    int advance = fm.horizontalAdvance(q);
    abc.a = fm.leftBearing(q);
    abc.c = fm.rightBearing(q);
    // The three widths always add up to the advance: bearings of 1 and 1 with an advance of 8
    // leave 6. A negative bearing, where ink overhangs, makes b wider. The fallback below keeps
    // the same sum.
    abc.b = advance - abc.a - abc.c;
    if (abc.b < 0) {  // a character without ink
        abc.a = 0;
        abc.c = 0;
        abc.b = advance;
    }
    return true;
}

int Dc::GetCharWidth(unsigned char ch) const { return impl_->Metrics().horizontalAdvance(ToQChar(ch)); }

ColorRef Dc::SetTextColor(ColorRef color) {
    ColorRef old = impl_->textColor;
    impl_->textColor = color;
    return old;
}

// Used by FillOpaque alone. TextOut does not paint behind its characters, so a caller who wants an
// opaque background fills it first.
ColorRef Dc::SetBkColor(ColorRef color) {
    ColorRef old = impl_->bkColor;
    impl_->bkColor = color;
    return old;
}

void Dc::TextOut(int x, int y, const char* text, int length) {
    if (!text || length <= 0) return;
    QPainter& p = impl_->painter;
    p.save();
    p.setFont(impl_->qfont);
    p.setPen(ToQColor(impl_->textColor));
    // Moving the origin first makes the text turn about (x, y), the top left corner of its cell;
    // the baseline lies one ascent below that.
    p.translate(x, y);
    // Escapement counts tenths of a degree counterclockwise, while QPainter turns clockwise: 900
    // becomes -90 degrees, and the text runs upwards.
    if (impl_->escapement != 0) p.rotate(-impl_->escapement / 10.0);
    QFontMetrics fm = impl_->Metrics();
    // Character by character at whole-pixel advances, so that what is drawn
    // matches the extents the layout measured.
    QString s = ToQ(text, length);
    int x0 = 0;
    for (QChar ch : s) {
        p.drawText(QPoint(x0, fm.ascent()), QString(ch));
        x0 += fm.horizontalAdvance(ch);
    }
    p.restore();
}

void Dc::FillOpaque(const Rect& rect) { FillSolidRect(rect, impl_->bkColor); }

void Dc::FillSolidRect(const Rect& rect, ColorRef color) {
    if (rect.IsEmpty()) return;
    impl_->painter.fillRect(ToQRect(rect), ToQColor(color));
}

// XOR with white flips every colour bit: (12, 34, 56) in hexadecimal becomes (ED, CB, A9).
// Inverting the same rectangle twice restores it.
void Dc::InvertRect(const Rect& rect) {
    if (rect.IsEmpty()) return;
    QPainter& p = impl_->painter;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(ToQRect(rect), QColor(255, 255, 255));
    p.restore();
}

void Dc::ScrollRect(const Rect& rect, int dx, int dy) {
    if (!impl_->image || rect.IsEmpty() || (dx == 0 && dy == 0)) return;
    const Rect bounds = Intersect(rect, Rect{0, 0, impl_->image->width(), impl_->image->height()});
    // The part of the rectangle that stays inside it after the move, taken from a copy.
    const Rect source = Intersect(bounds, Rect{bounds.left - dx, bounds.top - dy, bounds.right - dx, bounds.bottom - dy});
    if (source.IsEmpty()) return;
    // Source and target usually overlap, hence the copy. Scrolling {0, 0, 100, 50} by dy = -10
    // takes rows 10 to 49 and draws them at row 0. Rows 40 to 49 keep their old pixels, and
    // repainting them is up to the caller.
    const QImage copy = impl_->image->copy(ToQRect(source));
    QPainter& p = impl_->painter;
    p.save();
    // The move has to reach the whole rectangle, including what lies outside the current clip.
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(source.left + dx, source.top + dy), copy);
    p.restore();
    if (impl_->clip) p.setClipRect(ToQRect(*impl_->clip));
}

std::optional<Rect> Dc::GetClip() const { return impl_->clip; }

// Recorded before it is applied, because the painter of a printer may not have begun yet;
// StartPage then picks it up. No value turns clipping off.
void Dc::SetClip(const std::optional<Rect>& clip) {
    impl_->clip = clip;
    if (clip)
        impl_->painter.setClipRect(ToQRect(*clip));
    else
        impl_->painter.setClipping(false);
}

bool Dc::NewPage() {
    if (!impl_->printer) return false;
    return impl_->printer->newPage();
}

// Fails when no page was started or the document has already ended. For a queue, true means that
// lp accepted the file; for a PDF, that the painter closed it.
bool Dc::EndDoc() {
    if (!impl_->printer || !impl_->painter.isActive()) return false;
    if (!impl_->queue.empty()) return impl_->FinishSpool(true);
    return impl_->painter.end();
}

bool Dc::AbortDoc() {
    if (!impl_->printer) return false;
    if (!impl_->queue.empty()) {
        // The result is not looked at, since FinishSpool reports success for a submitted document
        // alone.
        impl_->FinishSpool(false);
        return true;
    }
    return impl_->printer->abort();
}

// Printer contexts and points outside the image give 0xFFFFFFFF, the value GDI calls CLR_INVALID.
ColorRef Dc::GetPixel(int x, int y) const {
    if (!impl_->image || x < 0 || y < 0 || x >= impl_->image->width() || y >= impl_->image->height()) return 0xFFFFFFFF;
    QRgb v = impl_->image->pixel(x, y);
    return Rgb(qRed(v), qGreen(v), qBlue(v));
}

int Dc::Width() const { return impl_->Device()->width(); }

int Dc::Height() const { return impl_->Device()->height(); }

bool Dc::SavePng(const std::string& path) const {
    if (!impl_->image) return false;
    return impl_->image->save(QString::fromStdString(platform::win::ToSystemPath(path)), "PNG");
}

}  // namespace platform::gdi

namespace platform::gdi {

// The image still belongs to the context and changes with further drawing, so the pointer must not
// outlive the Dc. It is null for PDF and printer contexts.
const QImage* BackBufferImage(const Dc& dc) { return dc.impl_->image.get(); }

}  // namespace platform::gdi
