#pragma once

#include "market/Coin.h"
#include "views/AboutTokenView.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class DataCenter;
class DefaultsStore;

// The coin-detail window: made on the first "About" and kept for the life of the program,
// hidden when closed and brought back by the next "About". It first opens as large as its content
// (on the screen); its frame is kept in the settings store under "About Token", whose place and
// width are restored, but the window is never narrower than its content. Its height follows the
// content's on each new layout, within the screen's free area.
class CoinDetailWindow final : public QObject {
    Q_OBJECT

public:
    static inline const QString frameKey = QStringLiteral("About Token");

    CoinDetailWindow(DataCenter *dataCenter, DefaultsStore *store, AboutTokenView::Context context,
                     QObject *parent = nullptr);
    ~CoinDetailWindow() override;

    // Logs "about <name>", requests the coin's detail and shows the window in front.
    void showAboutToken(const CoinPtr &coin);

    // The window once made.
    QWidget *window() const { return m_window; }
    AboutTokenView *aboutView() const;

    // The stored frame's text form: "x y width height".
    static QString frameText(const QRect &frame);
    static std::optional<QRect> frameFromText(const QString &text);

private:
    void createWindow();
    // Takes the content's sizes in: the window's width at least the content's, its height the
    // content's, on the screen.
    void fitContent();
    void saveFrame();

    DataCenter *m_dataCenter;
    DefaultsStore *m_store;
    AboutTokenView::Context m_context;
    QPointer<QWidget> m_window;
    bool m_fitWholeContent = false;
};
