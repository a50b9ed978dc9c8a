#pragma once

#include "platform/Cancellable.h"
#include "views/CoinRow.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Coin;
class DataCenter;
class PriceSources;
class RefreshCoalescer;

// The popup's favourites: one row per favourite coin of the data center, in its order. Follows
// the data center once per turn of the event loop: new records of the same coins change the
// data of the rows that draw differently (or their order), other coins reset the list.
class FavoritesModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        CoinRole = Qt::UserRole + 1, // the record, as a shared pointer
        IdRole,
        DividerRole, // whether a divider line goes above the row
    };

    FavoritesModel(DataCenter *dataCenter, const PriceSources *sources, QObject *parent = nullptr);
    ~FavoritesModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    std::shared_ptr<Coin> coin(int row) const;
    // Takes the data center's list now.
    void refresh();

private:
    // What a row draws, to tell which rows a new list changes; nothing without price sources.
    std::optional<CoinRow> drawnContent(const std::shared_ptr<Coin> &coin) const;

    DataCenter *m_dataCenter;
    const PriceSources *m_sources;
    QList<std::shared_ptr<Coin>> m_coins;
    std::vector<std::optional<CoinRow>> m_drawn; // one per row
    RefreshCoalescer *m_refresh;
};

Q_DECLARE_METATYPE(std::shared_ptr<Coin>)
