#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A small one-coloured PNG that the fake services serve as a logo.
inline QByteArray tinyPng(const QColor &color = QColor(247, 147, 26), int width = 8,
                          int height = 8) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
