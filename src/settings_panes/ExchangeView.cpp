/*
 * Lets the user pick a preferred exchange from a combo box whose first entry means none, and
 * records a shortcut for opening it. The choice lives in m_preferedExchange: read from the ticker
 * settings at construction, written back on each pick and on the first show. redraw rebuilds the
 * combo box and m_listed from the exchanges source, selects the held choice and shows its address
 * as a link that opens the exchange.
 */
#include "settings_panes/ExchangeView.h"

#include "platform/desktop/ShortcutRecorder.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/PaneIdentifier.h"
#include "settings_panes/SettingsContainer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

ExchangeView::ExchangeView(PaneSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_container(new SettingsContainer(contentWidth, this)) {
    // The settings are read only here; afterwards the view's own copy is the one writeBack sends
    // out.
    if (m_sources.tickerSettings)
        m_preferedExchange = m_sources.tickerSettings->preferredExchange();

    // No frame of its own, but the side margins of the other panes: the form's titles do not
    // touch the window's edges.
    auto *frame = new QHBoxLayout(this);
    frame->setContentsMargins(sideMargin, 20, sideMargin, 20);
    frame->addWidget(m_container, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto *preferred = new QWidget(this);
    auto *preferredLayout = new QVBoxLayout(preferred);
    preferredLayout->setContentsMargins(0, 0, 0, 0);
    preferredLayout->setSpacing(6);
    m_picker = new QComboBox(preferred);
    m_picker->setFixedWidth(300);
    // activated fires only for the user's picks, not for the setCurrentIndex calls in redraw, so
    // redrawing never feeds back into choose.
    connect(m_picker, &QComboBox::activated, this, &ExchangeView::choose);
    preferredLayout->addWidget(m_picker);
    m_link = new LinkLabel(QString(), preferred);
    m_link->setContentsMargins(0, 0, 0, 1);
    connect(m_link, &LinkLabel::clicked, this, [this] {
        if (m_preferedExchange && m_sources.urlOpener)
            m_preferedExchange->open(m_sources.urlOpener);
    });
    preferredLayout->addWidget(m_link);
    preferredLayout->addWidget(
        SettingsContainer::description(tr("Choose your favorite trading exchange"), preferred));
    m_container->addSection(QStringLiteral("Exchange Preferred"), preferred);

    auto *shortcuts = new QWidget(this);
    auto *shortcutsLayout = new QVBoxLayout(shortcuts);
    shortcutsLayout->setContentsMargins(0, 0, 0, 0);
    shortcutsLayout->setSpacing(6);
    if (m_sources.makeShortcutRecorder) {
        QWidget *recorder = m_sources.makeShortcutRecorder(ShortcutName::jumpTrade, shortcuts);
        if (auto *shortcut = qobject_cast<ShortcutRecorder *>(recorder))
            shortcut->setPurpose(tr("open your preferred exchange's website"));
        shortcutsLayout->addWidget(recorder);
    }
    shortcutsLayout->addWidget(SettingsContainer::description(
        tr("then Open your preferred exchange website in browser"), shortcuts));
    m_container->addSection(tr("Shortcuts:"), shortcuts);

    redraw();
}

void ExchangeView::showEvent(QShowEvent *event) {
    // std::exchange returns the old flag, so only the first show writes back the value read at
    // construction; later shows just redraw.
    if (!std::exchange(m_shown, true))
        writeBack();
    redraw();
    QWidget::showEvent(event);
}

void ExchangeView::choose(int index) {
    if (index <= 0)
        m_preferedExchange.reset();
    else if (index - 1 < m_listed.size())
        m_preferedExchange = m_listed.at(index - 1);
    else
        return;
    writeBack();
    redraw();
}

void ExchangeView::writeBack() {
    if (m_sources.tickerSettings)
        m_sources.tickerSettings->setPreferredExchange(m_preferedExchange);
}

void ExchangeView::redraw() {
    // Fetched again on every redraw so the indexes choose receives match the entries added below.
    m_listed = m_sources.exchanges ? m_sources.exchanges() : QList<Exchange>();
    m_picker->clear();
    m_picker->addItem(tr("I don't trade.."));
    // Starting at -1 leaves the picker without a selection when the held exchange is not in the
    // list; the selected < 0 test keeps the first of equal entries.
    int selected = m_preferedExchange ? -1 : 0;
    for (qsizetype i = 0; i < m_listed.size(); ++i) {
        const Exchange &exchange = m_listed.at(i);
        // An exchange without a name is listed by its id.
        m_picker->addItem(exchange.name.value_or(exchange.id.value_or(QString())));
        if (m_preferedExchange && exchange == *m_preferedExchange && selected < 0)
            selected = int(i) + 1;
    }
    m_picker->setCurrentIndex(selected);
    const std::optional<QString> url = m_preferedExchange ? m_preferedExchange->url : std::nullopt;
    m_link->setText(url.value_or(QString()));
    // Hidden when no exchange is held or the held one has no address.
    m_link->setVisible(url.has_value());
}

SettingsPane makeExchangePane(const PaneSources &sources) {
    // Like the About pane's factory, this one keeps a reference to sources, which must outlive
    // every call.
    return {PaneIdentifier::exchange(), ExchangeView::tr("Exchange"),
            QStringLiteral("house.circle"),
            [&sources] { return std::make_unique<ExchangeView>(sources); }};
}
