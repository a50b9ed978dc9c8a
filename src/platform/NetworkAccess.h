#pragma once

class QNetworkAccessManager;

// The one network manager the program shares (main thread).
namespace NetworkAccess {

QNetworkAccessManager *shared();

} // namespace NetworkAccess
