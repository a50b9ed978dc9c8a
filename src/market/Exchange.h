#pragma once

#include "platform/JsonMap.h"
#include "platform/UrlOpener.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One exchange of the market-data service's exchange list; also the stored form of the preferred
// exchange. Records are equal when their ids are: the hash covers every field, so equal records
// may hash differently and must not be keys of a hashed container.
struct Exchange {
    // The home pages of exchanges whose listed address is not their home page.
    static const QMap<QString, QString> &builtInErrorUrls();

    QMap<QString, QString> errorURL = builtInErrorUrls();
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<qint64> year_established;
    std::optional<QString> country;
    std::optional<QString> description;
    std::optional<QString> url;
    std::optional<QString> image;
    std::optional<bool> has_trading_incentive;
    std::optional<qint64> trust_score;
    std::optional<qint64> trust_score_rank;
    std::optional<float> trade_volume_24h_btc;
    std::optional<float> trade_volume_24h_btc_normalized;

    // Makes a record with the built-in table and fills it from one exchange-list entry.
    static Exchange fromJson(const JsonMap &json);
    // Maps an exchange-list answer; nothing when the text is no list (nor a single entry).
    static std::optional<QList<Exchange>> listFromJson(const QByteArray &text);
    // Fills the fields from one entry, then replaces `url` from the table when it lists the id.
    void readJSON(const JsonMap &json);

    // The stored JSON form: "errorURL" always, every other member when present.
    QJsonObject toJson() const;
    // Reads the stored form: "errorURL" is required, a member of the wrong type fails the whole
    // record, and the table is not applied (`url` stays as stored).
    static std::optional<Exchange> fromStoredJson(const QJsonValue &value);

    // Opens `url` in the user's browser when it is a valid web address; otherwise nothing.
    void open(UrlOpener *opener = UrlOpener::shared()) const;

    // The record's debug text, all fields in order.
    QString debugDescription() const;

    bool operator==(const Exchange &other) const { return id == other.id; }
};

size_t qHash(const Exchange &exchange, size_t seed = 0);
