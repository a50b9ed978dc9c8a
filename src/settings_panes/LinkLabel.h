#pragma once

#include <QColor>
#include <QLabel>

// A text shown as a blue link that reports a click with the left button, or Enter or Space while
// it has the focus (it is in the Tab order).
class LinkLabel final : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // The blue of links in the settings panes.
    static QColor linkColor() { return {0x00, 0x7A, 0xFF}; }

Q_SIGNALS:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
