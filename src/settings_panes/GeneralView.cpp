/*
 * Builds the General settings pane as five stacked sections in a SettingsContainer. Check boxes
 * and pickers bound to settings keys hold most of the state; the currency row and its label are
 * filled from the rates source rather than bound. The constructor adds the sections in their
 * on-screen order, subscribes to the pane's keys and draws once. After that, redraw runs through
 * the RefreshCoalescer whenever a key changes, and directly at each showing. The static helpers
 * turn a rates table into the picker's codes and the label's text.
 */
#include "settings_panes/GeneralView.h"

#include "platform/UrlOpener.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "settings/SettingsKeys.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/PaneIdentifier.h"
#include "settings_panes/SettingsBinding.h"
#include "settings_panes/SettingsContainer.h"
#include "views/FocusFrame.h"
#include "views/RefreshCoalescer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

GeneralView::GeneralView(PaneSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_container(new SettingsContainer(contentWidth, this))
    , m_refresh(new RefreshCoalescer([this] { redraw(); }, this)) {
    // The form framed to 500 points, centred.
    setFixedWidth(frameWidth);
    // Zero side margins and a strut of the frame width hold the 500-point frame, with the
    // 450-point container centred in it.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 20, 0, 20);
    frame->addStrut(frameWidth);
    frame->addWidget(m_container, 0, Qt::AlignHCenter | Qt::AlignTop);

    QWidget *launch = section();
    toggle(launch, tr("Launch at login"), SettingsKeys::launchWhenLogin());
    launch->layout()->addWidget(
        SettingsContainer::description(tr("Start the app when you login your system"), launch));
    launch->layout()->addWidget(SettingsContainer::divider(launch));
    m_container->addSection(tr("Launch:"), launch);

    QWidget *preference = section();
    toggle(preference, tr("Show currency symbol prefix"), SettingsKeys::showDollarPrefix());
    toggle(preference, tr("Show ticker prefix"), SettingsKeys::showSymbolPrefix());
    toggle(preference, tr("Show percentage suffix"), SettingsKeys::showPercentageSuffix());
    toggle(preference, tr("Show 7 days sparkline"), SettingsKeys::showSparkline());
    preference->layout()->addWidget(SettingsContainer::description(tr("Working mode"), preference));
    preference->layout()->addWidget(SettingsContainer::divider(preference));
    m_container->addSection(tr("Preference:"), preference);

    QWidget *currency = section();
    m_currencyRow = new QWidget(currency);
    auto *currencyLayout = new QHBoxLayout(m_currencyRow);
    currencyLayout->setContentsMargins(0, 0, 0, 0);
    m_currencyPicker = new QComboBox(m_currencyRow);
    m_currencyPicker->setFixedWidth(110);
    // The picker has no items yet, so this first selection finds nothing; redraw fills the codes
    // and selects the stored one.
    SettingsBinding::bind(SettingsKeys::fiatCurrency(), m_currencyPicker);
    m_currencyLabel = new QLabel(m_currencyRow);
    // The code comes from the settings files, which another machine may have written.
    m_currencyLabel->setTextFormat(Qt::PlainText);
    m_currencyLabel->setWordWrap(true);
    currencyLayout->addWidget(m_currencyPicker, 0, Qt::AlignVCenter);
    currencyLayout->addWidget(m_currencyLabel, 1, Qt::AlignVCenter);
    currency->layout()->addWidget(m_currencyRow);
    m_ratesLink = new LinkLabel(ratesAttribution, currency);
    SettingsContainer::applyDescriptionStyle(m_ratesLink);
    m_ratesLink->setForegroundRole(QPalette::WindowText);
    connect(m_ratesLink, &LinkLabel::clicked, this, [this] {
        // With no opener set, a click on the attribution does nothing.
        if (m_sources.urlOpener)
            m_sources.urlOpener->open(QUrl(ratesAttributionAddress));
    });
    currency->layout()->addWidget(m_ratesLink);
    currency->layout()->addWidget(SettingsContainer::divider(currency));
    m_container->addSection(QStringLiteral("Currency:"), currency);

    QWidget *update = section();
    auto *updateRow = new QWidget(update);
    auto *updateLayout = new QHBoxLayout(updateRow);
    updateLayout->setContentsMargins(0, 0, 0, 0);
    m_updatePicker = new QComboBox(updateRow);
    m_updatePicker->setFixedWidth(110);
    // Each item shows the number of seconds and carries it as a qint64. The binding then writes
    // that value, and a stored value that is not in the list leaves no item selected.
    for (const qint64 seconds : updateIntervals)
        m_updatePicker->addItem(QString::number(seconds), QVariant::fromValue(seconds));
    SettingsBinding::bind(SettingsKeys::updateFrequency(), m_updatePicker);
    updateLayout->addWidget(m_updatePicker, 0, Qt::AlignVCenter);
    updateLayout->addWidget(new QLabel(tr("Seconds"), updateRow), 1, Qt::AlignVCenter);
    update->layout()->addWidget(updateRow);
    update->layout()->addWidget(SettingsContainer::divider(update));
    m_container->addSection(QStringLiteral("Update Every:"), update);

    QWidget *shortcuts = section();
    // An empty factory shows no recorder, but the description and divider below are still added.
    if (m_sources.makeShortcutRecorder) {
        QWidget *recorder = m_sources.makeShortcutRecorder(ShortcutName::togglePopover, shortcuts);
        // The purpose is set only when the factory's widget is a ShortcutRecorder. Any other
        // widget is added as it is.
        if (auto *shortcut = qobject_cast<ShortcutRecorder *>(recorder))
            shortcut->setPurpose(tr("open or close the popup"));
        shortcuts->layout()->addWidget(recorder);
    }
    shortcuts->layout()->addWidget(
        SettingsContainer::description(tr("Shortcut for open dropdown window"), shortcuts));
    shortcuts->layout()->addWidget(SettingsContainer::divider(shortcuts));
    m_container->addSection(tr("Shortcuts:"), shortcuts);

    // A change to any of these seven keys schedules a redraw through the coalescer.
    m_keys = AnySettingsKey::subscribeAll(
        {&SettingsKeys::showDollarPrefix(), &SettingsKeys::showSymbolPrefix(),
         &SettingsKeys::showSparkline(), &SettingsKeys::showPercentageSuffix(),
         &SettingsKeys::launchWhenLogin(), &SettingsKeys::fiatCurrency(),
         &SettingsKeys::updateFrequency()},
        [this] { m_refresh->schedule(); });
    // Draws the rates part once now, since no key change has happened yet to trigger it.
    redraw();
}

QWidget *GeneralView::section() {
    // Parented to the view at first; addSection moves it into the container.
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return content;
}

QCheckBox *GeneralView::toggle(QWidget *section, const QString &label,
                               const SettingsKey<bool> &key) {
    auto *box = new QCheckBox(label, section);
    // Each toggle gets the focus frame and a two-way binding to its key.
    FocusFrame::install(box);
    SettingsBinding::bind(key, box);
    section->layout()->addWidget(box);
    return box;
}

void GeneralView::showEvent(QShowEvent *event) {
    // The rates table is not subscribed to, so a newer table only appears through this redraw at
    // showing or after a key change.
    redraw();
    QWidget::showEvent(event);
}

void GeneralView::redraw() {
    const std::optional<ExchangeRateModel> rates =
        m_sources.rates ? m_sources.rates() : std::optional<ExchangeRateModel>();
    // With no rates source, or none returned, the currency row and attribution are hidden and the
    // last codes stay in the picker.
    m_currencyRow->setVisible(rates.has_value());
    m_ratesLink->setVisible(rates.has_value());
    if (!rates)
        return;
    const QStringList codes = sortedCodes(rates->rates);
    // The picker is refilled only when the sorted codes differ. Clearing and refilling emits no
    // activated signal, so the binding writes nothing back.
    if (codes != m_codes) {
        m_codes = codes;
        m_currencyPicker->clear();
        for (const QString &code : codes)
            m_currencyPicker->addItem(code, code);
    }
    // The stored code is read from the key and reselected, because a refill may have cleared the
    // selection.
    const QString code = SettingsKeys::fiatCurrency().value();
    SettingsBinding::select(m_currencyPicker, code);
    m_currencyLabel->setText(currencyText(
        rates->rates, code, m_sources.ratesAddress ? m_sources.ratesAddress() : QUrl()));
}

QString GeneralView::rateText(float rate) {
    std::array<char, 64> buffer{};
    const float magnitude = std::fabs(rate);
    // Scientific form is chosen only for finite, non-zero values outside these bounds. For
    // example, 2.51e-05 has a magnitude below 0.0001, so it prints in scientific form.
    const bool exponent =
        std::isfinite(rate) && rate != 0 && (magnitude < 0.0001F || magnitude > 16777216.0F);
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate,
                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    // Without a precision, to_chars gives the shortest round-trip text. If it fails,
    // QString::number on the widened value is used instead.
    if (error != std::errc())
        return QString::number(double(rate));
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // Fixed output of 1 is "1", so this makes "1.0" and 0 becomes "0.0". "inf" and "nan" are left
    // as they are.
    if (!exponent && std::isfinite(rate) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QStringList GeneralView::sortedCodes(const QMap<QString, float> &rates) {
    QStringList codes = rates.keys();
    // QString's ordering compares UTF-16 code units, so "EUR" sorts before "USD".
    std::sort(codes.begin(), codes.end());
    return codes;
}

QString GeneralView::currencyText(const QMap<QString, float> &rates, const QString &code,
                                  const QUrl &ratesAddress) {
    // An empty table names the address the client requested; an empty URL prints nothing there.
    if (rates.isEmpty())
        return tr("Unable to connect %1 to get currency rate data.😷").arg(ratesAddress.toString());
    const auto it = rates.constFind(code);
    if (it == rates.cend())
        return {};
    // With EUR at 0.92 this gives "1 USD = 0.92 EUR".
    return tr("1 USD = %1 %2").arg(rateText(it.value()), code);
}

SettingsPane makeGeneralPane(const PaneSources &sources) {
    // The lambda captures sources by reference. SettingsPane calls it inside its constructor and
    // GeneralView copies the sources, so the reference is not kept.
    return {PaneIdentifier::general(), GeneralView::tr("General"),
            QStringLiteral("gearshape.circle"),
            [&sources] { return std::make_unique<GeneralView>(sources); }};
}
