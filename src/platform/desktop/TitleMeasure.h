#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

// The status item's title width, measured again only when the title's text or font changed: a
// poll that leaves the prices as they were measures nothing.
class TitleMeasure final {
public:
    using Measure = std::function<double(const QString &text, const QFont &font)>;
    using Font = std::function<QFont()>;

    explicit TitleMeasure(Measure measure = defaultMeasure(), Font font = defaultFont());

    double operator()(const QString &text);

    // The title's width in the title font, as the status item shows it.
    static Measure defaultMeasure();
    static Font defaultFont();

private:
    struct Measured {
        QString text;
        QFont font;
        double width = 0;
    };
    Measure m_measure;
    Font m_font;
    std::optional<Measured> m_last;
};
