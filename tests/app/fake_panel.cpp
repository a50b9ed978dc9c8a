// Another program's window for the desktop tests: a plain window, or with --panel a strip that
// the window manager leaves alone (no focus taken, as a panel's). Prints "ready" once shown and
// "pressed N" for the N-th press it receives; with --item <service> a press is a click on that
// status item: it calls its Activate with the press's screen position, as a panel does.
// With --grab it shows nothing: it holds the pointer and the keyboard on the root window, as a
// panel's open menu does, prints "grabbed", and lets go when a line arrives on its standard input
// (printing "released").
#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMouseEvent>
#include <QRect>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <unistd.h>

namespace {

void say(const QString &line) {
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// Holds pointer and keyboard on the root window until a line arrives; 0 when it could not.
int holdGrab(QApplication &app) {
    xcb_connection_t *x11 = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x11))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
    xcb_grab_pointer_reply_t *pointer = xcb_grab_pointer_reply(
        x11,
        xcb_grab_pointer(x11, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    xcb_grab_keyboard_reply_t *keyboard = xcb_grab_keyboard_reply(
        x11,
        xcb_grab_keyboard(x11, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool held = pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS && keyboard &&
                      keyboard->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(pointer);
    std::free(keyboard);
    if (!held)
        return 1;
    say(QStringLiteral("grabbed"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        input.setEnabled(false);
        xcb_ungrab_pointer(x11, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(x11, XCB_CURRENT_TIME);
        xcb_flush(x11);
        std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr));
        say(QStringLiteral("released"));
    });
    const int status = QApplication::exec();
    xcb_disconnect(x11);
    return status;
}

class Window final : public QWidget {
public:
    Window(const QString &item, Qt::WindowFlags flags)
        : QWidget(nullptr, flags)
        , m_item(item) {}

protected:
    // Ready once the X server shows the window (its first exposure): a click then lands on it.
    void showEvent(QShowEvent *) override { windowHandle()->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && !m_ready && windowHandle()->isExposed()) {
            m_ready = true;
            say(QStringLiteral("ready"));
        }
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent *event) override {
        say(QStringLiteral("pressed %1").arg(++m_presses));
        if (m_item.isEmpty())
            return;
        const QPoint at = event->globalPosition().toPoint();
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        call << at.x() << at.y();
        QDBusConnection::sessionBus().send(call);
    }

private:
    QString m_item;
    int m_presses = 0;
    bool m_ready = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption place(QStringLiteral("place"), QStringLiteral("x,y,w,h"),
                                   QStringLiteral("place"));
    const QCommandLineOption panel(QStringLiteral("panel"), QStringLiteral("a panel strip"));
    const QCommandLineOption item(QStringLiteral("item"), QStringLiteral("status item service"),
                                  QStringLiteral("service"));
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("hold the root grab"));
    parser.addOptions({place, panel, item, grab});
    parser.process(app);
    if (parser.isSet(grab))
        return holdGrab(app);
    const QStringList parts = parser.value(place).split(QLatin1Char(','));
    if (parts.size() != 4)
        return 2;
    const QRect rect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    const Qt::WindowFlags flags =
        parser.isSet(panel) ? Qt::Window | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint |
                                  Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                            : Qt::Window;
    Window window(parser.value(item), flags);
    window.setGeometry(rect);
    window.show();
    return QApplication::exec();
}
