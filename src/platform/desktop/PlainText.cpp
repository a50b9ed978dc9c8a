#include "platform/desktop/PlainText.h"

#include <QTextDocument>

QString PlainText::toolTip(const QString &text) {
    // Text that Qt would not take for HTML stays as it is, so ordinary tool tips are unchanged.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

QString PlainText::label(const QString &text) {
    QString shown = text;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return shown;
}
