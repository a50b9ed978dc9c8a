#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>

// The popup that hangs under the status item: a frameless window that stays on top, shown
// relative to the item's button and kept on the screen, its frame drawn inside the content size.
// It is an ordinary top-level window, not a popup-type one, since screen readers are not shown
// popup-type windows. A transient popup holds the pointer and the keyboard while shown, so that
// every press outside it reaches the program (on the panel, the desktop or another program's
// window, which do not move the focus) and closes it; it also closes when another window of the
// program takes the activation. The grab is taken again until it succeeds: a panel's closing menu
// or one of the program's own menus may hold it for a moment.
class PopoverWindow final : public QWidget {
    Q_OBJECT

public:
    enum class Behavior { ApplicationDefined, Transient };
    // Where the popup opens against the bounds it is shown at.
    enum class Edge { Below, Above };

    // How long the grab is asked for again every retryInterval before the popup waits for the
    // pointer to enter it.
    static constexpr int grabRetryInterval = 50;
    static constexpr int grabRetryPeriod = 2000;

    explicit PopoverWindow(QWidget *parent = nullptr);
    ~PopoverWindow() override;

    void setContentSize(const QSize &size);
    QSize contentSize() const { return m_contentSize; }
    // Changed while hidden: the window's type follows the behaviour.
    void setBehavior(Behavior behavior) { m_behavior = behavior; }
    Behavior behavior() const { return m_behavior; }

    // Takes ownership of the content.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Shows the popup against the bounds (screen coordinates); when it is shown already it only
    // moves there.
    void show(const QRect &bounds, Edge preferredEdge);
    // Shows the popup beside the pointer, on the side away from the screen edge nearest to it.
    void showNearPointer(const QPoint &pointer);
    void performClose();
    bool isShown() const { return isVisible(); }

    // Where the popup goes for the bounds, kept inside the screen's available area.
    static QRect placement(const QRect &bounds, const QSize &size, const QRect &available,
                           Edge preferredEdge);
    // Where the popup goes beside a pointer on a screen: away from the screen's nearest edge
    // (above a pointer near the bottom, to the left of one near the right edge), kept inside the
    // available area.
    static QRect placementNearPointer(const QPoint &pointer, const QSize &size, const QRect &screen,
                                      const QRect &available);

    // Whether the popup holds the pointer and the keyboard.
    bool holdsInput() const { return m_holdsInput; }
    // Whether it still asks for them every retry interval (otherwise it waits for the pointer).
    bool isRetryingGrab() const { return m_grabRetry.isActive(); }

Q_SIGNALS:
    // After each show(), with the bounds it was shown against (beside the pointer: the pointer).
    void anchored(const QRect &bounds);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showAt(const QPoint &topLeft);
    void holdInput();
    void retryGrab();
    void releaseInput();

    QSize m_contentSize{400, 600};
    Behavior m_behavior = Behavior::ApplicationDefined;
    QPointer<QWidget> m_content;
    QTimer m_grabRetry;
    QElapsedTimer m_grabRetrying;
    bool m_holdsInput = false;
};
