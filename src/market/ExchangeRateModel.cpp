/*
 * Parses the rate service's JSON answer into an ExchangeRateModel; fromJsonText parses the text
 * first and returns nothing when it is not an object.
 */
#include "market/ExchangeRateModel.h"

ExchangeRateModel ExchangeRateModel::fromJson(const JsonMap &json) {
    ExchangeRateModel model;
    // The keyless service's answer: "result" is "success" or names the failure.
    const QJsonValue result = json.value(QStringLiteral("result"));
    // A missing or null "result" leaves success empty; any other value, whether a non-string or a
    // string other than "success", gives false.
    if (!result.isUndefined() && !result.isNull())
        model.success = result.isString() && result.toString() == QLatin1String("success");
    model.base = json.text(QStringLiteral("base_code"));
    model.date = json.text(QStringLiteral("time_last_update_utc"));
    const QJsonValue rates = json.value(QStringLiteral("rates"));
    if (rates.isObject()) {
        const QJsonObject object = rates.toObject();
        QMap<QString, float> table;
        bool allNumbers = true;
        // The first value that is not a number abandons the whole table: {"EUR":0.9,"X":"n/a"}
        // leaves rates empty rather than holding EUR alone.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::optional<float> rate = JsonMap::toFloat32(it.value());
            if (!rate) {
                allNumbers = false;
                break;
            }
            table.insert(it.key(), *rate);
        }
        if (allNumbers)
            model.rates = std::move(table);
    }
    return model;
}

// Only text that is not a JSON object gives nothing; a wrong member inside the object never does.
std::optional<ExchangeRateModel> ExchangeRateModel::fromJsonText(const QByteArray &text) {
    const std::optional<JsonMap> json = JsonMap::parseObject(text);
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}
