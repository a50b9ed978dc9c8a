#pragma once

#include <QString>

// Text from outside (service answers, settings files, the synced file) shown as what it is. Qt
// takes a tool tip that merely looks like HTML for rich text, which loads the files and images it
// names; a menu item or button label takes '&' as the mark of a shortcut key.
class PlainText final {
public:
    // A tool tip that shows the text as it is, also when it looks like HTML.
    static QString toolTip(const QString &text);
    // A menu item or button label that shows the text as it is.
    static QString label(const QString &text);
};
