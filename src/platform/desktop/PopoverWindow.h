#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// The popup that hangs under the status item: a frameless window that stays on top, shown
// relative to the item's button and kept on the screen, its frame drawn inside the content size.
// A transient popup is a popup-type window: while shown it holds the pointer, so that every press
// outside it reaches the program (on the panel, the desktop or another program's window, which do
// not move the focus) and closes it; it also closes when another window of the program takes the
// activation.
class PopoverWindow final : public QWidget {
    Q_OBJECT

public:
    enum class Behavior { ApplicationDefined, Transient };
    enum class Edge { MinY, MaxY };

    explicit PopoverWindow(QWidget *parent = nullptr);
    ~PopoverWindow() override;

    void setContentSize(const QSize &size);
    QSize contentSize() const { return m_contentSize; }
    // Changed while hidden: the window's type follows the behaviour.
    void setBehavior(Behavior behavior);
    Behavior behavior() const { return m_behavior; }

    // Takes ownership of the content.
    void setContentViewController(QWidget *content);
    QWidget *contentViewController() const { return m_content; }

    // Shows the popup against the bounds (screen coordinates); when it is shown already it only
    // moves there.
    void show(const QRect &bounds, Edge preferredEdge);
    void performClose();
    bool isShown() const { return isVisible(); }

    // Where the popup goes for the bounds, kept inside the screen's available area.
    static QRect placement(const QRect &bounds, const QSize &size, const QRect &available,
                           Edge preferredEdge);

Q_SIGNALS:
    // After each show(), with the bounds it was shown against.
    void anchored(const QRect &bounds);
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QSize m_contentSize{400, 600};
    Behavior m_behavior = Behavior::ApplicationDefined;
    QPointer<QWidget> m_content;
};
