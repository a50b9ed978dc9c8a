/*
 * Decides on each launch whether to ask for a rating and, when it does, schedules the ask. Four
 * store values carry the decision across runs: the launch count, the first launch date, and the
 * date and version of the last ask. requestIfNeeded stamps the first launch, counts the launch and
 * runs isNeeded's checks. When they pass, it stamps the date and version before the request fires
 * on a timer. Every read of time and storage goes through the Environment.
 */
#include "app/AppReview.h"

#include "app/Bundle.h"
#include "app/ProductLinks.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/SettingsKey.h"
#include "platform/desktop/ReviewRequest.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Minimum whole days between two asks, checked only once an ask has been recorded.
constexpr qint64 daysBetweenReviews = 125;

} // namespace

// version is empty when the build gave none; requestDelay keeps its 1000 ms default.
AppReview::Environment AppReview::defaultEnvironment() {
    Environment env;
    env.store = DefaultsStore::standard();
    env.now = [] { return QDateTime::currentDateTime(); };
    env.version = Bundle::versionText().value_or(QString());
    env.requestReview = [] { ReviewRequest::request(reviewPage()); };
    return env;
}

QUrl AppReview::reviewPage() {
    return ProductLinks::reviewPage();
}

// A missing store or clock falls back to the real one, so later methods use both without checks;
// requestReview may stay empty.
AppReview::AppReview(qint64 minLaunches, qint64 minDays, Environment environment)
    : m_minLaunches(minLaunches)
    , m_minDays(minDays)
    , m_env(std::move(environment)) {
    if (!m_env.store)
        m_env.store = DefaultsStore::standard();
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTime(); };
}

qint64 AppReview::launches() const {
    return SettingsKeyDetail::fromVariant<qint64>(m_env.store->storedValue(launchesKey))
        .value_or(0);
}

void AppReview::setLaunches(qint64 launches) {
    m_env.store->setValue(launchesKey, launches);
}

// Dates are kept as seconds since 1970 (UTC, millisecond precision): the store has no date type.
std::optional<QDateTime> AppReview::date(const QString &key) const {
    // Only a Double counts as a date: any other stored type, or an infinite or NaN value, reads as
    // no date.
    const QVariant value = m_env.store->storedValue(key);
    if (value.typeId() != QMetaType::Double)
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds))
        return std::nullopt;
    // llround turns 12.345 seconds into 12345 ms, absorbing float drift such as 12.3449999.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

void AppReview::setDate(const QString &key, const std::optional<QDateTime> &date) {
    if (date)
        m_env.store->setValue(key, double(date->toMSecsSinceEpoch()) / 1000.0);
    else
        m_env.store->remove(key);
}

std::optional<QDateTime> AppReview::firstLaunchDate() const {
    return date(firstLaunchDateKey);
}

void AppReview::setFirstLaunchDate(const std::optional<QDateTime> &date) {
    setDate(firstLaunchDateKey, date);
}

std::optional<QDateTime> AppReview::lastReviewDate() const {
    return date(lastReviewDateKey);
}

void AppReview::setLastReviewDate(const std::optional<QDateTime> &date) {
    setDate(lastReviewDateKey, date);
}

std::optional<QString> AppReview::lastReviewVersion() const {
    return SettingsKeyDetail::fromVariant<QString>(m_env.store->storedValue(lastReviewVersionKey));
}

void AppReview::setLastReviewVersion(const std::optional<QString> &version) {
    if (version)
        m_env.store->setValue(lastReviewVersionKey, *version);
    else
        m_env.store->remove(lastReviewVersionKey);
}

qint64 AppReview::wholeDays(const QDateTime &from, const QDateTime &to) {
    const QDateTime a = from.toLocalTime();
    const QDateTime b = to.toLocalTime();
    // Example: 23:00 to 22:00 the next day has a date difference of 1, but 23:00 plus one day lies
    // after 22:00, so the result is 0. From 22:00 to 23:00 the next day the result stays 1.
    // Negative spans are trimmed toward zero the same way.
    qint64 days = a.date().daysTo(b.date());
    // Calendar days that are not whole yet do not count.
    if (days > 0 && a.addDays(days) > b)
        --days;
    else if (days < 0 && a.addDays(days) < b)
        ++days;
    return days;
}

// With no first launch date recorded the answer is 0, which fails any positive m_minDays.
qint64 AppReview::daysAfterFirstLaunch() const {
    const std::optional<QDateTime> first = firstLaunchDate();
    return first ? wholeDays(*first, m_env.now()) : 0;
}

qint64 AppReview::daysAfterLastReview() const {
    const std::optional<QDateTime> last = lastReviewDate();
    return last ? wholeDays(*last, m_env.now()) : 0;
}

// Checks run in this order: launches, days since first launch, gap since the last ask, then
// version. Once a version was asked for, only a different current version passes, so asked at
// "1.2" and still "1.2" stays false however long ago.
bool AppReview::isNeeded() const {
    if (launches() < m_minLaunches)
        return false;
    if (daysAfterFirstLaunch() < m_minDays)
        return false;
    if (lastReviewDate() && daysAfterLastReview() < daysBetweenReviews)
        return false;
    if (const std::optional<QString> asked = lastReviewVersion())
        return *asked != m_env.version;
    return true;
}

bool AppReview::requestIfNeeded() {
    // Stamping before counting lets a first run qualify at once: with minLaunches 1 and minDays 0
    // the count becomes 1 and the days are 0.
    if (!firstLaunchDate())
        setFirstLaunchDate(m_env.now());
    const qint64 counted = launches();
    // Saturates at the largest qint64 instead of overflowing.
    setLaunches(counted < std::numeric_limits<qint64>::max() ? counted + 1 : counted);
    if (!isNeeded())
        return false;
    // Stored before the timer fires, so another call in the same run sees 0 days since this ask
    // and returns false.
    setLastReviewDate(m_env.now());
    setLastReviewVersion(m_env.version);
    Log::debug(QStringLiteral("going to request"));
    // The request outlives this object: it takes its own copy of what it calls.
    const std::function<void()> request = m_env.requestReview;
    QTimer::singleShot(m_env.requestDelay, Qt::PreciseTimer, QCoreApplication::instance(),
                       [request] {
                           Log::debug(QStringLiteral("going to request2"));
                           if (request)
                               request();
                       });
    return true;
}
