#include "views/PopoverView.h"

PopoverView::PopoverView(DataCenter *dataCenter, QWidget *parent)
    : QWidget(parent)
    , m_dataCenter(dataCenter) {
    setMinimumSize(400, 600);
}
