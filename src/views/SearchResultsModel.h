#pragma once

#include "market/SearchWrapper.h"

#include <QAbstractListModel>
#include <QList>

class DataCenter;
class RefreshCoalescer;

// The popup's search results: one row per result wrapper of the data center, in its order. The
// data center publishes a search's results one by one; the model takes the list once per turn of
// the event loop.
class SearchResultsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        WrapperRole = Qt::UserRole + 1, // the SearchWrapper
        IdRole,
    };

    explicit SearchResultsModel(DataCenter *dataCenter, QObject *parent = nullptr);
    ~SearchResultsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    SearchWrapper wrapper(int row) const;
    // Takes the data center's results now.
    void refresh();

private:
    DataCenter *m_dataCenter;
    QList<SearchWrapper> m_results;
    RefreshCoalescer *m_refresh;
};

Q_DECLARE_METATYPE(SearchWrapper)
