#pragma once

#include "platform/desktop/CarbonKeys.h"
#include "platform/desktop/ShortcutBackend.h"

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DefaultsStore;

// The global shortcut service: each shortcut name has at most one recorded combination, kept in
// the store as JSON text with "carbonKeyCode" and "carbonModifiers"; a key-up action registered
// for a name runs when its combination is released anywhere in the session. Recorded shortcuts
// are grabbed again when their stored value changes.
class GlobalShortcuts final : public QObject {
    Q_OBJECT

public:
    GlobalShortcuts(DefaultsStore *store, std::unique_ptr<ShortcutBackend> backend,
                    QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // The store key of a shortcut name.
    static QString storageKey(const QString &name);
    // The stored form, read and written.
    static std::optional<CarbonKeys::Combination> parse(const QVariant &stored);
    static QString serialize(const CarbonKeys::Combination &combination);

    std::optional<CarbonKeys::Combination> shortcut(const QString &name) const;
    void setShortcut(const QString &name, const std::optional<CarbonKeys::Combination> &value);
    // Stores a combination and grabs it at once; when the desktop refuses the grab, the previous
    // stored value is put back and the answer is false.
    bool record(const QString &name, const CarbonKeys::Combination &value);

    DefaultsStore *store() const { return m_store; }

    void onKeyUp(const QString &name, std::function<void()> action);

    // While suspended (as often as suspend() was called, until as many resume() calls), no
    // combination is grabbed and no action runs: a shortcut recorder gets every key.
    void suspend();
    void resume();
    bool isSuspended() const { return m_suspensions > 0; }

    bool isAvailable() const { return m_backend->isAvailable(); }
    ShortcutBackend *backend() const { return m_backend.get(); }

private:
    struct Binding {
        std::function<void()> action;
        std::optional<QKeyCombination> grabbed;
    };

    void regrab(const QString &name);
    void ungrab(Binding &binding);
    void onReleased(QKeyCombination key);

    DefaultsStore *m_store;
    std::unique_ptr<ShortcutBackend> m_backend;
    QHash<QString, Binding> m_bindings;
    bool m_reportedUnavailable = false;
    int m_suspensions = 0;
};
