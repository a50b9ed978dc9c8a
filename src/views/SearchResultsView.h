#pragma once

#include <QListView>

// The popup's list of search results. Taking the focus, it tells screen readers the current
// result after the list itself, so that a reader reads out the result and not only the list.
class SearchResultsView final : public QListView {
    Q_OBJECT

public:
    explicit SearchResultsView(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void tellCurrentResult();
};
