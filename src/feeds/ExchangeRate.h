#pragma once

#include "market/ExchangeRateModel.h"
#include "platform/Clock.h"
#include "platform/SettingsKey.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class QNetworkAccessManager;
struct HttpResponse;

// The fiat-rate client. The last answer and the conversion factor are process-wide; an instance
// only holds what a request needs (network, service address, clock), so tests can aim one at a
// fake.
class ExchangeRate final {
public:
    using Completion = RatesCompletion;

    // The service updates its rates once a day and refuses more than about one request an hour.
    static constexpr std::chrono::hours minimumInterval{1};

    // `url` is the whole request address.
    ExchangeRate(QNetworkAccessManager *network, QUrl url, const Clock *clock = Clock::system());
    ~ExchangeRate();
    ExchangeRate(const ExchangeRate &) = delete;
    ExchangeRate &operator=(const ExchangeRate &) = delete;

    // Made on first use by the maker the program installs.
    static ExchangeRate *shared();

    // Requests the rates through the shared client; the completion (may be empty) is called on
    // the main thread.
    static void fetch(Completion completion);
    // The same through this client. Within an hour of a successful answer nothing is sent and
    // the completion gets the table held.
    void request(Completion completion);
    // The full request address, query included.
    const QUrl &url() const { return m_url; }

    // Sets `model` from a response and calls the completion.
    static void handleResponse(const HttpResponse &response, const Completion &completion);

    // The last rates answer; absent until one arrives, absent again after a body that is not
    // JSON.
    static std::optional<ExchangeRateModel> &model();
    static const SettingsKey<QString> &fiatCurrency();
    // The factor by which a USD amount is multiplied: the chosen currency's rate, else 1.
    static float rate();

private:
    std::unique_ptr<HttpClient> m_http;
    QUrl m_url;
    const Clock *m_clock;
    std::optional<Clock::TimePoint> m_lastSuccess;
};

// The symbol of an ISO 4217 currency code in the platform's locale data: a one-character symbol
// wins at once, else the shortest (the first met among equal lengths), else the empty text.
// The locale data never changes while the program runs, so each code's answer is kept.
QString currencySymbol(const QString &code);
// The walk over every locale itself, without keeping the answer.
QString currencySymbolFromLocales(const QString &code);
