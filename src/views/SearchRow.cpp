/*
 * Paints each search result from the model's wrapper and favourite roles, and turns presses of its
 * "Add" button into favourites. paint, editorEvent and addButtonRect all place the result in the
 * top rowHeight pixels of option.rect, with the divider below, so the drawn button and its hit
 * area agree. A mouse press on the button keeps its index in m_pressed, which draws it sunken, and
 * only a release on the same row's button adds the coin. Enter or Space reach the same addToken
 * through the event filter on the list. Each change of the pressed state repaints the whole
 * viewport.
 */
#include "views/SearchRow.h"

#include "market/DataCenter.h"
#include "settings/SettingsKeys.h"
#include "views/CoinRow.h"
#include "views/PopupMetrics.h"
#include "views/SearchResultsModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

// The rows share their metrics with the popup.
using namespace PopupMetrics;

namespace {

// The gap kept above and below the button inside a row: the button is never taller than rowHeight
// - 12.
constexpr int buttonMargin = 6;

} // namespace

SearchRow::SearchRow(DataCenter *dataCenter, Context context, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_dataCenter(dataCenter)
    , m_context(std::move(context)) {}

SearchRow::~SearchRow() = default;

QString SearchRow::addText() const {
    return tr("Add");
}

void SearchRow::repaintList() const {
    // The favourites are read when painting: a change only needs a new paint.
    if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
        view->viewport()->update();
}

// The height is the row plus its divider, so the divider line at row.bottom() + dividerHeight
// falls on option.rect's last pixel row: for a rect at y 0 of height h + d, row ends at h - 1 and
// the line lies at h - 1 + d.
QSize SearchRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // No width of its own: a list gives its rows the viewport's width, so that a scroll bar
    // narrows the rows instead of covering their right end.
    return {0, rowHeight + dividerHeight};
}

// The favourite test goes through the model's role, so the button goes away on the first paint
// after SearchResultsModel marks the row.
bool SearchRow::showsAddButton(const QModelIndex &index) const {
    const CoinSearchModelPtr coin = coinAt(index);
    // A record without id cannot be added.
    return coin && coin->id() && !index.data(SearchResultsModel::IsFavoriteRole).toBool();
}

CoinSearchModelPtr SearchRow::coinAt(const QModelIndex &index) {
    // Read through the role, not from SearchResultsModel itself, so any model offering WrapperRole
    // works.
    return index.data(SearchResultsModel::WrapperRole).value<SearchWrapper>().coin;
}

// The style's push-button size around the "Add" text, capped in height, right-aligned sideMargin
// from the row's end and centred vertically in the row.
QRect SearchRow::addButtonRect(const QStyleOptionViewItem &option) const {
    const QFontMetrics metrics(option.font);
    QStyleOptionButton button;
    button.text = addText();
    button.fontMetrics = metrics;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QSize size = style->sizeFromContents(
        QStyle::CT_PushButton, &button,
        QSize(metrics.horizontalAdvance(button.text), metrics.height()), option.widget);
    // Keeps buttonMargin free above and below whatever height the style asks for.
    const int height = std::min(size.height(), rowHeight - 2 * buttonMargin);
    // Only the top rowHeight pixels: option.rect also takes in the divider, and centring in it
    // would push the button down.
    const QRect row(option.rect.topLeft(), QSize(option.rect.width(), rowHeight));
    // right() is the last pixel, so subtracting the width and adding 1 leaves exactly sideMargin
    // after the button. Vertically, for a row 0..59 (centre 29) and a button 30 high: top 29 - 15
    // + 1 = 15, so 15 pixels above and 15 below.
    return {row.right() - sideMargin - size.width() + 1, row.center().y() - height / 2 + 1,
            size.width(), height};
}

void SearchRow::paint(QPainter *painter, const QStyleOptionViewItem &option,
                      const QModelIndex &index) const {
    const CoinSearchModelPtr record = coinAt(index);
    const QPalette &palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row(option.rect.topLeft(), QSize(option.rect.width(), rowHeight));
    // The current result (the keyboard's) and a selected one stand out.
    const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    if (highlighted)
        painter->fillRect(row, palette.brush(QPalette::Highlight));

    // The coin row's outline, stroked inside its 40 x 40 frame, with the coin row's inset.
    const QRect outlineFrame(row.left() + sideMargin, row.center().y() - outlineSize / 2 + 1,
                             outlineSize, outlineSize);
    // The pen is centred on the path, so shrinking the rectangle by half its width keeps the
    // stroke inside the frame; the radius shrinks alike so the outer curve keeps outlineRadius.
    const qreal inset = outlineWidth / 2;
    painter->setPen(QPen(CoinRow::outlineColor(), outlineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(outlineFrame).adjusted(inset, inset, -inset, -inset),
                             outlineRadius - inset, outlineRadius - inset);

    if (record) {
        const CoinSearchModel &coin = *record;
        if (const std::optional<QString> thumb = coin.thumb(); thumb && m_context.image) {
            // StrictMode makes a malformed address invalid, and then no image is asked for.
            const QUrl url(*thumb, QUrl::StrictMode);
            const QPixmap pixmap =
                url.isValid() ? m_context.image(url, {logoSize, logoSize}) : QPixmap();
            // A null pixmap (loading or failed) leaves the outline empty for this paint.
            if (!pixmap.isNull()) {
                // The device-independent size draws a high-density pixmap at its logical size,
                // centred in the frame whatever size came back.
                QRect target({0, 0}, pixmap.deviceIndependentSize().toSize());
                target.moveCenter(outlineFrame.center());
                painter->drawPixmap(target, pixmap);
            }
        }

        // Name over symbol, as stored.
        const bool addButton = showsAddButton(index);
        const int textLeft = outlineFrame.right() + 1 + spacing;
        const int textRight =
            addButton ? addButtonRect(option).left() - spacing : row.right() - sideMargin;
        const QFontMetrics metrics(option.font);
        const int lineHeight = metrics.height();
        // The two lines meet at the row's centre: for a row 0..59 (centre 29) and 16-pixel lines,
        // the name takes 14..29 and the symbol 30..45.
        const int top = row.center().y() + 1 - lineHeight;
        painter->setFont(option.font);
        painter->setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        // Zero, not negative, when the button and the outline leave no room; the lines then elide
        // to nothing.
        const int width = std::max(0, textRight - textLeft);
        painter->drawText(
            QRect(textLeft, top, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(coin.name().value_or(QString()), Qt::ElideRight, width));
        painter->drawText(
            QRect(textLeft, top + lineHeight, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(coin.symbol().value_or(QString()), Qt::ElideRight, width));

        if (addButton) {
            QStyleOptionButton button;
            button.initFrom(option.widget);
            button.rect = addButtonRect(option);
            button.text = addText();
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            // The persistent index follows its row through model changes, so only the row actually
            // held down is drawn sunken.
            if (m_pressed.isValid() && m_pressed == index)
                button.state |= QStyle::State_Sunken;
            const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
        }
    }

    // The divider under every row, the last one too.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Antialiasing is off from just above so the one-pixel line lands on whole pixels.
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(option.rect.left(), row.bottom() + dividerHeight, option.rect.right(),
                      row.bottom() + dividerHeight);
    painter->restore();
}

bool SearchRow::editorEvent(QEvent *event, QAbstractItemModel *model,
                            const QStyleOptionViewItem &option, const QModelIndex &index) {
    // Only mouse presses, releases and double-clicks are looked at here.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const bool onButton = mouse->button() == Qt::LeftButton && showsAddButton(index) &&
                          addButtonRect(option).contains(mouse->position().toPoint());
    // Every release clears the pressed row, so a press dragged off the button cancels; the add
    // happens only when it is released on the same row's button.
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool clicked = onButton && m_pressed.isValid() && m_pressed == index;
        m_pressed = QPersistentModelIndex();
        repaintList();
        if (clicked)
            addToken(coinAt(index));
        return clicked;
    }
    // A press or a double-click on the button is taken, so the view does not act on it as well.
    if (onButton) {
        m_pressed = index;
        repaintList();
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SearchRow::eventFilter(QObject *watched, QEvent *event) {
    // The list itself, not an editor (which the base class looks after): only Enter and Space.
    auto *view = qobject_cast<QAbstractItemView *>(watched);
    if (!view)
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool press =
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    // The keypad modifier is let through so that the keypad's Enter counts; any other modifier
    // leaves the key to the list.
    if (!press || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QModelIndex current = view->currentIndex();
    // Without a button the key goes on to the list, which keeps its own handling of it.
    if (!current.isValid() || !showsAddButton(current))
        return false;
    addToken(coinAt(current));
    repaintList();
    return true;
}

// A null record does nothing, not even the usage event.
void SearchRow::addToken(const CoinSearchModelPtr &coin) const {
    if (!coin)
        return;
    const std::optional<QString> id = coin->id();
    // Worked out before addFavorite, from the stored favourites, so only a coin with an id that
    // was no favourite yet is announced; addFavorite is still called each time.
    const bool added = id && !SettingsKeys::favoriteCoins().value().contains(*id);
    m_dataCenter->addFavorite(*coin);
    if (added && m_context.announce) {
        // Falls back from the name to the symbol, then to the id.
        const QString name = coin->name().value_or(coin->symbol().value_or(*id));
        m_context.announce(tr("%1 added to Favorites").arg(name));
    }
    // Each press is counted, also one that adds nothing.
    if (m_context.trackEvent)
        m_context.trackEvent(QStringLiteral("Add Token"));
}
