/*
 * Fetches fiat exchange rates over HTTP and keeps the last table in a process-wide static, which
 * rate uses to convert USD amounts. It also looks up currency symbols in the platform's locale
 * data. Within the one-hour window, request answers from the held table; outside it, request sends
 * a new request whose response goes through handleResponse.
 */
#include "feeds/ExchangeRate.h"

#include "platform/HttpClient.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "platform/Utf8.h"
#include "settings/SettingsKeys.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Length in user-perceived characters.
qsizetype characterCount(const QString &text) {
    // Each boundary after the start ends one character, so "ab" counts 2 and a letter with a
    // combining mark counts 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

ExchangeRate::ExchangeRate(QNetworkAccessManager *network, QUrl url, const Clock *clock)
    : m_http(std::make_unique<HttpClient>(network))
    , m_url(std::move(url))
    , m_clock(clock ? clock : Clock::system()) {}

ExchangeRate::~ExchangeRate() = default;

ExchangeRate *ExchangeRate::shared() {
    return SharedInstance<ExchangeRate>::get();
}

void ExchangeRate::fetch(Completion completion) {
    shared()->request(std::move(completion));
}

void ExchangeRate::request(Completion completion) {
    if (m_lastSuccess && m_clock->now() < *m_lastSuccess + minimumInterval) {
        // The service answers too-many-requests for a long while after a second request within
        // the hour; the table held is the one it would give.
        if (completion) {
            // Queued through the client object, so the completion is called after request returns
            // and never inside it, just as a real answer would be.
            QMetaObject::invokeMethod(
                m_http.get(),
                [completion = std::move(completion)] { completion(std::nullopt, model()); },
                Qt::QueuedConnection);
        }
        return;
    }
    m_http->get(m_url, [this, completion = std::move(completion)](const HttpResponse &response) {
        // Checked after handleResponse has replaced the table, so a body that gives no table or a
        // non-success one does not start the one-hour window.
        handleResponse(response, completion);
        // Only a usable table holds the next request back; after a failure the next trigger
        // may ask again.
        if (model() && model()->success.value_or(false) && response.ok())
            m_lastSuccess = m_clock->now();
    });
}

void ExchangeRate::handleResponse(const HttpResponse &response, const Completion &completion) {
    if (!response.ok()) {
        if (completion)
            completion(response.error, std::nullopt);
        return;
    }
    // A body that is not UTF-8 leaves the held table unchanged; a UTF-8 body always replaces it
    // with whatever fromJsonText yields.
    if (!Utf8::isValid(*response.body)) {
        if (completion)
            completion(QStringLiteral("Response body could not be read as UTF-8 text."),
                       std::nullopt);
        return;
    }
    model() = ExchangeRateModel::fromJsonText(*response.body);
    if (completion)
        completion(std::nullopt, model());
}

// A function-local static, made on the first call, so every instance and the static helpers share
// one table.
std::optional<ExchangeRateModel> &ExchangeRate::model() {
    static std::optional<ExchangeRateModel> last;
    return last;
}

const SettingsKey<QString> &ExchangeRate::fiatCurrency() {
    return SettingsKeys::fiatCurrency();
}

float ExchangeRate::rate() {
    const std::optional<ExchangeRateModel> &table = model();
    if (!table)
        return 1;
    const auto it = table->rates.constFind(fiatCurrency().value());
    // A missing currency also gives 1, so amounts stay in USD. The stored double is narrowed to
    // float.
    return it == table->rates.cend() ? 1.0f : *it;
}

QString currencySymbolFromLocales(const QString &code) {
    QList<QString> candidates;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales) {
        const QString iso = locale.currencySymbol(QLocale::CurrencyIsoCode);
        if (iso.isEmpty() || iso != code)
            continue;
        const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
        if (symbol.isEmpty())
            continue;
        if (characterCount(symbol) == 1)
            return symbol;
        candidates.append(symbol);
    }
    // Stable, so among equal lengths the locale met first wins: candidates of lengths 3, 2, 2 give
    // the first two-character one.
    std::stable_sort(candidates.begin(), candidates.end(), [](const QString &a, const QString &b) {
        return characterCount(a) < characterCount(b);
    });
    return candidates.isEmpty() ? QString() : candidates.first();
}

QString currencySymbol(const QString &code) {
    // Main thread only, like every caller.
    // A map: seeded string hashing costs more than the few comparisons here.
    static QMap<QString, QString> known;
    // Each code's locales are walked once. Later calls return the kept answer, including an empty
    // text for codes that have no symbol.
    const auto it = known.constFind(code);
    if (it != known.cend())
        return *it;
    const QString symbol = currencySymbolFromLocales(code);
    known.insert(code, symbol);
    return symbol;
}
