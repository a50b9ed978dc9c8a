#pragma once

#include <QString>
#include <QWidget>

// The full-width strip that tells the user something is wrong (the popup's offline banner): the
// message in white, centred, on a fixed colour, 35 high.
class NotificationView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 35;

    explicit NotificationView(QString tips, QWidget *parent = nullptr);

    const QString &tips() const { return m_tips; }
    static QColor background();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_tips;
};
