#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

// Opens nothing: keeps every link it is asked to open, in order.
class RecordingUrlOpener final : public UrlOpener {
public:
    void open(const QUrl &url) override { opened.append(url); }

    QList<QUrl> opened;
};
