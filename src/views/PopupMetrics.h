#pragma once

#include <QtGlobal>

// The popup's size and the metrics its rows share (favourites and search results), in
// device-independent pixels.
namespace PopupMetrics {

constexpr int contentWidth = 400;
constexpr int contentHeight = 600;

constexpr int rowHeight = 40;
constexpr int verticalPadding = 2;
constexpr int sideMargin = 12;
constexpr int spacing = 8;
// The line between two rows.
constexpr int dividerHeight = 1;
// The rounded outline around a row's logo, and the logo inside it.
constexpr int outlineSize = 40;
constexpr qreal outlineRadius = 15;
constexpr qreal outlineWidth = 1.5;
constexpr int logoSize = 28;

} // namespace PopupMetrics
