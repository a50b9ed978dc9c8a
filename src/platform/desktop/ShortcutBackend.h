#pragma once

#include <QKeyCombination>
#include <QObject>

/// A desktop's way to grab key combinations for the whole session.
class ShortcutBackend : public QObject {
    Q_OBJECT

public:
    explicit ShortcutBackend(QObject *parent = nullptr)
        : QObject(parent) {}

    /// False when this session offers no way to grab keys.
    virtual bool isAvailable() const = 0;
    /// Grabs (grab true) or releases a combination; false when the grab is refused.
    virtual bool grabKey(QKeyCombination key, bool grab) = 0;

Q_SIGNALS:
    /// A grabbed combination was pressed and its key released (key repeat left out).
    void released(QKeyCombination key);
};

// A backend for sessions without any: grabs nothing.
class NoShortcutBackend final : public ShortcutBackend {
    Q_OBJECT

public:
    using ShortcutBackend::ShortcutBackend;
    bool isAvailable() const override { return false; }
    bool grabKey(QKeyCombination, bool) override { return false; }
};
