#include "platform/desktop/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void CloseKeys::install(QWidget *window) {
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ControlModifier | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}
