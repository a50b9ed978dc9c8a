/*
 * Qt Test cases for the coin detail view. Each case publishes a detail, or none, into a shared
 * holder and builds a shown view on it with a recording link opener. The cases then check what the
 * view exposes: the loading state, the two figure columns, the header, categories, social buttons,
 * the description cut, widget reuse across updates, layout geometry, focus frames and
 * whole-currency texts. Data-driven cases pair a _data function that adds rows with a body that
 * fetches them.
 */
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "views/AboutTokenView.h"
#include "views/CoinRow.h"
#include "views/SectionInfo.h"
#include "views/SocialButton.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <clocale>
#include <limits>
#include <string>

namespace {

using Figures = QList<std::pair<QString, QString>>;

// Pairs each section's title with its content in column order, so a whole column can be checked
// with one QCOMPARE.
Figures shown(const QList<SectionInfo *> &column) {
    Figures figures;
    for (const SectionInfo *info : column)
        figures.append({info->title(), info->content()});
    return figures;
}

// A minimal detail with id, name, lower-case symbol and rank 1; each case adds only the fields it
// tests.
CoinDetail bitcoin() {
    CoinDetail detail;
    detail.id = QStringLiteral("bitcoin");
    detail.name = QStringLiteral("Bitcoin");
    detail.symbol = QStringLiteral("btc");
    detail.market_cap_rank = 1;
    return detail;
}

} // namespace

// Registering both types lets them be stored in test data columns and read back with QFETCH.
Q_DECLARE_METATYPE(CoinDetail)
Q_DECLARE_METATYPE(Figures)

class TestAboutTokenView : public QObject {
    Q_OBJECT

private:
    // Every view reads this holder, and setting it again is how a case makes new data arrive for a
    // view that already exists.
    Published<std::optional<CoinDetail>> m_detail;
    // Records the URLs the view asks to open instead of opening them; init() empties it before
    // each case.
    RecordingUrlOpener m_opener;

    // The view on a data center holding the detail.
    std::unique_ptr<AboutTokenView> viewOf(const std::optional<CoinDetail> &detail) {
        // The holder is shared by every view in the case, so this call also changes what any view
        // still alive sees.
        m_detail.set(detail);
        auto view =
            std::make_unique<AboutTokenView>(m_detail, AboutTokenView::Context{&m_opener, nullptr});
        view->show();
        return view;
    }

private Q_SLOTS:
    // Settings are isolated before any view is built, and the default locale is fixed to US
    // English so that figure texts such as "$1,234,567" do not depend on the machine.
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Cleared before each case, so the click count in header() sees only that case's clicks.
    void init() { m_opener.opened.clear(); }

    // With no detail the view stays in its loading state at 400 by 300 and builds no figures.
    void loadingWhileNoDetail() {
        const auto view = viewOf(std::nullopt);
        QVERIFY(view->isLoading());
        QCOMPARE(view->loadingText(), QStringLiteral("Loading..."));
        QCOMPARE(view->sizeHint(), QSize(400, 300));
        QVERIFY(view->leftFigures().isEmpty());
    }

    // In a window made wider and taller by an earlier detail, "Loading..." stands in the middle,
    // not in the top-left 400 x 300 (its text at x 200 of 800).
    void loadingIsCentred_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("its own size") << QSize(400, 300);
        QTest::newRow("a detail's width") << QSize(800, 300);
        QTest::newRow("a detail's size") << QSize(800, 560);
    }
    void loadingIsCentred() {
        QFETCH(QSize, size);
        const auto view = viewOf(std::nullopt);
        view->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QLabel *loading = nullptr;
        // The last visible label reading "Loading..." is taken; hidden labels with the same text
        // are skipped.
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == QStringLiteral("Loading..."))
                loading = label;
        }
        QVERIFY(loading);
        // The resize may take effect only after events are processed, so the size is polled until
        // it matches.
        QTRY_COMPARE(view->size(), size);
        // The label keeps 400 by 300 in every row, so centring depends on where it is placed. For
        // an 800 by 560 view it must sit at (200, 130); its centre (399, 279) then equals the
        // view's.
        QCOMPARE(loading->size(), QSize(400, 300));
        QCOMPARE(loading->alignment(), Qt::AlignCenter);
        const QRect at(loading->mapTo(view.get(), QPoint(0, 0)), loading->size());
        QCOMPARE(at.center(), view->rect().center());
    }

    // Each row gives a detail and the exact left and right columns expected, in order. Absent
    // figures drop out, but the rank appears in every row, as "#N/A" when it is missing.
    void figures_data() {
        QTest::addColumn<CoinDetail>("detail");
        QTest::addColumn<Figures>("left");
        QTest::addColumn<Figures>("right");

        // A default detail has no rank and no figures, so only the rank row is left and the right
        // column is empty.
        CoinDetail none;
        QTest::newRow("every figure absent")
            << none << Figures{{"Market Rank", "#N/A"}} << Figures{};

        CoinDetail supply = bitcoin();
        supply.circulating_supply = 19650000;
        supply.max_supply = 21000000;
        // Without a total supply the left column closes up, and circulating supply comes second.
        QTest::newRow("no total supply: circulating right below the rank")
            << supply
            << Figures{{"Market Rank", "#1"},
                       {"Circulating Supply", "19650000"},
                       {"Max Supply", "21000000"}}
            << Figures{};

        CoinDetail all = bitcoin();
        all.market_cap_rank.reset();
        all.total_supply = 21000000;
        // A negative supply is shown as it is, and a locked value of zero still appears as "$0",
        // so it is presence and not value that decides whether a figure shows.
        all.circulating_supply = -5;
        all.max_supply = 21000000;
        all.hashing_algorithm = QStringLiteral("SHA-256");
        all.total_value_locked_usd = 0;
        all.total_value_locked_btc = 1234;
        all.market_cap = 1234567;
        // Money figures get the currency sign and digit grouping, while supplies and the BTC
        // locked value are plain digits.
        all.fully_diluted_valuation = 9876543210;
        all.total_volume = 42;
        QTest::newRow("every figure, no rank")
            << all
            << Figures{{"Market Rank", "#N/A"},
                       {"Total Supply", "21000000"},
                       {"Circulating Supply", "-5"},
                       {"Max Supply", "21000000"},
                       {"Hashing Algorithm", "SHA-256"}}
            << Figures{{"Total Value Locked(USD)", "$0"},
                       {"Total Value Locked(BTC)", "1234"},
                       {"MarketCap", "$1,234,567"},
                       {"Fully Diluted Valuation", "$9,876,543,210"},
                       {"Total Volume", "$42"}};
    }
    void figures() {
        QFETCH(CoinDetail, detail);
        QFETCH(Figures, left);
        QFETCH(Figures, right);
        const auto view = viewOf(detail);
        QVERIFY(!view->isLoading());
        QCOMPARE(shown(view->leftFigures()), left);
        QCOMPARE(shown(view->rightFigures()), right);
        // The detail layout is 800 wide whatever it holds.
        QCOMPARE(view->sizeHint().width(), 800);
    }

    // The line between the figure columns shows, with its 50-point insets, also when only
    // "Market Rank" stands in them: the insets took the row and left the line 0 points long.
    void figuresDividerIsDrawn_data() {
        // The rows range from the rank alone up to five figures on the left side.
        QTest::addColumn<CoinDetail>("detail");
        QTest::newRow("every figure absent") << CoinDetail();
        CoinDetail few = bitcoin();
        few.market_cap = 5;
        QTest::newRow("one figure a side") << few;
        CoinDetail many = bitcoin();
        many.total_supply = 1;
        many.circulating_supply = 2;
        many.max_supply = 3;
        many.hashing_algorithm = QStringLiteral("SHA-256");
        QTest::newRow("five figures") << many;
    }
    void figuresDividerIsDrawn() {
        QFETCH(CoinDetail, detail);
        const auto view = viewOf(detail);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The rank section's parent is the row that holds both columns and the divider.
        const QWidget *rank = view->leftFigures().first();
        const QWidget *row = rank->parentWidget();
        QList<QFrame *> dividers;
        // Only direct children of the row with a vertical-line shape are counted, so frames nested
        // inside the figures are not taken for the divider.
        for (QFrame *frame : row->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
            if (frame->frameShape() == QFrame::VLine)
                dividers.append(frame);
        }
        QCOMPARE(dividers.size(), 1);
        const QFrame *divider = dividers.first();
        QVERIFY(divider->isVisible());
        // Both insets are checked: the top at y 50, and the space below the line's last pixel row.
        // Because bottom() is inclusive, the -1 is needed for that space to measure 50.
        QCOMPARE(divider->y(), 50);
        QCOMPARE(row->height() - divider->geometry().bottom() - 1, 50);
        // At least as long as a figure is high, and right of the left column's figures.
        QVERIFY2(divider->height() >= rank->height(),
                 qPrintable(QString::number(divider->height())));
        QVERIFY(divider->x() > rank->geometry().right());
        // Drawn: some pixel of the line differs from the window behind it.
        const QImage drawn = view->grab().toImage();
        const QPoint at = divider->mapTo(view.get(), divider->rect().center());
        const QColor background = view->palette().color(QPalette::Window);
        // Five pixels across the line's centre are sampled, so a line drawn one or two pixels off
        // that centre still counts.
        bool differs = false;
        for (int x = at.x() - 2; x <= at.x() + 2; ++x)
            differs = differs || drawn.pixelColor(x, at.y()).rgb() != background.rgb();
        QVERIFY(differs);
    }

    // Each row gives the expected name, the upper-case symbol, the buy button's text (empty
    // meaning no button) and the categories with a '#' before each.
    void header_data() {
        QTest::addColumn<CoinDetail>("detail");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("buy");
        QTest::addColumn<QStringList>("categories");

        CoinDetail plain = bitcoin();
        plain.categories = QStringList{"Cryptocurrency", "Layer 1"};
        // The lower-case "btc" of the detail must show as "BTC".
        QTest::newRow("no trade link")
            << plain << "Bitcoin"
            << "BTC" << QString() << QStringList{"#Cryptocurrency", "#Layer 1"};

        CoinDetail trading = bitcoin();
        trading.categories = QStringList{};
        Tickers binance;
        binance.market = QStringLiteral("Binance");
        binance.trade_url = QStringLiteral("https://www.binance.com/en/trade/BTC_USDT");
        trading.tickers = QList<Tickers>{binance};
        QTest::newRow("trade link") << trading << "Bitcoin"
                                    << "BTC"
                                    << "Buy BTC!" << QStringList{};

        // With no name and no symbol the button still shows, and its text keeps the template
        // around an empty symbol, which gives "Buy !".
        CoinDetail nameless;
        nameless.tickers = QList<Tickers>{binance};
        QTest::newRow("no name nor symbol")
            << nameless << QString() << QString() << "Buy !" << QStringList{};
    }
    void header() {
        QFETCH(CoinDetail, detail);
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QFETCH(QString, buy);
        QFETCH(QStringList, categories);
        const auto view = viewOf(detail);
        QCOMPARE(view->nameText(), name);
        QCOMPARE(view->symbolText(), symbol);
        // A missing button compares as an empty string, so the row without a trade link checks
        // that no button exists.
        QCOMPARE(view->buyButton() ? view->buyButton()->text() : QString(), buy);
        QCOMPARE(view->categoryTexts(), categories);
        if (view->buyButton()) {
            // The click goes through the recording opener instead of a browser, and only the host
            // of the recorded URL is compared.
            QTest::mouseClick(view->buyButton(), Qt::LeftButton);
            QCOMPARE(m_opener.opened.size(), 1);
            QCOMPARE(m_opener.opened.first().host(), QStringLiteral("www.binance.com"));
        }
    }

    // The categories wrap within the left column and leave the description its width; at most
    // 50 are shown and the others counted. Seven real names squeezed the description to about
    // 50 points, and a hundred thousand (one label each, in one row) froze the program.
    void categoriesWrapBesideTheDescription_data() {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("shown");
        const QStringList ethereum{"Smart Contract Platform", "Layer 1 (L1)",
                                   "Ethereum Ecosystem",      "Proof of Stake (PoS)",
                                   "Coinbase 50 Index",       "GMCI 30 Index",
                                   "Alleged SEC Securities"};
        QStringList hashed;
        for (const QString &name : ethereum)
            hashed.append(QLatin1Char('#') + name);
        QTest::newRow("seven") << ethereum << hashed;
        QStringList many;
        QStringList first;
        // A hundred thousand names are expected to show the first fifty and then a count of the
        // rest: 100,000 − 50 gives "+99950". Fifty-one names give "+1", and exactly fifty give no
        // counter.
        for (int i = 0; i < 100'000; ++i) {
            many.append(QStringLiteral("Category %1").arg(i));
            if (i < 50)
                first.append(QStringLiteral("#Category %1").arg(i));
        }
        QTest::newRow("a hundred thousand") << many << first + QStringList{"+99950"};
        QTest::newRow("fifty-one") << many.first(51) << first + QStringList{"+1"};
        QTest::newRow("fifty") << many.first(50) << first;
    }
    void categoriesWrapBesideTheDescription() {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, shown);
        CoinDetail detail = bitcoin();
        detail.description_without_htmltags = QStringLiteral("Digital gold.");
        int descriptionWidth = 0;
        {
            const auto plain = viewOf(detail);
            QVERIFY(QTest::qWaitForWindowExposed(plain.get()));
            descriptionWidth = plain->findChild<QTextEdit *>()->width();
        }
        detail.categories = categories;
        const auto view = viewOf(detail);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->categoryTexts(), shown);
        QCOMPARE(view->width(), 800);
        const QTextEdit *description = view->findChild<QTextEdit *>();
        // Adding categories must not narrow the description at all, and the width must be at least
        // 300 points.
        QCOMPARE(description->width(), descriptionWidth);
        QVERIFY2(descriptionWidth >= 300, qPrintable(QString::number(descriptionWidth)));
        // Every line of them inside the left column, left of the description.
        const QLabel *label = nullptr;
        // The last visible label starting with '#' is taken as the category label. It must start
        // at least 15 points in and end left of the description.
        for (const QLabel *candidate : view->findChildren<QLabel *>()) {
            if (candidate->isVisible() && candidate->text().startsWith(QLatin1Char('#')))
                label = candidate;
        }
        QVERIFY(label);
        const QRect at(label->mapTo(view.get(), QPoint(0, 0)), label->size());
        QVERIFY(at.left() >= 15);
        QVERIFY(at.right() < description->mapTo(view.get(), QPoint(0, 0)).x());
        // heightForWidth gives the height the wrapped text needs at the label's current width; a
        // label shorter than that would clip its last lines.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
        QVERIFY(at.bottom() < view->height());
    }

    // The five link buttons and the description show a frame while they have the focus, at
    // least 3 : 1 against the window, in the light and in the dark. Their "border: none" and
    // the frameless description changed no pixel at all.
    void focusFrameStandsOut_data() {
        // The rows cross two hand-made palettes with six targets, making twelve rows. Indices 0 to
        // 4 are the social buttons in order, and 5 is the description.
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<int>("widget");
        QPalette light;
        light.setColor(QPalette::Window, QColor(239, 239, 239));
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::Highlight, QColor(48, 140, 198));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(40, 40, 43));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(32, 32, 35));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Highlight, QColor(10, 95, 200));
        const QStringList names{"homepage", "reddit", "facebook",
                                "twitter",  "github", "description"};
        for (int widget = 0; widget < names.size(); ++widget) {
            QTest::addRow("light %s", qPrintable(names[widget])) << light << widget;
            QTest::addRow("dark %s", qPrintable(names[widget])) << dark << widget;
        }
    }
    void focusFrameStandsOut() {
        QFETCH(QPalette, palette);
        QFETCH(int, widget);
        // The application palette is swapped for this case and put back after the two grabs, ahead
        // of the pixel analysis.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        CoinDetail detail = bitcoin();
        detail.homepage = QStringList{"https://bitcoin.org"};
        detail.reddit = QStringLiteral("https://www.reddit.com/r/Bitcoin/");
        detail.facebook = QStringLiteral("bitcoins");
        detail.twitter = QStringLiteral("bitcoin");
        detail.github = QStringList{"https://github.com/bitcoin/bitcoin"};
        detail.description_without_htmltags = QStringLiteral("Digital gold.");
        const auto view = viewOf(detail);
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // An index below the button count picks that social button, and the index past them picks
        // the description.
        QWidget *target = widget < view->socialButtons().size()
                              ? static_cast<QWidget *>(view->socialButtons().at(widget))
                              : view->findChild<QTextEdit *>();
        QVERIFY(target->isVisible());
        // The first of them takes the focus when the window opens.
        target->clearFocus();
        QTRY_VERIFY(!target->hasFocus());
        const QImage unfocused = target->grab().toImage();
        // The focus is given with the Tab reason, the way a keyboard user would bring it.
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        const QImage focused = target->grab().toImage();
        QApplication::setPalette(before);

        // The colour that most of the changed pixels take is the frame's.
        QHash<QRgb, int> changed;
        // Every pixel that differs between the two grabs is counted under its focused colour.
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) != unfocused.pixel(x, y))
                    ++changed[focused.pixel(x, y)];
            }
        }
        // The most frequent changed colour is taken as the frame, and count totals all changed
        // pixels for the message. On a tie, the first colour the hash yields wins. A one-pixel
        // ring around a w by h widget has 2(w + h) − 4 pixels, so 100 by 30 needs at least 256.
        QRgb frame = 0;
        int most = 0;
        int count = 0;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            count += it.value();
            if (it.value() > most) {
                most = it.value();
                frame = it.key();
            }
        }
        // Around the widget: at least a one-pixel line along its edges.
        QVERIFY2(
            most >= 2 * (target->width() + target->height()) - 4,
            qPrintable(QStringLiteral("%1 pixels of one colour, %2 changed").arg(most).arg(count)));
        // The contrast is taken against the palette's window colour, not against the unfocused
        // pixels as FocusFrameProbe does.
        const double contrast =
            CoinRow::contrastRatio(QColor(frame), palette.color(QPalette::Window));
        QVERIFY2(contrast >= 3, qPrintable(QStringLiteral("%1 against the window: %2")
                                               .arg(QColor(frame).name())
                                               .arg(contrast)));
    }

    // Only buttons with a value show. The empty second homepage entry and the empty GitHub list
    // add nothing, reddit and facebook are unset, and the description keeps its line break.
    void socialRowAndDescription() {
        CoinDetail detail = bitcoin();
        detail.homepage = QStringList{"https://bitcoin.org", ""};
        detail.twitter = QStringLiteral("bitcoin");
        detail.github = QStringList{};
        detail.description_without_htmltags = QStringLiteral("First line.\nSecond line.");
        const auto view = viewOf(detail);
        QStringList visible;
        for (const SocialButton *button : view->socialButtons()) {
            if (button->isVisible())
                visible.append(SocialButton::rawValue(button->socialType()));
        }
        QCOMPARE(visible, (QStringList{"homepage", "twitter"}));
        QCOMPARE(view->descriptionText(), QStringLiteral("First line.\nSecond line."));
    }

    // Megabytes of description froze the window: only the start is shown, cut at a line end
    // close to the limit, else at the limit, never inside a character.
    void longDescriptionIsCut_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QString lines;
        // Lines are appended until the text reaches 100,000 characters. lastIndexOf then searches
        // backward from index 20,000 for the last line end, and the expected text stops there,
        // followed by an ellipsis (U+2026).
        for (int i = 0; lines.size() < 100'000; ++i)
            lines += QStringLiteral("Line %1 of a long description.\n").arg(i);
        const qsizetype lastEnd = lines.lastIndexOf(QLatin1Char('\n'), 20'000);
        QTest::newRow("many lines") << lines << lines.left(lastEnd) + QChar(0x2026);
        // With nothing but line breaks, the last one at or before the limit is at index 20,000, so
        // 20,000 breaks remain before the ellipsis.
        QTest::newRow("line breaks only") << QString(300'000, QLatin1Char('\n'))
                                          << QString(20'000, QLatin1Char('\n')) + QChar(0x2026);
        QTest::newRow("opening brackets, no line")
            << QString(100'000, QLatin1Char('<'))
            << QString(20'000, QLatin1Char('<')) + QChar(0x2026);
        // A text of exactly the limit is kept whole, with no ellipsis.
        QTest::newRow("exactly the limit")
            << QString(20'000, QLatin1Char('a')) << QString(20'000, QLatin1Char('a'));
        const QString emoji = QStringLiteral("\U0001F600");
        // The emoji takes the UTF-16 positions 19,999 and 20,000. Cutting at 20,000 would split
        // the pair, so the cut steps back to 19,999.
        QTest::newRow("a pair of surrogates at the cut")
            << QString(19'999, QLatin1Char('a')) + emoji + QStringLiteral("tail")
            << QString(19'999, QLatin1Char('a')) + QChar(0x2026);
        // A line end far before the limit is no place to cut: it left only "Intro…".
        const QString x20k(20'000, QLatin1Char('x'));
        QTest::newRow("line end at offset 5")
            << QStringLiteral("Intro\n") + x20k
            << (QStringLiteral("Intro\n") + x20k).left(20'000) + QChar(0x2026);
        // Within the last thousand characters before the limit, the line end is taken.
        const auto lineEndAt = [&](qsizetype at, const QString &end = QStringLiteral("\n")) {
            return QString(at, QLatin1Char('a')) + end + x20k;
        };
        // A line end at index 19,000 is exactly 1,000 before the limit and is taken. At 18,999 it
        // is 1,001 before and is ignored, so the cut falls at the limit.
        QTest::newRow("line end 1,000 before the limit")
            << lineEndAt(19'000) << QString(19'000, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("line end 1,001 before the limit")
            << lineEndAt(18'999) << lineEndAt(18'999).left(20'000) + QChar(0x2026);
        QTest::newRow("line end at the limit")
            << lineEndAt(20'000) << QString(20'000, QLatin1Char('a')) + QChar(0x2026);
        // With CR LF at 19,500 the cut falls before the CR, so no carriage return is left at the
        // end.
        QTest::newRow("CR LF near the limit") << lineEndAt(19'500, QStringLiteral("\r\n"))
                                              << QString(19'500, QLatin1Char('a')) + QChar(0x2026);
        // A letter and its accent, and a family of four joined persons, stay whole.
        QTest::newRow("combining accent at the cut")
            << QString(19'999, QLatin1Char('a')) + QStringLiteral("e\u0301") + x20k
            << QString(19'999, QLatin1Char('a')) + QChar(0x2026);
        const QString family =
            QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        // The family's eleven UTF-16 units, four surrogate pairs and three joiners, run from
        // 19,995 to 20,005 across the limit. The whole cluster is dropped.
        QTest::newRow("joined emoji across the cut")
            << QString(19'995, QLatin1Char('a')) + family + x20k
            << QString(19'995, QLatin1Char('a')) + QChar(0x2026);
    }
    void longDescriptionIsCut() {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        CoinDetail detail = bitcoin();
        detail.description_without_htmltags = description;
        const auto view = viewOf(detail);
        QCOMPARE(view->descriptionText(), shown);
    }

    // A republished equal detail keeps the widgets as they are; a new coin, with loading in
    // between, sets the contents of the same widgets. The tree used to be deleted and built again
    // on every change, losing the description's scroll position and the focus.
    void followsTheDataCenter() {
        // The first detail fills a figure, a category, a homepage button and a description, so
        // each kind of widget exists before the updates.
        CoinDetail first = bitcoin();
        first.total_supply = 21000000;
        first.categories = QStringList{QStringLiteral("Layer 1")};
        first.homepage = QStringList{QStringLiteral("https://bitcoin.org")};
        first.description_without_htmltags = QStringLiteral("Digital gold.");
        const auto view = viewOf(first);
        // A QPointer becomes null if its widget is deleted, so the later checks would catch a
        // rebuilt tree.
        const QPointer<SectionInfo> rank = view->leftFigures().first();
        const QPointer<SocialButton> home = view->socialButtons().first();
        const QPointer<QTextEdit> description = view->findChild<QTextEdit *>();
        QVERIFY(home->isVisibleTo(view.get()));
        // The same value is set again and the view refreshed directly, and the rank widget must
        // stay the same object.
        m_detail.set(m_detail());
        view->refresh();
        QCOMPARE(view->leftFigures().first(), rank.data());

        // Clearing the detail switches the view to loading; the state is polled because the view
        // may follow the holder only after events are processed.
        m_detail.set(std::nullopt);
        QTRY_VERIFY(view->isLoading());
        CoinDetail ether;
        ether.name = QStringLiteral("Ethereum");
        ether.market_cap_rank = 2;
        // The second coin has only a name and rank 2. The figures shrink to the rank, the
        // categories and the homepage button go, and the description empties, yet every widget
        // pointer stays the same.
        m_detail.set(ether);
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(view->nameText(), QStringLiteral("Ethereum"));
        QVERIFY(rank && home && description);
        QCOMPARE(view->leftFigures(), QList<SectionInfo *>{rank.data()});
        QCOMPARE(view->socialButtons().first(), home.data());
        QCOMPARE(view->findChild<QTextEdit *>(), description.data());
        QCOMPARE(shown(view->leftFigures()), (Figures{{"Market Rank", "#2"}}));
        QVERIFY(view->categoryTexts().isEmpty());
        QVERIFY(!home->isVisibleTo(view.get()));
        QCOMPARE(view->descriptionText(), QString());
    }

    // Name over symbol, together in the middle of the header's height. Catches labels stretched
    // over the header's 60 points, which stood them 33 points apart.
    void nameAndSymbolStandTogether() {
        // A buy button is added so there is a control to compare the pair's vertical centre with.
        CoinDetail detail = bitcoin();
        Tickers binance;
        binance.market = QStringLiteral("Binance");
        binance.trade_url = QStringLiteral("https://www.binance.com/en/trade/BTC_USDT");
        detail.tickers = QList<Tickers>{binance};
        const auto view = viewOf(detail);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->buyButton());
        QLabel *name = nullptr;
        QLabel *symbol = nullptr;
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Bitcoin"))
                name = label;
            if (label->text() == QStringLiteral("BTC"))
                symbol = label;
        }
        QVERIFY(name && symbol);
        // Each label stands at its own hint height, not stretched to the header's height.
        QCOMPARE(name->height(), name->sizeHint().height());
        QCOMPARE(symbol->height(), symbol->sizeHint().height());
        const QRect nameAt(name->mapTo(view.get(), QPoint(0, 0)), name->size());
        const QRect symbolAt(symbol->mapTo(view.get(), QPoint(0, 0)), symbol->size());
        // This is the space between the name's last pixel row and the symbol's first; bottom() is
        // inclusive, hence the -1, and the space must be 0 to 8 points.
        const int gap = symbolAt.top() - nameAt.bottom() - 1;
        QVERIFY2(gap >= 0 && gap <= 8, qPrintable(QString::number(gap)));
        QVERIFY(qAbs(nameAt.center().x() - symbolAt.center().x()) <= 1);
        // The pair is centred on the row, beside the buy button.
        const QRect buttonAt(view->buyButton()->mapTo(view.get(), QPoint(0, 0)),
                             view->buyButton()->size());
        // The pair's middle, from the name's top to the symbol's bottom, must lie within 2 pixels
        // of the button's centre.
        QVERIFY(qAbs((nameAt.top() + symbolAt.bottom()) / 2 - buttonAt.center().y()) <= 2);
    }

    // Each row gives a locale, an amount and the exact expected text; the body always passes "$"
    // as the sign.
    void wholeCurrencyText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("en_US") << us << qint64(1234567) << "$1,234,567";
        // A minus sign before the sign, not the accounting form "($1,234,567)".
        QTest::newRow("en_US negative") << us << qint64(-1234567) << "-$1,234,567";
        // The smallest qint64 has no positive counterpart, yet all of its digits must appear after
        // the minus sign.
        QTest::newRow("en_US smallest")
            << us << std::numeric_limits<qint64>::min() << "-$9,223,372,036,854,775,808";
        // The C and POSIX locales write the US-English form, not "1,234,567$".
        QTest::newRow("C") << QLocale::c() << qint64(1234567) << "$1,234,567";
        QTest::newRow("C negative") << QLocale::c() << qint64(-1234567) << "-$1,234,567";
        QTest::newRow("POSIX") << QLocale(QStringLiteral("POSIX")) << qint64(0) << "$0";
        QTest::newRow("en_US zero") << us << qint64(0) << "$0";
        QTest::newRow("en_US large") << us << qint64(1262345678901) << "$1,262,345,678,901";
        // Where the full stop groups digits, the whole amount still shows.
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << qint64(1234567)
                               << QStringLiteral("1.234.567\u00a0$");
    }
    void wholeCurrencyText() {
        QFETCH(QLocale, locale);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        // The C library's locale as the program would have it under that locale.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        // For the C and POSIX rows, whose QLocale reports the C language, the C library is set to
        // that locale's name as well; the other rows leave it unchanged.
        if (locale.language() == QLocale::C)
            QVERIFY(std::setlocale(LC_ALL, qPrintable(locale.name())));
        const QString shown = AboutTokenView::wholeCurrencyText(QStringLiteral("$"), value);
        // Both locales are restored before the comparison, so a failing row does not change the
        // locale for the rows after it.
        std::setlocale(LC_ALL, previous.c_str());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(shown, text);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test
// case.
QTEST_MAIN(TestAboutTokenView)
#include "tst_abouttokenview.moc"
