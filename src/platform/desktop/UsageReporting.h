#pragma once

#include <QList>
#include <QString>

/// The crash and usage reporting client.
class UsageReporting {
public:
    enum class Service { Analytics, Crashes };

    virtual ~UsageReporting() = default;

    /// Starts the given services; the secret identifies the application to the reporting
    /// service and is never written anywhere.
    virtual void start(const QString &secret, const QList<Service> &services) = 0;
    /// Records a usage event (only once analytics is started).
    virtual void trackEvent(const QString &name) = 0;
};

// The local client: usage events are appended to $XDG_STATE_HOME/Quillmore/usage.log, and a crash
// writes a short report to crash-report.txt beside it.
class LocalUsageReporting final : public UsageReporting {
public:
    LocalUsageReporting();
    explicit LocalUsageReporting(QString directory);
    ~LocalUsageReporting() override;

    static QString defaultDirectory();

    void start(const QString &secret, const QList<Service> &services) override;
    void trackEvent(const QString &name) override;

    QString usageLogPath() const;
    QString crashReportPath() const;

    // Installs the crash handler writing to the path (kept for the life of the process).
    static void installCrashHandler(const QString &reportPath);

private:
    QString m_directory;
    bool m_analytics = false;
};
