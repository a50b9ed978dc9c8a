// The settings window from the keyboard alone, and what a screen reader names in it: the pane
// selector in the Tab order, the keys that switch panes, Escape and Ctrl+W, the shortcut recorder
// and the names of the choice boxes.
#include "FakeShortcutBackend.h"
#include "FocusFrameProbe.h"
#include "RecordingUrlOpener.h"
#include "SettingsWindowSources.h"
#include "TestEnvironment.h"
#include "market/Exchange.h"
#include "platform/DefaultsStore.h"
#include "platform/JsonMap.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/GeneralView.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/PreferencePanes.h"
#include "settings_panes/PreferencesStyle.h"
#include "settings_panes/SettingsWindowController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>

Q_DECLARE_METATYPE(QKeyCombination)

namespace {

const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);

} // namespace

class TestSettingsKeyboard : public QObject {
    Q_OBJECT

    TickerSettings m_tickerSettings;
    RecordingUrlOpener m_opener;
    FakeShortcutBackend *m_keys = nullptr;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<SettingsWindowController> m_window;
    int m_toggles = 0;

    void open(bool segmented) {
        DefaultsStore::standard()->setValue(PreferencesStyles::key, qint64(segmented ? 1 : 0));
        const PaneSources sources = settingsWindowSources(
            m_tickerSettings, m_opener, m_shortcuts.get(), {{QStringLiteral("USD"), 1.0F}});
        m_window = PreferencePanes::makeWindowController(sources);
        m_window->showWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(m_window->selectedPane(), QStringLiteral("general"));
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        TestEnvironment::resetStandardStore();
        auto backend = std::make_unique<FakeShortcutBackend>();
        m_keys = backend.get();
        m_shortcuts =
            std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
        m_toggles = 0;
        m_shortcuts->onKeyUp(QStringLiteral("togglePopover"), [this] { ++m_toggles; });
    }

    void cleanup() {
        m_window.reset();
        m_shortcuts.reset();
        DefaultsStore::suite(TickerSettings::storeIdentifier)->clear();
        m_opener.opened.clear();
    }

    // A focused check box, pane button or link draws a frame that stands at least 3:1 against
    // what is behind it (WCAG's ratio), under a light and a dark palette, from the first focus and
    // not only after a Tab. Catches the style's faint frame (1.1 to 1.7:1), drawn after a Tab only.
    void focusFramesStandOut_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        for (const bool dark : {false, true}) {
            for (const char *control : {"check box", "pane button", "link"})
                QTest::addRow("%s, %s", dark ? "dark" : "light", control)
                    << dark << QString::fromLatin1(control);
        }
    }

    void focusFramesStandOut() {
        QFETCH(bool, dark);
        QFETCH(QString, control);
        open(false);
        m_window->setPalette(dark ? FocusFrameProbe::darkPalette()
                                  : QApplication::style()->standardPalette());
        auto *general = qobject_cast<GeneralView *>(m_window->paneView(QStringLiteral("general")));
        QVERIFY(general);
        QWidget *widget = nullptr;
        if (control == QLatin1String("check box"))
            widget = general->findChild<QCheckBox *>();
        else if (control == QLatin1String("pane button"))
            widget = m_window->paneButton(QStringLiteral("exchange"));
        else
            widget = general->ratesLink();
        QVERIFY(widget && widget->isVisible());
        const QString failure =
            FocusFrameProbe::failure(m_window.get(), widget, general->updatePicker());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The settings' links are in the Tab order and open with Enter, as with a click. Catches
    // links reached by the mouse alone.
    void linksOpenFromTheKeyboard_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("rates attribution")
            << QStringLiteral("general") << QStringLiteral("Rates by Exchange Rate API")
            << QUrl(QStringLiteral("https://www.exchangerate-api.com"));
        QTest::newRow("preferred exchange")
            << QStringLiteral("exchange") << QStringLiteral("https://alpha.example")
            << QUrl(QStringLiteral("https://alpha.example"));
    }

    void linksOpenFromTheKeyboard() {
        QFETCH(QString, pane);
        QFETCH(QString, link);
        QFETCH(QUrl, opened);
        m_tickerSettings.setPreferredExchange(Exchange::fromJson(*JsonMap::parseObject(
            "{\"id\":\"alpha\",\"name\":\"Alpha\",\"url\":\"https://alpha.example\"}")));
        open(false);
        m_window->select(pane);
        LinkLabel *reached = nullptr;
        for (int tab = 0; tab < 60 && !reached; ++tab) {
            QWidget *target =
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(target, Qt::Key_Tab);
            auto *focused = qobject_cast<LinkLabel *>(QApplication::focusWidget());
            if (focused && focused->text() == link)
                reached = focused;
        }
        QVERIFY(reached);
        QVERIFY(m_opener.opened.isEmpty());
        QTest::keyClick(reached, Qt::Key_Return);
        QCOMPARE(m_opener.opened, QList<QUrl>{opened});
        QVERIFY(m_window->isVisible());
    }

    // Tab reaches the pane selector: every toolbar item, or the segmented row (a group whose arrow
    // keys move along it); Space on a toolbar item switches.
    void theSelectorIsInTheTabOrder_data() {
        QTest::addColumn<bool>("segmented");
        QTest::addColumn<QStringList>("reached");
        QTest::newRow("toolbar items")
            << false
            << QStringList{QStringLiteral("general"), QStringLiteral("exchange"),
                           QStringLiteral("about")};
        QTest::newRow("segmented control") << true << QStringList{QStringLiteral("general")};
    }

    void theSelectorIsInTheTabOrder() {
        QFETCH(bool, segmented);
        QFETCH(QStringList, reached);
        open(segmented);
        QStringList focused;
        for (int tab = 0; tab < 60; ++tab) {
            QWidget *target =
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(target, Qt::Key_Tab);
            for (const QString &pane : m_window->paneIdentifiers()) {
                if (QApplication::focusWidget() == m_window->paneButton(pane) &&
                    !focused.contains(pane))
                    focused.append(pane);
            }
        }
        focused.sort();
        reached.sort();
        QCOMPARE(focused, reached);
        if (segmented)
            return;
        QAbstractButton *about = m_window->paneButton(QStringLiteral("about"));
        about->setFocus(Qt::TabFocusReason);
        QTest::keyClick(about, Qt::Key_Space);
        QCOMPARE(m_window->selectedPane(), QStringLiteral("about"));
    }

    // The keys that switch tabs switch panes, round the ends of the list.
    void keysSwitchPanes_data() {
        QTest::addColumn<bool>("segmented");
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QStringList>("panes");
        const QStringList forward{QStringLiteral("exchange"), QStringLiteral("about"),
                                  QStringLiteral("general")};
        const QStringList backward{QStringLiteral("about"), QStringLiteral("exchange"),
                                   QStringLiteral("general")};
        for (const bool segmented : {false, true}) {
            const char *style = segmented ? "segmented, " : "toolbar, ";
            QTest::addRow("%sCtrl+Tab", style)
                << segmented << QKeyCombination(Qt::ControlModifier, Qt::Key_Tab) << forward;
            QTest::addRow("%sCtrl+PgDown", style)
                << segmented << QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown) << forward;
            QTest::addRow("%sCtrl+Shift+Tab", style)
                << segmented
                << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab)
                << backward;
            QTest::addRow("%sCtrl+PgUp", style)
                << segmented << QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp) << backward;
        }
    }

    void keysSwitchPanes() {
        QFETCH(bool, segmented);
        QFETCH(QKeyCombination, keys);
        QFETCH(QStringList, panes);
        open(segmented);
        // From wherever the focus is in the window: here a choice box of the pane.
        QWidget *focus = m_window->paneView(QStringLiteral("general"))->findChild<QComboBox *>();
        QVERIFY(focus);
        focus->setFocus(Qt::TabFocusReason);
        for (const QString &pane : panes) {
            QWidget *target =
                QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
            QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
            QCOMPARE(m_window->selectedPane(), pane);
            QVERIFY(m_window->paneButton(pane)->isChecked());
        }
    }

    // Escape and Ctrl+W hide the window, as its close button does; it keeps its pane.
    void keysCloseTheWindow_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
    }

    void keysCloseTheWindow() {
        QFETCH(QKeyCombination, keys);
        open(false);
        m_window->select(QStringLiteral("exchange"));
        QTest::keyClick(m_window.get(), keys.key(), keys.keyboardModifiers());
        QVERIFY(!m_window->isVisible());
        m_window->showWindow();
        QCOMPARE(m_window->selectedPane(), QStringLiteral("exchange"));
    }

    // Escape in an open drop-down list closes the list and keeps the window and the choice; the
    // next Escape, with no list open, closes the window. Catches the window's Escape taking the
    // key from the open list.
    void escapeClosesAnOpenListFirst() {
        open(false);
        SettingsKeys::updateFrequency().setValue(30);
        auto *general = qobject_cast<GeneralView *>(m_window->paneView(QStringLiteral("general")));
        QVERIFY(general);
        QComboBox *box = general->updatePicker();
        box->setFocus(Qt::TabFocusReason);
        box->showPopup();
        QWidget *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(m_window->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("30"));
        QCOMPARE(SettingsKeys::updateFrequency().value(), qint64(30));

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
    }

    // While the recorder records, Escape is its own (it cancels) and the program's shortcuts do not
    // act: the recorder receives their keys.
    void theRecorderHasTheKeys() {
        m_shortcuts->setShortcut(QStringLiteral("togglePopover"),
                                 CarbonKeys::Combination{40, 6144}); // Control+Option+K
        QCOMPARE(m_keys->grabbed, QList<QKeyCombination>{ctrlAltK});
        open(false);
        auto *recorder =
            m_window->paneView(QStringLiteral("general"))->findChild<ShortcutRecorder *>();
        QVERIFY(recorder);
        recorder->startRecording();
        QVERIFY(m_keys->grabbed.isEmpty());
        m_keys->release(ctrlAltK);
        QCOMPARE(m_toggles, 0);

        QTest::keyClick(recorder->recordButton(), Qt::Key_Escape);
        QVERIFY(!recorder->isRecording());
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_keys->grabbed, QList<QKeyCombination>{ctrlAltK});
        m_keys->release(ctrlAltK);
        QCOMPARE(m_toggles, 1);
    }

    // A screen reader reads each choice box with the label it is labelled by: its section's title,
    // not only the value it shows.
    void choiceBoxesAreNamedByTheirSection_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("general") << QStringLiteral("general")
                                 << QStringList{QStringLiteral("Currency"),
                                                QStringLiteral("Update Every")};
        QTest::newRow("exchange") << QStringLiteral("exchange")
                                  << QStringList{QStringLiteral("Exchange Preferred")};
    }

    void choiceBoxesAreNamedByTheirSection() {
        QFETCH(QString, pane);
        QFETCH(QStringList, names);
        open(false);
        QStringList read;
        for (QComboBox *box : m_window->paneView(pane)->findChildren<QComboBox *>()) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessible);
            const auto labels = accessible->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            read.append(labels.first().first->text(QAccessible::Name));
        }
        QCOMPARE(read, names);
    }
};

QTEST_MAIN(TestSettingsKeyboard)
#include "tst_settingskeyboard.moc"
