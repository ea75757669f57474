// Helpers of the tab-strip suite: the message boxes of the control, a strip on
// an image, pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "controls/tabs/TabStrip.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/MessageBoxes.h"

// The boxes shown through this program's copy of the window layer, as
// "caption|text" in UTF-8 (the static library's boxes).
class BoxLog {
public:
    BoxLog() {
        platform::ui::SetBoxRecorder([this](const platform::ui::BoxRecord& box) {
            EXPECT_EQ(box.kind, platform::ui::BoxKind::Error);
            EXPECT_EQ(box.owner, nullptr);
            boxes.push_back(U(box.caption) + "|" + U(box.text));
            return false;
        });
    }
    ~BoxLog() { platform::ui::SetBoxRecorder(nullptr); }
    std::vector<std::string> Take() { return std::exchange(boxes, {}); }
    std::vector<std::string> boxes;
};

// The boxes shown as real dialogs (no recorder set): each is read and closed
// as soon as it is shown.
class DialogWatcher : public QObject {
public:
    DialogWatcher() { qApp->installEventFilter(this); }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }
    std::vector<std::string> Take() { return std::exchange(boxes, {}); }
    std::vector<std::string> boxes;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
                QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
            }
        }
        return false;
    }
};

// "caption|text" of one of the control's boxes.
inline std::string Box(const char* textUtf8) { return std::string("TavraTabs: Исключение|") + textUtf8; }

// A strip on an image of the client's size.
struct ImageStrip {
    explicit ImageStrip(int width = 200, int height = 20)
        : dc(platform::gdi::Dc::CreateImage(width, height)), client{0, 0, width, height} {}
    // Adds tabs keyed "k1".. with captions "Tab 1".., then gives them the widths.
    void AddTabs(const std::vector<int>& widths) {
        for (size_t i = 0; i < widths.size(); ++i) {
            CTabStrip::Values v;
            v.key = "k" + std::to_string(i + 1);
            v.caption = "Tab " + std::to_string(i + 1);
            EXPECT_EQ(strip.Add(*dc, client, int32_t(i + 1), v), int32_t(i + 1));
        }
        for (size_t i = 0; i < widths.size(); ++i) Tab(int(i + 1))->width = widths[i];
        strip.PaintFrom(*dc, client, strip.FirstVisible());
    }
    CTabItem* Tab(int index) const {
        CTabItem* t = strip.First();
        for (int i = 1; t && i < index; ++i) t = t->next;
        return t;
    }
    int IndexOf(const CTabItem* t) const { return strip.IndexOf(t); }
    platform::gdi::ColorRef Pixel(int x, int y) const { return dc->GetPixel(x, y); }

    CControlError error;
    CTabStrip strip{error};
    std::unique_ptr<platform::gdi::Dc> dc;
    platform::gdi::Rect client;
};
