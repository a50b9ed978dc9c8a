#pragma once

#include "views/PopoverView.h"

#include <QWidget>

class DataCenter;
class PriceSources;
class TickerSettings;

// The popup's content controller: hosts the popover view and refreshes the market data each time
// the popup is about to appear.
class PopoverViewController final : public QWidget {
    Q_OBJECT

public:
    PopoverViewController(DataCenter *dataCenter, const PriceSources *prices,
                          TickerSettings *settings, PopoverView::Context context = {},
                          QWidget *parent = nullptr);
    ~PopoverViewController() override;

    PopoverView *rootView() const { return m_view; }

    // Markets of the favourites, then the catalogue, exchange list and rates when missing,
    // whatever the network flag says.
    void viewWillAppear();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataCenter *m_dataCenter;
    PopoverView *m_view;
};
