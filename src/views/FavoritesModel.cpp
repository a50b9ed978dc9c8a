#include "views/FavoritesModel.h"

#include "market/DataCenter.h"
#include "market/PriceSources.h"
#include "views/CoinRow.h"
#include "views/RefreshCoalescer.h"

#include <algorithm>

namespace {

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
    m_refresh->watch(dataCenter, &DataCenter::objectWillChange);
}

FavoritesModel::~FavoritesModel() = default;

int FavoritesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_coins.size());
}

CoinPtr FavoritesModel::coin(int row) const {
    return row >= 0 && row < m_coins.size() ? m_coins[row] : CoinPtr();
}

QVariant FavoritesModel::data(const QModelIndex &index, int role) const {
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
    const bool uniqueIds =
        std::adjacent_find(newSorted.cbegin(), newSorted.cend()) == newSorted.cend();
    if (!sameIds && (sorted(oldIds) != newSorted || !uniqueIds)) {
        beginResetModel();
        m_coins = fresh;
        endResetModel();
        return;
    }
    if (!sameIds) {
        // The same coins in another order: move the rows so that views keep their selection.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before)
            after.append(this->index(int(newIds.indexOf(oldIds[index.row()]))));
        m_coins = fresh;
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        m_coins = fresh;
    }
    if (!m_coins.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_coins.size()) - 1));
}
