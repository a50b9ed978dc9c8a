/*
 * Builds the popup's content: a header with a search toggle, title and menu button, an offline
 * banner, and a stack that switches between the favourites list and the search results.
 * m_showSearch is the state that updateHeader maps onto which header widgets and which list show;
 * toggleSearch flips it, clears the search text when leaving, animates and moves the focus.
 * Favourites and search results come from the data center through their models, while moves and
 * menu commands go back to the data center or leave as signals. Network availability slides the
 * banner, and search result arrivals are gathered into one screen-reader announcement.
 */
#include "views/PopoverView.h"

#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "platform/desktop/ImageLoader.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PlainText.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/Announcer.h"
#include "views/CoinRowDelegate.h"
#include "views/CurrentRowListView.h"
#include "views/FavoritesListView.h"
#include "views/FavoritesModel.h"
#include "views/FocusFrame.h"
#include "views/MenuButton.h"
#include "views/NotificationView.h"
#include "views/RefreshCoalescer.h"
#include "views/SearchBar.h"
#include "views/SearchResultsModel.h"
#include "views/SearchRow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
constexpr int headerMargin = 15;
constexpr int iconPixels = 15;
constexpr int moreButtonMaxWidth = 20;
constexpr int transitionMs = 200;

QIcon namedIcon(const QString &name, const QColor &color) {
    // A named image that is not found gives a null icon, so the button simply has no image.
    return NamedImages::image(name, color, {iconPixels, iconPixels}).value_or(QIcon());
}

// Makes the first item of the menu the current one as soon as the menu shows.
void focusFirstItemOnceShown(QMenu *menu) {
    // Run on the next pass of the event loop, once the menu is on screen; with the menu as the
    // context, the call is dropped if the menu is deleted first.
    QTimer::singleShot(0, menu, [menu] {
        const QList<QAction *> actions = menu->actions();
        const auto first = std::find_if(actions.cbegin(), actions.cend(), [](QAction *action) {
            // Skips separators and hidden or disabled entries, such as those the menu may leave
            // out.
            return !action->isSeparator() && action->isVisible() && action->isEnabled();
        });
        // Leaves alone an item the user has already made active.
        if (menu->isVisible() && !menu->activeAction() && first != actions.cend())
            menu->setActiveAction(*first);
    });
}
} // namespace

PopoverView::PopoverView(DataCenter *dataCenter, const PriceSources *prices,
                         TickerSettings *settings, Context context, QWidget *parent)
    : QWidget(parent)
    , m_dataCenter(dataCenter)
    , m_prices(prices)
    , m_settings(settings)
    , m_context(context) {
    setMinimumSize(PopupMetrics::contentWidth, PopupMetrics::contentHeight);

    // Header, banner and list stand with the layout's default spacing between them.
    auto *layout = new QVBoxLayout(this);
    // No outer margins, so the list reaches the popup's edges; the header adds its own margins on
    // every side but the bottom.
    layout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QWidget(this);
    layout->addWidget(header);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(headerMargin, headerMargin, headerMargin, 0);

    m_searchButton = new QToolButton(header);
    m_searchButton->setAutoRaise(true);
    m_searchButton->setIconSize({iconPixels, iconPixels});
    // Takes the focus only by Tab, so a click leaves the focus where toggleSearch puts it.
    m_searchButton->setFocusPolicy(Qt::TabFocus);
    FocusFrame::install(m_searchButton);
    connect(m_searchButton, &QToolButton::clicked, this, &PopoverView::toggleSearch);
    headerLayout->addWidget(m_searchButton, 0, Qt::AlignVCenter);

    m_title = new QLabel(tr("Quillmore"), header);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(m_title, 1);

    m_moreMenu = new QMenu(this);
    // Rebuilt on each opening, so the exchange entry follows the current setting.
    connect(m_moreMenu, &QMenu::aboutToShow, this, [this] {
        rebuildMoreMenu();
        // Opened from the keyboard (no button held), its first item is current, to be read.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            focusFirstItemOnceShown(m_moreMenu);
    });
    m_moreButton = new MenuButton(header);
    m_moreButton->setAutoRaise(true);
    m_moreButton->setIconSize({iconPixels, iconPixels});
    m_moreButton->setMaximumWidth(moreButtonMaxWidth);
    // The menu arrow is hidden so that the ellipsis icon alone fits within the 20-pixel maximum
    // width.
    m_moreButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_moreButton->setMenu(m_moreMenu);
    FocusFrame::install(m_moreButton);
    m_moreButton->setAccessibleName(tr("Menu"));
    headerLayout->addWidget(m_moreButton, 0, Qt::AlignVCenter | Qt::AlignRight);

    // The search bar sits in a slot of its own, so that it can slide in from the trailing edge.
    m_searchSlot = new QWidget(header);
    auto *slotLayout = new QHBoxLayout(m_searchSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Title and search slot share the stretch; updateHeader shows only one of them at a time.
    headerLayout->addWidget(m_searchSlot, 1);
    // The bar reads and writes the data center's search text through this pair of functions, and
    // its placeholder counts coinList() each time it is asked.
    m_searchBar = new SearchBar(
        {[this] { return m_dataCenter->search_text(); },
         [this](const QString &text) { m_dataCenter->setSearchText(text); }},
        [] { return searchPlaceholder(coinList().size()); }, m_searchSlot);
    // Its placeholder counts the catalogue, which changes with no publication of its own.
    m_searchBar->updateOn(m_dataCenter, &DataCenter::objectWillChange);
    connect(m_searchBar, &SearchBar::leaveRequested, this, [this] {
        // Only leaves the search, so the request can never open it.
        if (m_showSearch)
            toggleSearch();
    });
    slotLayout->addWidget(m_searchBar);

    m_banner = new NotificationView(offlineMessage(), this);
    // The strip's fixed height is relaxed here, so setBannerShown can animate the maximum height
    // from 0 and the layout can squeeze the banner while it does.
    m_banner->setMinimumHeight(0);
    m_banner->setMaximumHeight(0);
    m_banner->hide();
    layout->addWidget(m_banner);

    m_lists = new QStackedWidget(this);
    // Stretch 1, so the lists take all height left by the header and banner.
    layout->addWidget(m_lists, 1);

    m_favorites = new FavoritesModel(dataCenter, m_prices, this);
    m_favoritesView = new FavoritesListView(m_lists);
    m_favoritesView->setModel(m_favorites);
    // The sparkline setting is read at each paint, so a change needs only the repaint subscribed
    // below.
    m_favoritesView->setItemDelegate(new CoinRowDelegate(
        m_prices, m_context.images, [] { return SettingsKeys::showSparkline().value(); },
        m_favoritesView));
    m_favoritesView->setMoveHandler(
        [this](const QList<int> &offsets, int destination) { move(offsets, destination); });
    m_favoritesView->setMenuHandler(
        [this](const QModelIndex &index, const QPoint &at, bool byKeyboard) {
            showContextMenu(index, at, byKeyboard);
        });
    m_favoritesView->setAccessibleName(tr("Favorites"));
    m_lists->addWidget(m_favoritesView);

    m_searchResults = new SearchResultsModel(dataCenter->searchResultsWrapper, this);
    m_searchView = new CurrentRowListView(m_lists);
    m_searchView->setFrameShape(QFrame::NoFrame);
    m_searchView->setUniformItemSizes(true);
    m_searchView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_searchView->setModel(m_searchResults);
    SearchRow::Context rowContext;
    rowContext.trackEvent = [this](const QString &name) { Q_EMIT usageEvent(name); };
    rowContext.announce = [this](const QString &message) { m_announcer->announce(message); };
    if (ImageLoader *images = m_context.images) {
        // Without an image loader the rows get no image function at all.
        rowContext.image = [images](const QUrl &url, const QSize &size) {
            return images->circleImage(url, size, qApp->devicePixelRatio());
        };
    }
    auto *searchRow = new SearchRow(dataCenter, std::move(rowContext), m_searchView);
    m_searchView->setItemDelegate(searchRow);
    // Enter and Space on the current result press its button.
    m_searchView->installEventFilter(searchRow);
    m_searchView->setAccessibleName(tr("Search results"));
    m_lists->addWidget(m_searchView);
    // Each search's results are told to screen readers, which otherwise see nothing change.
    m_announcer = new Announcer(this);
    m_resultsAnnouncement = new RefreshCoalescer([this] { announceSearchResults(); }, this);
    m_searchArrivals = m_dataCenter->searchResultsWrapper.subscribe(
        [this](const QList<SearchWrapper> &) { searchResultsArrived(); });

    if (m_context.images) {
        // The delegates ask for images while painting, so a finished load repaints both lists to
        // show the logos that arrived.
        connect(m_context.images, &ImageLoader::finished, this, [this] {
            m_favoritesView->viewport()->update();
            m_searchView->viewport()->update();
        });
    }
    m_sparklineSetting = SettingsKeys::showSparkline().subscribe(
        [this](bool) { m_favoritesView->viewport()->update(); });

    // The banner shows while the network is unavailable.
    m_network = m_dataCenter->netwoarkAvailable.subscribe(
        [this](bool available) { setBannerShown(!available); });

    // Last, because it calls updateHeader, which needs both lists and every header widget.
    makeHeaderIcons();
}

PopoverView::~PopoverView() = default;

void PopoverView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Redraws the icons in the new text colour; the check skips palette changes that arrive before
    // the header exists.
    if (event->type() == QEvent::PaletteChange && m_moreButton)
        makeHeaderIcons();
}

void PopoverView::makeHeaderIcons() {
    const QColor color = palette().color(QPalette::WindowText);
    m_plusIcon = namedIcon(QStringLiteral("plus"), color);
    m_backIcon = namedIcon(QStringLiteral("arrow.uturn.backward"), color);
    m_moreButton->setIcon(namedIcon(QStringLiteral("ellipsis"), color));
    updateHeader();
}

QString PopoverView::offlineMessage() {
    // Shown as written: not looked up for translation.
    return QStringLiteral("Unable to connect CoinGecko 🙅 📶");
}

QString PopoverView::searchPlaceholder(qsizetype catalogueSize) {
    return tr("Search a ticker from %1 tokens!").arg(catalogueSize);
}

void PopoverView::updateHeader() {
    const QIcon &icon = m_showSearch ? m_backIcon : m_plusIcon;
    // Sets the icon only when it differs, compared by cache key, since both toggling and palette
    // changes come through here.
    if (m_searchButton->icon().cacheKey() != icon.cacheKey())
        m_searchButton->setIcon(icon);
    m_searchButton->setAccessibleName(m_showSearch ? tr("Back") : tr("Search"));
    m_title->setVisible(!m_showSearch);
    m_moreButton->setVisible(!m_showSearch);
    m_searchSlot->setVisible(m_showSearch);
    m_lists->setCurrentWidget(m_showSearch ? static_cast<QWidget *>(m_searchView)
                                           : static_cast<QWidget *>(m_favoritesView));
}

void PopoverView::toggleSearch() {
    m_showSearch = !m_showSearch;
    // Leaving clears the text, so the next search starts empty and no old results remain.
    if (!m_showSearch)
        m_dataCenter->setSearchText(QString());
    updateHeader();
    if (m_showSearch) {
        // The bar gets the focus at once, while its slide is still running.
        slideInSearchBar();
        m_searchBar->setFocus(Qt::OtherFocusReason);
    } else {
        fadeInFavorites();
        m_favoritesView->setFocus(Qt::OtherFocusReason);
    }
}

void PopoverView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The keys go to the favourites, the first one current; no row shows selected until the
    // user moves to one or clicks it.
    if (m_showSearch)
        return;
    QItemSelectionModel *selection = m_favoritesView->selectionModel();
    selection->clearSelection();
    // An existing current row is kept, so reopening the popup returns to where the user was.
    if (!m_favoritesView->currentIndex().isValid() && m_favorites->rowCount() > 0)
        selection->setCurrentIndex(m_favorites->index(0, 0), QItemSelectionModel::NoUpdate);
    m_favoritesView->setFocus(Qt::OtherFocusReason);
}

void PopoverView::keyPressEvent(QKeyEvent *event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Escape first leaves the search, wherever the focus is; the next one closes the popup (the
    // window sees it).
    if (event->key() == Qt::Key_Escape && plain && m_showSearch) {
        event->accept();
        toggleSearch();
        return;
    }
    // Enter presses the header's buttons as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        QWidget *focused = focusWidget();
        // Only the two header buttons are handled; Enter elsewhere goes to the base class.
        if (focused == m_searchButton || focused == m_moreButton) {
            event->accept();
            auto *button = static_cast<QToolButton *>(focused);
            // The more button has a menu and opens it; the search button toggles through its
            // click.
            if (button->menu())
                button->showMenu();
            else
                button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PopoverView::searchResultsArrived() {
    // A search publishes its results in two steps: they are told once, for the text searched,
    // when the list has them.
    m_resultsText = m_dataCenter->search_text();
    m_resultsAnnouncement->schedule();
}

void PopoverView::announceSearchResults() {
    // Results of an earlier text (the typing went on meanwhile) are not told.
    if (!m_showSearch || m_resultsText.isEmpty() || m_resultsText != m_dataCenter->search_text())
        return;
    // Example: 0 gives "No results", 1 gives "1 result", 7 gives "7 results".
    const qsizetype count = m_dataCenter->searchResultsWrapper().size();
    if (count == 0)
        m_announcer->announce(tr("No results"));
    else if (count == 1)
        m_announcer->announce(tr("1 result"));
    else
        m_announcer->announce(tr("%1 results").arg(count));
}

void PopoverView::slideInSearchBar() {
    QLayout *slotLayout = m_searchSlot->layout();
    // The animation belongs to the slot and deletes itself when it stops.
    auto *slide = new QVariantAnimation(m_searchSlot);
    slide->setDuration(transitionMs);
    // The left margin shrinks from at least half the content width to 0, so the bar moves in from
    // the right edge even while the slot has no width yet. Example: a slot 300 wide starts with a
    // 300-pixel margin, pushing the bar fully out.
    slide->setStartValue(std::max(m_searchSlot->width(), PopupMetrics::contentWidth / 2));
    slide->setEndValue(0);
    connect(slide, &QVariantAnimation::valueChanged, m_searchSlot,
            [slotLayout](const QVariant &left) {
                slotLayout->setContentsMargins(left.toInt(), 0, 0, 0);
            });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PopoverView::fadeInFavorites() {
    // A fresh effect for each fade; setGraphicsEffect deletes an effect that was set before.
    auto *effect = new QGraphicsOpacityEffect(m_favoritesView);
    m_favoritesView->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(transitionMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, m_favoritesView,
            [view = m_favoritesView] { view->setGraphicsEffect(nullptr); });
    fade->start();
}

void PopoverView::setBannerShown(bool shown) {
    // A repeated report of the same state leaves a running slide alone.
    if (shown == m_bannerShown)
        return;
    m_bannerShown = shown;
    if (m_bannerAnimation)
        m_bannerAnimation->stop();
    // The banner slides: its height grows from nothing to the strip's height, or back.
    auto *slide = new QPropertyAnimation(m_banner, "maximumHeight", this);
    m_bannerAnimation = slide;
    slide->setDuration(transitionMs);
    // Starts from the banner's present height, so a reversal in the middle of a slide goes on from
    // where it is.
    slide->setStartValue(m_banner->isVisible() ? m_banner->height() : 0);
    slide->setEndValue(shown ? NotificationView::stripHeight : 0);
    if (shown)
        m_banner->show();
    connect(slide, &QPropertyAnimation::finished, this, [this, shown] {
        // Hidden only after the slide down ends, so the banner is seen shrinking.
        if (!shown)
            m_banner->hide();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PopoverView::rebuildMoreMenu() {
    // Clear removes the old entries; the submenu is deleted on its own, and deleting a null
    // pointer on the first build does nothing.
    m_moreMenu->clear();
    delete m_recommendMenu;

    m_moreMenu->addAction(tr("Preference"), this, &PopoverView::openPreferences);
    if (m_settings) {
        if (const std::optional<Exchange> exchange = m_settings->preferredExchange()) {
            // Labelled by the exchange's name, else its id, else with an empty name.
            const QString name = exchange->name.value_or(exchange->id.value_or(QString()));
            m_moreMenu->addAction(tr("Open %1").arg(PlainText::label(name)), this,
                                  &PopoverView::openPreferredExchange);
        }
    }
    m_moreMenu->addSeparator();
    m_moreMenu->addAction(tr("Rate the App 🤩"), this, &PopoverView::rateRequested);
    m_moreMenu->addAction(tr("Copy the Link"), this, &PopoverView::copyLink);
    m_recommendMenu = m_moreMenu->addMenu(tr("Recommend"));
    // A reader names the submenu it enters.
    m_recommendMenu->setAccessibleName(m_recommendMenu->title());
    m_recommendMenu->addAction(tr("Share via Email"), this, &PopoverView::shareViaEmailRequested);
    m_recommendMenu->addAction(tr("Share on Twitter"), this, &PopoverView::shareOnTwitterRequested);
    m_recommendMenu->addAction(tr("Share on Facebook"), this,
                               &PopoverView::shareOnFacebookRequested);
    m_moreMenu->addSeparator();
    m_moreMenu->addAction(tr("Quit"), this, &PopoverView::quit);
}

QMenu *PopoverView::moreMenu() {
    // Rebuilt before it is handed out, so the caller gets the current entries.
    rebuildMoreMenu();
    return m_moreMenu;
}

void PopoverView::openPreferences() {
    Q_EMIT preferencesRequested();
}

void PopoverView::openPreferredExchange() {
    const std::optional<Exchange> exchange =
        m_settings ? m_settings->preferredExchange() : std::nullopt;
    Log::debug(QStringLiteral("Jump to exchange"));
    if (exchange && m_context.urlOpener)
        exchange->open(m_context.urlOpener);
}

void PopoverView::copyLink() {
    Q_EMIT copyLinkRequested();
    // The popup is asked to close once the link has been copied.
    Q_EMIT closeRequested();
}

void PopoverView::quit() {
    // Whoever listens to quitRequested decides; with no listener the event loop exits with code 0.
    if (isSignalConnected(QMetaMethod::fromSignal(&PopoverView::quitRequested)))
        Q_EMIT quitRequested();
    else
        QCoreApplication::exit(0);
}

std::unique_ptr<QMenu> PopoverView::contextMenu(const CoinPtr &coin) {
    // The menu has no parent and belongs to the returned pointer; its actions use it as context,
    // so their functions go with it. A null coin gives an empty menu.
    auto menu = std::make_unique<QMenu>();
    if (!coin)
        return menu;
    const CoinMap &pinned = m_dataCenter->statusbar_coins();
    // A coin without an id never counts as pinned.
    const bool isPinned = coin->id && pinned.contains(*coin->id);
    // The last pinned coin cannot be unpinned here.
    if (!(isPinned && pinned.size() == 1)) {
        menu->addAction(isPinned ? tr("Unpin! ") : tr("Pin! 👆"), menu.get(),
                        [dataCenter = m_dataCenter, coin] { dataCenter->toggleStatusBar(coin); });
    }
    menu->addAction(tr("About") + QLatin1Char(' ') +
                        PlainText::label(coin->symbol.value_or(QString()).toUpper()),
                    menu.get(), [this, coin] { showAboutToken(coin); });
    menu->addSeparator();
    // The images in the palette's text colour, as the header's are.
    const QColor iconColor = palette().color(QPalette::WindowText);
    menu->addAction(namedIcon(QStringLiteral("arrow.up.to.line"), iconColor), tr("Move to top"),
                    menu.get(), [dataCenter = m_dataCenter, coin] { dataCenter->moveToTop(coin); });
    menu->addAction(namedIcon(QStringLiteral("arrow.up.right"), iconColor),
                    tr("View on TradingView"), menu.get(), [this, coin] { openTradingView(coin); });
    menu->addSeparator();
    // Removing is offered only while there are at least two favourites, so the list cannot be
    // emptied from here.
    if (m_dataCenter->favoriteCoins().size() >= 2) {
        menu->addAction(namedIcon(QStringLiteral("heart.slash"), iconColor), tr("Remove from List"),
                        menu.get(),
                        [dataCenter = m_dataCenter, coin] { dataCenter->removeFavorite(coin); });
    }
    return menu;
}

void PopoverView::showContextMenu(const QModelIndex &index, const QPoint &globalPos,
                                  bool byKeyboard) {
    const CoinPtr coin = m_favorites->coin(index.row());
    if (!coin)
        return;
    // Example: a single coin pinned and this menu for that coin gives no pin entry.
    const std::unique_ptr<QMenu> menu = contextMenu(coin);
    // Opened from the keyboard, the first item is the current one, which a reader reads.
    if (byKeyboard)
        focusFirstItemOnceShown(menu.get());
    // exec blocks until the menu closes; the menu is then destroyed with its pointer.
    menu->exec(globalPos);
}

void PopoverView::move(const QList<int> &fromOffsets, int toOffset) {
    m_dataCenter->moveFavorites(fromOffsets, toOffset);
    // The rows follow at once: a next move counts on the order this one made.
    m_favorites->refresh();
}

std::optional<QUrl> PopoverView::tradingViewLink(const Coin &coin) {
    if (!coin.symbol)
        return std::nullopt;
    // The symbol is used as it stands, followed by the suffix; in strict mode a symbol with
    // characters a URL does not allow makes the URL invalid, and no link is made.
    const QUrl url(QStringLiteral("https://www.tradingview.com/chart?symbol=") + *coin.symbol +
                       QStringLiteral("usdt"),
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void PopoverView::openTradingView(const CoinPtr &coin) const {
    if (!coin)
        return;
    // Needs both a link and a URL opener; without either nothing opens.
    if (const std::optional<QUrl> url = tradingViewLink(*coin); url && m_context.urlOpener)
        m_context.urlOpener->open(*url);
}

void PopoverView::showAboutToken(const CoinPtr &coin) {
    // A null coin asks for nothing.
    if (coin)
        Q_EMIT aboutTokenRequested(coin);
}
