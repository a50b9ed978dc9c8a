#include "views/SocialButton.h"

#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PlainText.h"
#include "views/FocusFrame.h"

#include <QEvent>
#include <QPainter>
#include <QStringList>
#include <QUrl>

#include <array>

namespace {

constexpr std::array<std::pair<SocialButton::SocialType, const char16_t *>, 7> rawValues{{
    {SocialButton::SocialType::facebook, u"facebook"},
    {SocialButton::SocialType::twitter, u"twitter"},
    {SocialButton::SocialType::homepage, u"homepage"},
    {SocialButton::SocialType::youtube, u"youtube"},
    {SocialButton::SocialType::medium, u"medium"},
    {SocialButton::SocialType::reddit, u"reddit"},
    {SocialButton::SocialType::github, u"github"},
}};

constexpr int side = 25;

// The kinds drawn in one colour, which takes the palette's text colour so that it stands out in
// the light and the dark; the others keep their sites' colours.
bool followsPalette(SocialButton::SocialType type) {
    return type == SocialButton::SocialType::homepage || type == SocialButton::SocialType::github;
}

} // namespace

QString SocialButton::rawValue(SocialType type) {
    for (const auto &[kind, raw] : rawValues) {
        if (kind == type)
            return QString::fromUtf16(raw);
    }
    return {};
}

std::optional<SocialButton::SocialType> SocialButton::socialType(const QString &rawValue) {
    for (const auto &[kind, raw] : rawValues) {
        if (rawValue == QStringView(raw))
            return kind;
    }
    return std::nullopt;
}

std::optional<QString> SocialButton::targetLinkOf(const QVariant &links) {
    if (links.typeId() == QMetaType::QStringList) {
        // Only the first entry counts, and an empty one means no link.
        const QStringList list = links.toStringList();
        if (list.isEmpty() || list.first().isEmpty())
            return std::nullopt;
        return list.first();
    }
    if (links.typeId() == QMetaType::QString)
        return links.toString();
    return std::nullopt;
}

SocialButton::SocialButton(SocialType socialType, const QVariant &links, UrlOpener *opener,
                           QWidget *parent)
    : QToolButton(parent)
    , m_socialType(socialType)
    , m_opener(opener) {
    setFixedSize(side, side);
    setIconSize({side, side});
    setCursor(Qt::PointingHandCursor);
    makeIcon();
    setAccessibleName(rawValue(socialType));
    setLinks(links);
    connect(this, &QToolButton::clicked, this, [this] { openTarget(); });
}

void SocialButton::changeEvent(QEvent *event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        makeIcon();
}

void SocialButton::paintEvent(QPaintEvent *) {
    // Only the picture, no bezel and no background (a style sheet would have kept the palette
    // from following the desktop's); a frame over its edge while it has the focus.
    QPainter painter(this);
    icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (hasFocus())
        FocusFrame::paint(painter, rect(), palette());
}

void SocialButton::makeIcon() {
    const QString name = rawValue(m_socialType);
    const std::optional<QIcon> icon =
        followsPalette(m_socialType)
            ? NamedImages::image(name, palette().color(QPalette::WindowText), {side, side})
            : NamedImages::image(name);
    setIcon(icon.value_or(QIcon()));
}

void SocialButton::setLinks(const QVariant &links) {
    m_targetLink = targetLinkOf(links);
    setToolTip(m_targetLink ? PlainText::toolTip(*address()) : QString());
    // Without a link the button is hidden, so its row leaves no room for it.
    setVisible(m_targetLink.has_value());
}

std::optional<QString> SocialButton::address() const {
    if (!m_targetLink)
        return std::nullopt;
    switch (m_socialType) {
    case SocialType::facebook:
        return facebookRoot + *m_targetLink;
    case SocialType::twitter:
        return twitterRoot + *m_targetLink;
    default:
        return *m_targetLink;
    }
}

void SocialButton::openTarget() const {
    const std::optional<QString> link = address();
    if (!link)
        return;
    Log::debug(Log::excerpt(*link));
    const QUrl url(*link, QUrl::StrictMode);
    // An address that does not parse, or is no web or mail address, opens nothing.
    const std::optional<QUrl> target = UrlOpener::outsideLink(url);
    if (url.isEmpty() || !target)
        return;
    if (m_opener)
        m_opener->open(*target);
}
