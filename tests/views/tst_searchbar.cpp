/*
 * Tests SearchBar, a text field bound to outside text through a getter and setter pair: each user
 * edit goes through the setter once, while text written elsewhere reaches the field only after a
 * scheduled update. makeBar binds the bar to m_text and logs every setter call in m_writes. init
 * clears both, so each test starts from an empty text and an empty log. The last test binds the
 * same bar to DataCenter's search text and drives its refreshes from the center's objectWillChange
 * signal.
 */
#include "FakeHttpService.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "views/SearchBar.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

class TestSearchBar : public QObject {
    Q_OBJECT

private:
    // A bound text kept here, with every write recorded.
    QString m_text;
    // Every value the bar hands to the setter, in order; tests compare it to count the writes per
    // edit and to show that outside changes cause none.
    QStringList m_writes;

    std::unique_ptr<SearchBar> makeBar() {
        // The second argument supplies the placeholder text; returning a fixed string lets
        // placeholderAndEmptyStart compare it exactly.
        auto bar = std::make_unique<SearchBar>(
            SearchBar::Binding{[this] { return m_text; },
                               [this](const QString &text) {
                                   m_writes.append(text);
                                   m_text = text;
                               }},
            [] { return QStringLiteral("Search a ticker from 12345 tokens!"); });
        // The bar reads the bound text when shown, which placeholderAndEmptyStart checks by hiding
        // it and showing it again.
        bar->show();
        return bar;
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init() {
        m_text.clear();
        m_writes.clear();
    }

    void oneWritePerEdit() {
        const auto bar = makeBar();
        QTest::keyClicks(bar.get(), QStringLiteral("btc"));
        // Three characters give three writes, each holding the whole text so far, not just the
        // typed character.
        QCOMPARE(m_writes, (QStringList{"b", "bt", "btc"}));
        QTest::keyClick(bar.get(), Qt::Key_Backspace);
        QCOMPARE(m_writes.last(), QStringLiteral("bt"));
        // Backspace adds exactly one more write, the shortened text, so the log grows from 3 to 4
        // entries.
        QCOMPARE(m_writes.size(), 4);
    }

    void placeholderAndEmptyStart() {
        m_text = QStringLiteral("left over");
        const auto bar = makeBar();
        QCOMPARE(bar->placeholderText(), QStringLiteral("Search a ticker from 12345 tokens!"));
        QCOMPARE(bar->text(), QStringLiteral("left over"));
        // Leaving the mode empties the bound text; the next opening shows an empty field.
        bar->hide();
        m_text.clear();
        bar->show();
        QCOMPARE(bar->text(), QString());
        QVERIFY(bar->isClearButtonEnabled());
    }

    // A text written from elsewhere shows after the update, not before.
    void outsideWriteShowsAfterTheUpdate() {
        const auto bar = makeBar();
        m_text = QStringLiteral("eth");
        // Changing m_text directly does not reach the field, which keeps its old empty text.
        QCOMPARE(bar->text(), QString());
        bar->scheduleUpdate();
        // scheduleUpdate does not refresh synchronously either; the new text arrives only once the
        // event loop runs, which QTRY_COMPARE waits for.
        QCOMPARE(bar->text(), QString());
        QTRY_COMPARE(bar->text(), QStringLiteral("eth"));
        // Refreshing the field from the binding must not echo back through the setter.
        QVERIFY(m_writes.isEmpty());
    }

    void escapeAsksToLeave() {
        const auto bar = makeBar();
        QSignalSpy leave(bar.get(), &SearchBar::leaveRequested);
        QTest::keyClicks(bar.get(), QStringLiteral("d"));
        QTest::keyClick(bar.get(), Qt::Key_Escape);
        QCOMPARE(leave.size(), 1);
        // Escape leaves the typed text as it is: only the single write from typing is logged.
        QCOMPARE(m_writes, QStringList{"d"});
    }

    // On the data center: the edits go through its setter, and its own writes come back.
    void boundToTheDataCenter() {
        FakeMarketService service;
        QVERIFY(service.start());
        QNetworkAccessManager network;
        DataCenter center(service.dataCenterServices(&network));
        SearchBar bar({[&center] { return center.search_text(); },
                       [&center](const QString &text) { center.setSearchText(text); }},
                      {});
        // Ties the bar's refresh to the center's objectWillChange signal; without it the center's
        // own reset below would never reach the field.
        bar.updateOn(&center, &DataCenter::objectWillChange);
        bar.show();
        QTest::keyClicks(&bar, QStringLiteral("do"));
        QCOMPARE(center.search_text(), QStringLiteral("do"));
        center.setSearchText(QString());
        // The center's own write comes back to the bar through objectWillChange, asynchronously,
        // hence QTRY.
        QTRY_COMPARE(bar.text(), QString());
    }
};

QTEST_MAIN(TestSearchBar)
#include "tst_searchbar.moc"
