#pragma once

#include <QWidget>

class DataCenter;
class PriceSources;
class TickerSettings;

// The popup's root view. For now an empty 400 x 600 area: the favourites list, search and menus
// come with the popover's own work.
class PopoverView final : public QWidget {
    Q_OBJECT

public:
    PopoverView(DataCenter *dataCenter, const PriceSources *prices, TickerSettings *settings,
                QWidget *parent = nullptr);

    QSize sizeHint() const override { return {400, 600}; }

private:
    DataCenter *m_dataCenter;
    const PriceSources *m_prices;
    TickerSettings *m_settings;
};
