#include "views/CoinDetailWindow.h"

#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/desktop/AccessibleRoles.h"
#include "platform/desktop/CloseKeys.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The window itself: hides instead of closing, reports each move or resize, and each new layout
// of its content.
class DetailWindow final : public QWidget {
public:
    DetailWindow(std::function<void()> frameChanged, std::function<void()> contentChanged)
        : QWidget(nullptr, Qt::Window)
        , m_frameChanged(std::move(frameChanged))
        , m_contentChanged(std::move(contentChanged)) {}

protected:
    bool event(QEvent *event) override {
        // The layout has taken the content's new sizes in by now.
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest)
            m_contentChanged();
        return handled;
    }
    void closeEvent(QCloseEvent *event) override {
        // Kept for the next "About": closing only hides it.
        m_frameChanged();
        QWidget::closeEvent(event);
    }
    void moveEvent(QMoveEvent *event) override {
        QWidget::moveEvent(event);
        if (isVisible())
            m_frameChanged();
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (isVisible())
            m_frameChanged();
    }

private:
    std::function<void()> m_frameChanged;
    std::function<void()> m_contentChanged;
};

// The frame moved (and, only if it is larger, shrunk) into the screen's free area.
QRect keptOnScreen(QRect frame, const QRect &screen) {
    frame.setSize(frame.size().boundedTo(screen.size()));
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    if (frame.bottom() > screen.bottom())
        frame.moveBottom(screen.bottom());
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    if (frame.top() < screen.top())
        frame.moveTop(screen.top());
    return frame;
}

} // namespace

CoinDetailWindow::CoinDetailWindow(DataCenter *dataCenter, DefaultsStore *store,
                                   AboutTokenView::Context context, QObject *parent)
    : QObject(parent)
    , m_dataCenter(dataCenter)
    , m_store(store)
    , m_context(std::move(context)) {}

CoinDetailWindow::~CoinDetailWindow() {
    delete m_window;
}

AboutTokenView *CoinDetailWindow::aboutView() const {
    return m_window ? m_window->findChild<AboutTokenView *>() : nullptr;
}

QString CoinDetailWindow::frameText(const QRect &frame) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

std::optional<QRect> CoinDetailWindow::frameFromText(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        values[i] = parts.at(qsizetype(i)).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

void CoinDetailWindow::showAboutToken(const CoinPtr &coin) {
    if (!coin)
        return;
    Log::debug(QStringLiteral("about ") + Log::excerpt(coin->name.value_or(QString())));
    m_dataCenter->showDetail(coin->id);
    if (!m_window)
        createWindow();
    // Named by the coin it shows, for the window list and screen readers.
    m_window->setWindowTitle(
        coin->name.value_or(coin->symbol.value_or(coin->id.value_or(QString())).toUpper()));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CoinDetailWindow::createWindow() {
    auto *window = new DetailWindow([this] { saveFrame(); }, [this] { fitContent(); });
    m_window = window;
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    CloseKeys::install(window);
    AccessibleRoles::set(window, QAccessible::Window);
    // The layout keeps the window at least as large as the content's minimum: never narrower
    // than the detail's 800 points, so nothing of it is ever scrolled or cut off sideways.
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AboutTokenView(m_dataCenter->coin_detail, m_context, window));

    const std::optional<QRect> stored =
        frameFromText(m_store ? m_store->value(frameKey).toString() : QString());
    // Without a stored frame the window takes its content's size, centred, until it has shown a
    // detail; a stored frame gives the place and the width, only widened to the content and
    // moved onto the screen. The height is always the content's.
    m_fitWholeContent = !stored;
    if (stored)
        window->setGeometry(*stored);
    fitContent();
}

void CoinDetailWindow::fitContent() {
    QWidget *window = m_window;
    if (!window)
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QRect available = screen ? screen->availableGeometry() : QRect();
    QRect frame = window->geometry();
    if (m_fitWholeContent)
        frame.setWidth(window->sizeHint().width());
    const int least = window->minimumSizeHint().width();
    frame.setWidth(std::max(frame.width(), least));
    // The title bar the window manager adds stays on the screen too.
    const QRect outer = window->frameGeometry();
    available.adjust(0, frame.top() - outer.top(), 0, frame.bottom() - outer.bottom());
    // The height is the content's, whatever it was before: a shorter detail or "Loading..."
    // takes the window back in.
    const int height = window->hasHeightForWidth() ? window->heightForWidth(frame.width())
                                                   : window->sizeHint().height();
    frame.setHeight(std::max(height, window->minimumSizeHint().height()));
    if (m_fitWholeContent) {
        if (available.isValid())
            frame.moveCenter(available.center());
        if (const AboutTokenView *view = aboutView(); view && !view->isLoading())
            m_fitWholeContent = false;
    }
    if (available.isValid())
        frame = keptOnScreen(frame, available);
    // The content's width wins over a screen narrower than it.
    frame.setWidth(std::max(frame.width(), least));
    if (frame != window->geometry())
        window->setGeometry(frame);
}

void CoinDetailWindow::saveFrame() {
    if (!m_window || !m_store)
        return;
    const QString text = frameText(m_window->geometry());
    if (m_store->storedValue(frameKey).toString() != text)
        m_store->setValue(frameKey, text);
}
