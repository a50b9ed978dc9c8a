#pragma once

#include "platform/Cancellable.h"
#include "platform/SettingsKey.h"
#include "settings_panes/PaneSources.h"
#include "settings_panes/SettingsPane.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class LinkLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class RefreshCoalescer;
class SettingsContainer;

// The General pane's content: five sections of controls bound straight to the settings keys.
class GeneralView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double contentWidth = 450;
    static constexpr int frameWidth = 500;
    static inline const QList<qint64> updateIntervals = {5, 10, 15, 30, 60, 120, 240, 300, 600};
    static inline const QString ratesAttribution = QStringLiteral("Rates by Exchange Rate API");
    static inline const QString ratesAttributionAddress =
        QStringLiteral("https://www.exchangerate-api.com");

    explicit GeneralView(PaneSources sources, QWidget *parent = nullptr);

    // The shortest text that reads back as the same 32-bit float: "1.0", "0.92", "2.51e-05".
    static QString rateText(float rate);
    // The currency codes of a rates table, in plain character order.
    static QStringList sortedCodes(const QMap<QString, float> &rates);
    // The text beside the currency picker; empty when the table has no rate for the code.
    static QString currencyText(const QMap<QString, float> &rates, const QString &code,
                                const QUrl &ratesAddress);

    SettingsContainer *container() const { return m_container; }
    QComboBox *currencyPicker() const { return m_currencyPicker; }
    QLabel *currencyLabel() const { return m_currencyLabel; }
    QWidget *currencyRow() const { return m_currencyRow; }
    LinkLabel *ratesLink() const { return m_ratesLink; }
    QComboBox *updatePicker() const { return m_updatePicker; }

    // Draws the parts that are read rather than bound (the rates table); runs once per turn of the
    // event loop after any of the pane's keys changes, and at each showing.
    void redraw();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *section();
    QCheckBox *toggle(QWidget *section, const QString &label, const SettingsKey<bool> &key);

    PaneSources m_sources;
    SettingsContainer *m_container;
    RefreshCoalescer *m_refresh;
    QWidget *m_currencyRow = nullptr;
    QComboBox *m_currencyPicker = nullptr;
    QLabel *m_currencyLabel = nullptr;
    LinkLabel *m_ratesLink = nullptr;
    QComboBox *m_updatePicker = nullptr;
    QStringList m_codes;
    Cancellable m_keys;
};

// The General pane: "general", "General", the "gearshape.circle" icon and a new GeneralView.
SettingsPane makeGeneralPane(const PaneSources &sources);
