#pragma once

#include <QApplication>
#include <QMenu>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the function once with the program's open menu as soon as one opens, inside the menu's
// own event loop (a menu opened by exec() returns only once it is closed). Stops with the context.
inline void whenMenuOpens(QObject *context, const std::function<void(QMenu *)> &function) {
    auto *poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, function] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            poll->stop();
            poll->deleteLater();
            function(menu);
        }
    });
    poll->start();
}
