#pragma once

#include "market/CoinDetail.h"
#include "platform/Published.h"

#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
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

    // A description is shown up to this many characters and followed by "…": laying out
    // megabytes of service text would stall the window. It is cut at the last line end when one
    // lies within lineEndReach characters of the limit, else at the limit, never inside a
    // character.
    static constexpr qsizetype descriptionLimit = 20'000;
    static constexpr qsizetype lineEndReach = 1'000;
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
    // The buy button while the coin has a trade link.
    QPushButton *buyButton() const { return tradeLink() ? m_buyButton : nullptr; }
    QList<SectionInfo *> leftFigures() const { return m_leftPool.first(shown().left.size()); }
    QList<SectionInfo *> rightFigures() const { return m_rightPool.first(shown().right.size()); }
    // The categories as shown: "#" and each name, the first shownCategories of them, then "+"
    // and the number of the others.
    QStringList categoryTexts() const;
    static constexpr qsizetype shownCategories = 50;
    QList<SocialButton *> socialButtons() const { return m_socialButtons; }
    QString descriptionText() const;
    std::optional<QUrl> imageUrl() const { return shown().image; }

    // Everything the view shows of a detail, compared whole: an equal one changes no widget, so
    // a poll that republishes the same detail keeps the scroll position.
    using Figures = QList<std::pair<QString, QString>>;
    struct Presentation {
        std::optional<QUrl> image;
        QString name;
        QString symbol;
        std::optional<QString> tradeLink;
        Figures left;
        Figures right;
        QStringList categories;
        QList<QVariant> links; // in the order of the social buttons
        std::optional<QString> description;

        bool operator==(const Presentation &other) const = default;
    };
    static std::optional<Presentation> presentationOf(const std::optional<CoinDetail> &detail);

private:
    static Figures leftFiguresOf(const CoinDetail &detail);
    static QStringList categoryTextsOf(const QStringList &categories);
    static Figures rightFiguresOf(const CoinDetail &detail);

    QWidget *buildDetail();
    QWidget *buildHeader();
    QWidget *buildFigures();
    // Sets every widget's content from the presentation; an empty one while loading.
    void present(const Presentation &presentation);
    // What is on show; an empty presentation while loading.
    const Presentation &shown() const;
    std::optional<QString> tradeLink() const { return shown().tradeLink; }
    void openTradeLink() const;

    const PublishedValue<std::optional<CoinDetail>> &m_detail;
    Context m_context;
    RefreshCoalescer *m_refresh;
    // The presentation on show; none while loading.
    std::optional<Presentation> m_shown;
    QLabel *m_loading;
    QWidget *m_content;
    QLabel *m_image = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_symbol = nullptr;
    QPushButton *m_buyButton = nullptr;
    QTextEdit *m_description = nullptr;
    QBoxLayout *m_leftColumn = nullptr;
    QBoxLayout *m_rightColumn = nullptr;
    QLabel *m_categories = nullptr;
    // Every widget made for figures; those shown come first.
    QList<SectionInfo *> m_leftPool;
    QList<SectionInfo *> m_rightPool;
    QList<SocialButton *> m_socialButtons;
};
