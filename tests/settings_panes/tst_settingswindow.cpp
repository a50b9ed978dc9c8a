/*
 * Tests for the settings window that PreferencePanes builds. They cover which pane selector a
 * stored style value picks, the panes' order, titles and icons, and the pane the window reopens
 * on. They also check that the window's height and width follow the selected pane, that toolbar
 * icons take the palette's text colour, and that the toolbar hides when there is a single pane.
 * initTestCase isolates the settings once, and init resets the standard store before every test,
 * so a style value written by one test never reaches the next. Each window is a local built from
 * sources(), so it is destroyed before the member settings and opener it points at.
 */
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "market/Exchange.h"
#include "platform/DefaultsStore.h"
#include "platform/JsonMap.h"
#include "settings/TickerSettings.h"
#include "settings_panes/ExchangeView.h"
#include "settings_panes/GeneralView.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/PaneIdentifier.h"
#include "settings_panes/PreferencePanes.h"
#include "settings_panes/SettingsWindowController.h"
#include "views/CoinRow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolBar>

class TestSettingsWindow : public QObject {
    Q_OBJECT

    TickerSettings m_tickerSettings;
    RecordingUrlOpener m_opener;

    // Points the panes at the standard store and this object's ticker settings and URL opener.
    // Exchange and rate lists stay default-constructed unless a test fills them in, as
    // theWindowFollowsAPaneThatGrows does.
    PaneSources sources() {
        PaneSources sources;
        sources.store = DefaultsStore::standard();
        sources.tickerSettings = &m_tickerSettings;
        sources.urlOpener = &m_opener;
        return sources;
    }

    // One pane whose view factory returns a plain label, so the window can be built without
    // PreferencePanes or any settings sources.
    static std::vector<SettingsPane> onePane() {
        std::vector<SettingsPane> panes;
        panes.emplace_back(QStringLiteral("only"), QStringLiteral("Only"), QIcon(),
                           [] { return std::make_unique<QLabel>(QStringLiteral("content")); });
        return panes;
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init() { TestEnvironment::resetStandardStore(); }

    // Only a stored 1 picks the segmented control; a missing key, 0, 2 and -1 all fall back to
    // toolbar items.
    void styleFromTheStoredValue_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("segmented");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("0") << QVariant(qint64(0)) << false;
        QTest::newRow("1") << QVariant(qint64(1)) << true;
        QTest::newRow("2") << QVariant(qint64(2)) << false;
        QTest::newRow("-1") << QVariant(qint64(-1)) << false;
    }
    void styleFromTheStoredValue() {
        QFETCH(QVariant, stored);
        QFETCH(bool, segmented);
        // The "absent" row writes nothing, so the freshly reset store has no key and the default
        // style is what is tested.
        if (stored.isValid())
            DefaultsStore::standard()->setValue(PreferencesStyles::key, stored);
        const auto window = PreferencePanes::makeWindowController(sources());
        QCOMPARE(window->style(),
                 segmented ? PreferencesStyle::segmentedControl : PreferencesStyle::toolbarItems);
        // Exactly one selector exists: the toolbar for toolbar items, the segmented control
        // otherwise.
        QCOMPARE(window->toolBar() != nullptr, !segmented);
        QCOMPARE(window->segmentedControl() != nullptr, segmented);
        // Every pane can be chosen in either style.
        for (const QString &pane : window->paneIdentifiers())
            QVERIFY(window->paneButton(pane));
    }

    // The order is fixed, and the identifier and title at index i must belong to the same pane.
    void panesInOrderWithTitlesAndIcons() {
        const std::vector<SettingsPane> panes = PreferencePanes::make(sources());
        QCOMPARE(panes.size(), std::size_t(3));
        const QStringList identifiers{QStringLiteral("general"), QStringLiteral("exchange"),
                                      QStringLiteral("about")};
        const QStringList titles{QStringLiteral("General"), QStringLiteral("Exchange"),
                                 QStringLiteral("About")};
        for (std::size_t i = 0; i < panes.size(); ++i) {
            QCOMPARE(panes[i].identifier(), identifiers.at(qsizetype(i)));
            QCOMPARE(panes[i].title(), titles.at(qsizetype(i)));
            QVERIFY(!panes[i].icon().isNull());
            QVERIFY(panes[i].view());
        }
        QCOMPARE(PaneIdentifier::general(), QStringLiteral("general"));
    }

    void opensOnGeneralThenOnThePaneChosenLast() {
        const auto window = PreferencePanes::makeWindowController(sources());
        window->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->selectedPane(), PaneIdentifier::general());
        QVERIFY(window->paneView(PaneIdentifier::general())->isVisible());

        // Clicking the button both selects the pane and moves the checked state off General, so
        // only one button is checked.
        QAbstractButton *exchange = window->paneButton(PaneIdentifier::exchange());
        QTest::mouseClick(exchange, Qt::LeftButton);
        QCOMPARE(window->selectedPane(), PaneIdentifier::exchange());
        QVERIFY(exchange->isChecked());
        QVERIFY(!window->paneButton(PaneIdentifier::general())->isChecked());
        // close() hides the window without destroying it; the same controller is shown again below
        // and must still hold the last pane.
        window->close();
        QVERIFY(!window->isVisible());

        window->showWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(window->selectedPane(), PaneIdentifier::exchange());
        QVERIFY(window->paneView(PaneIdentifier::exchange())->isVisible());
        QVERIFY(!window->paneView(PaneIdentifier::general())->isVisible());
        // The window title follows the selected pane's title.
        QCOMPARE(window->windowTitle(), QStringLiteral("Exchange"));

        // A named pane wins over the memory.
        window->showWindow(PaneIdentifier::about());
        QCOMPARE(window->selectedPane(), PaneIdentifier::about());
    }

    void switchingAnimatesToThePaneHeight() {
        const auto window = PreferencePanes::makeWindowController(sources());
        window->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget *about = window->paneView(PaneIdentifier::about());
        window->select(PaneIdentifier::about());
        // The height is animated, so QTRY_COMPARE polls until the pane reaches its size hint
        // rather than checking once.
        QTRY_COMPARE(about->height(), about->sizeHint().height());
    }

    // A pane whose content grows while it is shown gets its height: choosing an exchange adds
    // the link under the picker, rates arriving add the General pane's currency row. Catches a
    // height fixed only when a pane is selected, which squashes the picker and clips its text.
    void theWindowFollowsAPaneThatGrows_data() {
        QTest::addColumn<QString>("pane");
        QTest::newRow("choosing an exchange") << PaneIdentifier::exchange();
        QTest::newRow("rates arriving") << PaneIdentifier::general();
    }
    void theWindowFollowsAPaneThatGrows() {
        QFETCH(QString, pane);
        PaneSources withLists = sources();
        const QList<Exchange> exchanges{Exchange::fromJson(*JsonMap::parseObject(
            "{\"id\":\"a\",\"name\":\"Alpha\",\"url\":\"https://alpha.example\"}"))};
        // Starts empty so the General pane first opens without its currency row.
        std::optional<ExchangeRateModel> rates;
        // Both lambdas capture by reference: assigning rates later changes what the pane reads on
        // its next redraw, without rebuilding the window.
        withLists.exchanges = [&exchanges] { return exchanges; };
        withLists.rates = [&rates] { return rates; };
        const auto window = PreferencePanes::makeWindowController(withLists);
        window->showWindow(pane);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget *view = window->paneView(pane);
        QTRY_COMPARE(view->height(), view->sizeHint().height());
        // Taken after the first animation settles, so the growth check compares two settled
        // heights.
        const int before = view->height();

        QComboBox *picker = nullptr;
        if (auto *exchange = qobject_cast<ExchangeView *>(view)) {
            picker = exchange->picker();
            // Picking the entry at index 1 is what makes the link under the picker appear.
            exchange->choose(1);
            QVERIFY(exchange->link()->isVisible());
        } else {
            auto *general = qobject_cast<GeneralView *>(view);
            QVERIFY(general);
            picker = general->currencyPicker();
            ExchangeRateModel table;
            table.rates = {{QStringLiteral("USD"), 1.0F}};
            rates = table;
            // redraw makes the view read the rates lambda again, which now returns the one-entry
            // USD table.
            general->redraw();
            QVERIFY(general->currencyRow()->isVisible());
        }
        QTRY_COMPARE(view->height(), view->sizeHint().height());
        // The pane must be strictly taller than before; an equal height would mean the added row
        // is not laid out.
        QVERIFY(view->height() > before);
        // The window gets there by its animation, which a loaded machine draws out.
        QTRY_COMPARE(window->height(), window->sizeHint().height());
        // The picker has its own height, its text unclipped.
        QCOMPARE(picker->height(), picker->sizeHint().height());
    }

    // The window takes the selected pane's width, in either style: General 500, Exchange 500 (its
    // 450-point form with side margins), About 540. Catches a window as wide as its widest pane for
    // every pane.
    void windowTakesTheSelectedPanesWidth_data() {
        QTest::addColumn<qint64>("style");
        QTest::newRow("toolbar items") << qint64(0);
        QTest::newRow("segmented control") << qint64(1);
    }
    void windowTakesTheSelectedPanesWidth() {
        QFETCH(qint64, style);
        DefaultsStore::standard()->setValue(PreferencesStyles::key, style);
        const auto window = PreferencePanes::makeWindowController(sources());
        window->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Starting on General (500), the steps go 500 to 500, then widen to 540 for About, then
        // narrow back to 500. Both a grow and a shrink are checked in each style.
        const std::pair<QString, int> panes[] = {{PaneIdentifier::exchange(), 500},
                                                 {PaneIdentifier::about(), 540},
                                                 {PaneIdentifier::general(), 500}};
        for (const auto &[pane, width] : panes) {
            window->select(pane);
            QTRY_COMPARE(window->width(), width);
            // The pane view must match the window's width too, not merely sit inside a wider
            // window.
            QCOMPARE(window->paneView(pane)->width(), width);
        }
    }

    // The toolbar items' icons are drawn in the palette's text colour, at least 3:1 against the
    // window under a light and a dark palette, and follow a palette change. Catches icons in a
    // fixed grey (below 3:1 on a dark window).
    void toolbarIconsFollowThePalette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(0x1a, 0x1a, 0x1a);
        QTest::newRow("dark") << QColor(0x2b, 0x2b, 0x2b) << QColor(0xe8, 0xe8, 0xe8);
        QTest::newRow("black") << QColor(0x00, 0x00, 0x00) << QColor(0xff, 0xff, 0xff);
    }
    void toolbarIconsFollowThePalette() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        const auto controller = PreferencePanes::makeWindowController(sources());
        // Starts from the controller's own palette so that only Window and WindowText change.
        QPalette palette = controller->palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        controller->setPalette(palette);
        controller->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(controller.get()));
        for (const QString &pane : controller->paneIdentifiers()) {
            const QIcon icon = controller->paneButton(pane)->icon();
            // Drawn at 32x32 and scale 1.0 so the pixel scan is the same on every screen.
            const QImage drawn =
                icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
            // The most opaque pixel is the icon's own colour, unblended.
            QColor strongest(Qt::transparent);
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    // Antialiased edges are partly transparent and blended, so only the most
                    // opaque pixel shows the icon's true colour.
                    if (pixel.alpha() > strongest.alpha())
                        strongest = pixel;
                }
            }
            // A fully opaque pixel must exist; otherwise the colour compared below would still be
            // blended.
            QCOMPARE(strongest.alpha(), 255);
            // For example, the light row compares icon pixels against 0xefefef and expects them to
            // equal the 0x1a1a1a text colour.
            const double ratio = CoinRow::contrastRatio(strongest, window);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                  .arg(pane, strongest.name(), window.name())
                                                  .arg(ratio)));
            // Equality with the text colour proves the icon follows the palette, not just some
            // colour that happens to pass the ratio.
            QCOMPARE(strongest.rgb(), text.rgb());
        }
    }

    void singlePaneHidesTheToolbar() {
        // With toolbar items and only one pane there is nothing to choose between, so the toolbar
        // is hidden while the pane is still selected.
        SettingsWindowController window(onePane(), PreferencesStyle::toolbarItems);
        window.showWindow();
        QVERIFY(window.toolBar()->isHidden());
        QCOMPARE(window.selectedPane(), QStringLiteral("only"));

        // Passing the two extra constructor arguments true and false keeps the toolbar shown even
        // with a single pane.
        SettingsWindowController shown(onePane(), PreferencesStyle::toolbarItems, true, false);
        shown.showWindow();
        QVERIFY(!shown.toolBar()->isHidden());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
