#include "FakeHttpService.h"
#include "TestEnvironment.h"
#include "app/ProductionServices.h"
#include "feeds/Binance.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"
#include "platform/UrlOpener.h"
#include "settings/TickerSettings.h"

#include <QTest>

// The composition root: the process-wide instances it makes, from the service addresses in the
// environment, and the delegate's services.
class TestProductionServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateUserFolders(); }

    void makesTheSharedInstancesAndTheDelegateServices() {
        FakeHttpService rates;
        QVERIFY(rates.start());
        qputenv("QUILLMORE_RATES_URL", rates.baseUrl().toString().toUtf8());
        const ProductionServices production;
        QVERIFY(UrlOpener::shared() != nullptr);

        // The rates client aims at the rate service's base from the environment.
        QNetworkAccessManager network;
        QCOMPARE(ExchangeRate::shared()->url(), ExchangeRate(&network, rates.baseUrl()).url());
        QCOMPARE(ExchangeRate::shared(), ExchangeRate::shared());
        QCOMPARE(Binance::shared(), Binance::shared());
        QCOMPARE(CoinbaseHttp::shared(), CoinbaseHttp::shared());

        AppDelegate::Services services = production.appDelegateServices();
        QCOMPARE(services.dataCenter, DataCenter::shared());
        QCOMPARE(services.tickerSettings, TickerSettings::shared());
        QCOMPARE(services.urlOpener, UrlOpener::shared());
        QVERIFY(services.priceSources && services.statusItem && services.mouseMonitor &&
                services.shortcuts && services.loginItem && services.usageReporting &&
                services.sleepWatcher && services.measureTitle && services.review.store &&
                services.review.now && services.review.requestReview);
        // No rates yet: the plain sign and no conversion.
        QCOMPARE(services.priceSources->currencySign(), QStringLiteral("$"));
        QCOMPARE(services.priceSources->rate(), 1.0f);
    }
};

QTEST_MAIN(TestProductionServices)
#include "tst_productionservices.moc"
