/*
 * Mirrors the data center's favourite coins as list rows, keeping next to each row a CoinRow
 * snapshot of what it draws. refresh compares the old and new ids: a different set of coins or
 * duplicate ids resets the model, the same ids in another order become a layout change that
 * carries persistent indexes along, and afterwards dataChanged goes out only for runs of rows
 * whose snapshot differs. The coalescer calls refresh when the watched list changes, and the owner
 * may call it directly to follow a move at once.
 */
#include "views/FavoritesModel.h"

#include "market/DataCenter.h"
#include "market/PriceSources.h"
#include "views/CoinRow.h"
#include "views/RefreshCoalescer.h"

#include <algorithm>

namespace {

// A null coin and a coin without an id both give no id, so they compare equal here and in refresh.
std::optional<QString> idOf(const CoinPtr &coin) {
    return coin ? coin->id : std::nullopt;
}

} // namespace

FavoritesModel::FavoritesModel(DataCenter *dataCenter, const PriceSources *sources, QObject *parent)
    : QAbstractListModel(parent)
    , m_dataCenter(dataCenter)
    , m_sources(sources)
    , m_coins(dataCenter->favoriteCoins())
    , m_refresh(new RefreshCoalescer([this] { refresh(); }, this)) {
    // Keeps m_drawn the same length as m_coins from the start, as refresh expects.
    for (const CoinPtr &c : std::as_const(m_coins))
        m_drawn.push_back(drawnContent(c));
    m_refresh->watch(dataCenter->favoriteCoins);
}

FavoritesModel::~FavoritesModel() = default;

int FavoritesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_coins.size());
}

CoinPtr FavoritesModel::coin(int row) const {
    // A row out of range gives a null pointer, not a failure.
    return row >= 0 && row < m_coins.size() ? m_coins[row] : CoinPtr();
}

QVariant FavoritesModel::data(const QModelIndex &index, int role) const {
    // Rejects indexes from other models and any child index.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CoinPtr &record = m_coins[index.row()];
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return record->symbol.value_or(QString()).toUpper();
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        if (!m_sources)
            return {};
        // Built without the sparkline and in the light look, since only the spoken name is wanted.
        return CoinRow(*record, *m_sources, false, false).accessibleName();
    case CoinRole:
        return QVariant::fromValue(record);
    case IdRole:
        return record->id ? QVariant(*record->id) : QVariant();
    case DividerRole:
        // The first favourite's id has no divider, wherever it appears (two missing ids match).
        return idOf(record) != idOf(m_coins.first());
    default:
        return {};
    }
}

Qt::ItemFlags FavoritesModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

Qt::DropActions FavoritesModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions FavoritesModel::supportedDropActions() const {
    return Qt::MoveAction;
}

std::optional<CoinRow> FavoritesModel::drawnContent(const CoinPtr &record) const {
    if (!record || !m_sources)
        return std::nullopt;
    // With the sparkline, so that new points count; the appearance is the view's.
    return CoinRow(*record, *m_sources, true, false);
}

void FavoritesModel::refresh() {
    const QList<CoinPtr> &fresh = m_dataCenter->favoriteCoins();
    QList<std::optional<QString>> oldIds;
    QList<std::optional<QString>> newIds;
    for (const CoinPtr &c : std::as_const(m_coins))
        oldIds.append(idOf(c));
    for (const CoinPtr &c : fresh)
        newIds.append(idOf(c));

    auto sorted = [](QList<std::optional<QString>> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const bool sameIds = oldIds == newIds;
    const QList<std::optional<QString>> newSorted = sorted(newIds);
    // Sorting puts equal ids side by side, so any duplicate shows up as an adjacent pair.
    const bool uniqueIds =
        std::adjacent_find(newSorted.cbegin(), newSorted.cend()) == newSorted.cend();
    std::vector<std::optional<CoinRow>> drawn;
    drawn.reserve(size_t(fresh.size()));
    for (const CoinPtr &c : fresh)
        drawn.push_back(drawnContent(c));
    // Example: old [a, b] and new [a, c] differ as sets and reset; old [a, b] and new [b, a] hold
    // the same unique ids and only move. Duplicates reset, because indexOf could not tell which
    // old row each one came from.
    if (!sameIds && (sorted(oldIds) != newSorted || !uniqueIds)) {
        beginResetModel();
        m_coins = fresh;
        m_drawn = std::move(drawn);
        endResetModel();
        return;
    }
    // What each row drew before, in the new order.
    std::vector<std::optional<CoinRow>> before(size_t(fresh.size()));
    for (qsizetype row = 0; row < fresh.size(); ++row) {
        // In the moved case, each new row finds its old position through its id.
        const qsizetype from = sameIds ? row : oldIds.indexOf(newIds[row]);
        before[size_t(row)] = std::move(m_drawn[size_t(from)]);
    }
    if (!sameIds) {
        // The same coins in another order: move the rows so that views keep their selection.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList after;
        after.reserve(persistent.size());
        for (const QModelIndex &index : persistent)
            after.append(this->index(int(newIds.indexOf(oldIds[index.row()]))));
        m_coins = fresh;
        m_drawn = std::move(drawn);
        changePersistentIndexList(persistent, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        m_coins = fresh;
        m_drawn = std::move(drawn);
    }
    // Only the rows that draw differently are painted again, one signal per run of them. A row
    // without price sources to tell by always counts as changed.
    int first = -1;
    // Runs one row past the end so that a run reaching the last row is still sent. Example: with 4
    // rows of which 1 and 2 changed, one dataChanged(1, 2) goes out when row 3 is reached.
    for (int row = 0; row <= int(m_coins.size()); ++row) {
        const bool changed = row < int(m_coins.size()) &&
                             (!m_drawn[size_t(row)] || m_drawn[size_t(row)] != before[size_t(row)]);
        if (changed && first < 0)
            first = row;
        if (!changed && first >= 0) {
            Q_EMIT dataChanged(index(first), index(row - 1));
            first = -1;
        }
    }
}
