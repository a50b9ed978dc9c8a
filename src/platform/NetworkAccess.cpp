/*
 * Makes one network manager on the first call and never deletes it.
 */
#include "platform/NetworkAccess.h"

#include <QNetworkAccessManager>

QNetworkAccessManager *NetworkAccess::shared() {
    static auto *manager = new QNetworkAccessManager;
    return manager;
}
