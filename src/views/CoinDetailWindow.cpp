#include "views/CoinDetailWindow.h"

#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/desktop/CloseKeys.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The window itself: hides instead of closing and reports each move or resize.
class DetailWindow final : public QWidget {
public:
    explicit DetailWindow(std::function<void()> frameChanged)
        : QWidget(nullptr, Qt::Window)
        , m_frameChanged(std::move(frameChanged)) {}

protected:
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
};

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
    Log::debug(QStringLiteral("about ") + coin->name.value_or(QString()));
    m_dataCenter->coin_detail_id = coin->id;
    m_dataCenter->fetchCoinDetail();
    if (!m_window)
        createWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CoinDetailWindow::createWindow() {
    auto *window = new DetailWindow([this] { saveFrame(); });
    m_window = window;
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    CloseKeys::install(window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content keeps its own width (800 with a detail); a smaller window scrolls.
    auto *scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new AboutTokenView(m_dataCenter, m_context, scroll));
    layout->addWidget(scroll);
    window->resize(contentSize);

    const std::optional<QRect> stored =
        frameFromText(m_store ? m_store->value(frameKey).toString() : QString());
    if (stored) {
        window->setGeometry(*stored);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Centred the first time.
        QRect frame({0, 0}, contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        window->setGeometry(frame);
    }
}

void CoinDetailWindow::saveFrame() {
    if (!m_window || !m_store)
        return;
    const QString text = frameText(m_window->geometry());
    if (m_store->storedValue(frameKey).toString() != text)
        m_store->setValue(frameKey, text);
}
