#pragma once

#include "platform/desktop/UsageReporting.h"

#include <QStringList>

// Reports nothing: keeps what the program starts it with and every usage event.
class RecordingUsageReporting final : public UsageReporting {
public:
    void start(const QString &s, const QList<Service> &list) override {
        secret = s;
        services = list;
    }
    void trackEvent(const QString &name) override { events.append(name); }

    QString secret;
    QList<Service> services;
    QStringList events;
};
