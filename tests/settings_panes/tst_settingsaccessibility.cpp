// What a screen reader reads of the settings window: the program under at-spi2-core's
// accessibility bus, read from outside through libatspi, as Orca reads it.
#include "AccessibilityReader.h"
#include "FakeShortcutBackend.h"
#include "RecordingUrlOpener.h"
#include "SettingsWindowSources.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/GeneralView.h"
#include "settings_panes/PreferencePanes.h"
#include "settings_panes/SettingsWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

class TestSettingsAccessibility : public QObject {
    Q_OBJECT

    AccessibilityBus m_bus;
    TickerSettings m_tickerSettings;
    RecordingUrlOpener m_opener;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    FakeShortcutBackend *m_keys = nullptr;
    std::unique_ptr<SettingsWindowController> m_window;
    AccessibilityListener m_listener;

    // The states field of a line of AccessibilityReader::find().
    static QStringList states(const QString &line) {
        return line.section(QStringLiteral(" | "), 3, 3).split(QLatin1Char(','));
    }

    static QString failure(const QStringList &read) {
        return QStringLiteral("read:\n") + read.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY2(m_bus.start(), "needs at-spi2-core");
        TestEnvironment::resetStandardStore();
        auto backend = std::make_unique<FakeShortcutBackend>();
        m_keys = backend.get();
        m_shortcuts =
            std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
        // A shortcut with an action is grabbed, so the desktop can refuse it.
        m_shortcuts->onKeyUp(QStringLiteral("togglePopover"), [] {});
        PaneSources sources =
            settingsWindowSources(m_tickerSettings, m_opener, m_shortcuts.get(),
                                  {{QStringLiteral("USD"), 1.0F}, {QStringLiteral("EUR"), 0.92F}});
        sources.ratesAddress = [] { return QUrl(QStringLiteral("https://rates.example/")); };
        sources.productAddress = QStringLiteral("https://quillmore.example");
        m_window = PreferencePanes::makeWindowController(sources);
        m_window->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        // Qt sends an event kind once the registry told it a reader listens for it.
        QVERIFY(m_listener.start());
        auto *general = qobject_cast<GeneralView *>(m_window->paneView(QStringLiteral("general")));
        QVERIFY(general);
        bool flip = false;
        QVERIFY(m_listener.primed(
            [&] {
                flip = !flip;
                (flip ? general->currencyPicker() : general->updatePicker())
                    ->setFocus(Qt::TabFocusReason);
            },
            [](const QString &line) {
                return line.startsWith(QStringLiteral("object:state-changed:focused"));
            }));
    }

    void cleanupTestCase() {
        m_window.reset();
        m_shortcuts.reset();
    }

    // The window is read as a window (a frame) with its title, not as a filler.
    void theWindowIsAFrameWithItsTitle() {
        m_window->select(QStringLiteral("general"));
        const QStringList tree = AccessibilityReader::tree();
        QVERIFY2(tree.size() > 1 && tree.at(1) == QStringLiteral("frame | General |"),
                 qPrintable(failure(tree)));
    }

    // The pane selector is a page-tab list with one page tab per pane, the shown one selected;
    // a tab's action selects its pane. Catches check boxes ("Exchange check box not checked")
    // whose action does not switch panes.
    void thePaneSelectorIsAPageTabList() {
        m_window->select(QStringLiteral("general"));
        QCOMPARE(AccessibilityReader::find(QStringLiteral("page tab list")).size(), 1);
        QVERIFY(AccessibilityReader::find(QStringLiteral("check box"), QStringLiteral("General"))
                    .isEmpty());
        const QStringList tabs = AccessibilityReader::find(QStringLiteral("page tab"));
        QCOMPARE(tabs.size(), 3);
        for (const QString &title :
             {QStringLiteral("General"), QStringLiteral("Exchange"), QStringLiteral("About")}) {
            const QStringList tab = AccessibilityReader::find(QStringLiteral("page tab"), title);
            QCOMPARE(tab.size(), 1);
            QCOMPARE(states(tab.first()).contains(QStringLiteral("selected")),
                     title == QLatin1String("General"));
        }

        QVERIFY(AccessibilityReader::act(QStringLiteral("page tab"), QStringLiteral("About"),
                                         QStringLiteral("Press")));
        QTRY_COMPARE(m_window->selectedPane(), QStringLiteral("about"));
        QVERIFY(
            states(AccessibilityReader::find(QStringLiteral("page tab"), QStringLiteral("About"))
                       .value(0))
                .contains(QStringLiteral("selected")));
        QVERIFY(
            !states(AccessibilityReader::find(QStringLiteral("page tab"), QStringLiteral("General"))
                        .value(0))
                 .contains(QStringLiteral("selected")));
    }

    // Ctrl+Tab from a control of the pane: the reader hears the new pane's tab. Catches a switch
    // that leaves the focus on the old pane's tab and says nothing of the new one.
    void switchingPanesIsAnnounced() {
        m_window->select(QStringLiteral("about"));
        auto *feedback = m_window->paneView(QStringLiteral("about"))
                             ->findChild<QPushButton *>(QString(), Qt::FindChildrenRecursively);
        QVERIFY(feedback);
        feedback->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(feedback->hasFocus());
        m_listener.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->selectedPane(), QStringLiteral("general"), 20000);
        QVERIFY2(m_listener.waitFor([](const QString &line) {
            return line.startsWith(QStringLiteral("focus: | page tab | General |")) ||
                   line.startsWith(
                       QStringLiteral("object:state-changed:selected | page tab | General |  | 1"));
        }),
                 qPrintable(failure(m_listener.events())));
        // A later focus event of a control of the new pane: a focus on the old tab sent by the
        // switch would have come before it.
        auto *general = qobject_cast<GeneralView *>(m_window->paneView(QStringLiteral("general")));
        QVERIFY(general);
        general->currencyPicker()->setFocus(Qt::TabFocusReason);
        QVERIFY2(m_listener.waitFor([](const QString &line) {
            return line.startsWith(QStringLiteral("focus: | combo box |"));
        }),
                 qPrintable(failure(m_listener.events())));
        const QStringList events = m_listener.events();
        QVERIFY2(std::none_of(events.cbegin(), events.cend(),
                              [](const QString &line) {
                                  return line.startsWith(
                                      QStringLiteral("focus: | page tab | About"));
                              }),
                 qPrintable(failure(events)));
    }

    // A choice box is read with its value: the shown item is the selected item of its list, as
    // a reader takes it, and a change with the arrow keys is told with the new value.
    void choiceBoxesAreReadWithTheirValue() {
        m_window->select(QStringLiteral("general"));
        auto *general = qobject_cast<GeneralView *>(m_window->paneView(QStringLiteral("general")));
        QVERIFY(general);
        QComboBox *box = general->currencyPicker();
        QCOMPARE(box->currentText(), QStringLiteral("USD"));
        QCOMPARE(
            AccessibilityReader::find(QStringLiteral("combo box"), QStringLiteral("USD")).size(),
            1);
        QVERIFY2(
            states(AccessibilityReader::find(QStringLiteral("list item"), QStringLiteral("USD"))
                       .value(0))
                .contains(QStringLiteral("selected")),
            qPrintable(failure(AccessibilityReader::find(QStringLiteral("list item")))));

        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        m_listener.clear();
        // Keys reach the program's widgets once the accessibility bus has passed them on.
        QTest::keyClick(box, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(box->currentText(), QStringLiteral("EUR"), 20000);
        QCOMPARE(SettingsKeys::fiatCurrency().value(), QStringLiteral("EUR"));
        QVERIFY2(m_listener.waitForContaining(
                     QStringLiteral("object:state-changed:selected | list item | EUR |  | 1")),
                 qPrintable(failure(m_listener.events())));
        QVERIFY(states(AccessibilityReader::find(QStringLiteral("list item"), QStringLiteral("EUR"))
                           .value(0))
                    .contains(QStringLiteral("selected")));
        QVERIFY(
            !states(AccessibilityReader::find(QStringLiteral("list item"), QStringLiteral("USD"))
                        .value(0))
                 .contains(QStringLiteral("selected")));
    }

    // Buttons are named by what they do, not by their glyph; the recorders say which shortcut
    // they record, and their state is read as it changes.
    void buttonsAreNamedByWhatTheyDo() {
        const QStringList buttons = AccessibilityReader::find(QStringLiteral("push button"));
        QStringList names;
        for (const QString &line : buttons)
            names.append(line.section(QStringLiteral(" | "), 1, 1));
        for (const QString &glyph : {QStringLiteral("✕"), QStringLiteral("📋")})
            QVERIFY2(!names.contains(glyph), qPrintable(failure(buttons)));
        for (const QString &name :
             {QStringLiteral("Copy link"),
              QStringLiteral("Shortcut to open or close the popup: Record Shortcut"),
              QStringLiteral("Clear the shortcut to open or close the popup"),
              QStringLiteral("Shortcut to open your preferred exchange's website: Record Shortcut"),
              QStringLiteral("Clear the shortcut to open your preferred exchange's website")})
            QVERIFY2(names.contains(name), qPrintable(failure(buttons)));
    }

    void theRecordersStateIsRead() {
        m_window->select(QStringLiteral("general"));
        auto *recorder =
            m_window->paneView(QStringLiteral("general"))->findChild<ShortcutRecorder *>();
        QVERIFY(recorder);
        const QString name = QStringLiteral("Shortcut to open or close the popup: ");
        m_listener.clear();
        recorder->recordButton()->click();
        QVERIFY(recorder->isRecording());
        QVERIFY2(m_listener.waitForContaining(
                     QStringLiteral("object:property-change:accessible-name | push button | ") +
                     name + QStringLiteral("Type shortcut…")),
                 qPrintable(failure(m_listener.events())));

        m_keys->refused = {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K)};
        m_listener.clear();
        QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->message().isEmpty(), 20000);
        QVERIFY2(m_listener.waitFor([](const QString &line) {
            return line.startsWith(
                       QStringLiteral("object:property-change:accessible-description | push "
                                      "button | Shortcut to open or close the popup: ")) &&
                   line.contains(QStringLiteral("is taken by another program"));
        }),
                 qPrintable(failure(m_listener.events())));

        recorder->recordButton()->click();
        m_listener.clear();
        QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(recorder->shownCombination(), QStringLiteral("Ctrl+Alt+J"),
                                  20000);
        QVERIFY2(m_listener.waitForContaining(
                     QStringLiteral("object:property-change:accessible-name | push button | ") +
                     name + QStringLiteral("Ctrl+Alt+J")),
                 qPrintable(failure(m_listener.events())));
    }
};

QTEST_MAIN(TestSettingsAccessibility)
#include "tst_settingsaccessibility.moc"
