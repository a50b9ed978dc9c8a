// Text frames of the Binance stream, one a line, handled by the live feed as they arrive. Only
// subscribed streams may enter the ticker basket.
#include "FuzzSupport.h"
#include "feeds/Binance.h"
#include "platform/WebSocketClient.h"

#include <memory>

namespace {

// A clock that moves one second a frame, so that the entries a frame stored can be told apart.
class SteppingClock final : public Clock {
public:
    TimePoint now() const override { return m_now; }
    void step() { m_now += std::chrono::seconds(1); }

private:
    TimePoint m_now{std::chrono::seconds(1)};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    static SteppingClock clock;
    static Published<QList<CoinPtr>> favorites;
    static std::unique_ptr<Binance> feed = [] {
        Binance::Services services;
        services.clock = &clock;
        services.favoriteCoins = [] { return &favorites; };
        return std::make_unique<Binance>(services);
    }();
    feed->tickerBasket.clear();
    feed->subscribed = {QStringLiteral("btc") + Binance::suffix,
                        QStringLiteral("eth") + Binance::suffix};
    feed->lastMsgTime.reset();

    const QList<QByteArray> frames = FuzzSupport::bytes(data, size).split('\n');
    for (const QByteArray &frame : frames) {
        clock.step();
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Text;
        event.text = QString::fromUtf8(frame);
        feed->handleSocketEvent(event);
        FUZZ_CHECK(feed->lastMsgTime == clock.now());
        for (auto it = feed->tickerBasket.cbegin(); it != feed->tickerBasket.cend(); ++it) {
            if (it->createdAt == clock.now())
                FUZZ_CHECK(feed->subscribed.contains(it.key() + Binance::suffix));
        }
        feed->isBroken();
    }
    return 0;
}
