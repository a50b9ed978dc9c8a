/*
 * Builds the About pane as one row: a left column with icon, title, address button and copy
 * button, a sunken divider, and a right column with the feedback button and version line between
 * stretches. The address and feedback buttons both go through openLink, which opens only a
 * strictly parsed URL with a scheme and only when the sources provide an opener. The copy button
 * calls the share-link callback from the sources when one is set. makeAboutPane wraps the view's
 * construction in a factory.
 */
#include "settings_panes/AboutView.h"

#include "platform/UrlOpener.h"
#include "platform/desktop/NamedImages.h"
#include "settings_panes/LinkLabel.h"
#include "settings_panes/PaneIdentifier.h"
#include "settings_panes/SettingsContainer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A button drawn as its label only.
QPushButton *plainButton(const QString &text, QWidget *parent) {
    // Flat plus a style sheet with no border and no padding makes the button draw as bare text;
    // the address button later appends to this sheet rather than replacing it, so the rule
    // survives.
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; }"));
    return button;
}

} // namespace

AboutView::AboutView(PaneSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_left(new QWidget(this))
    , m_right(new QWidget(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(30, 30, 30, 30);
    // 540 wide: the 480 row plus the 30 margin on each side set just above, so a change to one
    // needs the other.
    setFixedWidth(480 + 2 * 30);

    auto *left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(m_left);
    icon->setFixedSize(80, 80);
    icon->setAlignment(Qt::AlignCenter);
    // Without the named image the label stays empty but keeps its 80 by 80 size, so the column
    // does not shift.
    if (const std::optional<QIcon> image = NamedImages::image(QStringLiteral("icon")))
        icon->setPixmap(image->pixmap(QSize(80, 80)));
    left->addWidget(icon, 0, Qt::AlignHCenter);
    // The title names this product alone: no other platform's name.
    m_title = new QLabel(tr("Quillmore"), m_left);
    m_title->setFont(titleFont());
    m_title->setContentsMargins(0, 20, 0, 0);
    left->addWidget(m_title, 0, Qt::AlignHCenter);
    auto *links = new QHBoxLayout();
    links->setContentsMargins(0, 10, 0, 0);
    m_address = plainButton(m_sources.productAddress, m_left);
    // The palette covers styles that read ButtonText; the appended colour rule is needed too,
    // because a widget under a style sheet takes its text colour from the sheet.
    QPalette palette = m_address->palette();
    palette.setColor(QPalette::ButtonText, LinkLabel::linkColor());
    m_address->setPalette(palette);
    m_address->setStyleSheet(
        m_address->styleSheet() +
        QStringLiteral("QPushButton { color: %1; }").arg(LinkLabel::linkColor().name()));
    connect(m_address, &QPushButton::clicked, this, [this] { openLink(m_sources.productAddress); });
    m_copy = plainButton(QStringLiteral("📋"), m_left);
    // Read by what it does, not as its glyph.
    m_copy->setAccessibleName(tr("Copy link"));
    m_copy->setToolTip(tr("Copy link"));
    // The callback is optional; checking it first keeps an empty std::function from throwing when
    // the button is clicked.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_sources.copyShareLink)
            m_sources.copyShareLink();
    });
    links->addWidget(m_address);
    links->addWidget(m_copy);
    left->addLayout(links);
    left->setAlignment(links, Qt::AlignHCenter);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->addStretch();
    m_feedback = new QPushButton(tr("Give us Feedback"), m_right);
    connect(m_feedback, &QPushButton::clicked, this,
            [this] { openLink(QStringLiteral("mailto:") + m_sources.feedbackAddress); });
    right->addWidget(m_feedback, 0, Qt::AlignHCenter);
    m_version = SettingsContainer::description(versionLine(m_sources.version), m_right);
    m_version->setWordWrap(false);
    right->addWidget(m_version, 0, Qt::AlignHCenter);
    right->addStretch();

    // Both columns may shrink to nothing and grow without end: they share the row equally.
    for (QWidget *column : {m_left, m_right}) {
        column->setMinimumWidth(0);
        // Ignored drops each column's size hint, so only the stretch factor of 1 given to both
        // below decides their widths.
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    row->addWidget(m_left, 1);
    row->addWidget(divider);
    row->addWidget(m_right, 1);
}

QString AboutView::versionLine(const std::optional<QString> &version) {
    // No space after the colon: version "2.3" gives "Current version:v2.3", and none gives
    // "Current version:v1.0.0".
    return tr("Current version:") + QLatin1Char('v') + version.value_or(QStringLiteral("1.0.0"));
}

QFont AboutView::titleFont() {
    QFont font(QStringLiteral("PT Serif"));
    // The serif hint lets font matching choose another serif face when the named family is
    // missing; the size is set in pixels.
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

void AboutView::openLink(const QString &text) const {
    // StrictMode rejects text with characters a URL may not hold; a text that parses but has no
    // scheme, such as a bare host name, opens nothing either.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && m_sources.urlOpener)
        m_sources.urlOpener->open(url);
}

SettingsPane makeAboutPane(const PaneSources &sources) {
    // The factory keeps a reference to sources, so that PaneSources object must still exist
    // whenever the factory runs; each run copies it into a new view.
    return {PaneIdentifier::about(), AboutView::tr("About"), QStringLiteral("info.circle.fill"),
            [&sources] { return std::make_unique<AboutView>(sources); }};
}
