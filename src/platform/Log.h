#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The debug console of the program. Lines come in two forms: the debug form shows a text quoted
// with its quotes, backslashes and control characters escaped; the plain form shows it as is.
class Log final {
public:
    using Sink = std::function<void(const QString &line)>;

    static void debug(const QString &text);
    static void plain(const QString &text);

    // The quoted, escaped form of a text, as debug() writes it.
    static QString quoted(const QString &text);
    // A list of texts in the debug form: ["bitcoin", "ethereum"].
    static QString quotedList(const QStringList &texts);

    // Replaces where lines go (stderr by default); returns the previous sink.
    static Sink setSink(Sink sink);

private:
    static void write(const QString &line);
};
