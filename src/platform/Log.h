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

    // Text from outside (a service, a file, a peer) as a log line may hold it: at most
    // excerptLength characters, a cut one ending in "…" and its full length, so that no answer
    // turns into a line of megabytes.
    static constexpr qsizetype excerptLength = 300;
    static QString excerpt(const QString &text);

    // The quoted, escaped form of a text, as debug() writes it.
    static QString quoted(const QString &text);
    // A list of texts in the debug form: ["bitcoin", "ethereum"].
    static QString quotedList(const QStringList &texts);

    // Replaces where lines go (stderr by default); returns the previous sink.
    static Sink setSink(Sink sink);

private:
    static void write(const QString &line);
};
