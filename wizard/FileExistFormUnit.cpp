/*
 * Puts a file-name clash to the operator as a modal form and turns the button pressed into output
 * flags. Execute is the entry point: it builds a fresh form, hands it the path and a starting
 * folder, runs it, and translates the result code into replace, skip or a new folder. The click
 * handlers do no file work; they only end the dialog with a code, and the folder handler first
 * stores its choice in folder_ for Execute to read back. SetFileName must run before the form is
 * shown, because it stretches the fixed layout to fit the path.
 */
#include "wizard/FileExistFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextLayout>
#include <cmath>
#include <memory>

#include "platform/text/Cp1251Literal.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UiText.h"

using namespace platform::text::literals;
using platform::ui::ToQ;

namespace {

// The codes stay clear of QDialog's own Rejected (0) and Accepted (1), so a dialog dismissed with
// Escape cannot be mistaken for one of the three buttons.
enum : int { mrReplace = 101, mrSkip = 102, mrSelectDir = 103 };

// Serves both as the font size and as the height added per wrapped line in SetFileName, so the two
// change together.
constexpr int kFontHeight = 11;  // Tahoma, height -11

}  // namespace

TFileExistForm::TFileExistForm(QWidget* owner) : QDialog(owner) {
    setObjectName("FileExistForm");
    setWindowTitle(ToQ("Ошибка"_cp));
    // A tool window without a close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(platform::ui::DesignFont("Tahoma", -kFontHeight));
    setFixedSize(409, 193);

    // Design-time positions: the path memo grows, what lies below it moves.
    label1_ = platform::ui::NewPlainLabel(ToQ("Файл"_cp), this);
    label1_->setObjectName("Label1");
    label1_->setGeometry(8, 8, 393, 14);
    memFileName_ = new QPlainTextEdit(this);
    memFileName_->setObjectName("memFileName");
    memFileName_->setReadOnly(true);
    memFileName_->setFrameShape(QFrame::NoFrame);
    memFileName_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memFileName_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memFileName_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memFileName_->setWordWrapMode(QTextOption::WrapAnywhere);
    // With no margin the text has the memo's full width, which is the width SetFileName measures
    // with. A margin here would make the memo wrap earlier than the count assumes.
    memFileName_->document()->setDocumentMargin(0);
    memFileName_->setGeometry(8, 24, 393, 25);
    label2_ = platform::ui::NewPlainLabel(ToQ("уже существует"_cp), this);
    label2_->setObjectName("Label2");
    label2_->setGeometry(8, 52, 393, 14);
    chbApplyForAll_ = new QCheckBox(ToQ("Применить ко всем"_cp), this);
    chbApplyForAll_->setObjectName("chbApplyForAll");
    chbApplyForAll_->setGeometry(8, 70, 393, 17);

    struct ButtonDef {
        const char* name;
        std::string caption;
        int top;
        void (TFileExistForm::*click)();
    };
    const ButtonDef buttons[] = {
        {"btnReplace", "Заменить существующий файл новым файлом"_cp, 94, &TFileExistForm::btnReplaceClick},
        {"btnSkip", "Оставить существующий файл"_cp, 126, &TFileExistForm::btnSkipClick},
        {"btnSelectDir", "Поместить новый файл в отдельную директорию"_cp, 158, &TFileExistForm::btnSelectDirClick},
    };
    for (const ButtonDef& def : buttons) {
        auto* button = new QPushButton(ToQ(def.caption), this);
        button->setObjectName(def.name);
        button->setGeometry(8, def.top, 393, 27);
        // With autoDefault off on all three, Enter keeps going to the one default button set
        // below, btnReplace, instead of following the focus.
        button->setAutoDefault(false);
        if (def.click == &TFileExistForm::btnReplaceClick) button->setDefault(true);
        // The member pointer is copied into the lambda because def refers to a local array that is
        // gone by the time a button is clicked.
        connect(button, &QPushButton::clicked, this, [this, click = def.click] { (this->*click)(); });
    }
}

// Works by laying the text out a second time, off screen, to count its lines, then shifting the
// absolute geometry. The growth is added to the current positions, so the call belongs once on a
// new form, as in Execute.
void TFileExistForm::SetFileName(const std::string& path) {
    // The path as it is: a line break in a name shows as "\n".
    const QString shown = platform::ui::ToQValue(path);
    memFileName_->setPlainText(shown);
    // Lines the path takes at the memo's width, wrapped anywhere as the memo does.
    QTextLayout layout(shown, memFileName_->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line takes up text only once its width is set; the next createLine continues from
        // there and returns an invalid line when the text is used up.
        line.setLineWidth(memFileName_->width());
        ++lines;
    }
    layout.endLayout();
    // The design already has room for the first line, so only further lines add height. Three
    // lines give 22: the memo grows from 25 to 47, Label2 moves from 52 to 74 and the form from
    // 193 to 215. The max keeps a count of zero from giving a negative value.
    const int extra = (std::max(lines, 1) - 1) * kFontHeight;
    if (extra == 0) return;
    const int memoTop = memFileName_->y();
    // Only direct children are moved, since anything nested travels with its parent. Label1 at 8
    // lies above the memo's 24 and stays put.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != memFileName_ && child->y() > memoTop) child->move(child->x(), child->y() + extra);
    memFileName_->resize(memFileName_->width(), memFileName_->height() + extra);
    setFixedSize(width(), height() + extra);
}

bool TFileExistForm::GetApplyToAll() const { return chbApplyForAll_->isChecked(); }

void TFileExistForm::btnReplaceClick() { done(mrReplace); }
void TFileExistForm::btnSkipClick() { done(mrSkip); }

void TFileExistForm::btnSelectDirClick() {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Folder;
    request.owner = this;
    request.title = "Выберите директорию"_cp;
    request.initialPath = folder_;
    const std::optional<std::string> chosen = platform::ui::ExecuteFileDialog(request);
    // A cancelled folder dialog leaves this one open.
    if (!chosen || chosen->empty()) return;
    // Stored before done(), because Execute reads it through Folder() once exec() has returned.
    folder_ = *chosen;
    done(mrSelectDir);
}

void TFileExistForm::Execute(QWidget* owner, const std::string& path, bool& applyToAll, bool& skip, bool& replace,
                             std::string& folder) {
    auto dialog = std::make_unique<TFileExistForm>(owner);
    dialog->SetFileName(path);
    dialog->SetFolder(folder);
    // Both flags remaining false is itself an answer: it means another folder was chosen, and only
    // then is folder written.
    replace = false;
    skip = false;
    // mrSkip has no case of its own; it shares the default branch with a dismissed dialog.
    switch (dialog->exec()) {
        case mrReplace:
            replace = true;
            break;
        case mrSelectDir:
            folder = dialog->Folder();
            break;
        default:
            // Escape or the window's close: no choice was made, and only
            // keeping the existing file is safe.
            skip = true;
            break;
    }
    // Read after every outcome, a dismissal included, so the box's state is reported together with
    // skip as well.
    applyToAll = dialog->GetApplyToAll();
}
