#pragma once

#include "platform/desktop/ShortcutBackend.h"

#include <QList>

// Records the combinations grabbed; a test presses one by calling release(). It stands for a
// session without grabs when available is false, and for one that refuses them when refuse is true
// (or refuses only the combinations in refused, as when another program holds them).
class FakeShortcutBackend final : public ShortcutBackend {
public:
    bool available = true;
    bool refuse = false;
    QList<QKeyCombination> refused;
    QList<QKeyCombination> grabbed;

    bool isAvailable() const override { return available; }
    bool grabKey(QKeyCombination key, bool grab) override {
        if (!grab)
            return grabbed.removeOne(key);
        if (refuse || refused.contains(key))
            return false;
        grabbed.append(key);
        return true;
    }
    void release(QKeyCombination key) { Q_EMIT released(key); }
};
