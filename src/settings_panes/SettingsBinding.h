#pragma once

#include "platform/SettingsKey.h"

#include <QComboBox>
#include <QVariant>

class QCheckBox;

// One-line bindings of controls to settings keys: the control shows the key's value, writes the
// key when the user changes it and follows every later write of the key. The key must outlive
// the control.
namespace SettingsBinding {

void bind(const SettingsKey<bool> &key, QCheckBox *box);

// Selects the item whose data equals the value; none when no item does (the value is not added).
void select(QComboBox *box, const QVariant &value);

// A picker over the items' data, each item standing for the value it holds.
template<typename T>
void bind(const SettingsKey<T> &key, QComboBox *box) {
    const SettingsKey<T> *k = &key;
    select(box, QVariant::fromValue(key.value()));
    QObject::connect(box, &QComboBox::activated, box, [k, box](int index) {
        const QVariant data = box->itemData(index);
        if (data.canConvert<T>())
            k->setValue(data.value<T>());
    });
    QObject::connect(key.store(), &DefaultsStore::changed, box, [k, box](const QString &name) {
        if (name == k->name())
            select(box, QVariant::fromValue(k->value()));
    });
}

} // namespace SettingsBinding
