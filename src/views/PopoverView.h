#pragma once

#include "market/Coin.h"
#include "platform/Cancellable.h"
#include "views/PopupMetrics.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Announcer;
class RefreshCoalescer;
class DataCenter;
class FavoritesListView;
class FavoritesModel;
class ImageLoader;
class NotificationView;
class PriceSources;
class QLabel;
class QListView;
class QMenu;
class QPropertyAnimation;
class QStackedWidget;
class QToolButton;
class SearchBar;
class SearchResultsModel;
class TickerSettings;
class UrlOpener;

// What the popup loads images and opens links through.
struct PopoverContext {
    ImageLoader *images = nullptr;
    UrlOpener *urlOpener = nullptr;
};

// The popup's root view: the header (search toggle, title and menu, or the search field), the
// offline banner while the market-data service cannot be reached, and the favourites list or the
// search results. Built once and kept for the life of the process. What it asks of the application
// goes out as signals.
class PopoverView final : public QWidget {
    Q_OBJECT

public:
    using Context = PopoverContext;

    PopoverView(DataCenter *dataCenter, const PriceSources *prices, TickerSettings *settings,
                Context context = {}, QWidget *parent = nullptr);
    ~PopoverView() override;

    QSize sizeHint() const override {
        return {PopupMetrics::contentWidth, PopupMetrics::contentHeight};
    }

    bool showSearch() const { return m_showSearch; }
    // Switches between the favourites and the search; leaving the search empties the search text.
    void toggleSearch();

    // The more menu, built anew as each opening does.
    QMenu *moreMenu();
    // The context menu of a favourite's row, as a right click on the row shows it.
    std::unique_ptr<QMenu> contextMenu(const CoinPtr &coin);

    void openPreferences();
    void openPreferredExchange();
    void copyLink();
    void quit();
    // Moves the favourites at the offsets before the one at the destination, in the list and in
    // the stored ids, and stores and logs the ids.
    void move(const QList<int> &fromOffsets, int toOffset);
    void openTradingView(const CoinPtr &coin) const;
    void showAboutToken(const CoinPtr &coin);
    // The chart page of a coin; nothing without a symbol.
    static std::optional<QUrl> tradingViewLink(const Coin &coin);

    // The banner's message and the search field's placeholder.
    static QString offlineMessage();
    static QString searchPlaceholder(qsizetype catalogueSize);

    // The parts, for tests and accessibility.
    NotificationView *banner() const { return m_banner; }
    bool isBannerShown() const { return m_bannerShown; }
    FavoritesListView *favoritesView() const { return m_favoritesView; }
    QListView *searchResultsView() const { return m_searchView; }
    FavoritesModel *favoritesModel() const { return m_favorites; }
    SearchResultsModel *searchResultsModel() const { return m_searchResults; }
    QToolButton *searchButton() const { return m_searchButton; }
    QToolButton *moreButton() const { return m_moreButton; }
    SearchBar *searchBar() const { return m_searchBar; }

Q_SIGNALS:
    void preferencesRequested();
    void rateRequested();
    void copyLinkRequested();
    void shareViaEmailRequested();
    void shareOnTwitterRequested();
    void shareOnFacebookRequested();
    void closeRequested();
    // Ends the program; while nothing is connected, quit() leaves the event loop itself.
    void quitRequested();
    // The coin-detail window for a coin.
    void aboutTokenRequested(const CoinPtr &coin);
    // A usage event to record: each press of a search result's "Add".
    void usageEvent(const QString &name);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader();
    // The header's images in the palette's text colour: made once, and again when the palette
    // changes, never per data change.
    void makeHeaderIcons();
    void updateHeader();
    void rebuildMoreMenu();
    void setBannerShown(bool shown);
    void showContextMenu(const QModelIndex &index, const QPoint &globalPos, bool byKeyboard);
    void fadeInFavorites();
    void slideInSearchBar();
    void searchResultsArrived();
    void announceSearchResults();

    DataCenter *m_dataCenter;
    const PriceSources *m_prices;
    TickerSettings *m_settings;
    Context m_context;
    bool m_showSearch = false;
    bool m_bannerShown = false;

    QIcon m_plusIcon;
    QIcon m_backIcon;
    QToolButton *m_searchButton = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_moreButton = nullptr;
    QMenu *m_moreMenu = nullptr;
    QPointer<QMenu> m_recommendMenu;
    QWidget *m_searchSlot = nullptr;
    SearchBar *m_searchBar = nullptr;
    NotificationView *m_banner = nullptr;
    Announcer *m_announcer = nullptr;
    QStackedWidget *m_lists = nullptr;
    FavoritesListView *m_favoritesView = nullptr;
    QListView *m_searchView = nullptr;
    FavoritesModel *m_favorites = nullptr;
    SearchResultsModel *m_searchResults = nullptr;
    QPointer<QPropertyAnimation> m_bannerAnimation;
    Cancellable m_network;
    Cancellable m_sparklineSetting;
    Cancellable m_searchArrivals;
    // The text whose search published last, and whether its results are still to be told.
    QString m_resultsText;
    RefreshCoalescer *m_resultsAnnouncement = nullptr;
};
