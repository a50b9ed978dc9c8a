#pragma once

#include "platform/Clock.h"

#include <QFont>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The program's item in the desktop's panel, as the application sees it: a button with an
// optional image, a title, a font and an action, and the item's length. This base keeps the state;
// SystemStatusItem shows it in a real panel.
class StatusItem : public QObject {
    Q_OBJECT

public:
    // The length of an item that is as wide as it is high.
    static constexpr double squareLength = -2;

    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    virtual bool hasButton() const { return true; }

    double length() const { return m_length; }
    void setLength(double length);

    const std::optional<QIcon> &image() const { return m_image; }
    void setImage(const std::optional<QIcon> &image);

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);

    // What a screen reader says for the item; empty: the title itself.
    const QString &accessibleDescription() const { return m_accessibleDescription; }
    void setAccessibleDescription(const QString &description);

    const QFont &font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }

    // What a click on the button runs; nothing until one is set.
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // A click on the button, with the button's bounds on the screen as the panel reports them
    // (a null rect when it does not).
    void click(const QRect &bounds);

    // The button's bounds on the screen, which the popup anchors to: where the panel last
    // reported a click; none while it never did. The panel may move the item, so a click position
    // is forgotten after a few seconds and when the screens' work area changes.
    std::optional<QRect> buttonBounds() const;
    static constexpr std::chrono::seconds boundsLifetime{5};
    // The time source of the bounds' age (the system's by default).
    void setClock(const Clock *clock) { m_clock = clock; }

protected:
    // Shows the state; called after each change.
    virtual void update() {}
    // The item may be elsewhere now (it was registered with the panel again).
    void forgetBounds() { m_bounds.reset(); }

private:
    double m_length = squareLength;
    std::optional<QIcon> m_image;
    QString m_title;
    QString m_accessibleDescription;
    QFont m_font;
    std::function<void()> m_action;
    std::optional<QRect> m_bounds;
    Clock::TimePoint m_boundsTime;
    const Clock *m_clock = Clock::system();
};
