#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class DefaultsStore;

// Decides once per launch whether to ask the user for a rating, and asks. The counters live in
// the standard store, so they survive restarts.
class AppReview final {
public:
    // What the decision reads and calls outside itself; tests give a clock and a recorder.
    struct Environment {
        DefaultsStore *store = nullptr;
        std::function<QDateTime()> now;
        QString version;
        std::function<void()> requestReview;
        std::chrono::milliseconds requestDelay{1000};
    };

    static inline const QString launchesKey = QStringLiteral("AppReviewLaunches");
    static inline const QString firstLaunchDateKey = QStringLiteral("AppReviewFirstLaunchDate");
    static inline const QString lastReviewDateKey = QStringLiteral("AppReviewLastReviewDate");
    static inline const QString lastReviewVersionKey = QStringLiteral("AppReviewLastReviewVersion");

    // The standard store, the wall clock, the build's version and the review dialog.
    static Environment defaultEnvironment();
    // The page the review dialog offers to open.
    static QUrl reviewPage();

    AppReview(qint64 minLaunches, qint64 minDays, Environment environment = defaultEnvironment());

    qint64 minLaunches() const { return m_minLaunches; }
    qint64 minDays() const { return m_minDays; }
    const QString &version() const { return m_env.version; }

    qint64 launches() const;
    void setLaunches(qint64 launches);
    std::optional<QDateTime> firstLaunchDate() const;
    void setFirstLaunchDate(const std::optional<QDateTime> &date);
    std::optional<QDateTime> lastReviewDate() const;
    void setLastReviewDate(const std::optional<QDateTime> &date);
    std::optional<QString> lastReviewVersion() const;
    void setLastReviewVersion(const std::optional<QString> &version);

    qint64 daysAfterFirstLaunch() const;
    qint64 daysAfterLastReview() const;
    bool isNeeded() const;

    // Counts the launch and, when due, schedules the review request; whether it did.
    bool requestIfNeeded();

    // Whole days from one time to another in the user's calendar (23 hours are 0 days).
    static qint64 wholeDays(const QDateTime &from, const QDateTime &to);

private:
    std::optional<QDateTime> date(const QString &key) const;
    void setDate(const QString &key, const std::optional<QDateTime> &date);

    qint64 m_minLaunches;
    qint64 m_minDays;
    Environment m_env;
};
