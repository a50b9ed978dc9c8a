#include "views/PopoverView.h"

PopoverView::PopoverView(DataCenter *dataCenter, const PriceSources *prices,
                         TickerSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_dataCenter(dataCenter)
    , m_prices(prices)
    , m_settings(settings) {
    setMinimumSize(400, 600);
}
