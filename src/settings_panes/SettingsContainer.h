#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;

// The settings window's form: sections one under another, each with its title right-aligned in
// one title column (as wide as the widest title) beside its content, the title on the baseline of
// the content's first line of text. The whole form, title column included, has the given content
// width.
class SettingsContainer final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsContainer(double contentWidth, QWidget *parent = nullptr);

    // Adds a section; the container takes the content over. The title is shown as passed.
    void addSection(const QString &title, QWidget *content, bool bottomDivider = false);

    // The section titles, top to bottom.
    QStringList sectionTitles() const;
    QLabel *sectionTitle(int index) const;
    QWidget *sectionContent(int index) const;

    // The title style: the system font at 13 pixels.
    static QFont titleFont();
    // The description style: the system font at 11 pixels, regular, in the secondary colour.
    static void applyDescriptionStyle(QLabel *label);
    static QLabel *description(const QString &text, QWidget *parent);
    // A horizontal divider line.
    static QFrame *divider(QWidget *parent);

    // Where the baseline of a content's first line of text stands, from the content's top.
    static int firstBaseline(const QWidget *content);

private:
    QGridLayout *m_grid;
    QList<QLabel *> m_titles;
    QList<QWidget *> m_contents;
    int m_nextRow = 0;
};
