/*
 * Checks the global shortcut service and its parts: the stored JSON form of a shortcut, the
 * mapping between key codes with modifier bits and Qt key combinations, and how registered
 * shortcuts follow the settings store. The service runs against a fake backend that records grabs
 * and lets a test release a combination. Each test starts from a reset standard store and a new
 * service, so no stored shortcut or grab carries over. A test stores values with store(),
 * registers callbacks with onKeyUp, and then reads m_backend->grabbed or calls release() to see
 * which callbacks run. The last tests call the X11 backend's static key and modifier tables
 * directly.
 */
#include "FakeShortcutBackend.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/xcb/XcbShortcutBackend.h"
#include "settings/SettingsKeys.h"

#include <QTest>

namespace {

// The Qt form of key code 0x28 with control and option, as the "control option K" row of
// mapsKeyCodes shows.
const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);

// The exact text serialize must produce, including member order and spacing; parse accepts it both
// as text and as UTF-8 bytes.
QString stored(int code, int modifiers) {
    return QStringLiteral(R"({"carbonKeyCode":%1,"carbonModifiers":%2})").arg(code).arg(modifiers);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<CarbonKeys::Combination>)
Q_DECLARE_METATYPE(std::optional<QKeyCombination>)

class TestGlobalShortcuts : public QObject {
    Q_OBJECT

    std::unique_ptr<GlobalShortcuts> m_service;
    // Not owned: it points at the backend moved into m_service, so it is valid only while that
    // service lives, from init to cleanup.
    FakeShortcutBackend *m_backend = nullptr;

    void makeService() {
        // The raw pointer is taken before the move, because backend is empty afterwards.
        auto backend = std::make_unique<FakeShortcutBackend>();
        m_backend = backend.get();
        m_service =
            std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
    }

    static void store(const QString &name, const QVariant &value) {
        // Writes to the same standard store the service reads, so a change made after registration
        // reaches the service.
        DefaultsStore::standard()->setValue(GlobalShortcuts::storageKey(name), value);
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateUserFolders(); }
    void init() {
        // The store is reset before the service is built, so each test's service starts with no
        // stored shortcuts.
        TestEnvironment::resetStandardStore();
        makeService();
    }
    void cleanup() { m_service.reset(); }

    void parsesTheStoredForm_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<CarbonKeys::Combination>>("expected");
        using C = CarbonKeys::Combination;
        QTest::newRow("text") << QVariant(stored(40, 6144)) << std::optional<C>(C{40, 6144});
        QTest::newRow("bytes") << QVariant(stored(0, 256).toUtf8()) << std::optional<C>(C{0, 256});
        // Extra members are ignored. A missing, fractional, negative or text member, or anything
        // other than an object, parses to nothing.
        QTest::newRow("extra members")
            << QVariant(R"({"carbonKeyCode":1,"carbonModifiers":0,"x":2})")
            << std::optional<C>(C{1, 0});
        QTest::newRow("missing modifiers")
            << QVariant(R"({"carbonKeyCode":40})") << std::optional<C>();
        QTest::newRow("fraction") << QVariant(R"({"carbonKeyCode":4.5,"carbonModifiers":0})")
                                  << std::optional<C>();
        QTest::newRow("negative") << QVariant(R"({"carbonKeyCode":-1,"carbonModifiers":0})")
                                  << std::optional<C>();
        QTest::newRow("text members")
            << QVariant(R"({"carbonKeyCode":"40","carbonModifiers":0})") << std::optional<C>();
        QTest::newRow("not JSON") << QVariant("ctrl+k") << std::optional<C>();
        QTest::newRow("array") << QVariant("[40, 0]") << std::optional<C>();
        QTest::newRow("a boolean") << QVariant(true) << std::optional<C>();
        QTest::newRow("nothing") << QVariant() << std::optional<C>();
    }

    void parsesTheStoredForm() {
        QFETCH(QVariant, value);
        QFETCH(std::optional<CarbonKeys::Combination>, expected);
        QCOMPARE(GlobalShortcuts::parse(value), expected);
    }

    void writesTheStoredForm() {
        QCOMPARE(GlobalShortcuts::serialize({40, 6144}), stored(40, 6144));
        m_service->setShortcut(ShortcutName::togglePopover, CarbonKeys::Combination{3, 512});
        QCOMPARE(m_service->shortcut(ShortcutName::togglePopover),
                 std::optional<CarbonKeys::Combination>(CarbonKeys::Combination{3, 512}));
        // Clearing a shortcut removes its key from the store instead of writing an empty value.
        m_service->setShortcut(ShortcutName::togglePopover, std::nullopt);
        QVERIFY(!DefaultsStore::standard()->contains(
            GlobalShortcuts::storageKey(ShortcutName::togglePopover)));
    }

    void mapsKeyCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<std::optional<QKeyCombination>>("expected");
        using K = std::optional<QKeyCombination>;
        QTest::newRow("control option K")
            << 0x28 << (CarbonKeys::controlKey | CarbonKeys::optionKey) << K(ctrlAltK);
        QTest::newRow("command space") << 0x31 << CarbonKeys::commandKey
                                       << K(QKeyCombination(Qt::MetaModifier, Qt::Key_Space));
        QTest::newRow("shift F1") << 0x7A << CarbonKeys::shiftKey
                                  << K(QKeyCombination(Qt::ShiftModifier, Qt::Key_F1));
        // Caps lock is dropped when mapping to Qt, and the round trip below clears the alphaLock
        // bit from the expected modifiers to match.
        QTest::newRow("caps lock is ignored")
            << 0x00 << CarbonKeys::alphaLock << K(QKeyCombination(Qt::Key_A));
        QTest::newRow("keypad 0") << 0x52 << 0 << K(QKeyCombination(Qt::KeypadModifier, Qt::Key_0));
        QTest::newRow("digit 6 and 5 are not in order")
            << 0x16 << 0 << K(QKeyCombination(Qt::Key_6));
        // Codes without a Qt counterpart map to nothing and are not round-tripped.
        QTest::newRow("ISO section key") << 0x0A << 0 << K();
        QTest::newRow("unknown") << 0xFF << 0 << K();
    }

    void mapsKeyCodes() {
        QFETCH(int, code);
        QFETCH(int, modifiers);
        QFETCH(std::optional<QKeyCombination>, expected);
        QCOMPARE(CarbonKeys::toQt({code, modifiers}), expected);
        if (expected) {
            const auto back = CarbonKeys::fromQt(*expected);
            QVERIFY(back);
            QCOMPARE(back->keyCode, code);
            QCOMPARE(back->modifiers, modifiers & ~CarbonKeys::alphaLock);
        }
    }

    void nothingStoredGrabsNothing() {
        int runs = 0;
        m_service->onKeyUp(ShortcutName::togglePopover, [&] { ++runs; });
        m_service->onKeyUp(ShortcutName::jumpTrade, [&] { ++runs; });
        // With nothing stored, registering grabs nothing and a release runs nothing. The store
        // also stays empty, so registering writes no defaults.
        QVERIFY(m_backend->grabbed.isEmpty());
        m_backend->release(ctrlAltK);
        QCOMPARE(runs, 0);
        QVERIFY(DefaultsStore::standard()->storedValues().isEmpty());
    }

    void storedShortcutRunsOnRelease() {
        store(ShortcutName::togglePopover,
              stored(0x28, CarbonKeys::controlKey | CarbonKeys::optionKey));
        int toggles = 0;
        int jumps = 0;
        m_service->onKeyUp(ShortcutName::togglePopover, [&] { ++toggles; });
        m_service->onKeyUp(ShortcutName::jumpTrade, [&] { ++jumps; });
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{ctrlAltK});
        // Control+K without Alt is a different combination and runs nothing; only the exact one
        // runs, and only the togglePopover callback.
        m_backend->release(QKeyCombination(Qt::ControlModifier, Qt::Key_K));
        QCOMPARE(toggles, 0);
        m_backend->release(ctrlAltK);
        QCOMPARE(toggles, 1);
        QCOMPARE(jumps, 0);
    }

    void changedShortcutIsGrabbedAgain() {
        store(ShortcutName::jumpTrade,
              stored(0x28, CarbonKeys::controlKey | CarbonKeys::optionKey));
        int jumps = 0;
        m_service->onKeyUp(ShortcutName::jumpTrade, [&] { ++jumps; });
        // Storing a new value after registration replaces the grab: only Shift+F1 stays grabbed,
        // and the old combination no longer runs the callback.
        store(ShortcutName::jumpTrade, stored(0x7A, CarbonKeys::shiftKey));
        const QKeyCombination shiftF1(Qt::ShiftModifier, Qt::Key_F1);
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{shiftF1});
        m_backend->release(ctrlAltK);
        m_backend->release(shiftF1);
        QCOMPARE(jumps, 1);
        // Removing the stored key releases the grab, and a later release runs nothing.
        DefaultsStore::standard()->remove(GlobalShortcuts::storageKey(ShortcutName::jumpTrade));
        QVERIFY(m_backend->grabbed.isEmpty());
        m_backend->release(shiftF1);
        QCOMPARE(jumps, 1);
    }

    void sharedCombinationRunsBothAndStaysGrabbed() {
        const QString value = stored(0x28, CarbonKeys::controlKey | CarbonKeys::optionKey);
        store(ShortcutName::togglePopover, value);
        store(ShortcutName::jumpTrade, value);
        int runs = 0;
        m_service->onKeyUp(ShortcutName::togglePopover, [&] { ++runs; });
        m_service->onKeyUp(ShortcutName::jumpTrade, [&] { ++runs; });
        // With both names on one combination, a release runs both callbacks. Removing one name
        // keeps the grab for the other, so the next release adds only 1, giving 3.
        m_backend->release(ctrlAltK);
        QCOMPARE(runs, 2);
        DefaultsStore::standard()->remove(GlobalShortcuts::storageKey(ShortcutName::jumpTrade));
        QCOMPARE(m_backend->grabbed, QList<QKeyCombination>{ctrlAltK});
        m_backend->release(ctrlAltK);
        QCOMPARE(runs, 3);
    }

    void withoutGrabsTheProgramRunsOn() {
        m_backend->available = false;
        store(ShortcutName::togglePopover, stored(0x28, CarbonKeys::controlKey));
        store(ShortcutName::jumpTrade, stored(0x29, CarbonKeys::controlKey));
        LogCapture log;
        m_service->onKeyUp(ShortcutName::togglePopover, [] {});
        m_service->onKeyUp(ShortcutName::jumpTrade, [] {});
        // The two registrations give one log line: the unavailable message is not repeated per
        // name, and no grab is tried.
        QCOMPARE(log.lines(), QStringList{"Global shortcuts are not available in this session"});
        QVERIFY(m_backend->grabbed.isEmpty());
    }

    void refusedGrabIsReported() {
        m_backend->refuse = true;
        store(ShortcutName::togglePopover, stored(0x28, CarbonKeys::controlKey));
        LogCapture log;
        m_service->onKeyUp(ShortcutName::togglePopover, [] {});
        QCOMPARE(log.lines(), QStringList{"Could not grab the shortcut for togglePopover"});
    }

    void xcbBackendNeedsX11() {
        // This test runs on the offscreen platform.
        XcbShortcutBackend backend;
        // Under the offscreen platform, the X11 backend reports itself unavailable and refuses
        // grabs.
        QVERIFY(!backend.isAvailable());
        QVERIFY(!backend.grabKey(ctrlAltK, true));
    }

    void xcbKeySymbols_data() {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<quint32>("keysym");
        // The keysym depends on the key alone. The modifiers in ctrlAltK do not change it, the
        // keypad modifier picks a different symbol than the plain digit, and a key with no symbol
        // gives 0.
        QTest::newRow("letter") << ctrlAltK << quint32(0x6B);
        QTest::newRow("digit") << QKeyCombination(Qt::Key_7) << quint32(0x37);
        QTest::newRow("keypad digit")
            << QKeyCombination(Qt::KeypadModifier, Qt::Key_5) << quint32(0xFFB5);
        QTest::newRow("keypad enter")
            << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << quint32(0xFF8D);
        QTest::newRow("F12") << QKeyCombination(Qt::Key_F12) << quint32(0xFFC9);
        QTest::newRow("space") << QKeyCombination(Qt::Key_Space) << quint32(0x20);
        QTest::newRow("grave") << QKeyCombination(Qt::Key_QuoteLeft) << quint32(0x60);
        QTest::newRow("no key symbol") << QKeyCombination(Qt::Key_Launch0) << quint32(0);
    }

    void xcbKeySymbols() {
        QFETCH(QKeyCombination, key);
        QFETCH(quint32, keysym);
        QCOMPARE(XcbShortcutBackend::keysymFor(key), keysym);
    }

    void xcbModifierMasks() {
        QCOMPARE(XcbShortcutBackend::modifierMaskFor(Qt::ShiftModifier), quint16(1));
        QCOMPARE(XcbShortcutBackend::modifierMaskFor(Qt::ControlModifier | Qt::AltModifier),
                 quint16(4 | 8));
        // The keypad modifier adds no bits: Meta with it yields 64 on its own.
        QCOMPARE(XcbShortcutBackend::modifierMaskFor(Qt::MetaModifier | Qt::KeypadModifier),
                 quint16(64));
    }
};

// QTEST_MAIN, unlike the GUI-less main in the other tests, creates an application with a platform
// plugin, which xcbBackendNeedsX11 relies on.
QTEST_MAIN(TestGlobalShortcuts)
#include "tst_globalshortcuts.moc"
