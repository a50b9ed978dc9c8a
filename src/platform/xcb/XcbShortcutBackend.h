#pragma once

#include "platform/desktop/ShortcutBackend.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

#include <optional>

struct xcb_connection_t;
struct _XCBKeySymbols; // NOLINT(bugprone-reserved-identifier): xcb's own name

// Grabs key combinations on the X11 root window through xcb. Each combination is grabbed for
// every key code that yields its key, and with Num Lock and Caps Lock on and off. A combination
// counts when its key is released after a press; key repeat is left out. Without an X11
// connection (another platform) it is unavailable.
class XcbShortcutBackend final : public ShortcutBackend, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit XcbShortcutBackend(QObject *parent = nullptr);
    ~XcbShortcutBackend() override;

    bool isAvailable() const override { return m_connection != nullptr; }
    bool grabKey(QKeyCombination key, bool grab) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X11 key symbol of a Qt key (keypad keys with the keypad modifier); 0 when none.
    static quint32 keysymFor(QKeyCombination key);
    // The X11 modifier mask of Qt modifiers (Alt is Mod1, Meta is Mod4).
    static quint16 modifierMaskFor(Qt::KeyboardModifiers modifiers);

private:
    struct Grab {
        QKeyCombination key;
        QList<quint8> keyCodes;
        quint16 modifiers = 0;
    };
    struct Release {
        quint8 keyCode = 0;
        quint32 time = 0;
        QKeyCombination key;
    };

    bool grabOnServer(Grab &grab);
    void ungrabOnServer(const Grab &grab);
    void refreshMapping();
    QList<quint16> lockVariants() const;
    void flushRelease();

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    _XCBKeySymbols *m_symbols = nullptr;
    quint16 m_numLockMask = 0;
    QList<Grab> m_grabs;
    // The combination whose key is down, by key code.
    QHash<quint8, QKeyCombination> m_pressed;
    std::optional<Release> m_pendingRelease;
};
