/*
 * Serves a list view from a copy of the published search results and a set of the favourite ids.
 * The copy is refreshed through a coalescer, so it is read only after a publication is stored. An
 * equal list (the same ids) redraws only the rows whose entry fields changed; any other list
 * resets the model. A change of favourites redraws just the rows whose favourite state flipped.
 */
#include "views/SearchResultsModel.h"

#include "settings/SettingsKeys.h"
#include "views/RefreshCoalescer.h"

#include <QCoreApplication>

#include <utility>

SearchResultsModel::SearchResultsModel(const PublishedValue<QList<SearchWrapper>> &results,
                                       QObject *parent)
    : QAbstractListModel(parent)
    , m_source(results)
    , m_results(results())
    , m_refresh(new RefreshCoalescer([this] { refresh(); }, this)) {
    // watch() also schedules at once, so one refresh runs after construction even though m_results
    // already holds the current value.
    m_refresh->watch(results);
    m_favoritesSubscription = SettingsKeys::favoriteCoins().subscribe(
        [this](const QStringList &ids) { setFavorites(ids); }, true);
}

bool SearchResultsModel::isFavorite(int row) const {
    // The row must be in range; data() calls this only after checkIndex.
    const CoinSearchModelPtr &coin = m_results[row].coin;
    const std::optional<QString> id = coin ? coin->id() : std::nullopt;
    return id && m_favorites.contains(*id);
}

void SearchResultsModel::setFavorites(const QStringList &ids) {
    // std::exchange keeps the old set for comparison: ids {a} becoming {a, b} emits dataChanged
    // for b's row alone.
    const QSet<QString> before =
        std::exchange(m_favorites, QSet<QString>(ids.cbegin(), ids.cend()));
    for (int row = 0; row < int(m_results.size()); ++row) {
        const CoinSearchModelPtr &coin = m_results[row].coin;
        const std::optional<QString> id = coin ? coin->id() : std::nullopt;
        if (id && before.contains(*id) != m_favorites.contains(*id))
            Q_EMIT dataChanged(index(row), index(row));
    }
}

SearchResultsModel::~SearchResultsModel() = default;

int SearchResultsModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_results.size());
}

SearchWrapper SearchResultsModel::wrapper(int row) const {
    // A row out of range gives a default wrapper instead of failing.
    return row >= 0 && row < m_results.size() ? m_results[row] : SearchWrapper{};
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchWrapper &result = m_results[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        if (!result.coin)
            return QString();
        // Symbol "btc" and name "Bitcoin" give "BTC Bitcoin"; a missing part is removed with its
        // space.
        QStringList parts{result.coin->symbol().value_or(QString()).toUpper(),
                          result.coin->name().value_or(QString())};
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    }
    case Qt::AccessibleDescriptionRole: {
        // The row's "Add" button, which the list draws and screen readers cannot see otherwise.
        if (!result.coin || !result.coin->id() || isFavorite(index.row()))
            return QString();
        return QCoreApplication::translate("SearchRow", "Add");
    }
    case WrapperRole:
        return QVariant::fromValue(result);
    case IdRole:
        return result.id;
    case IsFavoriteRole:
        return isFavorite(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected but not edited or dragged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void SearchResultsModel::refresh() {
    const QList<SearchWrapper> &fresh = m_source();
    if (fresh == m_results) {
        // The same rows (wrappers are equal by id): only those whose entry changed are redrawn.
        for (int row = 0; row < int(fresh.size()); ++row) {
            const CoinSearchModelPtr &was = m_results[row].coin;
            const CoinSearchModelPtr &now = fresh[row].coin;
            // Entries are equal by id alone; a row is drawn from all their fields.
            if (was == now || (was && now && was->fields() == now->fields()))
                continue;
            // The changed wrapper is taken in, so the next refresh compares against it.
            m_results[row] = fresh[row];
            Q_EMIT dataChanged(index(row), index(row));
        }
        return;
    }
    // A new search: the whole list changes.
    beginResetModel();
    m_results = fresh;
    endResetModel();
}
