#pragma once

#include <QString>
#include <QUrl>

// The product's own addresses, kept in one place.
namespace ProductLinks {

// The product's website: what the share actions copy and share.
inline QUrl webAddress() {
    return QUrl(QStringLiteral("https://quillmore.example/"));
}

// Where users rate the product.
inline QUrl reviewPage() {
    return QUrl(QStringLiteral("https://quillmore.example/review"));
}

inline QString feedbackMail() {
    return QStringLiteral("feedback@quillmore.example");
}

} // namespace ProductLinks
