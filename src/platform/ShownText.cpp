#include "platform/ShownText.h"

namespace ShownText {

namespace {

bool dropped(char16_t c, Lines lines) {
    if (c == u'\n' || c == u'\r' || c == u'\t')
        return lines == Lines::Joined;
    // C0 and C1 controls, and DEL.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    switch (c) {
    case 0x061c: // Arabic letter mark
    case 0x200e: // left-to-right mark
    case 0x200f: // right-to-left mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        break;
    }
    // Embeddings and overrides, then isolates.
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString clean(const QString &text, Lines lines) {
    qsizetype first = 0;
    while (first < text.size() && !dropped(text.at(first).unicode(), lines))
        ++first;
    // Nearly every text has none: it is given back as it is, without a copy.
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).first(first));
    for (qsizetype i = first + 1; i < text.size(); ++i) {
        if (!dropped(text.at(i).unicode(), lines))
            out.append(text.at(i));
    }
    return out;
}

std::optional<QString> clean(const std::optional<QString> &text, Lines lines) {
    if (!text)
        return std::nullopt;
    return clean(*text, lines);
}

std::optional<QStringList> clean(const std::optional<QStringList> &texts) {
    if (!texts)
        return std::nullopt;
    QStringList out;
    out.reserve(texts->size());
    for (const QString &text : *texts)
        out.append(clean(text));
    return out;
}

} // namespace ShownText
