/*
 * Sends each log line to a replaceable sink, or to standard error when none is set, and offers
 * helpers that shorten or quote text so that any content prints on one readable line.
 */
#include "platform/Log.h"

#include <cstdio>

namespace {

Log::Sink &currentSink() {
    // A default Sink is empty, so until setSink installs one, every line goes to standard error.
    static Log::Sink sink;
    return sink;
}

} // namespace

void Log::debug(const QString &text) {
    write(quoted(text));
}

void Log::plain(const QString &text) {
    write(text);
}

QString Log::excerpt(const QString &text) {
    if (text.size() <= excerptLength)
        return text;
    qsizetype cut = excerptLength;
    // Never half of a surrogate pair.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    // The suffix gives the full length in UTF-16 units, not the kept length.
    return text.left(cut) + QStringLiteral("… (%1 characters)").arg(text.size());
}

QString Log::quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case 0:
            out += QLatin1String("\\0");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString Log::quotedList(const QStringList &texts) {
    QStringList quotedTexts;
    quotedTexts.reserve(texts.size());
    for (const QString &text : texts)
        quotedTexts.append(quoted(text));
    return QLatin1Char('[') + quotedTexts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

Log::Sink Log::setSink(Sink sink) {
    // The old sink is returned so that a caller can put it back.
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void Log::write(const QString &line) {
    if (const Sink &sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    // Flushing after each line keeps it visible even if the process stops right after.
    std::fflush(stderr);
}
