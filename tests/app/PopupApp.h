#pragma once

#include "FakeAppServices.h"
#include "FakeCatalogue.h"
#include "FakeMarketData.h"
#include "app/AppDelegate.h"
#include "platform/desktop/ContextMenuKey.h"
#include "platform/desktop/PopoverWindow.h"
#include "views/FavoritesModel.h"
#include "views/PopoverView.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

// The program with its popup on the fake market service and the default eight favourites, for
// the tests that drive the popup as a user does. Shift+F10 works as the program installs it.
class PopupApp {
public:
    // Starts the services and the program, and waits until the list shows the favourites.
    void start() {
        m_market = std::make_unique<FakeMarketService>();
        QVERIFY(m_market->start());
        serveDefaultFavorites(*m_market);
        serveCatalogue(*m_market);
        DataCenter::Services services = m_market->dataCenterServices(&m_network);
        services.pollOnTimer = false;
        m_dataCenter = std::make_unique<DataCenter>(services);
        m_delegate = std::make_unique<AppDelegate>(fakes.make(m_dataCenter.get()));
        m_delegate->applicationDidFinishLaunching();
        QTRY_COMPARE(m_dataCenter->favoriteCoins().size(), 8);
        // The list takes the data on the next turn of the event loop, as a user would see it.
        QTRY_COMPARE(view()->favoritesModel()->rowCount(), 8);
    }

    void stop() {
        m_delegate.reset();
        m_dataCenter.reset();
        m_market.reset();
    }

    // Opens the popup as a click on the item does, and waits until it is the active window.
    void open() {
        m_delegate->togglePopover();
        QVERIFY(popover()->isShown());
        QApplication::setActiveWindow(popover());
        QTRY_VERIFY(popover()->isActiveWindow());
    }

    AppDelegate *delegate() const { return m_delegate.get(); }
    DataCenter *dataCenter() const { return m_dataCenter.get(); }
    FakeMarketService *market() const { return m_market.get(); }
    PopoverWindow *popover() const { return m_delegate->popover(); }
    PopoverView *view() const { return popover()->findChild<PopoverView *>(); }

    FakeAppServices fakes;

private:
    const ContextMenuKey m_contextMenuKey;
    QNetworkAccessManager m_network;
    std::unique_ptr<FakeMarketService> m_market;
    std::unique_ptr<DataCenter> m_dataCenter;
    std::unique_ptr<AppDelegate> m_delegate;
};
