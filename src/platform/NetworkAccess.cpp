#include "platform/NetworkAccess.h"

#include <QNetworkAccessManager>

QNetworkAccessManager *NetworkAccess::shared() {
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return manager;
}
