#include "views/AboutTokenView.h"

#include "platform/UrlOpener.h"
#include "platform/desktop/PlainText.h"
#include "views/DescriptionView.h"
#include "views/RefreshCoalescer.h"
#include "views/SectionInfo.h"
#include "views/SocialButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Between two categories: the only place their line breaks.
const QString categorySeparator = QStringLiteral("  ");

// The least length of the line between the two figure columns: a figure's height.
constexpr int figureDividerLeast = 40;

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

// Shows the first count widgets of a pool, set by set(widget, i), and hides the rest; the pool
// grows as needed, make(i) placing each new widget in its layout.
template<typename Widget, typename Make, typename Set>
void showPooled(QList<Widget *> &pool, qsizetype count, Make make, Set set) {
    while (pool.size() < count)
        pool.append(make(int(pool.size())));
    for (qsizetype i = 0; i < pool.size(); ++i) {
        if (i < count)
            set(pool[i], i);
        pool[i]->setVisible(i < count);
    }
}

} // namespace

AboutTokenView::AboutTokenView(const PublishedValue<std::optional<CoinDetail>> &detail,
                               Context context, QWidget *parent)
    : QWidget(parent)
    , m_detail(detail)
    , m_context(std::move(context))
    , m_refresh(new RefreshCoalescer([this] { refresh(); }, this))
    , m_loading(plainLabel(tr("Loading..."), this)) {
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFixedSize(loadingSize);
    m_content = buildDetail();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // "Loading..." stands in the middle of a window made wide by an earlier detail.
    layout->addWidget(m_loading, 0, Qt::AlignCenter);
    layout->addWidget(m_content);
    m_shown = presentationOf(m_detail());
    present(shown());
    // Each publication is shown once per turn of the event loop, after it is stored.
    m_refresh->watch(m_detail);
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
    // At the end of a line when one ends close before the limit; else at the limit, moved back to
    // the start of the character it would split (a surrogate pair, a letter with its marks).
    const qsizetype nearFrom = descriptionLimit - lineEndReach;
    qsizetype cut = QStringView(description)
                        .sliced(nearFrom, descriptionLimit - nearFrom + 1)
                        .lastIndexOf(QLatin1Char('\n'));
    if (cut >= 0) {
        cut += nearFrom;
        if (description.at(cut - 1) == QLatin1Char('\r'))
            --cut;
    } else {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, description);
        characters.setPosition(descriptionLimit);
        cut = characters.isAtBoundary() ? descriptionLimit : characters.toPreviousBoundary();
    }
    return description.left(cut) + QChar(0x2026);
}

std::optional<AboutTokenView::Presentation>
AboutTokenView::presentationOf(const std::optional<CoinDetail> &detail) {
    if (!detail)
        return std::nullopt;
    Presentation shown;
    if (detail->image_large) {
        const QUrl url(*detail->image_large, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            shown.image = url;
    }
    shown.name = detail->name.value_or(QString());
    shown.symbol = detail->symbol.value_or(QString()).toUpper();
    shown.tradeLink = detail->tradeLink();
    shown.left = leftFiguresOf(*detail);
    shown.right = rightFiguresOf(*detail);
    shown.categories = categoryTextsOf(detail->categories.value_or(QStringList()));
    shown.links = {linksOf(detail->homepage), linksOf(detail->reddit), linksOf(detail->facebook),
                   linksOf(detail->twitter), linksOf(detail->github)};
    if (detail->description_without_htmltags)
        shown.description = shownDescription(*detail->description_without_htmltags);
    return shown;
}

void AboutTokenView::refresh() {
    std::optional<Presentation> presentation = presentationOf(m_detail());
    if (presentation == m_shown)
        return;
    m_shown = std::move(presentation);
    present(shown());
}

QWidget *AboutTokenView::buildDetail() {
    auto *content = new QWidget(this);
    content->setFixedWidth(detailWidth);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(15, 15, 15, 15);

    auto *left = new QWidget(content);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildHeader());
    column->addWidget(line(QFrame::HLine, left));
    column->addWidget(buildFigures());
    column->addStretch(1);
    // The categories wrap within the column's width and never widen it, so a long list takes
    // no room from the description.
    m_categories = plainLabel(QString(), left);
    m_categories->setFont(pixelFont(font(), 10));
    // Follows the palette: the label lives as long as the window.
    m_categories->setForegroundRole(QPalette::PlaceholderText);
    m_categories->setWordWrap(true);
    QSizePolicy wrapped(QSizePolicy::Ignored, QSizePolicy::Preferred, QSizePolicy::Label);
    wrapped.setHeightForWidth(true);
    m_categories->setSizePolicy(wrapped);
    column->addWidget(m_categories);
    column->addStretch(1);

    auto *social = new QHBoxLayout;
    social->setContentsMargins(0, 10, 0, 0);
    social->addStretch(1);
    for (const SocialButton::SocialType type :
         {SocialButton::SocialType::homepage, SocialButton::SocialType::reddit,
          SocialButton::SocialType::facebook, SocialButton::SocialType::twitter,
          SocialButton::SocialType::github}) {
        auto *button = new SocialButton(type, QVariant(), m_context.urlOpener, left);
        social->addWidget(button);
        m_socialButtons.append(button);
    }
    social->addStretch(1);
    column->addLayout(social);
    row->addWidget(left, 1);
    row->addWidget(line(QFrame::VLine, content));

    m_description = new DescriptionView(content);
    row->addWidget(m_description, 1);
    row->addWidget(line(QFrame::VLine, content));
    return content;
}

QWidget *AboutTokenView::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 10, 0);

    m_image = new QLabel(header);
    m_image->setFixedSize(imageSide, imageSide);
    row->addWidget(m_image);

    // Name over symbol, kept together in the middle of the row's height.
    auto *names = new QVBoxLayout;
    m_name = plainLabel(QString(), header);
    m_name->setFont(pixelFont(font(), 15));
    m_symbol = plainLabel(QString(), header);
    m_symbol->setFont(pixelFont(font(), 12));
    names->addStretch(1);
    names->addWidget(m_name, 0, Qt::AlignHCenter);
    names->addWidget(m_symbol, 0, Qt::AlignHCenter);
    names->addStretch(1);
    row->addLayout(names);
    row->addStretch(1);

    m_buyButton = new QPushButton(header);
    // The link of the detail on show.
    connect(m_buyButton, &QPushButton::clicked, this, &AboutTokenView::openTradeLink);
    row->addWidget(m_buyButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget *AboutTokenView::buildFigures() {
    auto *figures = new QWidget(this);
    auto *row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    const auto column = [] {
        auto *layout = new QVBoxLayout;
        layout->setSpacing(10);
        layout->addStretch(1);
        return layout;
    };
    m_leftColumn = column();
    row->addLayout(m_leftColumn, 1);
    auto *divider = new QVBoxLayout;
    divider->setContentsMargins(0, 50, 0, 50);
    // Drawn also beside a single figure: without a length of its own the insets took the whole
    // row and left nothing of the line.
    QFrame *dividerLine = line(QFrame::VLine, figures);
    dividerLine->setMinimumHeight(figureDividerLeast);
    divider->addWidget(dividerLine);
    row->addLayout(divider);
    m_rightColumn = column();
    row->addLayout(m_rightColumn, 1);
    return figures;
}

void AboutTokenView::present(const Presentation &presentation) {
    // One of the two at a time, the leaving one hidden first: for a moment together they would
    // make the layout's minimum both their heights, and the window grow by it.
    QWidget *leaving = m_shown ? static_cast<QWidget *>(m_loading) : m_content;
    QWidget *coming = m_shown ? m_content : static_cast<QWidget *>(m_loading);
    leaving->setVisible(false);
    coming->setVisible(true);
    refreshImage();
    m_name->setText(presentation.name);
    m_symbol->setText(presentation.symbol);
    //: The buy button of the coin-detail window; %1 is the coin's symbol in upper case.
    m_buyButton->setText(tr("Buy %1!").arg(PlainText::label(presentation.symbol)));
    m_buyButton->setVisible(presentation.tradeLink.has_value());
    const auto figures = [this](const Figures &shown, QList<SectionInfo *> &pool,
                                QBoxLayout *column) {
        showPooled(
            pool, shown.size(),
            [&](int at) {
                auto *info = new SectionInfo({}, {}, m_content);
                column->insertWidget(at, info, 0, Qt::AlignLeft);
                return info;
            },
            [&](SectionInfo *info, qsizetype i) { info->set(shown[i].first, shown[i].second); });
    };
    figures(presentation.left, m_leftPool, m_leftColumn);
    figures(presentation.right, m_rightPool, m_rightColumn);
    // A line breaks only between two categories.
    QStringList unbroken = presentation.categories;
    for (QString &text : unbroken)
        text.replace(QLatin1Char(' '), QChar::Nbsp);
    m_categories->setText(unbroken.join(categorySeparator));
    m_categories->setVisible(!unbroken.isEmpty());

    for (qsizetype i = 0; i < m_socialButtons.size(); ++i)
        m_socialButtons[i]->setLinks(presentation.links.value(i));

    m_description->clear();
    if (presentation.description) {
        // Four points between lines: every line made takes the format of the one before it.
        QTextCursor cursor(m_description->document());
        QTextBlockFormat spacing;
        spacing.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(spacing);
        cursor.insertText(*presentation.description);
        m_description->moveCursor(QTextCursor::Start);
    }
    updateGeometry();
}

void AboutTokenView::refreshImage() {
    QPixmap pixmap;
    if (const std::optional<QUrl> url = imageUrl(); url && m_context.image)
        pixmap = m_context.image(*url, {imageSide, imageSide});
    m_image->setPixmap(pixmap);
}

void AboutTokenView::openTradeLink() const {
    const std::optional<QString> link = tradeLink();
    if (!link)
        return;
    const QUrl url(*link, QUrl::StrictMode);
    // A link that does not parse opens nothing, and nothing is reported.
    const std::optional<QUrl> target = UrlOpener::outsideLink(url);
    if (!target || !m_context.urlOpener)
        return;
    m_context.urlOpener->open(*target);
}

bool AboutTokenView::isLoading() const {
    return !m_shown;
}

QString AboutTokenView::loadingText() const {
    return m_shown ? QString() : m_loading->text();
}

QString AboutTokenView::nameText() const {
    return m_name->text();
}

QString AboutTokenView::symbolText() const {
    return m_symbol->text();
}

const AboutTokenView::Presentation &AboutTokenView::shown() const {
    static const Presentation loading;
    return m_shown ? *m_shown : loading;
}

QStringList AboutTokenView::categoryTexts() const {
    if (m_categories->text().isEmpty())
        return {};
    QStringList texts = m_categories->text().split(categorySeparator);
    for (QString &text : texts)
        text.replace(QChar::Nbsp, QLatin1Char(' '));
    return texts;
}

QStringList AboutTokenView::categoryTextsOf(const QStringList &categories) {
    QStringList texts;
    const qsizetype shown = std::min(categories.size(), shownCategories);
    texts.reserve(shown + 1);
    for (const QString &category : categories.first(shown))
        texts.append(QLatin1Char('#') + category);
    if (categories.size() > shown)
        //: The number of a coin's categories not shown after the first ones.
        texts.append(tr("+%1").arg(categories.size() - shown));
    return texts;
}

QString AboutTokenView::descriptionText() const {
    return m_description->toPlainText();
}
