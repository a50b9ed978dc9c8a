/*
 * Checks the exchange pane, which keeps the preferred exchange in the ticker-settings suite under
 * storedKey. The exchanges source returns m_exchanges, which init sets to ids a, c, b in that
 * order so the picker can be seen to follow the list, not the ids. Shortcut recorders are plain
 * labels that log the names they are asked for. stored() reads the suite's file through a new
 * DefaultsStore, so each check sees what was written. Tests cover choosing, clearing, unreadable
 * stored values, stored records versus list data, a list that arrives late, and links that do not
 * parse.
 */
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/ExchangeView.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/SettingsContainer.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {

// Builds an Exchange through the same JSON parsing as real data; the arguments are inserted into
// the text unescaped, so they must hold no quotes or backslashes.
Exchange exchange(const QString &id, const QString &name, const QString &url) {
    return Exchange::fromJson(*JsonMap::parseObject(
        QStringLiteral(R"({"id":"%1","name":"%2","url":"%3"})").arg(id, name, url).toUtf8()));
}

// The key under which the preferred exchange is found in the suite.
const QString storedKey = QStringLiteral("preferred_exchange-single-object");

// The suite TickerSettings stores into; init clears it so each test starts with nothing stored.
DefaultsStore *suite() {
    return DefaultsStore::suite(TickerSettings::storeIdentifier);
}

// What a new reader finds in the file, not the store's cache.
bool stored() {
    return DefaultsStore(suite()->filePath()).contains(storedKey);
}

QStringList items(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

class TestExchangeView : public QObject {
    Q_OBJECT

    RecordingUrlOpener m_opener;
    // Writing through m_settings before the view is built plays the part of an earlier choice.
    TickerSettings m_settings;
    QList<Exchange> m_exchanges;
    QStringList m_recorders;

    PaneSources sources() {
        PaneSources sources;
        sources.store = DefaultsStore::standard();
        sources.tickerSettings = &m_settings;
        sources.urlOpener = &m_opener;
        // Reads m_exchanges at each call, so changing the member after the view exists changes
        // what the pane gets on its next read.
        sources.exchanges = [this] { return m_exchanges; };
        sources.makeShortcutRecorder = [this](const QString &name, QWidget *parent) {
            m_recorders.append(name);
            return new QLabel(name, parent);
        };
        return sources;
    }

    static void show(QWidget &view) {
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init() {
        suite()->clear();
        m_opener.opened.clear();
        m_recorders.clear();
        m_exchanges = {
            exchange(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("https://a.example")),
            exchange(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("https://c.example")),
            exchange(QStringLiteral("b"), QStringLiteral("B"),
                     QStringLiteral("https://b.example"))};
    }

    void sectionsAndListInServiceOrder() {
        ExchangeView view(sources());
        QCOMPARE(view.container()->sectionTitles(),
                 QStringList({"Exchange Preferred", "Shortcuts:"}));
        // Index 0 is the don't-trade entry, so list item i sits at picker index i + 1; with a, c,
        // b, index 2 is "C".
        QCOMPARE(items(view.picker()), QStringList({"I don't trade..", "A", "C", "B"}));
        QCOMPARE(view.picker()->width(), 300);
        QCOMPARE(m_recorders, QStringList{ShortcutName::jumpTrade});
    }

    void nothingStoredLeavesNothingStored() {
        ExchangeView view(sources());
        show(view);
        QCOMPARE(view.picker()->currentText(), QStringLiteral("I don't trade.."));
        QVERIFY(view.link()->isHidden());
        // Showing the pane with nothing chosen must not write a "none" value to the file.
        QVERIFY(!stored());
        // The picker fits beside the section title, in the 450-point form with the side margins
        // of the other panes (25 points, as the General pane's form in its 500-point frame): the
        // widest title, "Exchange Preferred", keeps off the window's left edge.
        QVERIFY(view.picker()->mapTo(&view, QPoint(view.picker()->width(), 0)).x() <=
                view.width() - 25);
        QCOMPARE(view.container()->width(), 450);
        QCOMPARE(view.width(), 500);
        QCOMPARE(view.sizeHint().width(), 500);
        QLabel *widest = view.container()->sectionTitle(0);
        // 25 from the left edge plus the 450-wide form ends at 475, leaving the same 25 on the
        // right of the 500-wide view.
        QCOMPARE(widest->mapTo(&view, QPoint(0, 0)).x(), 25);
        QCOMPARE(view.container()->mapTo(&view, QPoint(view.container()->width(), 0)).x(), 475);
        QCOMPARE(view.container()->sectionTitle(0)->font().pixelSize(), 13);
        const QList<QLabel *> labels =
            view.container()->sectionContent(0)->findChildren<QLabel *>();
        QCOMPARE(labels.last()->text(), QStringLiteral("Choose your favorite trading exchange"));
        QCOMPARE(labels.last()->font().pixelSize(), 11);
    }

    void choosingStoresAndShowsTheLink() {
        ExchangeView view(sources());
        show(view);
        // activated is what a user's choice emits; emitting it directly runs the pane's handler
        // without opening the popup.
        Q_EMIT view.picker()->activated(2);
        QVERIFY(stored());
        // A new TickerSettings reads the store again, so the id comes from what was written.
        QCOMPARE(TickerSettings().preferredExchange()->id,
                 std::optional<QString>(QStringLiteral("c")));
        QVERIFY(view.link()->isVisible());
        QCOMPARE(view.link()->text(), QStringLiteral("https://c.example"));
        QCOMPARE(view.picker()->currentText(), QStringLiteral("C"));

        QTest::mouseClick(view.link(), Qt::LeftButton);
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://c.example"))});
    }

    void dontTradeDeletesTheStoredExchange() {
        m_settings.setPreferredExchange(m_exchanges.at(0));
        ExchangeView view(sources());
        show(view);
        QCOMPARE(view.picker()->currentText(), QStringLiteral("A"));
        // Choosing the don't-trade entry removes the key instead of storing an empty choice, and
        // hides the link.
        Q_EMIT view.picker()->activated(0);
        QVERIFY(!stored());
        QVERIFY(view.link()->isHidden());
    }

    void unreadableStoredValueIsReplacedByNoneOnFirstShowing() {
        // A value that cannot be read as an exchange: building the view leaves it in place, and
        // only the first showing replaces it with none and removes the key.
        suite()->setValue(storedKey, QStringLiteral("{\"object\": 12}"));
        ExchangeView view(sources());
        QVERIFY(stored());
        show(view);
        QVERIFY(!stored());
        QCOMPARE(view.picker()->currentIndex(), 0);
    }

    void storedRecordKeepsItsOwnAddress() {
        // Same id "b" as a list item but a different url; the pane shows the stored url, and the
        // stored record is not rewritten with the list's url.
        m_settings.setPreferredExchange(exchange(QStringLiteral("b"), QStringLiteral("B"),
                                                 QStringLiteral("https://stored.example")));
        ExchangeView view(sources());
        show(view);
        QCOMPARE(view.picker()->currentText(), QStringLiteral("B"));
        QCOMPARE(view.link()->text(), QStringLiteral("https://stored.example"));
        QCOMPARE(TickerSettings().preferredExchange()->url,
                 std::optional<QString>(QStringLiteral("https://stored.example")));
    }

    // With an empty list the picker holds only the don't-trade entry, yet the stored exchange
    // stays stored and its link stays visible.
    void emptyListKeepsTheStoredExchange() {
        m_settings.setPreferredExchange(m_exchanges.at(1));
        m_exchanges.clear();
        ExchangeView view(sources());
        show(view);
        QCOMPARE(items(view.picker()), QStringList{"I don't trade.."});
        QVERIFY(stored());
        QVERIFY(view.link()->isVisible());

        // A list arriving later shows at the next drawing.
        m_exchanges = {exchange(QStringLiteral("c"), QStringLiteral("C"),
                                QStringLiteral("https://c.example"))};
        // Hiding and showing again makes the pane read the exchanges source anew, and the stored
        // id "c" is then selected.
        view.hide();
        show(view);
        QCOMPARE(items(view.picker()), QStringList({"I don't trade..", "C"}));
        QCOMPARE(view.picker()->currentText(), QStringLiteral("C"));
    }

    void linkThatIsNoAddressDoesNothing() {
        m_exchanges = {
            exchange(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("not an address"))};
        ExchangeView view(sources());
        show(view);
        // The only exchange's url is not an address, so clicking the link must reach the opener
        // with nothing.
        Q_EMIT view.picker()->activated(1);
        QTest::mouseClick(view.link(), Qt::LeftButton);
        QVERIFY(m_opener.opened.isEmpty());
    }
};

QTEST_MAIN(TestExchangeView)
#include "tst_exchangeview.moc"
