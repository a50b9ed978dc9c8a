#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Text from outside (a service's record, a stream) as the program may show it: without control
// characters, which cut a label short (a NUL ends it on the bus) or break its line, and without
// the bidirectional formatting characters, which make a text read as another ("evil" as "live").
namespace ShownText {

enum class Lines { Joined, Kept };

// The text without them; with Lines::Kept, line breaks and tabs stay (a description's
// paragraphs).
QString clean(const QString &text, Lines lines = Lines::Joined);
std::optional<QString> clean(const std::optional<QString> &text, Lines lines = Lines::Joined);
std::optional<QStringList> clean(const std::optional<QStringList> &texts);

} // namespace ShownText
