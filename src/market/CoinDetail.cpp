/*
 * Reads a coin-detail answer into a CoinDetail record and derives a plain description and a trade
 * link from it. fromAnswer checks the body for UTF-8 and parses a JSON object, then readJSON fills
 * each field by dotted path. Shown texts are cleaned, the description keeps its line breaks, and
 * the ticker list is all or nothing. tradeLink scans those tickers for one of two named markets
 * and rewrites that ticker's address query.
 */
#include "market/CoinDetail.h"

#include "market/ReferralCodes.h"
#include "platform/ShownText.h"
#include "platform/Utf8.h"

#include <QUrl>

namespace {

// What removing every "<", one or more characters other than ">", then ">" leaves, in one pass:
// the regular expression for it takes quadratic time on many "<" without a ">".
QString withoutTags(const QString &text) {
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype at = 0;
    while (at < text.size()) {
        // Each pass copies the text before the next "<" and then skips through the first ">" after
        // it; "a<b>c<" gives "ac<", since the last "<" has no ">".
        const qsizetype open = text.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            out += view.mid(at);
            break;
        }
        out += view.mid(at, open - at);
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) {
            // No tag can start here or later.
            out += view.mid(open);
            break;
        }
        // The "<" is kept and the scan resumes at the ">", which is later copied as plain text, so
        // "a<>b" stays "a<>b".
        if (close == open + 1) {
            // "<>" is no tag.
            out += QLatin1Char('<');
            at = open + 1;
            continue;
        }
        at = close + 1;
    }
    return out;
}

std::optional<QList<Tickers>> tickersFrom(const QJsonValue &value) {
    // Anything but an array, or any element that is not an object, makes the whole list absent
    // rather than partial.
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<Tickers> out;
    out.reserve(array.size());
    for (const QJsonValue element : array) {
        if (!element.isObject())
            return std::nullopt;
        out.append(Tickers::fromJson(JsonMap(element)));
    }
    return out;
}

// The address with its whole query replaced by the one item name=value.
QString withReferral(QUrl url, const QString &item, const QString &code) {
    // The code is percent-encoded, so code "a b" with item ref gives the query "ref=a%20b"; every
    // earlier query item is dropped.
    url.setQuery(item + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(code)),
                 QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

CoinDetail CoinDetail::fromJson(const JsonMap &json) {
    CoinDetail detail;
    detail.readJSON(json);
    return detail;
}

void CoinDetail::readJSON(const JsonMap &json) {
    id = json.text(QStringLiteral("id"));
    // The texts the detail window shows: without characters that cut or reorder them.
    symbol = ShownText::clean(json.text(QStringLiteral("symbol")));
    name = ShownText::clean(json.text(QStringLiteral("name")));
    hashing_algorithm = ShownText::clean(json.text(QStringLiteral("hashing_algorithm")));
    categories = ShownText::clean(json.textArray(QStringLiteral("categories")));
    description =
        ShownText::clean(json.text(QStringLiteral("description.en")), ShownText::Lines::Kept);
    homepage = json.textArray(QStringLiteral("links.homepage"));
    blockchain_site = json.textArray(QStringLiteral("links.blockchain_site"));
    official_forum = json.textArray(QStringLiteral("links.official_forum_url"));
    twitter = json.text(QStringLiteral("links.twitter_screen_name"));
    facebook = json.text(QStringLiteral("links.facebook_username"));
    reddit = json.text(QStringLiteral("links.subreddit_url"));
    github = json.textArray(QStringLiteral("links.repos_url.github"));
    image_large = json.text(QStringLiteral("image.large"));
    image_thumb = json.text(QStringLiteral("image.thumb"));
    image_small = json.text(QStringLiteral("image.small"));
    genesis_date = ShownText::clean(json.text(QStringLiteral("genesis_date")));
    market_cap_rank = json.int64(QStringLiteral("market_data.market_cap_rank"));
    total_value_locked_usd = json.int64(QStringLiteral("market_data.total_value_locked.usd"));
    total_value_locked_btc = json.int64(QStringLiteral("market_data.total_value_locked.btc"));
    mcap_to_tvl_ratio = json.int64(QStringLiteral("market_data.mcap_to_tvl_ratio"));
    fdv_to_tvl_ratio = json.int64(QStringLiteral("market_data.fdv_to_tvl_ratio"));
    market_cap = json.int64(QStringLiteral("market_data.market_cap.usd"));
    fully_diluted_valuation = json.int64(QStringLiteral("market_data.fully_diluted_valuation.usd"));
    total_volume = json.int64(QStringLiteral("market_data.total_volume.usd"));
    total_supply = json.int64(QStringLiteral("market_data.total_supply"));
    max_supply = json.int64(QStringLiteral("market_data.max_supply"));
    circulating_supply = json.int64(QStringLiteral("market_data.circulating_supply"));
    tickers = tickersFrom(json.value(QStringLiteral("tickers")));

    // Resetting on a missing description keeps a record read twice from holding text derived from
    // the earlier description.
    if (description)
        description_without_htmltags = withoutTags(*description);
    else
        description_without_htmltags.reset();
}

std::optional<QString> CoinDetail::tradeLink() const {
    if (!tickers || tickers->isEmpty())
        return std::nullopt;
    // Tickers without a trade address are passed over, and the first ticker of either named market
    // decides: an invalid address there ends the search with nothing rather than trying a later
    // ticker.
    for (const Tickers &ticker : *tickers) {
        if (!ticker.trade_url)
            continue;
        const QUrl url(*ticker.trade_url, QUrl::StrictMode);
        if (ticker.market == QLatin1String("Binance")) {
            if (!url.isValid())
                return std::nullopt;
            return withReferral(url, QStringLiteral("ref"), ReferralCodes::binance);
        }
        if (ticker.market == QLatin1String("Bitfinix")) {
            if (!url.isValid())
                return std::nullopt;
            return withReferral(url, QStringLiteral("refcode"), ReferralCodes::bitfinex);
        }
    }
    return std::nullopt;
}

std::optional<CoinDetail> CoinDetail::fromAnswer(const QByteArray &body) {
    // Invalid UTF-8 is refused before the JSON parser sees the body.
    if (!Utf8::isValid(body))
        return std::nullopt;
    const std::optional<JsonMap> json = JsonMap::parseObject(body);
    // A body that parses to something other than an object also gives nothing.
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}
