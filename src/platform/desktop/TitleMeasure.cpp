/*
 * Caches a single measurement. Each call reads the current font from the font function and returns
 * the stored width when text and font both equal the previous call's. Otherwise it measures again
 * and replaces the cache.
 */
#include "platform/desktop/TitleMeasure.h"

#include "platform/desktop/TextMeasure.h"

#include <utility>

TitleMeasure::TitleMeasure(Measure measure, Font font)
    : m_measure(std::move(measure))
    , m_font(std::move(font)) {}

double TitleMeasure::operator()(const QString &text) {
    // The font is fetched on every call, so a changed application font misses the cache even when
    // the text is the same.
    const QFont font = m_font();
    if (m_last && m_last->text == text && m_last->font == font)
        return m_last->width;
    const double width = m_measure(text, font);
    m_last = Measured{text, font, width};
    return width;
}

TitleMeasure::Measure TitleMeasure::defaultMeasure() {
    return
        [](const QString &text, const QFont &font) { return TextMeasure::titleWidth(text, font); };
}

TitleMeasure::Font TitleMeasure::defaultFont() {
    return &TextMeasure::titleFont;
}
