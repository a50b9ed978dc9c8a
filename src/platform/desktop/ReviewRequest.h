#pragma once

#include <QPointer>
#include <QUrl>

class QMessageBox;

// The platform's review request: a small dialog asking for a rating, which opens the product's
// review page when the user agrees. Only one shows at a time.
class ReviewRequest final {
public:
    static void request(const QUrl &reviewPage);
};
