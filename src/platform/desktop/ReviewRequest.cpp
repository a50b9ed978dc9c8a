/*
 * Shows at most one rating dialog at a time: a second request while one is open does nothing. The
 * dialog deletes itself when closed, and only its rate button opens the review page passed to the
 * call.
 */
#include "platform/desktop/ReviewRequest.h"

#include "platform/UrlOpener.h"
#include "platform/desktop/NamedImages.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void ReviewRequest::request(const QUrl &reviewPage) {
    // Becomes null once the closed dialog deletes itself, so the next request after a close shows
    // a new dialog.
    static QPointer<QMessageBox> shown;
    if (shown)
        return;
    auto *box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QCoreApplication::translate("ReviewRequest", "Enjoying Quillmore?"));
    box->setWindowIcon(NamedImages::applicationIcon());
    box->setIconPixmap(NamedImages::applicationIcon().pixmap(64, 64));
    box->setText(QCoreApplication::translate("ReviewRequest", "Enjoying Quillmore?"));
    box->setInformativeText(QCoreApplication::translate(
        "ReviewRequest", "Would you take a moment to rate it? It helps a lot."));
    QPushButton *rate = box->addButton(
        QCoreApplication::translate("ReviewRequest", "Rate Quillmore"), QMessageBox::AcceptRole);
    box->addButton(QCoreApplication::translate("ReviewRequest", "Not Now"),
                   QMessageBox::RejectRole);
    box->setDefaultButton(rate);
    QObject::connect(rate, &QPushButton::clicked, box,
                     [reviewPage] { UrlOpener::shared()->open(reviewPage); });
    shown = box;
    box->show();
}
