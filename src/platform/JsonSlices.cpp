#include "platform/JsonSlices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Far below the parser's own limit of nesting, so that a piece parsed alone and the whole text
// are refused alike.
constexpr int depthLimit = 512;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype i) {
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// One past the closing quote of the string starting at i; -1 when the text ends first.
qsizetype stringEnd(QByteArrayView text, qsizetype i) {
    for (qsizetype j = i + 1; j < text.size(); ++j) {
        if (text[j] == '\\')
            ++j;
        else if (text[j] == '"')
            return j + 1;
    }
    return -1;
}

// One past the end of the value starting at i, found by its quotes and brackets alone (the
// parser checks the value afterwards); -1 when the text ends first or nests too deep. In a valid
// text this is the value's end.
qsizetype valueEnd(QByteArrayView text, qsizetype i) {
    if (i >= text.size())
        return -1;
    const char first = text[i];
    if (first == '"')
        return stringEnd(text, i);
    if (first == '{' || first == '[') {
        int depth = 0;
        for (qsizetype j = i; j < text.size(); ++j) {
            const char c = text[j];
            if (c == '"') {
                j = stringEnd(text, j);
                if (j < 0)
                    return -1;
                --j;
            } else if (c == '{' || c == '[') {
                if (++depth > depthLimit)
                    return -1;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return j + 1;
            }
        }
        return -1;
    }
    // A number or a literal: up to the next delimiter.
    qsizetype j = i;
    while (j < text.size() && !isSpace(text[j]) && text[j] != ',' && text[j] != ':' &&
           text[j] != '}' && text[j] != ']')
        ++j;
    return j > i ? j : -1;
}

} // namespace

namespace JsonSlices {

std::optional<QJsonValue> parse(QByteArrayView piece) {
    // Wrapped in an array, so that any value parses (the parser wants an object or an array).
    QByteArray wrapped;
    wrapped.reserve(piece.size() + 2);
    wrapped.append('[').append(piece).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

std::optional<QByteArrayView> member(QByteArrayView text, const QString &key) {
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0; // the parser skips a byte-order mark
    i = skipSpace(text, i);
    if (i >= text.size() || text[i] != '{')
        return std::nullopt;
    i = skipSpace(text, i + 1);
    std::optional<QByteArrayView> found;
    if (i < text.size() && text[i] == '}') {
        ++i;
    } else {
        while (true) {
            if (i >= text.size() || text[i] != '"')
                return std::nullopt;
            const qsizetype keyEnd = stringEnd(text, i);
            if (keyEnd < 0)
                return std::nullopt;
            // The parser reads a key with a byte-order mark as the key without it, yet a
            // document's lookup does not find it by that name: leave such a text to the whole.
            if (text.sliced(i, keyEnd - i).contains("\xEF\xBB\xBF"))
                return std::nullopt;
            const std::optional<QJsonValue> name = parse(text.sliced(i, keyEnd - i));
            if (!name || !name->isString())
                return std::nullopt;
            i = skipSpace(text, keyEnd);
            if (i >= text.size() || text[i] != ':')
                return std::nullopt;
            i = skipSpace(text, i + 1);
            const qsizetype end = valueEnd(text, i);
            if (end < 0)
                return std::nullopt;
            const QByteArrayView value = text.sliced(i, end - i);
            if (name->toString() == key) {
                // A later member of the same name wins; the one it replaces must still be valid.
                if (found && !parse(*found))
                    return std::nullopt;
                found = value;
            } else if (!parse(value)) {
                return std::nullopt;
            }
            i = skipSpace(text, end);
            if (i < text.size() && text[i] == ',') {
                i = skipSpace(text, i + 1);
                continue;
            }
            if (i < text.size() && text[i] == '}') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    if (skipSpace(text, i) != text.size())
        return std::nullopt;
    return found;
}

std::optional<QList<QByteArrayView>> elements(QByteArrayView array) {
    if (array.isEmpty() || array[0] != '[')
        return std::nullopt;
    qsizetype i = skipSpace(array, 1);
    QList<QByteArrayView> list;
    if (i < array.size() && array[i] == ']')
        return i + 1 == array.size() ? std::optional(list) : std::nullopt;
    while (true) {
        const qsizetype end = valueEnd(array, i);
        if (end < 0)
            return std::nullopt;
        list.append(array.sliced(i, end - i));
        i = skipSpace(array, end);
        if (i < array.size() && array[i] == ',') {
            i = skipSpace(array, i + 1);
            continue;
        }
        if (i + 1 == array.size() && array[i] == ']')
            return list;
        return std::nullopt;
    }
}

} // namespace JsonSlices
