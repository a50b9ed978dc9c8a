// The popup header's buttons ("+" and "…") show the focus with the program's focus frame: at
// least 3:1 against what is behind it under a light and a dark palette, from the first focus.
#include "FakeHttpService.h"
#include "FakePriceSources.h"
#include "FocusFrameProbe.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/FavoritesListView.h"
#include "views/PopoverView.h"

#include <QApplication>
#include <QListView>
#include <QNetworkAccessManager>
#include <QStyle>
#include <QTest>
#include <QToolButton>

// Each data row builds its own data center, settings and popup on the stack, so nothing carries
// over between the four combinations of palette and button; only the fake service and the network
// manager live as long as the test object.
class TestHeaderFocus : public QObject {
    Q_OBJECT

    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    FakePriceSources m_sources;

private Q_SLOTS:
    // Settings are isolated and the fake market service is started once for all rows; if the
    // service fails to start, no row runs.
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
    }

    // Catches the style's own frame, faint (1.1 to 1.7:1) and drawn only after a Tab.
    void headerButtonsShowTheFocus_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("more");
        // Four rows: a light and a dark palette, each with the "+" button and with the "…" button.
        for (const bool dark : {false, true}) {
            QTest::addRow("%s, +", dark ? "dark" : "light") << dark << false;
            QTest::addRow("%s, …", dark ? "dark" : "light") << dark << true;
        }
    }

    void headerButtonsShowTheFocus() {
        QFETCH(bool, dark);
        QFETCH(bool, more);
        TestEnvironment::resetStandardStore();
        SettingsKeys::favoriteCoins().setValue({QStringLiteral("bitcoin")});
        m_service.setMarkets(FakeMarketService::marketsFor({QStringLiteral("bitcoin")}));
        DataCenter center(m_service.dataCenterServices(&m_network));
        // The popup is built only once the single favourite is published, so its list already has
        // a row.
        QTRY_COMPARE(idsOf(center.favoriteCoins()), QStringList{"bitcoin"});
        TickerSettings settings;
        PopoverView view(&center, &m_sources, &settings, PopoverView::Context{});
        // The light case takes the style's standard palette, not the application's current one, so
        // both cases set the palette explicitly.
        view.setPalette(dark ? FocusFrameProbe::darkPalette()
                             : QApplication::style()->standardPalette());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QToolButton *button = more ? view.moreButton() : view.searchButton();
        QVERIFY(button->isVisible());
        QListView *list = view.favoritesView();
        QVERIFY(list && list->isVisible());
        // The list is handed to the probe with the button; an empty text means the frame passed,
        // and any other text is printed as the failure.
        const QString failure = FocusFrameProbe::failure(&view, button, list);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestHeaderFocus)
#include "tst_headerfocus.moc"
