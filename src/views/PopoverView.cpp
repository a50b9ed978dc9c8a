#include "views/PopoverView.h"

PopoverView::PopoverView(DataCenter *dataCenter, TickerSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_dataCenter(dataCenter)
    , m_settings(settings) {
    setMinimumSize(400, 600);
}
