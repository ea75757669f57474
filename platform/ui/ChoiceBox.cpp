/*
 * Builds a modal dialog by hand, an icon beside a wrapped text above one row of buttons, and turns
 * the button clicked into its index in the caller's list. The dialog lives only for the call: its
 * click handlers write to a local variable that is read once exec has ended.
 */
#include "platform/ui/ChoiceBox.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/UiText.h"

namespace platform::ui {

namespace {

QStyle::StandardPixmap IconOf(BoxKind kind) {
    switch (kind) {
        case BoxKind::Error: return QStyle::SP_MessageBoxCritical;
        case BoxKind::Warning: return QStyle::SP_MessageBoxWarning;
        case BoxKind::Question: return QStyle::SP_MessageBoxQuestion;
        case BoxKind::Information: break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// The widest a line of the text grows before it wraps.
constexpr int kTextWidth = 480;

}  // namespace

int AskChoice(QWidget* owner, const std::string& text1251, const std::string& caption1251, BoxKind kind,
              const std::vector<std::string>& answers1251, int defaultAnswer, int escapeAnswer) {
    QDialog box(owner);
    box.setObjectName("ChoiceBox");
    box.setWindowTitle(ToQ(caption1251));
    auto* layout = new QVBoxLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* message = new QHBoxLayout;
    auto* icon = new QLabel(&box);
    icon->setObjectName("labIcon");
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(IconOf(kind), nullptr, &box).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    message->addWidget(icon);
    auto* text = new QLabel(&box);
    text->setObjectName("labText");
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(ToQ(text1251));
    // A word-wrapped label in a box of fixed size wraps early: it is given the
    // width its lines need, up to the limit.
    const QRect lines = QFontMetrics(text->font()).boundingRect(QRect(0, 0, kTextWidth, 0), Qt::TextWordWrap, text->text());
    text->setMinimumWidth(std::min(kTextWidth, lines.width() + 2));
    message->addWidget(text, 1);
    layout->addLayout(message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const int count = static_cast<int>(answers1251.size());
    int chosen = escapeAnswer;
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(ToQ(answers1251[static_cast<size_t>(i)]), &box);
        button->setObjectName(QStringLiteral("btnAnswer%1").arg(i));
        // Push buttons in a dialog are auto-default, which would let Enter follow the focus; with
        // that off, Enter presses the one default button.
        button->setAutoDefault(false);
        if (i == defaultAnswer) {
            button->setDefault(true);
            button->setFocus();
        }
        // box and chosen are captured by reference, which holds because exec returns before either
        // goes out of scope; i is copied, since it changes with each pass.
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, i] {
            chosen = i;
            box.accept();
        });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // escapeAnswer is returned as given and need not be an index of the list, so -1 can tell a
    // dismissal from every button.
    if (box.exec() != QDialog::Accepted) return escapeAnswer;
    return chosen;
}

}  // namespace platform::ui
