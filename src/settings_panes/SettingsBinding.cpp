#include "settings_panes/SettingsBinding.h"

#include <QCheckBox>

namespace SettingsBinding {

void bind(const SettingsKey<bool> &key, QCheckBox *box) {
    const SettingsKey<bool> *k = &key;
    box->setChecked(key.value());
    // Clicks only: a change shown because the key changed writes nothing back.
    QObject::connect(box, &QCheckBox::clicked, box, [k](bool checked) { k->setValue(checked); });
    QObject::connect(key.store(), &DefaultsStore::changed, box, [k, box](const QString &name) {
        if (name == k->name())
            box->setChecked(k->value());
    });
}

void select(QComboBox *box, const QVariant &value) {
    box->setCurrentIndex(box->findData(value));
}

} // namespace SettingsBinding
