#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Reading a large JSON text piece by piece, without a document of the whole: one member of the
// top-level object, then the elements of an array, each parsed on its own. Every piece is checked
// by the same parser a whole document would go through, and the text between the pieces by the
// JSON grammar, so a text is accepted only where the whole would be. Whatever the slicer is not
// sure of (an invalid text, nesting near the parser's limit) it leaves to the caller, who then
// parses the whole as before: the answer is the same either way.
namespace JsonSlices {

// The value of the last member named `key` of the text's top-level object (a whole-document
// parse keeps the last of equal keys). Every other piece of the text is checked; the value found
// is the caller's to check (by elements() and parse()). Nothing when the object has no such
// member, or when the text is not surely a valid JSON object.
std::optional<QByteArrayView> member(QByteArrayView text, const QString &key);

// The elements of an array text, in order, each the caller's to check with parse(); nothing when
// the text is not surely an array.
std::optional<QList<QByteArrayView>> elements(QByteArrayView array);

// One piece parsed on its own (any JSON value); nothing when it is not valid JSON.
std::optional<QJsonValue> parse(QByteArrayView piece);

} // namespace JsonSlices
