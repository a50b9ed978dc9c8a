#pragma once

#include "market/SearchWrapper.h"
#include "platform/Cancellable.h"
#include "platform/Published.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

class RefreshCoalescer;

// The popup's search results: one row per result wrapper of the data center, in its order. The
// model takes the published list once per turn of the event loop: a new list of rows resets it,
// the same rows with new entries change only the rows whose entry changed. A change of the
// favourites changes the rows whose coin became or stopped being one, at once.
class SearchResultsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        WrapperRole = Qt::UserRole + 1, // the SearchWrapper
        IdRole,
        // Whether the result's coin is a favourite (false without an id).
        IsFavoriteRole,
    };

    explicit SearchResultsModel(const PublishedValue<QList<SearchWrapper>> &results,
                                QObject *parent = nullptr);
    ~SearchResultsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    SearchWrapper wrapper(int row) const;
    // Takes the published results now.
    void refresh();

private:
    bool isFavorite(int row) const;
    void setFavorites(const QStringList &ids);

    const PublishedValue<QList<SearchWrapper>> &m_source;
    QList<SearchWrapper> m_results;
    RefreshCoalescer *m_refresh;
    QSet<QString> m_favorites;
    Cancellable m_favoritesSubscription;
};

Q_DECLARE_METATYPE(SearchWrapper)
