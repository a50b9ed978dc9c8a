#include "settings_panes/SettingsContainer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>

#include <algorithm>

#include <utility>

SettingsContainer::SettingsContainer(double contentWidth, QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this)) {
    // The whole form, title column included, is laid out within the content width: the title
    // column takes the widest title, the content column the rest.
    setFixedWidth(qRound(contentWidth));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(12);
    m_grid->setColumnStretch(1, 1);
}

int SettingsContainer::firstBaseline(const QWidget *content) {
    const QLayout *layout = content->layout();
    if (!layout || layout->count() == 0)
        return QFontMetrics(content->font()).ascent();
    // Controls and labels centre their line of text in their height, and the content stands at
    // its size hint (the form aligns it to the top).
    const QLayoutItem *item = layout->itemAt(0);
    const QWidget *first = item->widget();
    const QFontMetrics metrics(first ? first->font() : content->font());
    const int height = item->sizeHint().height();
    return layout->contentsMargins().top() + (height - metrics.height()) / 2 + metrics.ascent();
}

void SettingsContainer::addSection(const QString &title, QWidget *content, bool bottomDivider) {
    const int row = std::exchange(m_nextRow, m_nextRow + (bottomDivider ? 2 : 1));
    auto *label = new QLabel(title, this);
    label->setFont(titleFont());
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    content->setParent(this);
    // Title and content share the baseline of their first line of text.
    const int baseline = firstBaseline(content);
    label->setContentsMargins(0, std::max(0, baseline - QFontMetrics(label->font()).ascent()), 0,
                              0);
    // A screen reader reads a choice box by its value ("EUR"), with the label it is labelled by:
    // the section's title, as a label beside the box (its own title is in another column).
    if (auto *choice = content->findChild<QComboBox *>();
        choice && choice->accessibleName().isEmpty()) {
        QString name = title.trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        choice->setAccessibleName(name);
        auto *buddy = new QLabel(name, choice->parentWidget());
        buddy->setBuddy(choice);
        buddy->hide();
        // First of its siblings: the content's own labels keep their order after it.
        buddy->lower();
        // A reader takes a closed box's value from the selected item of its list: keep the
        // shown item selected there, not only while the list is open.
        const auto selectShown = [choice] {
            choice->view()->setCurrentIndex(choice->model()->index(
                choice->currentIndex(), choice->modelColumn(), choice->rootModelIndex()));
        };
        connect(choice, &QComboBox::currentIndexChanged, choice, selectShown);
        selectShown();
    }
    m_grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
    m_grid->addWidget(content, row, 1, Qt::AlignTop);
    if (bottomDivider)
        m_grid->addWidget(divider(this), row + 1, 0, 1, 2);
    m_titles.append(label);
    m_contents.append(content);
}

QStringList SettingsContainer::sectionTitles() const {
    QStringList titles;
    for (const QLabel *label : m_titles)
        titles.append(label->text());
    return titles;
}

QLabel *SettingsContainer::sectionTitle(int index) const {
    return m_titles.value(index);
}

QWidget *SettingsContainer::sectionContent(int index) const {
    return m_contents.value(index);
}

QFont SettingsContainer::titleFont() {
    QFont font;
    font.setPixelSize(13);
    return font;
}

void SettingsContainer::applyDescriptionStyle(QLabel *label) {
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
}

QLabel *SettingsContainer::description(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    applyDescriptionStyle(label);
    return label;
}

QFrame *SettingsContainer::divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
