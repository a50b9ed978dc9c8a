/*
 * Keeps each shortcut name's combination as JSON text in the defaults store and keeps the
 * backend's key grabs in step with it. A name registered through onKeyUp gets a Binding with its
 * action and the combination grabbed for it. regrab changes that grab only when the stored value
 * or the suspension state asks for another, and it runs on registration, on a store change of the
 * name's key and on the last resume. Names with the same combination share one backend grab, and
 * releasing a combination runs every action bound to it.
 */
#include "platform/desktop/GlobalShortcuts.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

GlobalShortcuts::GlobalShortcuts(DefaultsStore *store, std::unique_ptr<ShortcutBackend> backend,
                                 QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_backend(std::move(backend)) {
    connect(m_backend.get(), &ShortcutBackend::released, this, &GlobalShortcuts::onReleased);
    // Only names with a binding react, and since each name has one storage key, the first match is
    // the only one.
    connect(m_store, &DefaultsStore::changed, this, [this](const QString &key) {
        for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
            if (storageKey(it.key()) == key) {
                regrab(it.key());
                return;
            }
        }
    });
}

GlobalShortcuts::~GlobalShortcuts() {
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.grabbed)
            m_backend->grabKey(*binding.grabbed, false);
    }
}

QString GlobalShortcuts::storageKey(const QString &name) {
    return QStringLiteral("shortcut_") + name;
}

// Accepts text or bytes holding a JSON object: e.g. {"carbonKeyCode":49,"carbonModifiers":256}
// gives {49, 256}, while any other type, invalid JSON or a missing key gives nothing.
std::optional<CarbonKeys::Combination> GlobalShortcuts::parse(const QVariant &stored) {
    QByteArray text;
    if (stored.typeId() == QMetaType::QString)
        text = stored.toString().toUtf8();
    else if (stored.typeId() == QMetaType::QByteArray)
        text = stored.toByteArray();
    else
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue code = doc.object().value(QLatin1String("carbonKeyCode"));
    const QJsonValue modifiers = doc.object().value(QLatin1String("carbonModifiers"));
    // A missing key is not a double and fails here; 49.5, -1 and anything above 0xFFFFFF are
    // refused too, so the int casts below cannot overflow.
    const auto isInteger = [](const QJsonValue &v) {
        return v.isDouble() && v.toDouble() == double(v.toInteger()) && v.toInteger() >= 0 &&
               v.toInteger() <= 0xFFFFFF;
    };
    if (!isInteger(code) || !isInteger(modifiers))
        return std::nullopt;
    return CarbonKeys::Combination{int(code.toInteger()), int(modifiers.toInteger())};
}

QString GlobalShortcuts::serialize(const CarbonKeys::Combination &combination) {
    const QJsonObject object{{QStringLiteral("carbonKeyCode"), combination.keyCode},
                             {QStringLiteral("carbonModifiers"), combination.modifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<CarbonKeys::Combination> GlobalShortcuts::shortcut(const QString &name) const {
    return parse(m_store->storedValue(storageKey(name)));
}

void GlobalShortcuts::setShortcut(const QString &name,
                                  const std::optional<CarbonKeys::Combination> &value) {
    if (value)
        m_store->setValue(storageKey(name), serialize(*value));
    else
        m_store->remove(storageKey(name));
}

bool GlobalShortcuts::record(const QString &name, const CarbonKeys::Combination &value) {
    const QString key = storageKey(name);
    // Read before overwriting, so a refused grab can put back exactly what was stored, or remove
    // the key if nothing was.
    const QVariant previous = m_store->storedValue(key);
    setShortcut(name, value);
    const auto binding = m_bindings.constFind(name);
    // Without an action or a way to grab, nothing is grabbed and nothing can be refused.
    if (binding == m_bindings.cend() || !m_backend->isAvailable() ||
        binding->grabbed == CarbonKeys::toQt(value))
        return true;
    // The grab does not hold the new combination, so the store gets its previous value back.
    if (previous.isValid())
        m_store->setValue(key, previous);
    else
        m_store->remove(key);
    return false;
}

void GlobalShortcuts::onKeyUp(const QString &name, std::function<void()> action) {
    // operator[] creates the binding on first registration; a later call replaces the action and
    // keeps the grab.
    m_bindings[name].action = std::move(action);
    regrab(name);
}

void GlobalShortcuts::suspend() {
    // Only the first of nested calls releases grabs: e.g. suspend, suspend, resume leaves the
    // count at 1 and nothing grabbed.
    if (m_suspensions++ > 0)
        return;
    for (Binding &binding : m_bindings)
        ungrab(binding);
}

void GlobalShortcuts::resume() {
    // The zero check keeps an unmatched resume from driving the count below zero; only the call
    // that brings it to 0 grabs again.
    if (m_suspensions == 0 || --m_suspensions > 0)
        return;
    const QStringList names = m_bindings.keys();
    for (const QString &name : names)
        regrab(name);
}

void GlobalShortcuts::ungrab(Binding &binding) {
    if (!binding.grabbed)
        return;
    // Another name may share the combination: keep the grab while one still uses it.
    const QKeyCombination old = *binding.grabbed;
    binding.grabbed.reset();
    const bool stillUsed = std::any_of(m_bindings.cbegin(), m_bindings.cend(),
                                       [&](const Binding &other) { return other.grabbed == old; });
    if (!stillUsed)
        m_backend->grabKey(old, false);
}

void GlobalShortcuts::regrab(const QString &name) {
    Binding &binding = m_bindings[name];
    const std::optional<CarbonKeys::Combination> stored = shortcut(name);
    const std::optional<QKeyCombination> wanted =
        stored && !isSuspended() ? CarbonKeys::toQt(*stored) : std::optional<QKeyCombination>();
    if (wanted == binding.grabbed)
        return;
    ungrab(binding);
    if (!wanted)
        return;
    if (!m_backend->isAvailable()) {
        if (!std::exchange(m_reportedUnavailable, true))
            Log::plain(QStringLiteral("Global shortcuts are not available in this session"));
        return;
    }
    const bool shared = std::any_of(m_bindings.cbegin(), m_bindings.cend(),
                                    [&](const Binding &other) { return other.grabbed == wanted; });
    // A combination already grabbed for another name is reused without asking the backend again; a
    // refused grab leaves the binding with no grab.
    if (shared || m_backend->grabKey(*wanted, true))
        binding.grabbed = wanted;
    else
        Log::plain(QStringLiteral("Could not grab the shortcut for ") + name);
}

void GlobalShortcuts::onReleased(QKeyCombination key) {
    if (isSuspended())
        return;
    // Actions may change the bindings: collect first.
    std::vector<std::function<void()>> actions;
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.grabbed == key && binding.action)
            actions.push_back(binding.action);
    }
    for (const auto &action : actions)
        action();
}
