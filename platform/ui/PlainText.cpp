/*
 * Prepares outside text for Qt widgets so that it appears literally. A 1251 value is escaped and
 * then converted, a QString cell gets the same escapes here, and a hint is wrapped in markup only
 * when Qt would otherwise read it as markup.
 */
#include "platform/ui/PlainText.h"

#include <QLabel>
#include <QTextDocument>
#include <algorithm>

#include "platform/text/CodePage.h"
#include "platform/ui/UiText.h"

namespace platform::ui {

QString ToQValue(const std::string& value1251) { return ToQ(text::EscapeControls(value1251)); }

QString EscapeControls(const QString& text) {
    const auto isControl = [](char16_t c) {
        return (c < 0x20 && c != u'\t') || c == 0x7F || c == 0x98 || c == 0x2028 || c == 0x2029;
    };
    // The usual text has nothing to escape and comes back as the same shared string.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); })) return text;
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c)) {
            out += ch;
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c > 0xFF) {
            out += QLatin1String(c == 0x2028 ? "\\u2028" : "\\u2029");
        } else {
            out += QLatin1String("\\x");
            // The controls left for this branch are at most 0x98, so two digits suffice: 0x1B
            // gives digits 1 and B, hence "\x1B".
            out += QLatin1Char(kHex[c >> 4]);
            out += QLatin1Char(kHex[c & 0x0F]);
        }
    }
    return out;
}

QString PlainHint(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString html = lines.toHtmlEscaped();
    // Must follow the escaping, which would otherwise turn the <br> tags into visible text.
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + html + QLatin1String("</p>");
}

QLabel* NewPlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* NewPlainLabel(QWidget* parent) { return NewPlainLabel(QString(), parent); }

}  // namespace platform::ui
