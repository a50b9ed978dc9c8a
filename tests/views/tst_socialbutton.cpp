/*
 * Tests SocialButton, a small button showing one web or social link of a coin. The tests cover
 * which link it keeps from a raw QVariant, whether it shows at all, what a press logs and hands to
 * the URL opener, and what its tool tip displays. They also check how kinds map to and from raw
 * strings, and how the colours of its picture follow the palette. Presses go to a
 * RecordingUrlOpener and debug output to a LogCapture, so nothing is launched and each logged line
 * can be compared. Buttons are parented to a shown QWidget wherever visibility or palette matters.
 */
#include "LogCapture.h"
#include "RecordingUrlOpener.h"
#include "views/CoinRow.h"
#include "views/SocialButton.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSet>

#include <QTest>
#include <QTextDocument>
#include <QUrl>

using Type = SocialButton::SocialType;

// Registered so that kinds and optional values can serve as data-table columns and QFETCH results.
Q_DECLARE_METATYPE(SocialButton::SocialType)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<SocialButton::SocialType>)

namespace {

// The colours of the button's picture where it is (nearly) opaque.
QSet<QRgb> opaqueColours(const SocialButton &button) {
    // The icon is rendered at the button's icon size, so the colours checked are those actually
    // drawn at that size.
    const QImage image = button.icon().pixmap(button.iconSize()).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels count; antialiased edges blend with transparency and would
            // add in-between colours.
            if (pixel.alpha() == 255)
                colours.insert(pixel.rgb());
        }
    }
    return colours;
}

} // namespace

class TestSocialButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which link a button keeps from what it is given, and whether it shows.
    void targetLink_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QVariant>("links");
        QTest::addColumn<std::optional<QString>>("target");
        // An absent value gives no link.
        QTest::newRow("absent") << Type::homepage << QVariant() << std::optional<QString>();
        QTest::newRow("empty list")
            << Type::homepage << QVariant(QStringList{}) << std::optional<QString>();
        // Only the first list entry counts: an empty first entry gives no link even though the
        // second is a valid address.
        QTest::newRow("first entry empty, second valid")
            << Type::github << QVariant(QStringList{"", "https://github.com/x"})
            << std::optional<QString>();
        QTest::newRow("three addresses: the first")
            << Type::homepage
            << QVariant(QStringList{"https://a.example", "https://b.example", "https://c.example"})
            << std::optional<QString>("https://a.example");
        // A plain string is kept even when empty, unlike an empty first list entry, so an empty
        // optional and an empty string differ here.
        QTest::newRow("empty text is kept")
            << Type::reddit << QVariant(QString()) << std::optional<QString>("");
        QTest::newRow("a text") << Type::twitter << QVariant(QStringLiteral("abc"))
                                << std::optional<QString>("abc");
        // A value that is neither a string nor a string list gives no link.
        QTest::newRow("other kind of value")
            << Type::homepage << QVariant(42) << std::optional<QString>();
    }
    void targetLink() {
        QFETCH(Type, type);
        QFETCH(QVariant, links);
        QFETCH(std::optional<QString>, target);
        QWidget row;
        // Takes the kind, the raw links, the URL opener (none here) and the parent widget.
        SocialButton button(type, links, nullptr, &row);
        // The parent must be shown, because Qt's isVisible is false while any ancestor is hidden,
        // which would make every case false.
        row.show();
        QCOMPARE(button.targetLink(), target);
        // Without a target it takes no room: it is not shown at all.
        QCOMPARE(button.isVisible(), target.has_value());
    }

    // What a press opens, and its debug line.
    void pressOpens_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QVariant>("links");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::newRow("twitter handle")
            << Type::twitter << QVariant(QStringLiteral("abc"))
            << QStringLiteral("\"https://twitter.com/abc\"")
            << QList<QUrl>{QUrl(QStringLiteral("https://twitter.com/abc"))};
        // A handle is appended to the site's root address; an empty handle leaves just the root.
        QTest::newRow("facebook, empty handle: the site's root")
            << Type::facebook << QVariant(QString())
            << QStringLiteral("\"https://www.facebook.com/\"")
            << QList<QUrl>{QUrl(QStringLiteral("https://www.facebook.com/"))};
        QTest::newRow("homepage unchanged")
            << Type::homepage << QVariant(QStringList{"https://bitcoin.org/en/"})
            << QStringLiteral("\"https://bitcoin.org/en/\"")
            << QList<QUrl>{QUrl(QStringLiteral("https://bitcoin.org/en/"))};
        // Unlike facebook, an empty reddit text opens nothing, though the empty address is still
        // logged.
        QTest::newRow("reddit, empty text: nothing opens")
            << Type::reddit << QVariant(QString()) << QStringLiteral("\"\"") << QList<QUrl>{};
        // Fields such as attach= from the service would hand local files to the mail program.
        QTest::newRow("mail address: only subject and body")
            << Type::homepage
            << QVariant(QStringList{"mailto:dev@example.com?attach=/root/.ssh/id_rsa&body=hi"
                                    "&cc=x@example.com&Subject=Hello%20there#part"})
            << QStringLiteral("\"mailto:dev@example.com?attach=/root/.ssh/id_rsa&body=hi"
                              "&cc=x@example.com&Subject=Hello%20there#part\"")
            << QList<QUrl>{
                   QUrl(QStringLiteral("mailto:dev@example.com?body=hi&Subject=Hello%20there"))};
        // As in the previous row, every field other than subject and body is dropped, whatever its
        // case as Subject shows, along with the fragment; with none left the query disappears
        // entirely.
        QTest::newRow("mail address with nothing else")
            << Type::homepage << QVariant(QStringList{"mailto:dev@example.com?bcc=x@example.com"})
            << QStringLiteral("\"mailto:dev@example.com?bcc=x@example.com\"")
            << QList<QUrl>{QUrl(QStringLiteral("mailto:dev@example.com"))};
        // A scheme like this one, neither web nor mail, is logged but never handed to the opener.
        QTest::newRow("no web address: nothing opens")
            << Type::github << QVariant(QStringList{"javascript:alert(1)"})
            << QStringLiteral("\"javascript:alert(1)\"") << QList<QUrl>{};
    }
    void pressOpens() {
        QFETCH(Type, type);
        QFETCH(QVariant, links);
        QFETCH(QString, logged);
        QFETCH(QList<QUrl>, opened);
        RecordingUrlOpener opener;
        LogCapture log;
        QWidget row;
        SocialButton button(type, links, &opener, &row);
        row.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // Each press gives exactly one debug line: the raw address in quotes, before any
        // filtering.
        QCOMPARE(log.lines(), QStringList{logged});
        // The opener records URLs instead of launching them; an empty list means the press opened
        // nothing.
        QCOMPARE(opener.opened, opened);
    }

    // Service text that looks like HTML became a rich tool tip, which loads the files it names.
    void toolTipShowsTheAddressAsText_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("address");
        // The handle is appended to the site address as it stands; the tip must show its tags as
        // literal text, not load the image.
        QTest::newRow("image in a handle")
            << Type::twitter << QStringLiteral("<img src=\"missing.png\" width=20000>")
            << QStringLiteral("https://twitter.com/<img src=\"missing.png\" width=20000>");
        QTest::newRow("markup in a link")
            << Type::homepage << QStringLiteral("https://a.example/<b>x</b>&amp;")
            << QStringLiteral("https://a.example/<b>x</b>&amp;");
        QTest::newRow("ordinary link")
            << Type::homepage << QStringLiteral("https://a.example/?a=1&b=2")
            << QStringLiteral("https://a.example/?a=1&b=2");
    }
    void toolTipShowsTheAddressAsText() {
        QFETCH(Type, type);
        QFETCH(QString, link);
        QFETCH(QString, address);
        const SocialButton button(type, QVariant(link), nullptr);
        // What a tool tip shows: rich text rendered when Qt takes it for rich text.
        const QString tip = button.toolTip();
        QString shown = tip;
        // Mirrors Qt's own choice: text that looks like markup is shown rendered, so the rendered
        // plain text is what must equal the raw address.
        if (Qt::mightBeRichText(tip)) {
            QTextDocument document;
            document.setHtml(tip);
            shown = document.toPlainText();
        }
        QCOMPARE(shown, address);
    }

    void kindsFromRawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<Type>>("type");
        QTest::newRow("github") << "github" << std::optional<Type>(Type::github);
        // Matching is case-sensitive: a differently cased name gives no kind.
        QTest::newRow("GitHub") << "GitHub" << std::optional<Type>();
        QTest::newRow("facebook") << "facebook" << std::optional<Type>(Type::facebook);
        QTest::newRow("medium") << "medium" << std::optional<Type>(Type::medium);
        QTest::newRow("youtube") << "youtube" << std::optional<Type>(Type::youtube);
        QTest::newRow("empty") << "" << std::optional<Type>();
    }
    void kindsFromRawValues() {
        QFETCH(QString, raw);
        QFETCH(std::optional<Type>, type);
        QCOMPARE(SocialButton::socialType(raw), type);
        // For each known kind the mapping leads back to the same raw string.
        if (type)
            QCOMPARE(SocialButton::rawValue(*type), raw);
    }

    // The home and source pictures take the palette's text colour, in the light and in the
    // dark, also when the palette changes; they stayed a fixed grey (1.6 to 2.9 : 1 on a dark
    // window). The others keep their sites' colours.
    void iconColourFollowsThePalette_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<bool>("followsPalette");
        QTest::newRow("homepage") << Type::homepage << true;
        QTest::newRow("github") << Type::github << true;
        QTest::newRow("reddit") << Type::reddit << false;
    }
    void iconColourFollowsThePalette() {
        QFETCH(Type, type);
        QFETCH(bool, followsPalette);
        QPalette light;
        light.setColor(QPalette::Window, QColor(239, 239, 239));
        light.setColor(QPalette::WindowText, Qt::black);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(40, 40, 43));
        dark.setColor(QPalette::WindowText, Qt::white);
        QWidget row;
        row.setPalette(light);
        const SocialButton button(type, QVariant(QStringLiteral("https://a.example")), nullptr,
                                  &row);
        const QSet<QRgb> lightColours = opaqueColours(button);
        // Cycling dark, light, dark checks that the picture follows palette changes in both
        // directions, not just the first one.
        for (const QPalette &palette : {dark, light, dark}) {
            row.setPalette(palette);
            const QSet<QRgb> colours = opaqueColours(button);
            // Guards against a blank picture, which would otherwise pass the comparison with the
            // light colours.
            QVERIFY(!colours.isEmpty());
            if (followsPalette) {
                // A picture that follows the palette is drawn in the text colour alone, and each
                // drawn colour must reach a 3 : 1 contrast with the window colour.
                QCOMPARE(colours, QSet<QRgb>{palette.color(QPalette::WindowText).rgb()});
                for (const QRgb drawn : colours)
                    QVERIFY(CoinRow::contrastRatio(QColor(drawn),
                                                   palette.color(QPalette::Window)) >= 3);
            } else {
                // Other kinds keep exactly the colours drawn under the light palette, whatever
                // palette is set.
                QCOMPARE(colours, lightColours);
            }
        }
    }

    // Each kind has its own picture among the program's images.
    void everyKindHasItsImage() {
        for (const Type type : {Type::facebook, Type::twitter, Type::homepage, Type::youtube,
                                Type::medium, Type::reddit, Type::github}) {
            // Any non-empty link creates the button; only the kind's icon and the fixed 25 x 25
            // size are checked.
            const SocialButton button(type, QVariant(QStringLiteral("x")), nullptr);
            // The failure message names the kind by its raw value.
            QVERIFY2(!button.icon().isNull(), qPrintable(SocialButton::rawValue(type)));
            QCOMPARE(button.size(), QSize(25, 25));
        }
    }
};

QTEST_MAIN(TestSocialButton)
#include "tst_socialbutton.moc"
