#include "views/AboutTokenView.h"

#include "platform/UrlOpener.h"
#include "platform/desktop/PlainText.h"
#include "views/RefreshCoalescer.h"
#include "views/SectionInfo.h"
#include "views/SocialButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString digits(qint64 value) {
    return QString::number(value);
}

QFrame *line(QFrame::Shape shape, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QVariant linksOf(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant();
}

QVariant linksOf(const std::optional<QStringList> &list) {
    return list ? QVariant(*list) : QVariant();
}

} // namespace

AboutTokenView::AboutTokenView(const PublishedValue<std::optional<CoinDetail>> &detail,
                               Context context, QWidget *parent)
    : QWidget(parent)
    , m_detail(detail)
    , m_context(std::move(context))
    , m_refresh(new RefreshCoalescer([this] { refresh(); }, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each publication is shown once per turn of the event loop, after it is stored.
    m_refresh->watch(m_detail);
    refresh();
}

AboutTokenView::~AboutTokenView() = default;

QString AboutTokenView::wholeCurrencyText(const std::optional<QString> &symbol, qint64 value) {
    // The C and POSIX locales have no money form of their own: amounts are written the
    // US-English way there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // Whole units need no fraction: formatting the integer gives what cutting the fraction off
    // gives, also in locales whose grouping separator is a full stop. A negative amount is the
    // amount with a minus sign before it, never the accounting form in parentheses; the
    // magnitude is taken unsigned, so that the smallest value has one too.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    const QString amount = locale.toCurrencyString(magnitude, symbol.value_or(QString()));
    return value < 0 ? locale.negativeSign() + amount : amount;
}

AboutTokenView::Figures AboutTokenView::leftFiguresOf(const CoinDetail &detail) {
    Figures figures;
    figures.append({QStringLiteral("Market Rank"),
                    QLatin1Char('#') + (detail.market_cap_rank ? digits(*detail.market_cap_rank)
                                                               : QStringLiteral("N/A"))});
    if (detail.total_supply)
        figures.append({QStringLiteral("Total Supply"), digits(*detail.total_supply)});
    if (detail.circulating_supply)
        figures.append({QStringLiteral("Circulating Supply"), digits(*detail.circulating_supply)});
    if (detail.max_supply)
        figures.append({QStringLiteral("Max Supply"), digits(*detail.max_supply)});
    if (detail.hashing_algorithm)
        figures.append({QStringLiteral("Hashing Algorithm"), *detail.hashing_algorithm});
    return figures;
}

AboutTokenView::Figures AboutTokenView::rightFiguresOf(const CoinDetail &detail) {
    const std::optional<QString> dollar = QStringLiteral("$");
    Figures figures;
    if (detail.total_value_locked_usd)
        figures.append({QStringLiteral("Total Value Locked(USD)"),
                        wholeCurrencyText(dollar, *detail.total_value_locked_usd)});
    if (detail.total_value_locked_btc)
        figures.append(
            {QStringLiteral("Total Value Locked(BTC)"), digits(*detail.total_value_locked_btc)});
    if (detail.market_cap)
        figures.append(
            {QStringLiteral("MarketCap"), wholeCurrencyText(dollar, *detail.market_cap)});
    if (detail.fully_diluted_valuation)
        figures.append({QStringLiteral("Fully Diluted Valuation"),
                        wholeCurrencyText(dollar, *detail.fully_diluted_valuation)});
    if (detail.total_volume)
        figures.append(
            {QStringLiteral("Total Volume"), wholeCurrencyText(dollar, *detail.total_volume)});
    return figures;
}

QString AboutTokenView::shownDescription(const QString &description) {
    if (description.size() <= descriptionLimit)
        return description;
    // At the end of the last whole line that fits; a text without one is cut where it must be.
    qsizetype cut = description.lastIndexOf(QLatin1Char('\n'), descriptionLimit);
    if (cut <= 0) {
        cut = descriptionLimit;
        if (description.at(cut - 1).isHighSurrogate())
            --cut;
    } else if (description.at(cut - 1) == QLatin1Char('\r')) {
        --cut;
    }
    return description.left(cut) + QChar(0x2026);
}

QStringList AboutTokenView::shownTexts(const std::optional<CoinDetail> &detail) {
    if (!detail)
        return {};
    QStringList texts;
    const auto add = [&texts](const std::optional<QString> &text) {
        texts << (text ? QStringLiteral("+") + *text : QStringLiteral("-"));
    };
    const auto addList = [&texts](const std::optional<QStringList> &list) {
        texts << QString::number(list ? list->size() : -1);
        if (list)
            texts << *list;
    };
    add(detail->image_large);
    add(detail->name);
    add(detail->symbol);
    add(detail->tradeLink());
    for (const auto &[title, content] : leftFiguresOf(*detail) + rightFiguresOf(*detail))
        texts << title << content;
    addList(detail->categories);
    addList(detail->homepage);
    add(detail->reddit);
    add(detail->facebook);
    add(detail->twitter);
    addList(detail->github);
    if (detail->description_without_htmltags)
        add(shownDescription(*detail->description_without_htmltags));
    else
        add(std::nullopt);
    return texts;
}

void AboutTokenView::refresh() {
    const std::optional<CoinDetail> &detail = m_detail();
    const QStringList shown = shownTexts(detail);
    if (m_shown && *m_shown == shown && m_content && detail.has_value() != bool(m_loading))
        return;
    m_shown = shown;
    build(detail);
}

void AboutTokenView::build(const std::optional<CoinDetail> &detail) {
    delete m_content;
    m_leftFigures.clear();
    m_rightFigures.clear();
    m_categories.clear();
    m_socialButtons.clear();
    m_imageUrl.reset();
    m_content = detail ? buildDetail(*detail) : buildLoading();
    layout()->addWidget(m_content);
    updateGeometry();
}

QWidget *AboutTokenView::buildLoading() {
    auto *content = new QWidget(this);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    m_loading = plainLabel(tr("Loading..."), content);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFixedSize(loadingSize);
    row->addWidget(m_loading);
    return content;
}

QWidget *AboutTokenView::buildDetail(const CoinDetail &detail) {
    auto *content = new QWidget(this);
    content->setFixedWidth(detailWidth);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(15, 15, 15, 15);

    auto *left = new QWidget(content);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildHeader(detail));
    column->addWidget(line(QFrame::HLine, left));
    column->addWidget(buildFigures(detail));
    column->addStretch(1);

    auto *categories = new QHBoxLayout;
    if (detail.categories) {
        const QFont small = pixelFont(font(), 10);
        for (const QString &category : *detail.categories) {
            QLabel *label = plainLabel(QLatin1Char('#') + category, left);
            label->setFont(small);
            QPalette gray = label->palette();
            gray.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
            label->setPalette(gray);
            categories->addWidget(label);
            m_categories.append(label);
        }
    }
    categories->addStretch(1);
    column->addLayout(categories);
    column->addStretch(1);

    auto *social = new QHBoxLayout;
    social->setContentsMargins(0, 10, 0, 0);
    social->addStretch(1);
    const std::array<std::pair<SocialButton::SocialType, QVariant>, 5> links{{
        {SocialButton::SocialType::homepage, linksOf(detail.homepage)},
        {SocialButton::SocialType::reddit, linksOf(detail.reddit)},
        {SocialButton::SocialType::facebook, linksOf(detail.facebook)},
        {SocialButton::SocialType::twitter, linksOf(detail.twitter)},
        {SocialButton::SocialType::github, linksOf(detail.github)},
    }};
    for (const auto &[type, value] : links) {
        auto *button = new SocialButton(type, value, m_context.urlOpener, left);
        social->addWidget(button);
        m_socialButtons.append(button);
    }
    social->addStretch(1);
    column->addLayout(social);
    row->addWidget(left, 1);
    row->addWidget(line(QFrame::VLine, content));

    m_description = new QTextEdit(content);
    m_description->setReadOnly(true);
    m_description->setFrameShape(QFrame::NoFrame);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_description->viewport()->setAutoFillBackground(false);
    if (detail.description_without_htmltags) {
        // Set once, with four points between lines: every line made takes the format of the one
        // before it.
        QTextCursor cursor(m_description->document());
        QTextBlockFormat spacing;
        spacing.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(spacing);
        cursor.insertText(shownDescription(*detail.description_without_htmltags));
        m_description->moveCursor(QTextCursor::Start);
    }
    row->addWidget(m_description, 1);
    row->addWidget(line(QFrame::VLine, content));
    return content;
}

QWidget *AboutTokenView::buildHeader(const CoinDetail &detail) {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 10, 0);

    m_image = new QLabel(header);
    m_image->setFixedSize(imageSide, imageSide);
    if (detail.image_large) {
        const QUrl url(*detail.image_large, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            m_imageUrl = url;
    }
    refreshImage();
    row->addWidget(m_image);

    // Name over symbol, kept together in the middle of the row's height.
    auto *names = new QVBoxLayout;
    m_name = plainLabel(detail.name.value_or(QString()), header);
    m_name->setFont(pixelFont(font(), 15));
    m_symbol = plainLabel(detail.symbol.value_or(QString()).toUpper(), header);
    m_symbol->setFont(pixelFont(font(), 12));
    names->addStretch(1);
    names->addWidget(m_name, 0, Qt::AlignHCenter);
    names->addWidget(m_symbol, 0, Qt::AlignHCenter);
    names->addStretch(1);
    row->addLayout(names);
    row->addStretch(1);

    if (const std::optional<QString> link = detail.tradeLink()) {
        //: The buy button of the coin-detail window; %1 is the coin's symbol in upper case.
        m_buyButton = new QPushButton(
            tr("Buy %1!").arg(PlainText::label(detail.symbol.value_or(QString()).toUpper())),
            header);
        // The link of the record the button was built from.
        connect(m_buyButton, &QPushButton::clicked, this,
                [this, target = *link] { openTradeLink(target); });
        row->addWidget(m_buyButton, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget *AboutTokenView::buildFigures(const CoinDetail &detail) {
    auto *figures = new QWidget(this);
    auto *row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    const auto column = [&](const Figures &list, QList<SectionInfo *> &shown) {
        auto *layout = new QVBoxLayout;
        layout->setSpacing(10);
        for (const auto &[title, content] : list) {
            auto *info = new SectionInfo(title, content, figures);
            layout->addWidget(info, 0, Qt::AlignLeft);
            shown.append(info);
        }
        layout->addStretch(1);
        return layout;
    };
    row->addLayout(column(leftFiguresOf(detail), m_leftFigures), 1);
    auto *divider = new QVBoxLayout;
    divider->setContentsMargins(0, 50, 0, 50);
    divider->addWidget(line(QFrame::VLine, figures));
    row->addLayout(divider);
    row->addLayout(column(rightFiguresOf(detail), m_rightFigures), 1);
    return figures;
}

void AboutTokenView::refreshImage() {
    if (!m_image)
        return;
    QPixmap pixmap;
    if (m_imageUrl && m_context.image)
        pixmap = m_context.image(*m_imageUrl, {imageSide, imageSide});
    m_image->setPixmap(pixmap);
}

void AboutTokenView::openTradeLink(const QString &link) const {
    const QUrl url(link, QUrl::StrictMode);
    // A link that does not parse opens nothing, and nothing is reported.
    const std::optional<QUrl> target = UrlOpener::outsideLink(url);
    if (!target || !m_context.urlOpener)
        return;
    m_context.urlOpener->open(*target);
}

bool AboutTokenView::isLoading() const {
    return bool(m_loading);
}

QString AboutTokenView::loadingText() const {
    return m_loading ? m_loading->text() : QString();
}

QString AboutTokenView::nameText() const {
    return m_name ? m_name->text() : QString();
}

QString AboutTokenView::symbolText() const {
    return m_symbol ? m_symbol->text() : QString();
}

QStringList AboutTokenView::categoryTexts() const {
    QStringList texts;
    for (const QLabel *label : m_categories)
        texts.append(label->text());
    return texts;
}

QString AboutTokenView::descriptionText() const {
    return m_description ? m_description->toPlainText() : QString();
}
