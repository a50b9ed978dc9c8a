#pragma once

#include "market/Exchange.h"
#include "market/ExchangeRateModel.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class DefaultsStore;
class QWidget;
class TickerSettings;
class UrlOpener;

// What the settings panes read and call outside themselves; the composition root fills it, tests
// give their own.
struct PaneSources {
    // The store of the settings keys and of "preferencesStyle".
    DefaultsStore *store = nullptr;
    // The settings object that keeps the preferred exchange.
    TickerSettings *tickerSettings = nullptr;
    UrlOpener *urlOpener = nullptr;
    // The process-wide fiat rates table, read at each drawing.
    std::function<std::optional<ExchangeRateModel>()> rates;
    // The full address the rates client requests.
    std::function<QUrl()> ratesAddress;
    // The exchange list, in the service's order, read at each drawing.
    std::function<QList<Exchange>()> exchanges;
    // Makes the recorder of a shortcut name, owned by the parent; empty: no recorder is shown.
    std::function<QWidget *(const QString &name, QWidget *parent)> makeShortcutRecorder;
    // Copies the product's share link (and says so).
    std::function<void()> copyShareLink;
    QString productAddress;
    QString feedbackAddress;
    // The application's version text; nothing when the build gave none.
    std::optional<QString> version;
};
