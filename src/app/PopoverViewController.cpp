/*
 * Hosts the popover view in a margin-free layout that fills the widget. It asks the data center to
 * refresh whenever the widget is shown by a program call rather than by the window system.
 */
#include "app/PopoverViewController.h"

#include "market/DataCenter.h"
#include "views/PopoverView.h"

#include <QShowEvent>
#include <QVBoxLayout>

PopoverViewController::PopoverViewController(DataCenter *dataCenter, const PriceSources *prices,
                                             TickerSettings *settings, PopoverView::Context context,
                                             QWidget *parent)
    : QWidget(parent)
    , m_dataCenter(dataCenter)
    , m_view(new PopoverView(dataCenter, prices, settings, context, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

PopoverViewController::~PopoverViewController() = default;

void PopoverViewController::viewWillAppear() {
    m_dataCenter->refreshOnOpening();
}

void PopoverViewController::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Showing a window shows its content once; a re-anchored popup does not come here again.
    if (!event->spontaneous())
        viewWillAppear();
}
