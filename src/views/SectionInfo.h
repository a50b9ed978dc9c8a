#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One figure of the coin-detail window: a small gray title over its value.
class SectionInfo final : public QWidget {
    Q_OBJECT

public:
    SectionInfo(const QString &title, const QString &content, QWidget *parent = nullptr);

    void set(const QString &title, const QString &content);
    QString title() const;
    QString content() const;

private:
    QLabel *m_title;
    QLabel *m_content;
};
