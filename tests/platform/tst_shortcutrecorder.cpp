/*
 * Widget tests of ShortcutRecorder on top of GlobalShortcuts, using a fake backend and a standard
 * defaults store that is reset before each test. init() builds the backend, then a GlobalShortcuts
 * object with a key-up counter for one shortcut name, then a shown recorder. Tests click the
 * record button and send key presses. They then check what the store's file holds, which
 * combinations the fake backend grabbed, and the recorder's shown text, button text and message.
 * Other cases set the shortcut directly through GlobalShortcuts, or make the backend refuse a
 * grab.
 */
#include "FakeShortcutBackend.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ShortcutRecorder.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString name = QStringLiteral("togglePopover");
const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
const QKeyCombination ctrlAltJ(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J);

// The stored text, read from the file by a new reader.
QVariant storedText() {
    // An invalid QVariant from this read means the key is absent from the file.
    return DefaultsStore(DefaultsStore::standard()->filePath())
        .storedValue(GlobalShortcuts::storageKey(name));
}

} // namespace

class TestShortcutRecorder : public QObject {
    Q_OBJECT

    FakeShortcutBackend *m_backend = nullptr;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<ShortcutRecorder> m_recorder;
    int m_actions = 0;

    // Clicks the record button so the recorder takes the next key press.
    void startRecording() {
        QTest::mouseClick(m_recorder->recordButton(), Qt::LeftButton);
        QVERIFY(m_recorder->isRecording());
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        TestEnvironment::resetStandardStore();
        auto backend = std::make_unique<FakeShortcutBackend>();
        // Keeps a non-owning pointer before ownership moves into GlobalShortcuts; it stays usable
        // until m_shortcuts is reset.
        m_backend = backend.get();
        m_shortcuts =
            std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
        m_actions = 0;
        // Counts actions so a test can see a grabbed combination act when the fake backend
        // releases it.
        m_shortcuts->onKeyUp(name, [this] { ++m_actions; });
        m_recorder = std::make_unique<ShortcutRecorder>(m_shortcuts.get(), name);
        m_recorder->show();
        // Key clicks go to this window, so it must be exposed before any test sends them.
        QVERIFY(QTest::qWaitForWindowExposed(m_recorder.get()));
    }

    void cleanup() {
        // The recorder holds a pointer to the shortcuts object, so it is destroyed first.
        m_recorder.reset();
        m_shortcuts.reset();
    }

    void recordsInTheStoredFormAndGrabsAtOnce() {
        QCOMPARE(m_recorder->recordButton()->text(), QStringLiteral("Record Shortcut"));
        startRecording();
        QTest::keyClick(m_recorder.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!m_recorder->isRecording());
        // The stored form is JSON holding a key code and a modifier mask, not Qt's key text.
        QCOMPARE(storedText(),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":6144})")));
        // The new combination is grabbed as soon as it is recorded.
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{ctrlAltK});
        QCOMPARE(m_recorder->shownCombination(), QStringLiteral("Ctrl+Alt+K"));
        QCOMPARE(m_recorder->recordButton()->text(), QStringLiteral("Ctrl+Alt+K"));
        // The action runs when the backend releases the grabbed combination.
        m_backend->release(ctrlAltK);
        QCOMPARE(m_actions, 1);
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("message");
        // Columns: whether recording continues after the press, the stored text (empty meaning no
        // key), and whether a message is shown. Escape ends recording, stores nothing and shows no
        // message.
        QTest::newRow("escape cancels") << int(Qt::Key_Escape) << 0 << false << "" << false;
        // A plain letter is not accepted, so recording goes on and a message explains why.
        QTest::newRow("no modifier") << int(Qt::Key_K) << 0 << true << "" << true;
        // A lone modifier press keeps recording quietly, waiting for the rest of the combination.
        QTest::newRow("modifier alone")
            << int(Qt::Key_Control) << int(Qt::ControlModifier) << true << "" << false;
        // A function key alone is accepted and stored with an empty modifier mask.
        QTest::newRow("function key alone")
            << int(Qt::Key_F5) << 0 << false << R"({"carbonKeyCode":96,"carbonModifiers":0})"
            << false;
        QTest::newRow("keypad") << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                << false << R"({"carbonKeyCode":87,"carbonModifiers":4096})"
                                << false;
        QTest::newRow("super shift")
            << int(Qt::Key_P) << int(Qt::MetaModifier | Qt::ShiftModifier) << false
            << R"({"carbonKeyCode":35,"carbonModifiers":768})" << false;
        // Print has no code in the stored form, so it is refused and recording continues.
        QTest::newRow("key without a code")
            << int(Qt::Key_Print) << int(Qt::ControlModifier) << true << "" << true;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, recording);
        QFETCH(QString, stored);
        QFETCH(bool, message);
        startRecording();
        QTest::keyClick(m_recorder.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_recorder->isRecording(), recording);
        // An empty stored column is compared as an invalid QVariant, that is, nothing in the file.
        QCOMPARE(storedText(), stored.isEmpty() ? QVariant() : QVariant(stored));
        QCOMPARE(!m_recorder->message().isEmpty(), message);
    }

    void escapeKeepsThePreviousCombination() {
        // Writing through GlobalShortcuts stores and grabs Ctrl+Alt+J before recording starts.
        m_shortcuts->setShortcut(name, CarbonKeys::fromQt(ctrlAltJ));
        startRecording();
        QTest::keyClick(m_recorder.get(), Qt::Key_Escape);
        QVERIFY(!m_recorder->isRecording());
        QCOMPARE(m_recorder->shownCombination(), QStringLiteral("Ctrl+Alt+J"));
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{ctrlAltJ});
    }

    void clearRemovesTheKeyAndTheGrab() {
        m_shortcuts->setShortcut(name, CarbonKeys::fromQt(ctrlAltJ));
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{ctrlAltJ});
        // Clear is enabled only while a combination is set.
        QVERIFY(m_recorder->clearButton()->isEnabled());
        QTest::mouseClick(m_recorder->clearButton(), Qt::LeftButton);
        QVERIFY(!storedText().isValid());
        QVERIFY(m_backend->grabbed.isEmpty());
        QCOMPARE(m_recorder->recordButton()->text(), QStringLiteral("Record Shortcut"));
        QVERIFY(!m_recorder->clearButton()->isEnabled());
    }

    void refusedGrabKeepsTheOldCombination() {
        m_shortcuts->setShortcut(name, CarbonKeys::fromQt(ctrlAltJ));
        // The fake backend refuses K, so the stored JSON stays the one for J, J stays grabbed and
        // the message names the refused combination.
        m_backend->refused = {ctrlAltK};
        startRecording();
        QTest::keyClick(m_recorder.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(storedText(),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":38,"carbonModifiers":6144})")));
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{ctrlAltJ});
        QVERIFY(m_recorder->message().contains(QStringLiteral("Ctrl+Alt+K")));
        QCOMPARE(m_recorder->shownCombination(), QStringLiteral("Ctrl+Alt+J"));

        // Nothing stored before: nothing stored after.
        m_shortcuts->setShortcut(name, std::nullopt);
        // With nothing set beforehand, the refused K leaves no stored key and no grab.
        startRecording();
        QTest::keyClick(m_recorder.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!storedText().isValid());
        QVERIFY(m_backend->grabbed.isEmpty());
    }

    void followsWritesFromElsewhere() {
        m_shortcuts->setShortcut(name, CarbonKeys::fromQt(ctrlAltJ));
        // The button text follows a change made through GlobalShortcuts rather than through the
        // recorder.
        QCOMPARE(m_recorder->recordButton()->text(), QStringLiteral("Ctrl+Alt+J"));
    }
};

QTEST_MAIN(TestShortcutRecorder)
#include "tst_shortcutrecorder.moc"
