// Another program's window for the desktop tests: a plain window, or with --panel a strip that
// the window manager leaves alone (no focus taken, as a panel's). Prints "ready" once shown and
// "pressed N" for the N-th press it receives; with --item <service> a press is a click on that
// status item: it calls its Activate with the press's screen position, as a panel does.
#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMouseEvent>
#include <QRect>
#include <QTextStream>
#include <QWidget>

namespace {

class Window final : public QWidget {
public:
    Window(const QString &item, Qt::WindowFlags flags)
        : QWidget(nullptr, flags)
        , m_item(item) {}

protected:
    void showEvent(QShowEvent *) override { say(QStringLiteral("ready")); }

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
    static void say(const QString &line) {
        QTextStream out(stdout);
        out << line << Qt::endl;
    }

    QString m_item;
    int m_presses = 0;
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
    parser.addOptions({place, panel, item});
    parser.process(app);
    const QStringList parts = parser.value(place).split(QLatin1Char(','));
    if (parts.size() != 4)
        return 2;
    const QRect rect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    const Qt::WindowFlags flags = parser.isSet(panel)
                                      ? Qt::Window | Qt::BypassWindowManagerHint |
                                            Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                      : Qt::Window;
    Window window(parser.value(item), flags);
    window.setGeometry(rect);
    window.show();
    return QApplication::exec();
}
