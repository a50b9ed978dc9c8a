/*
 * Grabs global key combinations on the X server and reports when they are released. grabKey turns
 * a Qt combination into a keysym, then into every keycode that produces it. Each keycode is
 * grabbed on the root window with each mix of Caps Lock and Num Lock, so the lock keys never block
 * a shortcut. The native event filter consumes presses of grabbed combinations and records which
 * keys are held. A release is held back by a zero-delay timer, and a press with the same keycode
 * and time cancels it as auto-repeat. Keyboard remapping ungrabs and regrabs everything. Without
 * an X11 connection, every grabKey call returns false.
 */
#include "platform/xcb/XcbShortcutBackend.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// Caps Lock and mouse buttons do not change which combination a key press is.
constexpr quint16 ignoredStateBits =
    quint16(XCB_MOD_MASK_LOCK) | quint16(XCB_KEY_BUT_MASK_BUTTON_1) |
    quint16(XCB_KEY_BUT_MASK_BUTTON_2) | quint16(XCB_KEY_BUT_MASK_BUTTON_3) |
    quint16(XCB_KEY_BUT_MASK_BUTTON_4) | quint16(XCB_KEY_BUT_MASK_BUTTON_5);

struct KeysymEntry {
    Qt::Key key;
    quint32 keysym;
};

// Qt keys whose keysym does not follow from a contiguous range.
constexpr KeysymEntry specialKeys[] = {
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Space, XK_space},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_Help, XK_Help},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_VolumeUp, 0x1008FF13},   // XF86AudioRaiseVolume
    {Qt::Key_VolumeDown, 0x1008FF11}, // XF86AudioLowerVolume
    {Qt::Key_VolumeMute, 0x1008FF12}, // XF86AudioMute
    {Qt::Key_Equal, XK_equal},
    {Qt::Key_Minus, XK_minus},
    {Qt::Key_BracketLeft, XK_bracketleft},
    {Qt::Key_BracketRight, XK_bracketright},
    {Qt::Key_Apostrophe, XK_apostrophe},
    {Qt::Key_Semicolon, XK_semicolon},
    {Qt::Key_Backslash, XK_backslash},
    {Qt::Key_Comma, XK_comma},
    {Qt::Key_Slash, XK_slash},
    {Qt::Key_Period, XK_period},
    {Qt::Key_QuoteLeft, XK_grave},
};

// Consulted only when the combination carries the keypad modifier.
constexpr KeysymEntry keypadKeys[] = {
    {Qt::Key_Period, XK_KP_Decimal}, {Qt::Key_Asterisk, XK_KP_Multiply},
    {Qt::Key_Plus, XK_KP_Add},       {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Slash, XK_KP_Divide},   {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Minus, XK_KP_Subtract}, {Qt::Key_Equal, XK_KP_Equal},
};

} // namespace

XcbShortcutBackend::XcbShortcutBackend(QObject *parent)
    : ShortcutBackend(parent) {
    // On a platform other than X11 there is no such interface, and m_connection stays null.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // A setup that lists no screens leaves no root window to grab on.
    if (!screens.rem) {
        m_connection = nullptr;
        return;
    }
    // All grabs go to the first screen's root window.
    m_root = screens.data->root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    refreshMapping();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// Ungrab requests are only queued, so the flush sends them before the symbol table is freed.
XcbShortcutBackend::~XcbShortcutBackend() {
    if (!m_connection)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &grab : std::as_const(m_grabs))
        ungrabOnServer(grab);
    xcb_flush(m_connection);
    xcb_key_symbols_free(m_symbols);
}

quint32 XcbShortcutBackend::keysymFor(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    if (combination.keyboardModifiers().testFlag(Qt::KeypadModifier)) {
        // Example: keypad 7 gives XK_KP_0 + 7.
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_KP_0 + (key - Qt::Key_0);
        for (const KeysymEntry &entry : keypadKeys) {
            if (entry.key == key)
                return entry.keysym;
        }
        return 0;
    }
    // Letters map to lowercase keysyms: Key_C gives XK_a + 2. Shift is carried by the modifier
    // mask instead.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    for (const KeysymEntry &entry : specialKeys) {
        if (entry.key == key)
            return entry.keysym;
    }
    // 0 means no keysym, and grabOnServer refuses the combination.
    return 0;
}

quint16 XcbShortcutBackend::modifierMaskFor(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Example: with Num Lock on Mod2, this yields 0, Lock, Mod2 and Mod2|Lock, so four grabs are made
// per keycode.
QList<quint16> XcbShortcutBackend::lockVariants() const {
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

// Searches the eight modifier rows (Shift, Lock, Control, Mod1 to Mod5) for a Num Lock keycode.
// The first row found gives the mask 1 << row, so row 4 gives Mod2.
void XcbShortcutBackend::refreshMapping() {
    m_numLockMask = 0;
    xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(m_symbols, XK_Num_Lock);
    const xcb_get_modifier_mapping_cookie_t cookie = xcb_get_modifier_mapping(m_connection);
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, cookie, nullptr);
    if (reply && numLockCodes) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !m_numLockMask; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                // Zero entries are unused slots in the modifier map and are skipped.
                for (const xcb_keycode_t *n = numLockCodes; code && *n != XCB_NO_SYMBOL; ++n) {
                    if (*n == code)
                        m_numLockMask = quint16(1 << modifier);
                }
            }
        }
    }
    std::free(reply);
    std::free(numLockCodes);
}

// A keysym may sit on several keys, so every distinct keycode is grabbed. Each request is checked
// with a round trip; if any fails, all of this entry's grabs are undone and the entry is refused.
bool XcbShortcutBackend::grabOnServer(Grab &grab) {
    grab.keyCodes.clear();
    const quint32 keysym = keysymFor(grab.key);
    if (!keysym)
        return false;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes)
        return false;
    for (const xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
        if (!grab.keyCodes.contains(*code))
            grab.keyCodes.append(*code);
    }
    std::free(codes);
    if (grab.keyCodes.isEmpty())
        return false;

    bool ok = true;
    for (const quint8 code : std::as_const(grab.keyCodes)) {
        for (const quint16 variant : lockVariants()) {
            // Events go to the root window, never to our own windows (owner_events off).
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers | variant, code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                std::free(error);
                ok = false;
            }
        }
    }
    if (!ok)
        ungrabOnServer(grab);
    return ok;
}

// Uses the current lock variants, which is why a remapping ungrabs before refreshMapping changes
// the Num Lock mask.
void XcbShortcutBackend::ungrabOnServer(const Grab &grab) {
    for (const quint8 code : grab.keyCodes) {
        for (const quint16 variant : lockVariants())
            xcb_ungrab_key(m_connection, code, m_root, grab.modifiers | variant);
    }
}

// A grab is identified by its whole combination. Grabbing a combination that is already held
// succeeds without new requests, and releasing one that is not held returns false.
bool XcbShortcutBackend::grabKey(QKeyCombination key, bool grab) {
    if (!m_connection)
        return false;
    const auto existing =
        std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) { return g.key == key; });
    if (!grab) {
        if (existing == m_grabs.end())
            return false;
        ungrabOnServer(*existing);
        m_grabs.erase(existing);
        xcb_flush(m_connection);
        return true;
    }
    if (existing != m_grabs.end())
        return true;
    // keyCodes starts empty; grabOnServer fills it.
    Grab entry{key, {}, modifierMaskFor(key.keyboardModifiers())};
    if (!grabOnServer(entry))
        return false;
    m_grabs.append(entry);
    xcb_flush(m_connection);
    return true;
}

bool XcbShortcutBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, and masking it lets those events count as
    // well.
    const quint8 type = event->response_type & 0x7F;

    if (type == XCB_MAPPING_NOTIFY) {
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        // The keysym table is refreshed for every mapping change, but pointer remappings leave the
        // grabs alone.
        xcb_refresh_keyboard_mapping(m_symbols, const_cast<xcb_mapping_notify_event_t *>(mapping));
        if (mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER) {
            // Key codes and lock bits may have moved: grab everything anew.
            for (const Grab &grab : std::as_const(m_grabs))
                ungrabOnServer(grab);
            refreshMapping();
            for (Grab &grab : m_grabs)
                grabOnServer(grab);
            xcb_flush(m_connection);
        }
        // Returning false lets Qt see the mapping change as well.
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;

    // A grabbed combination comes for the root window, or for our popup while it holds the
    // keyboard: every key then goes to the popup, the grabbed ones included.
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);

    if (type == XCB_KEY_PRESS) {
        // A release and a press at the same time for the same key is the server's key repeat.
        if (m_pendingRelease && m_pendingRelease->keyCode == key->detail &&
            m_pendingRelease->time == key->time) {
            m_pendingRelease.reset();
            return true;
        }
        // A held grabbed key swallows its further presses until its release is flushed.
        if (m_pressed.contains(key->detail))
            return true; // repeated press while held
        // Example: Ctrl with Caps Lock and Num Lock on reduces to Ctrl alone, which matches a Ctrl
        // grab.
        const quint16 state = key->state & ~(ignoredStateBits | m_numLockMask);
        for (const Grab &grab : std::as_const(m_grabs)) {
            if (grab.modifiers == state && grab.keyCodes.contains(key->detail)) {
                m_pressed.insert(key->detail, grab.key);
                return true;
            }
        }
        // Keys that match no grab go on to Qt, so a popup holding the keyboard still gets ordinary
        // typing.
        return false;
    }

    const auto pressed = m_pressed.constFind(key->detail);
    if (pressed == m_pressed.cend())
        return false;
    // An earlier pending release is emitted first, so at most one release is ever pending.
    flushRelease();
    m_pendingRelease = Release{key->detail, key->time, *pressed};
    // Decide after the events already queued: a press at the same time means key repeat.
    QTimer::singleShot(0, this, &XcbShortcutBackend::flushRelease);
    return true;
}

void XcbShortcutBackend::flushRelease() {
    if (!m_pendingRelease)
        return;
    // The pending release is cleared before released is emitted, and the key leaves m_pressed, so
    // its next press is matched again.
    const Release release = *m_pendingRelease;
    m_pendingRelease.reset();
    m_pressed.remove(release.keyCode);
    Q_EMIT released(release.key);
}
