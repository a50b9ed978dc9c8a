#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QSettings;

// A user-defaults store: typed values (bool, 64-bit integer, text, list of texts) kept in a file
// under the user's configuration folder, with a registration domain of defaults held in memory.
// The standard store and each named suite have one file and one instance each.
class DefaultsStore final : public QObject {
    Q_OBJECT

public:
    // A store on the given file. Most code uses standard() or suite().
    explicit DefaultsStore(const QString &filePath, QObject *parent = nullptr);
    ~DefaultsStore() override;

    static DefaultsStore *standard();
    static DefaultsStore *suite(const QString &name);
    // The folder that holds the store files: $XDG_CONFIG_HOME/Quillmore.
    static QString directory();

    QString filePath() const;

    // The stored value, else the registered default, else an invalid variant.
    QVariant value(const QString &key) const;
    // The stored value only.
    QVariant storedValue(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;
    QVariantMap storedValues() const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Removes every stored value and the file (a suite removed as a whole).
    void clear();

    // Defaults seen while nothing is stored; never written to the file.
    void registerDefaults(const QVariantMap &defaults);

Q_SIGNALS:
    // After every write or removal of a key, also when the value is equal to the old one.
    void changed(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
