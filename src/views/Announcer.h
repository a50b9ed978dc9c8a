#pragma once

#include <QString>
#include <QWidget>

// Tells screen readers a short message without drawing anything: a notification of no size whose
// name is the message, shown anew for each message (readers read a notification as it shows).
class Announcer final : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    // Nothing is said while the window it is in is hidden.
    void announce(const QString &message);
};
