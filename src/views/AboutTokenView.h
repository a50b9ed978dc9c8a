#pragma once

#include "market/CoinDetail.h"
#include "platform/Published.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

class QTextEdit;
class RefreshCoalescer;
class SectionInfo;
class SocialButton;
class UrlOpener;

// The coin-detail window's content: "Loading..." while the published detail is empty, else the
// coin's header, its figures in two columns, categories, social links and description. It shows
// the latest detail only, so two coins are never mixed.
class AboutTokenView final : public QWidget {
    Q_OBJECT

public:
    // What the view reads images and opens links through.
    struct Context {
        UrlOpener *urlOpener = nullptr;
        // The image at an address fitted into a size and clipped to a circle; a null pixmap while
        // it loads or when it cannot be loaded.
        std::function<QPixmap(const QUrl &url, const QSize &size)> image;
    };

    static constexpr int imageSide = 60;
    static constexpr int detailWidth = 800;
    static constexpr QSize loadingSize{400, 300};

    AboutTokenView(const PublishedValue<std::optional<CoinDetail>> &detail, Context context,
                   QWidget *parent = nullptr);
    ~AboutTokenView() override;

    // A description is shown up to this many characters, cut at a line end and followed by "…":
    // laying out megabytes of service text would stall the window.
    static constexpr qsizetype descriptionLimit = 20'000;
    static QString shownDescription(const QString &description);

    // Money figures: whole currency units in the user's locale, with the given sign.
    static QString wholeCurrencyText(const std::optional<QString> &symbol, qint64 value);

    // Shows the published detail now (otherwise once per turn of the event loop after it is
    // published).
    void refresh();
    // Asks for the header image again (after the image loader has fetched it).
    void refreshImage();

    // What is shown, for tests and accessibility.
    bool isLoading() const;
    QString loadingText() const;
    QString nameText() const;
    QString symbolText() const;
    QPushButton *buyButton() const { return m_buyButton; }
    QList<SectionInfo *> leftFigures() const { return m_leftFigures; }
    QList<SectionInfo *> rightFigures() const { return m_rightFigures; }
    QStringList categoryTexts() const;
    QList<SocialButton *> socialButtons() const { return m_socialButtons; }
    QString descriptionText() const;
    std::optional<QUrl> imageUrl() const { return m_imageUrl; }

private:
    using Figures = QList<std::pair<QString, QString>>;
    static Figures leftFiguresOf(const CoinDetail &detail);
    static Figures rightFiguresOf(const CoinDetail &detail);
    // Everything the layout shows of a detail (or nothing while loading): an equal one is not
    // built again, so a poll that republishes the same detail keeps the scroll position.
    static QStringList shownTexts(const std::optional<CoinDetail> &detail);

    void build(const std::optional<CoinDetail> &detail);
    QWidget *buildLoading();
    QWidget *buildDetail(const CoinDetail &detail);
    QWidget *buildHeader(const CoinDetail &detail);
    QWidget *buildFigures(const CoinDetail &detail);
    void openTradeLink(const QString &link) const;

    const PublishedValue<std::optional<CoinDetail>> &m_detail;
    Context m_context;
    RefreshCoalescer *m_refresh;
    std::optional<QStringList> m_shown;
    QPointer<QWidget> m_content;
    QPointer<QLabel> m_loading;
    QPointer<QLabel> m_image;
    QPointer<QLabel> m_name;
    QPointer<QLabel> m_symbol;
    QPointer<QPushButton> m_buyButton;
    QPointer<QTextEdit> m_description;
    QList<SectionInfo *> m_leftFigures;
    QList<SectionInfo *> m_rightFigures;
    QList<QLabel *> m_categories;
    QList<SocialButton *> m_socialButtons;
    std::optional<QUrl> m_imageUrl;
};
