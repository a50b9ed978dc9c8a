#include "settings_panes/SettingsBinding.h"

#include <QCheckBox>

namespace SettingsBinding {

void bind(const SettingsKey<bool> &key, QCheckBox *box) {
    const SettingsKey<bool> *k = &key;
    box->setChecked(key.value());
    // Every way of changing the box writes the key (a click, the keyboard, a screen reader's
    // action); a change shown because the key changed finds the key equal and writes nothing.
    QObject::connect(box, &QCheckBox::toggled, box, [k](bool checked) {
        if (k->value() != checked)
            k->setValue(checked);
    });
    QObject::connect(key.store(), &DefaultsStore::changed, box, [k, box](const QString &name) {
        if (name == k->name())
            box->setChecked(k->value());
    });
}

void select(QComboBox *box, const QVariant &value) {
    box->setCurrentIndex(box->findData(value));
}

} // namespace SettingsBinding
