// The form-state blob (section "FormState", after its Base64 decoding) as a
// form restores its window placement and pane sizes from it, on a form laid out
// as the wizard's dialogs are. A blob that reads well is saved again.
#include <QApplication>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzUtil.h"
#include "wizard/tree/FormSaver.h"

namespace {

QWidget* form = nullptr;

QWidget* Named(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    form = new QWidget;
    form->setObjectName("Form");
    form->resize(640, 480);
    QWidget* left = Named(form, "panLeft");
    SetAlign(left, TAlign::alLeft);
    SetSplitter(Named(form, "splLeft"), TAlign::alLeft);
    SetAlign(Named(form, "panButtons"), TAlign::alBottom);
    QWidget* frame = Named(form, "frInner");
    SetAlign(frame, TAlign::alClient);
    auto* splitter = new QSplitter(Qt::Vertical, frame);
    splitter->setObjectName("splInner");
    Named(splitter, "tvList");
    Named(splitter, "memInfo");
    Named(left, "panInner");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFormSaver saver(form);
    saver.LoadFromString(std::string(fuzz::AsView(data, size)));
    if (saver.Version() != 0) CFormSaver::SaveForm(form);
    return 0;
}
