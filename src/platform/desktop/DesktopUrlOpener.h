#pragma once

#include "platform/UrlOpener.h"

// Opens links with the desktop's default application for them.
class DesktopUrlOpener final : public UrlOpener {
public:
    void open(const QUrl &url) override;
};
