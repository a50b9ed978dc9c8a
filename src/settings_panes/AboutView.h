#pragma once

#include "settings_panes/PaneSources.h"
#include "settings_panes/SettingsPane.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The About pane's content: icon, title, the product's address with a copy button, a feedback
// button and the version line, in two columns sharing a 480-point row.
class AboutView final : public QWidget {
    Q_OBJECT

public:
    explicit AboutView(PaneSources sources, QWidget *parent = nullptr);

    // "Current version:" directly followed by "v" and the version ("1.0.0" when there is none).
    static QString versionLine(const std::optional<QString> &version);
    // The title's font: PT Serif, bold, 15 points, or a serif face when PT Serif is missing.
    static QFont titleFont();

    // Opens a link text when it parses as an address; otherwise nothing.
    void openLink(const QString &text) const;

    QLabel *titleLabel() const { return m_title; }
    QPushButton *addressButton() const { return m_address; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *feedbackButton() const { return m_feedback; }
    QLabel *versionLabel() const { return m_version; }
    QWidget *leftColumn() const { return m_left; }
    QWidget *rightColumn() const { return m_right; }

private:
    PaneSources m_sources;
    QWidget *m_left;
    QWidget *m_right;
    QLabel *m_title;
    QPushButton *m_address;
    QPushButton *m_copy;
    QPushButton *m_feedback;
    QLabel *m_version;
};

// The About pane: "about", "About", the "info.circle.fill" icon and a new AboutView.
SettingsPane makeAboutPane(const PaneSources &sources);
