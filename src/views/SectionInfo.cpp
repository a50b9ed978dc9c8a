/*
 * Builds one figure out of two labels: a 12-pixel title in the placeholder colour over a 14-pixel
 * demibold value, 5 pixels apart and with no margins. The constructor ends with set, and set
 * updates both texts and the accessible name together, so the three always match.
 */
#include "views/SectionInfo.h"

#include <QLabel>
#include <QVBoxLayout>

SectionInfo::SectionInfo(const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_content(new QLabel(this)) {
    // Market data is shown as it comes, never as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_content->setTextFormat(Qt::PlainText);
    // The value can be selected for copying; the title cannot.
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QFont titleFont = font();
    titleFont.setPixelSize(12);
    m_title->setFont(titleFont);
    m_title->setForegroundRole(QPalette::PlaceholderText);

    QFont contentFont = font();
    contentFont.setPixelSize(14);
    contentFont.setWeight(QFont::DemiBold);
    m_content->setFont(contentFont);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // Left alignment keeps each label at its text's width instead of stretching it.
    layout->addWidget(m_title, 0, Qt::AlignLeft);
    layout->addWidget(m_content, 0, Qt::AlignLeft);
    set(title, content);
}

void SectionInfo::set(const QString &title, const QString &content) {
    m_title->setText(title);
    m_content->setText(content);
    // Read as one: "Market Rank: #1".
    setAccessibleName(title + QStringLiteral(": ") + content);
}

QString SectionInfo::title() const {
    return m_title->text();
}

QString SectionInfo::content() const {
    return m_content->text();
}
