#pragma once

#include <QTextEdit>

// The coin's description in the coin-detail window: read-only text that scrolls vertically, drawn
// without a frame but with a focus frame while it has the keyboard focus. Screen readers name it
// by its role and read its text through the text interface.
class DescriptionView final : public QTextEdit {
    Q_OBJECT

public:
    explicit DescriptionView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
