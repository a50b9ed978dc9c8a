#pragma once

#include "market/Exchange.h"
#include "settings_panes/PaneSources.h"
#include "settings_panes/SettingsPane.h"

#include <QList>
#include <QWidget>

#include <optional>

class LinkLabel;
class QComboBox;
class SettingsContainer;

// The Exchange pane's content: the preferred exchange, chosen from the exchange list or none,
// kept in the view and written to the settings object; its address as a link; the recorder of
// the shortcut that opens it.
class ExchangeView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double contentWidth = 450;
    // As the General pane's form stands in its 500-point frame.
    static constexpr int sideMargin = 25;

    explicit ExchangeView(PaneSources sources, QWidget *parent = nullptr);

    const std::optional<Exchange> &preferedExchange() const { return m_preferedExchange; }
    // Picks an item of the picker: 0 is none, then the exchanges as last drawn.
    void choose(int index);

    SettingsContainer *container() const { return m_container; }
    QComboBox *picker() const { return m_picker; }
    LinkLabel *link() const { return m_link; }

    // Draws the picker from the exchange list as it is now, and the link from the state.
    void redraw();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void writeBack();

    PaneSources m_sources;
    std::optional<Exchange> m_preferedExchange;
    QList<Exchange> m_listed;
    SettingsContainer *m_container;
    QComboBox *m_picker;
    LinkLabel *m_link;
    bool m_shown = false;
};

// The Exchange pane: "exchange", "Exchange", the "house.circle" icon and a new ExchangeView.
SettingsPane makeExchangePane(const PaneSources &sources);
