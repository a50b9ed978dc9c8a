/*
 * Checks the about pane. Each view is built from a PaneSources whose URL opener records the URLs
 * it is given and whose share-link action only counts its calls. initTestCase runs once before all
 * test functions, and init clears both records before each one. The tests check the text and fonts
 * of the version and title lines, that the buttons reach the opener in click order, that copying
 * only counts, that unparsable links open nothing, and that the column layout is fixed and even.
 */
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "settings_panes/AboutView.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAboutView : public QObject {
    Q_OBJECT

    RecordingUrlOpener m_opener;
    // Counts calls of copyShareLink; init sets it back to zero so every test starts from none.
    int m_copies = 0;

    // Fixed product and feedback addresses; passing std::nullopt as the version means the pane is
    // given no version.
    PaneSources sources(std::optional<QString> version = QStringLiteral("0.1.0")) {
        PaneSources sources;
        sources.urlOpener = &m_opener;
        sources.copyShareLink = [this] { ++m_copies; };
        sources.productAddress = QStringLiteral("https://quillmore.example/");
        sources.feedbackAddress = QStringLiteral("feedback@quillmore.example");
        sources.version = std::move(version);
        return sources;
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init() {
        m_opener.opened.clear();
        m_copies = 0;
    }

    void versionLine_data() {
        // An empty version stands for none.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("line");
        QTest::newRow("build") << "0.1.0"
                               << "Current version:v0.1.0";
        QTest::newRow("short") << "2.3"
                               << "Current version:v2.3";
        QTest::newRow("none") << ""
                              << "Current version:v1.0.0";
    }
    void versionLine() {
        QFETCH(QString, version);
        QFETCH(QString, line);
        // A data column cannot hold an optional, so the empty string is turned into std::nullopt
        // here; row "none" then expects the pane's fallback version line.
        AboutView view(sources(version.isEmpty() ? std::nullopt : std::optional<QString>(version)));
        QCOMPARE(view.versionLabel()->text(), line);
        QCOMPARE(view.versionLabel()->font().pixelSize(), 11);
    }

    void titleNamesTheProductInPTSerif() {
        AboutView view(sources());
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("Quillmore"));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("PT Serif")));
        const QFontInfo font(view.titleLabel()->font());
        QCOMPARE(font.family(), QStringLiteral("PT Serif"));
        QVERIFY(font.bold());
        QCOMPARE(view.titleLabel()->font().pixelSize(), 15);
    }

    void buttonsOpenTheirLinks() {
        AboutView view(sources());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.addressButton()->text(), QStringLiteral("https://quillmore.example/"));
        QTest::mouseClick(view.feedbackButton(), Qt::LeftButton);
        QTest::mouseClick(view.addressButton(), Qt::LeftButton);
        // The feedback address is opened as a mailto URL, and the list keeps click order: feedback
        // first, then the address button.
        QCOMPARE(m_opener.opened,
                 QList<QUrl>({QUrl(QStringLiteral("mailto:feedback@quillmore.example")),
                              QUrl(QStringLiteral("https://quillmore.example/"))}));
        QCOMPARE(m_copies, 0);
        QTest::mouseClick(view.copyButton(), Qt::LeftButton);
        QCOMPARE(m_copies, 1);
        // Copying adds nothing to the opener, which still holds just the two earlier URLs.
        QCOMPARE(m_opener.opened.size(), 2);
    }

    void linkThatDoesNotParseOpensNothing() {
        AboutView view(sources());
        view.openLink(QStringLiteral("not a link"));
        view.openLink(QString());
        QVERIFY(m_opener.opened.isEmpty());
    }

    void columnsShareTheRowEqually() {
        AboutView view(sources());
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Resized to 900, the view still measures 540 (480 + 60), so its width is fixed; the
        // columns may differ by one pixel when the split is odd.
        QCOMPARE(view.width(), 480 + 60);
        QVERIFY(qAbs(view.leftColumn()->width() - view.rightColumn()->width()) <= 1);
    }
};

QTEST_MAIN(TestAboutView)
#include "tst_aboutview.moc"
