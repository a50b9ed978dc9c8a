/*
 * Checks the general pane. Its sources return m_rates, which init resets to USD 1.0 and EUR 0.92,
 * plus a fixed rates address and recorders that are plain labels logging the shortcut names asked
 * for. Each test builds a new view over the standard store, which init resets. The tests check
 * section and control order and title alignment, and the defaults shown for an empty store. They
 * check that every control writes only its own key with one change signal, and that writes from
 * outside are shown and not written back. They also cover rate formatting, the currency list when
 * the table is absent, empty or lacks the code, rates that arrive late, and the attribution link.
 */
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "settings/SettingsKeys.h"
#include "settings_panes/GeneralView.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/SettingsContainer.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

namespace {

// The address the empty-table message quotes word for word.
const QUrl ratesAddress(QStringLiteral("https://rates.example/v6/latest/USD"));

QStringList items(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

class TestGeneralView : public QObject {
    Q_OBJECT

    RecordingUrlOpener m_opener;
    // std::nullopt means no table at all, which hides the currency row; an empty table is a
    // different case that shows a message. sources.rates reads this member at each call.
    std::optional<ExchangeRateModel> m_rates;
    QStringList m_recorders;

    PaneSources sources() {
        PaneSources sources;
        sources.store = DefaultsStore::standard();
        sources.urlOpener = &m_opener;
        sources.rates = [this] { return m_rates; };
        sources.ratesAddress = [] { return ratesAddress; };
        sources.makeShortcutRecorder = [this](const QString &name, QWidget *parent) {
            m_recorders.append(name);
            return new QLabel(name, parent);
        };
        return sources;
    }

    static ExchangeRateModel table(const QMap<QString, float> &rates) {
        ExchangeRateModel model;
        model.rates = rates;
        return model;
    }

    // Matches the visible text exactly and returns nullptr when nothing matches, so callers that
    // dereference the result need the exact text.
    static QCheckBox *toggle(const QWidget &view, const QString &text) {
        for (QCheckBox *box : view.findChildren<QCheckBox *>()) {
            if (box->text() == text)
                return box;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init() {
        // Every test starts from the store as reset here; freshStoreShowsTheDefaults relies on it
        // holding no stored values.
        TestEnvironment::resetStandardStore();
        m_rates = table({{QStringLiteral("USD"), 1.0F}, {QStringLiteral("EUR"), 0.92F}});
        m_opener.opened.clear();
        m_recorders.clear();
    }

    void sectionsAndTogglesInOrder() {
        GeneralView view(sources());
        QCOMPARE(
            view.container()->sectionTitles(),
            QStringList({"Launch:", "Preference:", "Currency:", "Update Every:", "Shortcuts:"}));
        QStringList toggles;
        for (const QCheckBox *box :
             view.container()->sectionContent(1)->findChildren<QCheckBox *>())
            toggles.append(box->text());
        QCOMPARE(toggles, QStringList({"Show currency symbol prefix", "Show ticker prefix",
                                       "Show percentage suffix", "Show 7 days sparkline"}));
        const QList<QLabel *> preference =
            view.container()->sectionContent(1)->findChildren<QLabel *>();
        QCOMPARE(preference.last()->text(), QStringLiteral("Working mode"));
        // Descriptions are 11 pixels, smaller than the check boxes' text.
        QCOMPARE(preference.last()->font().pixelSize(), 11);
        // QFontInfo gives the size actually resolved, so the description is smaller than the check
        // box text however the check box font was set.
        QVERIFY(QFontInfo(preference.last()->font()).pixelSize() <
                QFontInfo(toggle(view, QStringLiteral("Show ticker prefix"))->font()).pixelSize());
        QCOMPARE(items(view.updatePicker()),
                 QStringList({"5", "10", "15", "30", "60", "120", "240", "300", "600"}));
        // Only the popup shortcut gets a recorder in this pane.
        QCOMPARE(m_recorders, QStringList{ShortcutName::togglePopover});
    }

    void titlesStandRightAlignedOnTheirFirstLine() {
        GeneralView view(sources());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const SettingsContainer *form = view.container();
        // Index 3 holds the widest title; every title ending at its right edge means the titles
        // are right-aligned in one column.
        const QLabel *widest = form->sectionTitle(3); // "Update Every:"
        for (int i = 0; i < 5; ++i) {
            const QLabel *title = form->sectionTitle(i);
            QCOMPARE(title->geometry().right(), widest->geometry().right());
            QVERIFY(title->geometry().right() < form->sectionContent(i)->geometry().left());
            QCOMPARE(title->font().pixelSize(), 13);
            // The title's text stands on the baseline of the content's first line of text (the
            // first control centres its line in its height).
            const QWidget *first = form->sectionContent(i)->layout()->itemAt(0)->widget();
            const QFontMetrics firstMetrics(first->font());
            // Content baseline: the control's top in form coordinates, plus half the height left
            // over beyond one text line, plus the ascent. For a 24-pixel control at y 40 with a
            // 16-pixel line and ascent 12, that is 40 + 4 + 12 = 56.
            const int firstBaseline = first->mapTo(form, QPoint(0, 0)).y() +
                                      (first->height() - firstMetrics.height()) / 2 +
                                      firstMetrics.ascent();
            const int titleBaseline = title->mapTo(form, title->contentsRect().topLeft()).y() +
                                      QFontMetrics(title->font()).ascent();
            // The title baseline is its contents top plus its ascent; one pixel of tolerance
            // absorbs the integer halving above.
            QVERIFY2(qAbs(firstBaseline - titleBaseline) <= 1,
                     qPrintable(QStringLiteral("%1: title %2, content %3")
                                    .arg(title->text())
                                    .arg(titleBaseline)
                                    .arg(firstBaseline)));
        }
        // The form, title column included, is 450 wide, framed to 500.
        QCOMPARE(form->width(), 450);
        // The 450-wide form plus two 25-pixel margins makes the 500-wide view.
        QCOMPARE(view.width(), 500);
        QCOMPARE(view.sizeHint().width(), 500);
    }

    void freshStoreShowsTheDefaults() {
        GeneralView view(sources());
        QVERIFY(toggle(view, QStringLiteral("Show currency symbol prefix"))->isChecked());
        QVERIFY(toggle(view, QStringLiteral("Show ticker prefix"))->isChecked());
        QVERIFY(!toggle(view, QStringLiteral("Show percentage suffix"))->isChecked());
        QVERIFY(!toggle(view, QStringLiteral("Show 7 days sparkline"))->isChecked());
        QVERIFY(!toggle(view, QStringLiteral("Launch at login"))->isChecked());
        QCOMPARE(view.updatePicker()->currentText(), QStringLiteral("5"));
        QCOMPARE(view.currencyPicker()->currentText(), QStringLiteral("USD"));
        QCOMPARE(view.currencyLabel()->text(), QStringLiteral("1 USD = 1.0 USD"));
        QVERIFY(DefaultsStore::standard()->storedValues().isEmpty());
    }

    // An empty choice means clicking the check box named by control; otherwise control picks the
    // update picker for "update" and the currency picker for anything else, and choice is the item
    // text. value is the single entry the file must then hold.
    void eachControlWritesExactlyItsKey_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("launch") << "Launch at login"
                                << ""
                                << "launch_at_login" << QVariant(true);
        QTest::newRow("sign") << "Show currency symbol prefix"
                              << ""
                              << "show_$_prefix" << QVariant(false);
        QTest::newRow("ticker") << "Show ticker prefix"
                                << ""
                                << "show_symbol_prefix" << QVariant(false);
        QTest::newRow("percentage") << "Show percentage suffix"
                                    << ""
                                    << "show_percentage_suffix" << QVariant(true);
        QTest::newRow("sparkline") << "Show 7 days sparkline"
                                   << ""
                                   << "show_sparkline" << QVariant(true);
        QTest::newRow("update") << "update"
                                << "30"
                                << "update_frequency" << QVariant(qint64(30));
        QTest::newRow("currency") << "currency"
                                  << "EUR"
                                  << "fiat_currency" << QVariant(QStringLiteral("EUR"));
    }
    void eachControlWritesExactlyItsKey() {
        QFETCH(QString, control);
        QFETCH(QString, choice);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        GeneralView view(sources());
        // The spy must see exactly one emission, carrying the written key as its first argument.
        QSignalSpy changed(DefaultsStore::standard(), &DefaultsStore::changed);
        if (choice.isEmpty()) {
            toggle(view, control)->click();
        } else {
            QComboBox *picker =
                control == QLatin1String("update") ? view.updatePicker() : view.currencyPicker();
            const int index = picker->findText(choice);
            QVERIFY(index >= 0);
            Q_EMIT picker->activated(index);
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), key);
        // A new DefaultsStore on the same file reads what reached disk; a control that also wrote
        // other keys would add entries to storedValues.
        DefaultsStore fresh(DefaultsStore::standard()->filePath());
        QCOMPARE(fresh.storedValues(), QVariantMap({{key, value}}));
    }

    // A toggle changed by anything but a click (code, a screen reader's toggle action) writes its
    // key as a click does; catches a binding that listens to clicks only.
    void everyWayOfTogglingWritesTheKey_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("setChecked") << QStringLiteral("setChecked");
        QTest::newRow("accessibility toggle action") << QStringLiteral("toggle action");
    }
    void everyWayOfTogglingWritesTheKey() {
        QFETCH(QString, way);
        GeneralView view(sources());
        // The sparkline toggle starts off, so both ways of toggling turn it on.
        QCheckBox *box = toggle(view, QStringLiteral("Show 7 days sparkline"));
        QVERIFY(box && !box->isChecked());
        QSignalSpy changed(DefaultsStore::standard(), &DefaultsStore::changed);
        if (way == QLatin1String("setChecked")) {
            box->setChecked(true);
        } else {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessible && accessible->actionInterface());
            QVERIFY(accessible->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        // QTRY_VERIFY keeps running the event loop until the box is checked, so a toggle delivered
        // through events is still counted.
        QTRY_VERIFY(box->isChecked());
        QCOMPARE(changed.count(), 1);
        DefaultsStore fresh(DefaultsStore::standard()->filePath());
        QCOMPARE(fresh.storedValues(), QVariantMap({{QStringLiteral("show_sparkline"), true}}));
    }

    // A write from elsewhere is shown and not written back, and making the pane writes nothing.
    void outsideWritesAreNotWrittenBack() {
        // Written before the view exists; the count staying 0 after construction shows the pane
        // does not write the values it loads.
        SettingsKeys::showSparkline().setValue(true);
        QSignalSpy changed(DefaultsStore::standard(), &DefaultsStore::changed);
        GeneralView view(sources());
        QCOMPARE(changed.count(), 0);
        SettingsKeys::showSparkline().setValue(false);
        QVERIFY(!toggle(view, QStringLiteral("Show 7 days sparkline"))->isChecked());
        // The only emission is the outside write itself; writing it back from the toggle would
        // make the count 2.
        QCOMPARE(changed.count(), 1);
    }

    void outsideWritesRedraw() {
        GeneralView view(sources());
        SettingsKeys::showSparkline().setValue(true);
        QVERIFY(toggle(view, QStringLiteral("Show 7 days sparkline"))->isChecked());
        SettingsKeys::updateFrequency().setValue(60);
        QCOMPARE(view.updatePicker()->currentText(), QStringLiteral("60"));
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        QCOMPARE(view.currencyPicker()->currentText(), QStringLiteral("EUR"));
        // QTRY_COMPARE waits in case the label is updated after the picker; 0.92 is EUR's rate in
        // m_rates.
        QTRY_COMPARE(view.currencyLabel()->text(), QStringLiteral("1 USD = 0.92 EUR"));
    }

    void storedValueOutsideTheItemsIsNotAdded() {
        // 7 is none of the nine items, so the picker selects nothing (index -1), adds no item, and
        // the stored 7 is left as it is.
        SettingsKeys::updateFrequency().setValue(7);
        GeneralView view(sources());
        QCOMPARE(view.updatePicker()->currentIndex(), -1);
        QCOMPARE(view.updatePicker()->count(), 9);
        QCOMPARE(SettingsKeys::updateFrequency().value(), 7);
    }

    // Whole numbers keep one decimal ("1.0", "15000.0"); very small or very large rates use
    // exponent form ("2.51e-05", "1e+08"). 0.0001 and 16777216 still print plainly, so the switch
    // happens beyond them. 3.6725F prints as 3.6725, not the longer digits the float holds when
    // widened to double.
    void rateText_data() {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0F << "1.0";
        QTest::newRow("fraction") << 0.92F << "0.92";
        QTest::newRow("tiny") << 0.0000251F << "2.51e-05";
        QTest::newRow("huge") << 1e8F << "1e+08";
        QTest::newRow("whole") << 15000.0F << "15000.0";
        QTest::newRow("2^24 stays plain") << 16777216.0F << "16777216.0";
        QTest::newRow("0.0001 stays plain") << 0.0001F << "0.0001";
        QTest::newRow("float digits") << 3.6725F << "3.6725";
    }
    void rateText() {
        QFETCH(float, rate);
        QFETCH(QString, text);
        QCOMPARE(GeneralView::rateText(rate), text);
    }

    void codesInPlainCharacterOrder() {
        // The picker lists codes in character order, AED before EUR before USD, whatever order
        // they are written here.
        m_rates = table({{QStringLiteral("USD"), 1.0F},
                         {QStringLiteral("EUR"), 0.92F},
                         {QStringLiteral("AED"), 3.67F}});
        GeneralView view(sources());
        QCOMPARE(items(view.currencyPicker()), QStringList({"AED", "EUR", "USD"}));
        QCOMPARE(view.currencyPicker()->width(), 110);
    }

    void tinyRateSelected() {
        // With BTC chosen, its tiny rate appears in exponent form in the label.
        m_rates = table({{QStringLiteral("BTC"), 0.0000251F}, {QStringLiteral("USD"), 1.0F}});
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("BTC"));
        GeneralView view(sources());
        QCOMPARE(view.currencyLabel()->text(), QStringLiteral("1 USD = 2.51e-05 BTC"));
    }

    void absentTableLeavesTheRowOut() {
        // No table: both the currency row and the attribution link are hidden.
        m_rates.reset();
        GeneralView view(sources());
        QVERIFY(view.currencyRow()->isHidden());
        QVERIFY(view.ratesLink()->isHidden());
    }

    void emptyTableSaysItCannotConnect() {
        // An empty table still shows the row, with no items and the cannot-connect message naming
        // ratesAddress.
        m_rates = table({});
        GeneralView view(sources());
        QVERIFY(!view.currencyRow()->isHidden());
        QCOMPARE(view.currencyPicker()->count(), 0);
        QCOMPARE(view.currencyLabel()->text(),
                 QStringLiteral("Unable to connect https://rates.example/v6/latest/USD to get "
                                "currency rate data.😷"));
    }

    void codeMissingFromTheTableShowsNoRate() {
        // A code the table lacks: nothing is selected, the label is empty, and the stored code is
        // kept.
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("XYZ"));
        GeneralView view(sources());
        QCOMPARE(view.currencyPicker()->currentIndex(), -1);
        QCOMPARE(view.currencyLabel()->text(), QString());
        QCOMPARE(SettingsKeys::fiatCurrency().value(), QStringLiteral("XYZ"));
    }

    void ratesArrivingLaterShowAtTheNextDrawing() {
        m_rates.reset();
        GeneralView view(sources());
        // Set after the view is built; the row stays hidden until showing makes the pane read the
        // rates again.
        m_rates = table({{QStringLiteral("USD"), 1.0F}});
        QVERIFY(view.currencyRow()->isHidden());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.currencyRow()->isVisible());
        QCOMPARE(view.currencyLabel()->text(), QStringLiteral("1 USD = 1.0 USD"));
    }

    void attributionLinkOpensTheRatesSite() {
        GeneralView view(sources());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The attribution link opens its own fixed site, not the address from
        // sources.ratesAddress.
        QCOMPARE(view.ratesLink()->text(), QStringLiteral("Rates by Exchange Rate API"));
        QTest::mouseClick(view.ratesLink(), Qt::LeftButton);
        QCOMPARE(m_opener.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.exchangerate-api.com"))});
    }
};

QTEST_MAIN(TestGeneralView)
#include "tst_generalview.moc"
