// Not a test: draws the popup with the fake market data into PNG files (the README's pictures).
// Usage: quillmore-popup-screenshots <folder> [font files...] (for example a colour emoji font)
#include "FakeHttpService.h"
#include "FakeMarketData.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/PriceSources.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/desktop/ImageLoader.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/PopoverView.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextStream>

namespace {

// Market prices only, in dollars.
class MarketPrices final : public PriceSources {
public:
    // No live or fallback ticker for any symbol, so every price the popup draws comes from the
    // market data that the fake service serves.
    std::optional<TimedPrice> liveTicker(const QString &) const override { return std::nullopt; }
    std::optional<TimedPrice> fallbackTicker(const QString &) const override {
        return std::nullopt;
    }
    // A rate of 1 with the dollar sign leaves the market's dollar amounts unchanged on screen, as
    // in the other pictures.
    float rate() const override { return 1; }
    QString currencySign() const override { return QStringLiteral("$"); }
    Clock::TimePoint now() const override { return Clock::system()->now(); }
};

// Only the roles set here change from a default palette; the rest keep their defaults, which is
// why main puts the style's standard palette back after the dark pictures.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 43));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(32, 32, 35));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(50, 50, 53));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Mid, QColor(70, 70, 74));
    p.setColor(QPalette::Highlight, QColor(10, 95, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

int main(int argc, char *argv[]) {
    // Set before the QApplication is made, which reads the platform when it starts, so the
    // pictures are drawn with no display at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fusion rather than the desktop's own style, so the pictures do not depend on the machine
    // they are made on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc < 2) {
        QTextStream(stderr) << "usage: quillmore-popup-screenshots <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Each argument after the folder is a font file added for this process only; the result is not
    // checked, so a file that fails to load is passed over silently.
    for (int i = 2; i < argc; ++i)
        QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i]));
    TestEnvironment::isolateSettings();

    FakeMarketService service;
    if (!service.start())
        return 1;
    // The probe answers online, so the data center starts out with the network counted as
    // reachable and the popup shows no banner.
    service.setProbeOnline(true);
    serveDefaultFavorites(service);
    QNetworkAccessManager network;
    DataCenter center(service.dataCenterServices(&network));
    TickerSettings settings;
    MarketPrices prices;
    ImageLoader images(&network, QDir::temp().filePath(QStringLiteral("quillmore-shots-cache")));
    PopoverView::Context context;
    context.images = &images;
    PopoverView view(&center, &prices, &settings, context);
    view.resize(PopoverView::contentWidth, PopoverView::contentHeight);
    view.show();
    // Ten seconds without all eight favourites ends the run with 1 before any picture is written.
    if (!QTest::qWaitFor([&] { return center.favoriteCoins().size() == 8; }, 10000))
        return 1;
    // Logos: one paint starts the downloads, then wait for them.
    view.grab();
    QTest::qWait(500);

    // Waits 300 ms and then saves; a failed save only prints to standard error and the run goes
    // on, so the exit code stays 0.
    const auto shoot = [&](const QString &name) {
        QTest::qWait(300); // transitions
        const QString path = folder.filePath(name);
        if (!view.grab().save(path))
            QTextStream(stderr) << "could not write " << path << "\n";
        else
            QTextStream(stdout) << path << "\n";
    };
    // The four pictures cover both sparkline settings in both palettes, with one setting changed
    // between shots and the view repainting from the settings and the palette on its own.
    SettingsKeys::showSparkline().setValue(false);
    shoot(QStringLiteral("popup-light.png"));
    SettingsKeys::showSparkline().setValue(true);
    shoot(QStringLiteral("popup-light-sparklines.png"));
    QApplication::setPalette(darkPalette());
    shoot(QStringLiteral("popup-dark-sparklines.png"));
    SettingsKeys::showSparkline().setValue(false);
    shoot(QStringLiteral("popup-dark.png"));
    // Gives the application back its normal colours so that the offline picture is drawn light.
    QApplication::setPalette(QApplication::style()->standardPalette());

    // Comes last because it leaves the service down: the probe goes offline and the markets answer
    // 503, then a connectivity check is forced rather than waited for, until the view shows its
    // banner.
    service.setProbeOnline(false);
    service.setMarkets("down", 503);
    center.connectivity()->checkConnectivity();
    if (!QTest::qWaitFor([&] { return view.isBannerShown(); }, 10000))
        return 1;
    shoot(QStringLiteral("popup-offline.png"));
    return 0;
}
