#pragma once

#include <QString>
#include <QToolButton>
#include <QVariant>

#include <optional>

class UrlOpener;

// A small image button that opens one of a coin's pages (home page, repository, social site).
// It works out from the links it is given which one it opens, and without one it stays hidden
// and takes no room in its row.
class SocialButton final : public QToolButton {
    Q_OBJECT

public:
    enum class SocialType { facebook, twitter, homepage, youtube, medium, reddit, github };

    static QString rawValue(SocialType type);
    // Only the seven raw values, exactly as written.
    static std::optional<SocialType> socialType(const QString &rawValue);

    // The profile addresses made from a handle.
    static inline const QString twitterRoot = QStringLiteral("https://twitter.com/");
    static inline const QString facebookRoot = QStringLiteral("https://www.facebook.com/");

    // links: absent (an invalid variant), a text or a list of texts.
    SocialButton(SocialType socialType, const QVariant &links, UrlOpener *opener,
                 QWidget *parent = nullptr);

    // Changes the links: the button shows while it has one.
    void setLinks(const QVariant &links);
    SocialType socialType() const { return m_socialType; }
    const std::optional<QString> &targetLink() const { return m_targetLink; }
    // The address a press opens: a profile address for facebook and twitter, else the link.
    std::optional<QString> address() const;

    // What a press does: logs the address and opens it when it parses.
    void openTarget() const;

    static std::optional<QString> targetLinkOf(const QVariant &links);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeIcon();

    SocialType m_socialType;
    std::optional<QString> m_targetLink;
    UrlOpener *m_opener;
};
